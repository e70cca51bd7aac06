#include "../FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"

namespace {

// A compressed save as a player might hand one over, read the way the game loads it (inflated
// on another thread while decoded) and in two steps: both must take the same files and give
// the same values. A bad stream is refused for what is wrong with it, whatever the value
// it gave; a refused value in a sound stream must be refused for the same reason.
void zlibAmf3(fuzz::Bytes input) {
    const std::size_t budget = rt::amf3PackedBudget(input.size());
    const rt::Result<rt::Value> packed = rt::decodePackedAmf3(input, budget);
    const rt::Result<rt::Bytes> inflated = rt::zlibUncompress(input);
    if (!inflated) {
        if (!packed && packed.error == inflated.error) return;
        std::fprintf(stderr, "fuzz zlib_amf3: a stream refused as %s is %s packed\n", inflated.error.c_str(),
                     packed ? "accepted" : packed.error.c_str());
        std::abort();
    }
    const rt::Result<rt::Value> decoded = rt::decodeAmf3(inflated.value, budget);
    if (packed.ok != decoded.ok || packed.error != decoded.error) {
        std::fprintf(stderr, "fuzz zlib_amf3: packed \"%s\", in two steps \"%s\"\n", packed.error.c_str(),
                     decoded.error.c_str());
        std::abort();
    }
    if (!decoded) return;
    const rt::Result<rt::Bytes> a = rt::encodeAmf3(packed.value), b = rt::encodeAmf3(decoded.value);
    if (!(packed.value == decoded.value) || a.ok != b.ok || a.value != b.value) {
        std::fprintf(stderr, "fuzz zlib_amf3: packed and two-step values differ\n");
        std::abort();
    }
}

} // namespace

Q2_FUZZ_TARGET("zlib_amf3", zlibAmf3);
