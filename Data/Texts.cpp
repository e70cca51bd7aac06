/*
 * Resolves text ids to strings from JSON files that are read piece by piece into one table per
 * language. Lookups go through a single search that loads what it needs, tries the requested
 * language and then English, and hands back an entry from which the public methods pick the text,
 * its female variant or its short form. All of them share one state object, which also records how
 * much of each language has been read and which problems turned up. Methods that list, check or
 * edit whole rows first read every language completely, since a partly read table would give
 * incomplete answers or be filled again later.
 */
#include "Data/Texts.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/Paths.h"
#include "platform/serial/JsonReader.h"

namespace q2 {

// Read afresh on each lookup, so a change takes effect with the next fetch; the tables of
// languages already read are kept.
int Texts::language = Texts::english;
bool Texts::useSystemFonts = false;
std::string Texts::systemFontName;
int Texts::playerGender = 0;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Entry = Texts::Entry;

// Everything that loading fills in. The tables hold only what has been read so far, so an id
// absent from them is not proof that no file has it; go through find or read all languages first.
struct State {
    bool loaded = false;
    bool report = false; // problems of languages read later go to the log too
    fs::path root;
    std::map<int, std::map<int, Entry>> tables; // language -> id -> entry
    std::map<int, std::string> folders; // language -> folder name
    std::map<int, int> read; // language -> the halves of it read so far (Half)
    std::vector<std::string> problems;
};

State& state() {
    static State s;
    return s;
}

// load marks the state as loaded, even when it finds problems, so this runs it once until the next
// unload. Reporting is switched on only afterwards, because the problems of the load itself are
// printed here. After a direct call of Texts::load it stays off, and later problems are only
// collected for check.
void ensureLoaded() {
    State& s = state();
    if (s.loaded) return;
    for (const std::string& problem : Texts::load(Texts::defaultDirectory())) std::cerr << "texts: " << problem << '\n';
    s.report = true;
}

// A language is read in two halves, each on the first text that needs it: the screens' texts,
// then the conversations' lines (the dialogue_*.json files, two thirds of the bytes). Ten
// languages of the whole story are 4 MB of JSON, which the start-up should not wait for.
enum Half { screens = 1, conversations = 2 };

void loadLanguageFolder(int language, const fs::path& folder, std::vector<std::string>& problems, Half part);

// Brings a language up to the given half, reading only what is not read yet. With read at 1 and
// conversations (2) asked for, from is 2 and one half is loaded; with read at 0 both are, screens
// first.
void ensureLanguage(int language, Half part) {
    State& s = state();
    int& read = s.read[language];
    if (read >= part) return;
    const int from = read + 1;
    // Marked before the folder is looked up, so a language without a folder, or with bad files, is
    // tried once and not on every fetch.
    read = part;
    const auto folder = s.folders.find(language);
    if (folder == s.folders.end()) return;
    std::vector<std::string> problems;
    for (int p = from; p <= part; ++p) loadLanguageFolder(language, s.root / folder->second, problems, Half(p));
    for (const std::string& problem : problems) {
        if (s.report) std::cerr << "texts: " << problem << '\n';
        s.problems.push_back(problem);
    }
}

void ensureAllLanguages() {
    ensureLoaded();
    std::vector<int> languages;
    for (const auto& [lang, folder] : state().folders) languages.push_back(lang);
    for (int lang : languages) ensureLanguage(lang, conversations);
}

std::string where(const std::string& file, int line) { return line > 0 ? file + ":" + std::to_string(line) : file; }

// The line of each top-level key of a file (where it is first written).
using KeyLines = std::map<std::string, int, std::less<>>;

int lineOf(const KeyLines& lines, const std::string& key) {
    const auto it = lines.find(key);
    return it == lines.end() ? 0 : it->second;
}

bool readFile(const std::string& path, std::string& content) {
    auto text = rt::readTextFile(path, rt::JsonLimits{}.maxBytes);
    if (!text) return false;
    content = std::move(text.value);
    return true;
}

// Parses one JSON object and notes where its keys stand, in one pass over the text, and
// which are written twice (the library keeps the last one silently). False, with the
// problem noted, when the file is no JSON object.
bool parseObject(const std::string& file, const std::string& content, json& out, KeyLines& lines,
                 std::vector<std::string>& problems) {
    auto parsed = rt::parseJson(content);
    if (!parsed) {
        problems.push_back(file + ": " + parsed.error);
        return false;
    }
    out = std::move(parsed.value);
    if (!out.is_object()) {
        problems.push_back(file + ": the file must hold one object of id -> text");
        return false;
    }
    // Only keys at depth 1 are ids; the text, female and abbr keys inside an entry lie deeper and
    // may recur freely.
    for (const auto& key : rt::jsonKeys(content)) {
        if (key.depth != 1) continue;
        if (key.occurrence == 1) lines.emplace(key.name, key.line);
        else
            problems.push_back(where(file, key.line) + ": \"" + key.name +
                               "\" is written more than once; the last one counts");
    }
    return true;
}

// At most nine digits, so the largest value is 999999999 and std::stoi can't overflow a 32-bit
// int. Signs and blanks are refused, leading zeros are not: "007" becomes id 7.
bool isWholeNumber(const std::string& key) {
    return !key.empty() && key.size() < 10 &&
           std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The entry is written only once the whole value has passed, so a refused value leaves it as it
// was. A misspelt key is an error and costs the text, rather than a variant being dropped
// unnoticed.
bool readEntry(const json& value, Entry& entry, std::string& problem) {
    if (value.is_string()) {
        entry.text = value.get<std::string>();
        return true;
    }
    if (!value.is_object()) {
        problem = "a text must be a string or an object with \"text\"";
        return false;
    }
    for (const auto& [key, field] : value.items()) {
        if (key != "text" && key != "female" && key != "abbr") {
            problem = "unknown key \"" + key + "\" (expected text, female, abbr)";
            return false;
        }
        if (!field.is_string()) {
            problem = "\"" + key + "\" must be a string";
            return false;
        }
    }
    if (!value.contains("text")) {
        problem = "\"text\" is missing";
        return false;
    }
    entry.text = value["text"].get<std::string>();
    entry.female = value.value("female", std::string());
    entry.abbr = value.value("abbr", std::string());
    return true;
}

// Merges one half of a folder's files into the language's table. A bad file or entry is noted and
// skipped, and reading goes on with the next. A missing folder is reported for the screens half
// only, so that the second half doesn't repeat it.
void loadLanguageFolder(int language, const fs::path& folder, std::vector<std::string>& problems, Half part) {
    State& s = state();
    std::map<int, Entry>& table = s.tables[language];
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        if (part == screens)
            problems.push_back(folder.string() + ": missing texts folder of language " + std::to_string(language));
        return;
    }
    std::vector<fs::path> files;
    // A file is taken when "its name starts with dialogue_" and "conversations are wanted" are
    // both true or both false, so each .json file belongs to exactly one half.
    for (const auto& item : fs::directory_iterator(folder, error))
        if (item.is_regular_file() && item.path().extension() == ".json" &&
            (item.path().filename().string().rfind("dialogue_", 0) == 0) == (part == conversations))
            files.push_back(item.path());
    // Directory order is unspecified, and the first file to define an id wins below; sorting makes
    // the winner the same on every run.
    std::sort(files.begin(), files.end());

    for (const fs::path& path : files) {
        const std::string file = path.string();
        std::string content;
        json root;
        KeyLines lines;
        if (!readFile(file, content)) {
            problems.push_back(file + ": cannot be read");
            continue;
        }
        if (!parseObject(file, content, root, lines, problems)) continue;
        for (const auto& [key, value] : root.items()) {
            if (key == "//") continue;
            const int line = lineOf(lines, key);
            if (!isWholeNumber(key)) {
                problems.push_back(where(file, line) + ": \"" + key + "\" is not a text id");
                continue;
            }
            Entry entry;
            std::string problem;
            if (!readEntry(value, entry, problem)) {
                problems.push_back(where(file, line) + ": text " + key + ": " + problem);
                continue;
            }
            entry.file = file;
            entry.line = line;
            const int id = std::stoi(key);
            // emplace keeps the entry already there, so the later file loses. The table is shared
            // by both halves, so a screens text also wins over a conversation line with the same
            // id.
            auto [it, added] = table.emplace(id, entry);
            if (!added)
                problems.push_back("text " + key + " is in both " + where(it->second.file, it->second.line) + " and " +
                                   where(file, line));
        }
    }
}

// An id missing from the requested language makes both its halves load before English is tried.
// The pointer leads into a map node: loading further texts leaves it valid, but setRow for that id
// or unload ends it.
const Entry* find(int language, int id) {
    ensureLoaded();
    const State& s = state();
    for (int lang : {language, Texts::english})
        for (Half part : {screens, conversations}) {
            ensureLanguage(lang, part);
            auto table = s.tables.find(lang);
            if (table == s.tables.end()) continue;
            auto entry = table->second.find(id);
            if (entry != table->second.end()) return &entry->second;
        }
    return nullptr;
}

std::string missing(int id) { return "#" + std::to_string(id); }

// At most `count` UTF-8 code points, without blanks left hanging at the end.
std::string cut(const std::string& text, int count) {
    std::size_t i = 0;
    for (int seen = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character; any other byte starts one. Cutting
        // "Größe" to 3 stops at the ß, after four bytes, and gives "Grö" without splitting a
        // character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) break;
            ++seen;
        }
    }
    std::string out = text.substr(0, i);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The "@word@" placeholders of a text.
std::multiset<std::string> placeholders(const std::string& text) {
    // A multiset, so that repeats count: a translation using "@name@" once differs from an
    // original using it twice.
    std::multiset<std::string> found;
    for (std::size_t at = text.find('@'); at != std::string::npos;) {
        std::size_t end = at + 1;
        while (end < text.size() && isWordCharacter(text[end])) ++end;
        // At least one word character is needed between the signs. After a hit the search goes on
        // behind the closing sign, so "@a@b@" yields only "@a@". After a miss the next sign may
        // open a placeholder: "@@x@" yields "@x@".
        if (end < text.size() && text[end] == '@' && end > at + 1) {
            found.insert(text.substr(at, end - at + 1));
            at = text.find('@', end + 1);
        } else {
            at = text.find('@', at + 1);
        }
    }
    return found;
}

} // namespace

