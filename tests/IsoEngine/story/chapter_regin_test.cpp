#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/chapter_fixture.h"

namespace q2::testing {
namespace {

constexpr int apis = 8, lois = 10, sigurd = 34, fafnir = 35;
constexpr int gold = 205;
constexpr double day = 86400;

class ChapterRegin : public Chapter {
protected:
    // Sigurd's account as far as the ask, through the Ngolwe and the Ombelu while they stand.
    void hearSigurd() {
        openAt(sigurd, 1758);
        for (const char* words : {"What brings", "Which friends?", "And they talk", "What did you hear?", "Why Udankar",
                                  "Does he know?", "When does he mean", "How many", "Go on."})
            say(words);
    }
    // Apis asked for the warehouse as a buyer, up to his price.
    void askApisThePrice() {
        story().acceptedBuyWarehouseMission = true;
        openAt(apis, 516);
        say("Is the old warehouse by the east well for sale?");
        say("I need storage in Udankar.");
        say("Then name the price.");
        say("Go on.");
    }
    // The gold talk with Apis after the raid, as far as the marks on Regin's drawing.
    void toTheMarks(int intelligence) {
        story().heardAboutReginsPlan = story().reginsMenDefeated = story().heardAboutFafnirsWarehouse = true;
        leader().baseIntelligence = intelligence;
        openAt(apis, 1876);
        for (const char* words : {"Tell me about Fafnir's warehouse.", "Show me the drawing.",
                                  "What do the marks mean?", "Let me look again."})
            say(words);
        ASSERT_EQ(driver->entry(), 1894);
    }
};

// The band is set by the difficulty when the plan is heard, grows by 0.2 a day (the day it sets
// out too) and is rounded then; Sigurd goes on by which of the two peoples still stand.
TEST_F(ChapterRegin, TheBandBySettingAndDaysAndSigurdsTurnByThePeoples) {
    struct Case {
        int difficulty, days;
        bool ngolweGone, ombeluGone;
        double count;
        std::size_t band;
        int next;
    };
    for (const Case& c : {Case{1, 3, false, false, 8, 9, 1854}, Case{2, 1, true, false, 10, 10, 1855},
                          Case{0, 5, true, true, 8, 9, 1856}, Case{2, 3, false, true, 10, 11, 1854}}) {
        SCOPED_TRACE(c.difficulty * 100 + c.days);
        reset();
        game->difficulty = c.difficulty;
        story().kiviAreDestroyed = c.ngolweGone;
        story().lintuAreDestroyed = c.ombeluGone;
        game->Time = 5000000;
        hearSigurd();
        EXPECT_EQ(driver->entry(), c.next);
        EXPECT_TRUE(story().heardAboutReginsPlan);
        EXPECT_EQ(story().heardAboutReginsPlanAt, 5000000);
        EXPECT_EQ(story().reginsMenCount, c.count);
        EXPECT_TRUE(townNumber(68).active);
        if (c.next == 1854) say(c.ombeluGone ? "Then who is left to help?" : "And the Ombelu?");
        if (driver->entry() == 1855) say("Then who is left?");
        ASSERT_EQ(driver->entry(), 1856);
        say("I'll help Udankar.");
        say("How do we stop him?");
        say("Stay and keep your ears open.");
        say("I will.");
        say("I'll find it.");
        EXPECT_TRUE(driver->ended());
        EXPECT_TRUE(accepted(35));
        EXPECT_EQ(story().dialogueDefaults[sigurd], 1863);
        EXPECT_EQ(relation(15), 20);
        EXPECT_EQ(reputation(5), 10);
        EXPECT_TRUE(townNumber(68).discovered);

        auto map = std::make_shared<MapMode>(game.get());
        const std::size_t before = game->Caravans.size();
        for (int d = 0; d < c.days; ++d, game->Time += day) map->dailyStoryTimers();
        EXPECT_NEAR(story().reginsMenCount, c.count + 0.2 * c.days, 1e-9);
        game->Time = 5000000 + 30 * day + 1;
        map->dailyStoryTimers();
        ASSERT_EQ(game->Caravans.size(), before + 1);
        EXPECT_EQ(game->Caravans.back()->People.size(), c.band);
    }
}

// Refused, Sigurd waits a week at 1861; the change of mind leads back to his plan, and riding
// with him fires event 69.
TEST_F(ChapterRegin, SigurdRefusedThenWon) {
    game->Time = 7000000;
    hearSigurd();
    say("And the Ombelu?");
    say("Then who is left?");
    say("Not this time, Sigurd.");
    say("Goodbye, Sigurd.");
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(story().sigurdSaidHeWouldLeave, 7000000);
    EXPECT_EQ(reputation(5), -10);
    openAt(sigurd, story().dialogueDefaults[sigurd]);
    EXPECT_EQ(driver->entry(), 1861);
    say("I have. I'll help.");
    EXPECT_EQ(driver->entry(), 1858);
    say("Ride with me.");
    say("Welcome to the caravan.");
    EXPECT_TRUE(fired(69));
    say("I'll find it.");
    EXPECT_EQ(relation(15), 30);
    EXPECT_EQ(reputation(5), 5);
    EXPECT_TRUE(accepted(35));
}

// The warehouse's price divides 200 by the relation with the Pulamo, rounded halves up; above
// 200 it is free, and at 0 or below it stands as at 1.
TEST_F(ChapterRegin, TheWarehousePriceByTheRelationWithThePulamo) {
    for (auto [r, price] : {std::pair{201.0, 0.0},
                            {200.0, 1000.0},
                            {100.0, 2000.0},
                            {80.0, 3000.0},
                            {50.0, 4000.0},
                            {1.0, 200000.0},
                            {0.0, 200000.0},
                            {-5.0, 200000.0}}) {
        SCOPED_TRACE(r);
        reset();
        game->setFactionRelations(0, 3, r);
        askApisThePrice();
        EXPECT_EQ(story().warehousePrice, price);
        EXPECT_TRUE(story().talkedToApisAboutWarehouse);
        EXPECT_EQ(story().dialogueDefaults[apis], 1876);
        if (price == 0) {
            EXPECT_EQ(driver->entry(), 1943);
            say("Thank you, Apis.");
            EXPECT_TRUE(fired(74));
            continue;
        }
        EXPECT_EQ(driver->entry(), 1944);
        EXPECT_EQ(line().find("@money@"), std::string::npos);
        EXPECT_FALSE(offers("Here is the money.")) << "the caravan has no money";
        say("I'll come back with the money.");
        EXPECT_TRUE(story().needToComeBackWithWarehouseMoney);
    }
}

// The late payment needs the flag and the money; with Fafnir's men aboard it sends them off
// (event 75) before the warehouse changes hands (74).
TEST_F(ChapterRegin, TheLatePaymentWithFafnirsMenAboard) {
    game->setFactionRelations(0, 3, 100);
    askApisThePrice();
    say("I'll come back with the money.");
    player->money = 1999;
    openAt(apis, 1876);
    EXPECT_FALSE(offers("I have the money for the warehouse."));
    player->money = 2000;
    story().fafnirsMenAreWithYou = true;
    openAt(apis, 1876);
    say("I have the money for the warehouse.");
    say("Good.");
    EXPECT_FALSE(story().needToComeBackWithWarehouseMoney);
    EXPECT_TRUE(fired(75));
    EXPECT_TRUE(fired(74));
    EXPECT_TRUE(story().youOwnPullidWarehouse);
}

// Fafnir told the price: the answers pay the price, twice it, or 100,000 for a free warehouse,
// and every way ends with his men aboard.
TEST_F(ChapterRegin, FafnirPaysWhatHeIsTold) {
    struct Case {
        double price;
        int listed;
        double money, restraint;
    };
    for (const Case& c :
         {Case{3000, 0, 0, 0}, Case{3000, 1, 3000, 0}, Case{3000, 2, 6000, -10}, Case{0, 1, 100000, -10}}) {
        SCOPED_TRACE(c.price + c.listed);
        reset();
        story().warehousePrice = c.price;
        story().youOwnPullidWarehouse = c.price == 0;
        story().acceptedBuyWarehouseMission = true;
        openAt(fafnir, 1932);
        say("Apis has named his price.");
        ASSERT_EQ(driver->entry(), 1950);
        ASSERT_EQ(driver->offered().size(), c.price == 0 ? 2u : 3u) << offeredTexts();
        ASSERT_TRUE(driver->choose(driver->offered()[std::size_t(c.listed)]));
        driver->frames(41);
        say("Now, the warehouse.");
        say("I won't.");
        EXPECT_EQ(player->money, c.money);
        EXPECT_EQ(reputation(2), c.restraint);
        EXPECT_TRUE(fired(76));
        EXPECT_TRUE(story().toldFafnirAboutBuyingTheWarehouse);
        openAt(fafnir, 1932);
        EXPECT_FALSE(offers("Apis has named his price.")) << "the price is told once";
    }
    reset();
    openAt(fafnir, 1932);
    EXPECT_FALSE(offers("Apis has named his price.")) << "no price named yet";
}

// The gold talk goes on only with a leader of intelligence above 4; then the keeping gives
// 28,000 of gold, the sharing fires event 73.
TEST_F(ChapterRegin, TheGoldByIntelligenceThenKeptOrShared) {
    toTheMarks(4);
    EXPECT_EQ(driver->offered().size(), 1u) << offeredTexts();
    EXPECT_TRUE(offers("It means nothing to me."));
    EXPECT_TRUE(story().askedApisAboutFafnirsWarehouse);

    for (bool share : {false, true}) {
        SCOPED_TRACE(share);
        reset();
        toTheMarks(5);
        say("The marks count paces");
        say("Dig there tonight.");
        say("Let's go.");
        EXPECT_EQ(driver->entry(), 1898) << "the fade ends at the box";
        say("How much is there?");
        if (share) {
            say("The town has suffered.");
            say("Half to the town would be fair.");
            say("Half for Udankar, half for me.");
            say("Good.");
            say("Thank you, Apis.");
            EXPECT_TRUE(fired(73));
            EXPECT_EQ(reputation(5), 23);
            EXPECT_EQ(relation(lois), 5);
            EXPECT_EQ(relation(apis), 10);
            EXPECT_EQ(carried(gold), 0);
        } else {
            say("Whoever finds it keeps it.");
            say("It is. I'm keeping it.");
            say("Do it.");
            EXPECT_EQ(driver->entry(), 1902);
            say("Tell them what you like.");
            say("Thank you, Apis.");
            EXPECT_FALSE(fired(73));
            EXPECT_EQ(carried(gold), 28000);
        }
        EXPECT_TRUE(driver->ended());
    }
}

// The truth about Fafnir, with the walls heard of, sets Apis examining them; Fafnir's menu then
// fails quest 36 and closes.
TEST_F(ChapterRegin, TheTruthAndTheWallsFailTheMission) {
    story().acceptedBuyWarehouseMission = story().heardAboutTheWalls = true;
    story().acceptedQuests = {36};
    game->Time = 9000000;
    openAt(apis, 517);
    say("Is the old warehouse by the east well for sale?");
    say("Fafnir wants it. He sent me.");
    say("I won't lie to you.");
    say("Then why does he want it?");
    say("You think it's still here?");
    say("That's fair.");
    say("He praised its thick walls.");
    say("I'll come back.");
    EXPECT_TRUE(story().apisIsInvegatingWalls);
    EXPECT_EQ(story().apisStartedWarehouseInvestigation, 9000000);
    EXPECT_TRUE(story().toldApisTheTruthAboutWarehouse);
    EXPECT_EQ(relation(apis), 10);

    openAt(fafnir, 1932);
    say("Apis knows you want it.");
    say("I told him the truth.");
    say("Goodbye, Fafnir.");
    EXPECT_TRUE(failed(36));
    EXPECT_EQ(story().dialogueDefaults[fafnir], 1956);
}

// The pirates' answer by what the map decided; no answer yet keeps the topic open.
TEST_F(ChapterRegin, ThePiratesAnswerByTheFlags) {
    for (auto [attack, hostile, entry] : {std::tuple{false, false, 1974}, {true, false, 1975}, {false, true, 1976}}) {
        SCOPED_TRACE(entry);
        reset();
        story().askedFafnirAboutTheFederation = true;
        story().piratesWillAttack = attack;
        story().piratesWillBecomeHostile = hostile;
        openAt(fafnir, 1956);
        say("Have the pirates answered?");
        EXPECT_EQ(driver->entry(), entry);
        EXPECT_EQ(story().heardPiratesAnswer, entry != 1974);
    }
}

// Sigurd after the raid: beaten, he offers to ride along; Udankar lost, the player answers for
// its people. Both move his start entry to 1910.
TEST_F(ChapterRegin, SigurdAfterTheRaidByItsOutcome) {
    story().reginsMenDefeated = true;
    openAt(sigurd, 1863);
    EXPECT_FALSE(offers("I'm ready for your rifle now."));
    EXPECT_FALSE(offers("Regin got to Udankar"));
    say("Regin's band is beaten.");
    EXPECT_EQ(relation(sigurd), 20);
    EXPECT_EQ(reputation(6), 20);
    EXPECT_EQ(story().dialogueDefaults[sigurd], 1910);
    say("Ride with me, then.");
    say("Pack your things.");
    say("Let's go.");
    EXPECT_TRUE(fired(69));
    EXPECT_TRUE(driver->ended());

    for (bool help : {true, false}) {
        SCOPED_TRACE(help);
        reset();
        story().reginDestroyedPullid = true;
        openAt(sigurd, 1863);
        say("Regin got to Udankar before me.");
        say("I know.");
        say(help ? "Help them where I can." : "They should have armed themselves.");
        if (help) say("Goodbye, Sigurd.");
        EXPECT_TRUE(driver->ended());
        EXPECT_EQ(reputation(6), -20);
        EXPECT_EQ(reputation(1), help ? 10 : -10);
        EXPECT_EQ(relation(sigurd), help ? 5 : -10);
        EXPECT_EQ(story().dialogueDefaults[sigurd], 1910);
        openAt(sigurd, 1910);
        EXPECT_FALSE(offers("Ride with me, Sigurd.")) << "no ride after Udankar fell";
    }
}

// Lois warned lends one of her fighters (event 71) once; after the raid her talk of the gold
// tells of Fafnir's warehouse.
TEST_F(ChapterRegin, LoisOnReginAndTheGold) {
    story().heardAboutReginsPlan = true;
    openAt(lois, 1080);
    say("Regin of The Scar is coming for Udankar.");
    say("Will you fight him?");
    say("Lend me a fighter.");
    say("I'll look after him.");
    say("Thank you, Lois.");
    EXPECT_TRUE(fired(71));
    EXPECT_EQ(relation(lois), 2);
    EXPECT_EQ(reputation(5), 5);
    openAt(lois, 1080);
    EXPECT_FALSE(offers("Regin of The Scar")) << "told once";

    story().reginsMenDefeated = true;
    openAt(lois, 1882);
    say("Can we talk?");
    EXPECT_EQ(driver->entry(), 1080);
    EXPECT_EQ(story().dialogueDefaults[lois], 1177);
    say("Regin's men were after something.");
    say("What story?");
    say("Tell me about the warehouse.");
    EXPECT_TRUE(story().heardAboutFafnirsWarehouse);
    say("Anything I find is mine.");
    say("We will.");
    EXPECT_EQ(relation(lois), -3);
    EXPECT_EQ(reputation(2), -5);
}

// Apis warned of the raid: with Lois gone the town has only its wall; either way he waits at 1872.
TEST_F(ChapterRegin, ApisWarnedByWhetherLoisStands) {
    for (auto [menu, loisGone, entry] : {std::tuple{516, false, 1868}, {517, true, 1869}}) {
        SCOPED_TRACE(menu);
        reset();
        story().heardAboutReginsPlan = true;
        story().loisLeft = loisGone;
        openAt(apis, menu);
        say("Regin of The Scar means to raid Udankar.");
        say("Sure enough. Get ready.");
        EXPECT_EQ(driver->entry(), entry);
        EXPECT_EQ(story().dialogueDefaults[apis], 1872);
    }
    story().reginsMenDefeated = true;
    openAt(apis, 517);
    EXPECT_FALSE(offers("Regin of The Scar")) << "no warning after the raid";
}

// Fafnir paid when the gold came home, and the war topic after it; his men's loss costs 40.
TEST_F(ChapterRegin, FafnirWhenHisGoldArrivesOrIsLost) {
    story().acceptedQuests = {36};
    story().hovaldAgreesToAttackTheFederation = true;
    game->Time = 8000000;
    openAt(fafnir, 1958);
    say("Thank you.");
    EXPECT_EQ(player->money, 300000);
    EXPECT_TRUE(completed(36));
    EXPECT_TRUE(story().completedWarehouseMission);
    say("There is: the war on the Federation.");
    EXPECT_EQ(story().dialogueDefaults[fafnir], 1956);
    say("Sound them out for me.");
    EXPECT_TRUE(story().askedFafnirAboutTheFederation);
    EXPECT_EQ(story().fafnirStartedTalkingWithPiratesAt, 8000000);
    say("And then?");
    say("I'll come back.");
    EXPECT_TRUE(driver->ended());
    openAt(fafnir, 1956);
    EXPECT_FALSE(offers("The war on the Federation.")) << "asked once";

    reset();
    openAt(fafnir, 1960);
    say("I had no part in it.");
    say("Goodbye, Fafnir.");
    EXPECT_EQ(relation(9), -40);
    EXPECT_EQ(story().dialogueDefaults[fafnir], 1956);
}

// Sigurd's and Fafnir's first lines over their pictures, and Apis's busiest menu of the chapter.
TEST_F(ChapterRegin, FirstLinesAsThePlayerSeesThem) {
    for (auto [character, entry] : {std::pair{sigurd, 1758}, {fafnir, 1759}}) {
        openAt(character, entry);
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
    story().heardAboutReginsPlan = story().heardAboutFafnirsWarehouse = true;
    story().acceptedBuyWarehouseMission = story().needToComeBackWithWarehouseMoney = true;
    openAt(apis, 1876);
    EXPECT_EQ(driver->offered().size(), 5u) << offeredTexts();
    ASSERT_TRUE(driver->save("chapter_menu_1876.png"));
    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    for (auto [character, entry] : {std::pair{sigurd, 1758}, {fafnir, 1759}}) {
        openAt(character, entry);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + "_1080.png"));
    }
}

} // namespace
} // namespace q2::testing
