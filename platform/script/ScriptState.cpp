/*
 * Runs Lua chunks and functions for a host under caps on instructions, time, memory and log
 * output. Entering Lua opens a Call, runs in protected mode, and has the stack turned into a
 * result before the Call resets it. When a script calls back, a thunk has a noexcept C++ function
 * read the arguments and run the host code, then takes the outcome from the pending members of
 * Impl and pushes or raises it. Memory taken by Lua and memory reported by the host share one cap,
 * counted in used and hostHeld.
 */
#include "ScriptState.h"

#include "platform/script/LuaBudget.h"
#include "platform/script/LuaSandbox.h"
#include "platform/script/LuaValues.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include <lua.hpp>

// The Lua library is Debian's C build: an error is a longjmp. So every Lua call that can raise
// runs inside lua_pcall, and the functions Lua can unwind (the protected entry points, the
// thunks of host functions and print) keep only scalars, references and C structs in their
// frames. The C++ work with strings and vectors (reading values, calling host functions)
// happens in separate functions that call nothing able to raise.

namespace rt {

namespace {

// One reading of values into the host takes at most this many of them.
constexpr std::size_t maxReadValues = std::size_t(1) << 18;

// The length comes from the view, so a line holding zero bytes is written whole. The line break
// added here is not part of what print counts.
void writeToStderr(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

// The value must already be a string: lua_tolstring converts a number in place, which can allocate
// and raise, and gives null for other types. Taking the length from Lua keeps embedded zero bytes.
std::string stringAt(lua_State* L, int index) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n);
    return std::string(s, n);
}

// The error object on top as text, without calling anything of the script.
std::string errorText(lua_State* L) {
    switch (lua_type(L, -1)) {
    case LUA_TSTRING: return stringAt(L, -1);
    case LUA_TNUMBER:
        // Numbers are formatted on the host side, since converting them inside the state could
        // raise outside a protected call. Integer 42 gives "42", float 2.5 gives "2.5".
        if (lua_isinteger(L, -1)) return std::to_string(lua_tointeger(L, -1));
        else {
            // The longest "%.14g" text, such as -1.2345678901234e+308, has 21 characters plus the
            // terminator.
            char text[32];
            std::snprintf(text, sizeof text, "%.14g", double(lua_tonumber(L, -1)));
            return text;
        }
    default: return std::string("error object is a ") + luaL_typename(L, -1) + " value";
    }
}

// Runs f in protected mode with data as its argument at index 1. On success the results of f lie
// on top of the stack, on failure one error object. A light C function and a light userdata need
// no allocation, so the pushes cannot raise once two slots are reserved; without them LUA_ERRMEM
// comes back with nothing pushed.
int protect(lua_State* L, lua_CFunction f, void* data) {
    if (!lua_checkstack(L, 2)) return LUA_ERRMEM;
    lua_pushcfunction(L, f);
    lua_pushlightuserdata(L, data);
    return lua_pcall(L, 1, LUA_MULTRET, 0);
}

// Request and answer of compileChunk. The view and the name point at strings of the caller, which
// must outlive the protected call; ref stays LUA_NOREF unless the chunk compiled.
struct Compile {
    std::string_view chunk;
    const char* name;
    int status = LUA_OK;
    int ref = LUA_NOREF;
};

struct RunCompiled {
    int ref;
    const ScriptHandle* environment;
};

// What the protected entry points are asked to do; trivially destructible.
struct Lookup {
    std::string_view name;
    const ScriptValues* args = nullptr; // null: only look
    bool found = false;
};

} // namespace

