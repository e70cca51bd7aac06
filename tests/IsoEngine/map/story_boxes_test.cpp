/*
 * Opens the travel screen's numbered dialogue boxes, clicks their buttons and checks the texts and
 * what follows. Most tests go through open() and press(), while the fixture's hooks record towns
 * entered and screens requested instead of carrying them out. Story calls gather in one growing
 * list, so a test notes its length before acting and reads only what came after. Tests that
 * rebuild the game call spy() again to put the hooks back. The trading and reopening tests follow
 * whole screens and the caravans behind them, and the shelter test removes the hooks to run the
 * real path.
 */
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/StoryRecorder.h"
#include "IsoEngine/map/CaravanEncounterMenu.h"
#include "IsoEngine/map/map_fixture.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "IsoEngine/town/TownMode.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::MapScreen;
using Kind = StoryCall::Kind;
using Modes = std::vector<std::pair<int, int>>;

constexpr int overTown = 7; // where the player's caravan stands in the boxes that enter it

std::string up(const std::string& text) { return rt::toUpper(text); }
// Boxes show their text in capitals, so the expected text is raised too. The default gender
// matches the one spy() gives the leader.
std::string text(int id, int gender = 1) { return up(Texts::fetch(id, gender)); }

// The travel screen with spies on the seams the boxes go through: the towns entered and the
// screens asked for.
class StoryBoxes : public MapScreen {
protected:
    // The base set-up has to run first, because spy() works on the game, player and map.
    void SetUp() override {
        MapScreen::SetUp();
        spy();
    }
    // The hooks and settings sit on the map, game and player objects, so this has to run again
    // after each rebuild().
    void spy() {
        game->storyMode = true;
        player->People[0]->gender = 1;
        map->enterTownCall = [this](int town) { entered.push_back(town); };
        map->setModeCall = [this](int mode, int n) { modes.emplace_back(mode, n); };
    }

    // Returns null when no box opened, because back() on an empty list would be undefined. The
    // last entry of openDialoguesData must carry the requested number.
    std::shared_ptr<YesNoDialogue> open(int num, const std::string& altVar = {}, MapMode::DialogueArgs args = {}) {
        map->openDialogue(num, altVar, std::move(args));
        EXPECT_FALSE(map->openDialoguesData.empty());
        if (map->openDialoguesData.empty()) return nullptr;
        EXPECT_EQ(map->openDialoguesData.back().num, num);
        return map->newestBox();
    }
    // Clicks a point 10 units inside the button's own corner, converted to screen coordinates. A
    // null button ends only this helper, and the calling test goes on.
    void press(const std::shared_ptr<Button>& button) {
        ASSERT_TRUE(button);
        runner.step();
        const rt::Point at = button->localToGlobal({10, 10});
        runner.click(at.x, at.y);
    }
    // The story calls made since `from`.
    std::vector<StoryCall> callsSince(std::size_t from) const {
        // The list is never cleared here, so `from` has to be a length taken earlier from the same
        // game.
        const auto& all = game->storyInterface.recordedCalls();
        return {all.begin() + std::ptrdiff_t(from), all.end()};
    }
    std::shared_ptr<Caravan> group(int type, double x, double y) {
        auto caravan = std::make_shared<Caravan>(type, map->mapSymbols, game.get());
        // The group needs at least one member: the barter test reads the portrait of People[0].
        caravan->addPerson(std::make_shared<Character>(CharacterSettings{}));
        caravan->x = x;
        caravan->y = y;
        game->Caravans.push_back(caravan);
        return caravan;
    }

    // Both lists keep the order of the calls and are not emptied by the hooks, so tests that loop
    // over cases clear them for each case.
    std::vector<int> entered;
    Modes modes;
};

// Leaves the third field empty. Whole calls are compared, so a story call that carried anything
// there would not match.
StoryCall call(Kind kind, int n) { return {kind, n, {}}; }

