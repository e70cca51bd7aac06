#include "LuaSandbox.h"

#include "platform/script/LuaBudget.h"
#include "platform/script/LuaPatterns.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include <lua.hpp>

namespace rt::lua {

namespace {

// Every function here runs where Lua may unwind: scalars only.

// Calls the wrapped library function (upvalue 1) with the arguments as they came.
int delegate(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void chargeSpan(lua_State* L, lua_Integer first, lua_Integer last) {
    if (last < first) return;
    const lua_Unsigned span = lua_Unsigned(last) - lua_Unsigned(first) + 1u;
    LuaBudget::charge(L, span > lua_Unsigned(INT64_MAX) ? INT64_MAX : std::int64_t(span));
}

// A table whose __len lies could otherwise make insert and remove shift for ever.
int chargeLength(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) chargeSpan(L, 1, luaL_len(L, 1));
    return delegate(L);
}

int chargeMove(lua_State* L) {
    chargeSpan(L, luaL_checkinteger(L, 2), luaL_checkinteger(L, 3));
    return delegate(L);
}

// string.rep("", n) would otherwise loop n times making nothing.
int chargeRepeat(lua_State* L) {
    chargeSpan(L, 1, luaL_checkinteger(L, 2));
    return delegate(L);
}

// Comparing two strings walks them in C; the budget counts it as copying the shorter would.
int lessThan(lua_State* L) {
    std::size_t shorter = 0;
    if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TSTRING)
        shorter = std::min(lua_rawlen(L, 1), lua_rawlen(L, 2));
    LuaBudget::charge(L, 1 + std::int64_t(shorter / bytesPerInstruction));
    lua_pushboolean(L, lua_compare(L, 1, 2, LUA_OPLT));
    return 1;
}

// Without an order function the sort compares in C, where neither the hook nor the clock sees
// it: thousands of comparisons of one long string ran for seconds. It gets one that charges.
int sortCharged(lua_State* L) {
    if (lua_isnoneornil(L, 2)) {
        lua_settop(L, 2);
        lua_pushcfunction(L, lessThan);
        lua_replace(L, 2);
    }
    return delegate(L);
}

// xpcall's message handler runs before Lua unwinds. When the budget ran out in the count hook,
// hooks are still off at that point, so the script's handler would run unchecked: once the
// budget is gone the error passes through unhandled.
int handleUnlessExhausted(lua_State* L) {
    if (LuaBudget::exhaustedIn(L)) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int guardHandler(lua_State* L) {
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, handleUnlessExhausted, 1);
    lua_replace(L, 2);
    return delegate(L);
}

// A finalizer would run at whatever moment the collector picks, also while the state closes.
int refuseFinalizers(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool finalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (finalizer) return luaL_error(L, "setmetatable: finalizers (__gc) are not allowed");
    }
    return delegate(L);
}

// Without a seed Lua reseeds from the clock and an address; a script may only choose its own.
int requireSeed(lua_State* L) {
    luaL_checknumber(L, 1);
    return delegate(L);
}

void wrap(lua_State* L, const char* name, lua_CFunction guard) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, guard, 1);
    lua_setfield(L, -2, name);
}

void removeFields(lua_State* L, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
}

void openLibrary(lua_State* L, const char* name, lua_CFunction open) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
}

} // namespace

void openSandbox(lua_State* L) {
    openLibrary(L, LUA_GNAME, luaopen_base);
    openLibrary(L, LUA_STRLIBNAME, luaopen_string);
    openLibrary(L, LUA_TABLIBNAME, luaopen_table);
    openLibrary(L, LUA_MATHLIBNAME, luaopen_math);
    openLibrary(L, LUA_UTF8LIBNAME, luaopen_utf8);

    lua_pushglobaltable(L);
    removeFields(L, {"dofile", "loadfile", "load", "require", "collectgarbage", "warn"});
    wrap(L, "setmetatable", refuseFinalizers);
    wrap(L, "xpcall", guardHandler);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_STRLIBNAME);
    removeFields(L, {"dump"});
    wrap(L, "rep", chargeRepeat);
    replacePatternFunctions(L);
    lua_pop(L, 1);

    // Every state starts its random numbers from the same seed, so a run can be repeated.
    lua_getglobal(L, LUA_MATHLIBNAME);
    lua_getfield(L, -1, "randomseed");
    lua_pushinteger(L, 0);
    lua_call(L, 1, 0);
    wrap(L, "randomseed", requireSeed);
    lua_pop(L, 1);

    lua_getglobal(L, LUA_TABLIBNAME);
    wrap(L, "insert", chargeLength);
    wrap(L, "remove", chargeLength);
    wrap(L, "move", chargeMove);
    wrap(L, "sort", sortCharged);
    lua_pop(L, 1);

    // Strings share one metatable; getmetatable("") now gives false instead of it.
    lua_pushliteral(L, "");
    lua_getmetatable(L, -1);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 2);
}

} // namespace rt::lua
