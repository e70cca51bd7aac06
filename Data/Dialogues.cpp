/*
 * Loads the dialogue graph from a directory of JSON files into tables shared by all callers, and
 * compiles the Lua chunks its responses carry. The accessors load the default directory on first
 * use and throw when that reports a problem; the loaders themselves return their problems as
 * texts. loadAll reads the characters, replaces the script state, reads the chapters in name order
 * and last applies the answers that chapters add to other chapters' entries. Each response goes
 * through readRow, and its chunks then through DialogueVocabulary::scan and the script compiler.
 */
#include "Data/Dialogues.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "Data/ContentRows.h"
#include "Data/DialogueVocabulary.h"
#include "Data/Texts.h"
#include "platform/core/Paths.h"
#include "platform/script/ScriptState.h"

namespace q2 {

namespace {

using json = nlohmann::json;

// The values are text ids written as digits, such as "497", not names ready to show.
std::map<int, std::string> names;
std::map<int, DialogueEntry> entryRows;
std::map<int, DialogueResponse> responseRows;
std::unique_ptr<rt::ScriptState> state;
int generation = 0;
bool loaded = false;

void ensureLoaded() {
    // loadAll sets loaded before it reads anything, so an accessor used during loading or checking
    // returns at once instead of starting a second load.
    if (loaded) return;
    auto problems = Dialogues::loadAll(Dialogues::defaultDirectory());
    for (auto& p : Dialogues::check()) problems.push_back(std::move(p));
    refuseIfDamaged("the dialogue graph is", problems);
}

// Chunks compiled so far belong to the state replaced here, so a caller must also drop the
// responses that hold them, as loadAll does.
void newState() {
    rt::ScriptLimits limits;
    limits.instructions = Dialogues::chunkInstructions;
    state = std::make_unique<rt::ScriptState>(limits);
    ++generation;
}

const RowSchema<DialogueEntry>& entryFields() {
    using E = DialogueEntry;
    static const RowSchema<E> fields{
        rows::whole("text", &E::text, 1).required(),
        rows::wholeList("responses", &E::responses, 1, Dialogues::maxId).required(),
    };
    return fields;
}

// The chunks are read as texts here and compiled once the row is whole.
struct ResponseRow {
    DialogueResponse response;
    std::string conditions, actions;
};

const RowSchema<ResponseRow>& responseFields() {
    using R = ResponseRow;
    // The two chunk readers assign and test in one step. An empty text is refused, so an empty
    // string in a row that read well means the key was absent, and parseResponse relies on that.
    static const RowSchema<R> fields{
        rows::custom<R>(
            "text", "a whole number above 0",
            [](R& r, const json& v) { return rows::wholeValue(v, 1, int(rows::wholeLimit), r.response.text); })
            .required(),
        rows::custom<R>("goTo", "a whole number from 0 to 999999",
                        [](R& r, const json& v) { return rows::wholeValue(v, 0, Dialogues::maxId, r.response.goTo); })
            .required(),
        rows::custom<R>(
            "if", "a Lua condition as text",
            [](R& r, const json& v) { return v.is_string() && !(r.conditions = v.get<std::string>()).empty(); }),
        rows::custom<R>(
            "do", "Lua statements as text",
            [](R& r, const json& v) { return v.is_string() && !(r.actions = v.get<std::string>()).empty(); }),
    };
    return fields;
}

std::string fileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A chapter's rows carry their id; the row reader reads the rest.
std::optional<int> rowId(const json& row, json& rest, std::string& error) {
    int id = 0;
    if (!row.is_object() || !row.contains("id") || !rows::wholeValue(row["id"], 1, Dialogues::maxId, id)) {
        error = "missing or bad \"id\" (expected a whole number from 1 to 999999)";
        return std::nullopt;
    }
    // The schemas do not list "id" and readRow refuses keys it does not know, so the id is taken
    // out of a copy of the row.
    rest = row;
    rest.erase("id");
    return id;
}

template <class Put>
void readList(const json& doc, const char* key, const std::string& file, const char* what, Put put,
              std::vector<std::string>& problems) {
    if (!doc.contains(key)) return;
    if (!doc[key].is_array()) {
        problems.push_back(file + ": \"" + key + "\" is not a list");
        return;
    }
    std::size_t position = 0;
    for (const json& row : doc[key]) {
        ++position;
        json rest;
        std::string error;
        const auto id = rowId(row, rest, error);
        const std::string where =
            id ? file + " " + what + " " + std::to_string(*id) : file + " " + what + " #" + std::to_string(position);
        if (id) put(*id, rest, where, error);
        // A chunk's own message already says where it is.
        if (!error.empty()) problems.push_back(error.rfind(where, 0) == 0 ? error : where + ": " + error);
    }
}

// Each pair is a chapter's file name, for messages, and its append list. While deferAppends is set
// they wait here, because the target entry may stand in a chapter that is read later.
std::vector<std::pair<std::string, json>> pendingAppends;
bool deferAppends = false;

// Answers a chapter adds to other chapters' entries, in file order once all are read.
void applyAppends(std::vector<std::string>& problems) {
    for (const auto& [file, appends] : pendingAppends) {
        std::size_t position = 0;
        for (const json& row : appends) {
            const std::string where = file + " append #" + std::to_string(++position);
            int target = 0;
            std::vector<int> added;
            const bool good =
                row.is_object() && row.size() == 2 && row.contains("entry") && row.contains("responses") &&
                rows::wholeValue(row["entry"], 1, Dialogues::maxId, target) && row["responses"].is_array();
            // A row of the wrong shape is swapped for an empty list, as a key that is absent from
            // a const document must not be read.
            for (const json& r : good ? row["responses"] : json::array()) {
                // An id that does not read is left out, which makes added shorter than the list,
                // and the size test below then refuses the whole row. With [5, "x", 7] added holds
                // 2 of 3 ids and nothing is appended.
                int id = 0;
                if (rows::wholeValue(r, 1, Dialogues::maxId, id)) added.push_back(id);
            }
            // The target is looked up with count before [] is used, because [] would create an
            // empty entry for an unknown id.
            if (!good || added.size() != row["responses"].size())
                problems.push_back(where + ": expected {\"entry\": id, \"responses\": [ids]}");
            else if (!entryRows.count(target))
                problems.push_back(where + ": entry " + std::to_string(target) + " does not exist");
            else entryRows[target].responses.insert(entryRows[target].responses.end(), added.begin(), added.end());
        }
    }
    pendingAppends.clear();
}

} // namespace

std::map<int, std::string>& Dialogues::characterNames() {
    ensureLoaded();
    return names;
}

std::map<int, DialogueEntry>& Dialogues::entries() {
    ensureLoaded();
    return entryRows;
}

std::map<int, DialogueResponse>& Dialogues::responses() {
    ensureLoaded();
    return responseRows;
}

// The pointer leads into the shared table and dangles once loadAll clears it. An unknown id gives
// null.
const DialogueEntry* Dialogues::entry(int id) {
    const auto& table = entries();
    const auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

const DialogueResponse* Dialogues::response(int id) {
    const auto& table = responses();
    const auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

std::string Dialogues::characterName(int number) {
    const auto& table = characterNames();
    const auto it = table.find(number);
    return it == table.end() ? std::string() : it->second;
}

rt::ScriptState& Dialogues::script() {
    if (!state) newState();
    return *state;
}

int Dialogues::scriptGeneration() {
    script();
    return generation;
}

std::string Dialogues::defaultFile() { return defaultDirectory() + "/characters.json"; }

std::string Dialogues::defaultDirectory() { return rt::resourceRoot() + "/content/dialogue"; }

std::vector<std::string> Dialogues::load(const std::string& file) {
    // Set whatever the result, so an explicit load, even one that fails, keeps the accessors from
    // loading the default directory over it.
    loaded = true;
    names.clear();
    const std::string name = fileName(file);
    std::vector<std::string> problems;
    const auto rowFile = readRowFile(file, name, 1, maxId, problems);
    if (!rowFile) return problems;
    readRows<std::string>(
        *rowFile, parseCharacterName, [](int number, std::string text) { names[number] = std::move(text); }, problems);
    return problems;
}

std::vector<std::string> Dialogues::loadAll(const std::string& directory) {
    auto problems = load(directory + "/characters.json");
    // The old responses go together with the state their chunks were compiled in, and the new
    // state has to be in place before the chapters are read, as they compile into it.
    entryRows.clear();
    responseRows.clear();
    newState();
    std::vector<std::string> chapters;
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(directory, ec))
        if (file.path().extension() == ".json" && file.path().filename() != "characters.json")
            chapters.push_back(file.path().string());
    // A directory listing has no set order. Sorting makes the problems, and the answers appended
    // to an entry, come in the same order on every machine.
    std::sort(chapters.begin(), chapters.end());
    deferAppends = true;
    for (const auto& chapter : chapters)
        for (auto& p : loadChapter(chapter)) problems.push_back(std::move(p));
    deferAppends = false;
    applyAppends(problems);
    return problems;
}

std::vector<std::string> Dialogues::loadChapter(const std::string& path) {
    loaded = true;
    const std::string file = fileName(path);
    std::vector<std::string> problems;
    const auto doc = readContentFile(path, file, problems);
    if (!doc) return problems;
    if (!doc->is_object()) return {file + ": a chapter is an object of \"entries\", \"responses\" and \"append\""};
    for (const auto& [key, value] : doc->items())
        if (key != "//" && key != "entries" && key != "responses" && key != "append")
            problems.push_back(file + ": unknown key \"" + key + "\"");
    readList(
        *doc, "entries", file, "entry",
        [](int id, const json& row, const std::string&, std::string& error) {
            // The tables are shared by all chapters, so this also catches an id already used in
            // another chapter. The row read first stays.
            if (entryRows.count(id)) error = "entry " + std::to_string(id) + " is written twice";
            else if (auto e = parseEntry(row, error)) entryRows[id] = std::move(*e);
        },
        problems);
    readList(
        *doc, "responses", file, "response",
        [](int id, const json& row, const std::string& where, std::string& error) {
            if (responseRows.count(id)) error = "response " + std::to_string(id) + " is written twice";
            else if (auto r = parseResponse(row, error, where)) responseRows[id] = std::move(*r);
        },
        problems);
    if (doc->contains("append")) {
        if (!(*doc)["append"].is_array()) problems.push_back(file + ": \"append\" is not a list");
        else pendingAppends.emplace_back(file, (*doc)["append"]);
    }
    // A chapter loaded on its own applies its appends at once, so their target entries must be
    // loaded already or stand in the same chapter.
    if (!deferAppends) applyAppends(problems);
    return problems;
}

std::optional<DialogueLogic> Dialogues::compile(const std::string& source, const std::string& name, bool condition,
                                                std::string& error) {
    const std::string chunkName = name + (condition ? " (if)" : " (do)");
    const auto uses = DialogueVocabulary::scan(source);
    if (!uses.unknown.empty()) {
        error = chunkName + ": " + uses.unknown.front();
        return std::nullopt;
    }
    // A condition is an expression, or a block that says what it returns; a failure is told in
    // the form the text looks written in.
    rt::Result<int> compiled = rt::Result<int>::failure("");
    // The condition "max(1, 2) > 1" compiles with "return" put before it. A block such as "local n
    // = 1 return n > 0" fails in that form and compiles on the second try, as it stands.
    if (condition) compiled = script().compile("return " + source, chunkName);
    if (!compiled) {
        // Kept because the second try overwrites compiled, and the choice of message below needs
        // both errors.
        const std::string asExpression = compiled.error;
        compiled = script().compile(source, chunkName);
        if (!compiled) {
            const std::size_t first = source.find_first_not_of(" \t");
            // Six characters are enough for the longest keywords in the list, repeat and return. A
            // condition that spans lines or begins like a statement gets the block's error, any
            // other the expression's.
            const std::string word = source.substr(first == std::string::npos ? 0 : first, 6);
            bool block = !condition || source.find('\n') != std::string::npos;
            for (const char* keyword : {"local", "if", "for", "while", "repeat", "return", "do"})
                block = block || word.rfind(keyword, 0) == 0;
            error = block ? compiled.error : asExpression;
            return std::nullopt;
        }
    }
    return DialogueLogic{source, chunkName, compiled.value};
}

std::optional<DialogueEntry> Dialogues::parseEntry(const json& row, std::string& error) {
    return readRow(row, entryFields(), error);
}

std::optional<DialogueResponse> Dialogues::parseResponse(const json& row, std::string& error, const std::string& name) {
    auto read = readRow(row, responseFields(), error);
    if (!read) return std::nullopt;
    DialogueResponse& r = read->response;
    if (!read->conditions.empty()) {
        auto logic = compile(read->conditions, name, true, error);
        if (!logic) return std::nullopt;
        r.conditions = std::move(*logic);
    }
    if (!read->actions.empty()) {
        auto logic = compile(read->actions, name, false, error);
        if (!logic) return std::nullopt;
        r.actions = std::move(*logic);
    }
    // r is a reference into read, so without the move the return would copy the response and its
    // chunk texts.
    return std::move(r);
}

std::optional<std::string> Dialogues::parseCharacterName(const json& row, std::string& error) {
    // Zero stands for "no number": a failed read leaves text alone, and good ids begin at 1. Both
    // "497" and 497 give "497", while "0497" ends in the error.
    int text = 0;
    if (row.is_string()) {
        if (const auto number = rows::rowNumber(row.get<std::string>(), 1, int(rows::wholeLimit))) text = *number;
    } else {
        rows::wholeValue(row, 1, int(rows::wholeLimit), text);
    }
    if (text < 1) {
        error = "bad name " + rows::quoted(row) + " (expected a text id, as digits like \"497\")";
        return std::nullopt;
    }
    return std::to_string(text);
}

} // namespace q2
