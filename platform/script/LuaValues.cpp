/*
 * Converts values between the Lua stack and the host's ScriptValue, in both directions. read walks
 * a stack value through readPlain, readTable and readEntry, paying from a ReadAllowance, and
 * reports failure by returning false with a reason. push builds the Lua value through pushPlain
 * and pushTable and raises a Lua error on failure. A handle crosses only as a whole value: a
 * userdata holding an id, with its type name as user value, recognised by the metatable that
 * defineHandles stores in the registry, so that must run first in each state.
 */
#include "LuaValues.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include <lua.hpp>

namespace rt::lua {

namespace {

// Deeper than any row a script builds; a table that holds itself stops here too.
constexpr int maxDepth = 64;

// The address is the registry key of the handle metatable.
const char handleKey = 0;

} // namespace

// Compares metatables by identity, without metamethods. lua_getmetatable pushes nothing when there
// is none, so the early return leaves the stack balanced.
bool isHandle(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_checkstack(L, 2) || !lua_getmetatable(L, index)) return false;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &handleKey);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

namespace {

// Only for a value that passed isHandle; the userdata is read without a further check.
ScriptHandle handleAt(lua_State* L, int index) {
    ScriptHandle h;
    h.id = *static_cast<const lua_Integer*>(lua_touserdata(L, index));
    lua_getiuservalue(L, index, 1);
    std::size_t n = 0;
    const char* type = lua_tolstring(L, -1, &n);
    h.type.assign(type, n);
    lua_pop(L, 1);
    return h;
}

// Each call costs one value plus its bytes, and a refusal deducts nothing. outOfBytes tells the
// caller which of the two ran short.
bool take(ReadAllowance& allowance, std::size_t bytes, std::string& why) {
    if (allowance.values == 0 || bytes > allowance.bytes) {
        allowance.outOfBytes = bytes > allowance.bytes;
        why = "the value is too large";
        return false;
    }
    --allowance.values;
    allowance.bytes -= bytes;
    return true;
}

std::string stringAt(lua_State* L, int index) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, index, &n); // a string already: nothing is converted
    return std::string(s, n);
}

bool readPlain(lua_State* L, int index, Value& out, ReadAllowance& allowance, std::string& why, int depth);

struct Entry {
    bool named = false;
    lua_Integer position = 0;
    std::string name;
    Value value;

    std::string keyText() const { return named ? name : std::to_string(position); }
    // Integer keys come before named ones and sort by number, so 2 precedes 10; tableFrom relies
    // on this to recognise a sequence.
    friend bool operator<(const Entry& a, const Entry& b) {
        if (a.named != b.named) return b.named;
        return a.named ? a.name < b.name : a.position < b.position;
    }
};

// Expects the key at -2 and the value at -1, as lua_next leaves them, and pops neither.
bool readEntry(lua_State* L, Entry& e, ReadAllowance& allowance, std::string& why, int depth) {
    const int keyType = lua_type(L, -2);
    // The type is tested before the key is read as text: lua_tolstring would turn a number key
    // into a string in place and confuse lua_next.
    if (keyType == LUA_TSTRING) {
        e.named = true;
        e.name = stringAt(L, -2);
        if (!take(allowance, e.name.size(), why)) return false;
    } else if (keyType == LUA_TNUMBER && lua_isinteger(L, -2)) {
        e.position = lua_tointeger(L, -2);
    } else {
        why = std::string("a table key of type ") + lua_typename(L, keyType) + " cannot cross";
        return false;
    }
    if (readPlain(L, lua_gettop(L), e.value, allowance, why, depth + 1)) return true;
    // Each level puts its key in front as the failure travels outwards, so the reason reads as a
    // path: "at a: at 2: ...".
    why = "at " + e.keyText() + ": " + why;
    return false;
}

// Keys 1..n make an array, anything else an object (whole-number keys written in decimal);
// keys are sorted so the same table always gives the same value.
Value tableFrom(std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end());
    // With keys sorted and unique, comparing each with its index is enough: 1, 2 makes an array,
    // 1, 3 an object with the keys "1" and "3". An empty table counts as an array.
    bool sequence = true;
    for (std::size_t i = 0; i < entries.size() && sequence; ++i)
        sequence = !entries[i].named && entries[i].position == lua_Integer(i + 1);
    if (sequence) {
        Value array = Value::array();
        for (Entry& e : entries) array.push(std::move(e.value));
        return array;
    }
    Value::Members members;
    members.reserve(entries.size());
    for (Entry& e : entries) members.emplace_back(e.keyText(), std::move(e.value));
    Value object = Value::object();
    object.assignMembers(std::move(members));
    return object;
}

// index must be absolute, since the keys and values pushed here would shift a relative one.
bool readTable(lua_State* L, int index, Value& out, ReadAllowance& allowance, std::string& why, int depth) {
    if (depth >= maxDepth) {
        why = "tables nest too deep (or hold themselves)";
        return false;
    }
    if (!lua_checkstack(L, 3)) {
        why = "tables nest too deep";
        return false;
    }
    std::vector<Entry> entries;
    lua_pushnil(L);
    // lua_next reads the table raw, so a script's metamethods do not run during the walk.
    while (lua_next(L, index)) {
        Entry e;
        if (!readEntry(L, e, allowance, why, depth)) {
            lua_pop(L, 2);
            return false;
        }
        // Drops the value and keeps the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
        entries.push_back(std::move(e));
    }
    out = tableFrom(std::move(entries));
    return true;
}

