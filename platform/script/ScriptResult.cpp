/*
 * Maps a ScriptFailure to a short fixed phrase for messages; the switch has no default, so a value
 * outside the enumerators reaches the final return and gives "unknown" instead of a null pointer.
 */
#include "ScriptResult.h"

namespace rt {

const char* scriptFailureName(ScriptFailure failure) {
    switch (failure) {
    case ScriptFailure::None: return "none";
    case ScriptFailure::Syntax: return "syntax error";
    case ScriptFailure::Bytecode: return "bytecode refused";
    case ScriptFailure::Runtime: return "runtime error";
    case ScriptFailure::OutOfBudget: return "out of instruction budget";
    case ScriptFailure::OutOfMemory: return "out of memory";
    case ScriptFailure::NoFunction: return "no such function";
    case ScriptFailure::BadValue: return "value cannot cross";
    }
    return "unknown";
}

} // namespace rt
