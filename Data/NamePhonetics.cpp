/*
 * Makes up a person's name by joining pieces drawn at random from one sound set, each set being
 * read from its own JSON file in a folder. The sets and the problems met while reading them sit in
 * one shared table, which is filled on first use, replaced by load and emptied by unload. Names
 * come from SeededRandom, so the order of the sets and the order and number of draws decide which
 * name a seed gives.
 */
#include "Data/NamePhonetics.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "Data/ContentRows.h"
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
    // True after any load, even one that found no set, so a bad folder is not read again for every
    // name.
    bool loaded = false;
    std::vector<Culture> cultures;
    std::vector<std::string> problems;
};

Table& table() {
    static Table t;
    return t;
}

// The lists every sound set must carry, and where each goes.
const RowSchema<Culture>& cultureFields() {
    static const RowSchema<Culture> fields = [] {
        RowSchema<Culture> list;
        for (const auto& [key, member] :
             std::initializer_list<std::pair<const char*, std::vector<std::string> Culture::*>>{
                 {"starts", &Culture::starts},
                 {"middles", &Culture::middles},
                 {"maleEndings", &Culture::maleEndings},
                 {"femaleEndings", &Culture::femaleEndings},
                 {"familyStarts", &Culture::familyStarts},
                 {"familyEnds", &Culture::familyEnds},
             })
            list.push_back(
                rows::texts(key, member, "a list of at least one non-empty piece", nullptr, false).required());
        return list;
    }();
    return fields;
}

std::optional<Culture> readCulture(const std::string& file, const json& doc, std::vector<std::string>& problems) {
    if (!doc.is_object()) {
        problems.push_back(file + ": the file must hold one object of lists");
        return std::nullopt;
    }
    std::string error;
    auto culture = readRow(doc, cultureFields(), error);
    if (!culture) problems.push_back(file + ": " + error);
    return culture;
}

void ensureLoaded() {
    if (!table().loaded) NamePhonetics::load(NamePhonetics::defaultDirectory());
}

const std::string& pick(const std::vector<std::string>& list) {
    static const std::string none;
    // The size is made signed before 1 is taken off, so an empty list gives -1 and not a huge
    // number.
    const long long i = rt::SeededRandom::integer(0, (long long)list.size() - 1);
    return list.empty() ? none : list[std::size_t(i)];
}

// Three of a letter in a row where pieces meet read badly; keep two. Only the letters of
// the same name from `from` on count, so the given and family names are tidied apart.
void appendTidy(std::string& out, std::size_t from, const std::string& piece) {
    for (char c : piece) {
        const std::size_t n = out.size();
        // Also keeps the two look-backs inside the string. "Ann" followed by "na" gives "Anna":
        // the first n would be the third in a row and is dropped.
        if (n >= from + 2) {
            const int lower = std::tolower((unsigned char)c);
            if (std::tolower((unsigned char)out[n - 1]) == lower && std::tolower((unsigned char)out[n - 2]) == lower)
                continue;
        }
        out.push_back(c);
    }
}

} // namespace

// Makes seven draws in a fixed order, one per statement; as arguments of a single call their order
// would be up to the compiler.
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
    // Every gender other than 1 takes the female endings.
    const std::string& ending = pick(gender == 1 ? culture.maleEndings : culture.femaleEndings);
    const std::string& familyStart = pick(culture.familyStarts);
    const std::string& familyEnd = pick(culture.familyEnds);
    // Returns only after the draws, so a table without sets asks for as many as a full one.
    if (cultures.empty()) return {};
    // One buffer: a name is built for every person, and for every one loaded from a save.
    std::string name;
    // An upper bound, since tidying only drops letters; the 1 is for the space.
    name.reserve(start.size() + middle.size() + ending.size() + 1 + familyStart.size() + familyEnd.size());
    appendTidy(name, 0, start);
    if (withMiddle) appendTidy(name, 0, middle);
    appendTidy(name, 0, ending);
    name.push_back(' ');
    // The index just after the space: in "Ann " it is 4, so the first two family letters, at 4 and
    // 5, are kept whatever they are.
    const std::size_t family = name.size();
    appendTidy(name, family, familyStart);
    appendTidy(name, family, familyEnd);
    return name;
}

std::vector<std::string> NamePhonetics::load(const std::string& directory) {
    // Filled on the side and moved in at the end, so the old sets stay in place until the new ones
    // are complete.
    Table fresh;
    fresh.loaded = true;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) fresh.problems.push_back(directory + ": cannot read the folder: " + ec.message());
    // A folder is listed in no particular order; sorting gives each set the same index, and so a
    // seed the same names, on every machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        const std::string file = path.filename().string();
        const auto doc = readContentFile(path.string(), file, fresh.problems);
        if (!doc) continue;
        // A file that does not read well costs only its own set; the others are still used.
        if (auto culture = readCulture(file, *doc, fresh.problems)) fresh.cultures.push_back(std::move(*culture));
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

// The next name, check or count then reads the default folder, even if another one had been
// loaded.
void NamePhonetics::unload() { table() = Table{}; }

} // namespace q2