TEST_F(StoryBoxes, EachBoxShowsItsTextAndItsButtonClosesThenActs) {
    struct Case {
        int num;
        int text;
        std::vector<int> entered;
        Modes modes;
    };
    const std::vector<int> here{overTown};
    // Columns are the box, its text, the towns entered and the screens requested. Box 8, for
    // example, shows text 1609, enters town 15 and asks for mode 7 with 1, while the rows with
    // `here` enter whichever town the player stands over.
    const Case cases[] = {
        {8, 1609, {15}, {{7, 1}}},   {10, 2138, {22}, {{7, 10}}}, {11, 2219, {}, {}},        {12, 2220, {}, {}},
        {13, 2227, {}, {}},          {14, 2251, {}, {}},          {15, 2301, {}, {}},        {16, 3593, {}, {}},
        {23, 4925, {}, {}},          {24, 4944, {}, {}},          {25, 4945, {}, {}},        {26, 5167, {}, {}},
        {27, 5565, {43}, {{7, 28}}}, {28, 6159, {}, {}},          {29, 6244, {}, {{7, 35}}}, {30, 6538, {}, {}},
        {31, 6539, {}, {}},          {35, 6655, here, {}},        {36, 6661, {}, {}},        {37, 6660, here, {}},
        {42, 6671, here, {}},        {43, 6672, here, {}},        {44, 6674, here, {}},      {45, 6676, {}, {}},
        {46, 6677, {}, {}},          {48, 6898, {}, {}},          {49, 6913, {}, {}},
    };
    // Rows that expect `here` depend on this; without a town below, their boxes enter none, as the
    // next test shows.
    player->overTown = overTown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        entered.clear();
        modes.clear();
        // Taken anew for each box, so that calls made by earlier rows are not counted against this
        // one.
        const std::size_t before = game->storyInterface.recordedCalls().size();
        auto box = open(c.num);
        ASSERT_TRUE(box);
        // These boxes offer no choice, only the one button.
        EXPECT_FALSE(box->cancelButton);
        EXPECT_EQ(box->text->text(), text(c.text));
        EXPECT_TRUE(entered.empty() && modes.empty()) << "nothing happens before the button";
        press(box->approveButton);
        EXPECT_TRUE(map->dialoguesOpen.empty());
        EXPECT_EQ(entered, c.entered);
        EXPECT_EQ(modes, c.modes);
        EXPECT_TRUE(callsSince(before).empty());
    }
}

TEST_F(StoryBoxes, BoxesThatEnterTheTownBelowStayOutInTheOpen) {
    // NaN stands for no town below. The boxes must still close on the button, but enter nothing.
    player->overTown = MapMode::NaN;
    for (int num : {33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 44}) {
        SCOPED_TRACE(num);
        // Each box gets the number 10, though only some of them print it; box 33, for one, takes
        // its figure from the story state.
        press(open(num, {}, {nullptr, 10})->approveButton);
        EXPECT_TRUE(map->dialoguesOpen.empty());
    }
    EXPECT_TRUE(entered.empty());
}

TEST_F(StoryBoxes, BunkerDoorWithAndWithoutTheMissingMan) {
    struct Case {
        bool manAlong;
        Modes modes;
        std::vector<StoryCall> calls;
    };
    // Both cases enter town 15 and accept quest 25. With the man along quest 1 is completed and a
    // screen is requested; without him quests 1 and 2 fail and none is. The order of the story
    // calls counts too.
    const Case cases[] = {
        {true, {{7, 11}}, {call(Kind::CompleteQuest, 1), call(Kind::AcceptQuest, 25)}},
        {false, {}, {call(Kind::FailQuest, 1), call(Kind::FailQuest, 2), call(Kind::AcceptQuest, 25)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manAlong);
        // A fresh game per case keeps the man added in the first one out of the second.
        rebuild([](GameData&) {});
        spy();
        entered.clear();
        modes.clear();
        if (c.manAlong) {
            auto man = std::make_shared<Character>(CharacterSettings{});
            // This mark on a party member is the only difference in the set-up of the two cases.
            man->specialPurpose = 5;
            player->addPerson(man);
        }
        const std::size_t before = game->storyInterface.recordedCalls().size();
        auto box = open(21);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text->text(), text(4463));
        press(box->approveButton);
        EXPECT_EQ(entered, std::vector<int>{15});
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(callsSince(before), c.calls);
        // Looking up the key first keeps the index operator from adding an entry. A missing
        // default counts as 0, which is what the case without the man expects.
        EXPECT_EQ(game->Story->dialogueDefaults.count(11) ? game->Story->dialogueDefaults[11] : 0,
                  c.manAlong ? 1220 : 0);
    }
}