// Must stay at one address: the allocator's data pointer, the upvalues of the closures and
// Host::state all point at it.
struct ScriptState::Impl {
    struct Host {
        std::string name;
        HostFunction fn;
        Impl* state;
    };
    // Request of registerHost. A clash is reported as a flag rather than a Lua error, so
    // registerFunction can word the message with C++ strings.
    struct Registration {
        std::string_view table, name;
        Host* host;
        bool clash = false;
    };
    // Keeps the stack as it was and counts nesting: only an outermost call starts a budget.
    struct Call {
        Impl& state;
        int base;
        explicit Call(Impl& s) : state(s), base(lua_gettop(s.L)) {
            // A host function that calls back into the state finds depth at 1 or more and goes on
            // with what is left of the budget and log allowance, so nesting cannot renew them.
            if (state.depth++ > 0) return;
            state.budget.start(state.L);
            state.logLines = 0;
            state.logBytes = 0;
        }
        // Resetting the stack drops results and error objects, so they must be copied out while
        // the Call is alive. The return expressions below do that, because a return value is built
        // before locals are destroyed.
        ~Call() {
            lua_settop(state.L, base);
            --state.depth;
        }
    };

    Limits limits;
    LogSink log;
    std::size_t used = 0;
    std::size_t hostHeld = 0; // what the host keeps for the state, under the same cap
    std::size_t logLines = 0, logBytes = 0; // printed in this outermost call
    LuaBudget budget;
    lua_State* L = nullptr;
    int depth = 0;
    // Adding or removing at the end of a deque leaves the other elements where they are, which a
    // vector would not.
    std::deque<Host> hosts; // closures hold their addresses
    std::map<std::string, ScriptObjectType, std::less<>> objectTypes;
    // The pending members carry an outcome from runObject or runHost to the thunk that pushes or
    // raises it. They live here because a Lua error jumps over the thunk's frame without running
    // destructors, and a string or vector there would leak.
    ScriptValue pendingValue;
    bool pendingMethod = false;
    ScriptValues pendingResults;
    std::string pendingError;

    // lua_newstate already calls allocate, which reads limits and used, so both must be
    // initialised before the body runs.
    Impl(Limits l, LogSink sink) : limits(l), log(std::move(sink)), budget(l.instructions, l.milliseconds) {
        if (!log) log = writeToStderr;
        L = lua_newstate(allocate, this);
        if (!L) return;
        budget.attach(L);
        if (protect(L, open, this) == LUA_OK) {
            lua_settop(L, 0);
            return;
        }
        // Opening the libraries failed, for example because the cap is too small for them. A null
        // L makes the public methods that need Lua report the state as unavailable.
        lua_close(L);
        L = nullptr;
    }
    // Closing comes before the members are destroyed: lua_close still frees through allocate and
    // may run finalizers that reach the hosts.
    ~Impl() {
        if (L) lua_close(L);
    }

    // The memory cap: growth past it is refused, and Lua turns that into a memory error.
    static void* allocate(void* data, void* ptr, std::size_t oldSize, std::size_t newSize) {
        Impl& s = *static_cast<Impl*>(data);
        // For a new block Lua passes a null ptr and uses oldSize to tell the kind of object, so it
        // must not be counted as bytes.
        const std::size_t old = ptr ? oldSize : 0;
        if (newSize == 0) {
            std::free(ptr);
            s.used -= old;
            return nullptr;
        }
        // With a cap of 1000, used 900 and hostHeld 50, room is 50: growing a block from 32 to 64
        // bytes passes and brings used to 932, growing it from 32 to 96 is refused. Shrinking is
        // not tested against the cap.
        if (newSize > old && newSize - old > s.room()) return nullptr;
        void* grown = std::realloc(ptr, newSize);
        if (!grown) return nullptr;
        s.used = s.used - old + newSize;
        // One instruction makes a string of any length (s .. t, s:upper()), so the bytes a
        // state takes count against the budget too.
        if (newSize > old && s.L) s.budget.owe(s.L, std::int64_t((newSize - old) / bytesPerInstruction));
        return grown;
    }

    // The subtraction cannot wrap, because allocate and setHostMemory admit growth only up to this
    // value, so used plus hostHeld stays within limits.memoryBytes. New code that raises either
    // count must ask here first.
    std::size_t room() const { return limits.memoryBytes - used - hostHeld; }

