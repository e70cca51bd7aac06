#include "LuaBudget.h"

#include "platform/core/Clock.h"

#include <algorithm>

#include <lua.hpp>

namespace rt {

namespace {

// Instructions between two calls of the hook in a small state: cheap enough, fine enough.
constexpr int hookInterval = 1000;
// Bytes of string work one run of instructions between two calls of the hook may do at most:
// an instruction can walk a whole string of the state, so a state holding more gets its hook
// more often.
constexpr std::int64_t workBetweenHooks = std::int64_t(64) << 20;

LuaBudget& budgetOf(lua_State* L) { return **static_cast<LuaBudget**>(lua_getextraspace(L)); }

} // namespace

void LuaBudget::attach(lua_State* L) {
    *static_cast<LuaBudget**>(lua_getextraspace(L)) = this;
    start(L);
}

void LuaBudget::start(lua_State* L) {
    used_ = 0;
    sinceClock_ = 0;
    deadline_ = rt::clock() + milliseconds_ * clockAllowance;
    broken_ = Limit::None;
    arm(L);
}

// Sets the hook's interval from the memory the state holds now.
void LuaBudget::arm(lua_State* L) {
    const std::int64_t bytes = std::max(std::int64_t(lua_gc(L, LUA_GCCOUNT, 0)), std::int64_t(1)) << 10;
    const int interval = int(std::clamp<std::int64_t>(workBetweenHooks / bytes, 1, hookInterval));
    if (interval == interval_ && lua_gethook(L) == hook) return;
    interval_ = interval;
    lua_sethook(L, hook, LUA_MASKCOUNT, interval_);
}

bool LuaBudget::exhaustedIn(lua_State* L) { return budgetOf(L).exhausted(); }

void LuaBudget::charge(lua_State* L, std::int64_t count) { budgetOf(L).spend(L, count); }

void LuaBudget::checkTime(lua_State* L) {
    LuaBudget& budget = budgetOf(L);
    if (!budget.exhausted() && rt::clock() > budget.deadline_) budget.breakLimit(L, Limit::Time);
    if (budget.exhausted()) raise(L);
}

int LuaBudget::raise(lua_State* L) {
    switch (budgetOf(L).broken_) {
    case Limit::Time: return luaL_error(L, "out of time");
    case Limit::Memory: return luaL_error(L, "out of memory");
    case Limit::Log: return luaL_error(L, "too much log output");
    default: return luaL_error(L, "out of instruction budget");
    }
}

void LuaBudget::hook(lua_State* L, lua_Debug*) {
    LuaBudget& budget = budgetOf(L);
    if (!budget.exhausted()) {
        if (rt::clock() > budget.deadline_) budget.breakLimit(L, Limit::Time);
        else budget.owe(L, budget.interval_);
    }
    if (budget.exhausted()) raise(L);
    budget.arm(L);
}

void LuaBudget::breakLimit(lua_State* L, Limit limit) {
    if (exhausted()) return;
    broken_ = limit;
    interval_ = 1;
    lua_sethook(L, hook, LUA_MASKCOUNT, 1);
}

void LuaBudget::owe(lua_State* L, std::int64_t count) {
    if (exhausted()) return;
    if (count > limit_ - used_) {
        breakLimit(L, Limit::Instructions);
        return;
    }
    used_ += count;
    // The hook looks at the clock itself; C work that runs long between two hooks looks here.
    sinceClock_ += count;
    if (sinceClock_ < hookInterval) return;
    sinceClock_ = 0;
    if (rt::clock() > deadline_) breakLimit(L, Limit::Time);
}

// Raises through C frames only: nothing here has a destructor.
void LuaBudget::spend(lua_State* L, std::int64_t count) {
    owe(L, count);
    if (exhausted()) raise(L);
}

} // namespace rt
