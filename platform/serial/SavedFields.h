#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/serial/Amf3.h"
#include "platform/serial/Value.h"

namespace rt {

// How a field that holds nothing (a NaN number, a 0 code, an empty optional) is written.
// Loading takes back exactly what saving writes and refuses the rest.
enum class Unset : std::uint8_t {
    AsValue, // written like any other value: a 0 stays 0
    Skip, // left out (a hole inside a list), so loading keeps what construction gave
    Null, // written as null, read back as holding nothing (so are holes inside a list)
};

// Kinds: how values of one type are written and read back. A kind has
//   using Type = ...;
//   static Value write(const Type&, Unset);          lists hand the rule on to their elements
//   static bool read(const Value&, Type&, Unset);    false when the saved value does not fit
// and, when the type can hold nothing,
//   static bool holdsNothing(const Type&);  static Type nothing();
// A kind saves write by the hundred thousand also has
//   static void stream(const Type&, Unset, Amf3Stream&);   the bytes of write's value
// so saving writes it without building the value first.
// The game brings kinds of its own for its records.
namespace saved {

template <class K>
concept CanHoldNothing = requires(const typename K::Type& v) {
    { K::holdsNothing(v) } -> std::same_as<bool>;
    { K::nothing() } -> std::same_as<typename K::Type>;
};

// One value with the unset rule applied; undefined means "leave it out".
template <class K>
Value writeValue(const typename K::Type& v, Unset unset) {
    if constexpr (CanHoldNothing<K>) {
        if (unset == Unset::Skip && K::holdsNothing(v)) return Value();
        if (unset == Unset::Null && K::holdsNothing(v)) return Value(nullptr);
    }
    return K::write(v, unset);
}

template <class K>
concept Streams = requires(const typename K::Type& v, Unset unset, Amf3Stream& out) {
    K::stream(v, unset, out);
};

// The bytes of write's value, for a kind that knows them or through the value.
template <class K>
void streamKind(const typename K::Type& v, Unset unset, Amf3Stream& out) {
    if constexpr (Streams<K>) K::stream(v, unset, out);
    else out.value(K::write(v, unset));
}

// writeValue's value as bytes; a value left out is a hole.
template <class K>
void streamValue(const typename K::Type& v, Unset unset, Amf3Stream& out) {
    if constexpr (CanHoldNothing<K>) {
        if (unset == Unset::Skip && K::holdsNothing(v)) return out.undefined();
        if (unset == Unset::Null && K::holdsNothing(v)) return out.null();
    }
    streamKind<K>(v, unset, out);
}

// One value with the unset rule applied; inList says whether holes may stand for nothing.
template <class K>
bool readValue(const Value& v, typename K::Type& out, Unset unset, bool inList) {
    if constexpr (CanHoldNothing<K>) {
        const bool hole = inList && v.isUndefined();
        if ((unset == Unset::Null && (v.isNull() || hole)) || (unset == Unset::Skip && hole)) {
            out = K::nothing();
            return true;
        }
    }
    return K::read(v, out, unset);
}

// A record's member, or undefined when it has none, without copying it.
inline const Value& memberOf(const Value& record, std::string_view key) {
    static const Value none;
    const Value* v = record.find(key);
    return v ? *v : none;
}

// The same, looked for first at position `at`, where saving puts it: the small records read
// by the hundred thousand need no search.
inline const Value& memberAt(const Value& record, std::size_t at, std::string_view key) {
    const Value::Members& members = record.members();
    if (at < members.size() && std::string_view(members[at].first) == key) return members[at].second;
    return memberOf(record, key);
}

struct Number {
    using Type = double;
    static bool holdsNothing(double v) { return std::isnan(v); }
    static double nothing() { return std::numeric_limits<double>::quiet_NaN(); }
    static Value write(double v, Unset) { return Value(v); }
    static void stream(double v, Unset, Amf3Stream& out) { out.number(v); }
    static bool read(const Value& v, double& out, Unset) {
        if (!v.isNumber()) return false;
        out = v.asNumber();
        return true;
    }
};

// A whole number not below min, written as an integer; 0 is the code for none.
template <int min>
struct WholeFrom {
    using Type = int;
    static bool holdsNothing(int v) { return v == 0; }
    static int nothing() { return 0; }
    static Value write(int v, Unset) { return Value(v); }
    static void stream(int v, Unset, Amf3Stream& out) { out.integer(v); }
    static bool read(const Value& v, int& out, Unset) {
        if (!v.isNumber()) return false;
        const double d = v.asNumber();
        if (!std::isfinite(d) || d != std::floor(d) || d < min || d > std::numeric_limits<int>::max()) return false;
        out = int(d);
        return true;
    }
};
using Whole = WholeFrom<std::numeric_limits<int>::min()>;

struct Flag {
    using Type = bool;
    static Value write(bool v, Unset) { return Value(v); }
    static void stream(bool v, Unset, Amf3Stream& out) { out.flag(v); }
    static bool read(const Value& v, bool& out, Unset) {
        if (!v.isBool()) return false;
        out = v.asBool();
        return true;
    }
};

struct Text {
    using Type = std::string;
    static Value write(const std::string& v, Unset) { return Value(v); }
    static bool read(const Value& v, std::string& out, Unset) {
        if (!v.isString()) return false;
        out = v.asString();
        return true;
    }
};

// A value of kind K or nothing.
template <class K>
struct Optional {
    using Type = std::optional<typename K::Type>;
    static bool holdsNothing(const Type& v) { return !v; }
    static Type nothing() { return std::nullopt; }
    static Value write(const Type& v, Unset unset) { return v ? K::write(*v, unset) : Value(nullptr); }
    static void stream(const Type& v, Unset unset, Amf3Stream& out) {
        if (v) streamKind<K>(*v, unset, out);
        else out.null();
    }
    static bool read(const Value& v, Type& out, Unset unset) {
        typename K::Type read{};
        if (!K::read(v, read, unset)) return false;
        out = std::move(read);
        return true;
    }
};

// Exactly n values of kind K.
template <class K, std::size_t n>
struct Array {
    using Type = std::array<typename K::Type, n>;
    static Value write(const Type& v, Unset unset) {
        Value out = Value::array();
        out.reserve(v.size());
        for (const auto& e : v) out.push(writeValue<K>(e, unset));
        return out;
    }
    static void stream(const Type& v, Unset unset, Amf3Stream& out) {
        out.beginArray(v.size());
        for (const auto& e : v) streamValue<K>(e, unset, out);
        out.endArray();
    }
    static bool read(const Value& v, Type& out, Unset unset) {
        if (!v.isArray() || v.elements().size() != n) return false;
        Type read{};
        for (std::size_t i = 0; i < n; ++i)
            if (!readValue<K>(v.elements()[i], read[i], unset, true)) return false;
        out = std::move(read);
        return true;
    }
};

// No list the game keeps grows past this many entries: one for each number its tables have.
// A longer one in a save is refused, so a few bytes of shared references cannot hand every
// later pass over the list a million entries.
inline constexpr std::size_t maxListLength = 65536;

// Up to `most` values of kind K.
template <class K, std::size_t most = maxListLength>
struct List {
    using Type = std::vector<typename K::Type>;
    static Value write(const Type& v, Unset unset) {
        Value out = Value::array();
        out.reserve(v.size());
        for (const auto& e : v) out.push(writeValue<K>(e, unset));
        return out;
    }
    static void stream(const Type& v, Unset unset, Amf3Stream& out) {
        out.beginArray(v.size());
        for (const auto& e : v) streamValue<K>(e, unset, out);
        out.endArray();
    }
    static bool read(const Value& v, Type& out, Unset unset) {
        if (!v.isArray() || v.elements().size() > most) return false;
        Type read;
        read.reserve(v.elements().size());
        for (const Value& e : v.elements()) {
            typename K::Type element{};
            if (!readValue<K>(e, element, unset, true)) return false;
            read.push_back(std::move(element));
        }
        out = std::move(read);
        return true;
    }
};

// The kind a member of type T gets unless its row names another.
template <class T>
struct KindOf;
template <>
struct KindOf<double> {
    using type = Number;
};
template <>
struct KindOf<int> {
    using type = Whole;
};
template <>
struct KindOf<bool> {
    using type = Flag;
};
template <>
struct KindOf<std::string> {
    using type = Text;
};
template <class T>
struct KindOf<std::optional<T>> {
    using type = Optional<typename KindOf<T>::type>;
};
template <class T, std::size_t n>
struct KindOf<std::array<T, n>> {
    using type = Array<typename KindOf<T>::type, n>;
};
template <class T>
struct KindOf<std::vector<T>> {
    using type = List<typename KindOf<T>::type>;
};

template <class M>
struct MemberPointer;
template <class C, class T>
struct MemberPointer<T C::*> {
    using Class = C;
    using Type = T;
};

template <auto member, class K>
Value writeMember(const typename MemberPointer<decltype(member)>::Class& object, Unset unset) {
    return writeValue<K>(object.*member, unset);
}

// The key and value writeSaved would give the member, or nothing when it is left out.
template <auto member, class K>
void streamMember(const typename MemberPointer<decltype(member)>::Class& object, Unset unset, std::string_view name,
                  Amf3Stream& out) {
    const auto& v = object.*member;
    if constexpr (Streams<K>) {
        if constexpr (CanHoldNothing<K>)
            if (unset == Unset::Skip && K::holdsNothing(v)) return;
        out.fixedKey(name);
        streamValue<K>(v, unset, out);
    } else if (Value written = writeValue<K>(v, unset); !written.isUndefined()) {
        out.fixedKey(name);
        out.value(written);
    }
}

template <auto member, class K>
bool readMember(typename MemberPointer<decltype(member)>::Class& object, const Value& v, Unset unset) {
    typename K::Type read{};
    if (!readValue<K>(v, read, unset, false)) return false;
    object.*member = std::move(read);
    return true;
}

} // namespace saved

// One row of a class's variablesToSave: the key, how unset is written, and the member with
// its kind behind two plain functions, so a table is a constant array.
template <class C>
struct SavedField {
    std::string_view name;
    Unset unset = Unset::AsValue;
    Value (*writer)(const C&, Unset) = nullptr;
    bool (*reader)(C&, const Value&, Unset) = nullptr;
    void (*streamer)(const C&, Unset, std::string_view, Amf3Stream&) = nullptr;

