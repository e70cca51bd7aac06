#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace q2 {

// Where a sprite frame's picture sits in its frame box (the 100 by 100 battle figure) and
// how much of it to copy.
struct SpriteBoundary {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Every frame of one sprite type of an atlas, as extensions put and delete it whole.
struct SpriteTypeBoundaries {
    bool onSheet = false; // the atlas's box frames each frame of its sheet without its own
    std::map<std::pair<int, int>, SpriteBoundary> frames; // (direction, frame) -> its own bounds
};

// The size of a sprite type's frames.
struct SpriteDimensions {
    int width = 0;
    int height = 0;
};

// The sheet frames one animation frame shows, per group of parts.
struct AnimationFrame {
    int body = 0;
    int arms = 0;
    int legs = 0;
    int weapon = 0;
    int shadow = 0;

    // By group name ("body", "arms", "legs", "weapon", "shadow"); 0 for any other name.
    int group(std::string_view name) const;
};

// The animation tables of the battle figure, read from content/animation/ (frames.json,
// boundaries.json; their comments describe the sheet layout). Loaded on first use.
//
// Sprite pictures are library pictures named "Sprite" + atlas + type + "_" + direction +
// "_" + frame + ".png", for example "SpriteHead3_1_12.png" (atlas "Head", sprite type 3,
// direction 1, sheet frame 12). While a picture has no art the transparent fallback draws
// nothing.
class AnimationData {
public:
    // (Re)builds the tables from the shipped content; the problems found (none when well).
    static std::vector<std::string> Initiate();
    // Replaces the tables with those of a directory; each problem names its file and row.
    // Rows that do not read well are left out.
    static std::vector<std::string> load(const std::string& directory);
    static std::string defaultDirectory();

    // The frames of a phase (0 to 4) of an animation type (0 to 7); entry 0 carries no
    // frame, so the frames are 1 to size - 1. Null for a type or phase without frames.
    static const std::vector<AnimationFrame>* phaseFrames(int animationType, int phase);
    // One frame of a phase; null outside 1 to size - 1.
    static const AnimationFrame* fullAnimationTypeFrames(int animationType, int phase, int frame);
    // The attacking frame at which a blow lands or a shot or throw leaves; 0 for an unknown type.
    static int HitFrames(int animationType);
    // The sheet frame of a group in the vehicle-gun pose (phase 5); 0 for an unknown group.
    static int vehicleGunFrame(std::string_view group);

    // Boundaries at [atlas][type][direction][frame]; null where there is no such frame.
    static const SpriteBoundary* spriteBoundaries(std::string_view atlas, int type, int direction, int frame);
    // Puts boundaries at [atlas][type][direction][frame], in place of the atlas's box.
    static void setSpriteBoundaries(std::string_view atlas, int type, int direction, int frame,
                                    const SpriteBoundary& bounds);

    // A sprite type's frames whole; nothing for a type without any. Putting none deletes the
    // type with every direction and frame, including those the atlas's box framed.
    static std::optional<SpriteTypeBoundaries> typeBoundaries(std::string_view atlas, int type);
    static void setTypeBoundaries(std::string_view atlas, int type, const SpriteTypeBoundaries* bounds);
    // (atlas, type) of every type with frames, by atlas name.
    static std::vector<std::pair<std::string, int>> boundedTypes();

    // Dimensions at [atlas][type]; the shipped sheets set none, extensions may.
    static const SpriteDimensions* spriteDimensions(std::string_view atlas, int type);
    static void setSpriteDimensions(std::string_view atlas, int type, const SpriteDimensions* dimensions);
    static std::vector<std::pair<std::string, int>> dimensionedTypes();

    static std::string spriteName(std::string_view atlas, int type, int direction, int frame);

    // Row readers for extensions. Bounds are [x, y, width, height] or {x, y, width, height};
    // a type's frames are {"<direction>": [bounds of frame 1, of frame 2, ...]}, null for a
    // frame without; dimensions are {"width", "height"}.
    static std::optional<SpriteBoundary> parseBoundary(const nlohmann::json& v);
    static std::optional<SpriteTypeBoundaries> parseTypeBoundaries(const nlohmann::json& row, std::string& error);
    static std::optional<SpriteDimensions> parseDimensions(const nlohmann::json& row, std::string& error);
    static constexpr int maxSpriteType = 999;
    static constexpr int maxFrame = 9999;

    AnimationData() = delete;
};

} // namespace q2
