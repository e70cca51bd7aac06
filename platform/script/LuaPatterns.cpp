/*
 * Matches Lua patterns for find, match, gmatch and gsub by recursive backtracking, counting the
 * work as it goes. The entry functions build a Matcher over subject and pattern and call match at
 * one start after another, with restart before each try. match walks the pattern and hands
 * captures and repeated items to helpers that call it again for the rest of the pattern, so the
 * end they return is the end of the whole match. Steps gather in the Matcher and reach LuaBudget
 * in batches; the remainder is settled once the search is over.
 */
#include "LuaPatterns.h"

#include "platform/script/LuaBudget.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include <lua.hpp>

// Every function here runs where Lua may unwind (a pattern error, the budget running out):
// plain structs and scalars only.

namespace rt::lua {

namespace {

constexpr int maxCaptures = 32;
constexpr int maxDepth = 200; // nested pattern items, as the stock matcher allows
// Both markers are negative, so a real capture length, which is zero or more, cannot be mistaken
// for one. The first means that the ')' has not been reached, the second that '()' yields an index
// instead of text.
constexpr std::ptrdiff_t unfinished = -1;
constexpr std::ptrdiff_t position = -2;
constexpr std::int64_t chargeEvery = 1000;
// A pattern with none of these is searched by find as plain text. ')' is not listed, so find("a)",
// ")") succeeds where match raises on the stray ')'.
const char specials[] = "^$*+?.([%-";

// The pointers borrow from Lua strings, which must stay on the stack or in an upvalue while this
// is used. Captures are numbered in the order of their '('. level and depthLeft belong to one try;
// steps runs on across tries.
struct Matcher {
    lua_State* L;
    const char* subject;
    const char* subjectEnd;
    const char* patternEnd;
    int level;
    int depthLeft;
    std::int64_t steps;
    struct {
        const char* start;
        std::ptrdiff_t length;
    } captures[maxCaptures];

    void step(std::int64_t n = 1) {
        steps += n;
        if (steps >= chargeEvery) settle();
    }
    // Clears steps before charging, because charge may raise while a gmatch Matcher lives on in
    // its userdata; its next call would otherwise count the same steps again.
    void settle() {
        const std::int64_t n = steps;
        steps = 0;
        LuaBudget::charge(L, n);
    }
};

Matcher makeMatcher(lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    Matcher m;
    m.L = L;
    m.subject = s;
    m.subjectEnd = s + ls;
    m.patternEnd = p + lp;
    m.level = 0;
    m.depthLeft = maxDepth;
    m.steps = 0;
    return m;
}

// A successful match leaves its captures in level, and an error raised inside match leaves
// depthLeft lowered, which a gmatch iterator called again would inherit.
void restart(Matcher& m) {
    m.level = 0;
    m.depthLeft = maxDepth;
}

// An upper-case letter negates its class, so %D takes what %d refuses; a character that names no
// class stands for itself, so '%.' is a plain dot. Callers pass unsigned char values, since the
// ctype functions are undefined for most negative ints.
bool inClass(int c, int cl) {
    bool yes;
    switch (std::tolower(cl)) {
    case 'a': yes = std::isalpha(c); break;
    case 'c': yes = std::iscntrl(c); break;
    case 'd': yes = std::isdigit(c); break;
    case 'g': yes = std::isgraph(c); break;
    case 'l': yes = std::islower(c); break;
    case 'p': yes = std::ispunct(c); break;
    case 's': yes = std::isspace(c); break;
    case 'u': yes = std::isupper(c); break;
    case 'w': yes = std::isalnum(c); break;
    case 'x': yes = std::isxdigit(c); break;
    default: return cl == c;
    }
    return std::isupper(cl) ? !yes : yes;
}

// p is at '[', last at its ']'.
bool inSet(int c, const char* p, const char* last) {
    bool wanted = true;
    if (p[1] == '^') {
        wanted = false;
        ++p;
    }
    while (++p < last) {
        if (*p == '%') {
            ++p;
            if (inClass(c, static_cast<unsigned char>(*p))) return wanted;
        } else if (p[1] == '-' && p + 2 < last) {
            // In '[a-c]' p moves from 'a' to 'c', and p[-2] is the lower bound. The test above
            // needs a character between '-' and the closing ']', so the '-' in '[a-]' is literal.
            p += 2;
            if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p)) return wanted;
        } else if (static_cast<unsigned char>(*p) == c) {
            return wanted;
        }
    }
    return !wanted;
}

