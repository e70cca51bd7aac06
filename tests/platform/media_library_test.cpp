/*
 * Opens rt::Library on a private copy of the fixture art and checks what it answers for pictures,
 * sounds, clips, sizes and pivots. Tests that need special art or a special manifest write it into
 * the copy first and then call open(). Damaged content is expected to show up as a null or empty
 * answer, in some cases with an entry in problems(), while the rest of the library keeps working.
 * The last test opens the library again and again over one cache folder to show when a stored
 * raster is used and when the art is drawn anew.
 */
#include "media_fixture.h"
#include "platform/media/Library.h"

#include "platform/media/SoundSynth.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using rt::Library;

// The folder name passed to the base keeps these copies apart from those of other fixtures; the
// base adds the name of the running test below it.
class MediaLibrary : public mediafx::LibraryCopy {
protected:
    MediaLibrary() : LibraryCopy("media") {}

    // Replaces the file if it exists. The stream is a temporary, so it is flushed and closed by
    // the end of the statement and a library opened next sees the full text.
    void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // SetUp creates the assets folder but not the cache, and a directory_iterator throws on a
    // missing folder, hence the check. The order of the result is unspecified.
    std::vector<fs::path> cacheFiles() {
        std::vector<fs::path> out;
        if (fs::exists(cache))
            for (const auto& e : fs::directory_iterator(cache)) out.push_back(e.path());
        return out;
    }
};

// The top byte of a 32-bit pixel is its alpha; colour bits under a zero alpha are ignored.
bool allTransparent(const rt::BitmapData& bd) {
    for (int y = 0; y < bd.height(); ++y)
        for (int x = 0; x < bd.width(); ++x)
            if (bd.getPixel32(x, y) >> 24) return false;
    return true;
}

// Sizes are compared first, because std::equal takes the length from a alone and would read past
// the end of a smaller b.
bool samePixels(const rt::BitmapData& a, const rt::BitmapData& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    return std::equal(a.data(), a.data() + std::size_t(a.width()) * a.height(), b.data());
}

