/*
 * Checks the tables behind the figures' animation: which frame numbers each body group shows, and
 * which box each sprite has in its sheet. The first test walks the shipped frame lists and asks
 * for the box of each sprite they lead to; the others probe single lookups and feed the loader
 * broken files. The tables belong to AnimationData and outlive a test, so the tests that change
 * them finish by calling Initiate again.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/AnimationData.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/entities/figures/FigureSprites.h"
#include "platform/display/BitmapData.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

// These sheets are looked up with a frame's body number and the arm sheets with its arms number;
// legs, weapon and shadow have numbers of their own.
const char* const bodyParts[] = {"Head", "Body", "BackHair", "Beard", "ShoulderPlates"};
const char* const armParts[] = {"LeftTopArm", "RightTopArm", "LeftForearm", "RightForearm"};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Every frame the renderer can ask for has boundaries in the sheets of every part it draws.
TEST(AnimationTables, ShippedTablesAreCompleteAndConsistent) {
    // Loading reports its problems as text instead of throwing. The test stops here on any of
    // them, since the lookups below would only repeat the same fault many times.
    const auto problems = AnimationData::Initiate();
    ASSERT_TRUE(problems.empty()) << joined(problems);

    // Expects rather than asserts, so one run lists every missing box. Only sprite type 1 is asked
    // for, and `where` reads type/phase/frame, such as 0/1/3.
    auto expectBounds = [](const char* atlas, int frame, const std::string& where) {
        for (int direction = 0; direction < 4; ++direction)
            EXPECT_NE(AnimationData::spriteBoundaries(atlas, 1, direction, frame), nullptr)
                << atlas << " frame " << frame << " direction " << direction << " for " << where;
    };
    for (int type = 0; type <= 7; ++type)
        for (int phase = 0; phase <= 4; ++phase) {
            const auto* frames = AnimationData::phaseFrames(type, phase);
            ASSERT_NE(frames, nullptr) << type << "/" << phase;
            // Nine entries are the eight walking frames plus entry 0, which holds no frame.
            if (phase == 1) {
                EXPECT_EQ(frames->size(), 9u) << "walking of type " << type;
            }
            // Starts at 1 because entry 0 is only a filler that lets frames count from 1.
            for (int f = 1; f < int(frames->size()); ++f) {
                const AnimationFrame& frame = (*frames)[std::size_t(f)];
                const std::string where = std::to_string(type) + "/" + std::to_string(phase) + "/" + std::to_string(f);
                for (const char* part : bodyParts) expectBounds(part, frame.body, where);
                for (const char* part : armParts) expectBounds(part, frame.arms, where);
                expectBounds("Legs", frame.legs, where);
                expectBounds("Weapon", frame.weapon, where);
                // The backpack has no frame group of its own and moves with the weapon's number.
                expectBounds("BigGunBackpack", frame.weapon, where);
                expectBounds("Shadows", frame.shadow, where);
            }
        }
    EXPECT_EQ(AnimationData::fullAnimationTypeFrames(0, 1, 0), nullptr); // entry 0 carries no frame
    // The walking list ends at index 8, so 9 is the first one past it.
    EXPECT_EQ(AnimationData::fullAnimationTypeFrames(0, 1, 9), nullptr);
    EXPECT_EQ(AnimationData::phaseFrames(8, 0), nullptr);
    EXPECT_EQ(AnimationData::phaseFrames(0, 5), nullptr);
    // An unknown key gives 0, which can't be mistaken for a frame because frames count from 1.
    EXPECT_EQ(AnimationData::vehicleGunFrame("tail"), 0);
    EXPECT_NE(AnimationData::spriteBoundaries("LeftTopArm", 1, 0, AnimationData::vehicleGunFrame("arms")), nullptr);

    // Every weapon picture has a sheet.
    for (int row = 0; row < WeaponsData::Weapons.size(); ++row)
        if (const WeaponData* w = WeaponsData::Weapons[row]; w && w->animatedWeapon > 0) {
            // One box, direction 0 and frame 1, is enough to show that the picture has an entry.
            // Empty rows and weapons without a picture are passed over.
            EXPECT_NE(AnimationData::spriteBoundaries("Weapon", w->animatedWeapon, 0, 1), nullptr) << "weapon " << row;
        }
}

TEST(AnimationTables, BoundariesAndNamesOfSprites) {
    AnimationData::Initiate();
    // The arguments after the atlas are sprite type, direction and frame, in that order.
    const SpriteBoundary* box = AnimationData::spriteBoundaries("Head", 3, 1, 12);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->width, 100);
    // Each lookup from here to the unknown atlas has one bad argument: direction 4 is past 3,
    // frame 0 is below the first, and type 12 is one that Head lacks. The answer must be null each
    // time.
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 3, 4, 12), nullptr);
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 3, 1, 0), nullptr);
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 12, 1, 1), nullptr);
    EXPECT_EQ(AnimationData::spriteBoundaries("Hat", 1, 1, 1), nullptr);

    // Writing to an unknown atlas creates it, along with the levels that lead to type 2, direction
    // 3, frame 5. The box is x, y, width, height, hence y is 2.
    AnimationData::setSpriteBoundaries("Hat", 2, 3, 5, {1, 2, 3, 4});
    const SpriteBoundary* hat = AnimationData::spriteBoundaries("Hat", 2, 3, 5);
    ASSERT_NE(hat, nullptr);
    EXPECT_EQ(hat->y, 2);
    EXPECT_EQ(AnimationData::spriteBoundaries("Hat", 2, 3, 4), nullptr); // made levels hold nothing

    EXPECT_EQ(AnimationData::spriteName("Head", 3, 1, 12), "SpriteHead3_1_12.png");
    const auto missing = FigureSprites::getSprite("Head", 3, 1, 12);
    ASSERT_NE(missing, nullptr); // the transparent fallback while there is no art
    EXPECT_EQ(missing->getPixel32(0, 0), 0u);
    // The Hat box went into tables that the other tests read too, so the shipped ones are loaded
    // again.
    AnimationData::Initiate();
}

TEST(AnimationTables, BadContentNamesFileAndRow) {
    const fs::path dir = fs::path(Q2_TEST_OUT) / "animation-bad";
    fs::create_directories(dir);
    // The stream is a temporary, so the file is closed before load reads it. Phase 0/0 is sound;
    // 0/1 has one frame instead of eight, 0/2 has two body frames against one for the arms, 0/3
    // uses frame 0 and 0/4 has a stray key.
    std::ofstream(dir / "frames.json") << R"({
      "types": {
        "0": {"0": {"body": [1], "arms": [1], "legs": [1], "weapon": [1], "shadow": [1]},
              "1": {"body": [1], "arms": [1], "legs": [1], "weapon": [1], "shadow": [1]},
              "2": {"body": [1, 2], "arms": [1], "legs": [1], "weapon": [1], "shadow": [1]},
              "3": {"body": [0], "arms": [1], "legs": [1], "weapon": [1], "shadow": [1]},
              "4": {"body": [1], "arms": [1], "legs": [1], "weapon": [1], "shadow": [1], "tail": [1]}},
        "9": {}
      },
      "vehicleGun": {"body": 1, "arms": "two", "legs": 1, "weapon": 1, "shadow": 1},
      "extra": 1
    })";
    // Head has a negative width and Body gives bounds for type 2 while declaring one type. Legs is
    // sound: its null stands where frame 1 would have a box of its own.
    std::ofstream(dir / "boundaries.json") << R"({
      "atlases": {
        "Head": {"types": 2, "frames": 3, "box": [0, 0, -1, 10]},
        "Body": {"types": 1, "frames": 3, "box": [0, 0, 10, 10], "bounds": {"2": {"0": [[0, 0, 1, 1]]}}},
        "Legs": {"types": 1, "frames": 2, "box": [0, 0, 10, 10], "bounds": {"1": {"0": [null, [5, 6, 7, 8]]}}}
      }
    })";
    // Messages are searched for one by one, so their order doesn't matter and load may report
    // others as well.
    const std::vector<std::string> expected = {
        "frames.json row extra: unknown key",
        "frames.json row 0/1: walking has 8 frames",
        "frames.json row 0/2: group \"arms\" has another number of frames",
        "frames.json row 0/3: bad frame in group \"body\": 0",
        "frames.json row 0/4: unknown key \"tail\"",
        "frames.json row 9: not an animation type 0 to 7",
        "frames.json row 1: the animation type is missing",
        "frames.json row vehicleGun: bad frame for \"arms\": \"two\"",
        "boundaries.json row Body: bounds for a sprite type outside 1 to types: 2",
        "boundaries.json row Head: bad value for \"box\": [0,0,-1,10] (expected [x, y, width, height] with a size "
        "of 0 or more)",
    };
    const auto problems = AnimationData::load(dir.string());
    for (const std::string& e : expected)
        EXPECT_NE(std::find(problems.begin(), problems.end(), e), problems.end()) << "missing: " << e << "\n"
                                                                                  << joined(problems);
    // Good rows still load.
    EXPECT_NE(AnimationData::phaseFrames(0, 0), nullptr);
    // A phase with a problem is left out as a whole, while its sound neighbour 0/0 is kept.
    EXPECT_EQ(AnimationData::phaseFrames(0, 1), nullptr);
    // Frame 2 is the second entry of the bounds list, [5, 6, 7, 8], so x is 5. Frame 1 is null
    // there and falls back to the atlas box, whose x is 0.
    const SpriteBoundary* legs = AnimationData::spriteBoundaries("Legs", 1, 0, 2);
    ASSERT_NE(legs, nullptr);
    EXPECT_EQ(legs->x, 5);
    EXPECT_EQ(AnimationData::spriteBoundaries("Legs", 1, 0, 1)->x, 0);
    EXPECT_EQ(AnimationData::spriteBoundaries("Head", 1, 0, 1), nullptr);

    fs::remove_all(dir);
    // Puts the shipped tables back for later tests and shows that the bad load left no problems
    // behind.
    EXPECT_TRUE(AnimationData::Initiate().empty());
}

} // namespace
} // namespace q2
