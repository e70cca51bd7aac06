#pragma once

struct lua_State;

namespace rt::lua {

// Replaces find, match, gmatch and gsub of the string table on top of the stack with our own
// matcher of Lua's patterns, the same language, whose every step is charged to the instruction
// budget: the library's matcher backtracks in C without running an instruction, and a pattern
// like "a-a-a-a-a-a-a-a-b" on sixty letters would hold a call for minutes.
void replacePatternFunctions(lua_State* L);

} // namespace rt::lua