TEST_F(StoryBoxes, TheLittleBodyBuriedOrCarriedOn) {
    auto box = open(22);
    ASSERT_TRUE(box && box->cancelButton);
    EXPECT_EQ(box->text->text(), text(4464));
    EXPECT_EQ(box->approveButton->buttonText->text(), text(4465));
    EXPECT_EQ(box->cancelButton->buttonText->text(), text(4466));
    // Taken once for both halves of the test. Burying adds one call, and the total of 1 at the end
    // shows that carrying the body on adds none.
    const std::size_t before = game->storyInterface.recordedCalls().size();
    press(box->approveButton);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_EQ(game->Story->specificReputations[5], 5);
    EXPECT_TRUE(game->Story->buriedTheBaby);
    EXPECT_EQ(callsSince(before), std::vector<StoryCall>{call(Kind::FailQuest, 24)});
    EXPECT_FALSE(player->findCargo(171));

    // Set back by hand, since the first half left it true and the check after the second button
    // would otherwise fail.
    game->Story->buriedTheBaby = false;
    box = open(22);
    ASSERT_TRUE(box);
    press(box->cancelButton);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    ASSERT_TRUE(player->findCargo(171));
    EXPECT_EQ(player->findCargo(171)->amount(), 1);
    // Still the 5 left by the burial: the second choice does not touch the reputation.
    EXPECT_EQ(game->Story->specificReputations[5], 5);
    EXPECT_FALSE(game->Story->buriedTheBaby);
    EXPECT_EQ(callsSince(before).size(), 1u);
}

TEST_F(StoryBoxes, TheEndIsMarkedWhenItsBoxOpens) {
    // No button is pressed, so the mark has to come from opening the box.
    ASSERT_TRUE(open(48));
    EXPECT_TRUE(game->Story->finishedTheGame);
}

// Plain decimals: as the number converts to text, with no grouping and no rounding.
TEST_F(StoryBoxes, FiguresInTheMissionBoxes) {
    // Box 33 reads its figure from the story state, while box 34 below takes it from the
    // arguments.
    game->Story->qgMissionAmount = 1234567.25;
    EXPECT_EQ(open(33)->text->text(), up(Texts::replace(Texts::fetch(6643), "@number@", "1234567.25")));
    map->closeAllDialogues();
    // As doubles, 0.1 + 0.2 gives 0.30000000000000004, so rounding to fewer digits would show up
    // here.
    EXPECT_EQ(open(34, {}, {nullptr, 0.1 + 0.2})->text->text(),
              up(Texts::replace(Texts::fetch(6644), "@number@", "0.30000000000000004")));
    map->closeAllDialogues();

    // Boxes 39 and 41 also name what remains of this amount: 2000 - 1500.5 = 499.5. Boxes 38 and
    // 40 give only the 1500.5 and close with a fixed sentence.
    game->Story->qgMissionAmount = 2000;
    // The leading space is part of the unit, because the number and the unit go into the
    // placeholder as one string.
    const std::string g = " " + Texts::fetch(13), kg = " " + Texts::fetch(12);
    struct Case {
        int num;
        std::string expected;
    };
    const Case cases[] = {
        {38, Texts::replace(Texts::fetch(6664), "@grams@", "1500.5" + g) + " " + Texts::fetch(6666)},
        {39, Texts::replace(Texts::fetch(6664), "@grams@", "1500.5" + g) + " " +
                 Texts::replace(Texts::fetch(6665), "@grams@", "499.5" + g)},
        {40, Texts::replace(Texts::fetch(6668), "@kilograms@", "1500.5" + kg) + " " + Texts::fetch(6666)},
        {41, Texts::replace(Texts::fetch(6668), "@kilograms@", "1500.5" + kg) + " " +
                 Texts::replace(Texts::fetch(6669), "@kilograms@", "499.5" + kg)},
    };
    player->overTown = overTown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        entered.clear();
        auto box = open(c.num, {}, {nullptr, 1500.5});
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text->text(), up(c.expected));
        press(box->approveButton);
        EXPECT_EQ(entered, std::vector<int>{overTown});
    }
}

TEST_F(StoryBoxes, TextsFollowTheLeadersGender) {
    // If both variants were the same, the loop below would pass even with the gender ignored.
    ASSERT_NE(Texts::fetch(1609, 1), Texts::fetch(1609, 2)) << "the test needs a text with a female variant";
    for (int gender : {1, 2}) {
        SCOPED_TRACE(gender);
        player->People[0]->gender = gender;
        EXPECT_EQ(open(8)->text->text(), text(1609, gender));
        map->closeAllDialogues();
    }
}

