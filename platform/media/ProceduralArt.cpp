/*
 * Turns a JSON text of named recipes into checked TextureRecipe values, and paints such a recipe
 * into an opaque bitmap. On the reading side each helper returns a problem text, empty when all is
 * well, and readTextureRecipes keeps only the recipes that had none. On the drawing side fieldOf
 * makes one array of floats per noise field, weighted sums them into the tone and the height,
 * shading lights the height, and drawTexture combines both into colours. The drawing code does not
 * repeat the checks: it relies on sizes, octaves and field names having been validated. Nothing is
 * kept between calls.
 */
#include "platform/media/ProceduralArt.h"

#include "platform/media/Library.h"
#include "platform/serial/JsonReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace rt {

namespace {

using nlohmann::json;

constexpr int largestSide = Library::largestSide;
constexpr std::int64_t largestArea = Library::largestArea;
// At 8 octaves the last one runs at 128 times the base frequency with 1/128 of the amplitude.
constexpr int largestOctaves = 8;
// Each field is a picture's worth of floats while the texture is made.
constexpr std::size_t largestFields = 8;
const JsonLimits recipeLimits{8, std::size_t(1) << 20, false};

// Scrambles 32 bits by shifts and odd multipliers. Each step can be undone, so different inputs
// give different results; 0 stays 0, and the arithmetic wraps at 32 bits. Changing a constant
// changes the pixels of every seeded texture.
std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Gradient noise on a 256-cell lattice: a shuffled table picks each corner's direction.
struct Lattice {
    // The 256 shuffled entries are stored twice, because addRow indexes with the sum of an entry
    // and a wrapped row, which reaches 255 + 255 = 510. The second copy saves another wrap.
    std::uint8_t perm[512];
    float gx[256], gy[256];

    explicit Lattice(std::uint32_t seed) {
        for (int i = 0; i < 256; ++i) perm[i] = std::uint8_t(i);
        // A shuffle from the end: entry i swaps with one from 0 to i, picked by hashing the seed
        // with i. Entries only trade places, so the table stays a permutation of 0 to 255.
        for (std::uint32_t i = 255; i > 0; --i) std::swap(perm[i], perm[mix(seed * 0x9E3779B9u ^ mix(i)) % (i + 1)]);
        for (int i = 0; i < 256; ++i) perm[256 + i] = perm[i];
        // Directions picked evenly from the unit disc, then made unit length.
        std::uint32_t k = mix(seed ^ 0x85EBCA6Bu);
        for (int i = 0; i < 256; ++i) {
            float x, y, d;
            do {
                // k feeds back into itself, so a rejected point is followed by a new one. The low
                // 16 bits give x and the high 16 give y: 0 becomes -1 and 65535 becomes 1. Points
                // very near the centre are refused too, since they are divided by their length
                // below.
                k = mix(k + 0x632BE5ABu);
                x = float(k & 0xFFFF) / 32767.5f - 1;
                y = float(k >> 16) / 32767.5f - 1;
                d = x * x + y * y;
            } while (d > 1 || d < 1e-4f);
            d = std::sqrt(d);
            gx[i] = x / d, gy[i] = y / d;
        }
    }

