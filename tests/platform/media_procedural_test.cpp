/*
 * Tests textures drawn from JSON recipes, first through the reader and the drawing function alone,
 * then through a Library that finds the recipes in its art folder. recipeFrom turns text into a
 * TextureRecipe, drawTexture turns that into pixels, and the tests compare the pixels by hash, one
 * by one or by the statistics in Look. The fixture tests edit files under assets and call open()
 * afterwards, because the library has to see the files as they are at that moment.
 */
#include "platform/media/Library.h"
#include "platform/media/ProceduralArt.h"

#include "media_fixture.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// What the eye sees of a texture: its mean colour, its contrast and how fine its grain is.
struct Look {
    // Colours are means from 0 to 255 and contrast is the standard deviation of luma. The grains
    // are the mean absolute luma step to the pixel on the right and to the one below, so streaks
    // lying across the picture give a small grainAcross and a large grainDown.
    double r, g, b, contrast, grainAcross, grainDown;
};

double luma(std::uint32_t p) { return 0.299 * (p >> 16 & 255) + 0.587 * (p >> 8 & 255) + 0.114 * (p & 255); }

Look lookOf(const rt::BitmapData& bd) {
    double sum[3] = {0, 0, 0}, l = 0, l2 = 0, across = 0, down = 0;
    const int w = bd.width(), h = bd.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = bd.getPixel32(x, y);
            for (int c = 0; c < 3; ++c) sum[c] += p >> (16 - 8 * c) & 255;
            const double v = luma(p);
            l += v, l2 += v * v;
            // The last column and the last row have no further neighbour and add nothing, yet the
            // sums are divided by the count of all pixels. At 1000 across that lowers the mean
            // step by a thousandth.
            if (x + 1 < w) across += std::abs(v - luma(bd.getPixel32(x + 1, y)));
            if (y + 1 < h) down += std::abs(v - luma(bd.getPixel32(x, y + 1)));
        }
    const double n = double(w) * h, mean = l / n;
    return {sum[0] / n, sum[1] / n, sum[2] / n, std::sqrt(l2 / n - mean * mean), across / n, down / n};
}

// Folds in the pixels row by row, alpha included. The multiplication after each one makes the
// order count, and overflow simply wraps in an unsigned type. Width and height are not mixed in,
// so a test that cares about them has to compare them separately.
std::uint64_t pixelHash(const rt::BitmapData& bd) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < bd.height(); ++y)
        for (int x = 0; x < bd.width(); ++x) h = (h ^ bd.getPixel32(x, y)) * 0x100000001b3ull;
    return h;
}

// Needs a text that defines a recipe named T. The message with problems.front() is evaluated only
// when the check fails, so an empty list is not read; if T was left out as bad, at() throws.
rt::TextureRecipe recipeFrom(const std::string& text) {
    std::vector<std::string> problems;
    auto recipes = rt::readTextureRecipes(text, "t.json", problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    return recipes.at("T");
}

// Tests below rename, reseed or extend this recipe by searching it for "T", "seed": 7 and "noise",
// so those pieces must keep their exact spelling and spacing. The fixed hash further down depends
// on the values too.
const std::string brushed = R"({"T": {"size": [120, 80],
    "noise": {"a": {"frequency": [0.02, 0.05], "octaves": 3, "seed": 7}},
    "tone": {"a": 1}, "colour": {"base": [0.2, 0.3, 0.4], "range": [0.6, 0.5, 0.4]}}})";

// Measured on the SVG turbulence these textures replace, drawn by librsvg at 1000 x 600.
TEST(ProceduralArt, PanelTexturesKeepTheLookOfTheSvgsTheyReplace) {
    rt::Library library((fs::path(Q2_ROOT_DIR) / "assets").string(), "");
    ASSERT_TRUE(library.problems().empty()) << library.problems().front();
    struct Case {
        const char* name;
        Look before;
    };
    for (const Case& c : {Case{"InterfaceBackground.png", {76.1, 47.1, 29.4, 4.68, 2.88, 2.96}},
                          Case{"InterfaceForeground.png", {235.8, 212.9, 166.9, 9.37, 0.21, 5.78}}}) {
        SCOPED_TRACE(c.name);
        rt::BitmapDataPtr picture = library.picture(c.name);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), 1000);
        EXPECT_EQ(picture->height(), 600);
        picture->savePNG(std::string(Q2_TEST_OUT) + "/procedural-" + c.name);
        const Look now = lookOf(*picture);
        EXPECT_NEAR(now.r, c.before.r, 2);
        EXPECT_NEAR(now.g, c.before.g, 2);
        EXPECT_NEAR(now.b, c.before.b, 2);
        EXPECT_NEAR(now.contrast, c.before.contrast, 0.15 * c.before.contrast);
        // A share alone would be too strict for a small grain: 15 percent of 0.21 is about 0.03,
        // so 0.3 applies there instead, while a grain of 5.78 is allowed about 0.87.
        EXPECT_NEAR(now.grainAcross, c.before.grainAcross, std::max(0.3, 0.15 * c.before.grainAcross));
        EXPECT_NEAR(now.grainDown, c.before.grainDown, std::max(0.3, 0.15 * c.before.grainDown));
    }
}