std::string Texts::fetch(int id) { return fetch(id, 0, 0); }

// Only an effective gender of 2 picks the female variant, and only if the entry has one. When the
// entry came from the English fallback, its variants are the English ones. The "#id" marker is
// never cut.
std::string Texts::fetch(int id, int gender, int maxLength) {
    const Entry* entry = find(language, id);
    if (!entry) return missing(id);
    const int effectiveGender = gender != 0 ? gender : playerGender;
    const std::string& text = effectiveGender == 2 && !entry->female.empty() ? entry->female : entry->text;
    return maxLength > 0 ? cut(text, maxLength) : text;
}

std::string Texts::fetchIn(int inLanguage, int id) {
    const Entry* entry = find(inLanguage, id);
    return entry ? entry->text : missing(id);
}

// An entry without a short form gives its own full text; the English short form is not consulted.
std::string Texts::abbreviation(int id) {
    const Entry* entry = find(language, id);
    if (!entry) return missing(id);
    return entry->abbr.empty() ? entry->text : entry->abbr;
}

// Also true when only English has the text, because the search falls back.
bool Texts::has(int id) { return find(language, id) != nullptr; }

bool Texts::hasEnglish(int id) { return find(english, id) != nullptr; }

std::string Texts::replace(const std::string& text, const std::string& placeholder, const std::string& value) {
    // An empty placeholder would be found at position 0 and the value put in front of the text, so
    // it counts as not found.
    const std::size_t at = placeholder.empty() ? std::string::npos : text.find(placeholder);
    if (at == std::string::npos) return text;
    std::string out = text;
    out.replace(at, placeholder.size(), value);
    return out;
}

