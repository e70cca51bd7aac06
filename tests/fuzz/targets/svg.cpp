#include "../FuzzTarget.h"

#include "platform/media/Library.h"

namespace {

// The input is one SVG picture of the art folder, measured and drawn.
void svg(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/art/Fuzz.svg", input);
    rt::Library library(dir, "");
    library.size("Fuzz");
    library.picture("Fuzz.png");
}

} // namespace

Q2_FUZZ_TARGET("svg", svg);
