#include "Data/Dialogues.h"

#include "Data/ContentRows.h"
#include "Data/Texts.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

using json = nlohmann::json;

std::map<int, std::string> names;
std::map<int, DialogueEntry> entryRows;
std::map<int, DialogueResponse> responseRows;
std::string loadedName = "characters.json";
bool loaded = false;

void ensureLoaded() {
    if (loaded) return;
    auto problems = Dialogues::load(Dialogues::defaultFile());
    for (auto& p : Dialogues::check()) problems.push_back(std::move(p));
    refuseIfDamaged("the character names are", problems);
}

const RowSchema<DialogueEntry>& entryFields() {
    using E = DialogueEntry;
    static const RowSchema<E> fields{
        rows::whole("text", &E::text, 1).required(),
        rows::wholeList("responses", &E::responses, 1, Dialogues::maxId).required(),
    };
    return fields;
}

const RowSchema<DialogueResponse>& responseFields() {
    using R = DialogueResponse;
    static const RowSchema<R> fields{
        rows::whole("text", &R::text, 1).required(),
        rows::whole("goTo", &R::goTo, 0, Dialogues::maxId).required(),
    };
    return fields;
}

bool hasEnglish(int text) { return Texts::row(text).count(Texts::english) > 0; }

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

std::string Dialogues::defaultFile() { return rt::resourceRoot() + "/content/dialogue/characters.json"; }

std::vector<std::string> Dialogues::load(const std::string& file) {
    loaded = true;
    names.clear();
    loadedName = file.substr(file.find_last_of('/') + 1);
    std::vector<std::string> problems;
    const auto rowFile = readRowFile(file, loadedName, 1, maxId, problems);
    if (!rowFile) return problems;
    readRows<std::string>(
        *rowFile, parseCharacterName, [](int number, std::string name) { names[number] = std::move(name); }, problems);
    return problems;
}

std::vector<std::string> Dialogues::check() {
    ensureLoaded();
    std::vector<std::string> problems;
    auto noText = [&](const std::string& row, int text) {
        if (!hasEnglish(text)) problems.push_back(row + ": text " + std::to_string(text) + " has no English text");
    };
    for (const auto& [number, name] : names) noText("characterNames row " + std::to_string(number), std::stoi(name));
    for (const auto& [id, e] : entryRows) {
        const std::string row = "entries row " + std::to_string(id);
        noText(row, e.text);
        if (e.responses.empty()) problems.push_back(row + ": lists no response, so it has no way out");
        for (int r : e.responses)
            if (!responseRows.count(r)) problems.push_back(row + ": response " + std::to_string(r) + " does not exist");
    }
    for (const auto& [id, r] : responseRows) {
        const std::string row = "responses row " + std::to_string(id);
        noText(row, r.text);
        if (r.goTo != 0 && !entryRows.count(r.goTo))
            problems.push_back(row + ": goTo " + std::to_string(r.goTo) + " is no entry");
    }
    return problems;
}

std::optional<DialogueEntry> Dialogues::parseEntry(const json& row, std::string& error) {
    return readRow(row, entryFields(), error);
}

std::optional<DialogueResponse> Dialogues::parseResponse(const json& row, std::string& error) {
    for (const char* logic : {"conditions", "actions"})
        if (row.is_object() && row.contains(logic)) {
            error = std::string("\"") + logic +
                    "\" cannot be given: responses run no story logic until the game has its conversation screen";
            return std::nullopt;
        }
    return readRow(row, responseFields(), error);
}

std::optional<std::string> Dialogues::parseCharacterName(const json& row, std::string& error) {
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
