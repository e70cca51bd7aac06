#include "platform/media/Library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <malloc.h>

// Our own art must stay cheap to draw: every shipped SVG passes the library's budget at the
// size the game asks for (which bounds its filter work, so no time is measured here) and
// is drawn once, one file at a time, to see what memory it really takes.

namespace {

namespace fs = std::filesystem;

// Generous: the busiest picture we ship (the 1000 x 600 backdrop) takes about 20 MB.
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

} // namespace
