#include "ScriptValue.h"

namespace rt {

const Value& ScriptValue::value() const {
    static const Value undefined;
    const Value* v = std::get_if<Value>(&data_);
    return v ? *v : undefined;
}

} // namespace rt
