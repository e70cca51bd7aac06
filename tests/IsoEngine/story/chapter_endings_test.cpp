/*
 * Plays the closing conversations through a driver and checks what they leave in the story flags,
 * quests, relations, people and cargo. A test prepares the story state, opens a character's talk,
 * picks answers by their words, then reads the entry reached and the state behind it. Story state
 * carries over from one talk to the next, which the longer tests rely on, and reset() gives a
 * fresh game where a case must not inherit the one before. The mission tests also steer the shared
 * random generator, so the order of injecting a draw and speaking the answer matters there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "platform/core/Random.h"

namespace q2::testing {
namespace {

// Brass has two character numbers: 37 is used to open his talks at Gavrelov and 1 those in the
// vault. Relations are read under 1 even after a talk opened with 37.
constexpr int brass = 1, fiston = 31, hovald = 32, nikuban = 25, brassHeld = 37;
constexpr int menu = 1996, bomb = 208;

// Adds to the chapter fixture control over the mission draw, counting and adding companions by
// role, and a shared walk to the Cogwend choice.
class ChapterEndings : public Chapter {
protected:
    // Injected draws belong to the static generator, not to the fixture, so any left unused would
    // reach the next test in the same process.
    void TearDown() override {
        rt::Random::clearInjectedDraws();
        Chapter::TearDown();
    }
    // MathFunctions.random(1, 8) in the desk's draw gives these kinds, in turn.
    void nextKinds(std::vector<int> kinds) {
        std::vector<double> reals;
        // Each kind becomes the middle of its eighth of the range from 0 to 1, well away from the
        // rounding edges. Kind 3 gives 2.5 / 8 = 0.3125, and kind 8 gives 7.5 / 8 = 0.9375.
        for (int kind : kinds) reals.push_back((kind - 1 + 0.5) / 8);
        rt::Random::injectDraws(reals);
    }
    int alongWithRole(int role) {
        int n = 0;
        // The comparison adds 1 or 0, and an empty pointer in the list counts as 0 instead of
        // being read.
        for (const auto& p : player->People) n += p && p->specialPurpose == role;
        return n;
    }
    // The person has default settings and only the role set, enough for code that looks companions
    // up by role.
    void addCompanion(int role) {
        auto person = std::make_shared<Character>(CharacterSettings{});
        person->specialPurpose = role;
        player->addPerson(person);
    }
    // Brass at Gavrelov told of his freedom, with Hovald's offer of Cogwend, as far as the choice
    // of how he comes along.
    void toTheCogwendChoice() {
        // Both flags are set before the talk opens, so callers need not play Hovald's part first.
        // The walk does not call reset(), so a caller repeating it must do that itself, and it
        // stops with the talk still open for the caller's next answer.
        story().hovaldOrderedToFreeYourPeople = story().hovaldRecommendedQubbaForBunkerDwellers = true;
        openAt(brassHeld, 1993);
        say("You're free.");
        say("Home?");
        say("The vault is dead");
        say("Perhaps.");
        say("Cogwend's leader offers");
        say("Hear me out.");
        say("They need workers");
        say("Because your people want to live.");
        say("Your people are better off");
        say("And they'll bury");
        say("Hear me out to the end.");
        say("Nobody is safe down there.");
        say("It's not too late");
    }
};

// After the victory Hovald sends the player to the camp, which only then shows; Brass there
// finds the player, and Hovald's order and the mended answer at 1995 lead to his menu.
TEST_F(ChapterEndings, FromTheVictoryToHovaldsMenu) {
    openAt(nikuban, 2062);
    say("It was your fight");
    EXPECT_EQ(story().dialogueDefaults[nikuban], 1516);
    say("What do you want of me?");
    say("Let's talk about the work.");
    EXPECT_EQ(driver->entry(), 1517);

    openAt(hovald, 1985);
    EXPECT_TRUE(driver->save("endings_hovald_first.png"));
    say("What happens to the town now?");
    say("A vault?");
    // Checked just before the answer that reveals the camp, so the later check proves that this
    // answer did it and not the earlier talk.
    EXPECT_FALSE(townNumber(53).locations[9].visible);
    say("I'm going to Gavrelov.");
    EXPECT_TRUE(driver->ended());
    EXPECT_TRUE(townNumber(53).locations[9].visible);
    EXPECT_EQ(story().dialogueDefaults[hovald], 1988);

    game->setMode(1);
    // No entry is given here, unlike with openAt, so the talk starts from the stored default. That
    // tests the 1988 set by the previous talk as well as the lines themselves.
    driver->open(hovald);
    EXPECT_FALSE(offers("They are my people")) << "not before Brass is found";
    say("Not yet.");

    story().acceptedQuests = {25}; // since the map's pop-up told of the people's capture
    game->setMode(1);
    driver->open(brassHeld);
    ASSERT_EQ(driver->entry(), 1989);
    EXPECT_TRUE(driver->save("endings_brass_held_first.png"));
    say("I found you.");
    EXPECT_TRUE(story().foundYourPeopleInAusz);
    // Quest 25 can be checked as completed only because it was put among the accepted ones above;
    // finding Brass closes it and opens 37 in the same answer.
    EXPECT_TRUE(completed(25));
    EXPECT_TRUE(accepted(37));
    say("Who brought you here?");
    say("I'll get you out.");
    say("I'll be back.");
    EXPECT_EQ(story().dialogueDefaults[brassHeld], 1993);

    game->setMode(1);
    driver->open(hovald);
    say("They are my people");
    EXPECT_EQ(story().dialogueDefaults[hovald], menu);
    say("Yes. Let them go.");
    EXPECT_TRUE(story().hovaldOrderedToFreeYourPeople);
    say("That is for them to decide.");
    EXPECT_EQ(driver->entry(), menu) << "the mended answer goes back to the menu";
    say("Could my people settle in Cogwend?");
    say("I'll tell him.");
    EXPECT_TRUE(story().hovaldRecommendedQubbaForBunkerDwellers);
    say("Until then, Hovald.");
    EXPECT_TRUE(driver->ended());
}

// The three ways out of Gavrelov: the vault, Cogwend with Brass free, Cogwend with him bound.
TEST_F(ChapterEndings, BrassLeavesGavrelovThreeWays) {
    story().hovaldOrderedToFreeYourPeople = true;
    story().acceptedQuests = {37};
    openAt(brassHeld, 1993);
    say("You're free.");
    say("Home?");
    say("Tell me what you have in mind.");
    say("Now. Get your people ready.");
    say("We march for Old Vault.");
    EXPECT_TRUE(driver->ended());
    EXPECT_TRUE(fired(83));
    EXPECT_TRUE(accepted(38));
    EXPECT_TRUE(completed(37));
    EXPECT_TRUE(story().takingYourMenToBunker && story().freedYourPeople);
    EXPECT_FALSE(townNumber(53).locations[9].visible);
    // The vault road also brings one companion with role 15, so this role alone does not tell that
    // Brass is bound; brassArrested does.
    EXPECT_EQ(alongWithRole(15), 1);

    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound);
        // Leaving empties the camp and sets the freed flags, so the second way out needs a new
        // game. The flag and quest 37 must therefore be set again on each pass.
        reset();
        story().knowWhatHappenedToEmiliasBaby = true;
        story().acceptedQuests = {37};
        toTheCogwendChoice();
        EXPECT_EQ(relation(brass), -85) << "the row of the same man as character 1";
        EXPECT_EQ(reputation(1), -10);
        if (bound) {
            say("You'll answer for the vault");
            say("You travel bound.");
        } else {
            say("You'll lead them there");
            // The milder answer gives back 30 of what the talk cost: -85 + 30 = -55.
            EXPECT_EQ(relation(brass), -55);
            say("Then let's go.");
            say("We leave for Cogwend.");
        }
        EXPECT_TRUE(driver->ended());
        EXPECT_TRUE(fired(bound ? 85 : 84));
        EXPECT_TRUE(accepted(39));
        EXPECT_TRUE(story().takingYourMenToQubba && story().freedYourPeople);
        EXPECT_EQ(story().brassArrested, bound);
        EXPECT_EQ(alongWithRole(15), bound ? 1 : 0);
    }
}

// The hand-over in Cogwend: the people join the town, and of the leaders in chains exactly the
// first leaves, his kit staying on the wagon. With nobody along the menu fails quest 39.
TEST_F(ChapterEndings, TheArrestedLeaderIsHandedOverOnce) {
    toTheCogwendChoice();
    say("You'll answer for the vault");
    say("You travel bound.");
    ASSERT_EQ(alongWithRole(15), 1);
    // Kept only to compare addresses later. The list may have dropped its owner by then, so it
    // must not be read after the hand-over.
    const Character* leader = nullptr;
    for (const auto& p : player->People)
        if (p->specialPurpose == 15) leader = p.get();
    // The amounts are noted while he is still along, since his equipment cannot be looked up
    // through him once he has left. They are the caravan's carried totals per type, which the
    // hand-over must leave unchanged.
    std::vector<std::pair<int, double>> kit;
    for (const auto& stack : leader->equipment) kit.emplace_back(stack->type, carried(stack->type));
    addCompanion(15); // a second one in chains stays
    // Counted after the second companion is added, so the total includes both men with role 15 and
    // the later sum needs to subtract just one of them.
    const int people = int(player->People.size()), freed = alongWithRole(14);
    // With nobody freed, the checks on the town's population and on role 14 would pass without
    // proving anything.
    ASSERT_GT(freed, 0);
    const double townFive = townNumber(5).population;
    game->Time = 50000;

    openAt(hovald, menu);
    EXPECT_TRUE(driver->save("endings_hovald_menu.png"));
    say("My people are here");
    EXPECT_TRUE(completed(39));
    EXPECT_TRUE(fired(89));
    EXPECT_EQ(story().yourPeopleArrivedToQubbaAt, 50000);
    EXPECT_EQ(alongWithRole(14), 0);
    EXPECT_EQ(townNumber(5).population, townFive + freed);
    say("Thank you, Hovald.");
    say("Their leader travels in my chains.");
    say("Take him.");
    say("Let the court decide.");
    // Two separate departures add up here: the freed people went to the town at the first answer,
    // and one leader went at the court's.
    EXPECT_EQ(int(player->People.size()), people - freed - 1);
    EXPECT_EQ(alongWithRole(15), 1);
    for (const auto& p : player->People) EXPECT_NE(p.get(), leader) << "the first one found leaves";
    for (const auto& [type, amount] : kit) EXPECT_EQ(carried(type), amount) << "item " << type;
    EXPECT_TRUE(story().leftBrassInQubba);
    EXPECT_EQ(story().leftBrassInQubbaAt, 50000);
    say("What kind of work?");
    EXPECT_TRUE(story().askedHovaldAboutJob);
    EXPECT_EQ(driver->entry(), 2043);

    // A fresh game has the quest and the flag but no people with role 14. Opening the menu is
    // enough to fail the quest, with no answer chosen.
    reset();
    story().takingYourMenToQubba = true;
    story().acceptedQuests = {39};
    openAt(hovald, menu);
    EXPECT_TRUE(failed(39)) << "expected and nobody along";
    EXPECT_FALSE(offers("My people are here"));
}

// The news of the people and the leader's trial go by the days since the stamp; the last of
// each closes its topic.
TEST_F(ChapterEndings, TheNewsAndTrialWindows) {
    struct Case {
        const char* topic;
        double since;
        int entry;
    };
    constexpr double day = 86400;
    // Each limit is tried one second before and exactly on it, and the exact second belongs to the
    // later line. News changes at 1, 14 and 30 days, the trial at 3 and 21. For example, 14 *
    // 86400 - 1 seconds still gives 2035, and one second more gives 2036.
    for (const Case& c : {Case{"How are my people", 0, 2034}, Case{"How are my people", day - 1, 2034},
                          Case{"How are my people", day, 2035}, Case{"How are my people", 14 * day - 1, 2035},
                          Case{"How are my people", 14 * day, 2036}, Case{"How are my people", 30 * day - 1, 2036},
                          Case{"How are my people", 30 * day, 2037}, Case{"Has the court", 0, 2040},
                          Case{"Has the court", 3 * day - 1, 2040}, Case{"Has the court", 3 * day, 2041},
                          Case{"Has the court", 21 * day - 1, 2041}, Case{"Has the court", 21 * day, 2042}}) {
        SCOPED_TRACE(std::string(c.topic) + " " + std::to_string(c.since));
        reset();
        game->Time = 1000000;
        story().tookYourPeopleToQubba = story().leftBrassInQubba = true;
        // The clock stays fixed and the stamp moves back. For 30 days the stamp is 1000000 -
        // 2592000 = -1592000; a negative one is fine here, as the expected lines depend on the
        // difference alone.
        story().yourPeopleArrivedToQubbaAt = story().leftBrassInQubbaAt = 1000000 - c.since;
        openAt(hovald, menu);
        say(c.topic);
        EXPECT_EQ(driver->entry(), c.entry);
        ASSERT_EQ(driver->offered().size(), 1u);
        ASSERT_TRUE(driver->choose(driver->offered()[0]));
        EXPECT_TRUE(driver->ended());
        openAt(hovald, menu);
        // The two closing lines, 2037 and 2042, remove their topic; after any earlier line the
        // topic must still be offered, so that the later news can be heard.
        EXPECT_EQ(offers(c.topic), c.entry != 2037 && c.entry != 2042);
    }
}

// Politics: a relation with faction 18 below 300 defers the seat, 300 offers it, and taking
// it ends the game with the verdict.
TEST_F(ChapterEndings, PoliticsAt299And300) {
    for (double standing : {299.0, 300.0}) {
        SCOPED_TRACE(standing);
        reset();
        story().askedHovaldAboutJob = true;
        game->setFactionRelations(0, 18, standing);
        openAt(hovald, menu);
        say("What would it take");
        say("Put my name forward.");
        EXPECT_TRUE(story().agreedToBecomeAPolitician);
        EXPECT_EQ(driver->entry(), standing < 300 ? 2045 : 2046);
        if (standing < 300) {
            say("How do I earn their trust?");
            EXPECT_TRUE(offers("Then give me a task."));
            // Reopening shows that the agreement is remembered: the first question gives way to
            // the topic about the seat, which leads to the same request.
            openAt(hovald, menu);
            EXPECT_FALSE(offers("What would it take"));
            say("About my seat on the council.");
            say("Put my name forward.");
            EXPECT_FALSE(offers("How do I earn")) << "asked once";
            // The deferred case ends here, since the seat is offered only at 300.
            continue;
        }
        say("I accept the seat.");
        say("I'm ready.");
        EXPECT_TRUE(fired(90));
        EXPECT_EQ(game->mode, GameData::gameOverMode);
    }
}

// Hovald's menu with as many topics on as can be at once, at the stage's size and at 1920x1080.
TEST_F(ChapterEndings, HovaldsBusiestMenu) {
    story().freedYourPeople = story().tookYourPeopleToQubba = story().leftBrassInQubba = true;
    story().askedHovaldAboutJob = story().agreedToBecomeAPolitician = true;
    openAt(hovald, menu);
    EXPECT_EQ(driver->offered().size(), 5u) << offeredTexts();
    ASSERT_TRUE(driver->save("endings_menu_1996.png"));
    // The old driver is destroyed first. Assigning the new one directly would build it while the
    // old one still existed on the same game and node.
    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    openAt(hovald, menu);
    ASSERT_TRUE(driver->save("endings_menu_1996_1080.png"));
    openAt(brassHeld, 1989);
    ASSERT_TRUE(driver->save("endings_brass_held_first_1080.png"));
}

// Every kind of mission the draw gives is started and briefed with its towns; a draw equal
// to the mission in progress is drawn again.
TEST_F(ChapterEndings, EveryMissionKindIsDrawn) {
    // Only the kind is injected, so a fixed seed keeps the other draws the same from run to run.
    rt::Random::reseed(32);
    for (int kind = 1; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        reset();
        story().askedHovaldAboutJob = true;
        openAt(hovald, menu);
        // Injected after the menu has opened and right before the question, so that nothing drawn
        // while opening can use it up.
        nextKinds({kind});
        say("Have you a task for me?");
        say("I'll take it.");
        EXPECT_EQ(story().qgMissionInProgress, kind);
        // Quest and briefing both follow from the kind: kinds 1 to 8 give quests 40 to 47 and
        // entries 2052 to 2059. Kind 5 means quest 44 and entry 2056.
        EXPECT_TRUE(accepted(39 + kind));
        EXPECT_EQ(driver->entry(), 2051 + kind);
        // Placeholders are written between @ signs, so one left in the briefing would mean a name
        // was not filled in.
        EXPECT_EQ(line().find('@'), std::string::npos) << line();
        EXPECT_NE(line().find(townNumber(int(story().qgMissionTown1)).name()), std::string::npos) << line();
        if (kind == 5) {
            EXPECT_TRUE(driver->save("endings_hovald_mission.png"));
        }
        ASSERT_TRUE(driver->choose(driver->offered()[0]));
        EXPECT_TRUE(driver->ended());
        openAt(hovald, menu);
        EXPECT_FALSE(offers("Have you a task")) << "one mission at a time";
    }
    reset();
    story().qgMissionInProgress = 3;
    // Opened directly at the offer, because the menu hides the question while a mission is in
    // progress.
    openAt(hovald, 2051);
    // Both threes equal the current mission and are passed over, so the six is taken and the
    // briefing is 2051 + 6 = 2057.
    nextKinds({3, 3, 6});
    say("I'll take it.");
    EXPECT_EQ(story().qgMissionInProgress, 6);
    EXPECT_EQ(driver->entry(), 2057);
}

// Brass back in the vault: each phase of the decline picks its line, 0 and 7 leave the greeting
// shown, and the offers of food and medicine only move the decline on.
TEST_F(ChapterEndings, TheBunkerByPhase) {
    // Phases 2 and 3 share a line, as do 4 and 5, so moving from the even phase to the odd one
    // does not change what Brass says.
    for (auto [phase, entry] :
         {std::pair{0, 2023}, {1, 2024}, {2, 2025}, {3, 2025}, {4, 2027}, {5, 2027}, {6, 2029}, {7, 2023}}) {
        SCOPED_TRACE(phase);
        reset();
        story().bunkerExtinctionPhase = phase;
        openAt(brass, 2023);
        if (phase == 0) {
            EXPECT_TRUE(driver->save("endings_brass_vault_first.png"));
        }
        say("How are your people?");
        EXPECT_EQ(driver->entry(), entry);
        EXPECT_FALSE(driver->ended());
    }
    game->Time = 7000;
    story().bunkerExtinctionPhase = 2;
    openAt(brass, 2023);
    say("How are your people?");
    say("I'll bring food");
    EXPECT_EQ(story().bunkerExtinctionPhase, 3);
    // The counter takes the current clock, so the time in the new phase is measured from this
    // answer.
    EXPECT_EQ(story().bunkerExtinctionCounter, 7000);
    say("Goodbye, Brass.");
    story().bunkerExtinctionPhase = 4;
    game->Time = 9000;
    openAt(brass, 2023);
    say("How are your people?");
    // Refusing moves phase 4 to 5 and stamps the clock, just as the offer of food moved 2 to 3.
    say("There's nothing I can do.");
    EXPECT_EQ(story().bunkerExtinctionPhase, 5);
    EXPECT_EQ(story().bunkerExtinctionCounter, 9000);
    story().bunkerExtinctionPhase = 6;
    openAt(brass, 2023);
    say("How are your people?");
    say("I'm sorry, Brass.");
    EXPECT_EQ(story().dialogueDefaults[brass], 2031);
}

// Fiston's offer gives the bomb; after it went off his closing answer fails quest 25. The
// intelligent leader's answer is offered above 4 only.
TEST_F(ChapterEndings, FistonsBombAndItsEnd) {
    // Accepted at the start although it matters only at the end, where the closing answer has to
    // find it open in order to fail it.
    story().acceptedQuests = {25};
    game->setMode(1);
    driver->open(fiston);
    ASSERT_EQ(driver->entry(), 1695);
    EXPECT_TRUE(driver->save("endings_fiston_first.png"));
    // Read before the first answer, so the test checks the change of 20 and does not depend on the
    // starting relation.
    const double federation = game->getFactionRelations(0, 17);
    say("@yourname@");
    EXPECT_EQ(game->getFactionRelations(0, 17), federation + 20);
    say("I trade where");
    say("What means?");
    say("I take no side.");
    say("And what do you want");
    say("Say it plainly.");
    say("I'm listening.");
    EXPECT_EQ(relation(fiston), 10);
    EXPECT_EQ(reputation(6), 5);
    say("What is the device?");
    say("How many would die?");
    say("Why me?");
    say("Give me the vehicle.");
    say("I'll take it to Cogwend.");
    EXPECT_TRUE(fired(107));
    EXPECT_TRUE(story().acceptedBombMission);
    EXPECT_EQ(carried(bomb), 1);
    EXPECT_TRUE(accepted(48));

    // The order counts: the pass with 5 comes last and leaves the talk open with the extra answer
    // on offer, and the lines after the loop go on from there.
    for (int intelligence : {4, 5}) {
        SCOPED_TRACE(intelligence);
        leader().baseIntelligence = intelligence;
        // Starting at 2082 goes straight to the talk after the explosion, without playing the
        // delivery.
        openAt(fiston, 2082);
        say("Then I'm owed something.");
        EXPECT_EQ(offers("Write down the whole truth"), intelligence > 4);
    }
    say("Write down the whole truth");
    EXPECT_EQ(reputation(4), 15);
    say("What happens now?");
    say("Give me the paper.");
    EXPECT_EQ(driver->entry(), 2088);
    say("Is that all?");
    say("Goodbye, Fiston.");
    EXPECT_TRUE(driver->ended());
    EXPECT_TRUE(failed(25));
    EXPECT_EQ(story().dialogueDefaults[fiston], 2080);
}

} // namespace
} // namespace q2::testing
