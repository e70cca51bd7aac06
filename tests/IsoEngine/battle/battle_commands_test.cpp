/*
 * Checks what each named order does to a running battle field, mostly through one table of cases.
 * A row prepares the acting person, the order goes in through pressButton, and the row's own
 * check, the sound asked for and the AP spent are then compared with what the row expects. The
 * table is built before a fixture exists, so its rows hold functions that receive the board and
 * the person later. A separate test covers the times when orders are ignored and the switch that
 * silences their sounds.
 */
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/battle/battle_commands_fixture.h"
#include "IsoEngine/entities/Character.h"

namespace q2::testing {

// One order: the state it is pressed in, what it changes, the sound it asks for and the AP it
// costs (-1: the pick-up's own).
struct CommandCase {
    // Handed to pressButton unchanged; several rows may share one order and differ in the state it
    // meets.
    const char* command;
    // Runs after the test has given the person 10 AP, so a row may lower that again.
    std::function<void(BattleCommandsBoard&, Character&)> setUp;
    std::function<void(BattleCommandsBoard&, BattleField&, Character&)> check;
    // An empty string means the order must leave commandSound empty, as when there is nothing to
    // unload.
    const char* sound;
    double apSpent;
};

// Static because ValuesIn needs the rows while the tests are being registered, with no fixture
// object yet. Being a member also lets the lambdas reach the protected helpers and kit constants.
std::vector<CommandCase> BattleCommandsBoard::cases() {
    return {
        {"reload", [](auto& t, Character& p) { t.rifleIn(p, 0); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(magazine(p), 8); }, "SFXReload", 3},
        {"reload", [](auto& t, Character& p) { t.rifleIn(p, 8); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(magazine(p), 8) << "already full"; }, "SFXError", 0},
        {"reload",
         [](auto& t, Character& p) {
             // rifleIn reloads at 100 AP and then puts back the 10 it found. The 2 set next is
             // what the test reads as the starting AP, so a refused reload must leave 2 - 0 = 2.
             t.rifleIn(p, 2);
             p.AP = 2; // the rifle reloads for 3
         },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(magazine(p), 2) << "not touched without the AP"; },
         "SFXError", 0},
        {"reload", [](auto& t, Character& p) { t.hand(p, knife); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.loadedAmmo[0], nullptr); }, "SFXError", 0},
        {"unload weapon", [](auto& t, Character& p) { t.rifleIn(p, 5); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(magazine(p), 0); }, "SFXUnload", 0},
        {"unload weapon", [](auto& t, Character& p) { t.rifleIn(p, 0); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(magazine(p), 0); }, "", 0},
        {"drop weapon", [](auto& t, Character& p) { t.rifleIn(p, 5); },
         [](auto&, BattleField& f, Character& p) {
             EXPECT_EQ(p.weapons[0], 0);
             // The fatal form leaves this lambda before the next line would dereference a null
             // pile.
             ASSERT_NE(f.pileUnder(p), nullptr);
             EXPECT_EQ(f.pileUnder(p)->size(), 1u);
         },
         "SFXDropWeapon", 0},
        {"drop weapon", [](auto&, Character& p) { p.weapons[0] = 0; },
         [](auto&, BattleField& f, Character& p) { EXPECT_EQ(f.pileUnder(p), nullptr); }, "", 0},
        {"pick up weapon",
         [](auto& t, Character& p) {
             t.rifleIn(p, 5);
             ASSERT_TRUE(t.field->dropWeapon());
         },
         [](auto&, BattleField& f, Character& p) {
             EXPECT_EQ(p.weapons[0], rifle);
             // The pile outlives its last weapon: it is expected to be there still, but empty.
             EXPECT_TRUE(f.pileUnder(p)->empty());
         },
         "", -1},
        {"next pick up pos", [](auto& t, Character& p) { t.twoOnThePile(p); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.pickUpPos, 1); }, "", 0},
        {"prev pick up pos", [](auto& t, Character& p) { t.twoOnThePile(p); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.pickUpPos, 1) << "back from the top wraps"; }, "", 0},
        {"switch weapon", [](auto&, Character& p) { p.currSlot = 0; },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.currSlot, 1); }, "", 0},
        {"next weapon mode", [](auto& t, Character& p) { t.rifleIn(p, 0); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.currModes[0], 1); }, "", 0},
        {"prev weapon mode", [](auto& t, Character& p) { t.rifleIn(p, 0); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.currModes[0], 2) << "the rifle's last of three"; }, "", 0},
        {"switch healing mode", [](auto& t, Character& p) { t.giveKits(p, smallKit, 1); },
         [](auto&, BattleField& f, Character&) { EXPECT_TRUE(f.healingMode); }, "", 0},
        {"switch healing mode", [](auto&, Character& p) { p.hasFirstAid = false; },
         [](auto&, BattleField& f, Character&) { EXPECT_FALSE(f.healingMode) << "no kit"; }, "", 0},
        {"next first aid",
         [](auto& t, Character& p) {
             // With two kinds carried, one step either way from the small kit lands on the large
             // one, which is why this row and the next expect the same result.
             t.giveKits(p, smallKit, 1);
             t.giveKits(p, largeKit, 1);
         },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.selectedFirstAidType, largeKit); }, "", 0},
        {"prev first aid",
         [](auto& t, Character& p) {
             t.giveKits(p, smallKit, 1);
             t.giveKits(p, largeKit, 1);
         },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.selectedFirstAidType, largeKit) << "wraps back"; }, "", 0},
        {"next ammo type", [](auto& t, Character& p) { t.rifleIn(p, 0); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.selectedAmmo[0], rifleRounds()) << "one kind stays"; }, "",
         0},
        {"prev ammo type", [](auto& t, Character& p) { t.rifleIn(p, 0); },
         [](auto&, BattleField&, Character& p) { EXPECT_EQ(p.selectedAmmo[0], rifleRounds()); }, "", 0},
        {"next turn", [](auto&, Character&) {}, [](auto&, BattleField& f, Character& p) { EXPECT_NE(f.actor(), &p); },
         "", 0},
        {"center on enemy", [](auto&, Character&) {},
         [](auto&, BattleField& f, Character&) { EXPECT_EQ(f.centerOnEnemyIndex, 1); }, "", 0},
        {"fire at will", [](auto&, Character&) {},
         [](auto&, BattleField& f, Character& p) { EXPECT_EQ(f.actor(), &p); }, "", 0},
    };
}

