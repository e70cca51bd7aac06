/*
 * Runs small Lua chunks through ScriptState and checks what comes out: the values, the kind of
 * failure, the exact or partial error text, the printed lines and the memory held. Most tests
 * share one fixture, Module, whose host functions sit in the script's global table game and report
 * back through the fixture's own fields. The tests of compiled chunks use Shelf instead, where the
 * globals of a chunk are the fields of one host object. Many tests are tables of cases run in a
 * loop against one state, so a case also depends on the earlier ones having left that state
 * usable. Expected failures are ordinary results here, and a later call on the same state must
 * still work.
 */
#include "platform/script/LuaBudget.h"
#include "platform/script/ScriptState.h"

#include "serial_print.h"

#include "platform/core/Clock.h"

#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rt {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in namespace rt.
// A handle prints as its type and number, such as "Caravan: 7"; anything else goes on to the
// overload for the plain value.
inline void PrintTo(const ScriptValue& v, std::ostream* os) {
    if (const ScriptHandle* h = v.handle()) *os << h->type << ": " << h->id;
    else PrintTo(v.value(), os);
}

} // namespace rt

namespace {

using rt::Result;
using rt::ScriptFailure;
using rt::ScriptField;
using rt::ScriptHandle;
using rt::ScriptObjectType;
using rt::ScriptResult;
using rt::ScriptState;
using rt::ScriptValue;
using rt::ScriptValues;
using rt::Status;
using rt::Value;

// 8 MiB. The sizes in the cases below are chosen around it: five copies of a 2 MiB string, for
// instance, come to 10 MiB and cannot fit.
constexpr std::size_t cap = std::size_t(8) << 20;
// Memory in bytes, then instructions, then milliseconds. logLines is not given, so it keeps its
// default, and the tests read it from here rather than repeat a number.
constexpr ScriptState::Limits limits{cap, 5'000'000, 1000};

// A handle is only a type name and a number. No object type is defined for Caravan in these tests,
// so they also show that a handle can cross without one.
const ScriptHandle caravan7{"Caravan", 7};

// Looks for a part of the error, so a case can name just the words that matter and leave out
// positions and Lua's own wording. An empty text would match every error.
bool says(const ScriptResult& r, const std::string& text) { return r.error.find(text) != std::string::npos; }

// One module's state with the host functions the cases use, and what it printed.
struct Module {
    // printed and kept are declared before state, so they are destroyed after it and the callbacks
    // that the state holds never outlive what they write to. Those callbacks capture this, so a
    // Module must stay where it was built and not be copied or moved.
    std::vector<std::string> printed;
    ScriptValues kept;
    int slowCalls = 0;
    double now = 0;
    ScriptState state{limits, [this](std::string_view line) { printed.emplace_back(line); }};

