#include "Data/NamePhonetics.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Paths.h"
#include "platform/core/SeededRandom.h"

namespace q2 {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct Culture {
    std::vector<std::string> starts, middles, maleEndings, femaleEndings, familyStarts, familyEnds;
};

struct Table {
    bool loaded = false;
    std::vector<Culture> cultures;
    std::vector<std::string> problems;
};

Table& table() {
    static Table t;
    return t;
}

// The lists every sound set must carry, and where each goes.
const std::array<std::pair<const char*, std::vector<std::string> Culture::*>, 6> lists{{
    {"starts", &Culture::starts},
    {"middles", &Culture::middles},
    {"maleEndings", &Culture::maleEndings},
    {"femaleEndings", &Culture::femaleEndings},
    {"familyStarts", &Culture::familyStarts},
    {"familyEnds", &Culture::familyEnds},
}};

std::optional<Culture> readCulture(const std::string& file, const json& doc, std::vector<std::string>& problems) {
    if (!doc.is_object()) {
        problems.push_back(file + ": the file must hold one object of lists");
        return std::nullopt;
    }
    bool good = true;
    for (const auto& [key, value] : doc.items()) {
        if (key == "//") continue;
        if (std::none_of(lists.begin(), lists.end(), [&key = key](const auto& l) { return key == l.first; })) {
            problems.push_back(file + ": unknown key \"" + key + "\"");
            good = false;
        }
    }
    Culture culture;
    for (const auto& [key, member] : lists) {
        const auto it = doc.find(key);
        if (it == doc.end() || !it->is_array() || it->empty()) {
            problems.push_back(file + ": \"" + key + "\" must be a list of at least one piece");
            good = false;
            continue;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& piece = (*it)[i];
            if (!piece.is_string() || piece.get<std::string>().empty()) {
                problems.push_back(file + ": \"" + key + "\" entry " + std::to_string(i) + " must be a non-empty text");
                good = false;
                continue;
            }
            (culture.*member).push_back(piece.get<std::string>());
        }
    }
    if (!good) return std::nullopt;
    return culture;
}

void ensureLoaded() {
    if (!table().loaded) NamePhonetics::load(NamePhonetics::defaultDirectory());
}

const std::string& pick(const std::vector<std::string>& list) {
    static const std::string none;
    const long long i = rt::SeededRandom::integer(0, (long long)list.size() - 1);
    return list.empty() ? none : list[std::size_t(i)];
}

// Three of a letter in a row where pieces meet read badly; keep two.
std::string tidy(const std::string& name) {
    std::string out;
    for (char c : name) {
        const std::size_t n = out.size();
        if (n >= 2 && std::tolower((unsigned char)out[n - 1]) == std::tolower((unsigned char)c) &&
            std::tolower((unsigned char)out[n - 2]) == std::tolower((unsigned char)c))
            continue;
        out.push_back(c);
    }
    return out;
}

} // namespace

std::string NamePhonetics::randomName(int gender) {
    ensureLoaded();
    const auto& cultures = table().cultures;
    static const Culture empty;
    const long long c = rt::SeededRandom::integer(0, (long long)cultures.size() - 1);
    const Culture& culture = cultures.empty() ? empty : cultures[std::size_t(c)];

    // Every piece is drawn whether it is used or not: the draw count stays fixed.
    const std::string& start = pick(culture.starts);
    const bool withMiddle = rt::SeededRandom::integer(0, 2) == 0;
    const std::string& middle = pick(culture.middles);
    const std::string& ending = pick(gender == 1 ? culture.maleEndings : culture.femaleEndings);
    const std::string& familyStart = pick(culture.familyStarts);
    const std::string& familyEnd = pick(culture.familyEnds);
    if (cultures.empty()) return {};
    return tidy(start + (withMiddle ? middle : "") + ending) + " " + tidy(familyStart + familyEnd);
}

std::vector<std::string> NamePhonetics::load(const std::string& directory) {
    Table fresh;
    fresh.loaded = true;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) fresh.problems.push_back(directory + ": cannot read the folder: " + ec.message());
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        const std::string file = path.filename().string();
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        json doc;
        try {
            doc = json::parse(buffer.str());
        } catch (const json::parse_error& e) {
            fresh.problems.push_back(file + ": not valid JSON: " + e.what());
            continue;
        }
        if (auto culture = readCulture(file, doc, fresh.problems)) fresh.cultures.push_back(std::move(*culture));
    }
    if (fresh.cultures.empty()) fresh.problems.push_back(directory + ": no sound set could be read");
    table() = std::move(fresh);
    return table().problems;
}

std::string NamePhonetics::defaultDirectory() { return rt::resourceRoot() + "/content/names"; }

std::vector<std::string> NamePhonetics::check() {
    ensureLoaded();
    return table().problems;
}

int NamePhonetics::cultureCount() {
    ensureLoaded();
    return int(table().cultures.size());
}

void NamePhonetics::unload() { table() = Table{}; }

} // namespace q2
