/*
 * Collects the names of battle sounds into families, fetches each from the shared library, and
 * checks that it exists, is short, has a peak within bounds and differs from the rest of its
 * family.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "IsoEngine/entities/WeaponsData.h"
#include "platform/media/Library.h"
#include "platform/media/SoundSynth.h"

namespace q2 {
namespace {

// Counts from 1, so numbered("SFXFootstep", 8) gives SFXFootstep1 to SFXFootstep8.
std::vector<std::string> numbered(const std::string& stem, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

// Every sound a hand-to-hand battle asks the library for by name, with the weapon rows'
// own hit sounds; a missing or broken recipe would play silence.
TEST(BattleSounds, EveryNameTheFightUsesIsARecipeAndItsVariantsDiffer) {
    std::vector<std::vector<std::string>> families{
        numbered("SFXFootstep", 8),
        numbered("SFXMaleGrunt", 10),
        numbered("SFXFemaleGrunt", 10),
        {"SFXPunchSwoosh", "SFXKnifeSwoosh", "SFXSwordSwoosh", "SFXMeleeSwoosh"},
        {"SFXBodyFall", "SFXAnimalDie"},
        {"SFXReload", "SFXError", "SFXUnload", "SFXDropWeapon"}, // the player's gear orders
    };
    std::set<std::string> weaponSounds;
    // A row or its weapon type may be null, and such rows are skipped. The set drops sounds shared
    // by several weapons, which would otherwise look like copies in the last check.
    for (int row = 0; row < 200; ++row) {
        const WeaponData* weapon = WeaponsData::Weapons[row];
        const WeaponType* kind = weapon ? WeaponsData::WeaponTypes[weapon->type] : nullptr;
        if (kind && kind->category <= 1) weaponSounds.insert(weapon->sound.begin(), weapon->sound.end());
    }
    // An empty set would let the weapon family pass without checking anything.
    ASSERT_FALSE(weaponSounds.empty());
    families.emplace_back(weaponSounds.begin(), weaponSounds.end());

    rt::Library& library = rt::Library::shared();
    for (const auto& family : families) {
        std::set<std::vector<std::int16_t>> distinct;
        for (const std::string& name : family) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(library.hasSound(name));
            const auto sound = library.sound(name);
            ASSERT_TRUE(sound);
            ASSERT_FALSE(sound->samples.empty());
            EXPECT_LT(sound->samples.size(), std::size_t(rt::SoundData::sampleRate)) << "a battle effect is short";
            int peak = 0;
            // Widened to int, so that -32768 gives 32768, which does not fit in 16 bits.
            for (std::int16_t v : sound->samples) peak = std::max(peak, std::abs(int(v)));
            // The bounds come to 23199 and 1638, so a peak from 1639 to 23198 passes.
            EXPECT_LT(peak, int(32767 * 0.708)) << "below -3 dBFS";
            EXPECT_GT(peak, 32767 / 20) << "audible";
            distinct.insert(sound->samples);
        }
        // Sounds are compared by their samples, so two names giving the same data leave the set
        // smaller than the family.
        EXPECT_EQ(distinct.size(), family.size()) << "variants are not copies";
    }
}

} // namespace
} // namespace q2
