#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace q2 {

// The names a condition or an action may use: the conversation screen's members, a few
// helpers, and through GD and Story only the members the conversations are written against.
// The screen answers exactly these; the loader refuses any other before a chunk ever runs.
class DialogueVocabulary {
public:
    DialogueVocabulary() = delete;

    static const std::set<std::string, std::less<>>& screenNames();
    static const std::set<std::string, std::less<>>& gameNames(); // after GD.
    // The screen's members that move or end the conversation (the graph keeps goTo 0 on them).
    static const std::set<std::string, std::less<>>& movingNames();
    static const std::set<std::string, std::less<>>& endingNames();

    // What one chunk uses, read from its text without running it.
    struct Uses {
        std::vector<std::string> unknown; // problems: a name outside the vocabulary
        std::set<std::string> screen; // free names used (calls and fields)
        std::set<std::string> storyMembers; // Story.<member>
        std::vector<std::pair<std::string, int>> entryArguments; // calls and writes naming an entry
        bool endsLast = true; // every leave / GD.setMode call is the chunk's last step
    };
    static Uses scan(std::string_view chunk);
};

} // namespace q2
