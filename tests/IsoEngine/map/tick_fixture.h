#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "IsoEngine/game/StoryHandler.h"
#include "IsoEngine/map/map_fixture.h"
#include "platform/core/Random.h"
#include "platform/store/LocalStore.h"
#include "platform/store/StoreFiles.h"
#include "shell/LoadSaveDialogue.h"

namespace q2::testing {

// The real file layer, out of room while `full` is set.
struct FillingDisk : rt::PosixStoreFiles {
    bool full = false;
    rt::Status write(const std::string& path, std::span<const std::uint8_t> bytes) override {
        return full ? rt::Status::failure("no room left") : PosixStoreFiles::write(path, bytes);
    }
};

// A host whose "savedData" store sits on a disk that can fill up.
class DiskHost : public FakeHost {
public:
    explicit DiskHost(const std::string& folder)
        : FakeHost(folder + "_host"), dir(prepare(folder)), store("savedData", dir, disk) {}
    rt::LocalStore& savedData() override { return store; }
    // Slot 0 as a fresh read of the folder finds it; empty when there is none.
    std::vector<std::uint8_t> autosaveOnDisk() const {
        rt::LocalStore onDisk("savedData", dir);
        auto bytes = saveslots::bytes(onDisk, 0);
        return bytes ? bytes.value : std::vector<std::uint8_t>{};
    }

    std::shared_ptr<FillingDisk> disk = std::make_shared<FillingDisk>();
    std::string dir;
    rt::LocalStore store;

private:
    static std::string prepare(const std::string& folder) {
        const auto path = std::filesystem::path(Q2_TEST_OUT) / "hosts" / folder;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path.string();
    }
};

// The travel screen with its frames followed: the phases each frame ran (a frame can be
// ended at a phase, as a phase that ends it would), the story events fired, and a host
// whose disk can fill up.
class WorldTick : public MapScreen {
protected:
    void SetUp() override {
        MapScreen::SetUp();
        game->parent = &diskHost;
        map->phaseSpy = [this](int phase) {
            phases.push_back(phase);
            if (atPhase) atPhase(phase);
            return phase != endAt;
        };
        StoryHandler handler;
        handler.executeMajorEvent = [this](int event, const StoryArgument&) {
            fired.push_back(event);
            if (onEvent) onEvent(event);
        };
        game->storyInterface.install(handler);
    }
    void TearDown() override {
        rt::Random::clearInjectedDraws();
        MapScreen::TearDown();
    }

    // One frame of the runtime; the phases it ran.
    std::vector<int> frame() {
        phases.clear();
        runner.step();
        return phases;
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int n = from; n <= to; ++n) out.push_back(n);
        return out;
    }
    int newestDialogue() const { return map->openDialoguesData.empty() ? 0 : map->openDialoguesData.back().num; }
    std::string newestText() const {
        return map->openDialoguesData.empty() ? "" : map->openDialoguesData.back().altVar;
    }
    // The caravan's figures served as given, so a test can work out its step.
    static void fixSpeed(Caravan& caravan, double speed) {
        caravan.staticMode = true;
        caravan.staticModeHasWindPowered = false;
        caravan.staticModeElectricOverload = false;
        caravan.staticModeSpeed = speed;
    }

    DiskHost diskHost{std::string("tick_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::vector<int> phases;
    std::vector<int> fired;
    int endAt = 0; // the phase at which frames end; 0 none
    std::function<void(int phase)> atPhase; // before each phase that is due
    std::function<void(int event)> onEvent;
};

} // namespace q2::testing