TEST(ProceduralArt, TheSameRecipeGivesTheSamePixelsAndTheSeedChangesThem) {
    const rt::TextureRecipe recipe = recipeFrom(brushed);
    rt::BitmapDataPtr once = rt::drawTexture(recipe), again = rt::drawTexture(recipe);
    // Fixed, so the same recipe looks the same on every machine and after every refactoring.
    EXPECT_EQ(pixelHash(*once), 0x81a73f818e34c700ull);
    EXPECT_EQ(pixelHash(*again), pixelHash(*once));

    rt::TextureRecipe reseeded = recipe;
    reseeded.noise["a"].seed = 8;
    EXPECT_NE(pixelHash(*rt::drawTexture(reseeded)), pixelHash(*once));
}

// The grain is in pixels: a texture asked at another size is the same texture, cut larger
// or smaller, never stretched.
TEST(ProceduralArt, AnotherSizeCutsTheSameTexture) {
    const rt::TextureRecipe recipe = recipeFrom(brushed);
    // 50 by 30 fits inside the recipe's own 120 by 80, so each pixel of part has a counterpart in
    // full.
    rt::BitmapDataPtr full = rt::drawTexture(recipe), part = rt::drawTexture(recipe, 50, 30);
    ASSERT_EQ(part->width(), 50);
    ASSERT_EQ(part->height(), 30);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x) differing += part->getPixel32(x, y) != full->getPixel32(x, y);
    EXPECT_EQ(differing, 0);
    for (int y = 0; y < 30; ++y) EXPECT_EQ(part->getPixel32(10, y) >> 24, 0xFFu);
}

TEST(ProceduralArt, ABadRecipeIsReportedAndLeftOutWhileTheOthersStay) {
    const std::string good = R"("noise": {"a": {"frequency": [0.1, 0.1], "octaves": 1, "seed": 1}},
        "tone": {"a": 1}, "colour": {"base": [0, 0, 0], "range": [1, 1, 1]})";
    struct Case {
        std::string recipe, problem;
    };
    // Some cases break off after the faulty key; the one with empty noise has no colour, for
    // example. As each case must give exactly one problem, reading has to stop at a recipe's first
    // fault. The nine noise fields are plain numbers, so their count has to be checked before
    // their contents. 2048 by 2049 is 4,196,352 pixels, one row more than a square of 2048.
    const std::vector<Case> cases = {
        {R"({"size": [0, 10], )" + good + "}", "size must be"},
        {R"({"size": [5000, 10], )" + good + "}", "size must be"},
        {R"({"size": [10.5, 10], )" + good + "}", "size must be"},
        {R"({"size": [2048, 2049], )" + good + "}", "size must be"},
        {R"({"size": [10, 10], "noise": {}, "tone": {"a": 1}})", "noise must name"},
        {R"({"size": [10, 10], "noise": {"a": 1, "b": 1, "c": 1, "d": 1, "e": 1, "f": 1, "g": 1, "h": 1, "i": 1}})",
         "noise must name from 1 to 8 fields"},
        {R"({"size": [10, 10], "noise": {"a": {"frequency": [0, 0.1], "octaves": 1, "seed": 1}}})",
         "noise.a: frequency"},
        {R"({"size": [10, 10], "noise": {"a": {"frequency": [0.1, 0.1], "octaves": 9, "seed": 1}}})",
         "noise.a: octaves"},
        {R"({"size": [10, 10], "noise": {"a": {"frequency": [0.1, 0.1], "octaves": 1, "seed": -1}}})", "noise.a: seed"},
        {R"({"size": [10, 10], "noise": {"a": {"frequency": [0.1, 0.1], "octaves": 1, "seed": 1, "x": 1}}})",
         "noise.a: unknown key \"x\""},
        {R"({"size": [10, 10], "noise": {"a": {"frequency": [0.1, 0.1], "octaves": 1, "seed": 1}},
             "tone": {"b": 1}})",
         "tone no noise field \"b\""},
        {R"({"size": [10, 10], "noise": {"a": {"frequency": [0.1, 0.1], "octaves": 1, "seed": 1}},
             "tone": {"a": 1}, "colour": {"base": [2, 0, 0], "range": [1, 1, 1]}})",
         "colour must be"},
        {R"({"size": [10, 10], )" + good + R"(, "relief": {"height": {"a": 1}, "depth": 1, "azimuth": 0,
             "elevation": 120, "gain": 1}})",
         "relief: elevation must be"},
        {R"({"size": [10, 10], )" + good + R"(, "relief": {"height": {"a": 1}}})", "relief: depth must be"},
        {R"({"size": [10, 10], )" + good + R"(, "shine": 1})", "unknown key \"shine\""},
        {R"({"size": [10, 10], )" + good + R"(, "tile": 1})", "tile must be true or false"},
        {R"({"size": [10, 10], )" + good + R"(, "over": ""})", "over must name a picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        std::vector<std::string> problems;
        auto recipes = rt::readTextureRecipes(R"({"Bad": )" + c.recipe + R"(, "Good": {"size": [4, 4], )" + good + "}}",
                                              "t.json", problems);
        ASSERT_EQ(problems.size(), 1u);
        // rfind with position 0 can match only at the start, so the message has to open with the
        // file, the recipe and then the expected text.
        EXPECT_EQ(problems[0].rfind("t.json: Bad: " + c.problem, 0), 0u) << problems[0];
        EXPECT_EQ(recipes.size(), 1u);
        EXPECT_EQ(recipes.count("Good"), 1u);
    }
    // One list takes the problems of both calls, an array where an object is needed and a text cut
    // short. A count of 2 at the end shows that reading adds to the list without clearing it.
    std::vector<std::string> problems;
    EXPECT_TRUE(rt::readTextureRecipes("[1, 2]", "t.json", problems).empty());
    EXPECT_TRUE(rt::readTextureRecipes("{\"A\": ", "t.json", problems).empty());
    EXPECT_EQ(problems.size(), 2u);
}