    // What saving writes for the field; undefined when it is left out.
    Value get(const C& object) const { return writer(object, unset); }
    // What saving writes for the field, as a key and its value's bytes; nothing when it is
    // left out.
    void stream(const C& object, Amf3Stream& out) const { streamer(object, unset, name, out); }
    // Takes a saved value; false, and the field unchanged, when it does not fit.
    bool set(C& object, const Value& v) const { return !v.isUndefined() && reader(object, v, unset); }
};

// The row of a member; the kind follows from the member's type unless given.
template <auto member, class K = typename saved::KindOf<typename saved::MemberPointer<decltype(member)>::Type>::type>
constexpr SavedField<typename saved::MemberPointer<decltype(member)>::Class> savedField(std::string_view name,
                                                                                        Unset unset) {
    static_assert(std::is_same_v<typename K::Type, typename saved::MemberPointer<decltype(member)>::Type>,
                  "a field's kind reads and writes the member's own type");
    return {name, unset, &saved::writeMember<member, K>, &saved::readMember<member, K>,
            &saved::streamMember<member, K>};
}

// The record saving writes for an object: its fields in table order, those that write
// nothing left out.
template <class C>
Value writeSaved(const C& object, std::span<const SavedField<std::type_identity_t<C>>> table) {
    Value record = Value::object();
    record.reserve(table.size());
    for (const auto& field : table)
        if (Value v = field.get(object); !v.isUndefined()) record.set(field.name, std::move(v));
    return record;
}

// writeSaved's fields as bytes, inside an object the caller opened (and may add to).
template <class C>
void streamSaved(const C& object, std::span<const SavedField<std::type_identity_t<C>>> table, Amf3Stream& out) {
    for (const auto& field : table) field.stream(object, out);
}

struct SavedRead {
    bool record = false; // false: the value was not a record and nothing was read
    std::vector<std::string_view> refused; // fields whose saved value did not fit, left as they were
    bool ok() const { return record && refused.empty(); }
};

// Copies a saved record over an object, as loading does. A field the record leaves out
// keeps its value, and keys the table does not name are ignored.
template <class C>
SavedRead readSaved(C& object, const Value& record, std::span<const SavedField<std::type_identity_t<C>>> table) {
    SavedRead result;
    if (!record.isObject()) return result;
    result.record = true;
    // Saving writes the fields in table order and leaves some out, so one walk down both
    // pairs nearly every member with its row. A member the walk cannot place (a key the
    // table does not name, or one out of order) is kept aside for the rows left unpaired;
    // a record with more of those than the table has rows is looked up by name instead.
    const Value::Members& members = record.members();
    constexpr std::uint32_t unpaired = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> memberOfRow(table.size(), unpaired);
    std::vector<std::uint32_t> aside;
    bool byName = false;
    std::size_t row = 0;
    for (std::size_t m = 0; m < members.size() && !byName; ++m) {
        const std::string_view key(members[m].first);
        std::size_t r = row;
        while (r < table.size() && table[r].name != key) ++r;
        if (r < table.size()) {
            memberOfRow[r] = std::uint32_t(m);
            row = r + 1;
        } else {
            aside.push_back(std::uint32_t(m));
            byName = aside.size() > table.size();
        }
    }
    for (std::size_t r = 0; r < table.size(); ++r) {
        const auto& field = table[r];
        const Value* v = memberOfRow[r] != unpaired ? &members[memberOfRow[r]].second : nullptr;
        if (!v && byName) v = record.find(field.name);
        for (std::size_t a = 0; !v && !byName && a < aside.size(); ++a)
            if (std::string_view(members[aside[a]].first) == field.name) v = &members[aside[a]].second;
        if (v && !v->isUndefined() && !field.set(object, *v)) result.refused.push_back(field.name);
    }
    return result;
}

} // namespace rt
