/*
 * Gives a plain-value view of what crosses to scripts, and estimates the bytes a list of such
 * values costs, walking nested tables recursively.
 */
#include "ScriptValue.h"

namespace rt {

const Value& ScriptValue::value() const {
    static const Value undefined;
    const Value* v = std::get_if<Value>(&data_);
    return v ? *v : undefined;
}

namespace {

constexpr std::size_t bytesPerValue = 32;

std::size_t bytesOf(const Value& v) {
    std::size_t n = bytesPerValue + v.asString().size();
    if (v.isArray())
        for (const Value& e : v.elements()) n += bytesOf(e);
    if (v.isArray() || v.isObject())
        for (const auto& [key, member] : v.members()) n += key.size() + bytesOf(member);
    return n;
}

} // namespace

// A handle counts 32 bytes plus its type name, so one of type "Unit" adds 36.
std::size_t hostBytes(const ScriptValues& values) {
    std::size_t n = 0;
    for (const ScriptValue& v : values)
        n += v.isHandle() ? bytesPerValue + v.handle()->type.size() : bytesOf(v.value());
    return n;
}

} // namespace rt