    // Runs under protect with the Impl at index 1 and passes it on as first upvalue of the
    // closures made here. The handle metatable has to be defined before it can be pushed and
    // extended, and print is set after the sandbox so that this version stands.
    static int open(lua_State* L) {
        lua::openSandbox(L);
        lua::defineHandles(L);
        lua::pushHandleMetatable(L);
        const std::pair<const char*, lua_CFunction> objectEvents[] = {
            {"__index", objectIndex}, {"__newindex", objectNewIndex}, {"__len", objectCount}};
        for (const auto& [event, fn] : objectEvents) {
            lua_pushlightuserdata(L, lua_touserdata(L, 1));
            lua_pushcclosure(L, fn, 1);
            lua_setfield(L, -2, event);
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, lua_touserdata(L, 1));
        lua_pushcclosure(L, print, 1);
        lua_setglobal(L, "print");
        return 0;
    }

    // Joins the arguments with tabs into one line. luaL_tolstring honours __tostring, so this may
    // run script code and raise; the frame therefore holds just a Lua buffer and plain values.
    static int print(lua_State* L) {
        const int n = lua_gettop(L);
        luaL_Buffer line;
        luaL_buffinit(L, &line);
        for (int i = 1; i <= n; ++i) {
            if (i > 1) luaL_addchar(&line, '\t');
            // The pushed string is taken off again by luaL_addvalue, which keeps the stack
            // balanced as the buffer requires between its operations.
            luaL_tolstring(L, i, nullptr);
            luaL_addvalue(&line);
        }
        luaL_pushresult(&line);
        std::size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        Impl& s = *static_cast<Impl*>(lua_touserdata(L, lua_upvalueindex(1)));
        // The log is a file on the player's disk: a call may write only so much to it.
        if (s.logLines >= s.limits.logLines || size > s.limits.logBytes - s.logBytes) {
            s.budget.breakLimit(L, LuaBudget::Limit::Log);
            return LuaBudget::raise(L);
        }
        // Counted after the test, so logBytes does not pass its limit and the subtraction above
        // cannot wrap. With a limit of 100 and 80 bytes written, 20 more fit and 21 do not.
        ++s.logLines;
        s.logBytes += size;
        s.deliver(std::string_view(text, size));
        return 0;
    }

    // Host objects. The Lua side only moves values; runObject does the C++ work.
    enum class ObjectStep : std::uint8_t { Get, Set, Count, Call };

    static int objectIndex(lua_State* L) { return objectStep(L, ObjectStep::Get); }
    static int objectNewIndex(lua_State* L) { return objectStep(L, ObjectStep::Set); }
    static int objectCount(lua_State* L) { return objectStep(L, ObjectStep::Count); }

    // Shared body of the metamethods. The handle is at index 1 and key and value follow it;
    // runObject leaves its outcome pending. The clock is read on both sides because host code
    // executes no Lua instructions.
    static int objectStep(lua_State* L, ObjectStep step) {
        Impl& s = *static_cast<Impl*>(lua_touserdata(L, lua_upvalueindex(1)));
        LuaBudget::checkTime(L);
        const bool ran = s.runObject(L, step, 1, nullptr);
        LuaBudget::checkTime(L);
        if (!ran) return s.raisePending(L);
        if (step == ObjectStep::Set) return 0;
        if (s.pendingMethod) {
            // The method keeps its object and name; a call with ":" passes the object again.
            lua_pushlightuserdata(L, &s);
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushcclosure(L, objectMethod, 3);
        } else {
            lua::push(L, s.pendingValue);
        }
        // Lets go of the host's copy once Lua has its own value, or when a method closure was
        // pushed instead.
        s.pendingValue = ScriptValue();
        return 1;
    }

