/*
 * Prints a Value as readable text for failed comparisons, calling itself for nested containers. It
 * sits in the namespace of Value so that gtest finds it by argument-dependent lookup.
 */
#pragma once

#include "platform/serial/Value.h"

#include <cstdio>
#include <ostream>

namespace rt {

// Readable failure messages for tests that compare values.
inline void PrintTo(const Value& v, std::ostream* os) {
    switch (v.type()) {
    case Value::Type::Undefined: *os << "undefined"; return;
    case Value::Type::Null: *os << "null"; return;
    case Value::Type::Bool: *os << (v.asBool() ? "true" : "false"); return;
    case Value::Type::Integer: *os << v.asInt(); return;
    case Value::Type::Double: {
        char buf[40];
        // Seventeen significant digits tell any two different finite doubles apart, and the d
        // added below separates 5d from the integer 5.
        std::snprintf(buf, sizeof buf, "%.17g", v.asNumber());
        *os << buf << "d";
        return;
    }
    case Value::Type::String: *os << '"' << v.asString() << '"'; return;
    case Value::Type::Date: *os << "date(" << v.asDate() << ")"; return;
    case Value::Type::ByteArray: *os << "bytes[" << v.size() << "]"; return;
    case Value::Type::Array:
    case Value::Type::Object: {
        *os << (v.isArray() ? "[" : v.className() + "{");
        // The separator carries over into the member loop: elements 1 and 2 with a member n of 3
        // print as [1, 2, n: 3].
        const char* sep = "";
        for (const Value& e : v.elements()) {
            *os << sep;
            PrintTo(e, os);
            sep = ", ";
        }
        for (const Value::Member& m : v.members()) {
            *os << sep << m.first << ": ";
            PrintTo(m.second, os);
            sep = ", ";
        }
        *os << (v.isArray() ? "]" : "}");
        return;
    }
    }
}

} // namespace rt
