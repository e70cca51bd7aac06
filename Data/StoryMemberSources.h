#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace q2 {

// Where the game's rules name a story member only by what sets it (a numbered event, a
// conversation response, a quest, a squad coming home), this table gives the member that
// means it, so the map, the screen switch, the loader and the story all use one name.
struct StoryMemberSource {
    enum class By : std::uint8_t {
        Event, // number: the story event
        Response, // number: the conversation response
        QuestAccepted, // number: the quest
        QuestCompleted,
        GroupCameBack, // number: the special purpose of the story group that came home
        BattleAgainst, // number: the special purpose of the opponent at the start of a battle
        PersonDied, // number: the special purpose of the person
        TownArrival, // number: the town the player's caravan reaches
        ReturnToMap, // number: the town the player's caravan is over on returning to the map
        Conversation, // number 0: set in a conversation, told by its role
    };
    By by;
    int number;
    std::string_view role; // what happened, in a few words
    std::string_view member;

    static std::span<const StoryMemberSource> all();
    // The member set by that source; empty when the table has no such row.
    static std::string_view memberSetBy(By by, int number);
};

} // namespace q2
