#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/battle/battle_driver.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "IsoEngine/story/chapter_run_fixture.h"
#include "IsoEngine/town/TownMode.h"

namespace q2::testing {
namespace {

constexpr int brass = 1, emilia = 2, fafnir = 9, calvin = 13, kevin = 17, guard = 23, huli = 24, jacob = 26,
              truffle = 27, idol = 171;

class ChapterCaptive : public Chapter {
protected:
    // A companion of the caravan with a story role.
    void joins(int role) {
        auto person = std::make_shared<Character>(CharacterSettings{});
        person->specialPurpose = role;
        player->addPerson(person);
    }
    bool carries(int role) const {
        return std::any_of(player->People.begin(), player->People.end(),
                           [role](const auto& p) { return p->specialPurpose == role; });
    }
    bool prisonYardShown() { return townNumber(35).locations[2].visible; }
    // In the town's screen, as a visit there starts.
    void inTown(int number) {
        player->overTown = number;
        game->setMode(GameData::townMode, number);
    }
    std::shared_ptr<TownMode> town() const { return std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer); }
    // The guard's bribe talk up to the price's last line, 1215.
    void toThePrice() {
        story().talkToHuliAboutFreeingOlaf = true;
        openAt(guard, 1094);
        for (const char* words : {"Huli of Neshir", "What does it cost?", "That's a fortune.", "Two days after I pay?"})
            say(words);
        ASSERT_EQ(driver->entry(), 1215);
    }
};

// Exactly 200,000 pays at once; one less leaves the debt, which the guard takes on a later visit
// as soon as the caravan holds the sum.
TEST_F(ChapterCaptive, TheBribeWantsTwoHundredThousand) {
    for (double money : {200000.0, 199999.0}) {
        SCOPED_TRACE(money);
        reset();
        game->Time = 5000;
        player->money = money;
        toThePrice();
        if (money >= 200000) {
            say("Here's the money.");
        } else {
            EXPECT_FALSE(offers("Here's the money.")) << offeredTexts();
            say("I'll come back with it.");
            EXPECT_TRUE(story().needToBringGuardTheMoney);
            openAt(guard, 1094);
            EXPECT_FALSE(offers("I've brought the money"));
            player->money += 1;
            openAt(guard, 1094);
            say("I've brought the money");
            EXPECT_FALSE(story().needToBringGuardTheMoney);
        }
        EXPECT_EQ(driver->entry(), 1216);
        say("Two days.");
        EXPECT_TRUE(driver->ended());
        EXPECT_EQ(player->money, 0);
        EXPECT_TRUE(story().needToComeBackToGuard);
        EXPECT_EQ(story().comeBackToGuardTime, 5000 + 172800);
        EXPECT_FALSE(story().freedOlaf);
    }
}

// The release is due when the clock reaches the time, not a second before.
TEST_F(ChapterCaptive, TheReleaseIsDueAtItsTime) {
    for (double early : {1.0, 0.0}) {
        SCOPED_TRACE(early);
        reset();
        game->Time = 400000;
        story().needToComeBackToGuard = true;
        story().comeBackToGuardTime = game->Time + early;
        openAt(guard, 1094);
        say("I've come back for Olaf.");
        EXPECT_EQ(driver->entry(), early > 0 ? 1218 : 1217);
        EXPECT_EQ(story().freedOlaf, early == 0);
        EXPECT_EQ(prisonYardShown(), early == 0);
        EXPECT_EQ(story().needToComeBackToGuard, early > 0);
    }
    say("Thank you. You did right.");
    EXPECT_EQ(relation(guard), 5);
    EXPECT_EQ(reputation(5), 2);
}

// Which of the guard's roads are open: the cotton fields until the captive is free, the first
// question only for those Calvin did not send.
TEST_F(ChapterCaptive, TheGuardsRoadsOpenAndClose) {
    struct Case {
        bool sent, freed, knowWhere;
        bool cotton, question;
    };
    for (const Case& c : {Case{true, false, true, true, false}, Case{true, true, true, false, false},
                          Case{false, false, true, false, true}, Case{false, false, false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.sent) + std::to_string(c.freed) + std::to_string(c.knowWhere));
        reset();
        story().sentToCottonFieldsByCalvin = c.sent;
        story().freedOlaf = c.freed;
        story().knowWhereOlafIs = c.knowWhere;
        openAt(guard, 1094);
        EXPECT_EQ(offers("Calvin of Zahessa sent me"), c.cotton);
        EXPECT_EQ(offers("You hold a man named Olaf"), c.question);
    }
    // The fields: a day's work in the fade, and the yard opens.
    reset();
    story().sentToCottonFieldsByCalvin = true;
    openAt(guard, 1094);
    say("Calvin of Zahessa sent me");
    say("Let's get it done.");
    EXPECT_EQ(driver->entry(), 1190);
    say("Thank you.");
    EXPECT_TRUE(driver->ended());
    EXPECT_TRUE(story().freedOlaf);
    EXPECT_TRUE(prisonYardShown());
}

// Calvin pays a promised reward once and goes on to the captive's place; with none promised he
// goes there straight.
TEST_F(ChapterCaptive, CalvinsRewardIsPaidOnceAndOnlyAboveZero) {
    for (double reward : {0.0, 30000.0}) {
        SCOPED_TRACE(reward);
        reset();
        story().kevinIsDead = true;
        story().calvinsReward = reward;
        player->money = 100;
        openAt(calvin, 753);
        say("Kevin won't trouble");
        EXPECT_EQ(driver->entry(), 1091);
        if (reward > 0) {
            EXPECT_FALSE(offers("You promised me something else."));
            say("And my payment?");
            EXPECT_EQ(driver->entry(), 1092);
            say("Tell me.");
        } else {
            EXPECT_FALSE(offers("And my payment?"));
            say("You promised me something else.");
        }
        EXPECT_EQ(driver->entry(), 864);
        EXPECT_EQ(player->money, 100 + reward);
        openAt(calvin, 753);
        say("Kevin won't trouble");
        EXPECT_FALSE(offers("And my payment?")) << "paid once";
    }
}

// The bargain over the captured Kevin: handing him over adds at most one 10,000 and always fires
// event 39; keeping him moves nothing.
TEST_F(ChapterCaptive, TheBargainOverKevin) {
    struct Case {
        std::vector<const char*> words;
        double extra;
        bool handed;
    };
    const std::vector<Case> cases{
        {{"Take him.", "Here he is."}, 0, true},
        {{"For the same price?", "Ten thousand more", "Here he is."}, 10000, true},
        {{"For the same price?", "He's worth more", "Then I'll think", "Ten thousand. Done.", "Here he is."},
         10000,
         true},
        {{"Why should I", "How much is he", "Then ten thousand", "Here he is."}, 10000, true},
        {{"Why should I", "Let me think.", "He stays with me."}, 0, false},
    };
    for (double reward : {0.0, 20000.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(reward) + " " + c.words.front() + " " + std::to_string(c.words.size()));
            reset();
            joins(4);
            story().kevinIsDead = true;
            story().calvinsReward = reward;
            player->money = 0;
            openAt(calvin, 753);
            EXPECT_FALSE(offers("Kevin won't trouble"));
            say("Kevin is in my caravan");
            for (const char* words : c.words) say(words);
            if (reward > 0) {
                EXPECT_EQ(driver->entry(), 1092);
                say("Tell me.");
            }
            EXPECT_EQ(driver->entry(), 864);
            EXPECT_EQ(player->money, c.extra + (c.handed ? reward : 0));
            EXPECT_EQ(fired(39), c.handed);
            EXPECT_EQ(carries(4), !c.handed);
        }
    }
}

