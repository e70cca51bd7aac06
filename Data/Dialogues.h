#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace q2 {

// One thing a character says and the answers the player is offered, top to bottom.
struct DialogueEntry {
    int text = 0;
    std::vector<int> responses;
};

// One answer of the player and the entry it leads to; goTo 0 leaves the screen where it is.
// Conditions and actions come with the conversation screen that runs them.
struct DialogueResponse {
    int text = 0;
    int goTo = 0;
};

// The conversation graph: character names, entries and responses, each looked up by id.
// The names are content (content/dialogue/characters.json: character number -> the name's
// text id, as a string of digits) and load on first use; entries and responses come with
// the story's conversations and from extensions. Entry and response ids are separate spaces.
class Dialogues {
public:
    Dialogues() = delete;

    static constexpr int maxId = 999999;

    static std::map<int, std::string>& characterNames();
    static std::map<int, DialogueEntry>& entries();
    static std::map<int, DialogueResponse>& responses();

    // Null, or the empty text, for an id without a row.
    static const DialogueEntry* entry(int id);
    static const DialogueResponse* response(int id);
    static std::string characterName(int number);

    // Replaces the names with a file's rows; each problem names the file and row.
    static std::vector<std::string> load(const std::string& file);
    static std::string defaultFile();

    // Links the graph cannot do without: every text id has an English text, every entry
    // lists a response and every listed response exists, every goTo is 0 or an entry.
    static std::vector<std::string> check();

    // Row readers, for the content file and extensions. An entry row is {"text", "responses"};
    // a response row {"text", "goTo"}; a name row the text id's digits ("497") or the number.
    static std::optional<DialogueEntry> parseEntry(const nlohmann::json& row, std::string& error);
    static std::optional<DialogueResponse> parseResponse(const nlohmann::json& row, std::string& error);
    static std::optional<std::string> parseCharacterName(const nlohmann::json& row, std::string& error);
};

} // namespace q2
