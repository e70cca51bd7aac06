/*
 * Builds sounds from JSON recipes with SoundSynth::fromRecipe and measures the samples instead of
 * comparing them with stored audio. Pitch is read from sign changes, the balance of highs and lows
 * from roughness, and loudness over time from peakIn. Times become sample positions at 44100
 * samples per second. Most of the measures are ratios or counts, so they hold whatever level the
 * finished sound is scaled to.
 */
#include "platform/media/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using rt::SoundData;
using rt::SoundSynth;

// About 23197, the ceiling for a 16-bit sample.
const double minus3dB = 32767 * std::pow(10.0, -3.0 / 20);

std::shared_ptr<SoundData> synth(const std::string& recipe) {
    std::string error;
    auto s = SoundSynth::fromRecipe(recipe, error);
    EXPECT_TRUE(s) << error << "\n" << recipe;
    return s;
}

int peakOf(const SoundData& s) {
    int peak = 0;
    for (auto v : s.samples) peak = std::max(peak, std::abs(int(v)));
    return peak;
}

// Compares each sample from from + 1 up to, but not including, to with the one before it. Zero
// counts as positive, so touching zero from above and going back up is no change. The caller keeps
// to within the number of samples.
int signChanges(const SoundData& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s.samples[i - 1] < 0) != (s.samples[i] < 0);
    return n;
}

// Mean squared step between neighbours over mean square: about 2 for white noise, small
// when the highs are gone, larger when the lows are.
double roughness(const SoundData& s) {
    // In white noise neighbours are unrelated, so the mean square of their difference is the sum
    // of both mean squares, which gives 2. Samples that follow each other closely bring it towards
    // 0, and samples that flip sign each time bring it towards 4.
    double steps = 0, power = 0;
    for (std::size_t i = 1; i < s.samples.size(); ++i) {
        double d = double(s.samples[i]) - s.samples[i - 1];
        steps += d * d;
        power += double(s.samples[i]) * s.samples[i];
    }
    return steps / power;
}

// Takes from and to in seconds and stops at the last sample if to lies beyond the end.
double peakIn(const SoundData& s, double from, double to) {
    int peak = 0;
    for (std::size_t i = std::size_t(from * 44100); i < std::size_t(to * 44100) && i < s.samples.size(); ++i)
        peak = std::max(peak, std::abs(int(s.samples[i])));
    return peak;
}

// Every recipe the game ships: it builds, stays under -3 dBFS without being silent,
// has the length its recipe gives, and comes out the same each time.
TEST(MediaSynth, ShippedRecipesAreLoudEnoughUnderTheCeilingOfTheirLengthAndRepeatable) {
    fs::path dir = fs::path(Q2_ROOT_DIR) / "assets" / "sounds";
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        names.push_back(entry.path().stem().string());
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        SCOPED_TRACE(entry.path().string());
        std::string error;
        auto a = SoundSynth::fromRecipe(text.str(), error);
        ASSERT_TRUE(a) << error;
        auto b = SoundSynth::fromRecipe(text.str(), error);
        // The last argument lets the parser skip comments, so a recipe that holds them can still
        // be read here.
        double duration = nlohmann::json::parse(text.str(), nullptr, true, true)["duration"].get<double>();
        // Rounds to the nearest sample: 0.0123 seconds is 542.43 samples and gives 542.
        EXPECT_EQ(a->samples.size(), std::size_t(std::floor(duration * 44100 + 0.5)));
        EXPECT_LE(peakOf(*a), minus3dB);
        EXPECT_GT(peakOf(*a), 32767 * 0.1);
        EXPECT_EQ(a->samples, b->samples);
    }
    // Guards the loop above, which would pass without checking anything if the folder held no
    // recipes.
    for (const char* needed : {"SFXClick", "SFXSwitch", "SFXTapeButton", "SFXSlideButton"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
}

TEST(MediaSynth, EachWaveRunsAtItsFrequency) {
    // 441 Hz for one second crosses zero twice per period.
    for (const char* wave : {"sine", "square", "triangle", "saw"}) {
        auto s = synth(std::string(R"({"duration": 1, "layers": [{"source": ")") + wave + R"(", "frequency": 441}]})");
        EXPECT_NEAR(signChanges(*s, 0, s->samples.size()), 882, 3) << wave;
    }
}

TEST(MediaSynth, SweepsMoveFromTheStartFrequencyToTheEndAlongTheirCurve) {
    // 200 to 2000 Hz over a second; crossings in the first and the last tenth are twice
    // the mean frequency there over a tenth of a second.
    struct Case {
        const char* sweep;
        int first, last;
    } cases[] = {{"linear", 58, 382}, {"exponential", 45, 357}};
    // The linear sweep goes from 200 to 380 Hz in its first tenth, a mean of 290, which makes 29
    // periods and 58 crossings; the last tenth averages 1910 Hz and gives 382. The exponential one
    // follows 200 times 10 to the power t, which averages about 225 Hz at first and 1786 Hz at the
    // end.
    for (const Case& c : cases) {
        auto s = synth(std::string(R"({"duration": 1, "layers": [{"source": "sine", "frequency": 200,
            "frequencyEnd": 2000, "sweep": ")") +
                       c.sweep + R"("}]})");
        EXPECT_NEAR(signChanges(*s, 0, 4410), c.first, 3) << c.sweep;
        EXPECT_NEAR(signChanges(*s, s->samples.size() - 4410, s->samples.size()), c.last, 3) << c.sweep;
    }
}

