#pragma once

#include "platform/script/ScriptValue.h"

#include <cstddef>
#include <string>

struct lua_State;

// Values between the host and a Lua state. Reading never raises a Lua error (it runs in C++
// frames that hold strings and vectors); pushing may raise (out of memory) and therefore runs
// only inside a protected call, over references to host values it does not own.
namespace rt::lua {

// What one reading may take: a table held many times over by another must not multiply into
// millions of host values, and strings are copied out of the state.
struct ReadAllowance {
    std::size_t values;
    std::size_t bytes;
    bool outOfBytes = false; // a reading was refused for its bytes
};

bool read(lua_State* L, int index, ScriptValue& out, ReadAllowance& allowance, std::string& why);
void push(lua_State* L, const ScriptValue& v);

// The metatable every handle shares; made once per state.
void defineHandles(lua_State* L);
// Pushes that metatable, so a state can give handles more behaviour.
void pushHandleMetatable(lua_State* L);
bool isHandle(lua_State* L, int index);

} // namespace rt::lua