    Module() {
        host("echo", [](const ScriptValues& args) { return rt::Result<ScriptValues>::success(args); });
        host("fail", [](const ScriptValues&) { return rt::Result<ScriptValues>::failure("no such item"); });
        host("throws", [](const ScriptValues&) -> rt::Result<ScriptValues> { throw std::runtime_error("boom"); });
        host("handle", [](const ScriptValues&) { return rt::Result<ScriptValues>::success({caravan7}); });
        // Keeps what it is given across calls, charged to the state as a host keeps rows.
        host("keep", [this](const ScriptValues& args) {
            // The new rows are built beside the old ones and charged before they replace them.
            // When the charge is refused, kept is left as it was, so what the host holds stays
            // within what it last declared.
            ScriptValues more = kept;
            more.insert(more.end(), args.begin(), args.end());
            if (!state.setHostMemory(rt::hostBytes(more))) return rt::Result<ScriptValues>::failure("out of memory");
            kept = std::move(more);
            return rt::Result<ScriptValues>::success({});
        });
        // Work that runs no instruction: the clock moves on by a tenth of the call's time.
        host("slow", [this](const ScriptValues&) {
            ++slowCalls;
            // Ten calls bring the clock exactly to the allowed time and the eleventh takes it
            // past. With a time limit of 1000 and an allowance of 1, each call would add 100.
            now += limits.milliseconds * rt::LuaBudget::clockAllowance / 10;
            return rt::Result<ScriptValues>::success({});
        });
        // Calls the script's f again: a recursion that passes through the host each time.
        host("again", [this](const ScriptValues&) {
            // The inner call starts inside the outer one and needs a global f defined by the
            // script. Its error text is handed back as this function's own failure, so a fault
            // deep in the recursion climbs out through every level.
            const ScriptResult r = state.call("f");
            return r ? rt::Result<ScriptValues>::success(r.values) : rt::Result<ScriptValues>::failure(r.error);
        });
    }
    // Kept as a separate void function because ASSERT_TRUE returns from the function it stands in,
    // which a constructor does not allow. A failed registration is reported, but the constructor
    // goes on with the next one.
    void host(const char* name, ScriptState::HostFunction fn) {
        ASSERT_TRUE(state.registerFunction("game", name, std::move(fn)).ok);
    }
    ScriptResult run(const std::string& chunk) { return state.run(chunk, "test"); }
};

TEST(ScriptSandbox, RefusesHostileChunksWithTheirReason) {
    struct Case {
        const char* what;
        std::string chunk;
        ScriptFailure failure;
        const char* message;
    };
    // The bytecode case gives its length of 10 because the string holds a NUL that would otherwise
    // cut it short. The pattern cases put eight lazy runs over 60 letters with no b to end on:
    // from the first position alone there are over seven billion ways to split them. The two
    // compared strings are built separately so that equality has to read their bytes, and there
    // the clock runs out before the instructions do. The string metatable shows itself as false,
    // hence the error about a boolean.
    const Case cases[] = {
        {"syntax error", "x = = 1", ScriptFailure::Syntax, "test:1: unexpected symbol"},
        {"bytecode", std::string("\x1bLuaT\0\x19\x93\r\n", 10), ScriptFailure::Bytecode, "bytecode refused"},
        {"io", "io.open('/etc/passwd')", ScriptFailure::Runtime, "global 'io'"},
        {"os", "os.execute('true')", ScriptFailure::Runtime, "global 'os'"},
        {"package", "package.loadlib('libc.so.6', 'system')", ScriptFailure::Runtime, "global 'package'"},
        {"debug", "debug.sethook()", ScriptFailure::Runtime, "global 'debug'"},
        {"require", "require('io')", ScriptFailure::Runtime, "global 'require'"},
        {"load", "load('return 1')()", ScriptFailure::Runtime, "global 'load'"},
        {"dofile", "dofile('/etc/passwd')", ScriptFailure::Runtime, "global 'dofile'"},
        {"loadfile", "loadfile('/etc/passwd')", ScriptFailure::Runtime, "global 'loadfile'"},
        {"collectgarbage", "collectgarbage('stop')", ScriptFailure::Runtime, "global 'collectgarbage'"},
        {"string.dump", "string.dump(print)", ScriptFailure::Runtime, "field 'dump'"},
        {"dump as a string method", "('').dump(print)", ScriptFailure::Runtime, "field 'dump'"},
        {"endless loop", "while true do end", ScriptFailure::OutOfBudget, "budget"},
        {"endless loop caught by pcall", "while true do pcall(function() while true do end end) end",
         ScriptFailure::OutOfBudget, "budget"},
        {"endless error handler", "xpcall(error, function() while true do end end)", ScriptFailure::OutOfBudget,
         "budget"},
        {"repeating the empty string", "string.rep('', math.maxinteger)", ScriptFailure::OutOfBudget, "budget"},
        {"moving a huge range", "table.move({}, 1, math.maxinteger, 2)", ScriptFailure::OutOfBudget, "budget"},
        {"inserting under a lying length",
         "table.insert(setmetatable({}, {__len = function() return math.maxinteger // 2 end}), 1, 0)",
         ScriptFailure::OutOfBudget, "budget"},
        {"backtracking pattern", "return string.rep('a', 60):find('a-a-a-a-a-a-a-a-b')", ScriptFailure::OutOfBudget,
         "budget"},
        {"backtracking pattern in gsub", "return ('a'):rep(60):gsub('a-a-a-a-a-a-a-a-b', '')",
         ScriptFailure::OutOfBudget, "budget"},
        {"copying a long string over and over", "local s = ('x'):rep(1000000) for i = 1, 1e9 do local t = s .. i end",
         ScriptFailure::OutOfBudget, "budget"},
        {"comparing long strings over and over",
         "local s, t = ('a'):rep(1000000), ('a'):rep(1000000) for i = 1, 1e9 do local _ = s == t end",
         ScriptFailure::OutOfBudget, "out of time"},
        {"string doubling", "local s = 'x' while true do s = s .. s end", ScriptFailure::OutOfMemory, "memory"},
        {"table growth", "local t = {} for i = 1, math.huge do t[i] = i end", ScriptFailure::OutOfMemory, "memory"},
        {"runaway recursion", "local function f() return 1 + f() end f()", ScriptFailure::OutOfMemory, "memory"},
        {"recursion through a metamethod",
         "local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return t.x", ScriptFailure::Runtime,
         "stack overflow"},
        {"recursion through a host function", "function f() game.again() end f()", ScriptFailure::Runtime,
         "game.again"},
        {"error object that is a table", "error({code = 7})", ScriptFailure::Runtime, "error object is a table value"},
        {"error object with an endless __tostring",
         "error(setmetatable({}, {__tostring = function() while true do end end}))", ScriptFailure::Runtime,
         "error object is a table value"},
        {"changing the string metatable", "getmetatable('').__index = os", ScriptFailure::Runtime, "boolean"},
        {"setmetatable on a string", "setmetatable('', {})", ScriptFailure::Runtime, "table expected"},
        {"a finalizer", "setmetatable({}, {__gc = function() while true do end end})", ScriptFailure::Runtime,
         "finalizers"},
    };
    // One state serves all the cases, so whatever a chunk manages to change, such as a global f,
    // is still there for the next. A refusal that damaged the state would show in the cases after
    // it.
    Module m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptResult r = m.run(c.chunk);
        EXPECT_EQ(r.failure, c.failure) << rt::scriptFailureName(r.failure) << ": " << r.error;
        EXPECT_TRUE(says(r, c.message)) << r.error;
        // Holds after the memory cases too: the allocation that would pass the cap is refused, not
        // counted and then reported.
        EXPECT_LE(m.state.memoryUsed(), cap);
        // The state survives every refusal with a fresh budget.
        const ScriptResult after = m.run("return 1 + 1");
        // An assertion rather than an expectation: once the state cannot run a plain sum, the
        // remaining cases would say nothing about their own chunks.
        ASSERT_TRUE(after.ok()) << after.error;
        EXPECT_EQ(after.values, ScriptValues{2});
    }
}