    // One octave along a row, added to `out` times `amp`: the four corners are looked up once
    // a cell, which is most of the cost at the low frequencies panels use. Coordinates are
    // never negative, so truncating floors them (std::floor is a library call here). Cells
    // wrap at periodX and periodY when those are above 0, so the row repeats.
    void addRow(float* out, int w, double fx, float y, float amp, float offset, int periodX, int periodY) const {
        // dy is how far y lies into its cell, from 0 to just under 1, and sy the eased blend
        // weight: dy 0.25 gives 0.0625 * 2.5 = 0.156. The easing is flat at both ends, so
        // neighbouring cells join without a crease.
        const float cy = float(std::int64_t(y)), dy = y - cy, sy = dy * dy * (3 - 2 * dy);
        const int j0 = wrap(std::int64_t(cy), periodY), j1 = wrap(std::int64_t(cy) + 1, periodY);
        // No real cell has this number, so the first pixel loads its corners.
        std::int64_t cell = INT64_MIN;
        float g00x = 0, g00y = 0, g10x = 0, g10y = 0, g01x = 0, g01y = 0, g11x = 0, g11y = 0;
        for (int x = 0; x < w; ++x) {
            const float px = float(x * fx) + offset, cx = float(std::int64_t(px)), dx = px - cx;
            if (std::int64_t(cx) != cell) {
                cell = std::int64_t(cx);
                const int a = perm[wrap(cell, periodX)], b = perm[wrap(cell + 1, periodX)];
                g00x = gx[perm[a + j0]], g00y = gy[perm[a + j0]], g10x = gx[perm[b + j0]], g10y = gy[perm[b + j0]];
                g01x = gx[perm[a + j1]], g01y = gy[perm[a + j1]], g11x = gx[perm[b + j1]], g11y = gy[perm[b + j1]];
            }
            const float sx = dx * dx * (3 - 2 * dx);
            // Each corner contributes its direction dotted with the offset from that corner to the
            // pixel; hence dx - 1 for the right-hand corners and dy - 1 for the lower ones. A
            // corner's own value is therefore 0 at the corner itself.
            const float n00 = g00x * dx + g00y * dy, n10 = g10x * (dx - 1) + g10y * dy;
            const float n01 = g01x * dx + g01y * (dy - 1), n11 = g11x * (dx - 1) + g11y * (dy - 1);
            const float top = n00 + sx * (n10 - n00), bottom = n01 + sx * (n11 - n01);
            out[x] += amp * (top + sy * (bottom - top));
        }
    }

