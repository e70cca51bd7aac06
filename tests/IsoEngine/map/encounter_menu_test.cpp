/*
 * Meets the player's caravan with another group and works the encounter menu by clicking its
 * buttons. A test places a group with meet(), opens a numbered dialogue on it with open() and
 * picks a row with pressOption(). The outcome is then read from faction relations, reputation, the
 * list of open dialogues and the battle screen. Relations are set before open(), since the rows on
 * offer depend on them. The helpers share the game, map and runner of the MapScreen fixture.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/map/CaravanEncounterMenu.h"
#include "IsoEngine/map/map_fixture.h"

namespace q2 {
namespace {

using testing::MapScreen;

constexpr int groupType = 1; // faction 1
constexpr int factionless = 999; // no such caravan type, so no faction

class EncounterMenu : public MapScreen {
protected:
    std::shared_ptr<Caravan> meet(int type = groupType, int people = 3) {
        auto group = std::make_shared<Caravan>(type, nullptr, game.get());
        for (int i = 0; i < people; ++i) group->addPerson(std::make_shared<Character>(CharacterSettings{}));
        // A number instead of NaN, so that the trade test can see whether opening the menu turned
        // it into NaN.
        group->randomPointer = 42;
        game->Caravans.push_back(group);
        return group;
    }
    // The group replaces whatever args carried. The result is null when the newest dialogue is of
    // another class, so a test can tell that an encounter menu really came up.
    std::shared_ptr<CaravanEncounterMenu> open(int num, const std::shared_ptr<Caravan>& group,
                                               MapMode::DialogueArgs args = {}) {
        args.group = group;
        map->openDialogue(num, {}, args);
        return std::dynamic_pointer_cast<CaravanEncounterMenu>(map->dialoguesOpen.back());
    }
    void press(const std::shared_ptr<Button>& button) {
        // One frame runs before the button's position is read. The click lands 10 units inside the
        // button's own origin, converted to screen coordinates.
        runner.step();
        const rt::Point at = button->localToGlobal({10, 10});
        runner.click(at.x, at.y);
    }
    // Relies on shownOptions and buttons running in parallel: row i is pressed through button i.
    // An absent key records a failure but lets the test carry on.
    void pressOption(CaravanEncounterMenu& menu, const std::string& key) {
        for (std::size_t i = 0; i < menu.shownOptions.size(); ++i)
            if (menu.shownOptions[i] == key) return press(menu.buttons[i]);
        ADD_FAILURE() << "no option " << key;
    }
    double relation() { return game->getFactionRelations(groupType, 0, true); }
    // A confirmed attack is expected to lower this entry by exactly 1, and an unasked one to leave
    // it alone.
    double fairness() { return game->Story->specificReputations[2]; }
    BattleMode* battle() { return dynamic_cast<BattleMode*>(game->currentScreenContainer.get()); }
};

TEST_F(EncounterMenu, FightsCostRelationsOrAskFirst) {
    struct Case {
        std::optional<double> start; // none: a group without a faction
        const char* option;
        int dialogue;
        bool asks;
        double relationChange;
    };
    // The boundary is a relation of 0. At -0.1 the fight starts at once and costs 0.5 from
    // dialogue 2 or 2 from dialogue 3; at 0 the player is asked first and confirming costs 30 from
    // either. A group without a faction also asks, but the relation to faction 1 must then stay
    // unchanged.
    const Case cases[] = {
        {-2.5, "go to battle", 2, false, -0.5},
        {-2.5, "attack", 3, false, -2},
        {-2, "auto distribute ammo and attack", 3, false, -2},
        {-0.1, "auto distribute ammo and go to battle", 2, false, -0.5},
        {0, "go to battle", 2, true, -30},
        {5, "attack", 3, true, -30},
        {std::nullopt, "go to battle", 2, true, 0},
        {std::nullopt, "attack", 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " at " + (c.start ? std::to_string(*c.start) : "no faction"));
        // The case before ended on the battle screen, so each one starts from a rebuilt game.
        rebuild([](GameData&) {});
        game->setFactionRelations(groupType, 0, c.start.value_or(0));
        auto group = meet(c.start ? groupType : factionless);
        auto menu = open(c.dialogue, group);
        ASSERT_TRUE(menu);
        const double before = relation(), fairnessBefore = fairness();
        pressOption(*menu, c.option);
        if (c.asks) {
            // The question lies on top of the menu, which stays open beneath it until the player
            // decides.
            ASSERT_EQ(map->openDialoguesData.size(), 2u);
            EXPECT_EQ(map->openDialoguesData.back().num, MapMode::questionDialogue);
            EXPECT_FALSE(battle());
            press(map->newestBox()->approveButton);
            EXPECT_DOUBLE_EQ(fairness(), fairnessBefore - 1);
        } else {
            EXPECT_DOUBLE_EQ(fairness(), fairnessBefore);
        }
        EXPECT_NEAR(relation() - before, c.relationChange, 1e-9);
        EXPECT_TRUE(map->dialoguesOpen.empty());
        ASSERT_TRUE(battle() && battle()->BF);
        EXPECT_EQ(battle()->BF->GroupCaravans, (CaravanList{player, group}));
        EXPECT_EQ(battle()->BF->GroupBands, (std::vector<int>{1, 2}));
        // No settings: the field is sized from the fists everybody carries.
        EXPECT_EQ(battle()->BF->gridWidth, 50);
        EXPECT_EQ(battle()->BF->gridHeight, 50);
        EXPECT_FALSE(battle()->BF->obstaclesGiven);
    }
}

TEST_F(EncounterMenu, DecliningTheAttackKeepsTheMenu) {
    auto menu = open(3, meet());
    // A copy, so the rows after declining are compared with what was shown before the click.
    const auto options = menu->shownOptions;
    pressOption(*menu, "attack");
    press(map->newestBox()->cancelButton);
    ASSERT_EQ(map->dialoguesOpen.size(), 1u);
    EXPECT_EQ(map->dialoguesOpen.back(), menu);
    EXPECT_EQ(menu->shownOptions, options);
    EXPECT_FALSE(battle());
    EXPECT_DOUBLE_EQ(relation(), 0);
}

TEST_F(EncounterMenu, TradeIsOfferedFromMinusTwo) {
    struct Case {
        double start;
        bool trade;
    };
    // The limit of -2 is inclusive: -2 gets the trade row, placed first, while -2.5 gets the same
    // list without it.
    for (const Case c : {Case{-2.5, false}, Case{-2, true}, Case{3, true}}) {
        SCOPED_TRACE(c.start);
        game->setFactionRelations(groupType, 0, c.start);
        auto group = meet();
        auto menu = open(3, group);
        const std::vector<std::string> rest = {"attack", "auto distribute ammo and attack", "caravan menu", "cancel"};
        std::vector<std::string> expected = rest;
        if (c.trade) expected.insert(expected.begin(), "trade");
        EXPECT_EQ(menu->shownOptions, expected);
        EXPECT_EQ(std::isnan(group->randomPointer), c.trade) << "a group offered trade is saved in full";
        pressOption(*menu, "cancel");
        EXPECT_TRUE(map->dialoguesOpen.empty());
    }
    // The relation was last set to 3, yet dialogue 2 still lists the hostile rows: here the
    // dialogue number decides, not the relation.
    auto hostile = open(2, meet());
    EXPECT_EQ(hostile->shownOptions, CaravanEncounterMenu::hostileOptions());
}

TEST_F(EncounterMenu, UnknownKeysAddNoRowAndThePanelIsCentredOnTheView) {
    // Built directly instead of through openDialogue(), which lets the test pass a key the menu
    // does not know. The test therefore takes it down itself with remove().
    CaravanEncounterMenu menu(*map, CaravanEncounterMenu::hostileTitle, {"go to battle", "dance", "cancel"}, meet());
    EXPECT_EQ(menu.shownOptions, (std::vector<std::string>{"go to battle", "cancel"}));
    EXPECT_EQ(menu.buttons.size(), 2u);
    EXPECT_NEAR(menu.D->x + menu.D->dialogueWidth / 2, MapMode::centreX, 0.5);
    EXPECT_NEAR(menu.D->y + menu.D->dialogueHeight / 2, MapMode::centreY, 0.5);
    // The unknown key stood between these two, and they are still a single step of 40 apart.
    EXPECT_NEAR(menu.buttons[1]->y - menu.buttons[0]->y, 40, 1e-9);
    menu.remove();
}

TEST_F(EncounterMenu, AScriptedBattleGetsItsFieldAndTheCaravanMenuKeepsTheMeeting) {
    // Below zero, so "go to battle" at the end starts the fight without a question.
    game->setFactionRelations(groupType, 0, -50);
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = 70;
    auto obstacles = std::make_shared<std::vector<ObstaclePlacement>>(1, ObstaclePlacement{3, 10, 12});
    MapMode::DialogueArgs args;
    args.settings = settings;
    args.obstacles = obstacles;
    auto group = meet();
    auto menu = open(9, group, args);

    pressOption(*menu, "caravan menu");
    EXPECT_EQ(game->mode, GameData::caravanMenuMode);
    game->setMode(GameData::travelMode);
    ASSERT_EQ(map->dialoguesOpen.size(), 1u);
    EXPECT_EQ(map->dialoguesOpen.back(), menu);

    pressOption(*menu, "exit game");
    // The exit question belongs to the menu and is not counted in dialoguesOpen, so declining it
    // hides the box and leaves the one open dialogue.
    EXPECT_TRUE(menu->confirmExitDialogue->visible);
    press(menu->confirmExitDialogue->cancelButton);
    EXPECT_FALSE(menu->confirmExitDialogue->visible);
    EXPECT_EQ(map->dialoguesOpen.size(), 1u);

    pressOption(*menu, "go to battle");
    ASSERT_TRUE(battle() && battle()->BF);
    EXPECT_EQ(battle()->BF->gridWidth, 70);
    EXPECT_EQ(battle()->BF->gridHeight, 70);
    ASSERT_TRUE(battle()->BF->obstaclesGiven);
    ASSERT_EQ(battle()->BF->obstacles.size(), 1u);
    EXPECT_EQ(battle()->BF->obstacles[0].type, 3);
    EXPECT_EQ(battle()->BF->obstacles[0].x, 10);
    EXPECT_EQ(battle()->BF->obstacles[0].y, 12);
    EXPECT_EQ(battle()->BF->GroupCaravans, (CaravanList{player, group}));
}

TEST_F(EncounterMenu, PeacefulMeetingScreenshot) {
    auto group = meet(groupType, 5);
    group->name = "Salt traders of the east";
    open(3, group);
    runner.step(3);
    EXPECT_TRUE(runner.save(outPath("encounter_menu.png")));
}

} // namespace
} // namespace q2
