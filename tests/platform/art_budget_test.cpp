#include "platform/media/Library.h"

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
#include <regex>
#include <set>

// Our own art must stay cheap to draw: every shipped SVG passes the library's budget at the
// size the game asks for (which bounds its filter work, so no time is measured here) and
// is drawn once, one file at a time, to see what memory it really takes. A stricter cost
// model keeps each picture within a frame's worth of drawing.

namespace {

namespace fs = std::filesystem;

// Generous: the busiest picture we ship (the 350 x 440 calculator) takes about 4 MB.
constexpr long perFileKiB = 128 * 1024;

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// Sets the peak resident size back to the current one; false where the kernel cannot.
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    return static_cast<bool>(clear << "5" << std::flush);
}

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

// What librsvg takes to draw a picture, in milliseconds, read from the SVG text alone:
// fitted to its times on this game's art (bench_art and tools/svg_timing.sh give the real
// ones). A filter is counted over its region when the file gives it in pixels, else over
// the whole picture; blurs of small regions cost next to nothing, which the text cannot
// tell, so blurs count only by their passes.
struct CostModel {
    static constexpr double perPicture = 0.1, perElement = 0.01, perPathByte = 1e-4, perPixel = 1.2e-5;
    // Per pixel of a filter's region, for each use of the filter.
    static constexpr double turbulence = 2.4e-5, morphologyTap = 3e-5, blurPass = 7e-6, displacement = 1.1e-3,
                            lighting = 2e-5;
};

std::pair<double, double> numbers(const std::string& v, double fallback) {
    std::istringstream in(std::regex_replace(v, std::regex(","), " "));
    double a = fallback, b;
    in >> a;
    if (!(in >> b)) b = a;
    return {a, b};
}

double costMs(const std::string& text) {
    static const std::regex tagRe(R"re(<(/?)([A-Za-z][\w:.-]*)((?:\s+[\w:.-]+\s*=\s*"[^"]*")*)\s*/?>)re");
    static const std::regex attrRe(R"re(([\w:.-]+)\s*=\s*"([^"]*)")re");
    struct Filter {
        double region = -1, perPixel = 0;
    };
    std::map<std::string, Filter> filters;
    std::vector<std::string> uses;
    Filter* in = nullptr;
    double width = 0, height = 0, sx = 1, sy = 1, cost = CostModel::perPicture;
    for (std::sregex_iterator it(text.begin(), text.end(), tagRe), end; it != end; ++it) {
        std::string name = (*it)[2];
        if ((*it)[1].length()) {
            if (name == "filter") in = nullptr;
            continue;
        }
        std::map<std::string, std::string> a;
        const std::string attrs = (*it)[3];
        for (std::sregex_iterator at(attrs.begin(), attrs.end(), attrRe); at != end; ++at) a[(*at)[1]] = (*at)[2];
        cost += CostModel::perElement + CostModel::perPathByte * double(a["d"].size());
        if (name == "svg" && width == 0) {
            width = std::atof(a["width"].c_str()), height = std::atof(a["height"].c_str());
            std::istringstream box(a["viewBox"]);
            double x, y, w, h;
            if (box >> x >> y >> w >> h && w > 0 && h > 0) sx = width / w, sy = height / h;
        }
        if (a["filter"].rfind("url(#", 0) == 0) uses.push_back(a["filter"].substr(5, a["filter"].size() - 6));
        if (name == "filter") {
            in = &filters[a["id"]];
            if (a["filterUnits"] == "userSpaceOnUse" && a.count("width") && a.count("height") &&
                a["width"].find('%') == std::string::npos && a["height"].find('%') == std::string::npos)
                in->region = std::atof(a["width"].c_str()) * sx * std::atof(a["height"].c_str()) * sy;
            if (it->str().ends_with("/>")) in = nullptr;
        } else if (in && name == "feTurbulence") {
            in->perPixel += CostModel::turbulence;
        } else if (in && name == "feMorphology") {
            auto [rx, ry] = numbers(a["radius"], 0);
            in->perPixel += CostModel::morphologyTap * (2 * rx + 1) * (2 * ry + 1);
        } else if (in && name == "feGaussianBlur") {
            auto [dx, dy] = numbers(a["stdDeviation"], 0);
            in->perPixel += CostModel::blurPass * ((dx >= 2) + (dy >= 2));
        } else if (in && name == "feDisplacementMap") {
            in->perPixel += CostModel::displacement;
        } else if (in && (name == "feDiffuseLighting" || name == "feSpecularLighting")) {
            in->perPixel += CostModel::lighting;
        }
    }
    const double pixels = width * height;
    cost += CostModel::perPixel * pixels;
    for (const std::string& id : uses) {
        auto f = filters.find(id);
        if (f != filters.end())
            cost += f->second.perPixel * (f->second.region >= 0 ? std::min(f->second.region, pixels) : pixels);
    }
    return cost;
}

// Art drawn before this model came, still over it; a picture made cheaper leaves the list.
std::set<std::string> stillOverBudget() {
    std::ifstream in(fs::path(Q2_ROOT_DIR) / "tests" / "platform" / "art_over_budget.txt");
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.insert(line);
    return names;
}

TEST(ArtBudget, EveryShippedSvgIsEstimatedToDrawWithinTwentyMilliseconds) {
    constexpr double budgetMs = 20;
    const std::set<std::string> listed = stillOverBudget();
    std::set<std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(Q2_ROOT_DIR) / "assets" / "art")) {
        if (e.path().extension() != ".svg") continue;
        const std::string name = e.path().filename().string();
        const double ms = costMs(bytesOf(e.path()));
        seen.insert(name);
        if (listed.count(name)) EXPECT_GT(ms, budgetMs) << name << " is within the budget now: take it off the list";
        else EXPECT_LE(ms, budgetMs) << name << " is estimated at " << ms << " ms";
    }
    for (const std::string& name : listed) EXPECT_TRUE(seen.count(name)) << name << " is listed but not shipped";
}

