#pragma once

#include <cstdint>

struct lua_State;
struct lua_Debug;

namespace rt {

// The instruction budget of one outermost call into a script state. A count hook spends it as
// the script runs, the library functions that loop in C spend it by the elements they walk, and
// the allocator by the bytes the state takes.
// Once it is used up every further instruction raises, so a script that catches the error with
// pcall cannot keep running.
//
// Some single instructions take time in proportion to the data (comparing two long strings that
// differ only at the end), so the hook also watches the clock: a call past its time is stopped
// the same way. Scripts that do ordinary work never come near it; it is the safety net, and the
// instruction count stays the rule that makes results the same on every machine.
class LuaBudget {
public:
    LuaBudget(std::int64_t limit, double milliseconds) : limit_(limit), milliseconds_(milliseconds) {}

    // Makes this the budget of L (kept in its extra space); the budget outlives L.
    void attach(lua_State* L);
    void start(lua_State* L); // a fresh budget for an outermost call
    bool exhausted() const { return exhausted_; }
    bool timedOut() const { return timedOut_; }

    static bool exhaustedIn(lua_State* L);
    // Counts C work of L's budget as instructions; raises a Lua error once the budget is gone.
    static void charge(lua_State* L, std::int64_t count);

    // Counts work where raising is not allowed (inside the allocator): once the budget is gone,
    // the next instruction raises.
    void owe(lua_State* L, std::int64_t count);

private:
    static void hook(lua_State* L, lua_Debug* ar);
    void spend(lua_State* L, std::int64_t count);

    void stop(lua_State* L);

    std::int64_t limit_;
    double milliseconds_;
    std::int64_t used_ = 0;
    double deadline_ = 0;
    bool exhausted_ = false;
    bool timedOut_ = false;
};

} // namespace rt
