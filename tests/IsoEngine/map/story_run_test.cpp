/*
 * Plays one new story game from the opening screen to the bunker's box, its conversation and town,
 * and on to the battle offer at the hut. The steps depend on each other: each box must be answered
 * and closed before the next place is tried, because the wait for a dialogue ends at once if one
 * is already open.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/game/StoryIntroScreen.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/map/story_run_fixture.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "IsoEngine/town/TownMode.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::StoryRun;

constexpr int hutBattleDialogue = 9, bunkerDialogue = 8, bunkerText = 1609;
constexpr int hutCaravanType = 6;

TEST_F(StoryRun, TheBunkerThenTheHut) {
    auto intro = std::dynamic_pointer_cast<StoryIntroScreen>(game->currentScreenContainer);
    ASSERT_TRUE(intro);
    // The press goes to the hit area, at the button's position plus a small offset so that it
    // lands inside the button.
    press(*intro->hitArea, intro->button->x + 20, intro->button->y + 10);
    ASSERT_EQ(game->mode, GameData::travelMode);
    // Held across the changes of mode, so that later checks read the same map and story.
    const std::shared_ptr<MapMode> map = game->mapMode;
    const std::shared_ptr<Qavrelin2MainStory> story = game->Story;

    setDownBy(15);
    ASSERT_EQ(framesUntilADialogue(), bunkerDialogue);
    EXPECT_EQ(game->mode, GameData::travelMode) << "the box comes before the town";
    EXPECT_TRUE(story->enteredBunkerForTheFirstTime);
    const std::shared_ptr<YesNoDialogue> box = map->newestBox();
    ASSERT_TRUE(box);
    // The wording depends on the gender of the caravan's first person, and the box shows it in
    // capitals.
    EXPECT_EQ(box->text->text(), rt::toUpper(Texts::fetch(bunkerText, game->Caravans[0]->People[0]->gender)));

    press(*box->approveButton);
    EXPECT_TRUE(map->dialoguesOpen.empty());
    EXPECT_EQ(game->mode, GameData::conversationMode);
    auto talk = std::dynamic_pointer_cast<DialogueScreen>(game->currentScreenContainer);
    ASSERT_TRUE(talk);
    EXPECT_EQ(talk->character, 1);
    auto town = std::dynamic_pointer_cast<TownMode>(game->suspendedTownMode);
    ASSERT_TRUE(town) << "the conversation opened from inside the town";
    EXPECT_EQ(town->town, 15);

    // The talk ends back in the town, the town is left for the map.
    game->setMode(*game->cameFromMode);
    ASSERT_EQ(game->mode, GameData::townMode);
    game->setMode(GameData::travelMode);
    // Nothing here has moved the caravan away from town 15, so this frame could bring the box
    // back.
    runner.step();
    EXPECT_TRUE(map->dialoguesOpen.empty()) << "the bunker does not ask twice";

    setDownBy(21);
    ASSERT_EQ(framesUntilADialogue(), hutBattleDialogue);
    // The flag is already set when the battle is offered, before the player answers.
    EXPECT_TRUE(story->killedRoversAtSigurdsHut);
    // A reference into the list of open boxes: run no frame and close no box while it is in use.
    const MapDialogueArgs& offer = map->openDialoguesData.back().args;
    ASSERT_TRUE(offer.group);
    EXPECT_EQ(offer.group->type, hutCaravanType);
    EXPECT_EQ(offer.group->x, game->Towns[21]->x());
    EXPECT_EQ(offer.group->y, game->Towns[21]->y());
    EXPECT_TRUE(offer.settings);
    EXPECT_TRUE(offer.obstacles && !offer.obstacles->empty());
    EXPECT_EQ(game->Caravans.back(), offer.group);
    EXPECT_TRUE(map->resetRecentlyInteracted);
    EXPECT_EQ(game->mode, GameData::travelMode);
}

} // namespace
} // namespace q2