std::vector<std::string> Texts::load(const std::string& directory) {
    unload();
    State& s = state();
    s.loaded = true;
    std::vector<std::string> problems;

    const fs::path root(directory);
    const std::string languagesFile = (root / "languages.json").string();
    std::string content;
    json languages;
    KeyLines lines;
    if (!readFile(languagesFile, content)) {
        problems.push_back(languagesFile + ": cannot be read");
    } else if (parseObject(languagesFile, content, languages, lines, problems)) {
        for (const auto& [key, value] : languages.items()) {
            if (key == "//") continue;
            if (!isWholeNumber(key) || !value.is_string() || value.get<std::string>().empty()) {
                problems.push_back(where(languagesFile, lineOf(lines, key)) +
                                   ": expected a language number and its folder name");
                continue;
            }
            s.folders[std::stoi(key)] = value.get<std::string>();
        }
    }
    // English must have a folder because every lookup falls back to it. This also covers an
    // unreadable languages.json.
    if (!s.folders.count(english)) {
        problems.push_back(languagesFile + ": language 1 (English) has no folder; using \"en\"");
        s.folders[english] = "en";
    }
    s.root = root;
    // English's screens now, everything else on its first text; a missing folder is told at once.
    for (const auto& [lang, folder] : s.folders) {
        std::error_code error;
        if (lang == english) {
            // Read directly instead of through ensureLanguage, which would put the problems into
            // the state, where the assignment below would overwrite them; this way they reach the
            // returned list.
            s.read[lang] = screens;
            loadLanguageFolder(lang, root / folder, problems, screens);
        } else if (!fs::is_directory(root / folder, error)) {
            // Marked as fully read, so later lookups neither try the folder again nor report it
            // twice.
            s.read[lang] = conversations;
            problems.push_back((root / folder).string() + ": missing texts folder of language " + std::to_string(lang));
        }
    }

    s.problems = problems;
    return problems;
}