// A tile's right edge runs on into its left and its bottom into its top, relief included,
// where an untiled texture's far edges have nothing to do with each other.
TEST(ProceduralArt, ATileMeetsItselfWithoutASeam) {
    // Over 150 by 90 pixels these frequencies come to 1.95 and 2.7 periods. Neither is whole, so
    // the noise would not close on itself unless tiling made it do so.
    const std::string ground = R"({"T": {"size": [150, 90], "tile": true,
        "noise": {"a": {"frequency": [0.013, 0.03], "octaves": 2, "seed": 3}},
        "tone": {"a": 1}, "colour": {"base": [0.1, 0.1, 0.1], "range": [0.8, 0.8, 0.8]},
        "relief": {"height": {"a": 1}, "depth": 8, "azimuth": 225, "elevation": 40, "gain": 1.2}}})";
    std::string loose = ground;
    // The 13 characters are the key, its value and the comma, so the rest is still valid JSON and
    // differs only in the tiling.
    loose.erase(loose.find(R"("tile": true,)"), 13);
    // Mean luma step between two neighbouring columns (or rows): the largest inside the
    // picture (away from its edges), and the one across its edge.
    auto steps = [](const rt::BitmapData& bd, bool across) {
        const int w = bd.width(), h = bd.height(), n = across ? w : h, m = across ? h : w;
        auto at = [&](int i, int k) { return luma(across ? bd.getPixel32(i % w, k) : bd.getPixel32(k, i % h)); };
        auto step = [&](int i) {
            double sum = 0;
            for (int k = 0; k < m; ++k) sum += std::abs(at(i, k) - at(i + 1, k));
            return sum / m;
        };
        double inside = 0;
        // Runs from 2 to n - 4: for 150 columns the last pair is 146 and 147, so the two outermost
        // columns on each side take no part.
        for (int i = 2; i + 3 < n; ++i) inside = std::max(inside, step(i));
        // Compares the last column or row with the first, which at() reaches because it wraps n to
        // 0.
        return std::pair{inside, step(n - 1)};
    };
    for (bool across : {true, false}) {
        SCOPED_TRACE(across ? "across" : "down");
        const auto [inside, seam] = steps(*rt::drawTexture(recipeFrom(ground)), across);
        EXPECT_LE(seam, inside);
        const auto [looseInside, looseSeam] = steps(*rt::drawTexture(recipeFrom(loose)), across);
        EXPECT_GT(looseSeam, 2 * looseInside) << "the check must see a seam where there is one";
    }
}

class LibraryTextures : public mediafx::LibraryCopy {
protected:
    LibraryTextures() : LibraryCopy("media_procedural") {}
    // The stream is a temporary that replaces the file and closes it at the end of the statement,
    // so the text is on disk before open() runs.
    void writeRecipes(const std::string& text) { std::ofstream(assets / "art" / "textures.json") << text; }
};