// Dialogues 32 and 47: the blast by town 5 ends the game within 100 units of it, else it
// takes the groups within that distance.
TEST_F(StoryBoxes, TheBlastByTownFive) {
    // The groups and the player are placed around the coordinates from the preset tables, so the
    // test adds no town of its own.
    const TownPreset& town = Presets::tables().Towns().at(5);
    for (int num : {32, 47}) {
        // One distance on each side of the limit of 100.
        for (double distance : {99.0, 101.0}) {
            SCOPED_TRACE(std::to_string(num) + " at " + std::to_string(distance));
            // Starts over for each pass, so that groups and game state from the last one do not
            // carry into this one.
            rebuild([](GameData&) {});
            spy();
            modes.clear();
            player->x = town.x + distance;
            player->y = town.y;
            // Both groups share the town's x, so their distances are simply 50 and 150: one inside
            // the limit, one outside.
            auto near = group(2, town.x, town.y - 50);
            auto far = group(2, town.x, town.y - 150);
            auto box = open(num);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text->text(), text(num == 32 ? 6540 : 6736));
            press(box->approveButton);
            const bool over = distance < 100;
            EXPECT_EQ(modes, (over ? Modes{{GameData::gameOverMode, 6541}} : Modes{}));
            // The two outcomes exclude each other. At 99 the game ends and the near group stays
            // active; at 101 the near group is lost and no screen is requested. The far group and
            // the player stay active either way.
            EXPECT_EQ(near->active, over);
            EXPECT_TRUE(far->active && player->active);
        }
    }
}

TEST_F(StoryBoxes, TownCycleNewsNamesTheTown) {
    auto box = open(19, "Kesh");
    ASSERT_TRUE(box);
    // Capitals come last: raising the text first would change the placeholder, and the name would
    // no longer be put in.
    EXPECT_EQ(box->text->text(), up(Texts::replace(Texts::fetch(4290), "@townname@", "Kesh")));
}

// Trading with a met group: live figures while the window is open, fresh caches after it and
// again after the meeting's menu closes.
TEST_F(StoryBoxes, BarterWithAMetGroup) {
    // Out of contact range, so the first frame meets nobody anew.
    auto met = group(2, 1100, 1000);
    map->openDialogue(3, {}, {met});
    auto menu = std::dynamic_pointer_cast<CaravanEncounterMenu>(map->dialoguesOpen.back());
    ASSERT_TRUE(menu);
    // Set on both sides so that the window has something to clear. Opening the trade has to drop
    // the static mode, and closing it has to bring it back.
    player->staticMode = met->staticMode = true;
    menu->choose("trade");
    auto window = std::dynamic_pointer_cast<TradeWindow>(map->dialoguesOpen.back());
    ASSERT_TRUE(window);
    EXPECT_EQ(map->openDialoguesData.back().num, 6);
    EXPECT_EQ(window->partner.caravan, met);
    EXPECT_FALSE(player->staticMode || met->staticMode);
    ASSERT_TRUE(window->partnerSymbol);
    EXPECT_DOUBLE_EQ(window->partnerSymbol->scaleX, 0.24);
    auto holder = std::dynamic_pointer_cast<rt::Container>(window->partnerSymbol);
    ASSERT_TRUE(holder && holder->numChildren() == 1);
    EXPECT_EQ(holder->getChildAt(0), met->People[0]->getPortrait());
    // The offset is in the holder's own units. At a scale of 0.24, -125 puts the picture 30 units
    // left of the holder's origin.
    EXPECT_DOUBLE_EQ(holder->getChildAt(0)->x, -125);
    EXPECT_DOUBLE_EQ(holder->getChildAt(0)->y, -125);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("story_box_barter.png")));
    // The group's goods on offer, one of them on the table.
    EXPECT_TRUE(window->partners[1].array.empty());
    constexpr int cloth = 90;
    met->addCargo(cloth, 3); // a click moves one unit of so little
    player->money = 1000; // and only what the player can pay for
    // The partner is set again so that the cargo just added gets listed. The list was empty before
    // and holds one entry after.
    window->setPartner(TradePartner(met), holder, nullptr, {}, false, {}, "", {}, true);
    ASSERT_EQ(window->partners[1].array.size(), 1u);
    window->selectPartnerItem(window->partners[1].array[0]);
    EXPECT_EQ(window->partners[1].items.size(), 1u);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("barter_caravan.png")));
    window->clearAll();
    // Clearing the table gives the selected unit back, so the group has all 3 again.
    EXPECT_EQ(met->findCargo(cloth)->amount(), 3);

    // Stale caches that only a recomputation replaces.
    const double yourSight = player->sight(), itsSight = met->sight();
    // If nothing recomputes the caches, the -1 stays and the comparisons after closing fail.
    player->staticModeSight = met->staticModeSight = -1;
    press(window->exitButton);
    // The meeting's menu stayed open beneath the trade window and is now on top again.
    ASSERT_EQ(map->dialoguesOpen.size(), 1u);
    EXPECT_EQ(map->dialoguesOpen.back(), menu);
    EXPECT_TRUE(player->staticMode && met->staticMode);
    EXPECT_EQ(player->staticModeSight, yourSight);
    EXPECT_EQ(met->staticModeSight, itsSight);

    // Spoiled a second time, so that closing the menu has to refresh the caches itself and cannot
    // pass on the values left by the trade window.
    player->staticModeSight = met->staticModeSight = -1;
    menu->choose("cancel");
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_EQ(player->staticModeSight, yourSight);
    EXPECT_EQ(met->staticModeSight, itsSight);
}