    // Upvalues are the state, the object and the method name. For obj:move(3) the first argument
    // is raw equal to the kept object, so reading starts at 2; for obj.move(3) it starts at 1.
    // Both hand the host the single argument 3.
    static int objectMethod(lua_State* L) {
        Impl& s = *static_cast<Impl*>(lua_touserdata(L, lua_upvalueindex(1)));
        const int first = lua_gettop(L) >= 1 && lua_rawequal(L, 1, lua_upvalueindex(2)) ? 2 : 1;
        LuaBudget::checkTime(L);
        const bool ran = s.runObject(L, ObjectStep::Call, first, lua_tostring(L, lua_upvalueindex(3)));
        LuaBudget::checkTime(L);
        if (!ran) return s.raisePending(L);
        const int n = int(std::min<std::size_t>(s.pendingResults.size(), INT_MAX));
        luaL_checkstack(L, n, "too many results");
        for (int i = 0; i < n; ++i) lua::push(L, s.pendingResults[std::size_t(i)]);
        s.pendingResults.clear();
        return n;
    }

    // Puts the position of the calling code before pendingError and raises it. lua_error does not
    // return; the int result lets thunks write this as their return statement.
    int raisePending(lua_State* L) {
        luaL_where(L, 1);
        lua_pushlstring(L, pendingError.data(), pendingError.size());
        lua_concat(L, 2);
        return lua_error(L);
    }

    // Reads the values from index `from` on, charging the copy as runHost does.
    bool readArguments(lua_State* L, int from, ScriptValues& args, std::string& error) {
        // One allowance serves the whole argument list, so many middling arguments are held to the
        // same total as one large one.
        const lua::ReadAllowance all{maxReadValues, room()};
        lua::ReadAllowance allowance = all;
        std::string why;
        bool read = true;
        for (int i = from; read && i <= lua_gettop(L); ++i) {
            ScriptValue v;
            read = lua::read(L, i, v, allowance, why);
            if (!read) error = "argument " + std::to_string(i - from + 1) + ": " + why;
            else args.push_back(std::move(v));
        }
        // The charge is what was used up of the allowance, and it falls due even when reading
        // failed halfway.
        budget.owe(L,
                   std::int64_t(all.values - allowance.values + (all.bytes - allowance.bytes) / bytesPerInstruction));
        if (allowance.outOfBytes) budget.breakLimit(L, LuaBudget::Limit::Memory);
        return read && !budget.exhausted();
    }

    // The object is the handle at 1 (or the method's upvalue); its values follow from `from`.
    bool runObject(lua_State* L, ObjectStep step, int from, const char* method) noexcept {
        // Clears what an earlier call may have left when pushing its results raised an error.
        pendingResults.clear();
        pendingMethod = false;
        try {
            ScriptValues values;
            std::string why;
            // The upvalue index refers to the running C function, so the Call step works only from
            // objectMethod, whose second upvalue is the object.
            const int self = step == ObjectStep::Call ? lua_upvalueindex(2) : 1;
            lua::ReadAllowance one{1, room()};
            ScriptValue object;
            if (!lua::read(L, self, object, one, why) || !object.isHandle()) {
                pendingError = "only host objects have fields";
                return false;
            }
            if (!readArguments(L, step == ObjectStep::Call ? from : 2, values, why)) {
                // An empty text means the arguments were read but the budget ran out doing so.
                pendingError = why.empty() ? "stopped" : why;
                return false;
            }
            const ScriptHandle& h = *object.handle();
            const auto type = objectTypes.find(h.type);
            if (type == objectTypes.end()) {
                pendingError = "a " + h.type + " handle has no fields";
                return false;
            }
            const ScriptObjectType& fns = type->second;
            const ScriptValue none;
            // References none when no value follows the object. For Get and Set the first value is
            // the key, for Set the second is the new value, and an absent one reaches the host as
            // a default ScriptValue.
            const ScriptValue& key = values.empty() ? none : values[0];
            switch (step) {
            case ObjectStep::Get: {
                if (!fns.get) return refuse(h.type + " cannot be read");
                Result<ScriptField> field = fns.get(h.id, key);
                if (!field) return refuse(field.error);
                pendingValue = std::move(field.value.value);
                pendingMethod = field.value.method;
                return true;
            }
            case ObjectStep::Set: {
                if (!fns.set) return refuse(h.type + " cannot be written");
                const Status written = fns.set(h.id, key, values.size() > 1 ? values[1] : none);
                return written ? true : refuse(written.error);
            }
            case ObjectStep::Count: {
                if (!fns.count) return refuse(h.type + " cannot be counted");
                const Result<std::int64_t> n = fns.count(h.id);
                if (!n) return refuse(n.error);
                pendingValue = ScriptValue(Value(n.value));
                return true;
            }
            case ObjectStep::Call: {
                if (!fns.call) return refuse(h.type + " has no methods");
                Result<ScriptValues> result = fns.call(h.id, method ? method : "", values);
                if (!result) return refuse(result.error);
                pendingResults = std::move(result.value);
                return true;
            }
            }
        } catch (const std::exception& e) {
            pendingError = e.what();
        } catch (...) {
            pendingError = "failed";
        }
        return false;
    }

