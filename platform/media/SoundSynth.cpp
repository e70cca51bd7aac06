/*
 * Turns a JSON recipe into 16-bit mono samples. The parse functions first check the whole recipe
 * and copy it into plain structs, throwing BadRecipe at the first bad value, so rendering starts
 * only with checked numbers. render() then has renderLayer() add each layer into one float buffer:
 * a tone or noise, then filters, then envelope and gain. Last come the loop cross-fade or the end
 * fade, and the scaling that brings the loudest sample to the recipe's peak. No state outlives a
 * call, and noise depends only on its seed.
 */
#include "platform/media/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/serial/JsonReader.h"

namespace rt {

namespace {

using nlohmann::json;

constexpr double rate = SoundData::sampleRate;
constexpr double longestSound = 300; // seconds; five minutes of music is plenty
constexpr std::size_t mostLayers = 64;

enum class Source { Sine, Square, Triangle, Saw, White, Pink };

// Attack, decay and release are seconds; sustain is a level from 0 to 1 that holds from the end of
// the decay.
struct Envelope {
    double attack = 0.001, decay = 0, sustain = 1, release = 0.001;
};

// A cut-off of 0 leaves that filter out. The frequencies and the sweep matter to tones only, the
// seed to noise only.
struct Layer {
    Source source = Source::Sine;
    double frequency = 0, frequencyEnd = 0;
    bool linearSweep = false;
    std::uint64_t seed = 1;
    double start = 0, duration = -1; // -1: to the end
    double gain = 1;
    Envelope envelope;
    double lowpass = 0, highpass = 0, q = std::numbers::sqrt2 / 2;
};

struct Recipe {
    double duration = 0;
    double peak = -6;
    bool loop = false;
    double crossfade = -1;
    std::vector<Layer> layers;
};

// fromRecipe() catches this type and no other, so the parsers test a value's JSON type before they
// convert it.
struct BadRecipe {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw BadRecipe{where + ": " + what}; }

// Both parsers and the envelope call this before any lookup, so later code can rely on having an
// object. A stray key "foo" in the third layer is reported as "layers[2].foo: unknown key".
void onlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> keys) {
    if (!object.is_object()) fail(where.empty() ? "recipe" : where, "must be an object");
    std::set<std::string> allowed(keys.begin(), keys.end());
    allowed.insert("//");
    for (const auto& item : object.items())
        if (!allowed.count(item.key())) fail(where.empty() ? item.key() : where + "." + item.key(), "unknown key");
}

std::string path(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }

// The fallback is returned without a range check, which lets a missing "lowpass" yield 0 for "off"
// although a written one must be at least 1.
double number(const json& object, const std::string& where, const char* key, double fallback, double lo, double hi) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_number()) fail(path(where, key), "must be a number");
    double v = it->get<double>();
    // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(v >= lo && v <= hi)) fail(path(where, key), "must be from " + json(lo).dump() + " to " + json(hi).dump());
    return v;
}

std::string text(const json& object, const std::string& where, const char* key, const std::string& fallback) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_string()) fail(path(where, key), "must be a string");
    return it->get<std::string>();
}

Source parseSource(const std::string& name, const std::string& where) {
    static const std::pair<const char*, Source> names[] = {{"sine", Source::Sine},         {"square", Source::Square},
                                                           {"triangle", Source::Triangle}, {"saw", Source::Saw},
                                                           {"white", Source::White},       {"pink", Source::Pink}};
    for (const auto& [n, s] : names)
        if (name == n) return s;
    fail(where, "unknown source \"" + name + "\"");
}

bool isTone(Source s) { return s != Source::White && s != Source::Pink; }

