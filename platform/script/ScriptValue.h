#pragma once

#include "platform/script/ScriptHandle.h"
#include "platform/serial/Value.h"

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace rt {

// What crosses between the host and a script: a plain value (nil, boolean, number, string, or
// a table as an array or object of plain values) or a handle. A script's nil arrives as null.
// A list of tables of handles does not exist: handles cross on their own.
class ScriptValue {
public:
    ScriptValue() = default; // nil
    ScriptValue(Value v) : data_(std::move(v)) {}
    ScriptValue(ScriptHandle h) : data_(std::move(h)) {}
    template <class T>
    requires(std::is_constructible_v<Value, T> && !std::is_same_v<std::decay_t<T>, Value>) ScriptValue(T&& v)
        : data_(Value(std::forward<T>(v))) {}

    bool isHandle() const { return std::holds_alternative<ScriptHandle>(data_); }
    const ScriptHandle* handle() const { return std::get_if<ScriptHandle>(&data_); }
    const Value& value() const; // undefined for a handle

    friend bool operator==(const ScriptValue& a, const ScriptValue& b) { return a.data_ == b.data_; }

private:
    std::variant<Value, ScriptHandle> data_;
};

using ScriptValues = std::vector<ScriptValue>;

// About the bytes values take when the host keeps copies of them: their texts and a little
// for each value.
std::size_t hostBytes(const ScriptValues& values);

} // namespace rt