std::string Texts::defaultDirectory() { return rt::resourceRoot() + "/content/texts"; }

std::vector<std::string> Texts::check() {
    // Must come before the problems are copied, since reading the remaining halves adds to them.
    ensureAllLanguages();
    const State& s = state();
    std::vector<std::string> problems = s.problems;
    const auto englishTable = s.tables.find(english);
    static const std::map<int, Entry> none;
    const std::map<int, Entry>& base = englishTable == s.tables.end() ? none : englishTable->second;

    for (const auto& [lang, table] : s.tables) {
        for (const auto& [id, entry] : table) {
            const std::string at = where(entry.file, entry.line) + ": text " + std::to_string(id);
            if (entry.text.empty()) problems.push_back(at + " is empty");
            const auto own = placeholders(entry.text);
            if (!entry.female.empty() && placeholders(entry.female) != own)
                problems.push_back(at + ": the female variant has other placeholders than the text");
            if (lang == english) continue;
            auto original = base.find(id);
            if (original == base.end()) problems.push_back(at + " has no English original");
            else if (placeholders(original->second.text) != own)
                problems.push_back(at + ": placeholders differ from the English text");
        }
    }
    return problems;
}

Texts::Row Texts::row(int id) {
    ensureAllLanguages();
    Row row;
    for (const auto& [lang, table] : state().tables)
        if (const auto it = table.find(id); it != table.end()) row.emplace(lang, it->second);
    return row;
}

std::vector<int> Texts::ids() {
    ensureAllLanguages();
    std::set<int> all;
    for (const auto& [lang, table] : state().tables)
        for (const auto& [id, entry] : table) all.insert(id);
    return {all.begin(), all.end()};
}

void Texts::loadEveryLanguage() { ensureAllLanguages(); }

// Every file has to be read first: a half read later would put the file's entry back for an id
// erased here. The id is removed from all languages before the row goes in, so a language the row
// lacks falls back to English.
void Texts::setRow(int id, const Row& row) {
    ensureAllLanguages();
    for (auto& [lang, table] : state().tables) table.erase(id);
    for (const auto& [lang, entry] : row) state().tables[lang][id] = entry;
}

// The current language, gender and font settings are kept. The root folder stays too, but load
// sets it anew before anything is read from it.
void Texts::unload() {
    State& s = state();
    s.loaded = false;
    s.report = false;
    s.tables.clear();
    s.folders.clear();
    s.read.clear();
    s.problems.clear();
}

} // namespace q2
