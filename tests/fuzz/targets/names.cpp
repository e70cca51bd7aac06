#include "../FuzzTarget.h"

#include "Data/NamePhonetics.h"

namespace {

// The input is one culture's sound sets; names are then built from whatever loaded.
void names(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/fuzz.json", input);
    q2::NamePhonetics::load(dir);
    q2::NamePhonetics::randomName(1);
    q2::NamePhonetics::randomName(2);
    q2::NamePhonetics::unload();
}

} // namespace

Q2_FUZZ_TARGET("names", names);