// The matcher is our own (so that it counts its steps); it must give what Lua's own gives.
TEST(ScriptSandbox, PatternFunctionsKeepLuaSemantics) {
    const struct {
        const char* chunk;
        // Every result in order, so extra or missing ones fail too. For find that is start, end,
        // then captures: '()(b)()' in 'abcabc' gives 2, 2, then position 2, "b" and position 3. An
        // empty pattern matches before each of the three letters and once at the end, hence 4. The
        // errors caught by pcall carry no "test:1:", since pcall calls the library function
        // directly and there is no script line to name.
        ScriptValues expected;
    } cases[] = {
        {"return ('key = value'):match('^(%w+)%s*=%s*(%w+)$')", {"key", "value"}},
        {"return ('hello world'):find('o w')", {5, 7}},
        {"return ('a.b'):find('.', 1, true)", {2, 2}},
        {"return ('a.b'):find('%.', -2)", {2, 2}},
        {"return ('THE (quick) fox'):find('%f[%a]%a+', 5)", {6, 10}},
        {"return ('x = f(a(b)c) + 1'):match('%b()')", {"(a(b)c)"}},
        {"return ('abcabc'):find('()(b)()')", {2, 2, 2, "b", 3}},
        {"return ('  trim me  '):match('^%s*(.-)%s*$')", {"trim me"}},
        {"return ('abc'):gsub('%w', '%0%0')", {"aabbcc", 3}},
        {"return ('abc'):gsub('', '-')", {"-a-b-c-", 4}},
        {"return ('a,b,,c'):gsub(',', ';', 2)", {"a;b;,c", 2}},
        {"return ('hello world'):gsub('o', {o = '0'})", {"hell0 w0rld", 2}},
        {"return ('abc'):gsub('(b)', function(b) return b:upper() end)", {"aBc", 1}},
        {"local w = {} for word, at in ('one two  three'):gmatch('(%a+)()') do w[#w + 1] = word .. at end "
         "return table.concat(w, ' ')",
         {"one4 two8 three15"}},
        {"return pcall(string.find, 'a', '[a')", {false, "malformed pattern (missing ']')"}},
        {"return pcall(string.gsub, 'a', 'a', '%2')", {false, "invalid capture index %2"}},
    };
    Module m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        const ScriptResult r = m.run(c.chunk);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.values, c.expected);
    }
}