TEST(MediaSynth, NoiseFollowsItsSeedAndFiltersTakeAwayTheRightEnd) {
    auto white = synth(R"({"duration": 0.5, "layers": [{"source": "white", "seed": 5}]})");
    auto same = synth(R"({"duration": 0.5, "layers": [{"source": "white", "seed": 5}]})");
    auto other = synth(R"({"duration": 0.5, "layers": [{"source": "white", "seed": 6}]})");
    EXPECT_EQ(white->samples, same->samples);
    EXPECT_NE(white->samples, other->samples);

    auto low = synth(R"({"duration": 0.5, "layers": [{"source": "white", "lowpass": 800}]})");
    auto high = synth(R"({"duration": 0.5, "layers": [{"source": "white", "highpass": 8000}]})");
    auto pink = synth(R"({"duration": 0.5, "layers": [{"source": "pink"}]})");
    // 2 is the reference for the three checks below: a lowpass and pink noise have to fall under
    // it, a highpass has to rise above it.
    EXPECT_NEAR(roughness(*white), 2, 0.2);
    EXPECT_LT(roughness(*low), 0.1);
    EXPECT_GT(roughness(*high), 2.6);
    EXPECT_LT(roughness(*pink), 1);
}

TEST(MediaSynth, EnvelopeAndStartShapeALayer) {
    auto s = synth(R"({"duration": 0.6, "layers": [{"source": "sine", "frequency": 1000, "start": 0.1,
        "duration": 0.4, "envelope": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.1}}]})");
    // The attack ends at 0.2 s, so this window holds the full level that the others are divided
    // by. At 0.13 s the rise has reached 0.3, and at 0.49 s the release has a tenth of the
    // sustained 0.5 left, hence the limit of 0.06.
    double top = peakIn(*s, 0.19, 0.21);
    EXPECT_EQ(peakIn(*s, 0, 0.099), 0); // nothing before the layer starts
    EXPECT_NEAR(peakIn(*s, 0.1, 0.13) / top, 0.3, 0.05); // still rising
    EXPECT_NEAR(peakIn(*s, 0.31, 0.39) / top, 0.5, 0.03); // sustained
    EXPECT_LT(peakIn(*s, 0.49, 0.5) / top, 0.06); // released
    EXPECT_EQ(peakIn(*s, 0.501, 0.6), 0); // and over
}

// Attack and release are 0 in this recipe, because an envelope that faded both ends to silence
// would hide a jump at the seam.
TEST(MediaSynth, ALoopRunsOnIntoItsStartWithoutAStep) {
    // 441.5 Hz leaves three quarters of a period at the end of half a second; cut plainly, the
    // seam would jump.
    auto s = synth(R"({"duration": 0.5, "loop": true, "layers": [{"source": "sine", "frequency": 441.5,
        "envelope": {"attack": 0, "release": 0}}]})");
    // Half a second at 44100, so blending the end into the start must not change the length.
    ASSERT_EQ(s->samples.size(), 22050u);
    EXPECT_TRUE(s->loop);
    int largestStep = 0;
    for (std::size_t i = 1; i < s->samples.size(); ++i)
        largestStep = std::max(largestStep, std::abs(s->samples[i] - s->samples[i - 1]));
    EXPECT_LE(std::abs(s->samples.front() - s->samples.back()), largestStep);
    // The first 0.005 s hold 220 samples, a little over two periods, enough to meet the wave's
    // full height.
    EXPECT_GT(peakIn(*s, 0, 0.005), 0.5 * peakOf(*s)); // the head is not simply faded out
}

TEST(MediaSynth, BadRecipesAreRefusedNamingTheKey) {
    const std::string tone = R"({"source": "sine", "frequency": 440})";
    // Around the fault a recipe is kept valid, so the named key can be the only cause. A crossfade
    // is refused without a loop, and 30000 Hz lies above 22050, half the sample rate. Layers are
    // numbered from 0, so the fault after a good tone is in layers[1]. The last case nests 200,000
    // arrays, which has to end in an error and not exhaust the stack.
    struct Case {
        std::string recipe, named;
    } cases[] = {
        {R"({"layers": [)" + tone + "]}", "duration"},
        {R"({"duration": 0.1, "volume": 1, "layers": [)" + tone + "]}", "volume: unknown key"},
        {R"({"duration": 0.1, "peak": -1, "layers": [)" + tone + "]}", "peak"},
        {R"({"duration": 301, "layers": [)" + tone + "]}", "duration"},
        {R"({"duration": 0.1, "layers": []})", "layers"},
        {R"({"duration": 0.1, "crossfade": 0.01, "layers": [)" + tone + "]}", "crossfade"},
        {R"({"duration": 0.1, "layers": [{"source": "sawtooth", "frequency": 440}]})", "layers[0].source"},
        {R"({"duration": 0.1, "layers": [{"source": "sine"}]})", "layers[0].frequency"},
        {R"({"duration": 0.1, "layers": [{"source": "white", "frequency": 440}]})", "layers[0].frequency"},
        {R"({"duration": 0.1, "layers": [{"source": "sine", "frequency": 30000}]})", "layers[0].frequency"},
        {R"({"duration": 0.1, "layers": [)" + tone + R"(, {"source": "pink", "envelope": {"hold": 1}}]})",
         "layers[1].envelope.hold"},
        {R"({"duration": 0.1, "layers": [{"source": "sine", "frequency": "high"}]})", "layers[0].frequency"},
        {"{\"duration\": 0.1,\n \"layers\": [}", "line 2"},
        {R"({"duration": 0.1, "layers": [)" + std::string(200000, '[') + std::string(200000, ']') + "]}",
         "nested deeper"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(SoundSynth::fromRecipe(c.recipe, error)) << c.recipe;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.recipe << " -> " << error;
    }
}

} // namespace
