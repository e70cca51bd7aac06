#pragma once

struct lua_State;

namespace rt::lua {

// Opens what a script may use: the base library less the functions that load code or reach
// the collector, string less dump, table, math and utf8. No io, os, package, debug or
// coroutine. Library functions that loop in C over a length the script chooses charge the
// instruction budget, and so does every step of pattern matching; finalizers are refused; the string metatable is out of reach.
// Raises on memory exhaustion: call it inside a protected call.
void openSandbox(lua_State* L);

} // namespace rt::lua
