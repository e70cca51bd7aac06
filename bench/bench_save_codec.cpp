// Save codec timing on a world shaped like a late game: thousands of people with about a
// hundred fields each, caravans, towns with stock and history, and the squares grid.
#include "BenchTiming.h"

#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using rt::Value;

// An xorshift generator with a fixed seed, so every run times the same world and the printed sizes
// can be compared. The state must not be zero, because the shifts and xors would then give zero
// for ever.
struct Draw {
    std::uint64_t s = 88172645463325252ULL;
    std::uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // n must be above zero, as it divides. The result runs from 0 to n - 1.
    int upTo(int n) { return int(next() % std::uint64_t(n)); }
    // The top 53 bits over 2^53, as many as a double holds exactly, give a value from 0 up to but
    // not including 1.
    double real() { return double(next() >> 11) / 9007199254740992.0; }
};

// fieldNames("p", 100) gives pField0 to pField99. Each list is built once and shared, so records
// of one kind carry the same keys.
std::vector<std::string> fieldNames(const char* prefix, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(std::string(prefix) + "Field" + std::to_string(i));
    return names;
}

Value stack(Draw& d, bool withUse) {
    Value s = Value::object();
    s.set("type", 1 + d.upTo(250));
    s.set("amount", d.upTo(400));
    if (withUse) s.set("inUse", d.upTo(3));
    return s;
}

// With 100 names each case below fills ten fields, the last digit of the field's number choosing
// the case. Nested arrays and a text id follow the flat fields.
Value person(Draw& d, const std::vector<std::string>& names) {
    Value p = Value::object();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Mostly small whole numbers, flags and prices in cents, some running totals with
        // full fractions, a few names: the mix a person record carries.
        switch (i % 10) {
        case 0:
        case 1:
        case 2: p.set(names[i], d.upTo(100)); break;
        case 3: p.set(names[i], d.upTo(2) == 0); break;
        case 4: p.set(names[i], d.upTo(100000) / 100.0); break;
        case 5:
        case 6: p.set(names[i], d.real() * 1000); break;
        case 7:
            // Only pField7 holds a name. Fields 17, 27 and so on to 97 get halves from 0 to 9.5.
            p.set(names[i], i == 7 ? Value(d.upTo(2) ? "Tarrek Osh" : "Mirela Vand") : Value(d.upTo(20) / 2.0));
            break;
        case 8: p.set(names[i], d.upTo(1 << 24)); break;
        case 9: p.set(names[i], d.upTo(5)); break;
        }
    }
    Value equipment = Value::array();
    for (int i = 0; i < 6; ++i) equipment.push(stack(d, true));
    p.set("equipment", equipment);
    p.set("loadedAmmo", Value::array({stack(d, true), nullptr}));
    p.set("weapons", Value::array({d.upTo(40), 0}));
    p.set("passengerIn", std::to_string(d.upTo(900)));
    return p;
}

