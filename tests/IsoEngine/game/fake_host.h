#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "IsoEngine/game/GameHost.h"
#include "platform/display/Container.h"
#include "platform/store/LocalStore.h"
#include "shell/LoadSaveDialogue.h"

namespace q2::testing {

// The shell as the game sees it: a top layer, a build number and two stores in a folder of
// the build's test output, emptied for every host.
class FakeHost : public GameHost {
public:
    explicit FakeHost(const std::string& folder)
        : dir_(prepare(folder)), saved_("savedData", dir_), config_("config", dir_) {}

    int buildNumber() const override { return 4711; }
    rt::Container& topLayer() override { return *top; }
    rt::LocalStore& savedData() override { return saved_; }
    rt::LocalStore& config() override { return config_; }
    void setScreen(int screen) override { screens.push_back(screen); }
    rt::StoreStatus writeAutoSave(const std::vector<std::uint8_t>& bytes) override {
        return saveslots::writeAutoSave(savedData(), bytes, saveslots::now());
    }

    std::shared_ptr<rt::Container> top = std::make_shared<rt::Container>();
    std::vector<int> screens; // every shell screen asked for, in order

private:
    static std::string prepare(const std::string& folder) {
        const auto dir = std::filesystem::path(Q2_TEST_OUT) / "hosts" / folder;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir.string();
    }

    std::string dir_;
    rt::LocalStore saved_, config_;
};

} // namespace q2::testing
