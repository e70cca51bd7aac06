/*
 * Checks which entry a conversation opens at. Some characters follow rules based on the caravan's
 * people, reputations and story flags; others use their stored default or, without one, their
 * first entry. Each case sets the state before opening, because the choice is made at that moment.
 * The last tests cover what opening changes in the game and what happens when the start entry does
 * not exist.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "IsoEngine/story/conversation_fixture.h"

namespace q2::testing {
namespace {

class DialogueStart : public Conversation {};

// One state of the game and the entry it must open at; given runs on a new game before the talk
// begins.
struct StartCase {
    const char* what;
    int character;
    std::function<void(GameData&, Qavrelin2MainStory&)> given;
    int entry;
};

// Adds a person with this role to the player's caravan, which is caravan 0.
void withSpecialPurpose(GameData& g, int purpose) {
    auto person = std::make_shared<Character>(CharacterSettings{});
    person->specialPurpose = purpose;
    g.Caravans[0]->addPerson(person);
}

TEST_F(DialogueStart, TheCharactersWithRulesOfTheirOwnOpenWhereTheStoryStands) {
    using S = Qavrelin2MainStory;
    // The pairs at the limits matter most: character 18 opens at 1093 with a relation of -6 but at
    // 799 with -5. For 25, reputation 7 is looked at before the army's opinion, so 1691 wins even
    // at -50.
    const StartCase cases[] = {
        {"8 after the attack, with one of Lois's people", 8,
         [](GameData& g, S& s) { s.youAttackedLois = true, withSpecialPurpose(g, 2); }, 502},
        {"8 after the attack, alone", 8, [](GameData&, S& s) { s.youAttackedLois = true; }, 498},
        {"8 otherwise", 8, [](GameData&, S&) {}, 285},
        {"18 at -6", 18, [](GameData&, S& s) { s.characterRelations[18] = -6; }, 1093},
        {"18 at -5", 18, [](GameData&, S& s) { s.characterRelations[18] = -5; }, 799},
        {"18 never met", 18, [](GameData&, S&) {}, 799},
        {"9 with the one he seeks", 9, [](GameData& g, S&) { withSpecialPurpose(g, 2); }, 1147},
        {"9 with the one he seeks, job taken", 9,
         [](GameData& g, S& s) { withSpecialPurpose(g, 2), s.youAcceptedFarnirsJob = true; }, 1148},
        {"9 otherwise", 9, [](GameData&, S& s) { s.dialogueDefaults[9] = 308; }, 308},
        {"25 with reputation 7, whatever the army thinks", 25,
         [](GameData& g, S& s) { s.specificReputations[7] = 1, g.setFactionRelations(0, 10, -50); }, 1691},
        {"25 hated by the army", 25, [](GameData& g, S&) { g.setFactionRelations(0, 10, -10); }, 1692},
        {"25 at 1622 after Nora died", 25, [](GameData&, S& s) { s.dialogueDefaults[25] = 1622, s.noraIsDead = true; },
         1624},
        {"25 at 1622", 25, [](GameData&, S& s) { s.dialogueDefaults[25] = 1622; }, 1622},
        {"1 with no row of its own", 1, [](GameData&, S&) {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each case, so that flags and people of the last one do not decide this
        // one; the driver is then rebuilt on that game.
        reset();
        driver = std::make_unique<ConversationDriver>(*game, node);
        game->setMode(1);
        c.given(*game, *game->Story);
        driver->open(c.character);
        ASSERT_FALSE(driver->ended());
        EXPECT_EQ(driver->entry(), c.entry);
        EXPECT_TRUE(logged.empty()) << logged.front();
    }
}

TEST_F(DialogueStart, AskingTheArmysOpinionRevealsIt) {
    driver->open(25);
    // Working out the start entry of character 25 looks up the relation with faction 10, and that
    // alone marks the faction as revealed.
    EXPECT_TRUE(game->revealedFactions[10]);
}

TEST_F(DialogueStart, ACharacterSpokenToGetsARelationOfZeroAndKeepsOne) {
    ASSERT_FALSE(game->Story->characterRelations.count(1));
    driver->open(1);
    // The entry in the map is created at 0 on first contact; a relation already there, such as the
    // 7 below, must not be overwritten.
    EXPECT_EQ(game->Story->characterRelations.at(1), 0);
    game->setMode(1);
    game->Story->characterRelations[1] = 7;
    driver->open(1);
    EXPECT_EQ(game->Story->characterRelations.at(1), 7);
}

// Mends: a start entry that names nothing falls back to the first one; with neither, the
// talk ends on the next frame and the log says why.
TEST_F(DialogueStart, AStaleStartEntryFallsBackAndNoneAtAllEndsTheTalk) {
    openAt(1, 1555);
    EXPECT_EQ(driver->entry(), 1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "character 1: start entry 1555 does not exist; opening at its first entry 1");

    game->setMode(1);
    logged.clear();
    driver->open(35); // no entry of the fixture is 35's
    ASSERT_FALSE(driver->ended());
    EXPECT_TRUE(driver->offered().empty());
    // The talk is not ended while it is still being opened: it stands empty for a moment and
    // leaves on the next frame.
    driver->frames(1);
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(game->mode, GameData::travelMode);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "character 35: no start entry exists (1759); the talk ends");
}

} // namespace
} // namespace q2::testing