TEST_F(MediaLibrary, KnowsItsSymbolsByTheirNamesOnly) {
    auto lib = open();
    struct Case {
        const char* name;
        bool known;
    } cases[] = {
        {"Square20.png", true},
        {"Square20.jpg", true},
        {"Square20", true}, // an SVG answers to all three
        {"ViewBoxOnly.png", true}, // found in a subfolder
        {"NoArtYet.png", true},
        {"NoArtYet", true}, // a placeholder
        {"Blink", true},
        {"Pair", true}, // clips
        {"Blip", true},
        {"Hum", true}, // sounds
        {"Nothing.png", false},
        {"square20.png", false},
        {"Square20.svg", false},
        {"Blip.json", false},
        {"library.json", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(lib->has(c.name), c.known) << c.name;
    // The streamed message is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(lib->problems().empty()) << lib->problems().front();
}

TEST_F(MediaLibrary, NamesThatLookLikePathsNeverReachTheDisk) {
    // This file really exists one level above art, so a lookup that joined "../Outside.png" to the
    // art folder and swapped the extension would find it. Without it, the refusals below would
    // prove little.
    write(assets / "Outside.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
    write(assets / "art" / "sub" / "Deep.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
    auto lib = open();
    const std::string names[] = {"../Outside.png",
                                 "../Outside.svg",
                                 "sub/ViewBoxOnly.png",
                                 "art/Square20.png",
                                 "./Square20.png",
                                 "..",
                                 "../",
                                 "Square20.png/..",
                                 "..\\Outside.png",
                                 "sub\\Deep.png",
                                 "/Square20.png",
                                 (assets / "art" / "Square20.svg").string(),
                                 "Blink/../Square20.png"};
    for (const std::string& name : names) {
        EXPECT_FALSE(lib->has(name)) << name;
        EXPECT_EQ(lib->picture(name), nullptr) << name;
        // An unknown name gives a default SymbolSize, not an error.
        EXPECT_EQ(lib->size(name), rt::SymbolSize{}) << name;
        EXPECT_TRUE(lib->clip(name).empty()) << name;
        EXPECT_EQ(lib->sound(name), nullptr) << name;
    }
    EXPECT_TRUE(lib->has("Deep.png")); // by its own name it is there
}

TEST_F(MediaLibrary, PicturesHaveTheSizeTheirArtGivesAndShowIt) {
    auto lib = open();
    struct Case {
        const char* name;
        rt::SymbolSize size;
        std::uint32_t middle; // the pixel at the centre
    } cases[] = {
        {"Square20.png", {20, 12}, 0xFFC0392B}, // width and height
        {"ViewBoxOnly.png", {30, 16}, 0xFF5E8C4A}, // only a viewBox
        {"Stretched.png", {40, 20}, 0xFFD8B57A}, // size from the manifest: drawn at it, not scaled later
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib->size(c.name), c.size) << c.name;
        auto bd = lib->picture(c.name);
        ASSERT_TRUE(bd) << c.name;
        EXPECT_EQ(bd->width(), c.size.width) << c.name;
        EXPECT_EQ(bd->height(), c.size.height) << c.name;
        EXPECT_EQ(bd->getPixel32(c.size.width / 2, c.size.height / 2), c.middle) << c.name;
    }
    // Drawn once: every name of a symbol gives the same picture.
    EXPECT_EQ(lib->picture("Square20.png"), lib->picture("Square20"));
    // (10, 6) is the centre of this 20 by 12 picture. Teal20 has the same size but an x of 0, so a
    // pivot at the centre is not given to each picture.
    EXPECT_EQ(lib->pivot("Square20.png").x, 10);
    EXPECT_EQ(lib->pivot("Square20.png").y, 6);
    EXPECT_EQ(lib->pivot("Teal20.png").x, 0);
}

TEST_F(MediaLibrary, ARasterFileServesItsPngNameAsItIs) {
    // 6 by 4 differs from the 20 by 12 of the SVG with the same stem, so the size alone tells
    // which file answered.
    rt::BitmapData raster(6, 4, true, 0x80102030);
    raster.setPixel32(0, 0, 0xFF00FF00);
    ASSERT_TRUE(raster.savePNG((assets / "art" / "Teal20.png").string()));
    auto lib = open();
    EXPECT_EQ(lib->size("Teal20.png"), (rt::SymbolSize{6, 4}));
    auto bd = lib->picture("Teal20.png");
    ASSERT_TRUE(bd);
    EXPECT_EQ(bd->getPixel32(0, 0), 0xFF00FF00u);
    // (5, 3) is the last pixel; the half-transparent alpha must survive saving and loading.
    EXPECT_EQ(bd->getPixel32(5, 3) >> 24, 0x80u);
    // The SVG of the same name keeps its other names.
    EXPECT_EQ(lib->size("Teal20"), (rt::SymbolSize{20, 12}));
    EXPECT_TRUE(lib->problems().empty());
}

// An extension's picture stands in front of the shipped one of that name until it goes.
TEST_F(MediaLibrary, AnAddedPictureCoversTheShippedOneUntilRemoved) {
    rt::BitmapData raster(3, 2, true, 0xFF0000FF);
    // Saved in assets, beside the art folder, just to obtain real PNG bytes for decodePng.
    const std::string file = (assets / "extension.png").string();
    ASSERT_TRUE(raster.savePNG(file));
    std::ifstream in(file, std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    auto added = rt::Library::decodePng(png, error);
    ASSERT_TRUE(added) << error;
    auto lib = open();
    // Fetched before the cover is added, to have something to compare with after its removal.
    const auto shipped = lib->picture("Teal20.png");
    lib->addPicture("Teal20.png", added);
    EXPECT_EQ(lib->picture("Teal20.png"), added);
    EXPECT_EQ(lib->size("Teal20.png"), (rt::SymbolSize{3, 2}));
    lib->addPicture("Brand new.png", added);
    EXPECT_TRUE(lib->hasPicture("Brand new.png"));
    lib->removePicture("Teal20.png");
    lib->removePicture("Brand new.png");
    // Compares pixels, not pointers, so the library may hand out a newly made picture here.
    EXPECT_TRUE(samePixels(*lib->picture("Teal20.png"), *shipped));
    EXPECT_FALSE(lib->hasPicture("Brand new.png"));

    // Three inputs that must fail: text that is no PNG, a cut PNG and nothing at all. The PNG
    // signature and header chunk take 33 bytes, so 30 bytes end inside the header.
    for (const std::string& bad : {std::string("<svg width='9' height='9'/>"), png.substr(0, 30), std::string()})
        EXPECT_FALSE(rt::Library::decodePng(bad, error)) << bad.size();
}

TEST_F(MediaLibrary, ABadRecipeGivesNoSoundAndIsReportedOnce) {
    write(assets / "sounds" / "Croak.json", R"({"duration": 0.1, "layers": [{"source": "frog"}]})");
    auto lib = open();
    // The name is known although its recipe is unusable, so has() does not promise that sound()
    // returns one.
    EXPECT_TRUE(lib->has("Croak"));
    EXPECT_EQ(lib->sound("Croak"), nullptr);
    // The second request must fail like the first without adding a second problem, which the count
    // of 1 below checks.
    EXPECT_EQ(lib->sound("Croak"), nullptr);
    ASSERT_EQ(lib->problems().size(), 1u);
    EXPECT_NE(lib->problems()[0].find("Croak.json: layers[0].source"), std::string::npos) << lib->problems()[0];
    // One bad recipe must not affect the other sounds.
    auto blip = lib->sound("Blip");
    ASSERT_TRUE(blip);
    EXPECT_EQ(blip->samples.size(), 2205u);
}

TEST_F(MediaLibrary, AMissingPictureIsNullOrTheTransparentFallback) {
    write(assets / "art" / "Broken.svg", "<svg this is not");
    // Well-formed SVG, but with neither width and height nor a viewBox there is no size to draw it
    // at.
    write(assets / "art" / "NoSize.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>");
    auto lib = open();
    // Four ways to have no picture: an unknown name, unreadable art, art without a size, and a
    // name that belongs to a sound.
    for (const char* name : {"Nothing.png", "Broken.png", "NoSize.png", "Blip"}) {
        EXPECT_EQ(lib->picture(name), nullptr) << name;
        auto fallback = lib->pictureOrFallback(name);
        ASSERT_TRUE(fallback) << name;
        EXPECT_EQ(fallback->width(), 10);
        EXPECT_EQ(fallback->height(), 10);
        EXPECT_TRUE(allTransparent(*fallback)) << name;
    }
    // Each fallback is a picture of its own: painting one leaves the next one clear.
    lib->pictureOrFallback("Nothing.png")->setPixel32(1, 1, 0xFFFFFFFF);
    EXPECT_TRUE(allTransparent(*lib->pictureOrFallback("Nothing.png")));
    // The broken art is reported, by file.
    ASSERT_EQ(lib->problems().size(), 2u);
    // Both broken files were asked for twice, by picture() and by pictureOrFallback(), yet each
    // has one entry. The unknown name and the sound add none.
    EXPECT_NE(lib->problems()[0].find("Broken.svg"), std::string::npos);
    EXPECT_NE(lib->problems()[1].find("NoSize.svg"), std::string::npos);
}

TEST_F(MediaLibrary, PlaceholdersStandInAtTheirSizeUntilThereIsArt) {
    auto lib = open();
    EXPECT_EQ(lib->size("NoArtYet.png"), (rt::SymbolSize{40, 30}));
    auto bd = lib->picture("NoArtYet.png");
    ASSERT_TRUE(bd);
    EXPECT_EQ(bd->width(), 40);
    EXPECT_EQ(bd->height(), 30);
    EXPECT_EQ(bd->getPixel32(20, 28) >> 24, 0xFFu); // a solid panel

    // Placeholders can also be added after the library is open, and the name then works at once.
    lib->addPlaceholder("CaravanMenuCategoryButton.png", 160, 40);
    fs::create_directories(Q2_TEST_OUT);
    // Written outside root, which TearDown deletes, so the image is still there to look at after
    // the run.
    lib->picture("CaravanMenuCategoryButton.png")->savePNG(std::string(Q2_TEST_OUT) + "/media_placeholder.png");

    lib->addPlaceholder("Later.png", 12, 7);
    EXPECT_TRUE(lib->has("Later.png"));
    EXPECT_EQ(lib->picture("Later.png")->width(), 12);
    // The manifest also names Square20.png as a placeholder, and code may too: the art wins.
    lib->addPlaceholder("Square20.png", 5, 5);
    // The 5 by 5 request changes neither the size nor the pixels of the real art.
    EXPECT_EQ(lib->size("Square20.png"), (rt::SymbolSize{20, 12}));
    EXPECT_EQ(lib->picture("Square20.png")->getPixel32(3, 3), 0xFFC0392Bu);
}

TEST_F(MediaLibrary, ClipsListTheirFramesInOrder) {
    auto lib = open();
    struct Case {
        const char* name;
        std::vector<std::string> frames;
    } cases[] = {
        {"Blink", {"Blink1", "Blink2", "Blink3"}}, // a numbered pattern
        {"Pair", {"Teal20.png", "Square20.png"}}, // a list
        {"Teal20", {"Teal20"}}, // a picture is a clip of one frame
        {"Nothing", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(lib->clip(c.name), c.frames) << c.name;
    // A clip name also answers for size and pivot: its frames are 8 by 8, and the pivot x of 4 is
    // half of that.
    EXPECT_EQ(lib->size("Blink"), (rt::SymbolSize{8, 8}));
    EXPECT_EQ(lib->pivot("Blink").x, 4);
    // Frames differ: the pattern really numbers them.
    EXPECT_NE(lib->picture("Blink1")->getPixel32(4, 4), lib->picture("Blink3")->getPixel32(4, 4));
}

TEST_F(MediaLibrary, ABadManifestEntryIsReportedAndTheRestStillLoads) {
    // Each bad entry fails in its own way: a symbol without art, a zero width, a path as a name, a
    // clip with no frames, a frame that does not exist and an unknown section. Fine.png and Run
    // are valid and must survive among them. Ping and Pong name each other, so following frames to
    // find a size must come to an end.
    write(assets / "art" / "library.json", R"({
        "symbols": { "Ghost.png": { "size": [4, 4] }, "Teal20.png": { "size": [0, 3] } },
        "placeholders": { "../Escape.png": [5, 5], "Fine.png": [6, 6] },
        "clips": { "Empty": { "frames": [] }, "Lost": { "frames": ["Gone.png"] }, "Run": { "pattern": "Blink{n}", "from": 1, "to": 2 },
                   "Ping": { "frames": ["Pong"] }, "Pong": { "frames": ["Ping"] } },
        "colours": {}
    })");
    auto lib = open();
    std::vector<std::string> expected = {"colours",       "Ghost.png",   "Teal20.png.size",
                                         "../Escape.png", "clips.Empty", "Gone.png"};
    std::string all;
    // Joined into one text so that the checks do not depend on the order of the problems.
    for (const auto& p : lib->problems()) all += p + "\n";
    for (const auto& e : expected) EXPECT_NE(all.find(e), std::string::npos) << e << " in\n" << all;
    for (const auto& p : lib->problems()) EXPECT_NE(p.find("library.json"), std::string::npos) << p;
    EXPECT_TRUE(lib->has("Fine.png"));
    EXPECT_FALSE(lib->has("../Escape.png"));
    // The refused size of [0, 3] leaves the picture at the size its SVG gives.
    EXPECT_EQ(lib->size("Teal20.png"), (rt::SymbolSize{20, 12}));
    EXPECT_EQ(lib->clip("Run"), (std::vector<std::string>{"Blink1", "Blink2"}));
    EXPECT_FALSE(lib->has("Empty"));
    EXPECT_EQ(lib->size("Ping"), rt::SymbolSize{}); // clips naming each other end nowhere

    // Cut off in the middle, so nothing in the manifest can be used: one problem covers it all,
    // and the art is still found by its file names.
    write(assets / "art" / "library.json", "{ \"clips\": ");
    auto unreadable = open();
    ASSERT_EQ(unreadable->problems().size(), 1u);
    EXPECT_NE(unreadable->problems()[0].find("library.json"), std::string::npos);
    EXPECT_TRUE(unreadable->has("Square20.png"));
}

TEST_F(MediaLibrary, RastersAreKeptOnDiskAndUsedOnTheNextStart) {
    auto first = open();
    auto square = first->picture("Square20.png");
    // One picture asked for makes one cache file. Asking for them one at a time is what lets the
    // test tell which file belongs to which picture.
    ASSERT_EQ(cacheFiles().size(), 1u);
    fs::path squareFile = cacheFiles()[0];
    auto teal = first->picture("Teal20.png");
    ASSERT_EQ(cacheFiles().size(), 2u);
    // Directory order is unspecified, so the file of Teal20 is found as the one that is not
    // squareFile.
    fs::path tealFile = cacheFiles()[0] == squareFile ? cacheFiles()[1] : cacheFiles()[0];

    // A second start reads the same pixels back.
    EXPECT_TRUE(samePixels(*open()->picture("Square20.png"), *square));

    // It really reads them from the cache: a swapped cache file shows the other picture.
    fs::copy_file(tealFile, squareFile, fs::copy_options::overwrite_existing);
    // Each open() makes a new Library with no pictures in memory, so the wrong picture can come
    // just from the swapped file. Both pictures are 20 by 12, so the size does not give the swap
    // away.
    EXPECT_TRUE(samePixels(*open()->picture("Square20.png"), *teal));

    // A damaged cache file is drawn again (and mended).
    { std::ofstream(squareFile, std::ios::binary | std::ios::trunc) << "Q2RASTERxx"; }
    // The result must be square again, not the teal picture that the file held before it was
    // damaged.
    EXPECT_TRUE(samePixels(*open()->picture("Square20.png"), *square));
    EXPECT_TRUE(samePixels(*open()->picture("Square20.png"), *square));

    // Edited art is never served from an old raster.
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='12'>"
                      "<rect width='20' height='12' fill='#4E9A3C'/></svg>";
    // The new art has the same name and size as the old, so just its content tells that the stored
    // raster is out of date.
    write(assets / "art" / "Square20.svg", svg);
    EXPECT_EQ(open()->picture("Square20.png")->getPixel32(10, 6), 0xFF4E9A3Cu);

    // Without a cache folder nothing is written.
    fs::remove_all(cache);
    // The cache folder was removed first, so a file found afterwards could come just from this
    // library.
    Library memoryOnly(assets.string(), "");
    EXPECT_TRUE(memoryOnly.picture("Teal20.png"));
    EXPECT_TRUE(cacheFiles().empty());
}

} // namespace
