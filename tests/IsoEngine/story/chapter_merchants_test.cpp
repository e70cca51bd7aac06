#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Interface/MathFunctions.h"
#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/entities/CharacterSettings.h"
#include "IsoEngine/map/CaravanEncounterMenu.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "IsoEngine/story/chapter_run_fixture.h"
#include "platform/core/Random.h"

namespace q2::testing {

namespace {

constexpr int huli = 24, jacob = 26, truffle = 27, lipas = 28, nora = 29, calvin = 13, mustaparta = 18;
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
    // The head's longest side line, at the large size.
    openAt(truffle, 1292);
    say("I have a few questions.");
    say("What is Huli to you?");
    ASSERT_TRUE(driver->save("chapter_side_truffle_1080.png"));
    say("Something else.");
    EXPECT_EQ(driver->entry(), 1291);
}

// The merchants' work played in a story game: the caravan goes from town to town by the map,
// the talks open from the towns' places and the fights are fought on the battle screen.
class MerchantsStoryRun : public ChapterRun {
protected:
    void SetUp() override {
        ChapterRun::SetUp();
        startOnTheMap();
        story().mainMissionAccepted = story().enteredBunkerForTheFirstTime = true;
        you().money = 100000;
        // The south as the earlier chapters and the maps handed out have shown it.
        for (int number : {23, 26, 32, 35, 36, 37, 40, 43, 46}) game->Towns[number]->discovered = true;
    }
    Qavrelin2MainStory& story() { return *game->Story; }
    Caravan& you() { return *game->Caravans[0]; }
    void sayAll(std::initializer_list<const char*> words) {
        for (const char* w : words) say(w);
    }
    bool offers(const std::string& words) const { return offeredAnswer(*driver, words, gender()) != 0; }
    std::string offeredTexts() const { return offeredAnswerTexts(*driver, gender()); }
    void travelTo(int number) {
        game->setMode(GameData::travelMode);
        you().recentlyInteractedTowns.clear();
        arriveAt(number);
    }
    void atHulisDesk() {
        travelTo(36);
        talkAt(0, huli, 1302);
    }
    // The news boxes the events put up on the map, read and closed.
    void readTheBoxes() {
        for (int n = 0; n < 10 && !game->mapMode->openDialoguesData.empty(); ++n)
            press(*game->mapMode->newestBox()->approveButton);
        ASSERT_TRUE(game->mapMode->openDialoguesData.empty());
    }
    int withRole(int role) const {
        int n = 0;
        for (const auto& person : game->Caravans[0]->People) n += person && person->specialPurpose == role;
        return n;
    }
    // A group of the caravan type next to the player, met on the map and fought to the end.
    void fightAGroupOfType(int type) {
        game->setMode(GameData::travelMode);
        auto group = std::make_shared<Caravan>(type, game->mapMode->mapSymbols, game.get());
        group->x = you().x + 30;
        group->y = you().y;
        for (int i = 0; i < 2; ++i) {
            auto p = std::make_shared<Character>(CharacterSettings{});
            p->setHP(p->maxHP());
            group->addPerson(p);
        }
        game->Caravans.push_back(group);
        BattleDriver battle(*game, runner);
        ASSERT_TRUE(battle.meet(group)) << battle.failure;
        ASSERT_TRUE(battle.end(BattleDriver::End::enemyFelled)) << battle.failure << battle.report;
        readTheBoxes();
    }
};

// Huli's fade to the head, his job, then the four fixed missions from the desk to their rewards.
TEST_F(MerchantsStoryRun, TheFourMissions) {
    story().calvinRecommendsYouToWorkforceMerchants = true;
    travelTo(36);
    talkAt(0, huli, 1095);
    sayAll({"Calvin of Zahessa recommends me", "Lead the way.", "Go in.", "Pleased to meet you"});
    EXPECT_EQ(driver->screen()->character, truffle);
    sayAll({"Go on.", "You mentioned work.", "I'm in.", "I'll see her."});
    ASSERT_EQ(game->mode, GameData::townMode) << "the head's talk ends on Neshir's town screen";
    EXPECT_TRUE(story().acceptedJobByDolland);

    // Mission 1: Lipas's debt, paid by the player for him.
    talkAt(0, huli, 1302);
    sayAll({"I'd like a job.", "I'll take it.", "What does he do?", "I'll get it."});
    EXPECT_EQ(story().wfmMissionInProgress, 1);
    travelTo(43);
    talkAt(3, lipas, 1321);
    sayAll({"The workforce merchants sent me.", "Maybe I can help.", "Give me the sextant.", "I'll pay your debt"});
    EXPECT_EQ(story().dialogueDefaults[lipas], 1343);
    const double beforeDebt = you().money;
    atHulisDesk();
    sayAll({"About my mission.", "Lipas is taken care of.", "Here it is."});
    EXPECT_EQ(you().money, beforeDebt - 15000);
    EXPECT_TRUE(completed(26));

    // Mission 2: Jacob's trick, the Hollow Ones at Zorvovar, and Jacob's word.
    sayAll({"What's next?", "I'll take it.", "Where do I find him?"});
    if (offers("Thank you.")) say("Thank you.");
    say("I'll see Jacob.");
    EXPECT_EQ(story().wfmMissionInProgress, 2);
    travelTo(32);
    talkAt(4, jacob, 1109);
    const double wells = game->getFactionRelations(9, 11);
    sayAll({"The merchants' convoys", "Can they be beaten?", "Then that's what we'll do.", "I'll be back."});
    EXPECT_EQ(game->getFactionRelations(9, 11), wells + 20);
    EXPECT_TRUE(story().needToAttackCannibals);
    game->setMode(GameData::travelMode);
    you().recentlyInteractedTowns.clear();
    setDownBy(46);
    for (int n = 0; n < enoughFrames && game->mapMode->dialoguesOpen.empty(); ++n) runner.step();
    auto menu = game->mapMode->dialoguesOpen.empty()
                    ? nullptr
                    : std::dynamic_pointer_cast<CaravanEncounterMenu>(game->mapMode->dialoguesOpen.back());
    ASSERT_TRUE(menu) << "the camp at Zorvovar stands in the way";
    EXPECT_TRUE(story().defeatedTheCannibals);
    BattleDriver camp(*game, runner);
    const auto option = std::find(menu->shownOptions.begin(), menu->shownOptions.end(), "go to battle");
    ASSERT_NE(option, menu->shownOptions.end());
    camp.click(menu->buttons[std::size_t(option - menu->shownOptions.begin())]);
    if (!camp.battle() && !game->mapMode->openDialoguesData.empty())
        camp.click(game->mapMode->newestBox()->approveButton);
    ASSERT_TRUE(camp.battle());
    ASSERT_TRUE(camp.end(BattleDriver::End::enemyFelled)) << camp.failure << camp.report;
    travelTo(32);
    talkAt(4, jacob, 1138);
    sayAll({"Zorvovar is done.", "The merchants paid for it.", "Goodbye."});
    const double beforeTwo = you().money;
    atHulisDesk();
    sayAll({"About my mission.", "The road past Darehr is clear."});
    EXPECT_EQ(you().money, beforeTwo + 25000);
    EXPECT_TRUE(completed(27));

    // Mission 3: Nora's answer, the tour and the strikers handed over.
    sayAll({"What's next?", "I'll take it.", "Worked for you how?", "I'll talk to her."});
    travelTo(40);
    talkAt(4, nora, 1378);
    sayAll({"I bring an offer", "Passage, food", "They do.", "Your people are hungry", "What answer?"});
    EXPECT_EQ(driver->entry(), 1388) << "a stranger without a name for restraint";
    say("I'll tell them.");
    atHulisDesk();
    sayAll({"About my mission.", "I spoke to Nora", "Will you bring them back?", "I'll tell her."});
    // The player's deeds elsewhere have made a name by now.
    story().specificReputations[2] = 11;
    story().specificReputations[4] = 4;
    travelTo(40);
    talkAt(4, nora, 1378);
    sayAll({"The merchants offer a tour", "That's the offer.", "Because I'll bring them back.", "Then let's go.",
            "We leave now.", "On to Neshir."});
    EXPECT_EQ(withRole(6), 5);
    EXPECT_FALSE(game->Towns[40]->locations[4].visible);
    const double beforeThree = you().money;
    atHulisDesk();
    sayAll({"About my mission.", "I've brought the rebels.", "That wasn't the promise.", "Take your people.",
            "Is that everything?", "Nothing.", "Yes."});
    EXPECT_EQ(withRole(6), 0);
    EXPECT_EQ(you().money, beforeThree + 30000);
    EXPECT_TRUE(completed(28));

    // Mission 4: a khanate patrol struck, the defenders beaten, and the head's thanks.
    sayAll({"I'll take it.", "Out where?", "And while they hunt?", "What does it pay?", "I'll do it."});
    EXPECT_TRUE(story().needToProvokeOzbet);
    fightAGroupOfType(20);
    EXPECT_TRUE(completed(30));
    EXPECT_EQ(story().dialogueDefaults[huli], 1431);
    // The defenders come out over days; the last group beaten stands for them all.
    game->storyInterface.executeMajorEvent(49, {});
    readTheBoxes();
    const double beforeFour = you().money;
    travelTo(36);
    talkAt(0, huli, 1432);
    sayAll({"Good.", "What does he want?", "Lead the way."});
    EXPECT_EQ(driver->screen()->character, truffle);
    EXPECT_EQ(driver->entry(), 1436);
    sayAll({"I was paid for it.", "Thank you.", "No. I should go.", "Good day."});
    ASSERT_EQ(game->mode, GameData::townMode);
    EXPECT_EQ(you().money, beforeFour + 150000);
    EXPECT_EQ(story().wfmMissionsCompleted, 4);
    EXPECT_EQ(story().dialogueDefaults[huli], 1302);
    EXPECT_EQ(story().dialogueDefaults[truffle], 1292);
}

// With four done, one of each random kind, the draws injected at the desk.
TEST_F(MerchantsStoryRun, OneOfEachRandomKind) {
    story().acceptedJobByDolland = true;
    story().wfmMissionsCompleted = 4;
    story().dialogueDefaults[huli] = 1302;
    const auto take = [this](std::vector<double> draws) {
        atHulisDesk();
        say("I'd like a job.");
        rt::Random::injectDraws(std::move(draws));
        say("I'll take it.");
    };
    const auto settle = [this](std::initializer_list<const char*> words, double reward) {
        const double before = you().money;
        atHulisDesk();
        say("About my mission.");
        sayAll(words);
        EXPECT_EQ(story().wfmReward, reward);
        say("Thank you.");
        EXPECT_EQ(you().money, before + reward);
        say("Not now.");
    };

    // The escort to Sefadi: the convoy is brought to the town's edge and arrives by the map.
    take({0.0, 0.0});
    say("I'll ride with it.");
    std::shared_ptr<Caravan> convoy;
    for (const auto& c : game->Caravans)
        if (c && c->specialPurpose == 12) convoy = c;
    ASSERT_TRUE(convoy) << "event 51 sends the convoy";
    game->setMode(GameData::travelMode);
    convoy->x = game->Towns[37]->x() + 5;
    convoy->y = game->Towns[37]->y();
    for (int n = 0; n < 60 && !story().wfmMissionDone; ++n) runner.step();
    ASSERT_TRUE(story().wfmMissionDone);
    settle({"The convoy arrived."}, 15000);

    // The bandit hunt: one group fought, the rest counted as done.
    take({0.3});
    say("Ten groups.");
    fightAGroupOfType(14);
    EXPECT_EQ(story().janubiBanditsToKill, 9);
    atHulisDesk();
    say("About my mission.");
    EXPECT_TRUE(offers("@number@ bandit groups still to go.")) << offeredTexts();
    say("Nothing yet.");
    story().janubiBanditsToKill = 0;
    settle({"The bandits are done."}, 20000);

    // The delivery to Mustaparta at Zahalehr.
    take({0.5, 0.3});
    EXPECT_EQ(story().wfmDeliverToCharacter, mustaparta);
    say("Give it here.");
    const double sent = game->Time;
    travelTo(26);
    talkAt(6, mustaparta, 799);
    sayAll({"I have a parcel for you", "Goodbye."});
    EXPECT_TRUE(story().wfmMissionDone);
    EXPECT_EQ(story().wfmDeliveryTime, game->Time - sent);
    atHulisDesk();
    sayAll({"About my mission.", "The parcel is delivered.", "Go on."});
    EXPECT_GE(story().wfmReward, 1000);
    say("Thank you.");
    say("Not now.");

    // The slave transport from Zahessa, with the logbook the first time.
    take({0.9});
    sayAll({"I've never carried people.", "I'll read it."});
    story().dialogueDefaults[calvin] = 1090;
    travelTo(23);
    talkAt(0, calvin, 1090);
    sayAll({"I'm here for the merchants' slaves.", "Let's go.", "On to Neshir."});
    EXPECT_EQ(withRole(7), story().newSerinoSlavesNum);
    settle({"I've brought the slaves, all of them."}, 35000);
    EXPECT_EQ(withRole(7), 0);
    EXPECT_EQ(story().wfmMissionsCompleted, 8);
    EXPECT_EQ(story().wfmFailedMissions, 0);
}

} // namespace
} // namespace q2::testing
