#include "platform/media/Library.h"
#include "platform/peak_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <malloc.h>
#include <set>

// Our own art must stay cheap to draw: every shipped SVG passes the library's budget at the
// size the game asks for (which bounds its filter work, so no time is measured here) and
// is drawn once, one file at a time, to see what memory it really takes. A stricter cost
// model keeps each picture within a frame's worth of drawing.

namespace {

namespace fs = std::filesystem;

// Generous: the busiest picture we ship (the 350 x 440 calculator) takes about 4 MB.
constexpr long perFileKiB = 128 * 1024;

using peakmem::resetPeak;
using peakmem::statusKiB;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ArtBudget, EveryShippedSvgDrawsWithinItsBudgetAtTheSizeTheGameAsksFor) {
    const fs::path assets = fs::path(Q2_ROOT_DIR) / "assets";
    rt::Library library(assets.string(), "");
    ASSERT_TRUE(library.problems().empty()) << library.problems().front();

    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(assets / "art"))
        if (e.path().extension() == ".svg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 100u);

#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator holds on to freed memory: resident size says nothing here.
    const bool measure = false;
#else
    const bool measure = resetPeak() && statusKiB("VmHWM:") > 0;
#endif
    long worstKiB = 0;
    std::string worstFile;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const rt::SymbolSize size = library.size(file.stem().string());
        std::string bytes = bytesOf(file), error;
        EXPECT_EQ(rt::Library::svgBudgetProblem(bytes, size), "") << name;

        malloc_trim(0); // so memory kept from the last file is not quietly reused
        const bool measured = measure && resetPeak();
        const long before = statusKiB("VmRSS:");
        rt::BitmapDataPtr picture = rt::Library::drawSvg(bytes, size, error);
        const long used = statusKiB("VmHWM:") - before;
        ASSERT_TRUE(picture) << name << ": " << error;
        EXPECT_EQ(picture->width(), size.width) << name;
        if (!measured) continue;
        EXPECT_LE(used, perFileKiB) << name << " took " << used / 1024 << " MB";
        if (used > worstKiB) worstKiB = used, worstFile = name;
    }
    if (measure)
        std::printf("art: %zu SVG files, the most memory %ld MB (%s)\n", files.size(), worstKiB / 1024,
                    worstFile.c_str());
}

// Art drawn before this model came, still over it; a picture made cheaper leaves the list.
std::set<std::string> stillOverBudget() {
    std::ifstream in(fs::path(Q2_ROOT_DIR) / "tests" / "platform" / "art_over_budget.txt");
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

// Every picture the game can draw, at the size it asks for, is estimated within the budget
// by the library's cost model (bench_art --svgs shows the model beside measured times).
TEST(ArtBudget, EveryShippedSvgIsEstimatedToDrawWithinTwentyMilliseconds) {
    const fs::path assets = fs::path(Q2_ROOT_DIR) / "assets";
    rt::Library library(assets.string(), "");
    const std::set<std::string> listed = stillOverBudget();
    std::set<std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(assets / "art")) {
        if (e.path().extension() != ".svg") continue;
        const std::string name = e.path().filename().string();
        const rt::SymbolSize size = library.size(e.path().stem().string());
        ASSERT_GT(size.width, 0) << name << " is not a picture the library knows";
        const double ms = rt::Library::svgCostMs(bytesOf(e.path()), size);
        ASSERT_GE(ms, 0) << name;
        seen.insert(name);
        if (listed.count(name))
            EXPECT_GT(ms, rt::Library::artBudgetMs) << name << " is within the budget now: take it off the list";
        else EXPECT_LE(ms, rt::Library::artBudgetMs) << name << " is estimated at " << ms << " ms";
    }
    for (const std::string& name : listed) EXPECT_TRUE(seen.count(name)) << name << " is listed but not shipped";
}