// Every path of Fafnir's bargain over Lois, walked answer by answer: it ends with her handed
// over (1149), sold (1155) or the game lost; no path pays more than 50,000; the branch through
// 1159 needs the leader's intelligence above 5.
TEST_F(ChapterCaptive, FafnirsBargainOverEveryPath) {
    int paths = 0;
    bool sawClever = false;
    std::set<int> ends;
    struct Start {
        bool hired;
        double intelligence;
    };
    for (const Start start : {Start{false, 5}, Start{false, 6}, Start{true, 5}}) {
        // A path is the answers' positions from the start; each one is replayed on a fresh game.
        std::vector<std::vector<std::size_t>> open{{}};
        while (!open.empty()) {
            const std::vector<std::size_t> path = open.back();
            open.pop_back();
            reset();
            joins(2);
            leader().baseIntelligence = start.intelligence;
            story().youAcceptedFarnirsJob = start.hired;
            story().acceptedQuests = {10};
            player->money = 0;
            openAt(fafnir, 327);
            ASSERT_EQ(driver->entry(), start.hired ? 1148 : 1147);
            std::vector<int> seen{driver->entry()};
            for (std::size_t at : path) {
                ASSERT_LT(at, driver->offered().size());
                ASSERT_TRUE(driver->choose(driver->offered()[at]));
                if (!driver->ended()) driver->frames(41);
                if (driver->ended() || driver->entry() == 499) break;
                seen.push_back(driver->entry());
            }
            SCOPED_TRACE(::testing::PrintToString(seen));
            const bool over = game->mode == GameData::gameOverMode;
            if (!driver->ended() && driver->entry() != 499) {
                // Not at an end yet: every answer here opens a longer path.
                if (driver->entry() == 1157 && start.intelligence <= 5) {
                    EXPECT_EQ(driver->offered().size(), 3u) << "1159 is hidden at intelligence 5";
                }
                for (std::size_t i = 0; i < driver->offered().size(); ++i) {
                    auto longer = path;
                    longer.push_back(i);
                    open.push_back(longer);
                }
                ASSERT_LT(paths, 400) << "the bargain does not end";
                continue;
            }
            ++paths;
            const int last = seen.back();
            sawClever = sawClever || std::count(seen.begin(), seen.end(), 1159);
            EXPECT_TRUE(over || last == 1149 || last == 1155) << last;
            EXPECT_LE(player->money, 50000);
            if (over) continue;
            ends.insert(last);
            EXPECT_TRUE(story().loisIsDead);
            EXPECT_FALSE(carries(2));
            EXPECT_EQ(completed(10), last == 1149);
            if (last == 1155) {
                EXPECT_EQ(story().dialogueDefaults[fafnir], 327);
            }
            if (std::count(seen.begin(), seen.end(), 1159)) {
                EXPECT_GT(start.intelligence, 5);
            }
        }
    }
    EXPECT_TRUE(sawClever);
    EXPECT_EQ(ends, (std::set<int>{1149, 1155}));
    EXPECT_GT(paths, 40);
}

