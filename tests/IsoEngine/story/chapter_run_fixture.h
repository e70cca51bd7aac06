#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/Button.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/StoryIntroScreen.h"
#include "IsoEngine/map/story_run_fixture.h"
#include "IsoEngine/story/chapter_fixture.h"
#include "IsoEngine/town/TownMode.h"

namespace q2::testing {

// The shipped chapters played in a whole story game: the caravan arrives at towns by the map's
// frames and the talks open from the towns' places.
class ChapterRun : public StoryRun {
protected:
    int gender() const { return game->Caravans[0]->People[0]->gender; }
    void say(const std::string& words) { sayOn(*driver, words, gender()); }
    std::shared_ptr<TownMode> town() const { return std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer); }
    // Arrives at the town by the map, as the caravan's own frames bring it there.
    void arriveAt(int number) {
        setDownBy(number);
        for (int n = 0; n < enoughFrames && game->mode != GameData::townMode; ++n) runner.step();
        ASSERT_EQ(game->mode, GameData::townMode);
        ASSERT_EQ(town()->town, number);
    }
    bool completed(int quest) const {
        const auto& q = game->Story->completedQuests;
        return std::find(q.begin(), q.end(), quest) != q.end();
    }
    // Past the opening screen onto the map, with the conversations ready to be opened.
    void startOnTheMap() {
        ASSERT_EQ(Dialogues::loadAll(Dialogues::defaultDirectory()), std::vector<std::string>{});
        auto intro = std::dynamic_pointer_cast<StoryIntroScreen>(game->currentScreenContainer);
        ASSERT_TRUE(intro);
        press(*intro->hitArea, intro->button->x + 20, intro->button->y + 10);
        ASSERT_EQ(game->mode, GameData::travelMode);
        driver = std::make_unique<ConversationDriver>(*game, stage, runner);
        // The first meetings have shown the player the first zone's towns.
        for (int number : {17, 18, 19, 20, 22}) game->Towns[number]->discovered = true;
    }
    void sayAll(std::initializer_list<const char*> words) {
        for (const char* w : words) say(w);
    }
    // Back on the map and at the town, the towns behind left far behind.
    void travelTo(int number) {
        game->setMode(GameData::travelMode);
        game->Caravans[0]->recentlyInteractedTowns.clear();
        arriveAt(number);
    }
    // Opens the talk at a place of the town the caravan stands in.
    void talkAt(int location, int character, int entry) {
        ASSERT_TRUE(town()) << "not in a town";
        town()->clickOnLocationSign(location);
        ASSERT_EQ(game->mode, GameData::conversationMode);
        EXPECT_EQ(driver->screen()->character, character);
        EXPECT_EQ(driver->entry(), entry);
    }
    std::unique_ptr<ConversationDriver> driver;
};

} // namespace q2::testing