    // Returns false so that a step can store its message and fail in one statement.
    bool refuse(std::string why) {
        pendingError = std::move(why);
        return false;
    }

    // A syntax error is an ordinary return here: protect reports LUA_OK and the caller must look
    // at status as well. The registry reference keeps the function alive after the stack is reset.
    static int compileChunk(lua_State* L) {
        Compile& c = *static_cast<Compile*>(lua_touserdata(L, 1));
        c.status = luaL_loadbufferx(L, c.chunk.data(), c.chunk.size(), c.name, "t");
        if (c.status != LUA_OK) return 1; // the message stays on the stack
        c.ref = luaL_ref(L, LUA_REGISTRYINDEX);
        return 0;
    }

    // Calls the compiled function with the environment handle as its one argument, which the line
    // put in front by compile turns into _ENV. Whatever lies above base afterwards is the results.
    static int runChunk(lua_State* L) {
        const RunCompiled& r = *static_cast<const RunCompiled*>(lua_touserdata(L, 1));
        const int base = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, r.ref);
        lua::push(L, *r.environment);
        lua_call(L, 1, LUA_MULTRET);
        return lua_gettop(L) - base;
    }

    // An exception from the sink must not travel through Lua's C frames. It is dropped, the script
    // goes on, and the line stays counted.
    void deliver(std::string_view line) noexcept {
        try {
            log(line);
        } catch (...) {}
    }

    // Serves both hasFunction, which passes no arguments, and call. A missing function is no
    // error; found tells the caller.
    static int lookUp(lua_State* L) {
        Lookup& request = *static_cast<Lookup*>(lua_touserdata(L, 1));
        lua_pushglobaltable(L);
        lua_pushlstring(L, request.name.data(), request.name.size());
        // Raw access keeps a metatable on the globals from running code or supplying a function.
        request.found = lua_rawget(L, -2) == LUA_TFUNCTION;
        if (!request.found || !request.args) return 0;
        const ScriptValues& args = *request.args;
        // Capping at INT_MAX - 1 keeps the added one from overflowing int; a count too large for
        // the stack raises here, before the pushes.
        luaL_checkstack(L, int(std::min<std::size_t>(args.size(), INT_MAX - 1)) + 1, "too many arguments");
        for (std::size_t i = 0; i < args.size(); ++i) lua::push(L, args[i]);
        lua_call(L, int(args.size()), LUA_MULTRET);
        // With three results the top is 5, so 3 is returned.
        return lua_gettop(L) - 2; // above the request and the globals
    }

    // Finds or creates the global table and stores a closure in it under the name, replacing an
    // earlier entry of that name. An existing table, such as a library's, is extended.
    static int registerHost(lua_State* L) {
        Registration& r = *static_cast<Registration*>(lua_touserdata(L, 1));
        lua_pushglobaltable(L);
        lua_pushlstring(L, r.table.data(), r.table.size());
        const int type = lua_rawget(L, -2);
        if (type == LUA_TNIL) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, r.table.data(), r.table.size());
            lua_pushvalue(L, -2);
            // At this point the stack is request, globals, table, name, table. The raw set takes
            // the last two into the globals at -4 and leaves the new table on top for the code
            // below.
            lua_rawset(L, -4);
        } else if (type != LUA_TTABLE) {
            r.clash = true;
            return 0;
        }
        lua_pushlstring(L, r.name.data(), r.name.size());
        lua_pushlightuserdata(L, r.host);
        lua_pushcclosure(L, callHost, 1);
        lua_rawset(L, -3);
        return 0;
    }

    // Thunk behind each registered function; its upvalue is the Host. Results are pushed straight
    // from pendingResults, so a push that raises leaves nothing to destroy in this frame.
    static int callHost(lua_State* L) {
        Host& host = *static_cast<Host*>(lua_touserdata(L, lua_upvalueindex(1)));
        Impl& s = *host.state;
        // Library functions call hosts without running an instruction (string.gsub, table.sort),
        // and what a host function does runs none either: the clock is looked at both sides.
        LuaBudget::checkTime(L);
        const bool ran = s.runHost(L, host);
        LuaBudget::checkTime(L);
        if (!ran) {
            luaL_where(L, 1);
            lua_pushlstring(L, s.pendingError.data(), s.pendingError.size());
            lua_concat(L, 2);
            return lua_error(L);
        }
        const int n = int(std::min<std::size_t>(s.pendingResults.size(), INT_MAX));
        luaL_checkstack(L, n, "too many results");
        for (int i = 0; i < n; ++i) lua::push(L, s.pendingResults[std::size_t(i)]);
        s.pendingResults.clear();
        return n;
    }

    // Reads the arguments, runs the host function and leaves its results or error pending.
    bool runHost(lua_State* L, Host& host) noexcept {
        pendingResults.clear();
        try {
            // The arguments are copied out of the state: they take what memory it has left,
            // and the copying counts as work.
            const lua::ReadAllowance all{maxReadValues, room()};
            lua::ReadAllowance allowance = all;
            std::string why;
            ScriptValues args;
            bool read = true;
            for (int i = 1; read && i <= lua_gettop(L); ++i) {
                ScriptValue v;
                read = lua::read(L, i, v, allowance, why);
                if (!read) pendingError = host.name + ": argument " + std::to_string(i) + ": " + why;
                else args.push_back(std::move(v));
            }
            budget.owe(
                L, std::int64_t(all.values - allowance.values + (all.bytes - allowance.bytes) / bytesPerInstruction));
            // A copy that would not fit breaks the memory cap as the state's own growth would.
            if (allowance.outOfBytes) budget.breakLimit(L, LuaBudget::Limit::Memory);
            // Once the budget is spent the host function does not run, even if its arguments were
            // read.
            if (!read || budget.exhausted()) return false;
            Result<ScriptValues> result = host.fn(args);
            if (!result.ok) {
                pendingError = host.name + ": " + result.error;
                return false;
            }
            // Stored after the host function has returned: it may have called into the state
            // again, and such nested calls use the same pending members.
            pendingResults = std::move(result.value);
            return true;
        } catch (const std::exception& e) {
            pendingError = host.name + ": " + e.what();
        } catch (...) {
            pendingError = host.name + ": failed";
        }
        return false;
    }

    // Reads the values above base into the host, numbered from 1 in messages. One value that
    // cannot cross fails the whole result. No protected call is needed, since reading raises no
    // Lua error.
    ScriptResult results(int base) {
        lua::ReadAllowance allowance{maxReadValues, limits.memoryBytes};
        std::string why;
        ScriptValues values;
        for (int i = base + 1; i <= lua_gettop(L); ++i) {
            ScriptValue v;
            if (!lua::read(L, i, v, allowance, why))
                return ScriptResult::fail(ScriptFailure::BadValue, "result " + std::to_string(i - base) + ": " + why);
            values.push_back(std::move(v));
        }
        return ScriptResult::success(std::move(values));
    }

    // Expects the error object on top when the status is neither success nor out of memory. The
    // budget is asked first, because a broken limit matters more than the status or text Lua ended
    // with.
    ScriptResult failure(int status) {
        switch (budget.broken()) {
        case LuaBudget::Limit::Time:
            return ScriptResult::fail(ScriptFailure::OutOfBudget,
                                      "out of time (" + std::to_string(int(limits.milliseconds)) + " ms)");
        case LuaBudget::Limit::Instructions:
            return ScriptResult::fail(ScriptFailure::OutOfBudget, "out of instruction budget (" +
                                                                      std::to_string(limits.instructions) +
                                                                      " instructions)");
        case LuaBudget::Limit::Log:
            return ScriptResult::fail(ScriptFailure::OutOfBudget,
                                      "too much log output (more than " + std::to_string(limits.logLines) +
                                          " lines or " + std::to_string(limits.logBytes) + " bytes in one call)");
        case LuaBudget::Limit::Memory: return outOfMemory();
        case LuaBudget::Limit::None: break;
        }
        // Does not touch the stack, which matters when protect failed before pushing anything.
        if (status == LUA_ERRMEM) return outOfMemory();
        return ScriptResult::fail(status == LUA_ERRSYNTAX ? ScriptFailure::Syntax : ScriptFailure::Runtime,
                                  errorText(L));
    }

    // Static, because after a move there is no Impl to ask.
    static ScriptResult unavailable() {
        return ScriptResult::fail(ScriptFailure::OutOfMemory, "the script state could not be made");
    }

    ScriptResult outOfMemory() const {
        return ScriptResult::fail(ScriptFailure::OutOfMemory,
                                  "out of memory (cap " + std::to_string(limits.memoryBytes) + " bytes)");
    }
};