// One generator runs through the whole build, so the order of the blocks fixes the values: an
// extra draw in the squares changes the people, transport, caravans and towns made after them.
Value world() {
    Draw d;
    const auto personNames = fieldNames("p", 100);
    const auto caravanNames = fieldNames("c", 60);
    const auto unitNames = fieldNames("t", 20);

    Value save = Value::object();
    for (int i = 0; i < 46; ++i) save.set("setting" + std::to_string(i), d.real());

    Value squares = Value::array();
    for (int x = 0; x < 60; ++x) {
        Value column = Value::array();
        for (int y = 0; y < 60; ++y) {
            Value cell = Value::object();
            cell.set("Towns", nullptr);
            cell.set("Caravans", nullptr);
            // Draws inside braces are evaluated left to right, so the four numbers come out in the
            // same order with any compiler.
            cell.set("GroupProbabilities", Value::array({d.real(), d.real(), d.real(), d.real()}));
            column.push(cell);
        }
        squares.push(column);
    }
    save.set("Squares", squares);

    Value people = Value::array();
    for (int i = 0; i < 5000; ++i) people.push(person(d, personNames));

    Value transport = Value::array();
    for (int i = 0; i < 1500; ++i) {
        Value u = Value::object();
        for (std::size_t k = 0; k < unitNames.size(); ++k)
            u.set(unitNames[k], k % 2 ? Value(d.real() * 50) : Value(d.upTo(15)));
        u.set("Passengers", Value::array({Value::object(), Value::object()}));
        transport.push(u);
    }

    Value caravans = Value::array();
    for (int i = 0; i < 250; ++i) {
        Value c = Value::object();
        for (std::size_t k = 0; k < caravanNames.size(); ++k) c.set(caravanNames[k], d.real() * 10000);
        // Every third caravan, 84 of the 250, carries a single number in place of its contents.
        // The other 166 list twelve people and 25 stacks each.
        if (i % 3 == 0) {
            c.set("randomPointer", d.upTo(1 << 24));
        } else {
            Value ids = Value::array(), cargo = Value::array();
            // Ids fall within 0 to 4999, matching the 5000 people made above. The same person can
            // be drawn twice; the ids are only encoded here, not looked up.
            for (int p = 0; p < 12; ++p) ids.push(std::to_string(d.upTo(5000)));
            for (int s = 0; s < 25; ++s) {
                Value st = stack(d, true);
                st.set("averagePrice", d.real() * 80);
                cargo.push(st);
            }
            c.set("People", ids);
            c.set("Cargo", cargo);
        }
        c.set("recentlyInteractedCaravans", Value::array({d.upTo(250), d.upTo(250)}));
        caravans.push(c);
    }

    Value towns = Value::array();
    for (int i = 0; i < 45; ++i) {
        Value t = Value::object();
        t.set("type", i);
        t.set("name", "Town " + std::to_string(i));
        Value stock = Value::array();
        for (int s = 0; s < 250; ++s) stock.push(stack(d, false));
        t.set("stock", stock);
        Value history = Value::array();
        // Over 45 towns this makes 45 x 120 x 7 = 37,800 history numbers, drawn as fractions.
        for (int h = 0; h < 120; ++h) {
            Value point = Value::object();
            for (const char* k :
                 {"time", "production", "consumption", "playersProduction", "playersConsumption", "population", "GDP"})
                point.set(k, d.real() * 1e6);
            history.push(point);
        }
        t.set("historicalData", history);
        Value locations = Value::array();
        for (int l = 0; l < 10; ++l) {
            Value loc = Value::object();
            loc.set("visible", true);
            loc.set("name", 5000 + l);
            Value ls = Value::array();
            // Ten locations of 30 stacks add 300 to the town's own 250, which makes 24,750 stacks
            // over 45 towns.
            for (int s = 0; s < 30; ++s) ls.push(stack(d, false));
            loc.set("stock", ls);
            locations.push(loc);
        }
        t.set("locations", locations);
        towns.push(t);
    }

    Value known = Value::array();
    for (int i = 0; i < 3000; ++i) {
        Value k = Value::object();
        // The first draw picks the kind, whole number or fraction, so the same key changes type
        // from record to record.
        for (const char* f : {"item", "town", "location", "buyTime", "sellTime", "buyPrice", "sellPrice"})
            k.set(f, d.upTo(2) ? Value(d.upTo(300)) : Value(d.real() * 1e9));
        known.push(k);
    }

    // Nothing is drawn from here on, so reordering these lines leaves the values as they are.
    save.set("Caravans", caravans);
    save.set("Towns", towns);
    save.set("knownPrices", known);
    save.set("People", people);
    save.set("Transport", transport);
    save.set("build", 205);
    return save;
}

} // namespace

int main() {
    const Value save = world();
    std::vector<double> encodeMs, decodeMs;
    std::size_t amfSize = 0, packedSize = 0;
    for (int run = 0; run < 7; ++run) {
        bench::Clock::time_point t0 = bench::Clock::now();
        rt::Result<rt::Bytes> amf = rt::encodeAmf3(save);
        rt::Result<rt::Bytes> packed = rt::zlibCompress(amf.value);
        encodeMs.push_back(bench::msSince(t0));
        if (!amf.ok || !packed.ok) {
            std::fprintf(stderr, "encoding failed: %s%s\n", amf.error.c_str(), packed.error.c_str());
            return 1;
        }
        amfSize = amf.value.size();
        packedSize = packed.value.size();

        t0 = bench::Clock::now();
        rt::Result<rt::Bytes> plain = rt::zlibUncompress(packed.value);
        rt::Result<Value> back = rt::decodeAmf3(plain.value);
        // plain and back live to the end of the loop body, so freeing them isn't in the figure.
        decodeMs.push_back(bench::msSince(t0));
        // Beyond the two ok flags, the decoded save must have as many people as the one encoded.
        if (!plain.ok || !back.ok || back.value.get("People").size() != save.get("People").size()) {
            std::fprintf(stderr, "decoding failed: %s%s\n", plain.error.c_str(), back.error.c_str());
            return 1;
        }
    }
    std::printf("save_encode: %.1f ms\n", bench::median(encodeMs));
    std::printf("save_decode: %.1f ms\n", bench::median(decodeMs));
    std::printf("save_size: %zu bytes\n", packedSize);
    std::printf("save_amf_size: %zu bytes\n", amfSize);
    return 0;
}
