/*
 * Plays the first chapter's conversations and checks what they do to the story. A test opens a
 * person's dialogue, picks answers by a piece of their text with say(), and then reads relations,
 * reputations, accepted quests, discovered towns and cargo. Effects add up from one answer to the
 * next, so the order of the lines matters and expected totals are sums over the path; reset()
 * begins anew. The dialogue defaults hold the entry at which a person's next conversation opens.
 * Some checks skip the driver and walk the graph of entries and responses directly, to cover every
 * branch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "IsoEngine/town/TownMode.h"

namespace q2::testing {
namespace {

// Entry ids in the dialogue graph. They must follow the dialogue data, since the tests open
// conversations at them and compare the current entry with them.
constexpr int briefing = 1, topics = 164, emiliasRequest = 183, emiliaHostile = 241, cricket = 184, cricketsMenu = 188;
// Item ids, used to look into the player's cargo.
constexpr int ammunition = 29, ring = 46, insects = 45;

using ChapterBriefing = Chapter;

// Every way through the keeper's questions, walked on the graph: none leaves before the topic
// menu, and each takes the main mission exactly once.
TEST_F(ChapterBriefing, EveryPathOfTheBriefingTakesTheMainMissionOnce) {
    int paths = 0;
    // The mission count is passed by value, so each branch keeps its own. An entry that several
    // paths share is walked once per path, and a loop that avoids the topic menu would never end.
    std::function<void(int, int)> walk = [&](int entry, int missions) {
        if (entry == topics) {
            ++paths;
            EXPECT_EQ(missions, 1) << "path " << paths;
            return;
        }
        for (int id : Dialogues::entries().at(entry).responses) {
            const DialogueResponse& r = Dialogues::responses().at(id);
            // The actions are searched as text. The closing bracket is part of the search, so a
            // quest 12 would not be taken for quest 1.
            const std::string& action = r.actions.source;
            EXPECT_FALSE(r.conditions) << "response " << id << ": the briefing offers every answer";
            EXPECT_NE(r.goTo, 0) << "response " << id << " ends the briefing before the mission";
            // A failed expectation does not stop the walk, so an answer leading to 0 must be kept
            // from being followed here.
            if (r.goTo) walk(r.goTo, missions + (action.find("acceptQuest(1)") != std::string::npos));
        }
    };
    walk(briefing, 0);
    // Guards against a walk that passes because it hardly visited anything.
    EXPECT_GT(paths, 50);
}

TEST_F(ChapterBriefing, TheImpatientRoughPathAndTheKeepersMenu) {
    driver->open(1);
    EXPECT_EQ(driver->entry(), briefing);
    say("Then keep it very short");
    say("Fair enough");
    say("Olaf? He always talked");
    say("All right. What was he sent for?");
    say("Why not send a squad");
    say("Understood");
    say("If he ran off");
    say("A man who runs");
    say("As you say");
    say("Where do I start?");
    say("A man who knows");
    // The answer just given reveals the town, before the mission is accepted.
    EXPECT_TRUE(game->Towns[16]->discovered);
    say("Do I have a choice?");
    say("Then I'll go.");
    EXPECT_TRUE(accepted(1));
    EXPECT_TRUE(story().mainMissionAccepted);
    say("I will.");
    EXPECT_EQ(driver->entry(), topics);
    EXPECT_EQ(relation(1), -1);
    // The terms are the losses gathered along this path, -8 in all; a politer choice above would
    // change the sum.
    EXPECT_EQ(reputation(4), -1 - 2 - 5);
    EXPECT_EQ(reputation(3), -1 - 1);
    EXPECT_EQ(reputation(6), 3);
    // Every topic is talk only: each of its answers goes on without a gate or an effect, and
    // every way through it comes back to the menu.
    std::function<void(int)> topic = [&](int entry) {
        // Back at the menu the branch is done. As in the walk above, a loop inside a topic would
        // never end.
        if (entry == topics) return;
        for (int id : Dialogues::entries().at(entry).responses) {
            const DialogueResponse& r = Dialogues::responses().at(id);
            EXPECT_FALSE(r.conditions) << "response " << id;
            EXPECT_TRUE(r.actions.source.empty()) << "response " << id;
            // The assertion leaves only this call of the lambda, which is enough to keep 0 from
            // being looked up as an entry.
            ASSERT_NE(r.goTo, 0) << "response " << id;
            topic(r.goTo);
        }
    };
    const std::vector<int>& menu = Dialogues::entries().at(topics).responses;
    // The last answer is left out because it is the way out of the conversation and does not
    // return to the menu. Writing i + 1 < size() also keeps an empty list from wrapping around.
    for (std::size_t i = 0; i + 1 < menu.size(); ++i) topic(Dialogues::responses().at(menu[i]).goTo);
    say("What did Olaf take with him?");
    say("Did anyone go with him?");
    say("What does he look like?");
    say("I'll ask after the hand.");
    EXPECT_EQ(driver->entry(), topics);
    say("Nothing. I'm off.");
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(story().dialogueDefaults[1], 471) << "the menu's 164, moved on by the switch to the map";
}

// The request's two acceptances by the relation she has with the player: the warmer one only
// above 0, the other at 0 and below.
TEST_F(ChapterBriefing, EmiliaAcceptsByTheRelationAndGivesTheRounds) {
    struct Case {
        double relation;
        const char* offered;
        const char* hidden;
        double reputation5, reputation1;
    };
    // The values sit on both sides of the limit and on it: -1 and 0 give the cooler answer, 1 the
    // warmer. Both add 20 to the relation, so 1 becomes 21, but they spread the reputation
    // differently.
    for (const Case& c : {Case{-1, "Fine. I'll keep", "I'll look for him", 10, 0},
                          Case{0, "Fine. I'll keep", "I'll look for him", 10, 0},
                          Case{1, "I'll look for him", "Fine. I'll keep", 4, 3}}) {
        SCOPED_TRACE(c.relation);
        reset();
        // Set before the dialogue opens, because the relation decides which answers are offered.
        story().characterRelations[2] = c.relation;
        openAt(2, emiliasRequest);
        EXPECT_FALSE(offers(c.hidden));
        say(c.offered);
        EXPECT_TRUE(accepted(2));
        EXPECT_EQ(relation(2), c.relation + 20);
        EXPECT_EQ(reputation(5), c.reputation5);
        EXPECT_EQ(reputation(1), c.reputation1);
        say("Thank you, Emilia.");
        EXPECT_TRUE(driver->ended());
        EXPECT_EQ(carried(ammunition), 23);
        EXPECT_EQ(story().dialogueDefaults[2], 482) << "240, moved on by the switch to the map";
    }
}

TEST_F(ChapterBriefing, EmiliasRefusalsAndTheQuarrel) {
    driver->open(2);
    say("Hello, Emilia.");
    say("Get in line");
    say("Then stand there.");
    say("Your troubles are not mine.");
    say("Your son is gone");
    EXPECT_EQ(driver->entry(), emiliaHostile);
    // Four losses on the way add up to -60, the last one alone being 50.
    EXPECT_EQ(relation(2), -5 - 2 - 3 - 50);
    EXPECT_EQ(reputation(3), -5);
    say("I'm going.");
    // Leaving the hostile entry does not soften her: the next conversation starts there again.
    EXPECT_EQ(story().dialogueDefaults[2], emiliaHostile);

    // Refused for now: she asks again next time, and the way back leads to the request.
    reset();
    openAt(2, emiliasRequest);
    say("I have my own task.");
    EXPECT_TRUE(driver->ended());
    // Putting her off moves her opening to 238, while the final refusal further down moves it to
    // 239 and leaves the quest untaken.
    EXPECT_EQ(story().dialogueDefaults[2], 238);
    driver->open(2);
    say("Tell me again");
    EXPECT_EQ(driver->entry(), emiliasRequest);
    say("Your son is dead");
    say("No. Ask someone else.");
    EXPECT_EQ(story().dialogueDefaults[2], 239);
    EXPECT_FALSE(accepted(2));
}

// The ring is hers to lose once; the advance is only a male leader's, and only with adult
// content on.
TEST_F(ChapterBriefing, TheRingOnceAndTheAdvanceByGenderAndSetting) {
    openAt(2, emiliaHostile);
    say("First hand over that ring");
    EXPECT_EQ(carried(ring), 1);
    EXPECT_TRUE(story().gotRingFromEmilia);
    EXPECT_EQ(story().dialogueDefaults[2], emiliaHostile);
    driver->open(2);
    // The ring answer is gone on the second visit, yet the way out remains, so the conversation
    // cannot get stuck.
    EXPECT_FALSE(offers("First hand over that ring"));
    EXPECT_TRUE(offers("I'm going."));

    for (int gender : {1, 2})
        for (bool adult : {false, true}) {
            SCOPED_TRACE(std::to_string(gender) + (adult ? " adult" : ""));
            reset();
            leader().gender = gender;
            game->adultContent = adult;
            openAt(2, emiliaHostile);
            // Of the four combinations only gender 1 with adult content on shows the answer; the
            // other three end after checking that it is absent.
            const bool shown = gender == 1 && adult;
            EXPECT_EQ(offers("You might be friendlier"), shown);
            if (!shown) continue;
            say("You might be friendlier");
            // The dialogue was opened directly at the hostile entry after a reset, so -40 is this
            // answer's effect alone, without the losses of the quarrel.
            EXPECT_EQ(relation(2), -40);
            EXPECT_EQ(reputation(5), -20);
            EXPECT_EQ(story().dialogueDefaults[2], 246);
        }
}

TEST_F(ChapterBriefing, CricketOnlyTradesUntilTheMission) {
    driver->open(3);
    EXPECT_EQ(driver->offered().size(), 2u) << offeredTexts();
    say("Show me what you have.");
    // An assertion rather than an expectation, because the lines below work with the trade window.
    ASSERT_TRUE(driver->screen()->lastTrade);
    EXPECT_TRUE(driver->screen()->tradeWindowView().visible);
    // The window is closed first; the conversation then stands at the entry that follows the
    // trade.
    driver->screen()->tradeWindowView().exit();
    EXPECT_EQ(driver->entry(), 299);
    say("That's all.");
    // No stored default means the starting entry. The count() check keeps operator[] from
    // inserting a 0 for a missing key.
    EXPECT_EQ(story().dialogueDefaults.count(3) ? story().dialogueDefaults[3] : cricket, cricket);
    driver->open(3);
    EXPECT_EQ(driver->entry(), cricket);
    EXPECT_FALSE(offers("I'm from the vault"));

    // The flag is set directly instead of playing the briefing, and the dialogue is opened again
    // so that its answers are chosen anew.
    story().mainMissionAccepted = true;
    driver->open(3);
    say("I'm from the vault");
    // Once the player has introduced himself, later visits open at 221 instead of the first
    // greeting.
    EXPECT_EQ(story().dialogueDefaults[3], 221);
    say("Did Olaf buy from you?");
    say("What is the Horn of Bankar?");
    say("Where do they sit?");
    EXPECT_TRUE(story().askedCricketAboutDrekar);
    EXPECT_TRUE(game->Towns[20]->discovered);
}

TEST_F(ChapterBriefing, CricketsPoliticsBonusIsGivenOnce) {
    story().mainMissionAccepted = true;
    openAt(3, cricketsMenu);
    say("Tell me about the Ombelu.");
    EXPECT_TRUE(game->Towns[17]->discovered);
    say("And who really holds");
    say("Go on.");
    say("Who is afraid of whom?");
    EXPECT_TRUE(story().knowAboutPullid);
    say("Thank you for telling me straight.");
    EXPECT_EQ(relation(3), 5);
    EXPECT_EQ(reputation(5), 5);
    EXPECT_TRUE(story().earnedReputationWithCricket);
    say("I'll keep that to myself.");
    EXPECT_TRUE(story().heardAboutLois);
    EXPECT_EQ(driver->entry(), cricketsMenu);
    // Once told, the way to politics is gone; met again, the thanks gives nothing more.
    say("Tell me about the Ombelu.");
    EXPECT_FALSE(offers("And who really holds"));
    say("Back to other things.");
    // Opens the way to politics again by hand. The thanks can then be repeated, and only the
    // record of the bonus already earned keeps relation and reputation at 5 instead of 10.
    story().askedCricketAboutPolitics = false;
    say("Tell me about the Ombelu.");
    say("And who really holds");
    say("Go on.");
    say("Who is afraid of whom?");
    say("Thank you for telling me straight.");
    EXPECT_EQ(relation(3), 5);
    EXPECT_EQ(reputation(5), 5);
}

TEST_F(ChapterBriefing, CricketsHivesAndTheWayOut) {
    story().mainMissionAccepted = true;
    openAt(3, cricketsMenu);
    // On the first pass through the menu this way out is missing; it appears at the end of the
    // test, after the player has left and come back through entry 221.
    EXPECT_FALSE(offers("That's all for now"));
    say("Who are the Ngolwe?");
    say("And how do they all get along?");
    say("Hives?");
    EXPECT_TRUE(story().askedCrickedAboutHives);
    say("Eating bugs.");
    say("Let me taste one");
    EXPECT_TRUE(player->findCargo(insects)) << "a taste, 5 g";
    // Two effects on the way, -2 and +1, leave the relation at -1.
    EXPECT_EQ(relation(3), -2 + 1);
    say("Anyone you want me to greet");
    EXPECT_TRUE(story().cricketSendsRegardsToLintu);
    say("I'll tell him.");
    say("What's worth trading");
    say("Good advice.");
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(story().dialogueDefaults[3], 221);
    driver->open(3);
    EXPECT_TRUE(offers("Let me see your goods."));
    say("I have some questions.");
    EXPECT_TRUE(offers("That's all for now"));
}

} // namespace
} // namespace q2::testing
