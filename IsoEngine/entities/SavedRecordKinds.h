#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include "Data/ItemAmount.h"
#include "IsoEngine/entities/HistoryPoint.h"
#include "platform/serial/SavedFields.h"

namespace q2::saved {

// Room for the lists that grow with the time played (a caravan's log, four points a day
// without end) or with every pairing of goods and places (known prices): past the general
// bound of a saved list, far past what any game reaches.
inline constexpr std::size_t maxLongListLength = std::size_t(1) << 20;

// A key name given as a template argument; its text lives as long as the program, as
// Amf3Stream::fixedKey asks.
template <std::size_t n>
struct KeyName {
    char text[n];
    constexpr KeyName(const char (&name)[n]) { std::copy_n(name, n, text); }
    constexpr std::string_view view() const { return {text, n - 1}; }
};

// A record {key, amount} of a code member and a number member named amount; codes below
// min are refused.
template <auto code, KeyName key, int min = std::numeric_limits<int>::min()>
struct CodeAmountKind {
    using Type = typename rt::saved::MemberPointer<decltype(code)>::Class;
    static rt::Value write(const Type& a, rt::Unset) {
        rt::Value e = rt::Value::object();
        e.set(key.view(), a.*code);
        e.set("amount", a.amount);
        return e;
    }
    static void stream(const Type& a, rt::Unset, rt::Amf3Stream& out) {
        out.beginObject();
        out.fixedKey(key.view());
        out.integer(a.*code);
        out.fixedKey("amount");
        out.number(a.amount);
        out.endObject();
    }
    static bool read(const rt::Value& v, Type& out, rt::Unset unset) {
        return v.isObject() &&
               rt::saved::WholeFrom<min>::read(rt::saved::memberAt(v, 0, key.view()), out.*code, unset) &&
               rt::saved::Number::read(rt::saved::memberAt(v, 1, "amount"), out.amount, unset);
    }
};

using ItemAmountKind = CodeAmountKind<&ItemAmount::item, "item">;
using ItemAmounts = rt::saved::List<ItemAmountKind>;

// A point of the map as a record {x, y}; `P` is any record with number fields x and y.
template <class P>
struct XYKind {
    using Type = P;
    static rt::Value write(const P& p, rt::Unset) {
        rt::Value out = rt::Value::object();
        out.set("x", p.x);
        out.set("y", p.y);
        return out;
    }
    static bool read(const rt::Value& v, P& out, rt::Unset unset) {
        P p;
        if (!v.isObject() || !rt::saved::Number::read(rt::saved::memberAt(v, 0, "x"), p.x, unset) ||
            !rt::saved::Number::read(rt::saved::memberAt(v, 1, "y"), p.y, unset))
            return false;
        out = p;
        return true;
    }
};

// A history point; `populationUnset` says how an unset population or GDP is written: a town
// writes null, a caravan's log leaves them out.
template <rt::Unset populationUnset>
struct HistoryPointKind {
    using Type = HistoryPoint;
    static rt::Value write(const HistoryPoint& h, rt::Unset unset) {
        rt::Value record = rt::Value::object();
        record.set("time", h.time);
        record.set("production", ItemAmounts::write(h.production, unset));
        record.set("consumption", ItemAmounts::write(h.consumption, unset));
        record.set("playersProduction", ItemAmounts::write(h.playersProduction, unset));
        record.set("playersConsumption", ItemAmounts::write(h.playersConsumption, unset));
        writeFigure(record, "population", h.population);
        writeFigure(record, "GDP", h.GDP);
        return record;
    }
    static void stream(const HistoryPoint& h, rt::Unset unset, rt::Amf3Stream& out) {
        out.beginObject();
        out.fixedKey("time");
        out.number(h.time);
        for (auto [key, list] : {std::pair{"production", &h.production}, std::pair{"consumption", &h.consumption},
                                 std::pair{"playersProduction", &h.playersProduction},
                                 std::pair{"playersConsumption", &h.playersConsumption}}) {
            out.fixedKey(key);
            ItemAmounts::stream(*list, unset, out);
        }
        streamFigure(out, "population", h.population);
        streamFigure(out, "GDP", h.GDP);
        out.endObject();
    }
    static bool read(const rt::Value& v, HistoryPoint& out, rt::Unset unset) {
        HistoryPoint h;
        using rt::saved::memberAt;
        if (!v.isObject() || !rt::saved::Number::read(memberAt(v, 0, "time"), h.time, unset) ||
            !ItemAmounts::read(memberAt(v, 1, "production"), h.production, unset) ||
            !ItemAmounts::read(memberAt(v, 2, "consumption"), h.consumption, unset) ||
            !ItemAmounts::read(memberAt(v, 3, "playersProduction"), h.playersProduction, unset) ||
            !ItemAmounts::read(memberAt(v, 4, "playersConsumption"), h.playersConsumption, unset))
            return false;
        h.population = memberAt(v, 5, "population").asNumber();
        h.GDP = memberAt(v, 6, "GDP").asNumber();
        out = std::move(h);
        return true;
    }

private:
    static void writeFigure(rt::Value& record, const char* key, double figure) {
        if (!std::isnan(figure)) record.set(key, figure);
        else if (populationUnset == rt::Unset::Null) record.set(key, rt::Value(nullptr));
    }
    static void streamFigure(rt::Amf3Stream& out, const char* key, double figure) {
        if (std::isnan(figure) && populationUnset != rt::Unset::Null) return;
        out.fixedKey(key);
        if (std::isnan(figure)) out.null();
        else out.number(figure);
    }
};

} // namespace q2::saved
