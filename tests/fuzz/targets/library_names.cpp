#include "../FuzzTarget.h"

#include "platform/media/Library.h"

namespace {

// The input is a symbol name, looked up in the test library: a name resolves only through
// the registry, whatever it spells.
void libraryNames(fuzz::Bytes input) {
    static rt::Library library(std::string(Q2_ROOT_DIR) + "/tests/fixtures/media", "");
    const std::string name(input.begin(), input.end());
    library.has(name);
    library.size(name);
    library.pivot(name);
    library.clip(name);
    library.picture(name);
    library.sound(name);
}

} // namespace

Q2_FUZZ_TARGET("library_names", libraryNames);