// A meeting handed over to be shown again after another screen is built again with its group.
TEST_F(StoryBoxes, AReopenedMeetingKeepsItsGroup) {
    // Out of contact range, so the first frame meets nobody anew.
    auto met = group(2, 1100, 1000);
    map->openDialogue(3, {}, {met});
    // Copied before closing, so that the list outlives the boxes. Its arguments hold the shared
    // pointer to the group.
    game->keepDialogues = map->openDialoguesData;
    map->closeAllDialogues();
    // Makes the next frame open the kept dialogues, as a newly started travel screen would.
    map->justInitiated = true;
    runner.step();
    ASSERT_EQ(map->dialoguesOpen.size(), 1u);
    auto menu = std::dynamic_pointer_cast<CaravanEncounterMenu>(map->dialoguesOpen.back());
    ASSERT_TRUE(menu);
    // The new menu must hold the very same caravan, not one built to resemble it.
    EXPECT_EQ(menu->group, met);
    EXPECT_EQ(map->openDialoguesData.back().args.group, met);
}

// The first arrival at the shelter in a story game: its box, then in through the gate and
// into the conversation with the elder.
TEST_F(StoryBoxes, StoryRunFirstArrivalAtTheShelter) {
    // Without the recording hooks, the button really enters the town and changes the screen.
    map->enterTownCall = nullptr;
    map->setModeCall = nullptr;
    Town& shelter = addTown(15, 1005, 1000);
    EXPECT_EQ(map->playerArrival(15, false), MapMode::ArrivalOutcome::nextTown);
    auto box = map->newestBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(map->openDialoguesData.back().num, 8);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("story_box_8.png")));
    press(box->approveButton);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    // Entering puts the player exactly on the town's position and stops the journey.
    EXPECT_EQ(player->x, shelter.x());
    EXPECT_EQ(player->y, shelter.y());
    EXPECT_TRUE(map->stopped);
    EXPECT_EQ(game->mode, GameData::conversationMode);
    auto talk = std::dynamic_pointer_cast<DialogueScreen>(game->currentScreenContainer);
    ASSERT_TRUE(talk);
    // The same 1 that the hooked test sees as the second number of box 8's screen request.
    EXPECT_EQ(talk->character, 1);
    // The town screen is kept aside while the conversation is on display, and it still knows which
    // town it belongs to.
    auto held = std::dynamic_pointer_cast<TownMode>(game->suspendedTownMode);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->town, 15);
}

TEST_F(StoryBoxes, Screenshots) {
    // The leader is a woman here, unlike in the default set-up, so the pictures show the texts for
    // that gender.
    player->People[0]->gender = 2;
    open(22);
    runner.step();
    // Only saving the picture is checked; its content is left for a person to look at.
    ASSERT_TRUE(runner.save(outPath("story_box_22.png")));
    map->closeAllDialogues();
    game->Story->qgMissionAmount = 2000;
    // With 2000 as the full amount, this box shows both sentences, the 1500.5 and the remaining
    // 499.5.
    open(39, {}, {nullptr, 1500.5});
    runner.step();
    ASSERT_TRUE(runner.save(outPath("story_box_39.png")));
}

} // namespace
} // namespace q2