// `total` is the rendered length in seconds, which for a loop includes the cross-fade tail, so
// layers may reach into that tail.
Layer parseLayer(const json& j, const std::string& where, double total) {
    onlyKeys(j, where,
             {"source", "frequency", "frequencyEnd", "sweep", "seed", "start", "duration", "gain", "envelope",
              "lowpass", "highpass", "q"});
    Layer l;
    if (!j.contains("source")) fail(path(where, "source"), "missing");
    l.source = parseSource(text(j, where, "source", ""), path(where, "source"));
    const double nyquist = rate / 2;
    if (isTone(l.source)) {
        if (!j.contains("frequency")) fail(path(where, "frequency"), "missing");
        // The lower bound of 1 Hz matters to tone(), which divides by this frequency and takes a
        // power of the ratio.
        l.frequency = number(j, where, "frequency", 0, 1, nyquist);
        l.frequencyEnd = number(j, where, "frequencyEnd", l.frequency, 1, nyquist);
        std::string sweep = text(j, where, "sweep", "exponential");
        if (sweep != "exponential" && sweep != "linear") fail(path(where, "sweep"), "unknown sweep \"" + sweep + "\"");
        l.linearSweep = sweep == "linear";
    } else {
        for (const char* key : {"frequency", "frequencyEnd", "sweep"})
            if (j.contains(key)) fail(path(where, key), "only tones have it");
        // Fractions are cut off, so 1.5 gives the same noise as 1. The upper bound is the largest
        // 32-bit value, which a double holds exactly.
        l.seed = std::uint64_t(number(j, where, "seed", 1, 0, 4294967295.0));
    }
    l.start = number(j, where, "start", 0, 0, total);
    // Start plus duration may pass the end of the sound; renderLayer() cuts the layer there.
    l.duration = number(j, where, "duration", total - l.start, 0, total);
    l.gain = number(j, where, "gain", 1, 0, 100);
    if (j.contains("envelope")) {
        const json& e = j["envelope"];
        std::string ew = path(where, "envelope");
        onlyKeys(e, ew, {"attack", "decay", "sustain", "release"});
        l.envelope.attack = number(e, ew, "attack", l.envelope.attack, 0, total);
        l.envelope.decay = number(e, ew, "decay", l.envelope.decay, 0, total);
        l.envelope.sustain = number(e, ew, "sustain", l.envelope.sustain, 0, 1);
        l.envelope.release = number(e, ew, "release", l.envelope.release, 0, total);
    }
    // Staying below half the sample rate (21829.5 Hz at most) keeps sin(w0) in biquad() above
    // zero, and with it the filter's damping.
    l.lowpass = number(j, where, "lowpass", 0, 1, nyquist * 0.99);
    l.highpass = number(j, where, "highpass", 0, 1, nyquist * 0.99);
    l.q = number(j, where, "q", l.q, 0.1, 20);
    return l;
}

Recipe parseRecipe(const json& j) {
    onlyKeys(j, "", {"duration", "peak", "loop", "crossfade", "layers"});
    Recipe r;
    if (!j.contains("duration")) fail("duration", "missing");
    r.duration = number(j, "", "duration", 0, 0.001, longestSound);
    // Effects must stay clear of the top, so two at once do not clip.
    r.peak = number(j, "", "peak", r.peak, -60, -3);
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) fail("loop", "must be true or false");
        r.loop = j["loop"].get<bool>();
    }
    // The default for a 0.08 s loop is 0.02 s, and from 0.2 s upward it is 0.05 s. The value is
    // worked out for one-shot sounds as well but is not used there.
    r.crossfade = number(j, "", "crossfade", std::min(0.05, r.duration / 4), 0, r.duration / 2);
    if (j.contains("crossfade") && !r.loop) fail("crossfade", "only loops have it");
    // A loop is rendered one cross-fade longer; the extra tail is folded into the head.
    double total = r.duration + (r.loop ? r.crossfade : 0);
    // The contains() test has to come first, because operator[] on a const json object must not be
    // given a missing key.
    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
        fail("layers", "must be a list of at least one layer");
    if (j["layers"].size() > mostLayers) fail("layers", "at most " + std::to_string(mostLayers) + " layers");
    for (std::size_t i = 0; i < j["layers"].size(); ++i)
        r.layers.push_back(parseLayer(j["layers"][i], "layers[" + std::to_string(i) + "]", total));
    return r;
}