ScriptState::ScriptState(Limits limits, LogSink log) : impl_(std::make_unique<Impl>(limits, std::move(log))) {}
ScriptState::~ScriptState() = default;
// Moving hands over the pointer and leaves the Impl in place, so the addresses held by Lua stay
// valid. The source is left with a null impl_, which the methods test for.
ScriptState::ScriptState(ScriptState&&) noexcept = default;
ScriptState& ScriptState::operator=(ScriptState&&) noexcept = default;

ScriptResult ScriptState::run(std::string_view chunk, std::string_view chunkName) {
    if (!impl_ || !impl_->L) return Impl::unavailable();
    Impl& s = *impl_;
    const Impl::Call call(s);
    // Tested ahead of loading to report Bytecode; the "t" mode would refuse it too, but as a
    // syntax error.
    if (!chunk.empty() && chunk[0] == LUA_SIGNATURE[0])
        return ScriptResult::fail(ScriptFailure::Bytecode,
                                  std::string(chunkName) + ": bytecode refused, only text chunks run");
    // Loading leaves one value, the function or a message, so one slot is enough. It catches its
    // own errors and needs no protected call around it.
    if (!lua_checkstack(s.L, 1)) return s.outOfMemory();
    // A leading "=" makes Lua show the name as it stands in messages.
    const std::string name = "=" + std::string(chunkName);
    int status = luaL_loadbufferx(s.L, chunk.data(), chunk.size(), name.c_str(), "t");
    if (status == LUA_OK) status = lua_pcall(s.L, 0, LUA_MULTRET, 0);
    return status == LUA_OK ? s.results(call.base) : s.failure(status);
}

