#include "../FuzzTarget.h"

#include "platform/script/ScriptState.h"

#include <string_view>

namespace {

// The input is a module's chunk, run under small limits; a function f it defines is then called
// with a handle and plain values, and game.echo hands whatever it is given back to the script.
void scriptChunk(fuzz::Bytes input) {
    rt::ScriptState state({std::size_t(1) << 20, 200'000}, [](std::string_view) {});
    state.registerFunction("game", "echo",
                           [](const rt::ScriptValues& args) { return rt::Result<rt::ScriptValues>::success(args); });
    state.run(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), "fuzz");
    if (state.hasFunction("f")) state.call("f", {rt::ScriptHandle{"Caravan", 1}, 2.5, "text"});
}

} // namespace

Q2_FUZZ_TARGET("script_chunk", scriptChunk);