// Brass's demon topic has no once-only mark: every pass through 1114 and 1116 costs again.
TEST_F(ChapterCaptive, BrasssDemonLossesRepeat) {
    story().acceptedEmiliasQuest = story().heardAboutDemons = true;
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        openAt(brass, 471);
        say("About Emilia's child.");
        EXPECT_EQ(offers("They talk of a demon"), pass == 1) << "the early turn comes until he has heard it";
        if (pass == 1) {
            say("They talk of a demon");
        } else {
            say("Not enough yet.");
            say("Only that I keep looking.");
            say("It's a demon, Brass.");
        }
        say("The people must hear it.");
        say("They have a right to know.");
        say("They'll believe it when Emilia does.");
        EXPECT_TRUE(driver->ended() || driver->entry() == 1117);
        EXPECT_EQ(reputation(3), -20 * pass);
        EXPECT_EQ(reputation(5), -5 * pass);
        EXPECT_EQ(relation(emilia), -50 * pass);
        EXPECT_EQ(story().dialogueDefaults[emilia], 246);
    }
    EXPECT_TRUE(story().triedToConvinceBunkerPeopleAboutTheDemon);
}

// Quest 24 ends with one idol taken, only once the vault is found out; the reward and where
// Jacob's next talk starts follow.
TEST_F(ChapterCaptive, QuestTwentyFourEndsWithOneIdol) {
    struct Case {
        bool foundOut, inProgress;
        double idols;
        bool offered;
    };
    for (const Case& c : {Case{true, true, 2, true}, Case{false, true, 2, false}, Case{true, false, 2, false},
                          Case{true, true, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.foundOut) + std::to_string(c.inProgress) + std::to_string(c.idols));
        reset();
        story().foundOutAboutTheBunker = c.foundOut;
        story().jacobsQuestInProgress = c.inProgress;
        story().acceptedQuests = {24};
        if (c.idols > 0) player->addCargo(idol, c.idols);
        openAt(jacob, 1138);
        EXPECT_EQ(offers("Here's the idol."), c.offered);
    }
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        reset();
        story().foundOutAboutTheBunker = story().jacobsQuestInProgress = true;
        story().proceedWithConfusionMission = held;
        story().acceptedQuests = {24};
        player->addCargo(idol, 2);
        player->money = 0;
        openAt(jacob, 1138);
        say("Here's the idol.");
        EXPECT_TRUE(completed(24));
        EXPECT_EQ(carried(idol), 1);
        EXPECT_FALSE(story().jacobsQuestInProgress);
        say("Take your time.");
        say("They're gone. Nobody knows where.");
        say("I'll find them first.");
        say("Thank you, Jacob.");
        EXPECT_EQ(player->money, 10000);
        EXPECT_EQ(story().dialogueDefaults[jacob], held ? 1138 : 1109);
    }
}

