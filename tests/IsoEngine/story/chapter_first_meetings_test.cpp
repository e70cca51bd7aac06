/*
 * Plays the first talks with Kukul, Apis, Fafnir, Lois and Olaf and checks what they leave behind:
 * the entry reached, quests, story flags, relations, reputations and cargo. Story state is set
 * first and the talk opened after it. openAt() forces the starting entry, while driver->open()
 * lets the game choose it, which shows where a talk resumes. say() and offers() find an answer by
 * its opening words, so rewording the start of an answer breaks a test. Cases of a table begin
 * with reset(), which gives them a fresh game and driver.
 */
#include <gtest/gtest.h>

#include <string>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/GameDate.h"
#include "IsoEngine/story/chapter_fixture.h"

namespace q2::testing {
namespace {

// Entry numbers of the shipped dialogues, down to olaf. They are compared with driver->entry() or
// handed to openAt(), so renumbering an entry in the content has to be followed here.
constexpr int kukulsMenu = 284, kukulsPrice = 277, partPayment = 302;
constexpr int apisFirst = 285, apisMenu = 355, stillWanted = 358, tooEarly = 364;
constexpr int fafnir = 308, fafnirsMenu = 327, lois = 372, loisLater = 460, olaf = 402;
// Item types for addCargo() and carried(), a separate numbering from the entries above.
constexpr int insects = 45, cleavers = 8, bolts = 39, book = 105;

using ChapterFirstMeetings = Chapter;

// The price of the contact is set by the quest from the relation Kukul has with the player:
// (10 - relation) x 5 kg, never below 10 kg.
TEST_F(ChapterFirstMeetings, KukulsPriceFollowsHisRelation) {
    // Relation 0 gives 10 x 5 = 50 and -2 gives 12 x 5 = 60, so dislike raises the price. Relation
    // 8 gives 2 x 5 = 10, which just reaches the floor.
    for (auto [relation, price] : {std::pair{0.0, 50.0}, {8.0, 10.0}, {-2.0, 60.0}}) {
        SCOPED_TRACE(relation);
        reset();
        story().characterRelations[7] = relation;
        story().askedKukulAboutTribes = true;
        openAt(7, kukulsMenu);
        // A missing answer is a fatal failure inside the helper only. The test itself runs on, so
        // one lost answer usually shows up as several failures; the first is the one to read.
        say("Will you put me in touch");
        say("Agreed. How many?");
        EXPECT_EQ(driver->entry(), kukulsPrice);
        EXPECT_TRUE(story().askedKukulToTalkWithDrekar);
        EXPECT_EQ(story().KukulsPriceForContact, price);
        // rfind() with position 0 can match only at the very start, which makes it a starts-with
        // test. The cast to int gives "50 kilos", where a double would print as "50.000000".
        EXPECT_EQ(line().rfind(std::to_string(int(price)) + " kilos", 0), 0u) << line();
        say("I'll bring them.");
        EXPECT_FALSE(offers("Will you put me in touch")) << "asked once";
        EXPECT_TRUE(offers("How many crawlers"));
    }
}

// Within 0.05 kg of the price the crawlers pay in full; less is a part payment that lowers the
// price; once the Horn has left, the part payment is no longer offered, the full one still is.
TEST_F(ChapterFirstMeetings, KukulTakesFullOrPartPayment) {
    struct Case {
        double carried;
        bool hornLeft, full, part;
    };
    // 49.96 is 0.04 short of 50, inside the tolerance, so it counts as full and the part payment
    // is not offered beside it. 30 is 20 short. The last two cases repeat both kinds after the
    // Horn has left.
    for (const Case& c : {Case{49.96, false, true, false}, Case{30, false, false, true}, Case{50, true, true, false},
                          Case{30, true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.carried) + (c.hornLeft ? " horn left" : ""));
        reset();
        story().askedKukulToTalkWithDrekar = true;
        story().KukulsPriceForContact = 50;
        // Quest 5 has to be open already: paying in full closes it and opens quest 3.
        story().acceptedQuests = {5};
        story().drekarLeft = c.hornLeft;
        player->addCargo(insects, c.carried);
        openAt(7, kukulsMenu);
        EXPECT_EQ(offers("Here are your crawlers"), c.full);
        EXPECT_EQ(offers("Here are the crawlers I have"), c.part);
        if (c.full) {
            say("Here are your crawlers");
            EXPECT_TRUE(accepted(3));
            EXPECT_TRUE(completed(5));
            EXPECT_TRUE(story().kukulSendsYouToDrekar);
            EXPECT_TRUE(story().accompanyedByThum) << "the guide rides along";
            EXPECT_EQ(reputation(2), 1);
            // The whole load goes, although 49.96 is a little under the price.
            EXPECT_EQ(carried(insects), 0);
            say("I'll look after him.");
            EXPECT_FALSE(offers("How many crawlers"));
            // Both payment answers begin with "Here are", so this short prefix covers the full and
            // the part payment at once.
            EXPECT_FALSE(offers("Here are"));
        } else if (c.part) {
            say("Here are the crawlers I have");
            EXPECT_EQ(driver->entry(), partPayment);
            // 50 - 30 leaves 20. The lowered price stays in the story state, and the line on
            // screen must quote the same number.
            EXPECT_NEAR(story().KukulsPriceForContact, 20, 1e-9);
            EXPECT_NE(line().find("20 Kg"), std::string::npos) << line();
            EXPECT_EQ(carried(insects), 0);
            EXPECT_FALSE(accepted(3));
        }
    }
}

// One long talk broken by a goodbye, so that it covers both what changes within a talk and what is
// still remembered when Kukul is opened again.
TEST_F(ChapterFirstMeetings, KukulsOlafTopicGoesOnceAndHisHealersOpen) {
    story().mainMissionAccepted = true;
    driver->open(7);
    say("I'd like to talk");
    // The default entry is what the later open(7) starts from, so Kukul's introduction is not
    // played twice.
    EXPECT_EQ(story().dialogueDefaults[7], kukulsMenu);
    say("Let me ask you about other things.");
    EXPECT_EQ(driver->entry(), kukulsMenu);
    say("Have you seen a man from the vault");
    EXPECT_TRUE(story().askedKukulAboutOlaf);
    say("South. I see.");
    say("Tell me about the tribes.");
    EXPECT_TRUE(story().knowAboutPullid);
    say("Every people needs");
    say("I see. Thank you.");
    EXPECT_TRUE(offers("Can you put me in touch"));
    say("Thank you. Goodbye.");
    // Opened without a forced entry: the Olaf topic must stay away because the story remembers it,
    // not because the talk is still at a later point.
    driver->open(7);
    EXPECT_FALSE(offers("Have you seen a man from the vault"));
    EXPECT_FALSE(offers("My animals need")) << "no animals in the caravan";
    say("Are you a doctor?");
    say("Do you treat animals too?");
    EXPECT_TRUE(story().knowThatKukulIsAVeterinary);
    say("That's a kind way");
    EXPECT_EQ(relation(7), 3);
    say("I will.");
    say("Some of my people need a healer.");
    say("See to my people.");
    // ASSERT rather than EXPECT, because the next lines dereference lastHealing.
    ASSERT_TRUE(driver->screen()->lastHealing);
    EXPECT_EQ(driver->screen()->lastHealing->town, 17);
    EXPECT_EQ(driver->screen()->lastHealing->location, 2);
    // Leaving the healing view must hand control back to the talk, at Kukul's menu and not at its
    // end.
    driver->screen()->healingFacilityView().exit();
    EXPECT_EQ(driver->entry(), kukulsMenu);
}

// Pressing Apis about Lois takes a sharp leader; his yes takes a good name besides. Either way
// the topic is offered once.
TEST_F(ChapterFirstMeetings, ApisArrangesTheMeetingByWitsAndName) {
    struct Case {
        double intelligence, reputation2;
        bool arranged;
    };
    // The first and last cases differ only in intelligence, the last two only in reputation 2, so
    // each condition is tested alone. The limit for wits lies between 4 and 5.
    for (const Case& c : {Case{4, 1, false}, Case{5, 0, false}, Case{5, 1, true}}) {
        SCOPED_TRACE(c.intelligence);
        reset();
        leader().baseIntelligence = c.intelligence;
        story().specificReputations[2] = c.reputation2;
        // Fafnir's job is taken in all three cases, so in the first one it is the leader's
        // intelligence that keeps the answer about it hidden.
        story().youAcceptedFarnirsJob = true;
        driver->open(8);
        say("I'd like to speak with Lois.");
        say("Because the bolts");
        if (c.intelligence <= 4) {
            EXPECT_FALSE(offers("Fafnir hired me"));
            say("To talk.");
        } else {
            say("Fafnir hired me");
            say("Ask around");
            if (c.arranged) {
                say("I'll be there.");
                EXPECT_TRUE(driver->ended());
                EXPECT_TRUE(accepted(4));
                EXPECT_TRUE(story().agreedToMeetLois);
                // 43200 seconds is twelve hours. The clock stands still during a talk, so the time
                // can be compared exactly.
                EXPECT_EQ(story().meetLoisTime, game->Time + 43200);
                EXPECT_EQ(story().dialogueDefaults[8], apisMenu);
                // The talk is over here. The checks below the branch need an open one and hold
                // only for a refusal.
                continue;
            }
            say("Then I'll go.");
        }
        // A refusal leads back to Apis's first entry, now without the topic, and leaves quest 4
        // unopened.
        EXPECT_EQ(driver->entry(), apisFirst);
        EXPECT_FALSE(offers("I'd like to speak with Lois."));
        EXPECT_FALSE(accepted(4));
    }
}

// Asked about the meeting, Apis goes by the clock: more than an hour early is too early, up to
// two hours late is in time, later is missed; a missed meeting is set anew once for a friend.
TEST_F(ChapterFirstMeetings, TheMeetingGoesByTheClock) {
    // Fixed once, before the loop, as each reset() brings a fresh game. The cases then set their
    // clocks relative to this one moment.
    const double meeting = game->Time + 43200;
    struct Case {
        double offset, relation;
        const char* starts;
    };
    // Each limit is tested on both sides, one second apart: -3600 and 7200 are still in time,
    // -3601 and 7201 are not. The two late cases differ only in relation, 1 for a friend and 0 for
    // none.
    for (const Case& c : {Case{-3601, 0, "Too early."}, Case{-3600, 0, "She is at the old well"},
                          Case{7200, 0, "She is at the old well"}, Case{7201, 1, "You missed her. She was not"},
                          Case{7201, 0, "You missed her. She waited"}}) {
        SCOPED_TRACE(c.offset);
        reset();
        story().agreedToMeetLois = true;
        story().apisMissionAccepted = true;
        story().acceptedQuests = {4, 8};
        story().meetLoisTime = meeting;
        story().characterRelations[8] = c.relation;
        game->Time = meeting + c.offset;
        openAt(8, apisMenu);
        say("About my meeting");
        EXPECT_EQ(line().rfind(c.starts, 0), 0u) << line();
        if (c.offset < -3600) {
            EXPECT_EQ(driver->entry(), tooEarly);
            // The expected hour and minute come from the agreed time, not from the current clock,
            // because Apis names when the meeting will be.
            const GameDate at = game->makeDate(meeting);
            EXPECT_NE(line().find("at " + std::to_string(at.Hour) + ":" + at.Minute2d + ","), std::string::npos)
                << line();
        }
        // A friend gets a new meeting twelve hours from now. Quest 4 stays open instead of
        // failing, and repeatedLoisMeeting records that the second chance is used.
        if (c.offset > 7200 && c.relation > 0) {
            say("I'll be there this time.");
            EXPECT_TRUE(story().repeatedLoisMeeting);
            EXPECT_EQ(story().meetLoisTime, game->Time + 43200);
            EXPECT_TRUE(accepted(4));
        }
        // For anyone else the miss costs more than the meeting: the flag for Apis's supply mission
        // is cleared too.
        if (c.offset > 7200 && c.relation <= 0) {
            EXPECT_TRUE(failed(4));
            EXPECT_TRUE(story().failedToMeetLois);
            EXPECT_FALSE(story().agreedToMeetLois);
            EXPECT_FALSE(story().apisMissionAccepted);
        }
    }
}

// Starts with a meeting already missed by one second, uses up the second chance, then misses
// again. Relation 1 would have earned a new date the first time, so the failure shows that
// friendship helps only once.
TEST_F(ChapterFirstMeetings, ASecondMissFailsTheMeetingAndWithdrawsTheSupplies) {
    story().agreedToMeetLois = true;
    story().apisMissionAccepted = true;
    story().acceptedQuests = {4, 8};
    story().characterRelations[8] = 1;
    story().meetLoisTime = game->Time - 7201;
    openAt(8, apisMenu);
    say("About my meeting");
    say("I'll be there this time.");
    // The second date was set 43200 seconds after the first talk, so the clock moves on by 43200 +
    // 7201 = 50401 seconds.
    game->Time = story().meetLoisTime + 7201;
    driver->open(8);
    say("About my meeting");
    EXPECT_TRUE(failed(4));
    EXPECT_TRUE(story().failedToMeetLois);
    say("I wasn't late.");
    say("Then the sun was wrong.");
    EXPECT_EQ(reputation(2), -3);
    EXPECT_EQ(relation(8), 1 - 2);
    // Exactly what the mission asks for, 5 cleavers and 50 bolts. With the goods at hand, a
    // missing delivery answer can only mean that the mission is withdrawn.
    player->addCargo(cleavers, 5);
    player->addCargo(bolts, 50);
    driver->open(8);
    EXPECT_FALSE(offers("I've brought"));
    EXPECT_FALSE(offers("I'll bring the cleavers"));
    EXPECT_FALSE(offers("About my meeting"));
}

// Only what the crew does not carry counts: a part delivery takes the free cleavers and leaves
// the rest wanted; a full one takes just what is wanted.
TEST_F(ChapterFirstMeetings, TheSuppliesCountOnlyFreeCleavers) {
    story().knowAboutPullid = true;
    driver->open(8);
    say("Tell me about the Pulamo.");
    EXPECT_EQ(reputation(1), 1);
    say("So you would like");
    say("Help has a price.");
    EXPECT_TRUE(story().apisMissionOffered);
    say("How many do they need?");
    say("All right.");
    EXPECT_TRUE(accepted(8));
    EXPECT_TRUE(story().apisMissionAccepted);
    EXPECT_EQ(story().dialogueDefaults[8], apisMenu);
    EXPECT_EQ(story().cleaversToBring, 5);
    EXPECT_EQ(story().boltsToBring, 50);

    // Eight cleavers with four in use leave four free. Five are wanted, so four are taken and one
    // stays wanted; the four left in the cargo are those in use. The bolts are covered in full.
    player->addCargo(cleavers, 8);
    player->findCargo(cleavers)->inUse = 4;
    player->addCargo(bolts, 50);
    driver->open(8);
    EXPECT_FALSE(offers("I've brought everything"));
    say("I've brought part");
    EXPECT_EQ(driver->entry(), stillWanted);
    EXPECT_EQ(story().cleaversToBring, 1);
    EXPECT_EQ(story().boltsToBring, 0);
    EXPECT_EQ(line(), "Good, that helps. I still need 1 cleavers and 0 bolts.");
    EXPECT_EQ(carried(cleavers), 4);
    EXPECT_EQ(carried(bolts), 0);
    say("I'll bring the rest.");

    // The cargo now holds 4 + 2 = 6 cleavers, two of them free. Only one is still wanted, so one
    // goes and five remain.
    player->addCargo(cleavers, 2);
    player->findCargo(cleavers)->inUse = 4; // two free
    driver->open(8);
    say("I've brought everything");
    EXPECT_TRUE(completed(8));
    EXPECT_EQ(carried(cleavers), 5);
    EXPECT_EQ(story().cleaversToBring, 0);
    EXPECT_EQ(relation(8), 2 + 2);
    say("Who is Lois?");
    say("I'll be there.");
    EXPECT_TRUE(accepted(4));
    EXPECT_TRUE(driver->ended());
}

// Having read the book and merely carrying it open the same topic. Only Apis's first words differ;
// the quests, the town and the rewards must come out the same.
TEST_F(ChapterFirstMeetings, TheInfiltrationRevealsWhereLoisHides) {
    for (bool read : {false, true}) {
        SCOPED_TRACE(read);
        reset();
        story().receivedFindBookQuest = true;
        story().acceptedQuests = {11};
        if (read) story().readDoctrineBook = true;
        else player->addCargo(book, 1);
        openAt(8, apisMenu);
        say("About the book");
        EXPECT_EQ(line().rfind(read ? "You have read it?" : "You have the book already?", 0), 0u) << line();
        EXPECT_TRUE(completed(11));
        EXPECT_TRUE(accepted(9));
        say("Go on.");
        say("Clever.");
        say("I'll find her there.");
        EXPECT_TRUE(driver->ended());
        // Discovering a town and showing a location in it are separate switches, and both have to
        // be set for Lois's hiding place.
        EXPECT_TRUE(game->Towns[22]->discovered);
        EXPECT_TRUE(game->Towns[22]->locations[0].visible);
        EXPECT_TRUE(story().discoveredLoisLocation);
        EXPECT_EQ(reputation(6), 3);
        EXPECT_EQ(relation(8), 2);
    }
}

// Two run-throughs: one where the player refuses the job and later takes it from the menu, and one
// where Lois is dead and the bandit topic must be gone without leaving the talk stuck.
TEST_F(ChapterFirstMeetings, FafnirTakesTheGuideAndOffersTheJob) {
    story().kukulSendsYouToDrekar = true;
    story().acceptedQuests = {3};
    driver->open(9);
    EXPECT_EQ(driver->entry(), fafnir);
    say("Kukul of the Ombelu sends me.");
    EXPECT_TRUE(completed(3));
    EXPECT_EQ(story().dialogueDefaults[9], fafnirsMenu);
    say("Your respect first.");
    say("What bandits?");
    say("Maybe they had");
    say("You take a third");
    say("I spoke too fast.");
    EXPECT_FALSE(story().heardAboutLois) << "the last way back skips her story";
    EXPECT_TRUE(story().farnirOfferedYouTheJob);
    say("No. I'm nobody's hound.");
    // The two answers cost 2 and 5, yet the job stays on offer at the menu below.
    EXPECT_EQ(relation(9), -2 - 5);
    EXPECT_EQ(reputation(3), 1);
    driver->open(9);
    EXPECT_EQ(driver->entry(), fafnirsMenu);
    say("I'll take your job after all.");
    EXPECT_TRUE(accepted(10));
    EXPECT_TRUE(story().youAcceptedFarnirsJob);
    driver->open(9);
    EXPECT_FALSE(offers("I'll take your job"));

    reset();
    story().kukulSendsYouToDrekar = true;
    story().loisIsDead = true;
    driver->open(9);
    say("Kukul of the Ombelu sends me.");
    say("I'm looking for");
    EXPECT_FALSE(offers("What bandits?"));
    say("Then I'll follow");
    say("Goodbye, Fafnir.");
    EXPECT_TRUE(driver->ended());
}

// The same answers leave Lois warmer towards a woman than towards a man.
TEST_F(ChapterFirstMeetings, LoisMeetsAWomanWarmerThanAMan) {
    // Indexed directly by gender, 1 or 2, so slot 0 stays unused.
    double ended[3] = {};
    for (int gender : {1, 2}) {
        reset();
        leader().gender = gender;
        story().acceptedQuests = {4};
        driver->open(10);
        EXPECT_EQ(driver->entry(), lois);
        say("Apis trusts me.");
        EXPECT_TRUE(story().metLois);
        EXPECT_TRUE(completed(4));
        say("Do you greet");
        say("He did.");
        say("I'm looking for Olaf");
        say("What do you need?");
        say("I'll find it.");
        EXPECT_TRUE(story().receivedFindBookQuest);
        EXPECT_TRUE(accepted(11));
        say("Until then, Lois.");
        // After the farewell the meeting place is hidden and her default moves on, so the first
        // meeting cannot be replayed.
        EXPECT_FALSE(game->Towns[18]->locations[2].visible);
        EXPECT_EQ(story().dialogueDefaults[10], loisLater);
        ended[gender] = relation(10);
    }
    // The same answers end at 2 for gender 1 and at 9 for gender 2.
    EXPECT_EQ(ended[1], -1 + 3);
    EXPECT_EQ(ended[2], 3 + 6);
}

TEST_F(ChapterFirstMeetings, OlafsAccountEndsWithHimJoining) {
    // Shown beforehand, so that finding it hidden at the end proves that the talk did it.
    game->Towns[35]->locations[2].visible = true;
    driver->open(11);
    EXPECT_EQ(driver->entry(), olaf);
    say("Olaf. Thank the wells");
    EXPECT_EQ(relation(11), 5);
    EXPECT_EQ(reputation(1), 5);
    // Starts at one for the answer already given above.
    int lines = 1;
    // The limit of 30 stops the test if the dialogue ever runs in a circle without reaching 418.
    while (driver->entry() != 418 && lines < 30) {
        // 409 also offers the side exchange about the others in the yard.
        ASSERT_EQ(driver->offered().size(), driver->entry() == 409 ? 2u : 1u) << driver->entry();
        driver->choose(driver->offered()[0]);
        ++lines;
    }
    // The opening answer and sixteen more from the loop, so a line added to or dropped from Olaf's
    // account shows here.
    EXPECT_EQ(lines, 17);
    for (int entry : {418, 1191, 1192}) { // his last words in the yard
        ASSERT_EQ(driver->entry(), entry);
        driver->choose(driver->offered()[0]);
    }
    EXPECT_TRUE(driver->ended());
    EXPECT_FALSE(game->Towns[35]->locations[2].visible);
}

} // namespace
} // namespace q2::testing
