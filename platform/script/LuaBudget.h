#pragma once

#include <cstdint>

struct lua_State;
struct lua_Debug;

namespace rt {

// The instruction budget of one outermost call into a script state. A count hook spends it as
// the script runs, and the library functions that loop in C spend it by the elements they walk.
// Once it is used up every further instruction raises, so a script that catches the error with
// pcall cannot keep running.
class LuaBudget {
public:
    explicit LuaBudget(std::int64_t limit) : limit_(limit) {}

    // Makes this the budget of L (kept in its extra space); the budget outlives L.
    void attach(lua_State* L);
    void start(lua_State* L); // a fresh budget for an outermost call
    bool exhausted() const { return exhausted_; }
    std::int64_t limit() const { return limit_; }

    static bool exhaustedIn(lua_State* L);
    // Counts C work of L's budget as instructions; raises a Lua error once the budget is gone.
    static void charge(lua_State* L, std::int64_t count);

private:
    static void hook(lua_State* L, lua_Debug* ar);
    void spend(lua_State* L, std::int64_t count);

    std::int64_t limit_;
    std::int64_t used_ = 0;
    bool exhausted_ = false;
};

} // namespace rt
