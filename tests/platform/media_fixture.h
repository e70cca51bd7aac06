#pragma once

// A private copy of the fixture art (and an empty cache) per test, so tests may edit files
// and fill caches without touching each other.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/media/Library.h"

namespace mediafx {

class LibraryCopy : public ::testing::Test {
protected:
    explicit LibraryCopy(std::string folder) : folder_(std::move(folder)) {}

    std::filesystem::path root, assets, cache;

    void SetUp() override {
        namespace fs = std::filesystem;
        root = fs::path(Q2_TEST_OUT) / folder_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        assets = root / "assets";
        cache = root / "cache";
        fs::create_directories(assets);
        fs::copy(fs::path(Q2_ROOT_DIR) / "tests" / "fixtures" / "media", assets, fs::copy_options::recursive);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::unique_ptr<rt::Library> open() { return std::make_unique<rt::Library>(assets.string(), cache.string()); }

private:
    std::string folder_;
};

} // namespace mediafx
