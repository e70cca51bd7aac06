#include "../FuzzTarget.h"

#include "platform/script/LuaBudget.h"
#include "platform/script/ScriptState.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

// Small limits, so that a run is quick.
constexpr rt::ScriptLimits limits{std::size_t(1) << 20, 200'000, 50, 20, 4096};
// A call may pass its time (as the clock allows it in this build) by what one run between two
// looks at the clock does, never by a second. Processor time, so that a loaded machine does not
// count.
constexpr double allowedSeconds = 1 + double(limits.milliseconds) * rt::LuaBudget::clockAllowance / 1000;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "script_chunk: %s\n", what);
    std::abort();
}

// What the state's print wrote in the current call; more than the limits allow is a fault.
struct Log {
    std::size_t lines = 0, bytes = 0;
    void write(std::string_view line) {
        if (++lines > limits.logLines || (bytes += line.size()) > limits.logBytes) fault("the log passed its limit");
    }
};

template <class Call>
void within(rt::ScriptState& state, Log& log, Call call) {
    log = {};
    const std::clock_t start = std::clock();
    call();
    if (double(std::clock() - start) / CLOCKS_PER_SEC > allowedSeconds) fault("a call ran past its time");
    if (state.memoryUsed() > limits.memoryBytes) fault("a call passed its memory cap");
}

// The input is a module's chunk; a function f it defines is then called with a handle and plain
// values. game.echo hands whatever it is given back to the script, and game.keep keeps it across
// calls the way the extension host keeps rows, charged to the state: neither may ever hold more
// than the state's memory cap.
void scriptChunk(fuzz::Bytes input) {
    Log log;
    rt::ScriptValues kept;
    rt::ScriptState state(limits, [&log](std::string_view line) { log.write(line); });
    state.registerFunction("game", "echo", [](const rt::ScriptValues& args) {
        if (rt::hostBytes(args) > limits.memoryBytes) fault("a host call was handed more than the memory cap");
        return rt::Result<rt::ScriptValues>::success(args);
    });
    state.registerFunction("game", "keep", [&](const rt::ScriptValues& args) {
        rt::ScriptValues more = kept;
        more.insert(more.end(), args.begin(), args.end());
        if (!state.setHostMemory(rt::hostBytes(more))) return rt::Result<rt::ScriptValues>::failure("out of memory");
        if (rt::hostBytes(more) > limits.memoryBytes) fault("the host kept more than the memory cap");
        kept = std::move(more);
        return rt::Result<rt::ScriptValues>::success({});
    });
    const std::string_view chunk(reinterpret_cast<const char*>(input.data()), input.size());
    within(state, log, [&] { state.run(chunk, "fuzz"); });
    within(state, log, [&] {
        if (state.hasFunction("f")) state.call("f", {rt::ScriptHandle{"Caravan", 1}, 2.5, "text"});
    });
}

} // namespace

Q2_FUZZ_TARGET("script_chunk", scriptChunk);