ScriptResult ScriptState::call(std::string_view function, const ScriptValues& args) {
    if (!impl_ || !impl_->L) return Impl::unavailable();
    Impl& s = *impl_;
    const Impl::Call call(s);
    Lookup request{function, &args};
    const int status = protect(s.L, Impl::lookUp, &request);
    if (status != LUA_OK) return s.failure(status);
    if (!request.found)
        return ScriptResult::fail(ScriptFailure::NoFunction, "no function named '" + std::string(function) + "'");
    return s.results(call.base);
}

// Opens a Call like the others, so outside a running script it also starts a new budget and resets
// the log counters.
bool ScriptState::hasFunction(std::string_view function) {
    if (!impl_ || !impl_->L) return false;
    const Impl::Call call(*impl_);
    Lookup request{function};
    return protect(impl_->L, Impl::lookUp, &request) == LUA_OK && request.found;
}

Status ScriptState::registerFunction(std::string_view table, std::string_view name, HostFunction fn) {
    if (!impl_ || !impl_->L) return Status::failure(Impl::unavailable().error);
    Impl& s = *impl_;
    const Impl::Call call(s);
    s.hosts.push_back({std::string(table) + "." + std::string(name), std::move(fn), &s});
    Impl::Registration r{table, name, &s.hosts.back()};
    const int status = protect(s.L, Impl::registerHost, &r);
    if (status == LUA_OK && !r.clash) return Status::success();
    // Storing the closure is the last step of registerHost, so after a failure no table holds this
    // Host's address and it can go.
    s.hosts.pop_back();
    return Status::failure(r.clash ? "the global '" + std::string(table) + "' is not a table"
                                   : s.failure(status).error);
}