// Limits that long C work could once outrun: each call is stopped within its time (of processor,
// so that a loaded machine does not count) and its memory, and stays stopped under pcall.
TEST(ScriptSandbox, LimitsHoldInsideLibraryAndHostCalls) {
    // A string of 2 MiB made by doubling, which costs few instructions.
    const std::string big = "local s = 'x' for i = 1, 21 do s = s .. s end ";
    // Several cases wrap the refused call in pcall and still expect the whole run to fail, so a
    // spent limit must not turn into an error that the script can swallow. Passing s five times
    // costs the script five references, but the host would receive five strings of 2 MiB, 10 MiB
    // in all against a cap of 8. Where the message is just "out of", either the instructions or
    // the clock may run out first.
    const struct {
        const char* what;
        std::string chunk;
        ScriptFailure failure;
        const char* message;
    } cases[] = {
        {"sorting references to one long string", big + "local t = {} for i = 1, 20000 do t[i] = s end table.sort(t)",
         ScriptFailure::OutOfBudget, "instruction budget"},
        {"the same sort under pcall",
         big + "local t = {} for i = 1, 20000 do t[i] = s end while true do pcall(table.sort, t) end",
         ScriptFailure::OutOfBudget, "instruction budget"},
        // Sorted again and again: a fast machine finishes one sort inside a sanitized build's
        // wider clock.
        {"sorting by an order function",
         big + "local t = {} for i = 1, 20000 do t[i] = s end "
               "while true do table.sort(t, function(a, b) return a < b end) end",
         ScriptFailure::OutOfBudget, "out of"},
        {"turning a long string into a number over and over",
         "local s = '1' for i = 1, 22 do s = s .. s end for i = 1, 1e9 do local _ = s + 0 end",
         ScriptFailure::OutOfBudget, "out of time"},
        {"the host keeping copies", big + "for i = 1, 1000 do game.keep(s) end", ScriptFailure::OutOfMemory,
         "out of memory"},
        {"the host keeping copies under pcall", big + "for i = 1, 1000 do pcall(game.keep, s) end",
         ScriptFailure::OutOfMemory, "out of memory"},
        {"one argument copied many times", big + "pcall(game.echo, s, s, s, s, s)", ScriptFailure::OutOfMemory,
         "out of memory"},
        {"printing without end", "for i = 1, 1e9 do print(i) end", ScriptFailure::OutOfBudget, "too much log output"},
        {"printing under pcall", "for i = 1, 1e9 do pcall(print, i) end", ScriptFailure::OutOfBudget,
         "too much log output"},
        {"printing one long line", big + "print(s)", ScriptFailure::OutOfBudget, "too much log output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Module for each case, unlike the tables above: kept and printed grow with use,
        // and the checks below compare them with the limits of a single run.
        Module m;
        const std::clock_t start = std::clock();
        const ScriptResult r = m.run(c.chunk);
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        EXPECT_EQ(r.failure, c.failure) << rt::scriptFailureName(r.failure) << ": " << r.error;
        EXPECT_TRUE(says(r, c.message)) << r.error;
        // Five times the deadline, turned from milliseconds into seconds. The slack is there
        // because a run stops at the next point where the clock is looked at, not at the very
        // moment the time is up.
        EXPECT_LT(seconds, 5 * limits.milliseconds * rt::LuaBudget::clockAllowance / 1000);
        EXPECT_LE(m.state.memoryUsed(), cap);
        EXPECT_LE(rt::hostBytes(m.kept), cap);
        // The line that goes over the limit is not passed on, so the count may reach logLines but
        // not exceed it.
        EXPECT_LE(m.printed.size(), limits.logLines);
        // kept is not emptied first, so in the cases where the host stores copies this run has to
        // fit beside what is still held.
        const ScriptResult after = m.run("return 1 + 1");
        ASSERT_TRUE(after.ok()) << after.error;
    }
}

// What a host function does runs no instruction, so the clock is looked at around each one.
TEST(ScriptSandbox, HostFunctionsMeetTheDeadline) {
    Module m;
    // The state now reads its time from m.now, which moves only when slow is called, so the result
    // does not depend on the speed of the machine.
    rt::setClock([&m] { return m.now; });
    const ScriptResult r = m.run("while true do pcall(game.slow) end");
    // Must come before m goes out of scope, because the clock function refers to it and is set for
    // the whole program.
    rt::setClock({});
    EXPECT_EQ(r.failure, ScriptFailure::OutOfBudget);
    EXPECT_TRUE(says(r, "out of time")) << r.error;
    // The deadline is passed, not just reached, on the eleventh call, and no twelfth begins even
    // though pcall catches errors inside the loop.
    EXPECT_EQ(m.slowCalls, 11);
}

// The log takes so many lines and bytes per outermost call; the next call starts afresh.
TEST(ScriptCalls, PrintIsLimitedPerCall) {
    Module m;
    ASSERT_TRUE(m.run("function chat(n) for i = 1, n do print(i) end end").ok());
    // Exactly the limit is allowed; one line more is refused. The refused call still delivers its
    // first logLines lines, so the two calls leave twice the limit in printed and the last entry
    // is the number of the last permitted line.
    ASSERT_TRUE(m.state.call("chat", {int(limits.logLines)}).ok());
    EXPECT_EQ(m.state.call("chat", {int(limits.logLines) + 1}).failure, ScriptFailure::OutOfBudget);
    EXPECT_EQ(m.printed.size(), 2 * limits.logLines);
    EXPECT_EQ(m.printed.back(), std::to_string(limits.logLines));
}

TEST(ScriptSandbox, BudgetIsPerOutermostCall) {
    Module m;
    ASSERT_TRUE(m.run("function spin(n) for i = 1, n do end end").ok());
    // Three calls of three million turns would pass the budget of five million if it were carried
    // over, so each call must start with a full one. Six million turns are too many for a single
    // call.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(m.state.call("spin", {3'000'000}).ok());
    EXPECT_EQ(m.state.call("spin", {6'000'000}).failure, ScriptFailure::OutOfBudget);
    // Calls nested through a host function share the outer call's budget.
    ASSERT_TRUE(m.run("function f() spin(3000000) end").ok());
    // The chunk spins three million turns itself, then game.again calls f, which spins three
    // million more. Either half fits alone; together they fail only if the inner call draws on the
    // outer one's budget.
    EXPECT_EQ(m.run("spin(3000000) game.again()").failure, ScriptFailure::OutOfBudget);
}

TEST(ScriptSandbox, TooSmallACapFailsEveryCallCleanly) {
    // 1024 bytes are too few for a Lua state to start in. The object is still built, and each
    // operation then reports failure in its own way: run and call with OutOfMemory, hasFunction
    // and registerFunction with a plain no.
    ScriptState tiny({1024, 1000});
    EXPECT_EQ(tiny.run("return 1", "tiny").failure, ScriptFailure::OutOfMemory);
    EXPECT_EQ(tiny.call("f").failure, ScriptFailure::OutOfMemory);
    EXPECT_FALSE(tiny.hasFunction("print"));
    EXPECT_FALSE(tiny.registerFunction("game", "f", {}).ok);
}

TEST(ScriptSandbox, ModulesDoNotShareGlobalsLibrariesOrMemory) {
    Module a, b;
    ASSERT_TRUE(a.run("x = 1 string.upper = nil function f() return 'a' end").ok());
    // Exhausts the memory of a while b is alive. The million-byte string that b builds next shows
    // that its own allowance is untouched.
    EXPECT_EQ(a.run("local s = 'x' while true do s = s .. s end").failure, ScriptFailure::OutOfMemory);
    const ScriptResult r = b.run("return x, string.upper('b'), f, ('y'):rep(1000000):len()");
    ASSERT_TRUE(r.ok()) << r.error;
    // The nulls stand for x and f, which only a defined; "B" shows that removing string.upper in a
    // left b's library whole.
    EXPECT_EQ(r.values, (ScriptValues{Value(nullptr), "B", Value(nullptr), 1000000}));
    EXPECT_FALSE(b.state.hasFunction("f"));
}

// Every state draws the same numbers, so a run repeats; a script may seed, never from the clock.
TEST(ScriptSandbox, RandomNumbersStartFromOneSeed) {
    Module a, b;
    // One integer from a wide range and one fraction, so two differently seeded states would
    // hardly agree by chance. The comparison needs both states to have made the same draws before
    // it.
    const char* draw = "return math.random(1, 1 << 40), math.random()";
    EXPECT_EQ(a.run(draw).values, b.run(draw).values);
    EXPECT_EQ(a.run("math.randomseed(7) return math.random(1000)").values,
              b.run("math.randomseed(7) return math.random(1000)").values);
    // Without an argument Lua would pick a seed that differs from run to run, so here that form is
    // an error.
    EXPECT_EQ(a.run("math.randomseed()").failure, ScriptFailure::Runtime);
}

TEST(ScriptValues, CrossToTheHostAndBackUnchanged) {
    Module m;
    // The values cross four times: into relay, out to echo, back from echo and out as the results
    // of relay.
    ASSERT_TRUE(m.run("function relay(...) return game.echo(...) end").ok());
    Value row = Value::object();
    row.set("name", "Orr");
    row.set("nested", Value::array({1, "two", Value::array({3.5})}));
    // The nils at both ends check that the number of values is kept, since a list measured by
    // Lua's length operator could lose the last one. The string gives its length of 6 because of
    // the NUL inside it.
    const ScriptValues args{
        Value(nullptr), true, false, 42, 2.5, std::string("nul\0in", 6), Value::array(), row, caravan7, Value(nullptr)};
    const ScriptResult r = m.state.call("relay", args);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.values, args);
    // The kind of number is checked by itself: 42 must not come back as 42.0.
    EXPECT_TRUE(r.values[3].value().isInteger());
    EXPECT_TRUE(r.values[4].value().isDouble());
}