// The explanation returns where it was entered: from 1109 to the demon topic while its gate
// holds, from 1121 on into the story at 1122, from 1138 out.
TEST_F(ChapterCaptive, TheExplanationReturnsWhereItWasEntered) {
    const auto toTheEnd = [this] {
        EXPECT_EQ(driver->entry(), 1145);
        say("Does it work?");
        EXPECT_EQ(driver->entry(), 1146);
    };
    for (bool gate : {true, false}) {
        SCOPED_TRACE(gate);
        reset();
        story().heardAboutDemonHunter = true;
        story().acceptedEmiliasQuest = gate;
        openAt(jacob, 1109);
        say("What is this place?");
        EXPECT_EQ(story().cameToConfusionExplanationFrom, 1);
        toTheEnd();
        EXPECT_EQ(offers("Now, about the child"), gate);
        EXPECT_TRUE(offers("I'll go now."));
        EXPECT_FALSE(offers("Go on with the story."));
        if (gate) {
            say("Now, about the child");
            EXPECT_EQ(driver->entry(), 1121);
            EXPECT_FALSE(offers("Tell me about this place first.")) << "heard once";
        }
    }
    reset();
    story().heardAboutDemonHunter = story().acceptedEmiliasQuest = true;
    openAt(jacob, 1109);
    say("Solanum sent me.");
    say("Tell me about this place first.");
    EXPECT_EQ(story().cameToConfusionExplanationFrom, 2);
    toTheEnd();
    EXPECT_EQ(offeredTexts(), "[Go on with the story.] ");
    say("Go on with the story.");
    EXPECT_EQ(driver->entry(), 1122);

    reset();
    openAt(jacob, 1138);
    say("What is this place?");
    EXPECT_EQ(story().cameToConfusionExplanationFrom, 3);
    toTheEnd();
    EXPECT_EQ(offeredTexts(), "[I'll go now.] ");
}