    // The period is applied before the table's own 256. With period 3, cells 2 and 3 give 2 and 0,
    // so the right corner of the last cell is the left corner of the first. Period 0 leaves only
    // the repeat after 256 cells.
    static int wrap(std::int64_t cell, int period) { return int((period > 0 ? cell % period : cell) & 255); }
};

// Cycles across `side` pixels at `frequency`, whole and at least one.
int cyclesAcross(double frequency, int side) { return std::max(1, int(std::floor(frequency * side + 0.5))); }

// One field over the picture, each value from 0 to 1; tiled, it repeats every w by h.
std::vector<float> fieldOf(const NoiseField& f, int w, int h, bool tile) {
    const Lattice lattice(f.seed);
    // Tiling needs whole cycles: 0.013 over 200 pixels is 2.6, rounded to 3, so the frequency used
    // is 3 / 200 = 0.015. Without tiling the counts are 0, which stay 0 when multiplied by the
    // octave's scale and switch the period off in wrap.
    const int cellsX = tile ? cyclesAcross(f.frequencyX, w) : 0, cellsY = tile ? cyclesAcross(f.frequencyY, h) : 0;
    const double fx = tile ? double(cellsX) / w : f.frequencyX, fy = tile ? double(cellsY) / h : f.frequencyY;
    std::vector<float> out(std::size_t(w) * std::size_t(h), 0.0f);
    for (int y = 0; y < h; ++y) {
        float* row = out.data() + std::size_t(y) * std::size_t(w);
        int scale = 1;
        float amp = 1;
        for (int o = 0; o < f.octaves; ++o) {
            // Each octave a little off the last, so their lattice points never line up.
            lattice.addRow(row, w, fx * scale, float(y * fy * scale) + 41.17f * float(o), amp, 17.31f * float(o),
                           cellsX * scale, cellsY * scale);
            scale *= 2, amp *= 0.5f;
        }
        // Noise lies around 0, so 0 maps to 0.5, and -1 and 1 to the ends. The octaves' amplitudes
        // add up to almost 2, so a sum may pass those ends and is clamped.
        for (int x = 0; x < w; ++x) row[x] = std::clamp((row[x] + 1) * 0.5f, 0.0f, 1.0f);
    }
    return out;
}

// Sums the named fields pixel by pixel. The result is not clamped: weights may be negative or
// above 1, and the callers limit the values they derive from it. A name without a field would
// throw at fields.at; readWeights has refused such names.
std::vector<float> weighted(const std::map<std::string, std::vector<float>>& fields,
                            const std::vector<std::pair<std::string, double>>& weights, std::size_t n) {
    std::vector<float> out(n, 0.0f);
    for (const auto& [name, w] : weights) {
        const std::vector<float>& f = fields.at(name);
        for (std::size_t i = 0; i < n; ++i) out[i] += float(w) * f[i];
    }
    return out;
}

// The light a height field catches from a distant light, edges repeated outwards (or, for
// a tile, its far side).
std::vector<float> shading(const TextureRecipe& r, std::vector<float> height, int w, int h) {
    constexpr double degree = 3.14159265358979323846 / 180;
    // The unit vector towards the light. Azimuth 0 points along growing x and 90 along growing y,
    // which is down the picture; elevation 90 is straight overhead, where azimuth no longer
    // matters.
    const float lx = float(std::cos(r.azimuth * degree) * std::cos(r.elevation * degree));
    const float ly = float(std::sin(r.azimuth * degree) * std::cos(r.elevation * degree));
    const float lz = float(std::sin(r.elevation * degree));
    for (float& v : height) v = std::clamp(v, 0.0f, 1.0f);
    auto at = [&](int x, int y) {
        // Adding w once is enough because the loops below step at most one pixel outside: -1
        // becomes w - 1, and w becomes 0.
        x = r.tile ? (x + w) % w : std::clamp(x, 0, w - 1);
        y = r.tile ? (y + h) % h : std::clamp(y, 0, h - 1);
        return height[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    };
    // The neighbour weights 1, 2, 1 add up to 4, hence the division. The minus sign tilts the
    // surface normal away from rising ground: with depth 2, k is -0.5, and a right side 0.1 higher
    // than the left gives nx = -0.5 * 0.4 = -0.2.
    const float k = float(-r.depth / 4);
    std::vector<float> out(height.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float nx = k * ((at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                                  (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1)));
            const float ny = k * ((at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                                  (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1)));
            // The dot product of the light with the normal (nx, ny, 1) brought to unit length.
            // Flat ground catches lz, so a light at elevation 30 gives 0.5 there, before gain.
            const float lit = (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1);
            // Slopes facing away come out negative and are cut to 0. Gain is applied after the
            // clamp, so the stored light can be as high as 4.
            out[std::size_t(y) * std::size_t(w) + std::size_t(x)] = std::clamp(lit, 0.0f, 1.0f) * float(r.gain);
        }
    return out;
}

// --- reading recipes -------------------------------------------------------------------

bool number(const json& j, double lo, double hi, double& out) {
    if (!j.is_number()) return false;
    // Written before the range test, so after a false result the caller must not use it.
    out = j.get<double>();
    return out >= lo && out <= hi;
}

bool triple(const json& j, double lo, double hi, double (&out)[3]) {
    if (!j.is_array() || j.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!number(j[i], lo, hi, out[i])) return false;
    return true;
}

// Accepts 3.0 as well as 3, but not 2.5. With the limits passed here the value fits the integer
// type it is later cast to.
bool whole(const json& j, double lo, double hi, double& out) {
    return number(j, lo, hi, out) && out == std::floor(out);
}

// A recipe's problem, "" when there is none.
std::string readNoise(const json& j, NoiseField& f) {
    if (!j.is_object()) return "must be an object";
    double fx, fy, octaves, seed;
    // value() returns a copy, which this reference keeps alive. A missing key yields null and
    // fails the type test, so it is reported in the same words as a wrong value.
    const json& freq = j.value("frequency", json());
    if (!freq.is_array() || freq.size() != 2 || !number(freq[0], 1e-6, 1, fx) || !number(freq[1], 1e-6, 1, fy))
        return "frequency must be [x, y], each above 0 and at most 1 cycle a pixel";
    if (!whole(j.value("octaves", json()), 1, largestOctaves, octaves))
        return "octaves must be a whole number from 1 to " + std::to_string(largestOctaves);
    if (!whole(j.value("seed", json()), 0, 4294967295.0, seed)) return "seed must be a whole number from 0 to 2^32 - 1";
    for (const auto& [key, v] : j.items())
        if (key != "frequency" && key != "octaves" && key != "seed") return "unknown key \"" + key + "\"";
    f = {fx, fy, int(octaves), std::uint32_t(seed)};
    return {};
}

// Needs r.noise filled in beforehand, since each name is looked up there. That check is what lets
// weighted fetch fields without testing for them.
std::string readWeights(const json& j, const TextureRecipe& r, std::vector<std::pair<std::string, double>>& out) {
    if (!j.is_object() || j.empty()) return "must name noise fields with their weights";
    for (const auto& [name, v] : j.items()) {
        double w;
        if (!r.noise.count(name)) return "no noise field \"" + name + "\"";
        if (!number(v, -16, 16, w)) return "the weight of \"" + name + "\" must be a number from -16 to 16";
        out.emplace_back(name, w);
    }
    return {};
}

// Writes straight into r as it goes, so r may be half filled when a problem is returned;
// readTextureRecipes then drops the whole recipe. All four numbers and the height are required
// once a relief is given.
std::string readRelief(const json& j, TextureRecipe& r) {
    if (!j.is_object()) return "must be an object";
    if (std::string why = readWeights(j.value("height", json()), r, r.bumps); !why.empty()) return "height " + why;
    struct Part {
        const char* key;
        double lo, hi, *out;
    } parts[] = {{"depth", 0, 100, &r.depth},
                 {"azimuth", -360, 360, &r.azimuth},
                 {"elevation", 0, 90, &r.elevation},
                 {"gain", 0, 4, &r.gain}};
    for (const Part& p : parts)
        if (!number(j.value(p.key, json()), p.lo, p.hi, *p.out))
            return std::string(p.key) + " must be a number from " + std::to_string(int(p.lo)) + " to " +
                   std::to_string(int(p.hi));
    // The lambda captures through key = key because C++17 does not let it capture a structured
    // binding directly.
    for (const auto& [key, v] : j.items())
        if (key != "height" &&
            std::none_of(std::begin(parts), std::end(parts), [&key = key](const Part& p) { return key == p.key; }))
            return "unknown key \"" + key + "\"";
    r.relief = true;
    return {};
}

// The order matters: noise must be read before tone and relief, whose weights refer to its fields.
// The first problem found ends the reading. Unknown keys are refused up front, so a misspelt
// optional key is reported rather than ignored; "//" is let through as a note.
std::string readRecipe(const json& j, TextureRecipe& r) {
    if (!j.is_object()) return "must be an object";
    for (const auto& [key, v] : j.items())
        if (key != "//" && key != "size" && key != "noise" && key != "tone" && key != "colour" && key != "relief" &&
            key != "tile" && key != "over")
            return "unknown key \"" + key + "\"";
    double w, h;
    const json& size = j.value("size", json());
    // The area is worked out only after both sides have passed, and in 64 bits so the product
    // cannot overflow.
    if (!size.is_array() || size.size() != 2 || !whole(size[0], 1, largestSide, w) ||
        !whole(size[1], 1, largestSide, h) || std::int64_t(w) * std::int64_t(h) > largestArea)
        return "size must be [width, height] in whole pixels, at most " + std::to_string(largestSide) + " a side and " +
               std::to_string(largestArea) + " pixels";
    r.width = int(w), r.height = int(h);
    const json& noise = j.value("noise", json());
    if (!noise.is_object() || noise.empty() || noise.size() > largestFields)
        return "noise must name from 1 to " + std::to_string(largestFields) + " fields";
    for (const auto& [name, field] : noise.items())
        if (std::string why = readNoise(field, r.noise[name]); !why.empty()) return "noise." + name + ": " + why;
    if (std::string why = readWeights(j.value("tone", json()), r, r.tone); !why.empty()) return "tone " + why;
    const json& colour = j.value("colour", json());
    // With base and range both proven present, a size other than 2 means there is an extra key.
    if (!colour.is_object() || !triple(colour.value("base", json()), 0, 1, r.base) ||
        !triple(colour.value("range", json()), -1, 1, r.range) || colour.size() != 2)
        return "colour must be {\"base\": [r, g, b] from 0 to 1, \"range\": [r, g, b] from -1 to 1}";
    if (j.contains("relief"))
        if (std::string why = readRelief(j["relief"], r); !why.empty()) return "relief: " + why;
    if (j.contains("tile")) {
        if (!j["tile"].is_boolean()) return "tile must be true or false";
        r.tile = j["tile"].get<bool>();
    }
    if (j.contains("over")) {
        if (!j["over"].is_string() || j["over"].get<std::string>().empty()) return "over must name a picture";
        r.over = j["over"].get<std::string>();
    }
    return {};
}

} // namespace

// Text that does not parse, or is not an object, gives one problem and an empty map. Otherwise the
// entries are judged one by one, so a bad recipe does not cost the others.
std::map<std::string, TextureRecipe> readTextureRecipes(std::string_view text, const std::string& file,
                                                        std::vector<std::string>& problems) {
    std::map<std::string, TextureRecipe> out;
    auto parsed = parseJson(text, recipeLimits);
    if (!parsed) return problems.push_back(file + ": " + parsed.error), out;
    if (!parsed.value.is_object()) return problems.push_back(file + ": must be an object of recipes by name"), out;
    for (const auto& [name, value] : parsed.value.items()) {
        if (name == "//") continue;
        TextureRecipe r;
        if (std::string why = readRecipe(value, r); !why.empty()) problems.push_back(file + ": " + name + ": " + why);
        else out.emplace(name, std::move(r));
    }
    return out;
}

// Each side falls back to the recipe's on its own when its argument is 0 or negative. Every field
// is drawn once, even if both tone and relief use it.
BitmapDataPtr drawTexture(const TextureRecipe& r, int width, int height) {
    const int w = width > 0 ? width : r.width, h = height > 0 ? height : r.height;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::map<std::string, std::vector<float>> fields;
    for (const auto& [name, field] : r.noise) fields.emplace(name, fieldOf(field, w, h, r.tile));
    const std::vector<float> tone = weighted(fields, r.tone, n);
    const std::vector<float> light = r.relief ? shading(r, weighted(fields, r.bumps, n), w, h) : std::vector<float>();

    auto bd = std::make_shared<BitmapData>(w, h, true, 0xFF000000);
    std::uint32_t* out = bd->data();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t argb = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            // With base 0.5, range 0.2 and tone 0.75 a channel is 0.65, stored as 166 after
            // rounding. The colour is clamped before the light multiplies it, and again after,
            // since gain can lift it above 1.
            float v = std::clamp(float(r.base[c] + r.range[c] * tone[i]), 0.0f, 1.0f);
            if (r.relief) v = std::clamp(v * light[i], 0.0f, 1.0f);
            // Channels 0, 1 and 2 go to bits 16, 8 and 0: red, green, blue under the opaque alpha.
            argb |= std::uint32_t(v * 255 + 0.5f) << (16 - 8 * c);
        }
        out[i] = argb;
    }
    bd->changed();
    return bd;
}

} // namespace rt