// The end of the single character class at p.
const char* classEnd(Matcher& m, const char* p) {
    switch (*p++) {
    case '%':
        if (p == m.patternEnd) luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') ++p;
        // The body runs before the test, so a ']' straight after '[' or '[^' is a member: in '[]]'
        // the second ']' closes the set. '%' takes the next character along, so '%]' does not
        // close it either.
        do {
            if (p == m.patternEnd) luaL_error(m.L, "malformed pattern (missing ']')");
            if (*(p++) == '%' && p < m.patternEnd) ++p;
        } while (*p != ']');
        return p + 1;
    default: return p;
    }
}

// Tests one byte without consuming it. At the subject's end nothing matches, not even '.', which
// stops the loops in greedy and lazy.
bool single(const Matcher& m, const char* s, const char* p, const char* ep) {
    if (s >= m.subjectEnd) return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p) {
    case '.': return true;
    case '%': return inClass(c, static_cast<unsigned char>(p[1]));
    case '[': return inSet(c, p, ep - 1);
    default: return static_cast<unsigned char>(*p) == c;
    }
}

const char* match(Matcher& m, const char* s, const char* p);

// p is at the two delimiters after '%b'. For '%b()' on "(a(b)c)" depth goes 1, 2, 1, 0 and the
// result is offset 7. The closing character is tested first, so with two equal delimiters the
// second occurrence ends the match.
const char* balanced(Matcher& m, const char* s, const char* p) {
    if (p >= m.patternEnd - 1) luaL_error(m.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= m.subjectEnd || *s != *p) return nullptr;
    const char open = p[0], close = p[1];
    int depth = 1;
    while (++s < m.subjectEnd) {
        m.step();
        if (*s == close) {
            if (--depth == 0) return s + 1;
        } else if (*s == open) {
            ++depth;
        }
    }
    return nullptr;
}

// Takes as many characters as fit, then gives them back one by one until the rest of the pattern
// matches. For 'a*ab' on "aaab" i starts at 3, where 'ab' fails, and succeeds at 2.
const char* greedy(Matcher& m, const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (single(m, s + i, p, ep)) ++i;
    m.step(i);
    for (; i >= 0; --i)
        if (const char* end = match(m, s + i, ep + 1)) return end;
    return nullptr;
}

// Tries the rest of the pattern first and takes one more character only when that fails: 'a-b' on
// "aab" fails at offsets 0 and 1 and matches at 2.
const char* lazy(Matcher& m, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* end = match(m, s, ep + 1)) return end;
        if (!single(m, s, p, ep)) return nullptr;
        ++s;
    }
}

// Matches the rest of the pattern from inside the capture. On failure level drops back, so a
// caller that tries another length finds the captures as they were.
const char* openCapture(Matcher& m, const char* s, const char* p, std::ptrdiff_t what) {
    if (m.level >= maxCaptures) luaL_error(m.L, "too many captures");
    m.captures[m.level].start = s;
    m.captures[m.level].length = what;
    ++m.level;
    const char* end = match(m, s, p);
    if (!end) --m.level;
    return end;
}

// Ends the innermost capture still open: in '(a(b))' the first ')' closes capture 2. If the rest
// fails the capture is reopened, because backtracking may reach this ')' again at another s.
const char* closeCapture(Matcher& m, const char* s, const char* p) {
    int open = m.level - 1;
    while (open >= 0 && m.captures[open].length != unfinished) --open;
    if (open < 0) luaL_error(m.L, "invalid pattern capture");
    m.captures[open].length = s - m.captures[open].start;
    const char* end = match(m, s, p);
    if (!end) m.captures[open].length = unfinished;
    return end;
}

// '%1' becomes index 0. '%0' becomes -1 and is refused, as is a capture that is still open.
int capturedIndex(Matcher& m, int digit) {
    const int i = digit - '1';
    if (i < 0 || i >= m.level || m.captures[i].length == unfinished)
        luaL_error(m.L, "invalid capture index %%%d", i + 1);
    return i;
}

