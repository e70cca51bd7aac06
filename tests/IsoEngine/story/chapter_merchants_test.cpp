#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Interface/MathFunctions.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "platform/core/Random.h"

namespace q2::testing {

namespace {

constexpr int huli = 24, truffle = 27, lipas = 28, nora = 29, calvin = 13;
constexpr int parcel = 177;

class ChapterMerchants : public Chapter {
protected:
    // The agent's desk with the job taken and the counters as given.
    void atTheDesk(int completed, int failed = 0) {
        story().acceptedJobByDolland = true;
        story().wfmMissionsCompleted = completed;
        story().wfmFailedMissions = failed;
        openAt(huli, 1302);
    }
    // People of the caravan with the story role.
    int withRole(int role) {
        int n = 0;
        for (const auto& person : player->People) n += person && person->specialPurpose == role;
        return n;
    }
    // Drops people of the role from the end of the caravan until `keep` are left.
    void keepWithRole(int role, int keep) {
        for (std::size_t i = player->People.size(); i-- > 0 && withRole(role) > keep;)
            if (player->People[i]->specialPurpose == role) player->removePerson(int(i));
    }
    // A mission under way, its report menu open.
    void reporting(int mission) {
        story().wfmMissionInProgress = mission;
        openAt(huli, 1317);
    }
};

// The desk offers work while failures do not exceed completions, and refuses for good after.
TEST_F(ChapterMerchants, TheDeskByCompletedAndFailed) {
    struct Case {
        int completed, failed, entry;
    };
    for (const Case& c : {Case{0, 0, 1304}, Case{2, 2, 1304}, Case{3, 1, 1304}, Case{0, 1, 1446}, Case{4, 5, 1446}}) {
        SCOPED_TRACE(std::to_string(c.completed) + " done, " + std::to_string(c.failed) + " failed");
        reset();
        atTheDesk(c.completed, c.failed);
        EXPECT_FALSE(offers("About my mission.")) << "no mission is under way";
        say("I'd like a job.");
        EXPECT_EQ(driver->entry(), c.entry);
    }
    // A mission under way: the report instead of the request.
    reset();
    story().wfmMissionInProgress = 4;
    atTheDesk(3);
    EXPECT_FALSE(offers("I'd like a job."));
    say("About my mission.");
    EXPECT_EQ(driver->offered().size(), 1u) << "mission 4 has no report: " << offeredTexts();
}

// The offer gives the fixed missions by the count, then random ones.
TEST_F(ChapterMerchants, TheOfferByMissionsCompleted) {
    for (auto [completed, entry] : {std::pair{0, 1313}, {1, 1356}, {2, 1375}, {3, 1423}}) {
        SCOPED_TRACE(completed);
        reset();
        atTheDesk(completed);
        say("I'd like a job.");
        say("I'll take it.");
        EXPECT_EQ(driver->entry(), entry);
        EXPECT_EQ(story().wfmMissionInProgress, 0) << "the fixed missions start at their closing answer";
    }
}

// With four done, the draws pick the kind, the escort's town and the delivery's recipient.
TEST_F(ChapterMerchants, RandomKindsByInjectedDraws) {
    struct Case {
        double kindDraw, secondDraw;
        int kind, entry, town, recipient;
        const char* shown;
    };
    const Case cases[] = {
        {0.0, 0.0, 5, 1440, 37, 0, "Sefadi"},   {0.1, 0.5, 5, 1440, 35, 0, "Thamessa"},
        {0.2, 0.9, 5, 1440, 23, 0, "Zahessa"},  {0.3, 0.0, 6, 1447, 0, 0, nullptr},
        {0.5, 0.1, 7, 1449, 23, 13, "Calvin"},  {0.55, 0.3, 7, 1449, 26, 18, "Mustaparta"},
        {0.7, 0.6, 7, 1449, 27, 20, "Solanum"}, {0.74, 0.99, 7, 1449, 35, 23, "Thamessa"},
        {0.9, 0.0, 8, 1456, 0, 0, nullptr},     {0.99, 0.0, 8, 1456, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kindDraw) + " " + std::to_string(c.secondDraw));
        reset();
        game->Time = 5000000;
        story().wfmMissionDone = story().wfmMissionFailed = true;
        atTheDesk(4 + int(c.kindDraw * 10));
        say("I'd like a job.");
        rt::Random::injectDraws({c.kindDraw, c.secondDraw});
        say("I'll take it.");
        EXPECT_EQ(story().wfmMissionInProgress, c.kind);
        EXPECT_EQ(driver->entry(), c.entry);
        EXPECT_FALSE(story().wfmMissionDone);
        EXPECT_FALSE(story().wfmMissionFailed);
        if (c.kind == 5) {
            EXPECT_EQ(story().escortWFMCaravanTo, c.town);
        }
        if (c.kind == 7) {
            EXPECT_EQ(story().wfmDeliverToCharacter, c.recipient);
            EXPECT_EQ(story().wfmDeliverToTown, c.town);
            EXPECT_EQ(story().wfmDeliverCharacterName, Dialogues::characterNames().at(c.recipient));
            EXPECT_EQ(story().wfmDeliveryStarted, 5000000);
        }
        if (c.shown) {
            EXPECT_NE(line().find(c.shown), std::string::npos) << line();
        }
        EXPECT_EQ(line().find('@'), std::string::npos) << line();
    }
}

// The rebels handed over: five, some or none lead three ways, with the same quest, relations
// and money on each.
TEST_F(ChapterMerchants, ReportThreeForZeroThreeAndFiveRebels) {
    struct Case {
        int rebels, entry;
        double rep4, rep2;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {5, 1402, 5, -20, {"That wasn't the promise.", "Take your people.", "Is that everything?", "Nothing."}},
        {3, 1403, 3, -25, {"That wasn't the promise.", "Take your people.", "Is that everything?", "Nothing."}},
        {0, 1404, 0, -10, {"They chose not to come.", "Understood.", "No."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rebels);
        reset();
        story().rebelsJoinedYouForTheTour = true;
        story().wfmMissionsCompleted = 2;
        story().acceptedQuests = {28};
        interface().executeMajorEvent(42, {});
        ASSERT_EQ(withRole(6), 5);
        keepWithRole(6, c.rebels);
        const double money = player->money, merchants = game->getFactionRelations(0, 9),
                     column = game->getFactionRelations(0, 10);
        const std::size_t cargo = player->Cargo.size();
        reporting(3);
        say("I've brought the rebels.");
        EXPECT_EQ(driver->entry(), c.entry);
        EXPECT_EQ(withRole(6), 0);
        EXPECT_GE(player->Cargo.size(), cargo) << "their gear stays in the cargo";
        EXPECT_TRUE(completed(28));
        EXPECT_EQ(story().wfmMissionInProgress, 0);
        EXPECT_EQ(story().wfmMissionsCompleted, 3);
        EXPECT_GT(game->getFactionRelations(0, 9), merchants);
        EXPECT_LT(game->getFactionRelations(0, 10), column);
        for (const char* words : c.words) say(words);
        EXPECT_EQ(reputation(4), c.rep4);
        EXPECT_EQ(reputation(2), c.rep2);
        EXPECT_EQ(player->money, money + 30000);
        EXPECT_TRUE(offers("Yes.")) << "every road ends at the next offer";
    }
}

// The answer beside the dinner's relation gain leads on to the same entry, without the gain.
TEST_F(ChapterMerchants, TheDinnerRefusalLeadsOnLikeItsNeighbour) {
    const DialogueResponse& mended = Dialogues::responses().at(2356);
    ASSERT_NE(mended.goTo, 0);
    leader().gender = 1;
    for (const char* last : {"I'll wait.", "Forget I asked."}) {
        SCOPED_TRACE(last);
        reset();
        leader().gender = 1;
        openAt(huli, 1407);
        say("Is that everything?");
        say("Have dinner with me instead.");
        EXPECT_EQ(relation(huli), 10) << "a male leader's invitation";
        say(last);
        EXPECT_EQ(relation(huli), std::string(last) == "I'll wait." ? 13 : 10);
        EXPECT_TRUE(offers("Yes.")) << offeredTexts();
        EXPECT_EQ(driver->entry(), mended.goTo);
    }
}

// The delivery pays ten per half map unit of distance to Neshir, less the time taken, rounded
// half up, and never below 1,000.
TEST_F(ChapterMerchants, TheDeliveryRewardsFloorAndRounding) {
    const Town& neshir = townNumber(36);
    const Town& zahessa = townNumber(23);
    const double far = MathFunctions::CalcDistance(zahessa.x(), zahessa.y(), neshir.x(), neshir.y());
    struct Case {
        int town;
        double time, reward;
    };
    // At Neshir itself the distance is nil and a negative time stands in for it.
    const Case cases[] = {
        {36, -1005000, 1010}, // 100.5 rounds up
        {36, -1025000, 1030}, // 102.5 rounds up, not to even
        {36, -1002500, 1000}, // 100.25 rounds down, to the floor
        {36, -2007500, 2010}, // 200.75
        {36, 0, 1000}, // nothing earned: the floor
        {36, 900000, 1000}, // slower than the road is long: the floor
        {23, 0, std::max(1000.0, std::floor(far * 0.5 + 0.5) * 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.town) + " " + std::to_string(c.time));
        reset();
        story().wfmDeliverToTown = c.town;
        story().wfmDeliveryTime = c.time;
        story().wfmMissionDone = true;
        reporting(7);
        say("The parcel is delivered.");
        say("Go on.");
        EXPECT_EQ(driver->entry(), 1442);
        EXPECT_EQ(story().wfmReward, c.reward);
    }
    EXPECT_GT(far, 2000) << "Zahessa is far enough to earn above the floor";
}

// The delivery's far end takes the parcel and the time; without the parcel both the wait and
// the loss are offered.
TEST_F(ChapterMerchants, TheParcelDeliveredAndLost) {
    story().wfmMissionInProgress = 7;
    story().wfmDeliverToCharacter = calvin;
    story().wfmDeliveryStarted = 1000;
    player->addCargo(parcel, 1);
    game->Time = 91000;
    openAt(calvin, 1090);
    say("I have a parcel for you");
    EXPECT_EQ(driver->entry(), 1451);
    say("Goodbye.");
    EXPECT_TRUE(story().wfmMissionDone);
    EXPECT_EQ(story().wfmDeliveryTime, 90000);
    EXPECT_EQ(carried(parcel), 0);

    reset();
    story().wfmMissionDone = false;
    reporting(7);
    EXPECT_TRUE(offers("Remind me where the parcel goes."));
    say("I've lost the parcel.");
    say("I know.");
    EXPECT_EQ(story().wfmFailedMissions, 1);
    EXPECT_EQ(story().wfmMissionInProgress, 0);
}

// The slaves: all of them pay 35,000, some pay 5,000 less per missing one (at least 10) and
// count a failure as well, none is a failure; the slaves leave at the settlement.
TEST_F(ChapterMerchants, TheSlaveRewardWholePartialAndNone) {
    struct Case {
        int missing, kept; // kept counts when missing is negative
        const char* words;
        double reward;
        int completed, failed;
    };
    // At least ten come, so one kept of them earns the floor.
    for (const Case& c : {Case{0, 0, "I've brought the slaves, all of them.", 35000, 1, 0},
                          Case{3, 0, "I've brought the slaves, but not all.", 10000, 1, 1},
                          Case{-1, 1, "I've brought the slaves, but not all.", 10, 1, 1},
                          Case{-1, 0, "I've lost the slaves.", 0, 0, 1}}) {
        SCOPED_TRACE(c.words);
        reset();
        interface().executeMajorEvent(52, {});
        const int brought = int(story().newSerinoSlavesNum);
        ASSERT_GE(brought, 10);
        ASSERT_EQ(withRole(7), brought);
        ASSERT_TRUE(story().wfmMissionDone);
        keepWithRole(7, c.missing >= 0 ? brought - c.missing : c.kept);
        const double money = player->money;
        reporting(8);
        say(c.words);
        if (c.reward) {
            if (driver->entry() != 1442) say("Fair.");
            EXPECT_EQ(story().wfmReward, c.reward);
            say("Thank you.");
            EXPECT_EQ(player->money, money + c.reward);
            EXPECT_EQ(withRole(7), 0);
        } else {
            EXPECT_EQ(driver->entry(), 1444);
            say("I know.");
        }
        EXPECT_EQ(story().wfmMissionsCompleted, c.completed);
        EXPECT_EQ(story().wfmFailedMissions, c.failed);
        EXPECT_EQ(story().wfmMissionInProgress, 0);
    }
}

// The head's news: three weeks of patience whatever the missions, then the missions count.
TEST_F(ChapterMerchants, TheTwentyOneDayNews) {
    struct Case {
        double since;
        int completed, start, entry;
    };
    const double start = 3000000;
    for (const Case& c : {Case{1814399, 9, 1292, 1306}, Case{1814400, 3, 1292, 1307}, Case{1814400, 4, 1292, 1308},
                          Case{1814399, 9, 1436, 1306}, Case{1814400, 0, 1436, 1308}}) {
        SCOPED_TRACE(std::to_string(c.since) + " " + std::to_string(c.completed) + " at " + std::to_string(c.start));
        reset();
        story().dollandPromisedToFindYourPeople = true;
        story().truffleStartedInvestigationAt = start;
        story().wfmMissionsCompleted = c.completed;
        game->Time = start + c.since;
        openAt(truffle, c.start);
        if (c.start == 1436) {
            // The second meeting: the start goes back to 1292 and the radio is handed over first.
            say("I was paid for it.");
            say("Thank you.");
            EXPECT_EQ(story().dialogueDefaults[truffle], 1292);
            EXPECT_EQ(carried(175), 1);
        }
        say(c.start == 1292 ? "Any news of my people?" : "My people. Any news?");
        EXPECT_EQ(driver->entry(), c.entry);
    }
}

// Mission 1's settlement takes 15,000 and is only offered with it.
TEST_F(ChapterMerchants, TheFirstSettlementNeedsFifteenThousand) {
    story().lipasSolved = true;
    story().acceptedQuests = {26};
    player->money = 14999;
    reporting(1);
    say("Lipas is taken care of.");
    EXPECT_FALSE(offers("Here it is."));
    player->money = 15000;
    openAt(huli, 1317);
    say("Lipas is taken care of.");
    say("Here it is.");
    EXPECT_EQ(player->money, 0);
    EXPECT_TRUE(completed(26));
    EXPECT_EQ(story().wfmMissionsCompleted, 1);
    say("What's next?");
    EXPECT_EQ(driver->entry(), 1304);
}

// Beaten, Lipas pays 20,000 a day later, and can be talked into taking it back.
TEST_F(ChapterMerchants, LipasPaysAfterADayAndTakesItBack) {
    game->Time = 100000;
    openAt(lipas, 1321);
    say("The workforce merchants sent me.");
    say("Then we have a problem.");
    say("Hit him.");
    say("Enough.");
    say("One day.");
    EXPECT_EQ(story().dialogueDefaults[lipas], 1338);
    EXPECT_EQ(reputation(5), -20);
    EXPECT_EQ(relation(lipas), -40);
    const double money = player->money;
    openAt(lipas, 1338);
    say("Do you have the money?");
    EXPECT_EQ(driver->entry(), 1339) << "not a day yet";
    game->Time = 100000 + 86400;
    openAt(lipas, 1338);
    say("Do you have the money?");
    EXPECT_EQ(driver->entry(), 1341);
    EXPECT_EQ(player->money, money + 20000);
    EXPECT_TRUE(story().lipasSolved);
    for (const char* words : {"Where did you get it?", "Forty men.", "Run where?", "You should have paid",
                              "Is that true?", "Wait.", "Put it back in the chest."})
        say(words);
    EXPECT_EQ(player->money, money);
    EXPECT_EQ(reputation(5), -20 - 40 + 90);
    say("I'll remember.");
    EXPECT_EQ(story().dialogueDefaults[lipas], 1343);
    EXPECT_EQ(story().savedLipasTime, game->Time);
}

// Nora's tour answer by the two reputations, strictly above their marks.
TEST_F(ChapterMerchants, TheTourByRestraintAndCunning) {
    struct Case {
        double rep2, rep4;
        int entry;
    };
    for (const Case& c : {Case{11, 4, 1395}, Case{11, 3, 1396}, Case{10, 9, 1397}}) {
        SCOPED_TRACE(std::to_string(c.rep2) + " " + std::to_string(c.rep4));
        reset();
        story().broughtWorkersReplyToWFM = true;
        story().specificReputations[2] = c.rep2;
        story().specificReputations[4] = c.rep4;
        openAt(nora, 1378);
        say("The merchants offer a tour");
        say("That's the offer.");
        say("Because I'll bring them back.");
        EXPECT_EQ(driver->entry(), c.entry);
    }
    say("Then the answer is no.");
    EXPECT_TRUE(story().rebelsRejectTheTour);
}

// The first line of each new speaker, and the report menu at its busiest, saved for the eye.
TEST_F(ChapterMerchants, FirstLinesAsThePlayerSeesThem) {
    story().wfmMissionInProgress = 3;
    for (auto [character, entry] : {std::pair{truffle, 1283}, {lipas, 1321}, {nora, 1378}}) {
        openAt(character, entry);
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
    story().wfmMissionInProgress = 7;
    story().wfmMissionDone = false;
    openAt(huli, 1317);
    EXPECT_EQ(driver->offered().size(), 3u) << offeredTexts();
    ASSERT_TRUE(driver->save("chapter_menu_1317.png"));
    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    openAt(truffle, 1283);
    ASSERT_TRUE(driver->save("chapter_first_27_1080.png"));
}

} // namespace
} // namespace q2::testing
