#pragma once

#include "platform/display/BitmapData.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Textures made from seeded noise by our own code rather than by librsvg's turbulence: the
// panels' leather and brass cost a few milliseconds this way instead of a quarter second
// each. The same recipe gives the same pixels on every machine: the noise takes nothing
// from the standard library's random numbers or trigonometry.
//
// A recipe (one entry of assets/art/textures.json):
//   "size":   [width, height] in pixels
//   "noise":  named fields, each {"frequency": [fx, fy] in cycles a pixel, "octaves": n,
//             "seed": s}: fractal gradient noise from 0 to 1, about 0.5 on average
//   "tone":   {field: weight, ...}, their weighted sum t
//   "colour": {"base": [r, g, b], "range": [r, g, b]}: each pixel is base + range * t
//   "relief": optional {"height": {field: weight, ...}, "depth": d, "azimuth": degrees,
//             "elevation": degrees, "gain": g}: the height field is lit by a distant
//             light, and the colour multiplied by gain times the light it catches
//   "tile":   optional true: the texture wraps at its edges, so copies laid side by side
//             meet without a seam (each field's frequencies are rounded to a whole number
//             of cycles across the picture)
//   "over":   optional name of an SVG picture of the same size, drawn over the texture by
//             the library (features that noise cannot give, at the cost of plain shapes)
struct NoiseField {
    double frequencyX = 0, frequencyY = 0;
    int octaves = 1;
    std::uint32_t seed = 0;
};

struct TextureRecipe {
    int width = 0, height = 0;
    std::map<std::string, NoiseField> noise;
    std::vector<std::pair<std::string, double>> tone;
    double base[3] = {0, 0, 0}, range[3] = {0, 0, 0};
    bool relief = false;
    std::vector<std::pair<std::string, double>> bumps; // the relief's height field
    double depth = 1, azimuth = 0, elevation = 90, gain = 1;
    bool tile = false;
    std::string over;
};

// The recipes of a textures file by picture name; every bad entry adds a problem naming
// `file` and the entry, and is left out.
std::map<std::string, TextureRecipe> readTextureRecipes(std::string_view text, const std::string& file,
                                                        std::vector<std::string>& problems);

// The texture at the recipe's size, or at `width` x `height` when they are given (the
// noise keeps its grain: frequencies are in cycles a pixel). Opaque.
BitmapDataPtr drawTexture(const TextureRecipe& recipe, int width = 0, int height = 0);

} // namespace rt