// The threat at the roadhouse fires event 37: the ambush's battle opens on its own field, and
// after the win and the loot the town screen of Ilmessa is back.
TEST_F(ChapterCaptive, TheThreatFiresTheAmbushThroughTheTalk) {
    for (int i = 0; i < 3; ++i) joins(0);
    story().acceptedMenaceKevinQuest = true;
    story().acceptedQuests = {16, 17, 18, 19};
    story().dialogueDefaults[kevin] = 773;
    inTown(33);
    ASSERT_TRUE(town());
    town()->clickOnLocationSign(1);
    ASSERT_EQ(game->mode, GameData::conversationMode);
    say("About Calvin's warning.");
    EXPECT_EQ(driver->entry(), 869);
    say("Calvin wants you frightened off.");
    say("Leave the south");
    EXPECT_TRUE(story().menacedKevin);
    EXPECT_EQ(driver->entry(), 1087);
    BattleDriver battle(*game, driver->runner());
    say("Then I'll make it here.");
    ASSERT_EQ(game->mode, GameData::battleMode);
    ASSERT_TRUE(battle.battle() && battle.battle()->BF);
    EXPECT_EQ(battle.battle()->BF->gridWidth, 70);
    EXPECT_EQ(battle.battle()->BF->gridHeight, 70);
    EXPECT_EQ(battle.battle()->BF->obstacles.size(), 59u);
    EXPECT_TRUE(story().kevinIsDead);
    EXPECT_TRUE(completed(18));
    ASSERT_TRUE(battle.end(BattleDriver::End::enemyFelled)) << battle.failure << battle.report;
    ASSERT_EQ(game->mode, GameData::townMode);
    ASSERT_TRUE(town());
    EXPECT_EQ(town()->town, 33);
}

// Huli's fade hands the talk to Dolland Truffle, whose first meeting moves both starts on and
// goes on to his offer; its way out ends on the town screen.
TEST_F(ChapterCaptive, HulisFadeOpensTrufflesFirstMeeting) {
    story().calvinRecommendsYouToWorkforceMerchants = true;
    inTown(36);
    town()->clickOnLocationSign(0);
    ASSERT_EQ(driver->entry(), 1095);
    say("Calvin of Zahessa recommends me");
    say("Lead the way.");
    EXPECT_EQ(driver->entry(), 1282);
    say("Go in.");
    ASSERT_EQ(driver->screen()->character, truffle);
    EXPECT_EQ(driver->entry(), 1281);
    say("Pleased to meet you");
    EXPECT_TRUE(story().metDollandTruffle && story().wasOfferedJobByDolland);
    EXPECT_EQ(story().dialogueDefaults[truffle], 1292);
    EXPECT_EQ(story().dialogueDefaults[huli], 1302);
    EXPECT_EQ(relation(truffle), 1);
    EXPECT_EQ(reputation(1), 1);
    EXPECT_EQ(driver->entry(), 1283) << "the talk goes on in the merchants' chapter";
    say("Go on.");
    say("Nothing else. Good day.");
    ASSERT_EQ(game->mode, GameData::townMode);
    EXPECT_EQ(town()->town, 36);
}

