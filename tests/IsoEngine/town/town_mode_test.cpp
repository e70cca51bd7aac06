#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IsoEngine/game/modes_fixture.h"
#include "IsoEngine/town/TownMode.h"

namespace q2::testing {
namespace {

// What a module heard: the function, its argument, and the town of the screen shown then
// (-1 when the shown screen was no town screen).
struct Heard {
    std::string name;
    int town;
    int shownTown;
    bool operator==(const Heard&) const = default;
};

class TownScreenHooks : public ModesGame {
protected:
    std::vector<Heard> heard, heardByOthers;

    void SetUp() override {
        ModesGame::SetUp();
        GameData::loadedDLC = {listener(4, heardByOthers), listener(5, heard)};
        game->setMode(1);
    }
    DLCContent listener(int id, std::vector<Heard>& log) {
        DLCContent module;
        module.id = id;
        module.callFunction = [this, &log](const std::string& name, const std::optional<rt::Value>& argument) {
            auto shown = std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
            log.push_back({name, argument ? int(argument->asNumber(-99)) : -99, shown ? shown->town : -1});
            return true;
        };
        return module;
    }
    std::shared_ptr<TownMode> town() const { return std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer); }
};

const Heard asked{"updateChangeNameButton", 15, 15};

TEST_F(TownScreenHooks, TheTownMapAsksTheRenameExtensionAtEveryRefreshWhileShown) {
    game->setMode(4, 15, 2);
    EXPECT_TRUE(heard.empty()); // the statistics page shows no locations

    town()->setScreen(1);
    EXPECT_EQ(heard, (std::vector<Heard>{asked}));
    town()->setScreen();
    EXPECT_EQ(heard, (std::vector<Heard>{asked, asked}));
    EXPECT_TRUE(heardByOthers.empty());

    // Entered on the town map: asked once the screen is the one shown.
    heard.clear();
    game->setMode(1);
    game->setMode(4, 15, 1);
    EXPECT_EQ(heard, (std::vector<Heard>{asked}));
}

TEST_F(TownScreenHooks, AResumedTownMapIsAskedForEachOfItsTwoRefreshes) {
    game->setMode(4, 15, 1);
    heard.clear();
    game->setMode(3);
    EXPECT_TRUE(heard.empty());
    game->setMode(*game->cameFromMode);
    EXPECT_EQ(heard, (std::vector<Heard>{asked, asked}));

    // A screen torn down asks nobody.
    auto left = town();
    game->setMode(1);
    heard.clear();
    left->setScreen(1);
    EXPECT_TRUE(heard.empty());
}

} // namespace
} // namespace q2::testing
