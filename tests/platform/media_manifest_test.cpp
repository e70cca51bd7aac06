#include "media_fixture.h"
#include "platform/media/Library.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A hostile or damaged art/library.json: every entry is bounded before anything is made
// from it, and every failure is a problem naming the file and the key.

namespace {

namespace fs = std::filesystem;

class MediaManifest : public mediafx::LibraryCopy {
protected:
    MediaManifest() : LibraryCopy("media-manifest") {}

    std::unique_ptr<rt::Library> openWith(const std::string& manifest) {
        std::ofstream(assets / "art" / "library.json", std::ios::binary | std::ios::trunc) << manifest;
        return open();
    }
};

std::string allProblems(const rt::Library& lib) {
    std::string all;
    for (const auto& p : lib.problems()) all += p + "\n";
    return all;
}

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::string numbered(const char* prefix, int i, const char* suffix = "") {
    return std::string(prefix).append(std::to_string(i)).append(suffix);
}

TEST_F(MediaManifest, OutOfRangeNumbersAreContentErrorsNamingTheKey) {
    struct Case {
        std::string manifest;
        const char* key; // named in the problem
    } cases[] = {
        {R"({"symbols": {"Teal20": {"size": [1e20, 5]}}})", "symbols.Teal20.size"},
        {R"({"symbols": {"Teal20": {"size": [-1e300, 5]}}})", "symbols.Teal20.size"},
        {R"({"symbols": {"Teal20": {"size": [2147483648, 2147483648]}}})", "symbols.Teal20.size"},
        {R"({"symbols": {"Teal20": {"size": [3000, 3000]}}})", "symbols.Teal20.size"}, // 36 MB of pixels
        {R"({"symbols": {"Teal20": {"size": [1e400, 5]}}})", "symbols.Teal20.size"}, // past a double
        {R"({"symbols": {"Teal20": {"pivot": [1e300, 0]}}})", "symbols.Teal20.pivot"},
        {R"({"placeholders": {"Huge.png": [1e20, 1e20]}})", "placeholders.Huge.png"},
        {R"({"placeholders": {"Huge.png": [5, -1e400]}})", "placeholders.Huge.png"},
        {R"({"clips": {"Run": {"pattern": "Blink{n}", "from": 1e10, "to": 10000000005}}})", "clips.Run"},
        {R"({"clips": {"Run": {"pattern": "Blink{n}", "from": 1.5, "to": 3}}})", "clips.Run"},
        {R"({"clips": {"Run": {"pattern": "Blink{n}", "from": 1, "to": 3, "digits": 1e300}}})", "clips.Run"},
        {R"({"clips": {"Run": {"pattern": "Blink{n}", "from": 1, "to": 1e400}}})", "clips.Run.to"},
        {R"({"clips": {"Run": {"frames": ["Blink1"], "pivot": [0, -1e20]}}})", "clips.Run"},
    };
    for (const Case& c : cases) {
        auto lib = openWith(c.manifest);
        std::string all = allProblems(*lib);
        EXPECT_NE(all.find("library.json: " + std::string(c.key)), std::string::npos) << c.manifest << "\n" << all;
        EXPECT_EQ(lib->size("Teal20"), (rt::SymbolSize{20, 12})) << c.manifest;
        EXPECT_EQ(lib->pivot("Teal20").x, 0) << c.manifest;
        EXPECT_FALSE(lib->has("Huge.png")) << c.manifest;
        EXPECT_FALSE(lib->has("Run")) << c.manifest;
        EXPECT_TRUE(lib->has("Square20.png")) << c.manifest; // the art itself still loads
    }
}

TEST_F(MediaManifest, FrameRangesAreCheckedBeforeTheyAreCounted) {
    // to - from does not fit an int: the old check let four billion frames through.
    const char* ranges[] = {
        R"("from": -2147483648, "to": 2147483647)",
        R"("from": 2147483647, "to": -2147483648)",
        R"("from": 0, "to": 10000)", // one past the frames a clip may have
        R"("from": "one", "to": 3)",
        R"("from": 1, "to": [3])",
        R"("from": 1, "to": 3, "digits": -1)",
    };
    for (const char* range : ranges) {
        // "Bad" comes first: its failure must not take "Good" down with it.
        auto lib = openWith(std::string(R"({"clips": {"Bad": {"pattern": "Blink{n}", )") + range +
                            R"(}, "Good": {"pattern": "Blink{n}", "from": 2, "to": 3}}})");
        EXPECT_TRUE(lib->clip("Bad").empty()) << range;
        EXPECT_NE(allProblems(*lib).find("library.json: clips.Bad"), std::string::npos) << range;
        EXPECT_EQ(lib->clip("Good"), (std::vector<std::string>{"Blink2", "Blink3"})) << range;
    }
}

TEST_F(MediaManifest, WhatAManifestExpandsToIsBounded) {
    // Small text, big expansion: each clip asks for the most frames one may have, none of
    // them real pictures. Once the manifest's frames are spent, the rest is refused.
    std::string clips;
    for (int i = 0; i < 100; ++i)
        clips.append(i ? "," : "")
            .append("\"C" + std::to_string(i))
            .append(R"(": {"pattern": "Missing{n}", "from": 0, "to": 9999})");
    auto lib = openWith(R"({"clips": {)" + clips + "}}");
    std::size_t frames = 0, clipsKept = 0;
    for (int i = 0; i < 100; ++i) {
        auto clip = lib->clip(numbered("C", i));
        frames += clip.size();
        clipsKept += !clip.empty();
    }
    EXPECT_GT(clipsKept, 0u);
    EXPECT_LT(clipsKept, 100u);
    EXPECT_LE(frames, 65536u);
    // One problem per clip, not one per missing frame.
    EXPECT_LE(lib->problems().size(), 101u);
    EXPECT_NE(allProblems(*lib).find("(and 9999 more)"), std::string::npos);

    // A long pattern would make every frame name as long.
    const std::string longName(100000, 'x');
    auto longNames = openWith(R"({"clips": {"Long": {"pattern": ")" + longName + R"({n}", "from": 1, "to": 3}}})");
    EXPECT_TRUE(longNames->clip("Long").empty());
    EXPECT_NE(allProblems(*longNames).find("clips.Long"), std::string::npos);
    auto longFrame = openWith(R"({"clips": {"Long": {"frames": [")" + longName + R"("]}}})");
    EXPECT_TRUE(longFrame->clip("Long").empty());

    std::string placeholders;
    for (int i = 0; i < 5000; ++i)
        placeholders.append(i ? ",\"P" : "\"P").append(std::to_string(i)).append(R"(.png": [8, 8])");
    auto many = openWith(R"({"placeholders": {)" + placeholders + "}}");
    int kept = 0;
    for (int i = 0; i < 5000; ++i) kept += many->has(numbered("P", i, ".png"));
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 4096);
    EXPECT_NE(allProblems(*many).find("library.json: placeholders"), std::string::npos);
}

TEST_F(MediaManifest, DeepNestingIsRefusedWhenItIsRead) {
    for (const std::string& deep : {
             R"({"clips": {"Deep": {"frames": )" + repeat("[", 200000) + repeat("]", 200000) + "}}}",
             R"({"symbols": )" + repeat(R"({"a": )", 100000) + "1" + repeat("}", 100000) + "}",
         }) {
        auto lib = openWith(deep);
        ASSERT_EQ(lib->problems().size(), 1u) << allProblems(*lib);
        EXPECT_NE(lib->problems()[0].find("library.json: line 1: nested deeper than"), std::string::npos)
            << lib->problems()[0];
        EXPECT_TRUE(lib->has("Square20.png"));
    }
}

} // namespace