TEST(ScriptValues, TablesBecomeArraysOrObjectsWithSortedKeys) {
    const auto object = [](std::initializer_list<Value::Member> members) {
        Value v = Value::object();
        for (const auto& [key, value] : members) v.set(key, value);
        return v;
    };
    const struct {
        const char* chunk;
        // A table with a gap in its numbering becomes an object whose keys are text. Number keys
        // come first and are ordered as numbers, so 9 stands before 10, although as text "10"
        // would sort before "9"; the string keys follow.
        Value expected;
    } cases[] = {
        {"return {}", Value::array()},
        {"return {'a', 'b'}", Value::array({"a", "b"})},
        {"return {[1] = 'a', [3] = 'c'}", object({{"1", "a"}, {"3", "c"}})},
        {"return {z = 1, a = 2, [10] = 3, [9] = 4}", object({{"9", 4}, {"10", 3}, {"a", 2}, {"z", 1}})},
    };
    Module m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        const ScriptResult r = m.run(c.chunk);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.values[0].value().type(), c.expected.type());
        EXPECT_EQ(r.values[0], ScriptValue(c.expected));
        // Order matters here: Lua walks a table in no fixed order, so without the sort the same
        // table could give its keys differently.
        EXPECT_EQ(r.values[0].value().keys(), c.expected.keys());
    }
}

