#include "../FuzzTarget.h"

#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"

namespace {

// A compressed save as a player might hand one over.
void zlibAmf3(fuzz::Bytes input) {
    const rt::Result<rt::Bytes> inflated = rt::zlibUncompress(input);
    if (inflated) rt::decodeAmf3(inflated.value);
}

} // namespace

Q2_FUZZ_TARGET("zlib_amf3", zlibAmf3);