// The model charges what librsvg spends: each octave of noise over the pixels it is computed
// for, every blur (a fine one too) over the region it blurs, each use of a filter or mask,
// and each shape of a clipped group.
TEST(ArtBudget, TheCostModelChargesWhatLibrsvgSpends) {
    const std::string head =
        R"x(<svg xmlns="http://www.w3.org/2000/svg" width="500" height="500" viewBox="0 0 250 250"><defs>)x";
    auto cost = [&](const std::string& defs, const std::string& body) {
        return rt::Library::svgCostMs(head + defs + "</defs>" + body + "</svg>", {});
    };
    const std::string rect = R"x(<rect width="250" height="250" filter="url(#f)"/>)x";
    auto filter = [](const std::string& primitive) { return R"x(<filter id="f">)x" + primitive + "</filter>"; };
    const double plain = cost("", R"x(<rect width="250" height="250"/>)x");
    auto extra = [&](const std::string& defs, const std::string& body) { return cost(defs, body) - plain; };

    const double noise1 = extra(filter(R"x(<feTurbulence numOctaves="1"/>)x"), rect);
    const double noise2 = extra(filter(R"x(<feTurbulence numOctaves="2"/>)x"), rect);
    const double tiled =
        extra(filter(R"x(<feTurbulence numOctaves="2" x="0" y="0" width="32" height="32"/><feTile/>)x"), rect);
    EXPECT_GT(noise2, 1.8 * noise1);
    EXPECT_LT(tiled, noise2 / 5) << "a noise tile is computed for its own pixels only";

    const double fine = extra(filter(R"x(<feGaussianBlur stdDeviation="0.8"/>)x"), rect);
    const double wide = extra(filter(R"x(<feGaussianBlur stdDeviation="6"/>)x"), rect);
    EXPECT_GT(fine, 1) << "a blur under 2 px is not free";
    EXPECT_NEAR(fine, wide, 0.01);

    // A blurred small ellipse costs its box, two far apart in one group the box around both.
    const std::string blur = filter(R"x(<feGaussianBlur stdDeviation="3"/>)x");
    const double one = extra(blur, R"x(<ellipse cx="30" cy="30" rx="10" ry="10" filter="url(#f)"/>)x");
    const double apart = extra(blur, R"x(<g filter="url(#f)"><ellipse cx="30" cy="30" rx="10" ry="10"/>)x"
                                     R"x(<ellipse cx="220" cy="220" rx="10" ry="10"/></g>)x");
    EXPECT_LT(one, fine / 10);
    EXPECT_GT(apart, 20 * one);
    // A rotated ellipse is charged around where it lands, not over the whole picture.
    const double rotated =
        extra(blur, R"x(<ellipse cx="30" cy="30" rx="10" ry="4" transform="rotate(45 30 30)" filter="url(#f)"/>)x");
    EXPECT_LT(rotated, 2 * one);
    // Relative path data is bounded where it lands, as its absolute form is.
    auto path = [&](const std::string& d) { return extra(blur, R"x(<path d=")x" + d + R"x(" filter="url(#f)"/>)x"); };
    const double absolute = path("M30,30 L35,35 45,33 H49 V36 C50,37 51,38 52,39 Z M20,30 L21,31");
    EXPECT_LT(absolute, fine / 10);
    EXPECT_NEAR(path("m30,30 l5,5 10-2 h4 v3 c1,1 2,2 3,3 z m-10,0 l1,1"), absolute, 0.005);
    EXPECT_NEAR(path("m30,30 5,5 L45,33 h4 V36 c1,1 2,2 3,3 Z m-10,0 1,1"), absolute, 0.005);

    std::string strands;
    for (int i = 0; i < 200; ++i) strands += R"x(<path d="M10,10 L20,20" stroke="blue"/>)x";
    const std::string clip = R"x(<clipPath id="c"><rect width="100" height="100"/></clipPath>)x";
    const double free = cost(clip, "<g>" + strands + "</g>");
    const double clipped = cost(clip, R"x(<g clip-path="url(#c)">)x" + strands + "</g>");
    EXPECT_GT(clipped, free + 200 * 0.02) << "each shape of a clipped group is clipped on its own";
    const double masked = cost(R"x(<mask id="m"><rect width="100" height="100" fill="white"/></mask>)x",
                               R"x(<g mask="url(#m)">)x" + strands + "</g>");
    EXPECT_LT(masked, clipped) << "a mask is applied once to the group";

    EXPECT_EQ(rt::Library::svgCostMs("<svg", {}), -1);
    EXPECT_EQ(rt::Library::svgCostMs(R"x(<svg xmlns="http://www.w3.org/2000/svg"/>)x", {}), -1);
}

} // namespace
