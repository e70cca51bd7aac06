// The cost of one hook call into a module's script: a small Lua function given a handle, the
// way the game will tell a module about a caravan.
#include "BenchTiming.h"

#include "platform/script/ScriptState.h"

#include <cstdio>

namespace {

constexpr int callsPerRun = 10000;

const char* const module = R"(
seen = 0
function onMissionCaravanEntersTown(caravan)
    if caravan ~= nil then seen = seen + 1 end
end
)";

} // namespace

int main() {
    rt::ScriptState state;
    if (const rt::ScriptResult loaded = state.run(module, "bench"); !loaded) {
        std::fprintf(stderr, "module failed: %s\n", loaded.error.c_str());
        return 1;
    }
    const rt::ScriptValues args{rt::ScriptHandle{"Caravan", 12}};
    bool failed = false;
    const double ms = bench::medianMs(9, [&] {
        for (int i = 0; i < callsPerRun; ++i) failed |= !state.call("onMissionCaravanEntersTown", args).ok();
    });
    if (failed) {
        std::fprintf(stderr, "a hook call failed\n");
        return 1;
    }
    std::printf("script_hook_call: %.2f µs\n", ms * 1000.0 / callsPerRun);
    return 0;
}