bool readPlain(lua_State* L, int index, Value& out, ReadAllowance& allowance, std::string& why, int depth) {
    const int type = lua_type(L, index);
    // The string's length is paid for before its bytes are copied, so an oversized string is
    // refused without a copy.
    if (!take(allowance, type == LUA_TSTRING ? lua_rawlen(L, index) : 0, why)) return false;
    switch (type) {
    case LUA_TNIL: out = Value(nullptr); return true;
    case LUA_TBOOLEAN: out = Value(lua_toboolean(L, index) != 0); return true;
    case LUA_TNUMBER:
        out = lua_isinteger(L, index) ? Value(std::int64_t(lua_tointeger(L, index))) : Value(lua_tonumber(L, index));
        return true;
    case LUA_TSTRING: out = Value(stringAt(L, index)); return true;
    case LUA_TTABLE: return readTable(L, index, out, allowance, why, depth);
    default:
        why = isHandle(L, index) ? "a handle cannot stand inside a table"
                                 : std::string("a ") + lua_typename(L, type) + " cannot cross";
        return false;
    }
}

void pushHandle(lua_State* L, const ScriptHandle& h) {
    *static_cast<lua_Integer*>(lua_newuserdatauv(L, sizeof(lua_Integer), 1)) = h.id;
    lua_pushlstring(L, h.type.data(), h.type.size());
    lua_setiuservalue(L, -2, 1);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &handleKey);
    lua_setmetatable(L, -2);
}

void pushPlain(lua_State* L, const Value& v, int depth);

// Member names become string keys even when they look like numbers, so a table {[2] = "x"} that
// was read as an object comes back with the key "2".
void pushTable(lua_State* L, const Value& v, int depth) {
    const Value::Elements& elements = v.elements();
    const Value::Members& members = v.members();
    // The sizes only preallocate, so clamping them to int loses no entries.
    lua_createtable(L, int(std::min<std::size_t>(elements.size(), INT_MAX)),
                    int(std::min<std::size_t>(members.size(), INT_MAX)));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        pushPlain(L, elements[i], depth + 1);
        // A null element stores nil, which leaves a hole: [1, null, 3] has no t[2].
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string_view key = members[i].first;
        lua_pushlstring(L, key.data(), key.size());
        pushPlain(L, members[i].second, depth + 1);
        lua_rawset(L, -3);
    }
}

// Runs where Lua may unwind: only references and scalars live in these frames.
void pushPlain(lua_State* L, const Value& v, int depth) {
    if (depth >= maxDepth) luaL_error(L, "a host value nests too deep");
    // Each level keeps its table on the stack while the key and value above it are pushed.
    luaL_checkstack(L, 3, "a host value nests too deep");
    switch (v.type()) {
    case Value::Type::Undefined:
    case Value::Type::Null: lua_pushnil(L); return;
    case Value::Type::Bool: lua_pushboolean(L, v.asBool()); return;
    case Value::Type::Integer: lua_pushinteger(L, v.asInt()); return;
    case Value::Type::Double: lua_pushnumber(L, v.asNumber()); return;
    // Dates become plain numbers and byte arrays plain strings, so read gives them back as such.
    case Value::Type::Date: lua_pushnumber(L, v.asDate()); return;
    case Value::Type::String: lua_pushlstring(L, v.asString().data(), v.asString().size()); return;
    case Value::Type::ByteArray:
        lua_pushlstring(L, reinterpret_cast<const char*>(v.asBytes().data()), v.asBytes().size());
        return;
    case Value::Type::Array:
    case Value::Type::Object: pushTable(L, v, depth); return;
    }
}

// Each push of a handle makes a new userdata, so equality has to compare id and type name. Either
// operand can bring this metamethod in, so both are checked first.
int handleEquals(lua_State* L) {
    bool same = isHandle(L, 1) && isHandle(L, 2) &&
                *static_cast<const lua_Integer*>(lua_touserdata(L, 1)) ==
                    *static_cast<const lua_Integer*>(lua_touserdata(L, 2));
    if (same) {
        lua_getiuservalue(L, 1, 1);
        lua_getiuservalue(L, 2, 1);
        same = lua_rawequal(L, -1, -2);
    }
    lua_pushboolean(L, same);
    return 1;
}

// A handle of type "item" with id 7 prints as "item: 7".
int handleText(lua_State* L) {
    lua_getiuservalue(L, 1, 1);
    lua_pushfstring(L, "%s: %I", lua_tostring(L, -1), *static_cast<const lua_Integer*>(lua_touserdata(L, 1)));
    return 1;
}

} // namespace

// out is assigned only on success, and the stack is left as it was.
bool read(lua_State* L, int index, ScriptValue& out, ReadAllowance& allowance, std::string& why) {
    index = lua_absindex(L, index);
    if (!isHandle(L, index)) {
        Value v;
        if (!readPlain(L, index, v, allowance, why, 0)) return false;
        out = std::move(v);
        return true;
    }
    ScriptHandle h = handleAt(L, index);
    if (!take(allowance, h.type.size(), why)) return false;
    out = std::move(h);
    return true;
}

// Leaves one value on the stack, nil for a null or undefined host value.
void push(lua_State* L, const ScriptValue& v) {
    if (const ScriptHandle* h = v.handle()) pushHandle(L, *h);
    else pushPlain(L, v.value(), 0);
}

void defineHandles(lua_State* L) {
    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, handleEquals);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, handleText);
    lua_setfield(L, -2, "__tostring");
    // getmetatable on a handle gives false: a script cannot reach or change the shared table.
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &handleKey);
}

// Pushes nil if defineHandles has not run in this state.
void pushHandleMetatable(lua_State* L) { lua_rawgetp(L, LUA_REGISTRYINDEX, &handleKey); }

} // namespace rt::lua
