#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <tuple>

#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/map/CaravanEncounterMenu.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "IsoEngine/story/chapter_run_fixture.h"
#include "IsoEngine/town/TownMode.h"

namespace q2::testing {
namespace {

constexpr int calvin = 13, mustaparta = 18, solanum = 20, sapoboi = 22, huli = 24, nikuban = 25, jacob = 26, nora = 29,
              eliah = 30;
constexpr int list = 173, meat = 174;

class ChapterLiberation : public Chapter {
protected:
    bool visible(int town, int location) { return townNumber(town).locations[location].visible; }
    // The confession as far as the judgement: the truth asked for, then the second question.
    void toTheJudgement() {
        story().decodedCannibalsList = true;
        openAt(sapoboi, 1019);
        say("I know what your ledger says");
        say("Then tell me about the rest.");
        say("The truth.");
        say("Do you know what you are?");
        say("You buy people to eat them.");
    }
};

// Calvin's clerk needs strictly more than two days: at exactly 172,800 the waiting line shows.
TEST_F(ChapterLiberation, CalvinDecodesTheListAfterStrictlyTwoDays) {
    for (auto [since, entry] : {std::pair{172800.0, 1471}, {172801.0, 1470}}) {
        SCOPED_TRACE(since);
        reset();
        player->addCargo(list, 1);
        openAt(calvin, 1090);
        say("I found a list");
        say("Can you read it?");
        say("Take it.");
        EXPECT_TRUE(driver->ended());
        EXPECT_EQ(carried(list), 0);
        EXPECT_TRUE(story().gaveCannibalListToCalvin);
        game->Time += since;
        openAt(calvin, 1090);
        EXPECT_FALSE(offers("I found a list"));
        say("Has your clerk read the list?");
        EXPECT_EQ(driver->entry(), entry);
        say(entry == 1470 ? "Thank you, Calvin." : "I'll come back.");
        EXPECT_EQ(story().decodedCannibalsList, entry == 1470);
        EXPECT_EQ(carried(list), entry == 1470 ? 1 : 0);
        EXPECT_EQ(visible(29, 4), entry == 1470);
    }
    openAt(calvin, 1090);
    EXPECT_FALSE(offers("Has your clerk read the list?")) << "the decoded list closes the topic";
}

// A list left with Mustaparta is lost after a day, and does not come back.
TEST_F(ChapterLiberation, MustapartaLosesTheListAfterADay) {
    player->addCargo(list, 1);
    openAt(mustaparta, 832);
    say("Can someone at court read this list?");
    say("Take it to him.");
    EXPECT_EQ(carried(list), 0);
    for (auto [since, entry] : {std::pair{86400.0, 1464}, {1.0, 1463}}) {
        game->Time += since;
        openAt(mustaparta, 833);
        say("What did the secretary make");
        EXPECT_EQ(driver->entry(), entry);
    }
    say("You lost it.");
    say("Then I won't.");
    EXPECT_TRUE(story().mustapartaLostTheLetter);
    EXPECT_EQ(carried(list), 0);
    openAt(mustaparta, 833);
    EXPECT_FALSE(offers("What did the secretary make"));
}

// The four judgements after the second question: what each costs and pays.
TEST_F(ChapterLiberation, TheConfessionsFourJudgements) {
    struct Case {
        const char* answer;
        std::vector<const char*> after;
        double money, rep4, rep5, relation;
        bool promised;
    };
    for (const Case& c : {Case{"I'll keep quiet", {"I remember."}, 0, 2, 10, -50, true},
                          Case{"What is silence worth", {"I'll wait.", "We've never met."}, 200000, 5, -10, -50, true},
                          Case{"My silence costs more",
                               {"Half a million.", "I'll wait.", "Goodbye, Sapoboi."},
                               500000,
                               5,
                               -15,
                               -50,
                               true},
                          Case{"I'll see you hanged", {}, 0, 5, 0, -80, false}}) {
        SCOPED_TRACE(c.answer);
        reset();
        toTheJudgement();
        EXPECT_TRUE(story().gotSapoboisConfession);
        say(c.answer);
        for (const char* words : c.after) say(words);
        EXPECT_TRUE(driver->ended());
        EXPECT_EQ(player->money, c.money);
        EXPECT_EQ(reputation(4), c.rep4);
        EXPECT_EQ(reputation(5), c.rep5);
        EXPECT_EQ(relation(sapoboi), c.relation);
        EXPECT_EQ(story().promisedSapoboiNotToTellAboutCannibalism, c.promised);
        openAt(sapoboi, 1019);
        EXPECT_FALSE(offers("I know what your ledger says")) << "the confession is heard once";
    }
}

// The first question makes the caravan cannibal (event 53); the meat is sold at Zorvovar's
// butcher, whose panel opens over the talk.
TEST_F(ChapterLiberation, TheFirstQuestionLeadsToTheMeat) {
    story().decodedCannibalsList = true;
    openAt(sapoboi, 997);
    say("I know what your ledger says");
    EXPECT_EQ(story().dialogueDefaults[sapoboi], 1019);
    say("Then tell me about the rest.");
    say("The truth.");
    say("Who taught you to eat them?");
    EXPECT_FALSE(offers("Who taught you")) << "each question is asked once";
    say("I have.");
    EXPECT_EQ(relation(sapoboi), 20);
    say("I'll bring it.");
    EXPECT_TRUE(fired(53));
    EXPECT_TRUE(story().agreedToBringMeatToSapoboi);
    say("Goodbye, Sapoboi.");

    openAt(sapoboi, 1030);
    EXPECT_FALSE(offers("I've brought the meat.")) << "no meat carried";
    player->addCargo(meat, 5);
    openAt(sapoboi, 1030);
    say("I've brought the meat.");
    say("Show me his prices.");
    ASSERT_TRUE(driver->screen()->lastTrade);
    EXPECT_EQ(driver->screen()->lastTrade->town, 46);
    EXPECT_EQ(driver->screen()->lastTrade->location, 1);
    EXPECT_EQ(driver->entry(), 1503);
}

// Telling both after a promise: reputation 2 falls by 20 and 30, Sapoboi's relation by 50 twice,
// and his door shuts at 1508; the priest's word is stamped for event 54.
TEST_F(ChapterLiberation, TellingBothCostsThePromiseTwice) {
    story().gotSapoboisConfession = story().promisedSapoboiNotToTellAboutCannibalism = true;
    player->addCargo(list, 1);
    openAt(mustaparta, 833);
    say("I know something about Sapoboi");
    EXPECT_EQ(reputation(2), -20);
    EXPECT_EQ(relation(sapoboi), -50);
    EXPECT_EQ(story().dialogueDefaults[sapoboi], 1508);
    say("He told me so himself.");
    say("That's all of it.");
    say("I'll bring you his ledger.");
    EXPECT_TRUE(story().promisedToShowTheListToMustaparta);
    EXPECT_EQ(carried(list), 1);
    openAt(mustaparta, 833);
    EXPECT_FALSE(offers("I know something about Sapoboi"));
    say("I've brought Sapoboi's ledger.");
    say("It's yours.");
    EXPECT_EQ(carried(list), 0);
    EXPECT_TRUE(story().mustapartaHasCanniballLetter);

    game->Time = 5000;
    openAt(solanum, 850);
    say("It's about Sapoboi");
    EXPECT_EQ(story().dialogueDefaults[solanum], 955);
    say("He buys people and eats them.");
    EXPECT_EQ(reputation(2), -50);
    EXPECT_EQ(relation(sapoboi), -100);
    EXPECT_EQ(story().dialogueDefaults[sapoboi], 1508);
    say("What will they do?");
    say("Goodbye, Solanum.");
    EXPECT_EQ(story().solanumHeardAboutSapoboiAt, 5000);
    openAt(solanum, 955);
    EXPECT_FALSE(offers("It's about Sapoboi"));

    game->setMode(1);
    driver->open(sapoboi);
    EXPECT_EQ(driver->entry(), 1508);
    say("I'm leaving.");
    EXPECT_TRUE(driver->ended());
}

// The desk offers one mission by completed + failed: the first at 0, the cannibals at 1, Belarir
// at 2 and none at 3.
TEST_F(ChapterLiberation, TheMissionChooserGoesByTheSum) {
    struct Case {
        double completed, failed;
        int mission, entry, quest;
    };
    for (const Case& c : {Case{0, 0, 1, 0, 31}, Case{1, 0, 2, 1581, 27}, Case{0, 1, 2, 1581, 27},
                          Case{1, 1, 3, 1601, 33}, Case{2, 0, 3, 1601, 33}, Case{2, 1, 0, 0, 0}, Case{3, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.completed * 10 + c.failed);
        reset();
        story().laMissionsCompleted = c.completed;
        story().failedLAMissions = c.failed;
        openAt(nikuban, 1516);
        ASSERT_EQ(driver->entry(), 1516);
        if (!c.mission) {
            EXPECT_FALSE(offers("I'm ready for")) << offeredTexts();
            continue;
        }
        EXPECT_FALSE(offers(c.mission == 1 ? "I'm ready for the next orders." : "I'm ready for orders."));
        say(c.mission == 1 ? "I'm ready for orders." : "I'm ready for the next orders.");
        EXPECT_EQ(story().laMissionInProgress, c.mission);
        EXPECT_TRUE(accepted(c.quest));
        if (c.entry) {
            EXPECT_EQ(driver->entry(), c.entry);
        }
        EXPECT_EQ(visible(44, 1), c.mission == 1);
        EXPECT_EQ(visible(32, 4), c.mission == 2);
        openAt(nikuban, 1516);
        EXPECT_FALSE(offers("I'm ready for")) << "a mission under way closes the offer";
    }
}

// Eliah's first talk sends the player to Teshan; the Ozrin answer costs reputation 2 only while
// Ozrin travels along.
TEST_F(ChapterLiberation, EliahSendsThePlayerToTeshan) {
    for (bool ozrinAlong : {false, true}) {
        SCOPED_TRACE(ozrinAlong);
        reset();
        story().laMissionInProgress = 1;
        story().broughtOzrinToKivi = true;
        if (ozrinAlong) {
            auto ozrin = std::make_shared<Character>(CharacterSettings{});
            ozrin->specialPurpose = 3;
            player->addPerson(ozrin);
        }
        openAt(eliah, 1533);
        say("The Column. Nikuban.");
        say("How do we take the town?");
        say("I brought Ozrin back");
        EXPECT_EQ(offers("He travels with me now."), ozrinAlong);
        say(ozrinAlong ? "He travels with me now." : "Go on.");
        EXPECT_EQ(reputation(2), ozrinAlong ? -3 : 0);
        say("It'll be done.");
        EXPECT_TRUE(townNumber(47).discovered);
        EXPECT_TRUE(story().needToAttckWinchester);
        EXPECT_TRUE(accepted(32));
        EXPECT_EQ(story().dialogueDefaults[eliah], 1548);
    }
}

// Mission 1's reports: a second failure with the workers ends it as failed even when the town
// also counts as done (event 59), and the done report is hidden then.
TEST_F(ChapterLiberation, ASecondWorkersFailureEndsTheMissionAsFailed) {
    story().laMissionInProgress = 1;
    story().failedToBringWorkers = story().failedToBringWorkersForTheSecondTime = true;
    story().doneWithTheWinchester = true;
    engine->acceptQuest(31);
    openAt(nikuban, 1516);
    EXPECT_FALSE(offers("Teshan is free"));
    EXPECT_FALSE(offers("Teshan still hasn't enough hands."));
    say("I lost the workers again.");
    EXPECT_EQ(story().laMissionInProgress, 0);
    EXPECT_EQ(story().failedLAMissions, 1);
    EXPECT_EQ(story().laMissionsCompleted, 0);
    EXPECT_TRUE(failed(31));
}

// The outcome of Belarir at the commander's start entries, and the reward by the failures.
TEST_F(ChapterLiberation, TheOutcomePaysByTheFailures) {
    struct Case {
        int start;
        bool noraDead;
        double failedBefore;
        int shown, reward;
        double money, relation, weapon;
    };
    for (const Case& c : {Case{1622, false, 0, 1622, 1627, 10000, 20, 1}, Case{1622, true, 1, 1624, 1628, 10000, 5, 0},
                          Case{1623, false, 1, 1623, 1629, 0, 0, 0}}) {
        SCOPED_TRACE(c.start + c.failedBefore);
        reset();
        story().laMissionInProgress = 3;
        story().laMissionsCompleted = 2 - c.failedBefore;
        story().failedLAMissions = c.failedBefore;
        story().noraIsDead = c.noraDead;
        engine->acceptQuest(33);
        const double column = game->getFactionRelations(0, 10);
        game->setMode(1);
        story().dialogueDefaults[nikuban] = c.start;
        driver->open(nikuban);
        ASSERT_EQ(driver->entry(), c.shown);
        ASSERT_EQ(driver->offered().size(), 1u);
        ASSERT_TRUE(driver->choose(driver->offered().front()));
        say("Go on.");
        EXPECT_EQ(driver->entry(), c.reward);
        EXPECT_EQ(story().laMissionInProgress, 0);
        EXPECT_EQ(story().laMissionsCompleted + story().failedLAMissions, 3);
        EXPECT_EQ(c.start == 1623 ? failed(33) : completed(33), true);
        EXPECT_EQ(story().dialogueDefaults[nikuban], 1516);
        EXPECT_TRUE(story().nikubanMentionedQubba);
        EXPECT_EQ(player->money, c.money);
        EXPECT_EQ(relation(nikuban), c.relation);
        EXPECT_EQ(carried(181), c.weapon);
        EXPECT_EQ(carried(182), c.weapon * 45);
        EXPECT_GE(game->getFactionRelations(0, 10), column + (c.reward == 1629 ? 0 : 40) - 0.001);
        say(c.reward == 1629 ? "I understand." : "Thank you");
        say("I have questions.");
        EXPECT_EQ(driver->entry(), 1517);
    }
}

// The commander decodes the list himself after the cannibals' report; the fade ends at 1596.
TEST_F(ChapterLiberation, TheCommanderReadsTheList) {
    story().laMissionInProgress = 2;
    story().defeatedTheCannibals = story().toldJacobAboutTheCannibals = true;
    engine->acceptQuest(27);
    player->addCargo(list, 1);
    openAt(nikuban, 1516);
    say("The Hollow Ones are beaten, and Jacob");
    EXPECT_TRUE(completed(27));
    EXPECT_EQ(story().laMissionsCompleted, 1);
    say("Thank you, commander.");
    say("They carried this list.");
    say("I'll wait.");
    EXPECT_EQ(driver->entry(), 1596);
    EXPECT_TRUE(story().decodedCannibalsList);
    say("Where do I find him?");
    EXPECT_TRUE(visible(29, 4));
    say("Keep it for the Column.");
    EXPECT_EQ(carried(list), 0);
    EXPECT_EQ(relation(nikuban), 15);
}

// Huli thinks for strictly more than a day, then wants half a million on her desk before she
// opens a ledger.
TEST_F(ChapterLiberation, HuliIsRecruitedForHalfAMillion) {
    story().huliSaidSheWillThink = true;
    story().huliStartedThinkingTime = game->Time;
    player->money = 499999;
    for (auto [since, entry] : {std::pair{86400.0, 1641}, {1.0, 1640}}) {
        game->Time += since;
        openAt(huli, 1095);
        say("Have you thought about the Column's offer?");
        EXPECT_EQ(driver->entry(), entry);
    }
    say("The Column protects its friends.");
    EXPECT_EQ(reputation(6), 3);
    EXPECT_FALSE(offers("Here is the money."));
    say("I'll bring the money.");
    EXPECT_TRUE(story().needToBringMoneyToHuli);
    openAt(huli, 1095);
    EXPECT_FALSE(offers("I have the five hundred thousand."));
    EXPECT_FALSE(offers("Have you thought about the Column's offer?"));
    player->money = 500000;
    openAt(huli, 1095);
    say("I have the five hundred thousand.");
    say("Count it.");
    EXPECT_EQ(player->money, 0);
    say("How long will it take?");
    say("Two days.");
    EXPECT_TRUE(story().huliIsLookingForInfo);
    EXPECT_EQ(story().huliStartedLookingTime, game->Time);
}

// Her news needs more than two days and three of the Column's missions settled; before that the
// first ask after two days gets 1655 once.
TEST_F(ChapterLiberation, HulisNewsWaitsForTheThirdMission) {
    struct Case {
        double since, completed, failed;
        std::vector<int> entries;
    };
    for (const Case& c : {Case{172800, 2, 1, {1656}}, Case{172801, 2, 0, {1655, 1656}}, Case{172801, 1, 2, {1654}}}) {
        SCOPED_TRACE(c.since + c.completed);
        reset();
        story().huliIsLookingForInfo = true;
        story().huliStartedLookingTime = game->Time - c.since;
        story().laMissionsCompleted = c.completed;
        story().failedLAMissions = c.failed;
        for (int entry : c.entries) {
            openAt(huli, 1095);
            say("Have you found my people?");
            EXPECT_EQ(driver->entry(), entry);
        }
        if (c.entries.back() == 1654) {
            say("Thank you, Huli.");
            EXPECT_TRUE(story().knowWhereYourPeopleAre);
            EXPECT_EQ(relation(huli), 5);
            say("Goodbye, Huli.");
            openAt(huli, 1095);
            EXPECT_FALSE(offers("Have you found my people?"));
        }
    }
}

// The Column's hunt with Jacob leads into his talk of the Hollow Ones; Nora's first word on the
// Column sets the police on the road (event 61).
TEST_F(ChapterLiberation, JacobAndNoraTakeTheColumnsWord) {
    story().laMissionInProgress = 2;
    openAt(jacob, 1109);
    say("The Free Column sent me.");
    EXPECT_EQ(driver->entry(), 1359);
    EXPECT_TRUE(story().toldFulierAboutLA);
    EXPECT_EQ(reputation(2), 10);

    story().laMissionInProgress = 3;
    openAt(nora, 1378);
    say("Nikuban sent me.");
    EXPECT_TRUE(story().startedWorkingwithNora);
    EXPECT_EQ(relation(nora), 20);
    say("Then we show ourselves together.");
    say("We move now.");
    EXPECT_TRUE(fired(61));
    openAt(nora, 1378);
    EXPECT_FALSE(offers("Nikuban sent me."));
}

// The first line of each new speaker, and the commander's desk, saved for the eye.
TEST_F(ChapterLiberation, FirstLinesAsThePlayerSeesThem) {
    story().youAreAcceptedToLiberationArmy = true;
    for (auto [character, entry] : {std::pair{nikuban, 1096}, {eliah, 1533}}) {
        openAt(character, entry);
        EXPECT_EQ(driver->entry(), entry);
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
    story().needToAttckWinchester = true;
    player->addCargo(list, 1);
    story().reportedToNikubanAboutCannibals = true;
    openAt(nikuban, 1516);
    ASSERT_TRUE(driver->save("chapter_menu_1516.png"));
    // The commander's own story, one of the longest side lines, and the way back to his menu.
    openAt(nikuban, 1517);
    say("Tell me about the Column's people.");
    say("Who are you, commander?");
    ASSERT_TRUE(driver->save("chapter_side_nikuban.png"));
    say("Where did they go?");
    say("And your father?");
    say("I won't.");
    say("Back to my questions.");
    EXPECT_EQ(driver->entry(), 1517);
    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    openAt(nikuban, 1517);
    ASSERT_TRUE(driver->save("chapter_menu_1517_1080.png"));
}

// The Column's three missions in a whole story game, from the commander's cellar in Sefadi:
// Teshan's chief is killed but both of Eliah's men die on the road, the Hollow Ones fall with
// Jacob's help, and Belarir's police are broken with Nora; the reward is the one for one failure.
class LiberationRun : public ChapterRun {
protected:
    void SetUp() override {
        ChapterRun::SetUp();
        startOnTheMap();
        Qavrelin2MainStory& story = *game->Story;
        story.mainMissionAccepted = story.enteredBunkerForTheFirstTime = true;
        // Kevin's talk took the player into the Column and showed the commander's cellar.
        story.youAreAcceptedToLiberationArmy = true;
        game->Towns[37]->discovered = true;
        game->Towns[37]->locations[0].visible = true;
        for (auto& person : game->Caravans[0]->People) person->setHP(100);
        for (int i = 0; i < 4; ++i) game->Caravans[0]->addPerson(std::make_shared<Character>(CharacterSettings{}));
    }
    // The scripted battle the map offers at the town: its encounter menu's first option, fought
    // to the last opponent.
    void fightAt(int number) {
        game->setMode(GameData::travelMode);
        game->Caravans[0]->recentlyInteractedTowns.clear();
        BattleDriver battle(*game, runner);
        setDownBy(number);
        MapMode& map = *game->mapMode;
        for (int n = 0; n < enoughFrames && map.dialoguesOpen.empty(); ++n) runner.step();
        ASSERT_FALSE(map.dialoguesOpen.empty()) << "mode " << game->mode;
        auto menu = std::dynamic_pointer_cast<CaravanEncounterMenu>(map.dialoguesOpen.back());
        ASSERT_TRUE(menu && !menu->buttons.empty());
        battle.click(menu->buttons.front());
        if (!battle.battle() && !map.openDialoguesData.empty() &&
            map.openDialoguesData.back().num == MapMode::questionDialogue)
            battle.click(map.newestBox()->approveButton);
        ASSERT_EQ(game->mode, GameData::battleMode) << menu->shownOptions.front();
        ASSERT_TRUE(battle.end(BattleDriver::End::enemyFelled)) << battle.failure << battle.report;
    }
    // Eliah's man dies on the road, as the map's day takes him.
    void eliahsManDies() {
        Caravan& you = *game->Caravans[0];
        const auto man = std::find_if(you.People.begin(), you.People.end(),
                                      [](const auto& p) { return p && p->specialPurpose == 9; });
        ASSERT_NE(man, you.People.end());
        const std::shared_ptr<Character> dead = *man;
        you.removePerson(dead.get());
        game->mapMode->storyOfTheDead(*dead);
    }
    int people(int purpose) const {
        const auto& crew = game->Caravans[0]->People;
        return int(
            std::count_if(crew.begin(), crew.end(), [purpose](const auto& p) { return p->specialPurpose == purpose; }));
    }
    bool failed(int quest) const {
        const auto& q = game->Story->failedQuests;
        return std::find(q.begin(), q.end(), quest) != q.end();
    }
};

TEST_F(LiberationRun, TheColumnsThreeMissionsWithOneFailure) {
    Qavrelin2MainStory& story = *game->Story;
    // The weeks on the road pass paydays; a purse too thin for the wages would stop the caravan
    // with its message box, which is not this run's concern.
    game->Caravans[0]->money = 1000000;
    travelTo(37);
    talkAt(0, nikuban, 1096);
    sayAll({"Kevin sent me.", "I'm proud to serve.", "I have questions.", "Back to my orders.", "I'm ready for orders.",
            "What do I tell him?", "Understood."});
    ASSERT_EQ(game->mode, GameData::townMode);
    EXPECT_EQ(story.laMissionInProgress, 1);
    EXPECT_TRUE(game->Towns[44]->locations[1].visible);

    // Mission 1: Eliah, the chief of Teshan, and the man who dies twice.
    game->Towns[44]->discovered = true;
    travelTo(44);
    talkAt(1, eliah, 1533);
    sayAll({"The Column. Nikuban.", "How do we take the town?", "Go on.", "It'll be done."});
    EXPECT_TRUE(game->Towns[47]->discovered);
    fightAt(47);
    EXPECT_TRUE(story.killedWinchester);
    travelTo(44);
    talkAt(1, eliah, 1548);
    sayAll({"Teshan's chief is dead.", "He'll be safe with me.", "We'll leave now."});
    EXPECT_TRUE(completed(32));
    EXPECT_EQ(people(9), 1);
    eliahsManDies();
    talkAt(1, eliah, 1548);
    sayAll({"Your man is dead.", "I will."});
    EXPECT_EQ(people(9), 1) << "the second chance";
    eliahsManDies();
    talkAt(1, eliah, 1548);
    sayAll({"Your second man is dead too.", "I'm sorry.", "Goodbye, Eliah."});
    EXPECT_TRUE(failed(31));
    travelTo(37);
    talkAt(0, nikuban, 1516);
    sayAll({"Eliah's men are dead.", "Goodbye."});
    EXPECT_EQ(story.failedLAMissions, 1);
    EXPECT_EQ(story.laMissionInProgress, 0);

    // Mission 2: the Hollow Ones, with Jacob of Darehr.
    talkAt(0, nikuban, 1516);
    say("I'm ready for the next orders.");
    EXPECT_EQ(driver->entry(), 1581);
    EXPECT_TRUE(game->Towns[32]->locations[4].visible);
    say(game->Towns[32]->discovered ? "I'll find him." : "Where is Darehr?");
    if (!driver->ended()) say("Understood.");
    EXPECT_TRUE(game->Towns[32]->discovered);
    travelTo(32);
    talkAt(4, jacob, 1109);
    sayAll({"The Free Column sent me.", "Can they be beaten?", "Then that's what we'll do.", "I'll be back."});
    EXPECT_TRUE(story.needToAttackCannibals);
    game->Towns[46]->discovered = true;
    fightAt(46);
    EXPECT_TRUE(story.defeatedTheCannibals);
    travelTo(32);
    talkAt(4, jacob, 1138);
    const double columnAndLords = game->getFactionRelations(10, 11);
    say("Zorvovar is done.");
    say("The merchants paid for it.");
    EXPECT_GE(game->getFactionRelations(10, 11), columnAndLords + 29.999) << "the Column's word to Jacob";
    say("Goodbye.");
    EXPECT_TRUE(story.toldJacobAboutTheCannibals);
    travelTo(37);
    talkAt(0, nikuban, 1516);
    sayAll({"The Hollow Ones are beaten, and Jacob", "Thank you, commander.", "Nothing else."});
    EXPECT_EQ(story.laMissionsCompleted, 1);
    EXPECT_TRUE(completed(27));

    // Mission 3: Belarir's police, with Nora.
    talkAt(0, nikuban, 1516);
    sayAll({"I'm ready for the next orders.", "Who is Nora?", "I'm on my way."});
    EXPECT_EQ(story.laMissionInProgress, 3);
    game->Towns[40]->discovered = true;
    travelTo(40);
    talkAt(4, nora, 1378);
    sayAll({"Nikuban sent me.", "Then we show ourselves together.", "We move now."});
    EXPECT_TRUE(story.startedWorkingwithNora);
    // The last police squad broken on the north road (the map fires event 64 for it).
    game->storyInterface.executeMajorEvent(64, {});
    EXPECT_EQ(story.dialogueDefaults[nikuban], 1622);
    const double money = game->Caravans[0]->money;
    travelTo(37);
    talkAt(0, nikuban, 1622);
    sayAll({"It was Nora's fight", "Go on."});
    EXPECT_EQ(driver->entry(), 1628) << "the reward for one failure";
    EXPECT_EQ(game->Caravans[0]->money, money + 10000);
    EXPECT_TRUE(completed(33));
    sayAll({"Thank you.", "Goodbye, commander."});
    ASSERT_EQ(game->mode, GameData::townMode);
    talkAt(0, nikuban, 1516);
    EXPECT_EQ(offeredAnswer(*driver, "I'm ready for", gender()), 0) << "no fourth mission";
}

} // namespace
} // namespace q2::testing