// The first line of each new speaker and the guard's fullest menu, saved for the eye.
TEST_F(ChapterCaptive, FirstLinesAsThePlayerSeesThem) {
    story().knowWhereOlafIs = story().sentToCottonFieldsByCalvin = false;
    for (auto [character, entry] : {std::pair{guard, 1094}, {huli, 1095}, {jacob, 1109}, {truffle, 1281}}) {
        openAt(character, entry);
        EXPECT_EQ(driver->entry(), entry);
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
    story().foundOutAboutTheBunker = story().jacobsQuestInProgress = story().talkedWithJakobAboutTheDeamon = true;
    story().triedToConvinceBunkerPeopleAboutTheDemon = story().buriedTheBaby = true;
    player->addCargo(idol, 1);
    openAt(jacob, 1138);
    EXPECT_EQ(driver->offered().size(), 5u) << offeredTexts();
    ASSERT_TRUE(driver->save("chapter_menu_1138.png"));
    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    openAt(jacob, 1138);
    ASSERT_TRUE(driver->save("chapter_menu_1138_1080.png"));
    openAt(truffle, 1281);
    ASSERT_TRUE(driver->save("chapter_first_27_1080.png"));
}

// A story game on the map, the captive's roads played through the towns' places.
class CaptiveStoryRun : public ChapterRun {
protected:
    void SetUp() override {
        ChapterRun::SetUp();
        startOnTheMap();
        Qavrelin2MainStory& story = *game->Story;
        story.mainMissionAccepted = story.acceptedEmiliasQuest = story.enteredBunkerForTheFirstTime = true;
        story.acceptedQuests = {1, 2};
    }
    // Olaf's account in the yard, to his leaving with the caravan (event 40), and his return to
    // the empty vault, which ends Emilia's quest.
    void olafComesHome() {
        ASSERT_TRUE(game->Towns[35]->locations[2].visible);
        talkAt(2, 11, 402);
        sayAll({"Olaf. Thank",
                "Tell me.",
                "Go on.",
                "And then?",
                "What happened?",
                "Go on.",
                "Sold you?",
                "And they brought",
                "How did you last?",
                "Who were they?",
                "What happened to them?",
                "Go on.",
                "And you?",
                "A debt",
                "How did you hold",
                "And you?",
                "Did you find",
                "We'll manage",
                "That's why",
                "On the road",
                "Lean on me",
                "Let's go home.",
                "We can't take",
                "Come on, then."});
        ASSERT_EQ(game->mode, GameData::townMode);
        EXPECT_FALSE(game->Towns[35]->locations[2].visible);
        const auto& people = game->Caravans[0]->People;
        ASSERT_TRUE(std::any_of(people.begin(), people.end(), [](const auto& p) { return p->specialPurpose == 5; }));

        game->setMode(GameData::travelMode);
        game->Caravans[0]->recentlyInteractedTowns.clear();
        setDownBy(15);
        ASSERT_EQ(framesUntilADialogue(), 21);
        EXPECT_TRUE(game->Story->foundOutAboutTheBunker);
        press(*game->mapMode->newestBox()->approveButton);
        ASSERT_EQ(game->mode, GameData::conversationMode);
        EXPECT_EQ(driver->screen()->character, 11);
        EXPECT_EQ(driver->entry(), 1220);
        sayAll({"It was like this", "I don't know yet.", "Somebody took them?", "Then I'll find", "Nothing certain.",
                "The vault needs you.", "I will.", "Goodbye, Olaf."});
        EXPECT_TRUE(completed(2));
        EXPECT_EQ(game->mode, GameData::townMode);
    }
};

// Calvin sent the player to the cotton fields: a day's work, and the guard lets Olaf go.
TEST_F(CaptiveStoryRun, TheCottonFieldsFreeTheCaptive) {
    game->Story->sentToCottonFieldsByCalvin = game->Story->knowWhereOlafIs = true;
    game->Towns[35]->discovered = true;
    travelTo(35);
    talkAt(5, guard, 1094);
    sayAll({"Calvin of Zahessa sent me", "Let's get it done.", "Thank you."});
    EXPECT_TRUE(game->Story->freedOlaf);
    olafComesHome();
}

// The bribe: the guard names Huli in Neshir, she arranges it, the guard takes 200,000 and lets
// Olaf go two days later.
TEST_F(CaptiveStoryRun, TheBribeFreesTheCaptive) {
    game->Story->knowWhereOlafIs = true;
    game->Towns[35]->discovered = true;
    travelTo(35);
    talkAt(5, guard, 1094);
    sayAll({"You hold a man named Olaf", "He's from my home.", "What does it let", "Counting can go wrong.",
            "How much more?", "Who is she?", "And she'd help me?", "I'll go to her.", "Show me on the map.",
            "Goodbye."});
    EXPECT_TRUE(game->Towns[36]->discovered);

    travelTo(36);
    talkAt(0, huli, 1095);
    sayAll({"The guard at the Thamessa yard", "A man on the Thamessa tally.", "I want him freed.", "Name the price.",
            "A favor?", "I will."});
    EXPECT_TRUE(game->Story->talkToHuliAboutFreeingOlaf);

    game->Caravans[0]->money = 250000;
    travelTo(35);
    talkAt(5, guard, 1094);
    sayAll({"Huli of Neshir", "What does it cost?", "And then?", "Two days after I pay?", "Here's the money.",
            "Two days."});
    EXPECT_EQ(game->Caravans[0]->money, 50000);
    talkAt(5, guard, 1094);
    say("I've come back for Olaf.");
    EXPECT_EQ(driver->entry(), 1218);
    say("I'll wait.");
    game->Time += 172800;
    talkAt(5, guard, 1094);
    sayAll({"I've come back for Olaf.", "Good."});
    EXPECT_TRUE(game->Story->freedOlaf);
    olafComesHome();
}

} // namespace
} // namespace q2::testing