// Rounds to the nearest sample: 0.08 s is 3528 samples, and the shortest recipe, 0.001 s, is 44,
// so a sound is never empty.
std::size_t samplesOf(double seconds) { return std::size_t(std::floor(seconds * rate + 0.5)); }

// Our own generator for noise: splitmix64, the same on every machine.
struct NoiseSource {
    std::uint64_t state;
    explicit NoiseSource(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    double next() { // [-1, 1)
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits fit a double exactly. Divided by 2^52 they span [0, 2), and taking off 1
        // centres them on zero.
        return double(z >> 11) / double(1ull << 52) - 1.0;
    }
};

// Softens the step of a square or saw wave so it does not alias into a hiss.
double polyBlep(double t, double dt) {
    // t is the phase in [0, 1) and dt the phase step of one sample. The correction runs from -1 at
    // the jump up to 0 one sample later, and from 0 up to 1 over the sample before it. At phase 0
    // a saw thus gives -1 - (-1) = 0, the middle of its drop.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

void tone(const Layer& l, std::vector<float>& out) {
    const std::size_t n = out.size();
    // There are n - 1 steps between n samples, so the last one lands on frequencyEnd. A single
    // sample would otherwise divide by zero.
    const double steps = n > 1 ? double(n - 1) : 1;
    // Stepped per sample rather than computed, so a long track does not pay a pow() each.
    const double add = (l.frequencyEnd - l.frequency) / steps;
    // Equal ratios per sample: halfway from 440 to 220 Hz this sweep is at about 311 Hz, the
    // linear one at 330.
    const double times = std::pow(l.frequencyEnd / l.frequency, 1 / steps);
    double phase = 0, f = l.frequency;
    for (std::size_t i = 0; i < n; ++i, f = l.linearSweep ? f + add : f * times) {
        double dt = f / rate;
        double v = 0;
        switch (l.source) {
        case Source::Sine: v = std::sin(2 * std::numbers::pi * phase); break;
        case Source::Triangle: v = 1 - 4 * std::abs(phase - 0.5); break;
        case Source::Saw: v = 2 * phase - 1 - polyBlep(phase, dt); break;
        case Source::Square:
            v = (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(std::fmod(phase + 0.5, 1.0), dt);
            break;
        default: break;
        }
        out[i] = v;
        phase += dt;
        // polyBlep() and the wave shapes need a phase in [0, 1).
        phase -= std::floor(phase);
    }
}

void noise(const Layer& l, std::vector<float>& out) {
    NoiseSource gen(l.seed);
    // Pink: white noise through three leaky integrators (about -3 dB per octave).
    double b0 = 0, b1 = 0, b2 = 0;
    for (float& v : out) {
        double w = gen.next();
        if (l.source == Source::Pink) {
            // The nearer a factor is to 1, the longer the integrator remembers: the first halves
            // in about 295 samples, the third in little more than one. Their sum can pass 1, which
            // the final scaling in render() absorbs.
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            v = float((b0 + b1 + b2 + w * 0.1848) * 0.25);
        } else {
            v = float(w);
        }
    }
}

// Second-order filter (the usual cookbook biquad).
void biquad(std::vector<float>& x, double cutoff, double q, bool high) {
    // The cut-off as an angle per sample: 4000 Hz is about 0.57 radians.
    double w0 = 2 * std::numbers::pi * cutoff / rate;
    double cw = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    double b0 = high ? (1 + cw) / 2 : (1 - cw) / 2;
    double b1 = high ? -(1 + cw) : 1 - cw;
    double b2 = b0;
    double a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& v : x) {
        double y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        // The input has to be saved before v is overwritten with the output, since the filter
        // works in place.
        x1 = v;
        y2 = y1;
        y1 = y;
        v = float(y);
    }
}

double envelopeAt(const Envelope& e, double t, double length) {
    double v;
    if (t < e.attack) v = t / e.attack;
    else if (t < e.attack + e.decay) v = 1 - (1 - e.sustain) * (t - e.attack) / e.decay;
    else v = e.sustain;
    // The release multiplies the level reached so far, so it still ends at silence when it
    // overlaps the attack or decay.
    if (e.release > 0 && t > length - e.release) v *= std::max(0.0, (length - t) / e.release);
    return v;
}

void renderLayer(const Layer& l, std::vector<float>& mix) {
    // Clamping the start first keeps the unsigned subtraction on the next line from wrapping.
    std::size_t from = std::min(samplesOf(l.start), mix.size());
    std::size_t n = std::min(samplesOf(l.duration), mix.size() - from);
    if (n == 0) return;
    std::vector<float> v(n);
    if (isTone(l.source)) tone(l, v);
    else noise(l, v);
    if (l.highpass > 0) biquad(v, l.highpass, l.q, true);
    if (l.lowpass > 0) biquad(v, l.lowpass, l.q, false);
    // Measured from the clipped sample count, so a layer cut short by the end of the sound still
    // gets its release.
    double length = double(n) / rate;
    for (std::size_t i = 0; i < n; ++i)
        mix[from + i] += float(v[i] * l.gain * envelopeAt(l.envelope, double(i) / rate, length));
}

std::shared_ptr<SoundData> render(const Recipe& r) {
    std::size_t n = samplesOf(r.duration);
    std::size_t fade = r.loop ? std::min(samplesOf(r.crossfade), n / 2) : 0;
    // Floats: a few minutes of music stay a few tens of megabytes while they are mixed.
    std::vector<float> mix(n + fade, 0.0f);
    for (const Layer& l : r.layers) renderLayer(l, mix);

    if (fade > 0) {
        // mix[n] is what would have followed mix[n - 1]. At i = 0 the head is replaced by it
        // entirely, so the repeat continues the wave, and over the fade the head's own sound takes
        // over.
        for (std::size_t i = 0; i < fade; ++i) {
            double k = double(i) / double(fade);
            mix[i] = float(mix[i] * k + mix[n + i] * (1 - k));
        }
        mix.resize(n);
    } else if (!r.loop) {
        // A cut-off layer would end on a step; two milliseconds of fade hide it.
        std::size_t tail = std::min(n, samplesOf(0.002));
        for (std::size_t i = 0; i < tail; ++i) mix[n - 1 - i] *= float(double(i) / double(tail));
    }

    double loudest = 0;
    for (float v : mix) loudest = std::max(loudest, double(std::abs(v)));
    // Aim half a step under the peak so rounding never crosses it.
    double scale = loudest > 0 ? (std::pow(10.0, r.peak / 20) * 32767 - 0.5) / loudest : 0;
    auto out = std::make_shared<SoundData>();
    out->loop = r.loop;
    out->samples.resize(n);
    // floor(x + 0.5) rounds negative values to the nearest step too, where a bare cast would pull
    // them towards zero.
    for (std::size_t i = 0; i < n; ++i) out->samples[i] = std::int16_t(std::floor(mix[i] * scale + 0.5));
    return out;
}

} // namespace

// `error` is written only on failure, together with a null result; on success it keeps what the
// caller had in it.
std::shared_ptr<SoundData> SoundSynth::fromRecipe(const std::string& jsonText, std::string& error) {
    JsonLimits limits;
    limits.allowComments = true;
    auto parsed = parseJson(jsonText, limits);
    if (!parsed) {
        error = parsed.error; // names the line
        return nullptr;
    }
    try {
        return render(parseRecipe(parsed.value));
    } catch (const BadRecipe& bad) {
        error = bad.message;
        return nullptr;
    }
}

} // namespace rt
