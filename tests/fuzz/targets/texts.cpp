#include "../FuzzTarget.h"

#include "Data/Texts.h"

namespace {

// The input is one text file of the English folder.
void texts(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/languages.json", std::string_view(R"({"1": "en"})"));
    fuzz::writeFile(dir + "/en/fuzz.json", input);
    q2::Texts::load(dir);
    q2::Texts::check();
    q2::Texts::unload();
}

} // namespace

Q2_FUZZ_TARGET("texts", texts);