Result<int> ScriptState::compile(std::string_view chunk, std::string_view chunkName) {
    if (!impl_ || !impl_->L) return Result<int>::failure(Impl::unavailable().error);
    Impl& s = *impl_;
    const Impl::Call call(s);
    // This has to look at the original chunk: with the prefix added, the text no longer begins
    // with the signature.
    if (!chunk.empty() && chunk[0] == LUA_SIGNATURE[0])
        return Result<int>::failure(std::string(chunkName) + ": bytecode refused, only text chunks run");
    const std::string name = "=" + std::string(chunkName);
    // The environment comes in as the chunk's argument, on the chunk's own first line, so a
    // chunk that runs again inside itself (through a host call) keeps its own.
    const std::string text = "local _ENV = ...; " + std::string(chunk);
    Compile request{text, name.c_str()};
    const int status = protect(s.L, Impl::compileChunk, &request);
    if (status != LUA_OK) return Result<int>::failure(s.failure(status).error);
    // compileChunk returned the message as its one result, so it is on top.
    if (request.status != LUA_OK) return Result<int>::failure(errorText(s.L));
    return Result<int>::success(request.ref);
}

// The number must come from compile on this same state, as it indexes this state's registry. The
// same chunk can run many times with different environments.
ScriptResult ScriptState::runCompiled(int chunk, const ScriptHandle& environment) {
    if (!impl_ || !impl_->L) return Impl::unavailable();
    Impl& s = *impl_;
    const Impl::Call call(s);
    RunCompiled request{chunk, &environment};
    const int status = protect(s.L, Impl::runChunk, &request);
    return status == LUA_OK ? s.results(call.base + 0) : s.failure(status);
}

// Replaces an earlier definition of the type. Handles carry just the type name, which is looked up
// on use, so handles already in scripts follow the new functions.
Status ScriptState::defineObjectType(std::string_view type, ScriptObjectType functions) {
    if (!impl_ || !impl_->L) return Status::failure(Impl::unavailable().error);
    impl_->objectTypes[std::string(type)] = std::move(functions);
    return Status::success();
}

// Takes the new total, not a difference. With room for 30 more and 10 held, 40 is accepted and 41
// refused, leaving the old figure. A refusal during a running call also breaks its memory limit;
// lowering the total succeeds.
bool ScriptState::setHostMemory(std::size_t bytes) {
    if (!impl_) return false;
    Impl& s = *impl_;
    if (bytes > s.hostHeld && bytes - s.hostHeld > s.room()) {
        if (s.L && s.depth > 0) s.budget.breakLimit(s.L, LuaBudget::Limit::Memory);
        return false;
    }
    s.hostHeld = bytes;
    return true;
}

std::size_t ScriptState::hostMemory() const { return impl_ ? impl_->hostHeld : 0; }

std::size_t ScriptState::memoryUsed() const { return impl_ ? impl_->used + impl_->hostHeld : 0; }

} // namespace rt
