#include "media_fixture.h"
#include "platform/media/Library.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using rt::Library;

// The fixture art has seven SVG pictures; each test works on its own copy and cache.
const std::vector<std::string> svgPictures = {"Blink1",        "Blink2",     "Blink3",         "Square20.png",
                                              "Stretched.png", "Teal20.png", "ViewBoxOnly.png"};

class MediaPrewarm : public mediafx::LibraryCopy {
protected:
    MediaPrewarm() : LibraryCopy("media-prewarm") {}

    std::size_t cachedRasters() {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(cache, ec)) n += e.path().extension() == ".raster";
        return n;
    }

    static void waitForWarmup(const Library& lib) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (lib.prewarming() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(lib.prewarming()) << "the warm-up never finished";
    }
};

bool samePixels(const rt::BitmapData& a, const rt::BitmapData& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    return std::equal(a.data(), a.data() + std::size_t(a.width()) * a.height(), b.data());
}

// Drawn straight from the SVG, with no cache and no warm-up involved.
void expectDrawnAsFromScratch(Library& lib, const fs::path& assets) {
    Library reference(assets.string(), "");
    for (const std::string& name : svgPictures) {
        auto got = lib.picture(name), want = reference.picture(name);
        ASSERT_TRUE(got && want) << name;
        EXPECT_TRUE(samePixels(*got, *want)) << name;
    }
}

TEST_F(MediaPrewarm, FillsTheDiskCacheSoLaterPicturesAreNotDrawnAgain) {
    {
        auto lib = open();
        lib->prewarm();
        waitForWarmup(*lib);
        EXPECT_EQ(lib->rasterised(), svgPictures.size());
        EXPECT_EQ(cachedRasters(), svgPictures.size());
        // Its own pictures come from that cache too.
        expectDrawnAsFromScratch(*lib, assets);
        EXPECT_EQ(lib->rasterised(), svgPictures.size());
    }
    auto next = open();
    expectDrawnAsFromScratch(*next, assets);
    EXPECT_EQ(next->rasterised(), 0u);
    EXPECT_EQ(next->size("Stretched.png"), (rt::SymbolSize{40, 20}));
    EXPECT_TRUE(next->problems().empty());

    // A second warm-up finds nothing left to do.
    next->prewarm();
    waitForWarmup(*next);
    EXPECT_EQ(next->rasterised(), 0u);
}

TEST_F(MediaPrewarm, DrawsTheFirstScreensArtFirst) {
    // Each file different, or they would share one raster.
    for (const char* file : {"portrait/Face.svg", "list/Row.svg", "icons/Coin.svg", "interface/Panel.svg"}) {
        fs::create_directories((assets / "art" / file).parent_path());
        std::ofstream(assets / "art" / file)
            << "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><!-- " << file << " --></svg>";
    }
    auto lib = open();
    std::vector<std::string> order;
    lib->onPrewarmSymbol = [&](const std::string& stem) { order.push_back(stem); };
    lib->prewarm();
    waitForWarmup(*lib);
    std::vector<std::string> expected = {"Panel",  "Coin",     "Row",       "Face",   "Blink1",     "Blink2",
                                         "Blink3", "Square20", "Stretched", "Teal20", "ViewBoxOnly"};
    EXPECT_EQ(order, expected);
}

TEST_F(MediaPrewarm, APictureAskedForWhileTheWorkerIsBusyIsDrawnOnce) {
    auto lib = open();
    std::promise<void> reached, release;
    std::shared_future<void> released = release.get_future().share();
    lib->onPrewarmSymbol = [&](const std::string& stem) {
        if (stem != "Square20") return;
        reached.set_value();
        released.wait();
    };
    lib->prewarm();
    reached.get_future().wait();
    // One the worker has not reached is drawn here and then skipped by the worker; the one in
    // its hands is awaited. The worker is held until the first is drawn, so no load on the
    // machine lets it overtake this thread.
    auto teal = lib->picture("Teal20.png");
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.set_value();
    });
    auto square = lib->picture("Square20.png");
    releaser.join();
    ASSERT_TRUE(square && teal);
    waitForWarmup(*lib);
    EXPECT_EQ(lib->rasterised(), svgPictures.size()); // each drawn exactly once
    EXPECT_EQ(lib->picture("Square20.png"), square);
    expectDrawnAsFromScratch(*lib, assets);
    EXPECT_EQ(cachedRasters(), svgPictures.size());
    EXPECT_TRUE(lib->problems().empty());
}

TEST_F(MediaPrewarm, StoppingTakesEffectAfterThePictureInHand) {
    auto lib = open();
    std::promise<void> reached;
    int calls = 0;
    lib->onPrewarmSymbol = [&](const std::string&) {
        if (++calls == 1) reached.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    };
    lib->prewarm();
    reached.get_future().wait();
    lib->stopPrewarm();
    EXPECT_FALSE(lib->prewarming());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cachedRasters(), 0u); // the stop came before the picture in hand was drawn
    EXPECT_EQ(lib->rasterised(), 0u);
    expectDrawnAsFromScratch(*lib, assets); // drawn on use as before

    // A library dropped with its warm-up running stops it first.
    auto busy = open();
    busy->prewarm();
    busy.reset();
}

TEST_F(MediaPrewarm, WithoutAUsableCacheFolderPicturesAreStillDrawnOnUse) {
    // No cache folder: nothing to warm.
    Library memoryOnly(assets.string(), "");
    memoryOnly.prewarm();
    EXPECT_FALSE(memoryOnly.prewarming());
    EXPECT_EQ(memoryOnly.rasterised(), 0u);

    // A cache "folder" that is a file: the warm-up fails quietly, the game draws as before.
    fs::create_directories(root);
    std::ofstream(cache) << "not a folder";
    auto lib = open();
    lib->prewarm();
    waitForWarmup(*lib);
    expectDrawnAsFromScratch(*lib, assets);
    EXPECT_TRUE(lib->problems().empty());
}

} // namespace
