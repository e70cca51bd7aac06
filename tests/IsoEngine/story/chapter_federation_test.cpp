/*
 * Plays scripted conversations of one story chapter and checks what they leave behind: the entry
 * reached, cargo, money, relations, reputations, flags, visible places and fired events. A typical
 * test sets story flags by hand, opens a character at a numbered entry, speaks the answers in
 * order and then reads the state. State carries over from one talk to the next inside a test, so
 * the tables of cases call reset before each row and compare against absolute values. Several
 * tests start from flags that another test here shows being set by a talk, which lets a late
 * conversation be checked without playing the earlier ones.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "IsoEngine/economy/Town.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "IsoEngine/town/TownMode.h"

namespace q2::testing {
namespace {

// Character numbers. They index dialogueDefaults and characterRelations as well as naming whom to
// open, and quests, items and factions use overlapping numbers, so a bare 17 or 28 further down
// isn't necessarily a character.
constexpr int lois = 10, kevin = 17, mustaparta = 18, pim = 19, nikuban = 25, truffle = 27, lipas = 28, hovald = 32,
              banoluk = 33, ruskaval = 36;
// Item numbers, as passed to addCargo and carried.
constexpr int food = 74, sextant = 172, almanac = 191, records = 192, transmitter = 194, receiver = 198, copy = 199;

// Adds town helpers and a multi-answer shorthand to the chapter fixture, which supplies the game,
// the player, the driver and the state checks.
class ChapterFederation : public Chapter {
protected:
    // The town is looked up by its number, while the location is a plain index into that town's
    // list. The cast would turn a negative index into a huge one.
    bool visible(int town, int location) { return townNumber(town).locations[std::size_t(location)].visible; }
    // Gives the same number to the player and to the town screen, so that both agree on which town
    // this is.
    void inTown(int number) {
        player->overTown = number;
        game->setMode(GameData::townMode, number);
    }
    // Yields null whenever the current screen isn't a town screen, so tests assert the result
    // before they dereference it.
    std::shared_ptr<TownMode> town() const { return std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer); }
    // Order matters: an answer is looked for in the menu that the one before it led to.
    void sayAll(std::initializer_list<const char*> answers) {
        for (const char* words : answers) say(words);
    }
};

// The merchants' head's news is two lines long and ends on the town screen, with the road east on the map.
TEST_F(ChapterFederation, TheMerchantsHeadTellsWhereThePeopleAreHeld) {
    inTown(36);
    // The open call below names only the character, so the entry to begin at is stored as her
    // default first.
    story().dialogueDefaults[truffle] = 1308;
    driver->open(truffle);
    sayAll({"Where are they?", "Who bought them?", "Then that's where I'm going."});
    EXPECT_TRUE(driver->ended());
    EXPECT_EQ(game->mode, GameData::townMode);
    EXPECT_TRUE(story().knowWhereYourPeopleAre);
    // All four towns must become known, but a visible location is checked only in town 53.
    for (int t : {45, 48, 53, 54}) EXPECT_TRUE(townNumber(t).discovered) << t;
    EXPECT_TRUE(visible(53, 0));
}

// Nikuban's money for Huli: the player takes 10,000 or ends with his goodwill instead.
TEST_F(ChapterFederation, NikubansMoneyOrHisGoodwill) {
    struct Case {
        std::vector<const char*> answers;
        double money, relation, rep5, rep6;
    };
    // The rows hold totals after a reset, not differences. Taking the money gives 10,000 and no
    // goodwill, while leaving it for the squad gives no money but 12 in both relation and
    // reputation 5.
    for (const Case& c :
         {Case{{"Ten thousand.", "I'm asking.", "I will."}, 10000, 0, 0, 0},
          Case{{"Ten thousand.", "Keep it for the squad.", "Good day, Nikuban."}, 0, 12, 12, 0},
          Case{{"I want you to understand", "Then you know I won't beg.", "Good day, Nikuban."}, 0, 10, 10, 0},
          Case{{"Nothing. I'll pay her myself.", "Good day, Nikuban."}, 0, 10, 11, 3}}) {
        SCOPED_TRACE(c.answers.front());
        // Without this the 10,000 from the first row would still be in the purse when the second
        // row expects 0.
        reset();
        story().needToBringMoneyToHuli = true;
        openAt(nikuban, 1516);
        sayAll({"Huli needs money for her search.", "She is looking for my people."});
        // A plain loop, because sayAll takes an initializer_list and the answers of a row are held
        // in a vector.
        for (const char* words : c.answers) say(words);
        EXPECT_TRUE(driver->ended());
        EXPECT_EQ(player->money, c.money);
        EXPECT_EQ(relation(nikuban), c.relation);
        EXPECT_EQ(reputation(5), c.rep5);
        EXPECT_EQ(reputation(6), c.rep6);
        // Opening the same entry a second time shows that the topic closes whichever way the talk
        // went, including the three rows where no money was taken.
        openAt(nikuban, 1516);
        EXPECT_FALSE(offers("Huli needs money")) << "asked once";
    }
}

// Nikuban sends the player to Cogwend, and after Hovald's answer to Horvos; Sigurd's room in Sefadi opens
// only once his job was taken and the Horn beaten.
TEST_F(ChapterFederation, NikubanPointsToCogwendAndHorvos) {
    for (bool sigurd : {false, true}) {
        SCOPED_TRACE(sigurd);
        reset();
        story().knowWhereYourPeopleAre = true;
        openAt(nikuban, 1516);
        sayAll({"I know where my people are.", "Why not?", "Then how do I get them out?", "Why would Cogwend help?",
                "Who is Hovald?", "And the Column would be one of them.", "Where do I find him?",
                "I'll go to Cogwend."});
        EXPECT_TRUE(townNumber(5).discovered);
        EXPECT_TRUE(visible(5, 7));
        // Stands in for the talk with Hovald, which HovaldFromTheFirstTalkToTheAttack shows
        // setting this flag.
        story().talkedWithHovald = true;
        // Both flags move together, so the passes cover neither set and both set.
        story().acceptedSigurdsJob = story().drekarDefeated = sigurd;
        townNumber(37).locations[10].visible = false; // Sigurd's room, unknown until Nikuban names it
        openAt(nikuban, 1516);
        EXPECT_FALSE(offers("I know where my people are."));
        sayAll({"Hovald has given his answer.", "He wants proof from the archive", "Who can find it there?",
                "I'll see him."});
        // This is the sign that the Ruskaval test clicks to reach entry 1774.
        EXPECT_TRUE(visible(12, 8));
        // The same four answers lead to either entry; only the two Sigurd flags decide which.
        EXPECT_EQ(driver->entry(), sigurd ? 1756 : 1757);
        say(sigurd ? "I'll find him." : "I will.");
        EXPECT_EQ(visible(37, 10), sigurd);
    }
}

// The sextant costs 20,000; without it the player can only decline, and the seller waits at 1685.
TEST_F(ChapterFederation, TheSextantIsSoldForTwentyThousand) {
    // One coin on either side of the price: 19,999 must be refused and 20,000 must be just enough.
    for (double money : {19999.0, 20000.0}) {
        SCOPED_TRACE(money);
        reset();
        player->money = money;
        openAt(lipas, 1671);
        sayAll({"Go on.", "What does it do?", "Without landmarks?", "What's the catch?", "Where do I find an almanac?",
                "What do you want for the sextant?", "That's a lot.", "Let me think."});
        ASSERT_EQ(driver->entry(), 1679);
        EXPECT_EQ(offers("I'll take it."), money >= 20000);
        // From here the two passes part: buying takes a second line before the talk ends,
        // declining takes a goodbye.
        say(money >= 20000 ? "I'll take it." : "Not today.");
        if (money >= 20000) say("It's mine now.");
        else say("Goodbye, Lipas.");
        EXPECT_TRUE(driver->ended());
        EXPECT_EQ(carried(sextant), money >= 20000 ? 1 : 0);
        // Buying with exactly 20,000 leaves 0, and declining leaves the 19,999 untouched.
        EXPECT_EQ(player->money, money >= 20000 ? 0 : money);
        // The purchase turns on the flag that PimsAlmanacStartsTheProjectsClock sets by hand
        // before it asks Pim for the almanac.
        EXPECT_EQ(story().lookingForNauticalAlmanac, money >= 20000);
        EXPECT_EQ(story().dialogueDefaults[lipas], money >= 20000 ? 1343 : 1685);
    }
}

// Pim's workshop in Paxford; his almanac stamps the project's start, and the progress topic is read from that stamp.
TEST_F(ChapterFederation, PimsAlmanacStartsTheProjectsClock) {
    // A recognisable time, so that the stamp checked below can be matched exactly.
    game->Time = 1e8;
    story().lookingForNauticalAlmanac = true;
    inTown(48);
    ASSERT_TRUE(town());
    // Goes in through the town sign to prove that it leads to entry 800, which the later Pim tests
    // open directly.
    town()->clickOnLocationSign(4);
    ASSERT_EQ(driver->entry(), 800);
    sayAll({"I need a nautical almanac.", "What's the difference?", "I have a sextant.", "What do you want?",
            "What are you building?", "I'll help if I can.", "Thank you, Pim."});
    EXPECT_EQ(carried(almanac), 1);
    EXPECT_EQ(story().heardAboutPimsProjectAt, 1e8);
    EXPECT_FALSE(story().lookingForNauticalAlmanac);
    openAt(pim, 800);
    EXPECT_FALSE(offers("I need a nautical almanac."));
    // The test hasn't moved the clock since the stamp, so no time has passed and the answer is the
    // one for under 60 days.
    say("How is your project coming along?");
    EXPECT_EQ(driver->entry(), 1723);
}

// Before 60 days 1723, from 60 up to 180 days 1724 (the antennas open once Kevin has his records),
// from 180 days the device is sold.
TEST_F(ChapterFederation, PimsProgressAtSixtyAndOneHundredEightyDays) {
    struct Case {
        // Seconds since the project was first heard of.
        double since;
        bool kevinDone;
        // The entry that answers the progress question, then the one after asking who would set
        // the antennas up; 0 means that this question isn't asked.
        int entry, next;
    };
    // With 86,400 seconds to a day, 60 days are 5,184,000 and 180 days are 15,552,000. The rows
    // 5183999 and 15551999 sit one second short of each limit, so they must still give the earlier
    // answer.
    for (const Case& c :
         {Case{5183999, true, 1723, 0}, Case{5184000, false, 1724, 1725}, Case{5184000, true, 1724, 1729},
          Case{15551999, true, 1724, 1729}, Case{15552000, true, 1726, 0}}) {
        SCOPED_TRACE(c.since);
        reset();
        game->Time = 1e8;
        story().askedPimAboutAlmanac = true;
        story().completedKevinsQuest = c.kevinDone;
        story().toldPimAboutCompletingMusicQuest = true;
        // Counting back from 1e8 keeps the stamp positive even for the longest wait: 100,000,000 -
        // 15,552,000 = 84,448,000.
        story().heardAboutPimsProjectAt = game->Time - c.since;
        openAt(pim, 800);
        say("How is your project coming along?");
        EXPECT_EQ(driver->entry(), c.entry);
        EXPECT_EQ(story().knowAboutSoldNavigationDevice, c.entry == 1726);
        if (c.next) {
            say("Who would set them up?");
            EXPECT_EQ(driver->entry(), c.next);
            // Only 1729 is answered further, and only there is the antenna project expected to
            // count as heard of; at 1725 the flag must stay off.
            if (c.next == 1729) say("Another time.");
            EXPECT_EQ(story().heardAboutAntennasProject, c.next == 1729);
        }
    }
}

// Five transmitters, quest 34 and 100 more storage in Paxford; the receiver comes at five installed.
TEST_F(ChapterFederation, TheAntennasAndTheReceiver) {
    story().heardAboutAntennasProject = true;
    // Read before the talk, so that the check measures the gain of 100 and doesn't depend on the
    // town's starting storage.
    const double storage = townNumber(48).playersStorageSpace;
    openAt(pim, 800);
    sayAll({"Tell me about the antennas.", "I'll carry them.", "I'll be back when they're up."});
    EXPECT_EQ(carried(transmitter), 5);
    EXPECT_TRUE(accepted(34));
    EXPECT_EQ(townNumber(48).playersStorageSpace, storage + 100);
    // Pairs of town and location. Only the first names std::pair: the list's element type is
    // deduced from it, and the bare braces after it convert to that type.
    for (auto [t, l] : {std::pair{66, 3}, {63, 5}, {12, 6}, {40, 5}, {32, 5}}) {
        EXPECT_TRUE(townNumber(t).discovered) << t;
        EXPECT_TRUE(visible(t, l)) << t;
    }
    // The count is set directly instead of playing the installations; 4 must not offer the topic
    // and 5 must.
    story().transmittersInstalled = 4;
    openAt(pim, 800);
    EXPECT_FALSE(offers("All five antennas are up."));
    story().transmittersInstalled = 5;
    openAt(pim, 800);
    sayAll({"All five antennas are up.", "Thank you, Pim."});
    EXPECT_EQ(carried(receiver), 1);
    EXPECT_TRUE(completed(34));
    // An absolute value that sums up both parts of the quest, so a changed reward in either talk
    // shows here.
    EXPECT_EQ(relation(pim), 13);
}

// Kevin takes the records from any of his three menus and pays with rifles and a scope.
TEST_F(ChapterFederation, KevinsRecordsFromEachMenu) {
    for (int menu : {773, 789, 792}) {
        SCOPED_TRACE(menu);
        reset();
        // Here 17 is the quest number, not Kevin. The assignment replaces the whole list, leaving
        // this as the only accepted quest.
        story().acceptedQuests = {17};
        player->addCargo(records, 1);
        openAt(kevin, menu);
        sayAll({"I have your records from Pim.", "They're yours.", "Play it."});
        EXPECT_EQ(driver->entry(), 1720);
        sayAll({"What does it mean to you?", "Thank you, Kevin."});
        EXPECT_TRUE(completed(17));
        EXPECT_EQ(carried(records), 0);
        // Items 28 and 193 are the payment, fifteen rifles and one scope; 28 isn't Lipas here.
        EXPECT_EQ(carried(28), 15);
        EXPECT_EQ(carried(193), 1);
        EXPECT_EQ(relation(kevin), 20);
        EXPECT_EQ(reputation(1), 5);
        EXPECT_TRUE(story().completedKevinsQuest);
    }
}

// Ruskaval hands the talk to Banoluk, whose every way out ends on Horvos's screen.
TEST_F(ChapterFederation, RuskavalOpensBanolukAndTheTalkEndsInHorvos) {
    for (bool read : {false, true}) {
        SCOPED_TRACE(read);
        reset();
        // The sign has to be visible before it can stand for the player's way in; normally
        // Nikuban's talk reveals it.
        townNumber(12).locations[8].visible = true;
        inTown(12);
        ASSERT_TRUE(town());
        town()->clickOnLocationSign(8);
        ASSERT_EQ(driver->entry(), 1774);
        sayAll({"What do you know about the Federation?", "Call him."});
        // The conversation changes speaker without a new open call. The test stops here if that
        // fails, since the answers that follow belong to Banoluk.
        ASSERT_EQ(driver->screen()->character, banoluk);
        EXPECT_EQ(driver->entry(), 1755);
        // The two signs of town 12 swap: 8 disappears and 7 takes its place. Handing Hovald the
        // copy later swaps them back.
        EXPECT_FALSE(visible(12, 8));
        EXPECT_TRUE(visible(12, 7));
        // The long way has the text read and yields the copy; the short way leaves at once with
        // nothing. Both must come back to the same town.
        if (read) {
            sayAll({"Show me.", "What's in the chest?", "Can I see them?", "Can you read it?",
                    "What should we look for?", "And if it's there?", "Fair enough.", "I'll sit.", "I'll wait."});
            EXPECT_EQ(driver->entry(), 1769);
            sayAll({"Thank you, Banoluk.", "I'll bring you something."});
        } else {
            say("I'll come back later.");
        }
        EXPECT_TRUE(driver->ended());
        ASSERT_EQ(game->mode, GameData::townMode);
        // The town screen is fetched afresh after the talk, and the cast gives null if something
        // else is showing.
        ASSERT_TRUE(town());
        EXPECT_EQ(town()->town, 12);
        EXPECT_EQ(carried(copy), read ? 1 : 0);
        if (read) {
            EXPECT_EQ(story().dialogueDefaults[banoluk], 1771);
        }
    }
}

// Food for the archivist: one +5, two +10, the whole stack +5 a unit (3 units +15).
TEST_F(ChapterFederation, BanoluksGifts) {
    struct Case {
        double units;
        const char* answer;
        double gain, left;
    };
    for (const Case& c : {Case{1, "One.", 5, 0}, Case{3, "Two.", 10, 1}, Case{3, "All I have.", 15, 0},
                          Case{5, "All I have.", 25, 0}, Case{2, nullptr, 0, 2}}) {
        SCOPED_TRACE(c.units);
        reset();
        player->addCargo(food, c.units);
        openAt(banoluk, 1771);
        say("I brought you food.");
        if (!c.answer) {
            EXPECT_TRUE(offers("Two.") && !offers("All I have.")) << "the whole stack needs three";
            // Nothing is given in this row, so its gain and left columns aren't compared.
            continue;
        }
        // Taken after the food topic is opened, so that only the chosen gift and the goodbye count
        // towards the gain.
        const double before = relation(banoluk);
        sayAll({c.answer, "Goodbye, Banoluk."});
        EXPECT_EQ(relation(banoluk) - before, c.gain);
        EXPECT_EQ(carried(food), c.left);
    }
}

// Hovald from the first talk to the order: the copy, the courier's death, the two ways to his word, the attack.
TEST_F(ChapterFederation, HovaldFromTheFirstTalkToTheAttack) {
    struct Case {
        const char* way;
        const char* step;
        double gain, rep1;
    };
    // The gain is counted from the -10 that handing over the copy leaves, so the final relation is
    // -10 + 19 = 9 for the first way and -10 + 25 = 15 for the second, which also brings 5 of
    // reputation 1.
    for (const Case& c : {Case{"The courier who brought", "Killed.", 9 + 10, 0},
                          Case{"The Federation is killing", "They know.", 15 + 10, 5}}) {
        SCOPED_TRACE(c.way);
        reset();
        openAt(hovald, 1701);
        sayAll({"I've come about the Federation.", "My people.", "Will Cogwend help", "It also has enemies.",
                "They could, if someone asked.", "Certain of what?", "How would you know?", "So you want proof.",
                "I'll find it.", "Goodbye, Hovald."});
        EXPECT_TRUE(story().talkedWithHovald);
        EXPECT_EQ(story().dialogueDefaults[hovald], 1746);
        // Puts the copy straight into the cargo in place of Banoluk's long talk.
        player->addCargo(copy, 1);
        // From here on the characters are opened without an entry, so each talk has to pick up
        // where the story left it. A reset between these steps would break the chain.
        driver->open(hovald);
        sayAll({"Here is the copy", "I'll wait."});
        EXPECT_EQ(driver->entry(), 1777);
        sayAll({"What will you do?", "I'll go back to Horvos."});
        EXPECT_EQ(carried(copy), 0);
        EXPECT_EQ(relation(hovald), -10);
        EXPECT_FALSE(visible(12, 7));
        EXPECT_TRUE(visible(12, 8));
        driver->open(ruskaval);
        EXPECT_EQ(driver->entry(), 1779);
        sayAll({"Hovald wants to know", "Dead?", "What can I do?", "I'll tell him.", "Goodbye, Ruskaval."});
        EXPECT_TRUE(story().johnSheppardDied);
        // The clock isn't moved by the test, so the stamp has to equal the current time exactly.
        EXPECT_EQ(story().sheppardDiedAt, game->Time);
        EXPECT_EQ(story().dialogueDefaults[ruskaval], 1787);
        // These are faction numbers, not Mustaparta and Kevin. The value is kept because only a
        // fall is required below, not a certain amount.
        const double federation = game->getFactionRelations(18, 17, true);
        driver->open(hovald);
        EXPECT_EQ(driver->entry(), 1788);
        sayAll({c.way, c.step, "What will you do?", "And the allies?", "I'll ask them.", "You have my word."});
        ASSERT_EQ(driver->entry(), 1795);
        say("I'll be back.");
        EXPECT_EQ(relation(hovald), -10 + c.gain);
        EXPECT_EQ(reputation(1), c.rep1);
        EXPECT_TRUE(story().hovaldAgreesToAttackTheFederation);
        EXPECT_EQ(story().qubbaDestructionCountdownStartedAt, game->Time);
        EXPECT_EQ(story().dialogueDefaults[hovald], 1796);
        EXPECT_LT(game->getFactionRelations(18, 17, true), federation);
        driver->open(hovald);
        sayAll({"We're ready to attack.", "With as many as will come.", "Give the order.", "We march."});
        EXPECT_TRUE(fired(77));
    }
}

// The pirates' answer as the flags stand: hostile, willing (relation +10), or not yet given.
TEST_F(ChapterFederation, ThePiratesAnswerAtHovalds) {
    struct Case {
        bool hostile, attack;
        const char* answer;
        double gain;
    };
    // A null answer means that the pirates haven't spoken yet.
    for (const Case& c :
         {Case{true, false, "They'll fight against us.", 0},
          Case{false, true, "They'll attack the Federation with us.", 10}, Case{false, false, nullptr, 0}}) {
        SCOPED_TRACE(c.gain);
        reset();
        story().piratesWillBecomeHostile = c.hostile;
        story().piratesWillAttack = c.attack;
        openAt(hovald, 1796);
        EXPECT_EQ(offers("The pirates have given their answer."), c.answer != nullptr);
        say("What about the pirates?");
        say("Could they fight on our side?");
        say("So what do we do?");
        // The question whom they would listen to makes sense only while no answer exists, so it
        // must appear exactly when the answer topic doesn't.
        EXPECT_EQ(offers("Who would they listen to?"), c.answer == nullptr);
        if (!c.answer) continue;
        sayAll({"They've given their answer.", c.answer, "Goodbye, Hovald."});
        EXPECT_TRUE(story().toldHovaldAboutPirateAllies);
        EXPECT_EQ(relation(hovald), c.gain);
        // Once Hovald has been told, the topic must be gone although the pirate flag behind it was
        // set only once, at the start.
        openAt(hovald, 1796);
        EXPECT_FALSE(offers("The pirates have given their answer."));
    }
    // Runs without a reset on the state of the last row, where the pirates haven't answered;
    // accepting the offer leaves the player with exactly one vehicle.
    openAt(hovald, 1966);
    sayAll({"Tell me more about them.", "Does Cogwend have such vehicles?", "I'll take it.", "Goodbye, Hovald."});
    EXPECT_EQ(player->Transport.size(), 1u);
}

// Fafnir's word with the pirates comes back on the next day's tick: willing only with reputation 2
// above 5, so at 5 of 5 Hovald hears they will fight against him.
TEST_F(ChapterFederation, PiratesAnswerByReputationTwo) {
    // Values on both sides of a strict limit: 5 turns the pirates hostile and 6 makes them
    // willing.
    for (double rep : {5.0, 6.0}) {
        SCOPED_TRACE(rep);
        reset();
        story().askedFafnirAboutTheFederation = story().hovaldAgreesToAttackTheFederation = true;
        story().fafnirStartedTalkingWithPiratesAt = game->Time;
        story().specificReputations[2] = rep;
        // The daily timers belong to the map screen, so travel mode is entered first and the
        // pointer checked before the call.
        game->setMode(GameData::travelMode);
        ASSERT_TRUE(game->mapMode);
        // Called directly rather than by letting a day pass. It must set exactly one of the two
        // flags that ThePiratesAnswerAtHovalds sets by hand.
        game->mapMode->dailyStoryTimers();
        EXPECT_EQ(story().piratesWillAttack, rep > 5);
        EXPECT_EQ(story().piratesWillBecomeHostile, rep <= 5);
        openAt(hovald, 1796);
        say("The pirates have given their answer.");
        EXPECT_EQ(offers("They'll attack the Federation with us."), rep > 5);
        EXPECT_EQ(offers("They'll fight against us."), rep <= 5);
    }
}

// Lois joins only above relation 20; at exactly 20 she refuses at 1826, and can be asked again later.
TEST_F(ChapterFederation, LoisJoinsOnlyAboveTwenty) {
    // The limit is strict, so 20 is refused and 21 is accepted after the very same answers.
    for (double rel : {20.0, 21.0}) {
        SCOPED_TRACE(rel);
        reset();
        story().hovaldAgreesToAttackTheFederation = true;
        story().characterRelations[lois] = rel;
        openAt(lois, 1080);
        sayAll({"Will you fight the Federation", "I didn't.", "Cogwend needs fighters.", "You're more than one rifle.",
                "Take your time."});
        EXPECT_EQ(driver->entry(), rel > 20 ? 1825 : 1826);
        if (rel > 20) sayAll({"Then come with me.", "Welcome, Lois."});
        else say("Goodbye, Lois.");
        EXPECT_EQ(fired(68), rel > 20);
    }
    // The second asking starts from the flag that says she was asked before, with the relation now
    // at 30. It takes a shorter path, but must fire the same event 68.
    reset();
    story().hovaldAgreesToAttackTheFederation = story().askedLoisAboutFightingFederation = true;
    story().characterRelations[lois] = 30;
    openAt(lois, 1080);
    sayAll({"About the Federation, again.", "Welcome, Lois."});
    EXPECT_TRUE(fired(68));
}

// The allies' talks: Nikuban's squad (event 66), the court's two guards (event 67).
TEST_F(ChapterFederation, NikubanAndTheCourtSendMen) {
    story().hovaldAgreesToAttackTheFederation = true;
    openAt(nikuban, 1516);
    sayAll({"Hovald will go to war.", "Will the Column march?", "How many?", "Thank you, Nikuban.",
            "I won't let him forget."});
    EXPECT_TRUE(fired(66));
    EXPECT_EQ(relation(nikuban), 20);
    // Checked before the court's talk starts, because that talk runs on the same state with no
    // reset between.
    EXPECT_EQ(reputation(1), 3);
    openAt(mustaparta, 832);
    sayAll({"Will the court help", "Cogwend is going to war.", "It does.", "And you?", "Count what?", "Then help us.",
            "Hear me out.", "Think of the trade", "You'd be remembered", "Then give me men.", "Why would they go?",
            "Then send them."});
    EXPECT_TRUE(fired(67));
    EXPECT_TRUE(story().receivedPeopleFromMustaparta);
    EXPECT_EQ(relation(mustaparta), 5);
}

// Each new speaker's first line over the picture, and Hovald's fullest menu, saved for the eye.
TEST_F(ChapterFederation, FirstLinesAsThePlayerSeesThem) {
    for (auto [character, entry] :
         {std::pair{pim, 800}, {hovald, 1701}, {banoluk, 1755}, {ruskaval, 1774}, {lipas, 1671}}) {
        openAt(character, entry);
        EXPECT_EQ(driver->entry(), entry);
        // Keeps the opening text within a height of 400, so a longer first line fails here and not
        // only by eye.
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
    // Having an answer from the pirates adds their topic, which brings the menu to its four
    // entries.
    story().piratesWillAttack = true;
    openAt(hovald, 1796);
    EXPECT_EQ(driver->offered().size(), 4u);
    ASSERT_TRUE(driver->save("chapter_menu_1796.png"));
    // Destroys the old driver before building the next. Assigning alone would construct the new
    // one while the old one still exists on the same game.
    driver.reset();
    driver = std::make_unique<ConversationDriver>(*game, node, 1920, 1080);
    openAt(pim, 800);
    // The suffix keeps this picture from overwriting chapter_first_19.png, which the loop saved
    // for the same character.
    ASSERT_TRUE(driver->save("chapter_first_19_1080.png"));
}

} // namespace
} // namespace q2::testing
