#include "../FuzzTarget.h"

#include "Data/AnimationData.h"

namespace {

// The input stands for both files, so a kept reproducer of either replays as that file.
void animation(fuzz::Bytes input) {
    const std::string dir = fuzz::freshScratchDir();
    fuzz::writeFile(dir + "/frames.json", input);
    fuzz::writeFile(dir + "/boundaries.json", input);
    q2::AnimationData::load(dir);
    for (int type = 0; type < 8; ++type)
        for (int phase = 0; phase < 5; ++phase)
            if (const auto* frames = q2::AnimationData::phaseFrames(type, phase))
                q2::AnimationData::fullAnimationTypeFrames(type, phase, int(frames->size()) - 1);
    q2::AnimationData::spriteBoundaries("Body", 1, 1, 1);
}

} // namespace

Q2_FUZZ_TARGET("animation", animation);