const char* sameAsCapture(Matcher& m, const char* s, int digit) {
    const int i = capturedIndex(m, digit);
    // For a position capture this wraps to a huge size, so the length test below fails and memcmp
    // is not reached.
    const std::size_t length = std::size_t(m.captures[i].length);
    m.step(m.captures[i].length > 0 ? m.captures[i].length : 0);
    if (std::size_t(m.subjectEnd - s) >= length && std::memcmp(m.captures[i].start, s, length) == 0) return s + length;
    return nullptr;
}

// Matches between two characters and consumes neither: the one before must be outside the set, the
// one here inside. Both edges of the subject count as '\0', so '%f[%w]' matches at the start of
// "cat".
const char* frontier(Matcher& m, const char* s, const char* p) {
    if (*p != '[') luaL_error(m.L, "missing '[' after '%%f' in pattern");
    const char* ep = classEnd(m, p);
    const int before = s == m.subject ? '\0' : static_cast<unsigned char>(s[-1]);
    const int here = s < m.subjectEnd ? static_cast<unsigned char>(*s) : '\0';
    if (!inSet(before, p, ep - 1) && inSet(here, p, ep - 1)) return ep;
    return nullptr;
}

// The end of the match of pattern p at s, or null.
const char* match(Matcher& m, const char* s, const char* p) {
    // Bounds the C recursion through captures and repeated items. Each normal return gives the
    // level back at the end.
    if (m.depthLeft-- == 0) luaL_error(m.L, "pattern too complex");
    // s is tested before p, because a failed frontier leaves both null.
    while (s && p != m.patternEnd) {
        m.step();
        if (*p == '(') {
            s = p[1] == ')' ? openCapture(m, s, p + 2, position) : openCapture(m, s, p + 1, unfinished);
            break;
        }
        if (*p == ')') {
            s = closeCapture(m, s, p + 1);
            break;
        }
        if (*p == '$' && p + 1 == m.patternEnd) {
            if (s != m.subjectEnd) s = nullptr;
            break;
        }
        if (*p == '%' && p[1] == 'b') {
            s = balanced(m, s, p + 2);
            p += 4;
            continue;
        }
        if (*p == '%' && p[1] == 'f') {
            const char* next = frontier(m, s, p + 2);
            if (!next) s = nullptr;
            p = next;
            continue;
        }
        if (*p == '%' && std::isdigit(static_cast<unsigned char>(p[1]))) {
            s = sameAsCapture(m, s, p[1]);
            p += 2;
            continue;
        }
        // From here the item is a single character class, perhaps with a quantifier at ep. If ep
        // is the pattern's end, *ep reads the zero byte Lua keeps after a string, which is no
        // quantifier.
        const char* ep = classEnd(m, p);
        if (!single(m, s, p, ep)) {
            // These three allow zero repetitions, so the item is skipped and s stays.
            if (*ep == '*' || *ep == '?' || *ep == '-') {
                p = ep + 1;
                continue;
            }
            s = nullptr;
            break;
        }
        // Taking the character is tried first; if the rest then fails, the loop goes on with s
        // unmoved, as though the item were absent.
        if (*ep == '?') {
            if (const char* end = match(m, s + 1, ep + 1)) {
                s = end;
                break;
            }
            p = ep + 1;
            continue;
        }
        // For '+' the first character is already known to fit, so greedy starts behind it and may
        // add none.
        if (*ep == '+' || *ep == '*') {
            s = greedy(m, *ep == '+' ? s + 1 : s, p, ep);
            break;
        }
        if (*ep == '-') {
            s = lazy(m, s, p, ep);
            break;
        }
        // Items without a quantifier advance in this loop instead of recursing, so long literal
        // text uses up no depth.
        ++s;
        p = ep;
    }
    ++m.depthLeft;
    return s;
}

// Capture i of a match from s to e; pushes a position capture and returns its marker.
std::ptrdiff_t capture(Matcher& m, int i, const char* s, const char* e, const char** start) {
    // Without captures index 0 stands for the whole match, so '%1' in a replacement works for a
    // pattern with no parentheses.
    if (i >= m.level) {
        if (i != 0) luaL_error(m.L, "invalid capture index %%%d", i + 1);
        *start = s;
        return e - s;
    }
    const std::ptrdiff_t length = m.captures[i].length;
    *start = m.captures[i].start;
    if (length == unfinished) luaL_error(m.L, "unfinished capture");
    if (length == position) lua_pushinteger(m.L, (m.captures[i].start - m.subject) + 1);
    return length;
}