TEST(ScriptValues, WhatCannotCrossIsRefusedWithItsPlace) {
    // The message leads to the spot: "result 2: at a: at b" is the second result, then two keys
    // down. Forty rounds of {t, t} make few tables, but written out as a plain value they hold 2
    // to the power of 40 copies of the innermost one, so size has to be limited as well as depth.
    // A bad result gives BadValue, while a bad argument to a host function is an ordinary Runtime
    // error in the script.
    const struct {
        const char* chunk;
        ScriptFailure failure;
        const char* message;
    } cases[] = {
        {"return print", ScriptFailure::BadValue, "result 1: a function cannot cross"},
        {"return 1, {a = {b = print}}", ScriptFailure::BadValue, "result 2: at a: at b: a function cannot cross"},
        {"local t = {} t.self = t return t", ScriptFailure::BadValue, "nest too deep"},
        {"local t = {} for i = 1, 40 do t = {t, t} end return t", ScriptFailure::BadValue, "too large"},
        {"return {[true] = 1}", ScriptFailure::BadValue, "key of type boolean"},
        {"return {game.handle()}", ScriptFailure::BadValue, "a handle cannot stand inside a table"},
        {"game.echo(1, print)", ScriptFailure::Runtime, "test:1: game.echo: argument 2: a function cannot cross"},
    };
    Module m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        const ScriptResult r = m.run(c.chunk);
        EXPECT_EQ(r.failure, c.failure) << r.error;
        EXPECT_TRUE(says(r, c.message)) << r.error;
    }
}

TEST(ScriptValues, HandlesCompareByKindAndNumberAndHideTheirMetatable) {
    Module m;
    ASSERT_TRUE(m.run("function inspect(h, same, other, kind)"
                      "  return h == same, h == other, h == kind, tostring(h), getmetatable(h), type(h) end")
                    .ok());
    const ScriptResult r =
        m.state.call("inspect", {caravan7, caravan7, ScriptHandle{"Caravan", 8}, ScriptHandle{"Town", 7}});
    ASSERT_TRUE(r.ok()) << r.error;
    // Only a handle with the same type and the same number is equal: Caravan 8 and Town 7 each
    // differ in one of the two. getmetatable gives false, so a script cannot reach the metatable
    // through it.
    EXPECT_EQ(r.values, (ScriptValues{true, false, false, "Caravan: 7", false, "userdata"}));
}