// Adds the table parameter to the board; the plain test further down uses the board without it.
class BattleCommands : public BattleCommandsBoard, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(BattleCommands, EachOrderChangesItsPartAndAsksForItsSound) {
    const CommandCase& c = GetParam();
    BattleField& f = ready();
    Character& p = me();
    p.AP = 10;
    c.setUp(*this, p);
    // An ASSERT that fails inside setUp leaves that lambda alone, so the test has to stop here
    // itself.
    if (HasFatalFailure()) return;
    // Both are read after setUp, which may change the AP, and before the press, while a dropped
    // weapon still lies on the pile.
    const double ap = p.AP, pickUp = p.pickUpAP();
    f.pressButton(c.command);
    c.check(*this, f, p);
    EXPECT_EQ(f.commandSound, c.sound);
    // Ending the turn passes the field to another actor, so the AP of the one who left is not
    // compared.
    if (std::string(c.command) != "next turn") {
        EXPECT_EQ(p.AP, ap - (c.apSpent < 0 ? pickUp : c.apSpent));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BattleCommands, ::testing::ValuesIn(BattleCommandsBoard::cases()),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             // Test names must be unique, and orders repeat in the table, so the
                             // row's index goes in front: the fifth row becomes 4_unload_weapon.
                             std::string name = std::to_string(info.index) + "_" + info.param.command;
                             // GoogleTest accepts letters, digits and underscores in a name, so
                             // the spaces are replaced. The cast matters because isalnum is
                             // undefined for negative char values.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Outside the player's control nothing runs and nothing sounds; with the sound off the
// order still runs in silence.
TEST_F(BattleCommandsBoard, OnlyInControlAndSilentWithoutSoundEffects) {
    BattleField& f = ready();
    Character& p = me();
    rifleIn(p, 0);
    p.AP = 10;
    // The person has 10 AP and an empty rifle that reloads for 3, so the phase is what holds the
    // orders back.
    for (int phase : {0, 2}) {
        f.phase = phase;
        f.pressButton("reload");
        f.pressButton("switch weapon");
        EXPECT_EQ(magazine(p), 0);
        EXPECT_EQ(p.currSlot, 0);
        EXPECT_EQ(f.commandSound, "");
    }
    // Back in the phase where orders count, so the next refusal comes from the person not being
    // controlled.
    f.phase = 1;
    p.controlled = false; // the computer's person
    f.pressButton("reload");
    EXPECT_EQ(magazine(p), 0);

    p.controlled = true;
    GameData::soundFXOn = false;
    f.pressButton("reload");
    EXPECT_EQ(magazine(p), 8);
    EXPECT_EQ(f.commandSound, "");
    // The magazine is full at 8 now, the state that asks for SFXError in the table when sound is
    // on.
    f.pressButton("reload");
    EXPECT_EQ(f.commandSound, "") << "a failure is silent too";
}

} // namespace q2::testing
