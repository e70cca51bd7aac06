#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/story/chapter_fixture.h"

namespace q2::testing {
namespace {

constexpr int spokesman = 21, sapoboi = 22, book = 119;

class ChapterTribe : public Chapter {
protected:
    // From 905 to the trust test at 909.
    void toTheTrustTest() {
        openAt(spokesman, 905);
        say("I'm not from Darir.");
        say("How many are you?");
        say("Why did you leave");
        say("Where do you want to go?");
        say("Ask them.");
    }
};

// The trust test wants reputations 2 and 5 above 10 together; 910 wants rep 2 alone above 10.
TEST_F(ChapterTribe, TheSpokesmanTrustsAboveTen) {
    for (auto [rep2, rep5, entry] : {std::tuple{5.0, 5.0, 917}, {5.0, 5.5, 916}}) {
        SCOPED_TRACE(rep2 + rep5);
        reset();
        story().specificReputations[2] = rep2;
        story().specificReputations[5] = rep5;
        toTheTrustTest();
        EXPECT_EQ(driver->entry(), 909);
        say("Because I've done right");
        EXPECT_EQ(driver->entry(), entry);
    }
    say("Thank you.");
    EXPECT_EQ(driver->entry(), 918);

    reset();
    story().specificReputations[2] = 11;
    toTheTrustTest();
    EXPECT_EQ(driver->entry(), 911);

    reset();
    toTheTrustTest();
    say("Think about it.");
    EXPECT_EQ(story().dialogueDefaults[spokesman], 912);
}

// Paying at once needs the whole million; below it the money talk uses strict bounds.
TEST_F(ChapterTribe, TheMoneyTalkUsesStrictBounds) {
    struct Case {
        double money;
        int entry;
    };
    for (const Case& c : {Case{1000000, 982}, Case{999999, 1026}, Case{950001, 1026}, Case{950000, 1027},
                          Case{600001, 1027}, Case{600000, 1024}, Case{100001, 1024}, Case{100000, 1025}}) {
        SCOPED_TRACE(c.money);
        reset();
        story().acceptedBuildSettlementMisiion = true;
        player->money = c.money;
        openAt(spokesman, 951);
        if (c.money >= 1000000) {
            EXPECT_FALSE(offers("About the money"));
            say("I have the million.");
        } else {
            EXPECT_FALSE(offers("I have the million."));
            say("About the money");
            say("Count it.");
            if (c.money > 600000) say("How close is close enough?");
        }
        EXPECT_EQ(driver->entry(), c.entry);
    }
}

// The spokesman's answer and the loan are due when the clock reaches their time, not before.
TEST_F(ChapterTribe, TimersAreReachedAtEquality) {
    for (double early : {1.0, 0.0}) {
        SCOPED_TRACE(early);
        reset();
        story().shouldReturnToJohn = true;
        story().johnReturnTime = game->Time + early;
        openAt(spokesman, 951);
        say("Have you decided");
        EXPECT_EQ(driver->entry(), early > 0 ? 953 : 952);

        story().needToComeBackToSapoboi = true;
        story().backToSapoboiTime = game->Time + early;
        const double money = player->money;
        openAt(sapoboi, 1019);
        say("Is the money ready?");
        EXPECT_EQ(driver->entry(), early > 0 ? 1021 : 1020);
        say(early > 0 ? "I'll come back." : "Thank you.");
        EXPECT_EQ(player->money, money + (early > 0 ? 0 : 700000));
        EXPECT_EQ(story().receivedMoneyFromSapoboi, early == 0);
    }
}

// The tale is told once, returns where it was entered, and gives one book.
TEST_F(ChapterTribe, TheTaleIsToldOnce) {
    story().acceptedFindTribeMission = true;
    openAt(spokesman, 936);
    say("Your people carry a book.");
    say("Tell me.");
    say("Sold it?");
    say("I'll keep it.");
    EXPECT_EQ(driver->entry(), 1084);
    EXPECT_EQ(carried(book), 1);
    openAt(spokesman, 936);
    EXPECT_FALSE(offers("Your people carry a book."));
}

// The settlement's market is a shop of its own: the spokesman's topic opens its trading
// window over the talk, which stays at his menu.
TEST_F(ChapterTribe, TheSettlementMarketOpensOverTheTalk) {
    openAt(spokesman, 993);
    say("Is there a market here?");
    say("Show me.");
    ASSERT_TRUE(driver->screen()->lastTrade);
    EXPECT_EQ(driver->screen()->lastTrade->town, 34);
    EXPECT_EQ(driver->screen()->lastTrade->location, 1);
    EXPECT_EQ(driver->screen()->lastTrade->shopType, std::optional<int>(2));
    EXPECT_EQ(driver->entry(), 993);
    EXPECT_TRUE(offers("Let's go to the market."));
}

// Lois takes the tribe only above a relation of 5, and is asked once; with both peoples
// willing, the one chosen is the destination.
TEST_F(ChapterTribe, LoisAcceptsAboveFiveAndBothPeoplesAreOffered) {
    for (auto [relation, entry] : {std::pair{5.0, 1065}, {5.5, 1064}}) {
        SCOPED_TRACE(relation);
        reset();
        story().acceptedFindTribeMission = true;
        story().characterRelations[10] = relation;
        openAt(10, 460);
        say("A tribe of wanderers needs land.");
        say("Three hundred");
        say("Some.");
        say("Then you'll take them?");
        say("They've walked four years");
        say("I vouch for them.");
        EXPECT_EQ(driver->entry(), entry);
        say(entry == 1064 ? "Thank you, Lois." : "I understand.");
        EXPECT_EQ(story().pullidAcceptNarizians, entry == 1064);
        openAt(10, 460);
        EXPECT_FALSE(offers("A tribe of wanderers needs land."));
    }
    story().lintuAcceptNarizians = true;
    game->Time = 1000;
    openAt(spokesman, 936);
    EXPECT_TRUE(offers("The Ombelu of Pulay"));
    say("The Pulamo of Udankar");
    say("Two days.");
    say("I'll tell them.");
    EXPECT_EQ(story().nariziansDestination, 2);
    EXPECT_EQ(story().nariziansLeaveTime, 1000 + 172800);
    EXPECT_EQ(story().dialogueDefaults[spokesman], 986);
}

// The arrival windows use strict bounds: two days exactly is the second window.
TEST_F(ChapterTribe, ArrivalWindowsUseStrictBounds) {
    for (auto [since, entry] : {std::pair{172799.0, 1051}, {172800.0, 1050}, {1209600.0, 1049}, {10368000.0, 1053}}) {
        SCOPED_TRACE(since);
        reset();
        story().nariziansCameToLintu = game->Time - since;
        openAt(7, 1048);
        say("How are the wanderers");
        EXPECT_EQ(driver->entry(), entry);
    }
}

// A caught lie costs reputation 2 and the relation, once; the repayment takes the 700,000 it is
// offered for.
TEST_F(ChapterTribe, SapoboiCatchesTheLieAndTakesTheRepayment) {
    story().nariziansWentNorth = true;
    player->money = 700000;
    openAt(sapoboi, 1037);
    say("They're building their town.");
    EXPECT_EQ(driver->entry(), 1039);
    EXPECT_EQ(reputation(2), -20);
    EXPECT_EQ(relation(sapoboi), -20);
    EXPECT_TRUE(story().triedToLieToSapoboi);
    say("Here are your seven hundred thousand.");
    say("Good day, Sapoboi.");
    EXPECT_EQ(player->money, 0);
    EXPECT_TRUE(fired(33));
    openAt(sapoboi, 1037);
    EXPECT_FALSE(offers("They're building their town."));
}

// The first line of each new speaker, saved for the eye.
TEST_F(ChapterTribe, FirstLinesAsThePlayerSeesThem) {
    for (auto [character, entry] : {std::pair{20, 898}, {21, 905}, {22, 997}}) {
        openAt(character, entry);
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
}

} // namespace
} // namespace q2::testing