TEST(ScriptHostFunctions, FailuresBecomeErrorsNamingTheFunction) {
    const struct {
        const char* chunk;
        ScriptValues results;
        // When set, the whole error must match and results is ignored; null means that the chunk
        // must succeed with exactly those results. Called straight from pcall, the error names the
        // function but has no line in front.
        const char* error;
    } cases[] = {
        {"game.fail()", {}, "test:1: game.fail: no such item"},
        {"game.throws()", {}, "test:1: game.throws: boom"},
        {"return pcall(game.fail)", {false, "game.fail: no such item"}, nullptr},
        {"local a, b = game.echo(1, 'x') return b, a", {"x", 1}, nullptr},
    };
    Module m;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        const ScriptResult r = m.run(c.chunk);
        if (c.error) {
            EXPECT_EQ(r.failure, ScriptFailure::Runtime);
            EXPECT_EQ(r.error, c.error);
        } else {
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.values, c.results);
        }
    }
    // With game now a number there is no table to put a function into, and registering must fail
    // rather than replace the script's value.
    ASSERT_TRUE(m.run("game = 5").ok());
    EXPECT_FALSE(m.state.registerFunction("game", "late", {}).ok);
}

TEST(ScriptCalls, ByNameWithExactlyTheArgumentsGiven) {
    Module m;
    ASSERT_TRUE(m.run("function count(...) return select('#', ...) end\n"
                      "function broken()\n  error('torn map')\nend\n"
                      "notAFunction = 3")
                    .ok());
    // No argument and one nil are different calls: select counts 0 for the first and 1 for the
    // second.
    EXPECT_EQ(m.state.call("count").values, ScriptValues{0});
    EXPECT_EQ(m.state.call("count", {Value(nullptr)}).values, ScriptValues{1});
    EXPECT_TRUE(m.state.hasFunction("count"));
    EXPECT_FALSE(m.state.hasFunction("missing"));
    // A global that exists but holds a number does not count as a function.
    EXPECT_FALSE(m.state.hasFunction("notAFunction"));
    EXPECT_EQ(m.state.call("missing").failure, ScriptFailure::NoFunction);
    const ScriptResult r = m.state.call("broken");
    EXPECT_EQ(r.failure, ScriptFailure::Runtime);
    // The error is on the third line of the chunk that defined broken, so chunk name and line are
    // still known in a later call by name.
    EXPECT_EQ(r.error, "test:3: torn map");
}

TEST(ScriptCalls, PrintGoesToTheLog) {
    Module m;
    ASSERT_TRUE(m.run("function show(h) print('a', 1, nil, 2.5, h) print() end").ok());
    ASSERT_TRUE(m.state.call("show", {caravan7}).ok());
    // The arguments are joined by tabs with no line end added, nil and the handle appear as text,
    // and print without arguments still logs one empty line.
    EXPECT_EQ(m.printed, (std::vector<std::string>{"a\t1\tnil\t2.5\tCaravan: 7", ""}));
}

// A host object with two number fields, a counted list and a method that runs a chunk again.
struct Shelf {
    // Built with the default limits, unlike Module. The callbacks below capture this, so a Shelf
    // must stay where it was built.
    ScriptState state;
    std::map<std::int64_t, std::map<std::string, double>> fields{{1, {{"water", 3}}}, {2, {{"water", 9}}}};
    // Read at the moment the method is called, so a test has to set it to a compiled chunk before
    // any script calls refill.
    int again = 0; // the chunk the method runs

