#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Presets.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/game/modes_fixture.h"
#include "IsoEngine/town/TownMode.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace q2::testing {

// The town screen on a stage of its own, over a game with every preset town and the map shown.
// A test may replace a town by one of its own making, with the places it needs.
class TownScreen : public ModesGame {
protected:
    void SetUp() override {
        ModesGame::SetUp();
        stage.addChild(node);
        game->setMode(GameData::travelMode);
    }

    // A town of its own at `number`: the preset's, with these places and no people for hire.
    Town& makeTown(int number, std::vector<TownLocationPreset> locations, double population = 100) {
        TownPreset preset = Presets::tables().Towns().at(number);
        preset.locations = std::move(locations);
        preset.noPeopleToHire = true;
        preset.obligatoryPeople.clear();
        preset.population = population;
        game->Towns[std::size_t(number)] = std::make_shared<Town>(number, game.get(), preset);
        return *game->Towns[std::size_t(number)];
    }
    static TownLocationPreset place(int category, int subCategory, double x, double y, int symbol = 1) {
        TownLocationPreset p;
        p.category = category;
        p.subCategory = subCategory;
        p.x = x;
        p.y = y;
        p.symbol = symbol;
        p.name = 1262;
        return p;
    }

    std::shared_ptr<TownMode> enter(int town, int page = 1) {
        game->setMode(GameData::townMode, town, page);
        return shown();
    }
    std::shared_ptr<TownMode> shown() const {
        return std::dynamic_pointer_cast<TownMode>(game->currentScreenContainer);
    }

    // Where a place's sign stands on the stage: the middle of its circle.
    static rt::Point signAt(const TownLocationPreset& p) {
        return {TownMode::pictureX + p.x, TownMode::pictureY + p.y - 35};
    }
    void hover(rt::Point at, int frames = 1) {
        runner.move(at.x, at.y);
        runner.step(frames);
    }
    void click(rt::Point at) {
        runner.move(at.x, at.y);
        stage.pointerDown(at.x, at.y);
        stage.pointerUp(at.x, at.y);
    }
    // The middle of menu button k.
    static rt::Point menuButton(int k) { return {770, TownMode::buttonPositions[std::size_t(k)] + 20}; }

    static std::string outPath(const std::string& name) {
        const auto dir = std::filesystem::path(Q2_TEST_OUT) / "town";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    rt::Stage stage;
    rt::Headless runner{stage};
};

} // namespace q2::testing
