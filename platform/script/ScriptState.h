#pragma once

#include "platform/script/ScriptResult.h"
#include "platform/script/ScriptValue.h"
#include "platform/serial/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rt {

// A field of a host object as a script reads it: a value, or a method the script may call.
struct ScriptField {
    ScriptValue value;
    bool method = false;
};

// A kind of host object that scripts reach through handles of its type name. The host answers
// every read, write, count (#) and method call by the handle's number; a failure becomes a Lua
// error at the script's line. A function left empty refuses what it would answer.
struct ScriptObjectType {
    std::function<Result<ScriptField>(std::int64_t id, const ScriptValue& key)> get;
    std::function<Status(std::int64_t id, const ScriptValue& key, const ScriptValue& value)> set;
    std::function<Result<std::int64_t>(std::int64_t id)> count;
    std::function<Result<ScriptValues>(std::int64_t id, const std::string& method, const ScriptValues& args)> call;
};

struct ScriptLimits {
    std::size_t memoryBytes = std::size_t(32) << 20;
    std::int64_t instructions = 5'000'000; // per outermost call
    double milliseconds = 250; // per outermost call: the safety net behind the instruction count
    std::size_t logLines = 100; // lines print may write per outermost call
    std::size_t logBytes = std::size_t(64) << 10; // and their bytes together
};

// One sandboxed Lua state: a module's globals, its own memory cap and an instruction budget
// per call. Scripts are downloaded code, so nothing here reaches files, the network, the
// process or host memory: only the functions the host registers, with plain values and handles.
// Every failure comes back as a result; nothing throws, nothing a script does can crash the host.
// A call that breaks a limit (instructions, time, memory, log) is stopped for good: catching
// the error with pcall does not let it go on.
//
// A host function may call back into its own state (the budget of the outermost call goes on);
// the state must not be destroyed from inside one of its calls.
class ScriptState {
public:
    using Limits = ScriptLimits;
    using LogSink = std::function<void(std::string_view line)>;
    // A failure becomes a Lua error naming the function; so does an exception.
    using HostFunction = std::function<Result<ScriptValues>(const ScriptValues& args)>;

    // print writes to log, or to stderr when there is none.
    explicit ScriptState(Limits limits = {}, LogSink log = {});
    ~ScriptState();
    ScriptState(ScriptState&&) noexcept;
    ScriptState& operator=(ScriptState&&) noexcept;
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    // Runs a text chunk; its chunk name appears in error messages ("name:3: ...").
    ScriptResult run(std::string_view chunk, std::string_view chunkName);
    // Calls the global function of that name.
    ScriptResult call(std::string_view function, const ScriptValues& args = {});
    bool hasFunction(std::string_view function);
    // Makes table.name (a global table, made when missing) call fn.
    Status registerFunction(std::string_view table, std::string_view name, HostFunction fn);

    // Compiles a text chunk once and keeps it in the state; its number runs it later.
    Result<int> compile(std::string_view chunk, std::string_view chunkName);
    // Runs a compiled chunk with the object behind the handle as its whole environment: every
    // name the chunk does not declare itself is a field of that object. A fresh budget.
    ScriptResult runCompiled(int chunk, const ScriptHandle& environment);
    // Handles of this type name read, write, count and call through the host's functions.
    Status defineObjectType(std::string_view type, ScriptObjectType functions);

    // What the host keeps for this state between calls (copies of what its scripts handed over,
    // objects made for them) counts against the same memory cap as the state's own, so a
    // module cannot hold more through the host than it could itself. Sets the total; false,
    // and the current call stopped as out of memory, when it does not fit: the host must then
    // not keep what it was asked to.
    bool setHostMemory(std::size_t bytes);
    std::size_t hostMemory() const;
    // The state's own memory and the host's for it.
    std::size_t memoryUsed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace rt
