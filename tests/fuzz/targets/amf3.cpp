#include "../FuzzTarget.h"

#include "platform/serial/Amf3.h"

#include <cstdio>
#include <cstdlib>

namespace {

// What the reader takes, the writer must write back and the reader take again: a value that
// decodes but cannot be saved again would lose the player's data at the next save.
void amf3(fuzz::Bytes input) {
    const rt::Result<rt::Value> decoded = rt::decodeAmf3(input);
    if (!decoded) return;
    const rt::Result<rt::Bytes> encoded = rt::encodeAmf3(decoded.value);
    if (!encoded) {
        std::fprintf(stderr, "fuzz amf3: decoded value does not encode: %s\n", encoded.error.c_str());
        std::abort();
    }
    const rt::Result<rt::Value> again = rt::decodeAmf3(encoded.value);
    if (!again) {
        std::fprintf(stderr, "fuzz amf3: re-encoded value does not decode: %s\n", again.error.c_str());
        std::abort();
    }
}

} // namespace

Q2_FUZZ_TARGET("amf3", amf3);
