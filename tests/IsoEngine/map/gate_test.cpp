/*
 * Sends the player's caravan to a town's gate and checks whether it gets in. The tests call
 * enterTown() directly and read the game mode, the caravan's moving state and the newest dialogue:
 * 20 turns it away over bad relations, 17 over too much banned cargo, and 18 offers to smuggle the
 * goods in. prepare() fixes the town's rules and the caravan's smuggling figures, and a test then
 * varies relation, cargo or reputation before entering. Pausing after a refusal and a meeting
 * place shown around an agreed time are covered too.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/map/map_fixture.h"
#include "platform/display/Event.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::MapScreen;

constexpr int gateTown = 5; // walled, held by a faction, bans goods
constexpr int bannedType = 165;
constexpr int meetingTown = 18;

class Gate : public MapScreen {
protected:
    void SetUp() override {
        MapScreen::SetUp();
        prepare();
    }
    // Kept apart from SetUp() because a test that calls rebuild() gets a new game and has to set
    // up the town and caravan again.
    void prepare() {
        game->gameSpeed = 1;
        Town& town = addTown(gateTown, 1000, 1000);
        town.setFaction(faction);
        town.setEntranceControl(true);
        town.setBannedGoods({bannedType});
        // Figures the test states: 50 kg can be hidden at a smuggling reputation of 0.
        player->staticMode = true;
        player->staticModeSmugglingSkill = 50;
        player->staticModeMaxCargo = 10000;
        player->moving = true;
    }

    // Banned goods on board; their weight is whatever three units of them weigh.
    double carryBanned() {
        player->addCargo(bannedType, 3);
        return player->findCargo(bannedType)->totalWeight();
    }
    // The smuggling reputation that puts the allowance at `allowance` kg.
    void allowanceOf(double allowance) {
        // Solves allowance = maxSmuggle * 50 / (50 + reputation) for the reputation. Asking for
        // half of maxSmuggle gives 50 * (2 - 1) = 50. The argument must be above zero, and one
        // above maxSmuggle has no effect, since a negative reputation does not raise the
        // allowance.
        game->Story->specificReputations[8] = 50 * (player->maxSmuggle() / allowance - 1);
    }

    int newestDialogue() const { return map->openDialoguesData.empty() ? 0 : map->openDialoguesData.back().num; }
    void press(const std::shared_ptr<Button>& button) {
        runner.step();
        const rt::Point at = button->localToGlobal({10, 10});
        runner.click(at.x, at.y);
    }

    static constexpr int faction = 7;
};

TEST_F(Gate, EntranceControlTurnsAwayBelowMinusTen) {
    struct Case {
        std::optional<double> relation; // none: the town has no faction
        bool refused;
    };
    // The limit itself still lets the caravan in: -10 enters, -10.01 is refused, and a town
    // without a faction has no relation to hold against it.
    for (const Case c : {Case{-10, false}, Case{-10.01, true}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.relation ? std::to_string(*c.relation) : "no faction");
        rebuild([](GameData&) {});
        prepare();
        Town& town = *game->Towns[gateTown];
        // With nothing banned, the relation is the only thing left that can stop the caravan,
        // whatever it carries.
        town.setBannedGoods({});
        if (c.relation) game->setFactionRelations(faction, 0, *c.relation);
        else town.setFaction(MapMode::NaN);
        // Emptied so that the count below shows what enterTown() revealed. The faction becomes
        // known even when the caravan is turned away.
        game->revealedFactions.clear();
        map->enterTown(gateTown);

        EXPECT_EQ(game->revealedFactions.count(faction) == 1, c.relation.has_value());
        if (c.refused) {
            EXPECT_EQ(newestDialogue(), 20);
            EXPECT_NE(game->mode, GameData::townMode);
            EXPECT_TRUE(player->moving) << "turned away at the gate, the caravan rides on";
            const std::string text = map->newestBox()->text->text();
            // The relation of -10.01 has to appear as a plain -10, without decimals.
            EXPECT_NE(text.find(rt::toUpper(Texts::fetch(6797)) + ": -10"), std::string::npos) << text;
            EXPECT_EQ(text.find("-10.0"), std::string::npos) << text;
        } else {
            EXPECT_TRUE(map->dialoguesOpen.empty());
            EXPECT_EQ(game->mode, GameData::townMode);
            EXPECT_TRUE(map->stopped);
            EXPECT_FALSE(player->moving);
            EXPECT_EQ(player->x, town.x());
        }
    }
}

TEST_F(Gate, BannedWeightAgainstTheAllowance) {
    const double banned = carryBanned();
    struct Case {
        double over; // kg above the allowance
        int dialogue;
    };
    // An excess counts from 0.05 kg on: 0.049 over still brings the smuggling offer (18), while
    // 0.05 brings the refusal (17).
    for (const Case c : {Case{0, 18}, Case{0.049, 18}, Case{0.05, 17}, Case{1, 17}}) {
        SCOPED_TRACE(c.over);
        allowanceOf(banned - c.over);
        // The previous pass stopped the caravan, so it is set riding again to show that this one
        // stops it too.
        player->moving = true;
        map->enterTown(gateTown);
        EXPECT_EQ(newestDialogue(), c.dialogue);
        EXPECT_FALSE(player->moving);
        EXPECT_NE(game->mode, GameData::townMode);
        const std::string text = map->newestBox()->text->text();
        EXPECT_EQ(text, rt::toUpper(text));
        EXPECT_EQ(text.rfind(rt::toUpper(Texts::fetch(4284)) + ":\n\n", 0), 0u) << text;
        EXPECT_NE(text.find(rt::toUpper(player->findCargo(bannedType)->name())), std::string::npos);
        EXPECT_EQ(text.find(rt::toUpper(Texts::fetch(4288))) != std::string::npos, c.dialogue == 18);
        map->closeAllDialogues();
    }
}

TEST_F(Gate, SmugglingReputationShrinksTheAllowance) {
    const double full = player->maxSmuggle();
    // A reputation of 50 halves the allowance, as 50 / (50 + 50) = 1/2, and a negative one counts
    // as 0.
    for (const auto& [reputation, allowance] :
         std::vector<std::pair<double, double>>{{50, full / 2}, {0, full}, {-5, full}}) {
        game->Story->specificReputations[8] = reputation;
        EXPECT_DOUBLE_EQ(map->smugglingAllowance(), allowance) << reputation;
    }
}

TEST_F(Gate, YesSmugglesTheWholeLoadInAndNoStaysOut) {
    const double banned = carryBanned();
    // Exactly the banned weight, so nothing is in excess and the question with a yes and a no
    // appears.
    allowanceOf(banned);
    map->enterTown(gateTown);
    press(map->newestBox()->cancelButton);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_TRUE(game->Towns[gateTown]->illegalActions.empty());
    EXPECT_NE(game->mode, GameData::townMode);

    const double experience = player->People[0]->smugglingExperience;
    map->enterTown(gateTown);
    press(map->newestBox()->approveButton);
    const auto& actions = game->Towns[gateTown]->illegalActions;
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action, 1);
    EXPECT_DOUBLE_EQ(actions[0].amount, banned);
    EXPECT_EQ(actions[0].smugglingSkill, 50);
    EXPECT_GT(player->People[0]->smugglingExperience, experience);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_EQ(game->mode, GameData::townMode);
    EXPECT_TRUE(map->stopped);
}

TEST_F(Gate, ABannedTypeTheCatalogueLacksIsSkipped) {
    carryBanned();
    // A copy, because the catalogue entry is removed next. It is put back before the checks, as
    // the catalogue is static and outlives this test.
    const ItemTypeEntry entry = *Item::Items[bannedType];
    Item::removeItem(bannedType);
    map->enterTown(gateTown);
    Item::Items.set(bannedType, entry);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_EQ(game->mode, GameData::townMode);
}

TEST_F(Gate, TheRefusalPausesLikeThePauseButton) {
    game->Towns[gateTown]->setBannedGoods({bannedType});
    carryBanned();
    allowanceOf(0.01);
    game->pauseOnExitTown = true;
    // A speed other than the usual 1, so that the space key at the end shows the earlier speed was
    // remembered.
    game->gameSpeed = 2;
    map->enterTown(gateTown);
    ASSERT_EQ(newestDialogue(), 17);
    press(map->newestBox()->approveButton);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_EQ(game->gameSpeed, 0);
    EXPECT_EQ(map->speedButtonsState, 4);
    EXPECT_FALSE(map->musicFadeIn()) << "paused, the music stays down";
    runner.key(rt::keys::SPACE);
    EXPECT_EQ(game->gameSpeed, 2);
}

TEST_F(Gate, TheMeetingPlaceOpensAroundTheAgreedTime) {
    Town& meeting = addTown(meetingTown, 3000, 3000);
    ASSERT_GT(meeting.locations.size(), 2u);
    game->Towns[gateTown]->setBannedGoods({});
    game->storyMode = true;
    game->Story->agreedToMeetLois = true;
    game->Story->meetLoisTime = game->Time;
    struct Case {
        double offset;
        int town;
        bool open;
    };
    // The place is open from 3600 before the agreed time to 7200 after it, both ends included, and
    // one unit further closes it. Entering another town closes it as well, even at the agreed
    // time.
    for (const Case c : {Case{-3600, meetingTown, true}, Case{7200, meetingTown, true}, Case{-3601, meetingTown, false},
                         Case{7201, meetingTown, false}, Case{0, gateTown, false}}) {
        SCOPED_TRACE(std::to_string(c.offset) + " town " + std::to_string(c.town));
        // Starts as the opposite of what is expected, so the check passes only if enterTown() has
        // set it.
        meeting.locations[2].visible = !c.open;
        game->Story->meetLoisTime = game->Time - c.offset;
        map->enterTown(c.town);
        EXPECT_EQ(meeting.locations[2].visible, c.open);
        game->setMode(GameData::travelMode);
    }
    game->Story->metLois = true;
    game->Story->meetLoisTime = game->Time;
    meeting.locations[2].visible = true;
    map->enterTown(meetingTown);
    EXPECT_FALSE(meeting.locations[2].visible) << "met already";
}

TEST_F(Gate, SmugglingQuestionScreenshot) {
    game->Towns[gateTown]->setBannedGoods({bannedType, 104});
    carryBanned();
    player->addCargo(104, 2);
    // Leaves one kilogram for the two units of type 104 on top of the first load, so the offer
    // appears and names both goods.
    allowanceOf(player->findCargo(bannedType)->totalWeight() + 1);
    map->enterTown(gateTown);
    ASSERT_EQ(newestDialogue(), 18);
    runner.step(3);
    EXPECT_TRUE(runner.save(outPath("smuggling_question.png")));
}

} // namespace
} // namespace q2
