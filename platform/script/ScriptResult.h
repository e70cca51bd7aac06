#pragma once

#include "platform/script/ScriptValue.h"

#include <cstdint>
#include <string>
#include <utility>

namespace rt {

// Why a script did not run to its end.
enum class ScriptFailure : std::uint8_t {
    None,
    Syntax,
    Bytecode, // only text chunks run
    Runtime, // an error raised by the script or by a host function it called
    OutOfBudget, // the call used up its instructions
    OutOfMemory, // the state reached its memory cap
    NoFunction, // no global function of that name
    BadValue, // a result that cannot cross to the host (a function, a cycle, too large)
};

const char* scriptFailureName(ScriptFailure failure);

// The outcome of running a chunk or calling a function: its results, or the reason it failed.
struct ScriptResult {
    ScriptFailure failure = ScriptFailure::None;
    std::string error;
    ScriptValues values;

    bool ok() const { return failure == ScriptFailure::None; }
    explicit operator bool() const { return ok(); }
    static ScriptResult success(ScriptValues values) { return {ScriptFailure::None, {}, std::move(values)}; }
    static ScriptResult fail(ScriptFailure why, std::string message) { return {why, std::move(message), {}}; }
};

} // namespace rt
