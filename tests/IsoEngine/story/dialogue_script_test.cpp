/*
 * Checks the Lua conditions and actions attached to responses: when they run, what they can read
 * and write, and how their errors are reported. A chunk is compiled first, which refuses bad
 * syntax and unknown names; it then runs against the open conversation, where a bad value or a
 * forbidden use stops it. Errors at run time go to the log and the conversation carries on, while
 * errors at load come back as a list of problems. Several tests compile an action, put it into a
 * shared response and choose that response.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Data/Texts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/StoryRecorder.h"
#include "IsoEngine/story/conversation_fixture.h"

namespace q2::testing {
namespace {

class DialogueScript : public Conversation {
protected:
    int callsOf(StoryCall::Kind kind, int number) {
        int n = 0;
        // The comparison adds 1 for a matching call and 0 for another.
        for (const auto& c : game->storyInterface.recordedCalls()) n += c.kind == kind && c.number == number;
        return n;
    }
};

TEST_F(DialogueScript, ZeroAndAMissingStackHideAnAnswerAsFalseAndNothingDo) {
    player->addCargo(5, 10);
    openAt(1, 20);
    // true, 1, -1 and a found stack offer; 0, false, nil, no stack and no return hide.
    EXPECT_EQ(driver->offered(), (std::vector<int>{300, 301, 302, 306, 320}));
    // Hiding through 0, nil or a missing return is an ordinary result, so nothing may be logged
    // for it.
    EXPECT_TRUE(logged.empty());
}

TEST_F(DialogueScript, ConditionsRunLastToFirstAtEveryDrawingWithTheirEffects) {
    openAt(1, 21);
    // The stage works as a trace of the order: the digits read 3, 2, 1 because the last condition
    // runs first. A second drawing appends the same three and gives 321321.
    EXPECT_EQ(game->Story->qgMissionStage, 321);
    EXPECT_EQ(callsOf(StoryCall::Kind::FailQuest, 7), 1);
    talk().refresh();
    EXPECT_EQ(game->Story->qgMissionStage, 321321);
    EXPECT_EQ(callsOf(StoryCall::Kind::FailQuest, 7), 2);
}

TEST_F(DialogueScript, AFailingConditionHidesAndAFailingActionStopsButGoToStands) {
    openAt(1, 22);
    EXPECT_EQ(driver->offered(), (std::vector<int>{341, 342}));
    ASSERT_EQ(logged.size(), 1u);
    // An endless condition is cut off by the instruction budget and counts as false, so its answer
    // is left out and the other two are still offered.
    EXPECT_EQ(logged[0], "fixture.json response 340 (if): out of instruction budget (200000 instructions)");
    logged.clear();
    driver->choose(341);
    // What the action did before its failing second line stays done; what follows is not run. The
    // goTo is still followed, to entry 3.
    EXPECT_TRUE(game->Story->metLois);
    EXPECT_FALSE(game->Story->freedOlaf);
    EXPECT_EQ(driver->entry(), 3);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "fixture.json response 341 (do):2: 'GD.Time' cannot be written");
}

// Mend: an action that goes on after leave is stopped at its first touch of the screen.
TEST_F(DialogueScript, TouchingTheScreenAfterLeaveRaisesAndStops) {
    std::string error;
    auto logic = Dialogues::compile("leave()\nStory.freedOlaf = true", "test response", false, error);
    ASSERT_TRUE(logic) << error;
    // Replaced before the entry is opened, so that the press runs this action.
    Dialogues::responses()[11].actions = *logic;
    openAt(1, 3);
    driver->choose(11);
    EXPECT_TRUE(driver->ended());
    EXPECT_FALSE(game->Story->freedOlaf);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "test response (do):2: the conversation has ended: nothing of its screen may be used");
}

TEST_F(DialogueScript, TheStoryRecordReadsAndWritesByDeclaredMembersAndMapsByNumber) {
    std::string error;
    // Each statement tries one way of reaching the game. The two tests in the if hold because a
    // number not yet in a map reads as 0 and a time that is not set reads as nil.
    auto logic = Dialogues::compile(
        "Story.KukulsPriceForContact = Story.KukulsPriceForContact + 2\n"
        "Story.characterRelations[12] = Story.characterRelations[12] + 5\n"
        "Story.dialogueDefaults[14] = 561\n"
        "if Story.specificReputations[9] == 0 and Story.meetLoisTime == nil then Story.tribeFound = true end\n"
        "Story.bombSetAt = GD.Time\n"
        "Story.sigurdSaidHeWouldLeave = GD.Time Story.sigurdSaidHeWouldLeave = nil\n"
        "GD.Caravans[0].money = max(GD.Caravans[0].money, 40) + roundHalfUp(2.5)\n"
        "Story.qgMissionAmount = MathFunctions.random(3, 3) + CalcDistance(0, 0, 3, 4) + min(1, 2)\n"
        "Story.wfmDeliverCharacterName = characterNames[37]\n"
        "GD.cameFromMode = 4\n"
        "setCurrentDefault(3) affectCurrentRelationship(-2) leave()",
        "test response", false, error);
    ASSERT_TRUE(logic) << error;
    Dialogues::responses()[11].actions = *logic;
    game->setMode(4, 0, 1);
    openAt(1, 3);
    driver->choose(11);
    EXPECT_TRUE(logged.empty()) << logged.front();
    const auto& s = *game->Story;
    EXPECT_EQ(s.KukulsPriceForContact, 2);
    EXPECT_EQ(s.characterRelations.at(12), 5);
    EXPECT_EQ(s.dialogueDefaults.at(14), 561);
    EXPECT_TRUE(s.tribeFound);
    EXPECT_EQ(s.bombSetAt, game->Time);
    // Writing nil to a time stores NaN, the same state that reads back as nil.
    EXPECT_TRUE(std::isnan(s.sigurdSaidHeWouldLeave));
    // At most 40 to start with, the money is raised to 40 by max, and roundHalfUp(2.5) adds 3.
    EXPECT_EQ(player->money, 43);
    EXPECT_EQ(s.dialogueDefaults.at(1), 3);
    EXPECT_EQ(s.characterRelations.at(1), -2);
    // random(3, 3) can give just 3, the distance over sides 3 and 4 is 5, and min(1, 2) is 1:
    // together 9.
    EXPECT_EQ(s.qgMissionAmount, 9);
    EXPECT_EQ(s.wfmDeliverCharacterName, "497");
    // The action sets cameFromMode to 4 before it calls leave, and leave goes to that mode.
    EXPECT_EQ(game->mode, GameData::townMode);
}

// The game is reached only as far as the conversations are written against it.
TEST_F(DialogueScript, WhatTheEnvironmentDoesNotOfferFailsAtItsLine) {
    const struct {
        const char* action;
        const char* error;
    } cases[] = {
        {"GD.Caravans[1].money = 5", "conversations reach only the player's caravan, GD.Caravans[0]"},
        {"GD.setMode(4, 0)", "GD.setMode: conversations switch only to mode 6 or 7"},
        {"Story.dialogueDefaults = 5", "Story.dialogueDefaults is written by number"},
        {"Story.metLois = 'yes'", "Story.metLois cannot hold that value"},
        {"currentEntry = 'x'", "currentEntry takes an entry id"},
        {"GD.Towns[9999].discovered = true", "GD.Towns has no town 9999"},
        {"affectSpecificReputation(2)", "affectSpecificReputation takes 2 numbers"},
    };
    openAt(1, 3);
    for (const auto& c : cases) {
        std::string error;
        auto logic = Dialogues::compile(c.action, "case", false, error);
        // These chunks use known names and so compile; the refusal comes when they run, with the
        // line number in the message.
        ASSERT_TRUE(logic) << error;
        // Emptied for each case, so that the single line checked below belongs to this action.
        logged.clear();
        EXPECT_FALSE(talk().runLogic(*logic));
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], std::string("case (do):1: ") + c.error);
    }
    // The text 'yes' was refused and not turned into true.
    EXPECT_FALSE(game->Story->metLois);
}

// Names outside the vocabulary, members the record does not declare, and chunks that do not
// compile are refused at load with the file, the row and the reason.
TEST(DialogueChunks, BadChunksAreRefusedAtLoadNamingFileRowAndReason) {
    // The raw strings need the delimiter j: a row with frobnicate()" contains the two characters
    // that would end a plain raw string.
    const struct {
        const char* row;
        const char* problem;
    } cases[] = {
        {R"j({"id": 5, "text": 1, "goTo": 0, "if": "Story.metLois and"})j",
         "chunks.json response 5 (if):1: unexpected symbol near <eof>"},
        {R"j({"id": 5, "text": 1, "goTo": 0, "do": "frobnicate()"})j",
         "chunks.json response 5 (do): unknown name 'frobnicate'"},
        {R"j({"id": 5, "text": 1, "goTo": 0, "if": "Story.noSuchFlag"})j",
         "chunks.json response 5 (if): Story has no member 'noSuchFlag'"},
        {R"j({"id": 5, "text": 1, "goTo": 0, "do": "GD.Rivers = 1"})j",
         "chunks.json response 5 (do): GD has no member 'Rivers'"},
        {R"j({"id": 5, "text": 1, "goTo": 0, "do": "print('hi')"})j",
         "chunks.json response 5 (do): unknown name 'print'"},
        {R"j({"id": 5, "text": 1, "goTo": 0, "do": 7})j",
         "chunks.json response 5: bad value for \"do\": 7 (expected Lua statements as text)"},
    };
    const auto file = std::filesystem::path(::testing::TempDir()) / "chunks.json";
    for (const auto& c : cases) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before loadChapter reads it.
        std::ofstream(file) << R"({"responses": [)" << c.row << "]}";
        EXPECT_EQ(Dialogues::loadChapter(file.string()), std::vector<std::string>{c.problem});
        EXPECT_FALSE(Dialogues::responses().count(5));
    }
    std::filesystem::remove(file);
    // The rows are shared by the whole program; loading the default directory again keeps this
    // test's chapter from affecting later tests.
    Dialogues::loadAll(Dialogues::defaultDirectory());
}

} // namespace
} // namespace q2::testing
