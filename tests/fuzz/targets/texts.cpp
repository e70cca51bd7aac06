#include "../FuzzTarget.h"

#include "Data/Texts.h"

#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// The ids the input names, read shallowly here: the loader's own parse is what is under test.
std::vector<int> idsIn(fuzz::Bytes input) {
    const auto shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= 1; };
    const nlohmann::json doc = nlohmann::json::parse(input.begin(), input.end(), shallow, false);
    std::vector<int> ids;
    if (!doc.is_object()) return ids;
    for (const auto& entry : doc.items()) {
        int id = 0;
        const std::string& key = entry.key();
        if (std::from_chars(key.data(), key.data() + key.size(), id).ec == std::errc() && ids.size() < 8)
            ids.push_back(id);
    }
    return ids;
}

// The input is one text file of the English folder; its texts are then fetched in every form.
void texts(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/languages.json", std::string_view(R"({"1": "en"})"));
    fuzz::writeFile(dir + "/en/fuzz.json", input);
    q2::Texts::load(dir);
    q2::Texts::check();
    for (int id : idsIn(input)) {
        q2::Texts::fetch(id);
        q2::Texts::fetch(id, 2, 3);
        q2::Texts::abbreviation(id);
        q2::Texts::replace(q2::Texts::fetch(id, 1), "@name@", "Orr");
    }
    q2::Texts::unload();
}

} // namespace

Q2_FUZZ_TARGET("texts", texts);
