#include "LuaBudget.h"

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
    exhausted_ = false;
    lua_sethook(L, hook, LUA_MASKCOUNT, hookInterval);
}

bool LuaBudget::exhaustedIn(lua_State* L) { return budgetOf(L).exhausted_; }

void LuaBudget::charge(lua_State* L, std::int64_t count) { budgetOf(L).spend(L, count); }

void LuaBudget::hook(lua_State* L, lua_Debug*) { budgetOf(L).spend(L, hookInterval); }

// Raises through C frames only: nothing here has a destructor.
void LuaBudget::spend(lua_State* L, std::int64_t count) {
    if (!exhausted_ && count <= limit_ - used_) {
        used_ += count;
        return;
    }
    if (!exhausted_) {
        exhausted_ = true;
        lua_sethook(L, hook, LUA_MASKCOUNT, 1);
    }
    luaL_error(L, "out of instruction budget");
}

} // namespace rt
