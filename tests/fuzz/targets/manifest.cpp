#include "../FuzzTarget.h"

#include "platform/media/Library.h"

#include <vector>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* dotSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="#c84"/></svg>)";

// The names the manifest speaks of, so the fuzzer reaches what an entry expands to. Read
// shallowly here: the loader's own depth handling is what is under test.
std::vector<std::string> namesIn(fuzz::Bytes input) {
    const auto shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= 3; };
    const nlohmann::json doc = nlohmann::json::parse(input.begin(), input.end(), shallow, false);
    std::vector<std::string> names = {"Dot", "Dot.png"};
    if (!doc.is_object()) return names;
    for (const char* section : {"symbols", "placeholders", "clips"}) {
        const auto it = doc.find(section);
        if (it == doc.end() || !it->is_object()) continue;
        int taken = 0;
        for (const auto& entry : it->items())
            if (taken++ < 8) names.push_back(entry.key());
    }
    return names;
}

// The input is art/library.json beside one small picture.
void manifest(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/art/Dot.svg", std::string_view(dotSvg));
    fuzz::writeFile(dir + "/art/library.json", input);
    rt::Library library(dir, "");
    for (const std::string& name : namesIn(input)) {
        library.size(name);
        library.pivot(name);
        library.picture(name);
        int frames = 0;
        for (const std::string& frame : library.clip(name))
            if (frames++ < 8) library.picture(frame);
    }
}

} // namespace

Q2_FUZZ_TARGET("manifest", manifest);
