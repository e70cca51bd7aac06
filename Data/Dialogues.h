#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace rt {
class ScriptState;
}

namespace q2 {

// One thing a character says and the answers the player is offered, top to bottom.
struct DialogueEntry {
    int text = 0;
    std::vector<int> responses;
};

// A condition or an action: its Lua text, compiled once into the dialogue script state.
struct DialogueLogic {
    std::string source;
    std::string name; // "<file> response <id> (if)": where errors point
    int chunk = 0; // 0: none

    explicit operator bool() const { return chunk != 0; }
};

// One answer of the player and the entry it leads to; goTo 0 leaves the screen where it is.
// `conditions` decides whether it is offered, `actions` runs when it is chosen.
struct DialogueResponse {
    int text = 0;
    int goTo = 0;
    DialogueLogic conditions;
    DialogueLogic actions;
};

// The conversation graph: character names, entries and responses, each looked up by id.
// The names are content/dialogue/characters.json (character number -> the name's text id, as
// a string of digits); every other file of that folder is a chapter. Entry and response ids
// are separate spaces. Extensions edit the same tables in the same form.
class Dialogues {
public:
    Dialogues() = delete;

    static constexpr int maxId = 999999;
    // A chunk is short story logic: this many instructions per call is far beyond any.
    static constexpr long long chunkInstructions = 200000;

    static std::map<int, std::string>& characterNames();
    static std::map<int, DialogueEntry>& entries();
    static std::map<int, DialogueResponse>& responses();

    // Null, or the empty text, for an id without a row.
    static const DialogueEntry* entry(int id);
    static const DialogueResponse* response(int id);
    static std::string characterName(int number);

    // The one state every condition and action is compiled into and runs in. A new one is made
    // when the graph loads again; the generation says which one it is.
    static rt::ScriptState& script();
    static int scriptGeneration();

    // Replaces the names with a file's rows; each problem names the file and row.
    static std::vector<std::string> load(const std::string& file);
    static std::string defaultFile();
    // Replaces the whole graph with a folder's files: characters.json and the chapters, in
    // the order of their names, each chapter's appends after all chapters are read.
    static std::vector<std::string> loadAll(const std::string& directory);
    static std::string defaultDirectory();
    // Adds one chapter to the graph as it stands ({"entries": [...], "responses": [...],
    // "append": [{"entry", "responses"}]}). Bad rows and chunks are named and left out.
    static std::vector<std::string> loadChapter(const std::string& file);

    // The graph's rules: every listed response exists and has one owner, every goTo is 0 or
    // another entry, every entry offers a response, no text serves two records, every text has
    // English, every chunk uses only the vocabulary, and answers that move or end the
    // conversation by their action have goTo 0. Each problem names its row. The shipped graph
    // also gives every response one owner that lists it once and every text one record;
    // extensions may list a response twice or add one before they list it (not `asShipped`).
    static std::vector<std::string> check(bool asShipped = true);

    // Row readers, for the chapter files and extensions. An entry row is {"text",
    // "responses"}; a response row {"text", "goTo", "if", "do"}; a name row the text id's digits
    // ("497") or the number. `name` is where the response's chunks say they come from.
    static std::optional<DialogueEntry> parseEntry(const nlohmann::json& row, std::string& error);
    static std::optional<DialogueResponse> parseResponse(const nlohmann::json& row, std::string& error,
                                                         const std::string& name = "response");
    static std::optional<std::string> parseCharacterName(const nlohmann::json& row, std::string& error);

    // Compiles a condition (an expression, or a block that returns) or an action (statements)
    // after checking its names; the message names `name` and gives Lua's reason.
    static std::optional<DialogueLogic> compile(const std::string& source, const std::string& name, bool condition,
                                                std::string& error);
};

} // namespace q2
