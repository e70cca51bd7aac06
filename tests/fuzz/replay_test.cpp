// Every input that once broke a loader is kept under regressions/<target>/ and fed to its
// target again here, so a fault that returns shows in the normal test run (and under the
// sanitizers in make asan) without clang or libFuzzer.

#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;

const fs::path regressions = fs::path(Q2_ROOT_DIR) / "tests" / "fuzz" / "regressions";

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> inputs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(regressions / target, ec))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> targetNames() {
    std::vector<std::string> names;
    for (const auto& [name, target] : fuzz::targets()) names.push_back(name);
    return names;
}

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, EveryKeptInputLoadsWithoutFault) {
    const fuzz::Target target = fuzz::targets().at(GetParam());
    for (const fs::path& file : inputsOf(GetParam())) {
        // Named before it runs: a crash takes the test binary down with it.
        std::fprintf(stderr, "replay %s\n", file.string().c_str());
        const std::vector<std::uint8_t> bytes = bytesOf(file);
        target(fuzz::Bytes(bytes.data(), bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(targetNames()),
                         [](const auto& info) { return info.param; });

TEST(ReplayFolders, EachTargetHasOneAndEachNamesATarget) {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(regressions))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    const std::vector<std::string> names = targetNames();
    EXPECT_EQ(folders, std::set<std::string>(names.begin(), names.end()));
}

} // namespace
