#include "../FuzzTarget.h"

#include "Data/AnimationData.h"

namespace {

// The first byte picks the file (even: frames, odd: boundaries), the rest is its text.
void animation(fuzz::Bytes input) {
    if (input.empty()) return;
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + (input[0] % 2 ? "/boundaries.json" : "/frames.json"), input.subspan(1));
    q2::AnimationData::load(dir);
    for (int type = 0; type < 8; ++type)
        for (int phase = 0; phase < 5; ++phase)
            if (const auto* frames = q2::AnimationData::phaseFrames(type, phase))
                q2::AnimationData::fullAnimationTypeFrames(type, phase, int(frames->size()) - 1);
    q2::AnimationData::spriteBoundaries("Body", 1, 1, 1);
}

} // namespace

Q2_FUZZ_TARGET("animation", animation);