void pushCapture(Matcher& m, int i, const char* s, const char* e) {
    const char* start;
    const std::ptrdiff_t length = capture(m, i, s, e, &start);
    if (length != position) lua_pushlstring(m.L, start, std::size_t(length));
}

// Pushes the captures, or the whole match when there are none and s is given.
int pushCaptures(Matcher& m, const char* s, const char* e) {
    const int n = (m.level == 0 && s) ? 1 : m.level;
    luaL_checkstack(m.L, n, "too many captures");
    for (int i = 0; i < n; ++i) pushCapture(m, i, s, e);
    return n;
}

// strchr also finds the zero that ends its list, so a zero byte in the pattern has to be excluded
// separately.
bool hasSpecials(const char* p, std::size_t lp) {
    for (std::size_t i = 0; i < lp; ++i)
        if (std::strchr(specials, p[i]) && p[i] != '\0') return true;
    return false;
}

// A plain search, its comparisons counted.
const char* findPlain(Matcher& m, const char* s, std::size_t ls, const char* p, std::size_t lp) {
    if (lp == 0) return s;
    if (lp > ls) return nullptr;
    for (std::size_t i = 0; i + lp <= ls; ++i) {
        std::size_t j = 0;
        while (j < lp && s[i + j] == p[j]) ++j;
        // Counts the j equal bytes and the comparison that ended the run.
        m.step(std::int64_t(j) + 1);
        if (j == lp) return s + i;
    }
    return nullptr;
}

// Turns Lua's start argument into a position from 1 up: for length 5, -1 gives 5, and 0 or -9
// gives 1. It may lie past the end, which callers check.
std::size_t startOf(lua_Integer position, std::size_t length) {
    if (position > 0) return std::size_t(position);
    if (position == 0 || position < -lua_Integer(length)) return 1;
    return std::size_t(lua_Integer(length) + position + 1);
}

int findOrMatch(lua_State* L, bool find) {
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const std::size_t init = startOf(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || !hasSpecials(p, lp))) {
        Matcher m = makeMatcher(L, s, ls, p, lp);
        const char* at = findPlain(m, s + init, ls - init, p, lp);
        m.settle();
        if (at) {
            lua_pushinteger(L, (at - s) + 1);
            // The end is inclusive, so an empty pattern gives an end one below its start:
            // find("abc", "", 2) returns 2 and 1.
            lua_pushinteger(L, lua_Integer(at - s + lp));
            return 2;
        }
        luaL_pushfail(L);
        return 1;
    }
    const bool anchored = *p == '^';
    if (anchored) ++p, --lp;
    Matcher m = makeMatcher(L, s, ls, p, lp);
    const char* from = s + init;
    // The subject's end is tried as a start too, since an empty match can lie there. An anchored
    // pattern gets a single try.
    do {
        restart(m);
        if (const char* end = match(m, from, p)) {
            m.settle();
            if (!find) return pushCaptures(m, from, end);
            lua_pushinteger(L, (from - s) + 1);
            lua_pushinteger(L, end - s);
            return pushCaptures(m, nullptr, nullptr) + 2;
        }
    } while (from++ < m.subjectEnd && !anchored);
    m.settle();
    luaL_pushfail(L);
    return 1;
}

int find(lua_State* L) { return findOrMatch(L, true); }
int matchFirst(lua_State* L) { return findOrMatch(L, false); }

// Lives in a userdata that Lua frees without running a destructor, so its fields must stay
// trivial.
struct Iteration {
    const char* from;
    const char* pattern;
    const char* lastMatch;
    Matcher m;
};

int nextMatch(lua_State* L) {
    Iteration& it = *static_cast<Iteration*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called with another lua_State than the one that made it; errors, pushes
    // and charges belong to the caller.
    it.m.L = L;
    for (const char* from = it.from; from <= it.m.subjectEnd; ++from) {
        restart(it.m);
        const char* end = match(it.m, from, it.pattern);
        // An end equal to the last one is an empty match right behind the previous match and is
        // passed over: '%a*' on "abc" yields "abc" once, not also "" at the end.
        if (end && end != it.lastMatch) {
            it.from = it.lastMatch = end;
            it.m.settle();
            return pushCaptures(it.m, from, end);
        }
    }
    it.m.settle();
    return 0;
}