TEST_F(LibraryTextures, ATextureIsAPictureUnderEveryNameAndWinsOverArtOfTheSameName) {
    std::string recipes = brushed;
    recipes.replace(recipes.find("\"T\""), 3, "\"Square20\"");
    writeRecipes(recipes);
    auto lib = open();
    ASSERT_EQ(lib->problems().size(), 1u);
    EXPECT_NE(lib->problems()[0].find("Square20.svg: the picture \"Square20\" is already given by"), std::string::npos)
        << lib->problems()[0];
    EXPECT_NE(lib->problems()[0].find("textures.json"), std::string::npos);

    const rt::SymbolSize size{120, 80};
    EXPECT_EQ(lib->size("Square20.png"), size);
    const std::uint64_t drawn = pixelHash(*rt::drawTexture(recipeFrom(brushed)));
    for (const char* name : {"Square20", "Square20.png", "Square20.jpg"}) {
        rt::BitmapDataPtr p = lib->picture(name);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(pixelHash(*p), drawn) << name;
    }
    // The SVG that lost the name was not rasterised on the way, and drawing a texture does not
    // count as rasterising.
    EXPECT_EQ(lib->rasterised(), 0u);
}

TEST_F(LibraryTextures, ATextureIsKeptInTheDiskCacheUntilItsRecipeChanges) {
    writeRecipes(brushed);
    // The library is not kept, so the later calls to open() have to find the drawn picture in the
    // cache folder.
    const std::uint64_t drawn = pixelHash(*open()->picture("T"));
    auto rasters = [&] {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(cache))
            if (e.path().extension() == ".raster") out.push_back(e.path());
        return out;
    };
    ASSERT_EQ(rasters().size(), 1u);
    const fs::path raster = rasters()[0];
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1000);

    // Read back, the raster is left as it is; damaged, it is drawn and written again.
    fs::last_write_time(raster, old);
    EXPECT_EQ(pixelHash(*open()->picture("T")), drawn);
    EXPECT_EQ(fs::last_write_time(raster), old);
    {
        // Opening for both reading and writing keeps the contents, where writing alone would empty
        // the file. The length stays the same, so the damage can be noticed only from the
        // contents. The block closes the stream before the library reads the file.
        std::fstream f(raster, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-4, std::ios::end);
        f.write("\x01\x02\x03\x04", 4);
    }
    EXPECT_EQ(pixelHash(*open()->picture("T")), drawn);
    EXPECT_NE(fs::last_write_time(raster), old);

    std::string reseeded = brushed;
    reseeded.replace(reseeded.find("\"seed\": 7"), 9, "\"seed\": 8");
    writeRecipes(reseeded);
    EXPECT_NE(pixelHash(*open()->picture("T")), drawn);
    // The changed recipe gets a raster file of its own, and the earlier one stays beside it.
    EXPECT_EQ(rasters().size(), 2u);
}

// Shapes drawn over a texture come out on top of its noise; editing them draws the texture
// again, and an overlay that does not fit is reported and left off.
TEST_F(LibraryTextures, AnSvgDrawnOverATextureIsPartOfItAndOfItsCacheKey) {
    // The square covers 10 to 30 both ways on a canvas of the texture's size, so pixel (20, 20)
    // lies inside it and (60, 60) outside.
    auto overlay = [&](const std::string& fill) {
        std::ofstream(assets / "art" / "Spots.svg")
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80" viewBox="0 0 120 80">)"
            << R"(<rect x="10" y="10" width="20" height="20" fill=")" << fill << R"("/></svg>)";
    };
    std::string recipes = brushed;
    recipes.insert(recipes.find(R"("noise")"), R"("over": "Spots", )");
    writeRecipes(recipes);
    overlay("#FF0000");
    const std::uint32_t plain = rt::drawTexture(recipeFrom(brushed))->getPixel32(60, 60);
    {
        auto lib = open();
        rt::BitmapDataPtr p = lib->picture("T");
        ASSERT_TRUE(p);
        EXPECT_TRUE(lib->problems().empty()) << lib->problems().front();
        EXPECT_EQ(p->getPixel32(20, 20), 0xFFFF0000u);
        EXPECT_EQ(p->getPixel32(60, 60), plain);
    }
    // Only the SVG changes here, not textures.json. A cache key made from the recipe alone would
    // bring back the red square.
    overlay("#0000FF");
    EXPECT_EQ(open()->picture("T")->getPixel32(20, 20), 0xFF0000FFu);

    recipes.replace(recipes.find("Spots"), 5, "Square20");
    writeRecipes(recipes);
    auto lib = open();
    rt::BitmapDataPtr p = lib->picture("T");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getPixel32(60, 60), plain);
    ASSERT_FALSE(lib->problems().empty());
    EXPECT_NE(lib->problems().back().find("over \"Square20\" is not an SVG picture of the texture's size"),
              std::string::npos)
        << lib->problems().back();
}

} // namespace
