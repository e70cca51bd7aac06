/*
 * Plays the talks that decide the war in the first zone, and what follows from it, through the
 * stage that Chapter provides. Most tests set flags, reputations, crew or population so that a
 * rule falls just on one side of its limit, open a talk at a chosen entry, and check which entry
 * the answers lead to and which story events fire. Forcing the entry again with openAt() shows
 * that a topic is gone because of story state, not because of where the talk stands. Any line the
 * dialogue screen logs fails the test at tear-down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/story/chapter_fixture.h"

namespace q2::testing {
namespace {

// The first two are dialogue entries, caseFile is an item type. 460 is the menu Lois moves to
// after her first meeting, not the entry where that meeting starts.
constexpr int kukulsMenu = 284, lois = 460, caseFile = 106;

class ChapterFirstZoneWar : public Chapter {
protected:
    // Fills the crew up to this number with plain characters. The leader and others already there
    // count, and a larger crew is not cut down, so after reset() it has to be called again.
    void crewOf(int people) {
        while (int(player->People.size()) < people) player->addPerson(std::make_shared<Character>(CharacterSettings{}));
    }
};

// Without the file Kukul weighs the player: reputations 2 and 3 and his relation must add up to
// more than 2; the file itself is proof enough.
TEST_F(ChapterFirstZoneWar, KukulAgreesOnTheCaseFileByProofOrStanding) {
    struct Case {
        double rep2, rep3, relation;
        bool file, agrees;
    };
    // The sums are 2, 3 and 3: exactly 2 is not enough, and the point that tips it may come from
    // the relation or from a reputation. In the last case the sum is -5 and the file alone
    // decides.
    for (const Case& c : {Case{1, 1, 0, false, false}, Case{1, 1, 1, false, true}, Case{2, 1, 0, false, true},
                          Case{0, 0, -5, true, true}}) {
        SCOPED_TRACE(std::to_string(c.rep2 + c.rep3 + c.relation) + (c.file ? " with the file" : ""));
        reset();
        story().mainMissionAccepted = story().readCaseBook = true;
        story().specificReputations[2] = c.rep2;
        story().specificReputations[3] = c.rep3;
        story().characterRelations[7] = c.relation;
        if (c.file) player->addCargo(caseFile, 1);
        openAt(7, kukulsMenu);
        say("The Horn keeps a case file");
        EXPECT_TRUE(story().toldKukulAboutTheCase);
        say(c.file ? "Read it yourself." : "Wells, herds");
        if (!c.agrees) {
            EXPECT_EQ(driver->entry(), 452);
            say("As you like.");
            EXPECT_EQ(driver->entry(), kukulsMenu);
            EXPECT_TRUE(offers("The Horn keeps a case file")) << "on offer until he agrees";
            // The rest of the path exists only once he agrees.
            continue;
        }
        // Without the file there is one more exchange before the two paths join.
        if (!c.file) say("Then hear the rest.");
        say("What will you do?");
        say("I'll find you one.");
        EXPECT_TRUE(story().agreedToFindAnAllyForLintu);
        say("I'll go.");
        EXPECT_EQ(driver->entry(), kukulsMenu);
        EXPECT_FALSE(offers("The Horn keeps a case file"));
    }
}

// The letter resolves the zone with Kukul or, after Lois's death, with Apis; the south is shown
// whether or not it was known.
TEST_F(ChapterFirstZoneWar, TheLetterOpensTheRoadSouth) {
    for (bool known : {false, true}) {
        // 284 and 534 are two places where Kukul can receive the letter, 517 is Apis's. With the
        // loop around it this makes six run-throughs.
        for (auto [character, start] : {std::pair{7, kukulsMenu}, {7, 534}, {8, 517}}) {
            SCOPED_TRACE(std::to_string(character) + " at " + std::to_string(start) + (known ? " known" : ""));
            reset();
            story().readLetterBook = true;
            game->Towns[23]->discovered = known;
            openAt(character, start);
            say("I carry a letter");
            if (character == 7) {
                // When the south is still unknown, Kukul's path has one more answer, the one about
                // finding Zahessa. When it is known, the question before it already ends the talk.
                if (!known) say("Will it end now?");
                say(known ? "Will it end now?" : "I'll find Zahessa.");
            } else {
                say("Then I'll take it.");
            }
            EXPECT_TRUE(driver->ended());
            EXPECT_TRUE(story().firstZoneResolved);
            EXPECT_TRUE(game->Towns[23]->discovered);
            EXPECT_TRUE(game->Towns[23]->locations[0].visible);
            // Checked only for this start: in the other case with Kukul, openAt() itself had
            // already set his default to the menu.
            if (start == 534) {
                EXPECT_EQ(story().dialogueDefaults[7], kukulsMenu);
            }
        }
    }
}

// Town 20's people decide: 85 or more always leads to 537; below, n = max(p - 44, 1) and she
// agrees when (war power / 100 + rep 6 / 10) / n is above one half.
TEST_F(ChapterFirstZoneWar, LoisWeighsTheHornsStrength) {
    struct Case {
        int population;
        double ratioAboveHalf; // rep 6 set so the ratio lands this far from 0.5
        int entry;
    };
    // At 85 people even a ratio of 100.5 changes nothing. 84 gives n = 40 and 45 gives n = 1, each
    // tried just above and below one half. 20 would give -24 and is raised to 1.
    for (const Case& c : {Case{85, 100, 537}, Case{84, 0.05, 542}, Case{84, -0.05, 538}, Case{45, 0.1, 542},
                          Case{45, -0.1, 538}, Case{20, 0.1, 542}}) {
        SCOPED_TRACE(std::to_string(c.population) + " people, " + std::to_string(c.ratioAboveHalf));
        reset();
        story().lintuStartedDefense = story().lintuAreDestroyed = true;
        game->Towns[20]->population = c.population;
        // The floor keeps the divisor from being zero or negative in towns of 44 people or fewer.
        const int n = std::max(c.population - 44, 1);
        // Solves the rule for rep 6, so the ratio lands where the case wants it whatever war power
        // the fresh crew has. For 84 people and 0.05 the two parts must add up to 0.55 x 40 = 22,
        // and 22 / 40 is 0.55 again.
        story().specificReputations[6] = ((0.5 + c.ratioAboveHalf) * n - player->actualWarPower() / 100) * 10;
        openAt(10, lois);
        say("Pulay has fallen.");
        say("Let's count them together.");
        EXPECT_EQ(driver->entry(), c.entry);
    }
}

// Both arguments decide by the crew and rep 6: people + rep 6 / 10 above 10.
TEST_F(ChapterFirstZoneWar, LoisIsPersuadedByNumbers) {
    // Ten people with rep 6 at 1 make 10.1, just enough; with 0 they make exactly 10, which is
    // not. The refusal must stay last, because the lines after the loop carry on its talk.
    for (auto [rep6, entry] : {std::pair{1.0, 542}, {0.0, 541}}) {
        SCOPED_TRACE(rep6);
        reset();
        crewOf(10);
        story().specificReputations[6] = rep6;
        openAt(10, lois);
        say("It's time to hit the Horn.");
        EXPECT_FALSE(offers("You've heard what I've beaten")) << "rep 6 is not above 10";
        say("My people ride with yours.");
        EXPECT_EQ(driver->entry(), entry);
    }
    say("Then tell me where the road south goes.");
    say("Thank you.");
    EXPECT_TRUE(game->Towns[23]->discovered);
    EXPECT_TRUE(game->Towns[24]->discovered);
    EXPECT_FALSE(story().firstZoneResolved) << "shown, not resolved";

    reset();
    // Eleven people pass without any reputation.
    crewOf(11);
    openAt(10, lois);
    say("It's time to hit the Horn.");
    say("My people ride with yours.");
    say("I'm listening.");
    say("Understood.");
    say("Agreed.");
    say("By morning.");
    EXPECT_TRUE(story().loisMovesCarefuly);
    EXPECT_TRUE(fired(5));
}

// Wrong answers count across the quiz, each to its own retry; a right answer in a retry counts
// nothing; the third wrong answer fails it for good.
TEST_F(ChapterFirstZoneWar, MarcosQuizCountsWrongAnswersAcrossQuestions) {
    story().receivedInfiltrateMissionFromPullid = story().readDoctrineBook = true;
    openAt(12, 486);
    say("I have read your book.");
    EXPECT_EQ(driver->entry(), 548);
    // The first wrong answer. It leads to a retry of the same question that no longer offers it.
    say("Water belongs to whoever finds it.");
    EXPECT_EQ(driver->entry(), 549);
    EXPECT_FALSE(offers("Water belongs")) << "the answer that led here";
    say("Every cup taken");
    EXPECT_EQ(driver->entry(), 550);
    // The second error, on the next question, leaves one to spare. The right answer that follows
    // must not raise the count.
    say("His family pays");
    EXPECT_EQ(driver->entry(), 554);
    EXPECT_EQ(story().marcosTestErrors, 2);
    say("He is weighed");
    EXPECT_EQ(driver->entry(), 555);
    EXPECT_EQ(story().marcosTestErrors, 2);
    EXPECT_EQ(reputation(2), -2);
    say("On the seventh day");
    EXPECT_EQ(driver->entry(), 557);
    say("I'm honored.");
    EXPECT_EQ(story().dialogueDefaults[12], 560);
    EXPECT_TRUE(game->Towns[19]->locations[0].visible);
    EXPECT_TRUE(game->Towns[19]->locations[2].visible);

    reset();
    story().receivedInfiltrateMissionFromPullid = story().readDoctrineBook = true;
    // Quest 9 is open beforehand so that the failed quiz has a quest to fail.
    story().acceptedQuests = {9};
    openAt(12, 486);
    say("I have read your book.");
    say("Every cup taken");
    // This wrong answer leads to 553, while the other one to the same question led to 554 above:
    // the retry depends on what was said.
    say("He is driven");
    EXPECT_EQ(driver->entry(), 553);
    say("He is weighed");
    say("At the new moon.");
    EXPECT_EQ(driver->entry(), 556);
    // The third error, made inside a retry: wrong answers count there too.
    say("When the Measurer's ledger");
    EXPECT_EQ(driver->entry(), 551);
    EXPECT_TRUE(story().marcosTestFailed);
    EXPECT_TRUE(failed(9));
    say("So be it.");
    // The talk is forced back to its old start, so it is the stored failure that sends the player
    // straight to 551.
    openAt(12, 486);
    say("I have read your book.");
    EXPECT_EQ(driver->entry(), 551) << "no second try";
}

// After the zone was resolved another way only the money deal is left, and in 689 the answer
// that ends the game.
TEST_F(ChapterFirstZoneWar, TheNegotiationAfterTheZoneWasResolved) {
    for (bool resolved : {false, true}) {
        SCOPED_TRACE(resolved);
        reset();
        story().broughtOzrinToKivi = true;
        story().firstZoneResolved = resolved;
        leader().baseIntelligence = 6;
        openAt(9, 327);
        say("The Ngolwe sent me.");
        // Presses the first answer offered, whatever it says. Going through say() also runs the
        // frames that carry the screen past a fade.
        for (int i = 0; i < 5; ++i) say(textOf(driver->offered().front()));
        say("Through the night");
        EXPECT_EQ(driver->entry(), 677);
        for (int i = 0; i < 6; ++i) say(textOf(driver->offered().front()));
        say("Hear me out.");
        EXPECT_TRUE(offers("The Ngolwe keep ledgers."));
        EXPECT_FALSE(offers("You know what I've beaten"));
        say("The Ngolwe keep ledgers.");
        say("So, a deal?");
        // Free passage is on offer only while the zone is unresolved, and the same holds for one
        // of the three answers at 689.
        EXPECT_EQ(offers("Let me pass south."), !resolved);
        say("Neither.");
        EXPECT_EQ(driver->entry(), 689);
        EXPECT_EQ(driver->offered().size(), resolved ? 2u : 3u);
        const double money = player->money;
        // A known time, so that the recorded end of the negotiation can be compared exactly.
        game->Time = 5000;
        say("Pay me");
        say("Agreed.");
        EXPECT_EQ(player->money, money + 10000);
        EXPECT_TRUE(story().negotiationsOver);
        EXPECT_EQ(story().negotiationEndTime, 5000);
        EXPECT_EQ(story().dialogueDefaults[9], 692);
    }
}

// Topics of their own flag go once; Emilia's two demon answers share one gate.
TEST_F(ChapterFirstZoneWar, OnceOnlyTopics) {
    // The three topics share one game without reset(). Each is used up, then its entry is forced
    // open again.
    story().askedKukulToTalkWithDrekar = true;
    openAt(1, 471);
    say("Kukul wants crawlers");
    say("Those.");
    say("Up there they are.");
    say("Something better?");
    EXPECT_EQ(driver->entry(), 478);
    say("I'll bring him back.");
    EXPECT_EQ(carried(46), 1);
    openAt(1, 471);
    EXPECT_FALSE(offers("Kukul wants crawlers"));

    story().heardAboutDemons = true;
    openAt(2, 482);
    // The two demon answers begin alike, so a longer prefix tells them apart. This one is only
    // looked up; pressing the other must remove both, which the shorter prefix below checks.
    EXPECT_NE(answer("People up there speak of a demon. I don't"), 0);
    say("People up there speak of a demon that takes");
    openAt(2, 482);
    EXPECT_FALSE(offers("People up there speak of a demon"));

    story().loisStartedAttack = true;
    openAt(10, 507);
    say("The Horn's gate is broken.");
    EXPECT_EQ(driver->entry(), 508);
    openAt(10, 507);
    EXPECT_FALSE(offers("The Horn's gate is broken."));
}

// Orion hands over to Ozrin and Ozrin back to Orion, whose answer returns to the town screen.
TEST_F(ChapterFirstZoneWar, OrionAndOzrinHandTheTalkOnAndBackToTown) {
    auto ozrin = std::make_shared<Character>(CharacterSettings{});
    // A character with default settings and specialPurpose 3 plays Ozrin.
    ozrin->specialPurpose = 3;
    player->addPerson(ozrin);
    story().acceptedQuests = {12};
    game->setMode(GameData::townMode, 19, 1); // Ngolurd's screen, under the talks
    // Set by hand, because openAt() would first switch the game to mode 1 and lose the town screen
    // that the talk has to return to.
    story().dialogueDefaults[14] = 565;
    driver->open(14);
    say("I've brought Ozrin back");
    say("He came.");
    say("Ozrin?");
    // The speaker changes within one running talk; nothing is opened anew.
    EXPECT_EQ(driver->entry(), 647);
    say("Will you?");
    say("Then they'll listen.");
    say("So you'll stay.");
    EXPECT_TRUE(accepted(13));
    say("Thank you, Ozrin.");
    say("Orion?");
    EXPECT_EQ(driver->entry(), 646);
    say("Until later.");
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(game->mode, 4) << "back on the town screen";
    // Both speakers get a new default, although only character 14 was opened.
    EXPECT_EQ(story().dialogueDefaults[14], 652);
    EXPECT_EQ(story().dialogueDefaults[16], 667);
}

// Declining the ransom changes nothing; the deal fires event 6 and closes Apis's ransom.
TEST_F(ChapterFirstZoneWar, ADeclinedRansomOpensAgain) {
    auto captive = std::make_shared<Character>(CharacterSettings{});
    captive->specialPurpose = 2;
    player->addPerson(captive);
    story().youAttackedLois = true;
    game->setMode(1);
    // Opened without a forced entry, so 502 is the game's own choice, and reaching it again after
    // the refusal shows that nothing was used up.
    driver->open(8);
    EXPECT_EQ(driver->entry(), 502);
    say("Not today.");
    driver->open(8);
    EXPECT_EQ(driver->entry(), 502);
    say("Why would you pay");
    say("Add a donkey");
    EXPECT_TRUE(story().requieDonkeyFromApis);
    say("Done.");
    EXPECT_TRUE(fired(6));
    say("Good day, Apis.");
    EXPECT_EQ(story().dialogueDefaults[8], 498);
}

// Whatever the player answers at 527, Lois attacks with the Ombelu.
TEST_F(ChapterFirstZoneWar, LoisAfterKukulAlwaysAttacks) {
    // Two opposite first answers must join the same path and fire the same event.
    for (const char* first : {"With you.", "This is your war"}) {
        SCOPED_TRACE(first);
        reset();
        openAt(10, 527);
        say(first);
        say("And Fafnir?");
        say("Go, then.");
        say("Good luck.");
        EXPECT_TRUE(fired(11));
        EXPECT_TRUE(driver->ended());
    }
}

// Each new speaker's first line over the speaker's picture, and Lois's menu with most of its
// topics on; saved for the eye.
TEST_F(ChapterFirstZoneWar, FirstLinesAndLoissMenuAsThePlayerSeesThem) {
    for (auto [character, entry] : {std::pair{12, 486}, {14, 561}, {15, 580}, {16, 605}}) {
        openAt(character, entry);
        EXPECT_EQ(driver->entry(), entry);
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
    // These flags switch on topics of Lois's menu together, to fill it for the picture.
    story().fafnirSentToKillLois = story().lintuStartedDefense = story().lintuAreDestroyed = true;
    story().kiviAreDestroyed = story().marcosTestFailed = story().acceptedSigurdsJob = true;
    openAt(10, lois);
    EXPECT_GE(driver->offered().size(), 7u) << offeredTexts();
    ASSERT_TRUE(driver->save("chapter_menu_460.png"));
    // The old driver has to go first: assignment alone would build the new one while the old still
    // existed on the same game. The story flags stay, so the larger screen shows the same menu.
    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    openAt(10, lois);
    ASSERT_TRUE(driver->save("chapter_menu_460_1080.png"));
}

} // namespace
} // namespace q2::testing