// A leading '^' is not stripped here, so it matches a literal '^' instead of anchoring.
int gmatch(lua_State* L) {
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    std::size_t init = startOf(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls) init = ls + 1; // past the end: no matches
    lua_settop(L, 2); // the strings stay alive as upvalues
    auto* it = static_cast<Iteration*>(lua_newuserdatauv(L, sizeof(Iteration), 0));
    it->m = makeMatcher(L, s, ls, p, lp);
    it->from = s + init;
    it->pattern = p;
    it->lastMatch = nullptr;
    // Upvalue 3 is the Iteration, which nextMatch fetches by that number; 1 and 2 only keep the
    // strings alive.
    lua_pushcclosure(L, nextMatch, 3);
    return 1;
}

void addReplacementText(Matcher& m, luaL_Buffer& b, const char* s, const char* e) {
    std::size_t l;
    const char* text = lua_tolstring(m.L, 3, &l);
    const char* escape;
    while ((escape = static_cast<const char*>(std::memchr(text, '%', l)))) {
        luaL_addlstring(&b, text, std::size_t(escape - text));
        ++escape;
        if (*escape == '%') {
            luaL_addchar(&b, '%');
        } else if (*escape == '0') {
            luaL_addlstring(&b, s, std::size_t(e - s));
        } else if (std::isdigit(static_cast<unsigned char>(*escape))) {
            const char* start;
            const std::ptrdiff_t length = capture(m, *escape - '1', s, e, &start);
            if (length == position) luaL_addvalue(&b);
            else luaL_addlstring(&b, start, std::size_t(length));
        } else {
            luaL_error(m.L, "invalid use of '%%' in replacement string");
        }
        // Steps past the escaped character: in "x%1y" l falls from 4 to 1 and text points at 'y'.
        l -= std::size_t(escape + 1 - text);
        text = escape + 1;
        m.step();
    }
    luaL_addlstring(&b, text, l);
}

void addReplacement(Matcher& m, luaL_Buffer& b, const char* s, const char* e, int kind) {
    lua_State* L = m.L;
    if (kind == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int n = pushCaptures(m, s, e);
        lua_call(L, n, 1);
    } else if (kind == LUA_TTABLE) {
        pushCapture(m, 0, s, e);
        lua_gettable(L, 3);
    } else {
        addReplacementText(m, b, s, e);
        return;
    }
    if (!lua_toboolean(L, -1)) {
        // The value goes before text is added, because the buffer expects the stack top as it left
        // it. A nil or false result keeps the matched text.
        lua_pop(L, 1);
        luaL_addlstring(&b, s, std::size_t(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    } else {
        luaL_addvalue(&b);
    }
}

int gsub(lua_State* L) {
    std::size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const int kind = lua_type(L, 3);
    // The default suffices for a match at each position and at the end: an empty pattern on "abc"
    // with "x" makes 4 replacements, "xaxbxcx".
    const lua_Integer most = luaL_optinteger(L, 4, lua_Integer(ls) + 1);
    luaL_argexpected(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                     "string/function/table");
    const bool anchored = *p == '^';
    if (anchored) ++p, --lp;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    Matcher m = makeMatcher(L, s, ls, p, lp);
    const char* from = s;
    const char* lastMatch = nullptr;
    lua_Integer n = 0;
    bool changed = false;
    while (n < most) {
        restart(m);
        const char* end = match(m, from, p);
        if (end && end != lastMatch) {
            ++n;
            changed = true;
            addReplacement(m, b, from, end, kind);
            from = lastMatch = end;
        } else if (from < m.subjectEnd) {
            // No new match starts here, so one character is copied and the search moves on; this
            // also gets it past an empty match.
            luaL_addchar(&b, *from++);
        } else {
            break;
        }
        if (anchored) break;
    }
    m.settle();
    // With no match the original string is returned, and the characters copied to the buffer are
    // dropped.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, from, std::size_t(m.subjectEnd - from));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

} // namespace

// The table is changed in place, so method calls such as s:find(p), which look in the string
// table, get these functions too.
void replacePatternFunctions(lua_State* L) {
    const luaL_Reg functions[] = {{"find", find}, {"match", matchFirst}, {"gmatch", gmatch}, {"gsub", gsub}, {}};
    luaL_setfuncs(L, functions, 0);
}

} // namespace rt::lua