// The model reads what drives the cost: a filter's region, its kernel and its uses.
TEST(ArtBudget, TheCostModelFollowsFilterRegionsKernelsAndUses) {
    const std::string head =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="500" height="500" viewBox="0 0 250 250">)";
    auto picture = [&](const std::string& filter, int uses) {
        std::string s = head + "<defs>" + filter + "</defs>";
        for (int i = 0; i < uses; ++i) s += R"x(<rect width="10" height="10" filter="url(#f)"/>)x";
        return costMs(s + "</svg>");
    };
    const double plain = costMs(head + "</svg>"), pixels = 500 * 500;
    const char* morph = R"(<filter id="f"><feMorphology radius="3"/></filter>)";
    EXPECT_NEAR(picture(morph, 1) - plain, CostModel::morphologyTap * 49 * pixels, 0.1);
    EXPECT_NEAR(picture(morph, 2) - plain, 2 * CostModel::morphologyTap * 49 * pixels, 0.1);
    // A region of 100 x 50 user units is 200 x 100 pixels here.
    EXPECT_NEAR(picture(R"(<filter id="f" filterUnits="userSpaceOnUse" x="0" y="0" width="100" height="50">)"
                        R"(<feMorphology radius="3 0"/></filter>)",
                        1) -
                    plain,
                CostModel::morphologyTap * 7 * 200 * 100, 0.1);
    EXPECT_NEAR(picture(R"(<filter id="f"><feGaussianBlur stdDeviation="1 4"/></filter>)", 1) - plain,
                CostModel::blurPass * pixels, 0.1);
    EXPECT_NEAR(picture(R"(<filter id="f"><feMorphology radius="3"/></filter>)", 0) - plain, 0, 0.1);
}

} // namespace
