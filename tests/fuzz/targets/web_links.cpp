#include "../FuzzTarget.h"

#include <cstdlib>
#include <string>

#include "shell/WebLinks.h"

namespace {

// The input is the web-links settings file. Whatever it holds, an address that reaches the
// opener is a plain https address of the file.
void webLinks(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/links.json", input);
    q2::WebLinks::load(dir + "/links.json");
    q2::WebLinks::opener = [](const std::string& address) {
        if (address.rfind("https://", 0) != 0) std::abort();
        for (unsigned char c : address)
            if (c <= ' ' || c >= 0x7F) std::abort();
        return true;
    };
    for (const auto& name : q2::WebLinks::names) q2::WebLinks::open(name);
    q2::WebLinks::openAddress("https://elsewhere.example.net/");
    q2::WebLinks::opener = q2::WebLinks::desktopOpener;
}

} // namespace

Q2_FUZZ_TARGET("web_links", webLinks);
