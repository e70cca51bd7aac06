// The libFuzzer entry of one target; Q2_FUZZ_NAME picks it at build time.

#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::Target target = [] {
        const auto it = fuzz::targets().find(Q2_FUZZ_NAME);
        if (it == fuzz::targets().end()) {
            std::fprintf(stderr, "fuzz: no target named %s\n", Q2_FUZZ_NAME);
            std::abort();
        }
        return it->second;
    }();
    target(fuzz::Bytes(data, size));
    return 0;
}
