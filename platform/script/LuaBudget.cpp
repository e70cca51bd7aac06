#include "LuaBudget.h"

#include "platform/core/Clock.h"

#include <lua.hpp>

namespace rt {

namespace {

// Instructions between two calls of the hook: cheap enough, fine enough.
constexpr int hookInterval = 1000;

LuaBudget& budgetOf(lua_State* L) { return **static_cast<LuaBudget**>(lua_getextraspace(L)); }

} // namespace

void LuaBudget::attach(lua_State* L) {
    *static_cast<LuaBudget**>(lua_getextraspace(L)) = this;
    start(L);
}

void LuaBudget::start(lua_State* L) {
    used_ = 0;
    deadline_ = rt::clock() + milliseconds_;
    exhausted_ = false;
    timedOut_ = false;
    lua_sethook(L, hook, LUA_MASKCOUNT, hookInterval);
}

bool LuaBudget::exhaustedIn(lua_State* L) { return budgetOf(L).exhausted_; }

void LuaBudget::charge(lua_State* L, std::int64_t count) { budgetOf(L).spend(L, count); }

void LuaBudget::hook(lua_State* L, lua_Debug*) {
    LuaBudget& budget = budgetOf(L);
    if (!budget.exhausted_ && rt::clock() > budget.deadline_) {
        budget.timedOut_ = true;
        budget.stop(L);
        luaL_error(L, "out of time");
    }
    budget.spend(L, hookInterval);
}

void LuaBudget::stop(lua_State* L) {
    exhausted_ = true;
    lua_sethook(L, hook, LUA_MASKCOUNT, 1);
}

void LuaBudget::owe(lua_State* L, std::int64_t count) {
    if (exhausted_) return;
    if (count <= limit_ - used_) {
        used_ += count;
        return;
    }
    stop(L);
}

// Raises through C frames only: nothing here has a destructor.
void LuaBudget::spend(lua_State* L, std::int64_t count) {
    owe(L, count);
    if (exhausted_) luaL_error(L, "out of instruction budget");
}

} // namespace rt