    Shelf() {
        ScriptObjectType type;
        // Every global name that a chunk reads arrives here. The flag in the result marks a
        // method: refill carries no value and is marked true, so calling it leads to type.call.
        // other is a handle to shelf 2 whichever shelf asks, and an unknown name is a failure that
        // becomes the script's error.
        type.get = [this](std::int64_t id, const ScriptValue& key) -> Result<ScriptField> {
            const std::string name = key.value().asString();
            if (name == "refill") return Result<ScriptField>::success({{}, true});
            if (name == "other") return Result<ScriptField>::success({ScriptHandle{"Shelf", 2}, false});
            const auto it = fields[id].find(name);
            if (it == fields[id].end()) return Result<ScriptField>::failure("no field '" + name + "'");
            return Result<ScriptField>::success({Value(it->second), false});
        };
        // The check comes before the write, so a refused value leaves the field as it was. A name
        // not seen before creates a new field.
        type.set = [this](std::int64_t id, const ScriptValue& key, const ScriptValue& v) {
            if (!v.value().isNumber()) return Status::failure("numbers only");
            fields[id][key.value().asString()] = v.value().asNumber();
            return Status::success();
        };
        // Answers the length operator: #other is 20, since other is shelf 2.
        type.count = [](std::int64_t id) { return Result<std::int64_t>::success(id * 10); };
        type.call = [this](std::int64_t, const std::string&, const ScriptValues&) {
            // Runs a chunk on shelf 2 while one is still running on the calling shelf, then
            // returns 42 whatever the inner run gave. An inner failure is passed on as the
            // method's own.
            const ScriptResult inner = state.runCompiled(again, {"Shelf", 2});
            if (!inner) return Result<ScriptValues>::failure(inner.error);
            return Result<ScriptValues>::success({Value(std::int64_t(42))});
        };
        EXPECT_TRUE(state.defineObjectType("Shelf", std::move(type)).ok);
    }
};

TEST(ScriptCompiled, AChunkSeesOnlyTheObjectItRunsWith) {
    Shelf shelf;
    const Result<int> add = shelf.state.compile("water = water + 1 return #other, water", "add");
    ASSERT_TRUE(add.ok) << add.error;
    // One compiled chunk serves both objects. Shelf 1 goes from 3 to 5 in two runs and shelf 2
    // from 9 to 10 in one; the further run below takes shelf 1 to 6, so the two field checks have
    // to come before it.
    for (std::int64_t id : {1, 1, 2}) ASSERT_TRUE(shelf.state.runCompiled(add.value, {"Shelf", id}).ok());
    EXPECT_EQ(shelf.fields[1]["water"], 5);
    EXPECT_EQ(shelf.fields[2]["water"], 10);
    const ScriptResult r = shelf.state.runCompiled(add.value, {"Shelf", 1});
    EXPECT_EQ(r.values, (ScriptValues{Value(std::int64_t(20)), Value(6.0)}));

    const struct {
        const char* chunk;
        const char* error;
    } refused[] = {
        {"return sand", "c:1: no field 'sand'"},
        {"\nwater = 'wet'", "c:2: numbers only"},
        {"return print", "c:1: no field 'print'"}, // the sandbox's own globals are out of sight
        {"return string.rep('x', 3)", "c:1: no field 'string'"},
        {"while true do end", "out of instruction budget (5000000 instructions)"},
    };
    for (const auto& c : refused) {
        const Result<int> chunk = shelf.state.compile(c.chunk, "c");
        // Each of these chunks compiles, because names and types are only looked up when it runs.
        // The last message also ties the test to a default budget of 5000000 instructions.
        ASSERT_TRUE(chunk.ok) << chunk.error;
        EXPECT_EQ(shelf.state.runCompiled(chunk.value, {"Shelf", 1}).error, c.error) << c.chunk;
    }
    EXPECT_EQ(shelf.state.compile("water = ", "c").error, "c:1: unexpected symbol near <eof>");
    EXPECT_FALSE(shelf.state.compile("\x1bLua", "c").ok);
}

TEST(ScriptCompiled, AChunkRunAgainInsideItselfKeepsItsOwnObject) {
    Shelf shelf;
    const Result<int> chunk = shelf.state.compile("if water < 5 then local n = refill() water = water + n end", "c");
    ASSERT_TRUE(chunk.ok);
    // Points the method at the very chunk that calls it. Shelf 1 starts at 3, below 5, so it calls
    // refill; the inner run finds 9 on shelf 2 and stops there. Back outside, 3 + 42 has to land
    // on shelf 1. Had the inner object stayed in place, shelf 2 would have become 51 instead.
    shelf.again = chunk.value;
    ASSERT_TRUE(shelf.state.runCompiled(chunk.value, {"Shelf", 1}).ok());
    EXPECT_EQ(shelf.fields[1]["water"], 45); // shelf 2 has 9: its inner run adds nothing
    EXPECT_EQ(shelf.fields[2]["water"], 9);
}

} // namespace
