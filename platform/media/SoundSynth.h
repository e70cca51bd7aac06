#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

// A synthesised sound: mono, 16-bit, 44.1 kHz.
struct SoundData {
    static constexpr int sampleRate = 44100;
    std::vector<std::int16_t> samples;
    bool loop = false; // made to repeat: the last sample runs on into the first
};

// Builds sounds from recipes (JSON), so no audio file is ever committed.
//
// {
//   "//": "any comment",
//   "duration": 0.08,     seconds, the length of the result
//   "peak": -6,           dBFS of the loudest sample after mixing, at most -3 (default -6)
//   "loop": false,        the tail is cross-faded into the head so the seam does not click
//   "crossfade": 0.05,    seconds of that cross-fade (default: a quarter of the duration, at most 0.05)
//   "layers": [ {
//     "source": "sine" | "square" | "triangle" | "saw" | "white" | "pink",
//     "frequency": 440, "frequencyEnd": 220, "sweep": "exponential" | "linear",   tones only
//     "seed": 1,                                                                   noise only
//     "start": 0, "duration": ...,   seconds; the layer runs to the end by default
//     "gain": 1,                     relative to the other layers
//     "envelope": { "attack": 0.001, "decay": 0, "sustain": 1, "release": 0.001 },
//     "lowpass": 4000, "highpass": 200, "q": 0.707    cut-offs in Hz
//   } ]
// }
//
// Unknown keys and bad values are errors that name the key. The same recipe always gives
// the same samples.
class SoundSynth {
public:
    static std::shared_ptr<SoundData> fromRecipe(const std::string& json, std::string& error);
};

} // namespace rt
