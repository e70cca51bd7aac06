#include "platform/media/Library.h"

#include "platform/core/Paths.h"
#include "platform/core/SharedLibrary.h"
#include "platform/media/ProceduralArt.h"
#include "platform/media/SoundSynth.h"
#include "platform/serial/JsonReader.h"
#include "platform/text/FontLibrary.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <sstream>
#include <thread>

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <nlohmann/json.hpp>
#include <pango/pangocairo.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace rt {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int largestSide = Library::largestSide;
constexpr std::int64_t largestArea = Library::largestArea;
// Bump when the way pictures are drawn changes, so old rasters on disk are not reused.
// 2: pixels stored as they are, since inflating cost more than reading them.
constexpr std::uint32_t rasterVersion = 2;
// Bump when the noise or the way recipes are read changes, for the same reason.
constexpr std::uint32_t textureVersion = 1;
constexpr char rasterMagic[8] = {'Q', '2', 'R', 'A', 'S', 'T', 'E', 'R'};

// Far above anything we ship (the largest SVG is under 200 KB, the manifest 6 KB); only
// there so a damaged install cannot make us read a disk's worth.
constexpr std::size_t largestSvgBytes = std::size_t(4) << 20;
constexpr std::size_t largestPngBytes = std::size_t(32) << 20;
constexpr std::size_t largestRecipeBytes = std::size_t(1) << 20;

// What one manifest may expand to: a clip as long as the longest animation could be, and
// room for every picture the game names many times over.
constexpr int largestClip = 10000;
constexpr std::size_t manifestFrames = 65536;
constexpr std::size_t manifestPlaceholders = 4096;
const JsonLimits manifestLimits{8, std::size_t(1) << 20, true};

// Names come from numbers and extension content; anything that looks like a path is
// refused before it is even looked up.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20) return false;
    return true;
}

bool readFile(const fs::path& path, std::string& out, std::size_t maxBytes, std::string& error) {
    auto read = readTextFile(path.string(), maxBytes);
    if (!read) error = read.error;
    else out = std::move(read.value);
    return read.ok;
}

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// A side in whole pixels; 0 (never a usable side) for anything a side cannot be, checked
// before the conversion since an out-of-range double has no int.
int roundSide(double v) {
    if (!(v >= 0.5 && v < largestSide + 0.5)) return 0;
    return int(std::floor(v + 0.5));
}

bool sensibleSize(int w, int h) {
    return w >= 1 && h >= 1 && w <= largestSide && h <= largestSide && std::int64_t(w) * h <= largestArea;
}

std::string stemOf(const std::string& name) {
    for (const char* ext : {".png", ".jpg"}) {
        std::size_t n = std::strlen(ext);
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return name.substr(0, name.size() - n);
    }
    return name;
}

// Two numbers within [-limit, limit].
bool readPair(const json& j, double& a, double& b, double limit) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    a = j[0].get<double>();
    b = j[1].get<double>();
    return std::abs(a) <= limit && std::abs(b) <= limit;
}

bool readSize(const json& j, SymbolSize& size) {
    double w, h;
    if (!readPair(j, w, h, largestSide)) return false;
    size = {roundSide(w), roundSide(h)};
    return sensibleSize(size.width, size.height);
}

// A clip's whole-number field, absent meaning `fallback`.
bool readWhole(const json& clip, const char* key, int fallback, int lo, int hi, int& out) {
    auto it = clip.find(key);
    if (it == clip.end()) return out = fallback, true;
    if (!it->is_number()) return false;
    double v = it->get<double>();
    if (!(v >= lo && v <= hi) || v != std::floor(v)) return false;
    out = int(v);
    return true;
}

// "Name{n}" with frames numbered from "from" to "to", padded to "digits".
bool patternFrames(const json& clip, const json& pattern, std::vector<std::string>& frames) {
    std::string text = pattern.is_string() ? pattern.get<std::string>() : "";
    std::size_t at = text.find("{n}");
    int from, to, digits;
    if (at == std::string::npos || !readWhole(clip, "from", 1, 0, 99999999, from) ||
        !readWhole(clip, "to", 0, 0, 99999999, to) || !readWhole(clip, "digits", 0, 0, 8, digits) || from > to ||
        to - from >= largestClip)
        return false;
    std::string prefix = text.substr(0, at), suffix = text.substr(at + 3);
    // Digits never make a name unusable, so the longest number stands for them all.
    std::size_t longest = std::max(std::to_string(to).size(), std::size_t(digits));
    if (!validName(prefix + std::string(longest, '0') + suffix)) return false;
    for (int n = from; n <= to; ++n) {
        std::string number = std::to_string(n);
        if (number.size() < std::size_t(digits)) number.insert(0, std::size_t(digits) - number.size(), '0');
        frames.push_back(prefix + number + suffix);
    }
    return true;
}

std::string sizeLimits() {
    return std::to_string(largestSide) + " a side and " + std::to_string(largestArea) + " pixels";
}

std::string noUsableSize() {
    return "no usable size (width and height, or a viewBox, of at most " + sizeLimits() + ")";
}

// A cairo surface that draws straight into a picture's pixels.
struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    explicit Canvas(BitmapData& bd)
        : surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bd.data()), CAIRO_FORMAT_ARGB32,
                                                      bd.width(), bd.height(), bd.stride())),
          cr(cairo_create(surface)) {}
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }
};

} // namespace

struct Library::Symbol {
    enum class Kind { Svg, Png, Placeholder, Texture } kind;
    std::string label; // the stem, printed on placeholders
    fs::path file;
    SymbolSize wanted; // manifest size or placeholder size; 0 x 0 = the art's own
    SymbolSize size;
    bool measured = false;
    bool broken = false;
    std::uint64_t hash = 0;
    Point pivot;
    BitmapDataPtr picture;
    std::size_t slot = 0; // its index in symbols_
    bool sizeFromRaster = false;
    TextureRecipe recipe; // a Texture's
};

Library::Library(std::string assetsDir, std::string cacheDir)
    : artDir_((fs::path(assetsDir) / "art").string()), cacheDir_(std::move(cacheDir)) {
    fs::path root(assetsDir);
    discoverTextures((root / "art" / "textures.json").string());
    discoverArt(artDir_);
    discoverSounds((root / "sounds").string());
    std::error_code ec;
    if (fs::is_regular_file(root / "art" / "library.json", ec)) readManifest((root / "art" / "library.json").string());
}

Library::~Library() { stopPrewarm(); }

namespace {
std::shared_ptr<Library>& sharedSlot() {
    static std::shared_ptr<Library> library;
    return library;
}
} // namespace

Library& Library::shared() {
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<Library>((fs::path(resourceRoot()) / "assets").string(),
                                         (fs::path(dataDir()) / "cache" / "art").string());
    return *slot;
}

void Library::setShared(std::shared_ptr<Library> library) { sharedSlot() = std::move(library); }

// --- discovery -------------------------------------------------------------------------

namespace {
std::vector<fs::path> filesIn(const std::string& dir, const std::string& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::error_code fileEc;
        if (p.extension() == extension && p.filename().string()[0] != '.' && it->is_regular_file(fileEc))
            out.push_back(p);
    }
    // Sorted, so when two folders hold the same name the same one wins on every machine.
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

void Library::discoverArt(const std::string& artDir) {
    // PNG files first: a picture kept as a raster on purpose wins over an SVG's ".png" name.
    for (const auto& kind : {Symbol::Kind::Png, Symbol::Kind::Svg}) {
        for (const fs::path& p : filesIn(artDir, kind == Symbol::Kind::Png ? ".png" : ".svg")) {
            std::string stem = p.stem().string();
            if (!validName(stem)) {
                problems_.push_back(p.string() + ": not a usable symbol name");
                continue;
            }
            std::vector<std::string> names{stem + ".png"};
            if (kind == Symbol::Kind::Svg) {
                names = {stem, stem + ".jpg"};
                auto png = pictures_.find(stem + ".png");
                if (png == pictures_.end() || symbols_[png->second]->kind != Symbol::Kind::Png)
                    names.push_back(stem + ".png");
            }
            auto clash = pictures_.find(names.front());
            if (clash != pictures_.end()) {
                problems_.push_back(p.string() + ": the picture \"" + names.front() + "\" is already given by " +
                                    symbols_[clash->second]->file.string());
                continue;
            }
            auto s = std::make_unique<Symbol>();
            s->kind = kind;
            s->label = stem;
            s->file = p;
            s->slot = symbols_.size();
            symbols_.push_back(std::move(s));
            for (const std::string& name : names) pictures_.emplace(name, symbols_.size() - 1);
        }
    }
}

void Library::discoverTextures(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    auto text = readTextFile(file, largestRecipeBytes);
    if (!text) return problems_.push_back(text.error);
    for (auto& [name, recipe] : readTextureRecipes(text.value, file, problems_)) {
        if (!validName(name) || stemOf(name) != name) {
            problems_.push_back(file + ": " + name + ": not a usable symbol name");
            continue;
        }
        auto s = std::make_unique<Symbol>();
        s->kind = Symbol::Kind::Texture;
        s->label = name;
        s->file = file;
        s->recipe = std::move(recipe);
        // The cache key: any change to the file or to how textures are drawn makes new ones.
        s->hash = fnv1a("texture " + std::to_string(textureVersion) + " " + name + "\n" + text.value);
        s->slot = symbols_.size();
        symbols_.push_back(std::move(s));
        for (const std::string& n : {name, name + ".png", name + ".jpg"}) pictures_.emplace(n, symbols_.size() - 1);
    }
}

void Library::discoverSounds(const std::string& soundsDir) {
    for (const fs::path& p : filesIn(soundsDir, ".json")) {
        std::string name = p.stem().string();
        if (!validName(name)) {
            problems_.push_back(p.string() + ": not a usable sound name");
            continue;
        }
        auto [it, added] = soundFiles_.emplace(name, p.string());
        if (!added) problems_.push_back(p.string() + ": the sound \"" + name + "\" is already given by " + it->second);
    }
}

void Library::readManifest(const std::string& path) {
    auto text = readTextFile(path, manifestLimits.maxBytes);
    if (!text) return problems_.push_back(text.error);
    loadManifest(text.value, path);
}

void Library::loadManifest(std::string_view text, const std::string& file) {
    // The key being read at each depth, so a number the JSON library cannot hold (1e400)
    // is reported at its key, not just as "number overflow".
    std::vector<std::string> keys;
    auto track = [&keys](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key) {
            keys.resize(std::size_t(std::max(depth - 1, 0)));
            keys.push_back(parsed.get<std::string>());
        } else if (event == json::parse_event_t::object_end || event == json::parse_event_t::array_end) {
            keys.resize(std::min(keys.size(), std::size_t(std::max(depth, 0))));
        }
        return true;
    };
    auto parsed = parseJson(text, manifestLimits, track);
    if (!parsed) {
        std::string where;
        for (const std::string& k : keys)
            if (!k.empty()) where += (where.empty() ? "" : ".") + k;
        return problems_.push_back(file + ": " + (where.empty() ? "" : where + ": ") + parsed.error);
    }
    readManifest(file, parsed.value);
}

void Library::readManifest(const std::string& path, const nlohmann::json& j) {
    auto bad = [&](const std::string& where, const std::string& what) {
        problems_.push_back(path + ": " + where + ": " + what);
    };
    if (!j.is_object()) return bad("top", "must be an object");
    for (const auto& [key, value] : j.items()) {
        if (key == "//") continue;
        if (key != "symbols" && key != "placeholders" && key != "clips") bad(key, "unknown key");
        else if (!value.is_object()) bad(key, "must be an object");
    }
    auto section = [&](const char* key) { return j.contains(key) && j[key].is_object(); };

    if (section("placeholders")) {
        std::size_t left = manifestPlaceholders;
        for (const auto& [name, value] : j["placeholders"].items()) {
            SymbolSize size;
            if (!validName(name)) bad("placeholders." + name, "not a usable symbol name");
            else if (!readSize(value, size))
                bad("placeholders." + name, "must be [width, height] in pixels, at most " + sizeLimits());
            else if (left == 0)
                bad("placeholders." + name,
                    "more than " + std::to_string(manifestPlaceholders) + " placeholders in one manifest");
            else addPlaceholder(name, size.width, size.height), --left;
        }
    }
    if (section("symbols")) {
        for (const auto& [name, value] : j["symbols"].items()) {
            std::string where = "symbols." + name;
            Symbol* s = find(name);
            if (!s) {
                bad(where, "no such picture");
                continue;
            }
            if (!value.is_object()) {
                bad(where, "must be an object");
                continue;
            }
            for (const auto& [key, v] : value.items()) {
                double a, b;
                SymbolSize size;
                if (key == "//") continue;
                if (key == "size") {
                    if (readSize(v, size)) s->wanted = size;
                    else bad(where + ".size", "must be [width, height] in pixels, at most " + sizeLimits());
                } else if (key == "pivot") {
                    if (readPair(v, a, b, largestSide)) s->pivot = {a, b};
                    else bad(where + ".pivot", "must be [x, y] within " + std::to_string(largestSide) + " pixels");
                } else {
                    bad(where + "." + key, "unknown key");
                }
            }
        }
    }
    if (section("clips")) {
        std::size_t framesLeft = manifestFrames;
        for (const auto& [name, value] : j["clips"].items()) readClip(path, name, value, framesLeft);
    }
}

void Library::readClip(const std::string& path, const std::string& name, const nlohmann::json& value,
                       std::size_t& framesLeft) {
    std::string where = "clips." + name;
    auto bad = [&](const std::string& what) { problems_.push_back(path + ": " + where + ": " + what); };
    if (!validName(name) || !value.is_object()) return bad("not a usable clip");
    Clip clip;
    bool ok = true;
    for (const auto& [key, v] : value.items()) {
        double a, b;
        if (key == "//" || key == "from" || key == "to" || key == "digits") continue;
        if (key == "frames") {
            bool good = v.is_array() && v.size() <= std::size_t(largestClip);
            for (std::size_t i = 0; good && i < v.size(); ++i) {
                good = v[i].is_string() && validName(v[i].get<std::string>());
                if (good) clip.frames.push_back(v[i].get<std::string>());
            }
            ok = ok && good;
        } else if (key == "pattern") {
            ok = ok && patternFrames(value, v, clip.frames);
        } else if (key == "pivot") {
            if (readPair(v, a, b, largestSide)) clip.pivot = {a, b};
            else return bad("\"pivot\" must be [x, y] within " + std::to_string(largestSide) + " pixels");
        } else {
            problems_.push_back(path + ": " + where + "." + key + ": unknown key");
        }
    }
    if (!ok || clip.frames.empty() || clip.frames.size() > std::size_t(largestClip))
        return bad("needs \"frames\" (a list of at most " + std::to_string(largestClip) +
                   " picture names) or \"pattern\" with \"from\" and \"to\" (whole numbers from 0)");
    if (clip.frames.size() > framesLeft)
        return bad("more than " + std::to_string(manifestFrames) + " clip frames in one manifest");
    framesLeft -= clip.frames.size();
    // One problem per clip: a clip of missing pictures must not become thousands of them.
    std::size_t missing = 0;
    const std::string* first = nullptr;
    for (const std::string& f : clip.frames)
        if (!find(f) && !missing++) first = &f;
    if (missing)
        bad("frame \"" + *first + "\" is not a picture" +
            (missing > 1 ? " (and " + std::to_string(missing - 1) + " more)" : ""));
    clips_[name] = std::move(clip);
}

void Library::addPlaceholder(const std::string& name, int width, int height) {
    if (!validName(name) || !sensibleSize(width, height)) return;
    std::string stem = stemOf(name);
    if (find(name) || find(stem)) return;
    auto s = std::make_unique<Symbol>();
    s->kind = Symbol::Kind::Placeholder;
    s->label = stem;
    s->wanted = {width, height};
    s->slot = symbols_.size();
    symbols_.push_back(std::move(s));
    for (const std::string& n : {stem, stem + ".png", stem + ".jpg"}) pictures_.emplace(n, symbols_.size() - 1);
}

// --- look-ups --------------------------------------------------------------------------

Library::Symbol* Library::find(const std::string& name) {
    if (!validName(name)) return nullptr;
    if (auto added = added_.find(name); added != added_.end()) return added->second.get();
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : symbols_[it->second].get();
}

const Library::Symbol* Library::find(const std::string& name) const { return const_cast<Library*>(this)->find(name); }

bool Library::hasPicture(const std::string& name) const { return find(name) != nullptr; }

bool Library::hasSound(const std::string& name) const { return validName(name) && soundFiles_.count(name); }

bool Library::has(const std::string& name) const {
    return hasPicture(name) || hasSound(name) || (validName(name) && clips_.count(name));
}

SymbolSize Library::size(const std::string& name) {
    if (Symbol* s = find(name)) return measure(*s) ? s->size : SymbolSize{};
    if (validName(name)) {
        auto it = clips_.find(name);
        // Frames are pictures, never other clips, so clips naming each other cannot loop.
        if (it != clips_.end())
            if (Symbol* first = find(it->second.frames.front())) return measure(*first) ? first->size : SymbolSize{};
    }
    return {};
}

Point Library::pivot(const std::string& name) const {
    if (const Symbol* s = find(name)) return s->pivot;
    if (validName(name)) {
        auto it = clips_.find(name);
        if (it != clips_.end()) return it->second.pivot;
    }
    return {};
}

std::vector<std::string> Library::clip(const std::string& name) const {
    if (!validName(name)) return {};
    auto it = clips_.find(name);
    if (it != clips_.end()) return it->second.frames;
    if (find(name)) return {name};
    return {};
}

BitmapDataPtr Library::picture(const std::string& name) {
    Symbol* s = find(name);
    if (!s) return nullptr;
    if (!s->picture && !s->broken) {
        s->picture = draw(*s);
        if (!s->picture) s->broken = true;
    }
    return s->picture;
}

BitmapDataPtr Library::pictureOrFallback(const std::string& name) {
    if (BitmapDataPtr p = picture(name)) return p;
    return std::make_shared<BitmapData>(10, 10, true, 0x00000000);
}

std::shared_ptr<const SoundData> Library::sound(const std::string& name) {
    if (!hasSound(name)) return nullptr;
    auto cached = sounds_.find(name);
    if (cached != sounds_.end()) return cached->second;
    const std::string& file = soundFiles_[name];
    std::string text, error;
    std::shared_ptr<const SoundData> data;
    if (!readFile(file, text, largestRecipeBytes, error)) problems_.push_back(error);
    else if (!(data = SoundSynth::fromRecipe(text, error))) problems_.push_back(file + ": " + error);
    // A bad recipe is remembered too, so it is reported once and not parsed every play.
    sounds_[name] = data;
    return data;
}

// --- drawing ---------------------------------------------------------------------------

namespace {

// --- what SVG art may ask for ------------------------------------------------------------
//
// librsvg's time follows the picture's size for most of SVG, but not for a few filter
// parameters, and a picture can repeat an expensive filter as often as it likes. Our art
// is read as text first, and refused when it asks for more than this. The limits are
// several times what the busiest shipped picture uses (art_budget_test checks every file).

constexpr int largestSvgElements = 20000;
constexpr int largestFilterPrimitives = 32;
constexpr double largestOctaves = 8;
constexpr double largestDeviation = 100;
constexpr double largestMorphologyRadius = 16;
constexpr double largestConvolveOrder = 5;
// Filter passes over the picture's pixels, summed over every use of every filter; a pass
// costs about 60 ns a pixel, so this is a few seconds at worst.
constexpr double largestFilterWork = 4e7;
// Elements times the picture's pixels: each element may cover the whole picture, at a few
// ns a pixel, so this is a second or two at worst.
constexpr double largestPaintWork = 1e9;
// librsvg keeps each primitive's result: bytes of filter surfaces alive at once.
constexpr double largestFilterBytes = 256.0 * (1 << 20);

struct SvgTag {
    std::string_view name; // without a namespace prefix
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    bool closing = false, empty = false;

    std::string_view attribute(std::string_view key) const {
        for (const auto& [k, v] : attributes)
            if (k == key || (k.size() > key.size() && k.ends_with(key) && k[k.size() - key.size() - 1] == ':'))
                return v;
        return {};
    }
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the tag starting at text[at] == '<'; false when it is not well formed.
bool readTag(std::string_view text, std::size_t& at, SvgTag& tag) {
    std::size_t p = at + 1;
    tag = {};
    if (p < text.size() && text[p] == '/') tag.closing = true, ++p;
    std::size_t start = p;
    while (p < text.size() && !isSpace(text[p]) && text[p] != '>' && text[p] != '/') ++p;
    tag.name = text.substr(start, p - start);
    if (auto colon = tag.name.rfind(':'); colon != std::string_view::npos) tag.name.remove_prefix(colon + 1);
    for (;;) {
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size()) return false;
        if (text[p] == '>') break;
        if (text[p] == '/') {
            if (p + 1 >= text.size() || text[p + 1] != '>') return false;
            tag.empty = true, ++p;
            break;
        }
        start = p;
        while (p < text.size() && !isSpace(text[p]) && text[p] != '=' && text[p] != '>') ++p;
        std::string_view key = text.substr(start, p - start);
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size() || text[p] != '=') return false;
        ++p;
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return false;
        std::size_t end = text.find(text[p], p + 1);
        if (end == std::string_view::npos) return false;
        tag.attributes.emplace_back(key, text.substr(p + 1, end - p - 1));
        p = end + 1;
    }
    at = p + 1;
    return true;
}

// One or two numbers ("4" or "3.5 0"); a lone one stands for both.
bool readNumbers(std::string_view v, double fallback, double& a, double& b) {
    double got[2];
    int n = 0;
    std::size_t p = 0;
    while (p < v.size()) {
        if (isSpace(v[p]) || v[p] == ',') {
            ++p;
            continue;
        }
        if (n == 2) return false;
        auto [end, ec] = std::from_chars(v.data() + p, v.data() + v.size(), got[n]);
        if (ec != std::errc() || !std::isfinite(got[n])) return false;
        p = std::size_t(end - v.data());
        ++n;
    }
    a = n > 0 ? got[0] : fallback;
    b = n > 1 ? got[1] : a;
    return true;
}

struct SvgFilter {
    int primitives = 0;
    double passes = 0; // over the filter's region, per use
};

// Passes one primitive costs, or a reason it is refused.
std::string primitiveCost(const SvgTag& tag, double& passes) {
    double a, b;
    auto within = [&](const char* key, double fallback, double limit) {
        return readNumbers(tag.attribute(key), fallback, a, b) && a >= 0 && b >= 0 && a <= limit && b <= limit;
    };
    auto tooMuch = [&](const char* key, double limit) {
        std::ostringstream s;
        s << "<" << tag.name << "> " << key << " must be a number from 0 to " << limit;
        return s.str();
    };
    passes = 1;
    if (tag.name == "feTurbulence") {
        if (!within("numOctaves", 1, largestOctaves)) return tooMuch("numOctaves", largestOctaves);
        passes = 1 + a;
    } else if (tag.name == "feGaussianBlur") {
        if (!within("stdDeviation", 0, largestDeviation)) return tooMuch("stdDeviation", largestDeviation);
        passes = 2;
    } else if (tag.name == "feMorphology") {
        if (!within("radius", 0, largestMorphologyRadius)) return tooMuch("radius", largestMorphologyRadius);
        passes = 1 + a + b;
    } else if (tag.name == "feConvolveMatrix") {
        if (!within("order", 3, largestConvolveOrder)) return tooMuch("order", largestConvolveOrder);
        passes = 1 + a * b / 4;
    } else if (tag.name == "feDisplacementMap") {
        passes = 16;
    } else if (tag.name == "feDiffuseLighting" || tag.name == "feSpecularLighting") {
        passes = 2;
    }
    return {};
}

// Parts of a primitive, not passes of their own.
bool primitivePart(std::string_view name) {
    return name == "feMergeNode" || name == "feFuncR" || name == "feFuncG" || name == "feFuncB" || name == "feFuncA" ||
           name == "feDistantLight" || name == "fePointLight" || name == "feSpotLight";
}

std::string_view referencedId(std::string_view value) {
    if (!value.starts_with("url(#") || !value.ends_with(")")) return {};
    return value.substr(5, value.size() - 6);
}

} // namespace

std::string Library::svgBudgetProblem(std::string_view text, SymbolSize size) {
    // Elements SVG offers that our art does without, each a way around the limits below:
    // outside or raster content, scripts, style sheets that can filter every element at
    // once, and elements that draw other content many times over.
    static const std::string_view refused[] = {"image", "feImage", "script", "foreignObject", "style",
                                               "use",   "pattern", "marker", "symbol",        "iframe",
                                               "video", "audio",   "canvas", "animate",       "set"};
    std::map<std::string, SvgFilter, std::less<>> filters;
    std::vector<std::string_view> uses;
    SvgFilter* inFilter = nullptr;
    int elements = 0, inMasks = 0;
    SvgTag tag;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        std::string_view rest = text.substr(at);
        auto skipTo = [&](std::string_view end) {
            std::size_t found = text.find(end, at);
            at = found == std::string_view::npos ? text.size() : found + end.size();
        };
        if (rest.starts_with("<!--")) skipTo("-->");
        else if (rest.starts_with("<![CDATA[")) skipTo("]]>");
        else if (rest.starts_with("<?")) skipTo("?>");
        else if (rest.starts_with("<!")) return "declarations (<!DOCTYPE, <!ENTITY) are not used in our art";
        else if (!readTag(text, at, tag)) return "not well-formed";
        else if (tag.closing) {
            if (tag.name == "filter") inFilter = nullptr;
            if (tag.name == "mask") inMasks = std::max(inMasks - 1, 0);
        } else {
            if (++elements > largestSvgElements) return "more than " + std::to_string(largestSvgElements) + " elements";
            for (std::string_view name : refused)
                if (tag.name == name) return "<" + std::string(name) + "> is not used in our art";
            for (const auto& [key, value] : tag.attributes) {
                if (value.find('&') != std::string_view::npos)
                    return "character references in attribute values are not used in our art";
                if (key == "style") return "style attributes are not used in our art (presentation attributes are)";
            }
            std::string_view href = tag.attribute("href");
            if (!href.empty() && href[0] != '#') return "refers to something outside the file";
            // A mask's content is drawn again for every element it masks.
            const bool inMask = inMasks > 0 || tag.name == "mask";
            if (inMask && (!tag.attribute("filter").empty() || !tag.attribute("mask").empty()))
                return "filters and masks inside a mask are not used in our art";
            if (std::string_view f = tag.attribute("filter"); !f.empty() && f != "none") {
                if (referencedId(f).empty()) return "a filter is named as url(#id) in our art";
                uses.push_back(referencedId(f));
            }
            if (tag.name == "mask" && !tag.empty) ++inMasks;
            if (tag.name == "filter") {
                if (inFilter) return "a filter inside a filter";
                inFilter = tag.empty ? nullptr : &filters[std::string(tag.attribute("id"))];
            } else if (tag.name.starts_with("fe") && !primitivePart(tag.name)) {
                double passes;
                if (std::string why = primitiveCost(tag, passes); !why.empty()) return why;
                if (inFilter && ++inFilter->primitives > largestFilterPrimitives)
                    return "a filter of more than " + std::to_string(largestFilterPrimitives) + " primitives";
                if (inFilter) inFilter->passes += passes;
            }
        }
    }
    // Every use is counted over the whole picture: librsvg's filter surfaces are the
    // picture's size, whatever the element's.
    const double pixels = double(size.width) * size.height;
    if (elements * pixels > largestPaintWork)
        return "more than " + std::to_string(int(largestPaintWork / pixels)) + " elements at this size";
    double work = 0;
    for (std::string_view id : uses) {
        auto it = filters.find(id);
        if (it == filters.end()) continue;
        work += it->second.passes * pixels;
        if ((it->second.primitives + 2) * pixels * 4 > largestFilterBytes)
            return "the filter \"" + it->first + "\" needs more than " +
                   std::to_string(int(largestFilterBytes / (1 << 20))) + " MB at this size";
    }
    if (work > largestFilterWork) {
        std::ostringstream s;
        s << "filters make " << work / pixels << " passes over the picture, more than " << largestFilterWork / pixels
          << " at this size";
        return s.str();
    }
    return {};
}

namespace {

// What librsvg takes to draw our art, in milliseconds, fitted to its times on this game's
// pictures (bench_art --svgs prints both). A shape costs a little for itself and for the
// pixels it spans; a shape inside a clipped group is clipped on its own. Every use of a filter
// or a mask works on surfaces the size of the whole picture; a blur's cost follows the
// region it blurs (whatever its deviation: a blur under 2 px is no cheaper), noise its
// octaves over the pixels it is computed for (a tile, or the filter's region). A filter's
// region is read from the file when given in pixels, else estimated from the shapes it
// filters.
enum class SvgTerm {
    shapes,
    clippedShapes,
    shapePixels,
    pathBytes,
    maskUses,
    filterUses,
    blurPixels,
    primitivePixels,
    noisePixels,
    morphologyTaps,
    displacedPixels,
    litPixels,
    count
};
constexpr int svgTerms = int(SvgTerm::count);
// Milliseconds per unit of each term: filter and mask uses are counted in pixels of the whole
// picture, the others over the region a primitive works on; noise per octave, morphology per
// tap of its kernel.
constexpr double perPicture = 0.1;
constexpr double svgCost[svgTerms] = {0.019,  0.026,  3e-7,   7e-5,   1.6e-5, 1.5e-6,
                                      1.5e-4, 1.1e-5, 2.4e-4, 6.2e-5, 1.1e-3, 6.9e-4};
// A filter measured in its element's box also covers 30% of it more on every side, as our
// art's do (x="-30%" width="160%").
constexpr double boxRegion = 1.6 * 1.6;

bool isShape(std::string_view name) {
    return name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
           name == "polyline" || name == "polygon" || name == "text";
}

// Up to `most` numbers of a list ("0 0 250 250", "45 30,30"); how many were read.
int readList(std::string_view v, double* out, int most) {
    int n = 0;
    for (std::size_t p = 0; p < v.size() && n < most;) {
        if (isSpace(v[p]) || v[p] == ',') {
            ++p;
            continue;
        }
        auto [end, ec] = std::from_chars(v.data() + p, v.data() + v.size(), out[n]);
        if (ec != std::errc()) break;
        p = std::size_t(end - v.data()), ++n;
    }
    return n;
}

// A length in user units, or -1 when it is missing or relative.
double userLength(std::string_view v) {
    double a, b;
    if (v.empty() || v.find('%') != std::string_view::npos || !readNumbers(v, 0, a, b)) return -1;
    return a;
}

// A box in user units; empty while lo > hi.
struct Box {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    bool known = true;
    bool empty() const { return hi[0] < lo[0] || hi[1] < lo[1]; }
    double area() const { return empty() ? 0 : (hi[0] - lo[0]) * (hi[1] - lo[1]); }
    void add(double x, double y) {
        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    }
    void add(const Box& b) {
        known = known && b.known;
        if (!b.empty()) add(b.lo[0], b.lo[1]), add(b.hi[0], b.hi[1]);
    }
};

// Moves a box by the shape's own transform when it is a translation or a rotation (our
// art uses no others on shapes); unknown for any other.
Box transformed(Box box, std::string_view transform) {
    if (transform.empty() || box.empty()) return box;
    const std::size_t open = transform.find('('), close = transform.find(')');
    std::string_view kind = transform.substr(0, open);
    double v[3] = {0, 0, 0};
    const int n = open < close ? readList(transform.substr(open + 1, close - open - 1), v, 3) : 0;
    Box out;
    if (close + 1 != transform.size() || n == 0) out.known = false;
    else if (kind == "translate")
        out.add(box.lo[0] + v[0], box.lo[1] + v[1]), out.add(box.hi[0] + v[0], box.hi[1] + v[1]);
    else if (kind == "rotate") {
        const double r = v[0] * std::numbers::pi / 180, c = std::cos(r), s = std::sin(r);
        for (double x : {box.lo[0], box.hi[0]})
            for (double y : {box.lo[1], box.hi[1]})
                out.add(v[1] + c * (x - v[1]) - s * (y - v[2]), v[2] + s * (x - v[1]) + c * (y - v[2]));
    } else out.known = false;
    return out;
}

// The box a shape spans, from its attributes or the points of its path data; unknown when
// the text alone cannot tell (transforms other than a translation or a rotation).
Box shapeBox(const SvgTag& tag) {
    auto length = [&](const char* key) { return std::max(userLength(tag.attribute(key)), 0.0); };
    auto coord = [&](const char* key) {
        double a, b;
        return readNumbers(tag.attribute(key), 0, a, b) ? a : 0.0;
    };
    Box box;
    if (tag.name == "ellipse" || tag.name == "circle") {
        const double cx = coord("cx"), cy = coord("cy");
        const double rx = tag.name == "circle" ? length("r") : length("rx");
        const double ry = tag.name == "circle" ? length("r") : length("ry");
        box.add(cx - rx, cy - ry), box.add(cx + rx, cy + ry);
        return transformed(box, tag.attribute("transform"));
    }
    if (tag.name == "rect") {
        box.add(coord("x"), coord("y")), box.add(coord("x") + length("width"), coord("y") + length("height"));
        return transformed(box, tag.attribute("transform"));
    }
    const bool points = tag.name != "path";
    std::string_view d = tag.attribute(points ? "points" : "d");
    Box seen;
    // Numbers a path command takes, and which of them are x (1) and y (2); points are pairs.
    // A relative command's numbers count from where its segment starts.
    std::string_view roles = "12";
    bool relative = false, moving = false;
    double at[2] = {0, 0}, subpath[2] = {0, 0}, end[2] = {0, 0};
    std::size_t next = 0;
    for (std::size_t p = 0; p < d.size();) {
        const char c = d[p];
        if (isSpace(c) || c == ',') {
            ++p;
            continue;
        }
        if (!points && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            relative = c >= 'a';
            moving = c == 'M' || c == 'm';
            switch (c | 0x20) {
            case 'm':
            case 'l':
            case 't': roles = "12"; break;
            case 'c': roles = "121212"; break;
            case 's':
            case 'q': roles = "1212"; break;
            case 'h': roles = "1"; break;
            case 'v': roles = "2"; break;
            case 'a': roles = "0000012"; break;
            case 'z':
                roles = "";
                at[0] = subpath[0], at[1] = subpath[1];
                break;
            default: box.known = false; return box;
            }
            next = 0, ++p;
            continue;
        }
        double v;
        auto [stop, ec] = std::from_chars(d.data() + p, d.data() + d.size(), v);
        if (ec != std::errc() || roles.empty()) {
            box.known = false;
            return box;
        }
        p = std::size_t(stop - d.data());
        const std::size_t role = next % roles.size();
        if (role == 0) end[0] = at[0], end[1] = at[1];
        const int axis = roles[role] - '1';
        if (axis >= 0) {
            if (relative) v += at[axis];
            seen.lo[axis] = std::min(seen.lo[axis], v), seen.hi[axis] = std::max(seen.hi[axis], v);
            end[axis] = v;
        }
        ++next;
        if (role + 1 == roles.size()) {
            at[0] = end[0], at[1] = end[1];
            if (moving) subpath[0] = at[0], subpath[1] = at[1], moving = false; // then lines follow
        }
    }
    if (seen.empty()) box.known = false;
    else box = seen;
    return transformed(box, tag.attribute("transform"));
}

} // namespace

double Library::svgCostMs(std::string_view text, SymbolSize size) {
    struct Filter {
        double region = -1; // user units squared; -1 = from the filtered shapes
        double perUse = 0; // ms per pixel of the whole picture
        struct Work {
            SvgTerm term;
            double region; // its own, or -1 for the filter's
            double weight = 1; // octaves, kernel taps
        };
        std::vector<Work> work;
    };
    struct Use {
        std::string_view filter;
        Box box; // of the filtered shapes
    };
    struct Open {
        bool clips = false;
        int use = -1;
        bool unfilled = false; // fill="none" here or above
    };
    std::map<std::string, Filter, std::less<>> filters;
    std::vector<Use> uses;
    std::vector<Open> open;
    Filter* in = nullptr;
    double boxWidth = 0, boxHeight = 0, shapeArea = 0, pathBytes = 0;
    int shapes = 0, clippedShapes = 0, clipDepth = 0, maskUses = 0;
    bool sawRoot = false;
    SvgTag tag;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        std::string_view rest = text.substr(at);
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            std::size_t end = text.find('>', at);
            at = end == std::string_view::npos ? text.size() : end + 1;
            continue;
        }
        if (!readTag(text, at, tag)) return -1;
        if (tag.closing) {
            if (tag.name == "filter") in = nullptr;
            if (!open.empty()) {
                clipDepth -= open.back().clips;
                open.pop_back();
            }
            continue;
        }
        const bool clips = !tag.attribute("clip-path").empty();
        std::string_view fill = tag.attribute("fill");
        const bool unfilled = fill.empty() ? !open.empty() && open.back().unfilled : fill == "none";
        int use = -1;
        if (std::string_view id = referencedId(tag.attribute("filter")); !id.empty()) {
            use = int(uses.size());
            uses.push_back({id, {}});
        }
        if (!referencedId(tag.attribute("mask")).empty()) ++maskUses;
        if (tag.name == "svg" && !sawRoot) {
            sawRoot = true;
            double four[4];
            const int n = readList(tag.attribute("viewBox"), four, 4);
            if (n == 4) boxWidth = four[2], boxHeight = four[3];
            else boxWidth = userLength(tag.attribute("width")), boxHeight = userLength(tag.attribute("height"));
            if (size.width <= 0 || size.height <= 0) {
                double w = userLength(tag.attribute("width")), h = userLength(tag.attribute("height"));
                size = {roundSide(w > 0 ? w : boxWidth), roundSide(h > 0 ? h : boxHeight)};
            }
        }
        if (isShape(tag.name)) {
            ++shapes;
            clippedShapes += clipDepth > 0 || clips;
            pathBytes += double(tag.attribute("d").size() + tag.attribute("points").size());
            const Box box = shapeBox(tag);
            // A stroke alone paints a band along the outline, not the box inside it.
            double stroke = userLength(tag.attribute("stroke-width"));
            const double area = !box.known ? boxWidth * boxHeight
                                : unfilled ? std::min(box.area(), 2 * (box.hi[0] - box.lo[0] + box.hi[1] - box.lo[1]) *
                                                                      (stroke > 0 ? stroke : 1))
                                           : box.area();
            shapeArea += area;
            // The innermost filtered element around the shape, or the shape itself.
            int owner = use;
            for (auto o = open.rbegin(); owner < 0 && o != open.rend(); ++o) owner = o->use;
            if (owner >= 0) uses[owner].box.add(box);
        }
        if (tag.name == "filter") {
            in = tag.empty ? nullptr : &filters[std::string(tag.attribute("id"))];
            double w = userLength(tag.attribute("width")), h = userLength(tag.attribute("height"));
            if (in && tag.attribute("filterUnits") == "userSpaceOnUse" && w >= 0 && h >= 0) in->region = w * h;
        } else if (in && tag.name.starts_with("fe") && !primitivePart(tag.name)) {
            double w = userLength(tag.attribute("width")), h = userLength(tag.attribute("height"));
            const double sub = w >= 0 && h >= 0 ? w * h : -1;
            double a, b;
            if (tag.name == "feGaussianBlur") {
                in->work.push_back({SvgTerm::blurPixels, sub});
            } else if (tag.name == "feTurbulence") {
                readNumbers(tag.attribute("numOctaves"), 1, a, b);
                in->work.push_back({SvgTerm::noisePixels, sub, std::max(a, 1.0)});
            } else if (tag.name == "feMorphology") {
                readNumbers(tag.attribute("radius"), 0, a, b);
                in->work.push_back({SvgTerm::morphologyTaps, sub, (2 * a + 1) * (2 * b + 1)});
            } else if (tag.name == "feDisplacementMap") {
                in->work.push_back({SvgTerm::displacedPixels, sub});
            } else if (tag.name == "feDiffuseLighting" || tag.name == "feSpecularLighting") {
                in->work.push_back({SvgTerm::litPixels, sub});
            } else {
                in->work.push_back({SvgTerm::primitivePixels, sub});
            }
        }
        if (!tag.empty) {
            open.push_back({clips, use, unfilled});
            clipDepth += clips;
        }
    }
    if (size.width <= 0 || size.height <= 0 || boxWidth <= 0 || boxHeight <= 0) return -1;
    const double pixels = double(size.width) * size.height;
    const double pixelsPerUnit = pixels / (boxWidth * boxHeight);
    double terms[svgTerms] = {};
    auto term = [&](SvgTerm t) -> double& { return terms[int(t)]; };
    term(SvgTerm::shapes) = shapes;
    term(SvgTerm::clippedShapes) = clippedShapes;
    term(SvgTerm::shapePixels) = std::min(shapeArea * pixelsPerUnit, pixels * shapes);
    term(SvgTerm::pathBytes) = pathBytes;
    term(SvgTerm::maskUses) = pixels * maskUses;
    for (const Use& u : uses) {
        auto f = filters.find(u.filter);
        if (f == filters.end()) continue;
        const double area = f->second.region >= 0 ? f->second.region
                            : u.box.known         ? u.box.area() * boxRegion
                                                  : boxWidth * boxHeight;
        const double region = std::min(area * pixelsPerUnit, pixels);
        term(SvgTerm::filterUses) += pixels;
        for (const auto& w : f->second.work)
            term(w.term) += w.weight * (w.region >= 0 ? std::min(w.region * pixelsPerUnit, region) : region);
    }
    double cost = perPicture;
    for (int t = 0; t < svgTerms; ++t) cost += svgCost[t] * terms[t];
    return cost;
}

namespace {

// librsvg and the stack under it are opened with the first SVG actually parsed: a start whose
// pictures all come from the raster cache never needs them.
struct RsvgApi {
    decltype(&::rsvg_handle_new_from_data) rsvg_handle_new_from_data;
    decltype(&::rsvg_handle_get_intrinsic_size_in_pixels) rsvg_handle_get_intrinsic_size_in_pixels;
    decltype(&::rsvg_handle_get_intrinsic_dimensions) rsvg_handle_get_intrinsic_dimensions;
    decltype(&::rsvg_handle_render_document) rsvg_handle_render_document;
};

constexpr const char* rsvgName = "librsvg-2.so.2";

// Null when the library cannot be used (said once on stderr). Safe on any thread.
const RsvgApi* rsvg() {
    static const RsvgApi* loaded =
        openApi<RsvgApi>(rsvgName, "SVG pictures cannot be drawn", [](SharedLibrary& lib, RsvgApi& api) {
            lib.bind(api.rsvg_handle_new_from_data, "rsvg_handle_new_from_data");
            lib.bind(api.rsvg_handle_get_intrinsic_size_in_pixels, "rsvg_handle_get_intrinsic_size_in_pixels");
            lib.bind(api.rsvg_handle_get_intrinsic_dimensions, "rsvg_handle_get_intrinsic_dimensions");
            lib.bind(api.rsvg_handle_render_document, "rsvg_handle_render_document");
        });
    return loaded;
}

std::string rsvgMissing() { return std::string("cannot be drawn without ") + rsvgName; }

// The size an SVG asks for: its width and height in pixels, else its viewBox.
SymbolSize svgSize(const std::string& bytes) {
    const RsvgApi* r = rsvg();
    RsvgHandle* handle =
        r->rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), nullptr);
    if (!handle) return {};
    double w = 0, h = 0;
    if (!r->rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        gboolean hasW, hasH, hasBox;
        RsvgLength lw, lh;
        RsvgRectangle box;
        r->rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasBox, &box);
        if (hasBox) w = box.width, h = box.height;
    }
    g_object_unref(handle);
    return {roundSide(w), roundSide(h)};
}

// The size to draw an SVG at (`wanted`, or else its own), or a reason it cannot be drawn.
// What the picture's size does not decide is checked before librsvg parses it.
std::string measureSvg(const std::string& bytes, SymbolSize wanted, SymbolSize& size) {
    if (std::string why = Library::svgBudgetProblem(bytes, {}); !why.empty()) return why;
    if (wanted.width <= 0 && !rsvg()) return rsvgMissing();
    size = wanted.width > 0 ? wanted : svgSize(bytes);
    return sensibleSize(size.width, size.height) ? std::string() : noUsableSize();
}

} // namespace

namespace {
bool rasterSize(const std::string& path, SymbolSize& size);
} // namespace

bool Library::takeSvg(Symbol& s, const std::string& bytes) {
    s.hash = fnv1a(bytes);
    // Parsing a big SVG just for its size costs more than reading its raster back, so a
    // cached raster's header answers first.
    s.size = s.wanted;
    s.sizeFromRaster = s.size.width == 0 && !cacheDir_.empty() && rasterSize(cacheFile(s), s.size);
    if (s.sizeFromRaster) return true;
    std::string why = measureSvg(bytes, s.wanted, s.size);
    if (why.empty()) return true;
    problems_.push_back(s.file.string() + ": " + why);
    return false;
}

bool Library::measure(Symbol& s) {
    if (s.measured) return !s.broken;
    s.measured = true;
    if (s.kind == Symbol::Kind::Svg) {
        std::string bytes, error;
        if (!readFile(s.file, bytes, largestSvgBytes, error)) problems_.push_back(error), s.broken = true;
        else s.broken = !takeSvg(s, bytes);
    } else if (s.kind == Symbol::Kind::Png) {
        // A raster's size is in its file; loading it now also gives the picture.
        if (!(s.picture = loadPng(s))) s.broken = true;
        else s.size = {s.picture->width(), s.picture->height()};
    } else if (s.kind == Symbol::Kind::Texture) {
        s.size = s.wanted.width > 0 ? s.wanted : SymbolSize{s.recipe.width, s.recipe.height};
    } else {
        s.size = s.wanted;
    }
    return !s.broken;
}

BitmapDataPtr Library::draw(Symbol& s) {
    if (!measure(s)) return nullptr;
    if (s.picture) return s.picture;
    if (s.kind == Symbol::Kind::Svg) return rasteriseSvg(s);
    if (s.kind == Symbol::Kind::Png) return loadPng(s);
    if (s.kind == Symbol::Kind::Texture) return makeTexture(s);

    // A placeholder: a muted panel with the name in small print, so a screen whose art is
    // missing still shows where things go.
    auto bd = std::make_shared<BitmapData>(s.size.width, s.size.height, true, 0x00000000);
    {
        Canvas c(*bd);
        cairo_set_source_rgb(c.cr, 0x6E / 255.0, 0x5E / 255.0, 0x4E / 255.0);
        cairo_paint(c.cr);
        cairo_set_source_rgb(c.cr, 0x9A / 255.0, 0x88 / 255.0, 0x70 / 255.0);
        cairo_set_line_width(c.cr, 1);
        cairo_rectangle(c.cr, 0.5, 0.5, s.size.width - 1, s.size.height - 1);
        cairo_stroke(c.cr);
        // Set in our own font, from the one setup every text uses (fontconfig holds only ours).
        PangoLayout* layout = pango_layout_new(FontLibrary::context());
        PangoFontDescription* font = pango_font_description_from_string(FontLibrary::familyFor("").c_str());
        pango_font_description_set_absolute_size(font, 8 * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, std::max(1, s.size.width - 4) * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
        pango_layout_set_text(layout, s.label.c_str(), -1);
        cairo_rectangle(c.cr, 1, 1, s.size.width - 2, s.size.height - 2);
        cairo_clip(c.cr);
        cairo_set_source_rgb(c.cr, 0xF1 / 255.0, 0xE2 / 255.0, 0xC0 / 255.0);
        cairo_move_to(c.cr, 2, 1);
        pango_cairo_show_layout(c.cr, layout);
        pango_font_description_free(font);
        g_object_unref(layout);
    }
    bd->changed();
    return bd;
}

namespace {

// The size a PNG claims in its header, read before anything is decoded, so the pixels are
// only ever allocated for a size already checked.
bool pngSize(const std::string& bytes, SymbolSize& size) {
    static const char signature[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, 16) != 0) return false;
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    std::uint32_t w = be32(16), h = be32(20);
    if (w > std::uint32_t(largestSide) || h > std::uint32_t(largestSide)) return false;
    size = {int(w), int(h)};
    return sensibleSize(size.width, size.height);
}

struct PngReader {
    const std::string& bytes;
    std::size_t at = 0;
    static cairo_status_t read(void* self, unsigned char* out, unsigned int length) {
        auto& r = *static_cast<PngReader*>(self);
        if (r.bytes.size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, r.bytes.data() + r.at, length);
        r.at += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

} // namespace

namespace {

// Decodes PNG bytes whose header has given `own`, scaled to `out`; nullptr when they do not
// decode to that size.
BitmapDataPtr decodePngAt(const std::string& bytes, SymbolSize own, SymbolSize out) {
    PngReader reader{bytes};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(&PngReader::read, &reader);
    BitmapDataPtr bd;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(image) == own.width &&
        cairo_image_surface_get_height(image) == own.height) {
        bd = std::make_shared<BitmapData>(out.width, out.height, true, 0x00000000);
        Canvas c(*bd);
        cairo_scale(c.cr, double(out.width) / own.width, double(out.height) / own.height);
        cairo_set_source_surface(c.cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(c.cr), CAIRO_FILTER_GOOD);
        cairo_paint(c.cr);
    }
    cairo_surface_destroy(image);
    if (bd) bd->changed();
    return bd;
}

} // namespace

BitmapDataPtr Library::loadPng(Symbol& s) {
    std::string bytes, error;
    SymbolSize own;
    if (!readFile(s.file, bytes, largestPngBytes, error)) return problems_.push_back(error), nullptr;
    if (!pngSize(bytes, own)) {
        problems_.push_back(s.file.string() + ": not a PNG of at most " + sizeLimits());
        return nullptr;
    }
    BitmapDataPtr bd = decodePngAt(bytes, own, s.wanted.width > 0 ? s.wanted : own);
    if (!bd) problems_.push_back(s.file.string() + ": not a readable PNG");
    return bd;
}

bool Library::pngHeaderSize(const std::string& bytes, SymbolSize& size) { return pngSize(bytes, size); }

BitmapDataPtr Library::decodePng(const std::string& bytes, std::string& error) {
    SymbolSize own;
    if (bytes.size() > largestPngBytes || !pngSize(bytes, own)) {
        error = "not a PNG of at most " + sizeLimits();
        return nullptr;
    }
    BitmapDataPtr bd = decodePngAt(bytes, own, own);
    if (!bd) error = "not a readable PNG";
    return bd;
}

void Library::addPicture(const std::string& name, BitmapDataPtr picture) {
    auto s = std::make_unique<Symbol>();
    s->kind = Symbol::Kind::Png;
    s->label = name;
    s->size = {picture->width(), picture->height()};
    s->measured = true;
    s->picture = std::move(picture);
    added_[name] = std::move(s);
}

void Library::removePicture(const std::string& name) { added_.erase(name); }

BitmapDataPtr Library::addedPicture(const std::string& name) const {
    const auto it = added_.find(name);
    return it == added_.end() ? nullptr : it->second->picture;
}

namespace {

// Keyed by the file's contents and the size asked of it (0 x 0: the art's own).
std::string cachePath(const std::string& dir, std::uint64_t hash, SymbolSize size) {
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%dx%d.raster", static_cast<unsigned long long>(hash), size.width,
                  size.height);
    return (fs::path(dir) / name).string();
}

// On disk: magic, version, width, height, CRC-32 of the pixels, then the pixels.
struct RasterHeader {
    char magic[8];
    std::uint32_t version, width, height, crc;
};

bool rasterSize(const std::string& path, SymbolSize& size) {
    std::ifstream in(path, std::ios::binary);
    RasterHeader h;
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    if (std::memcmp(h.magic, rasterMagic, 8) != 0 || h.version != rasterVersion || h.width > largestSide ||
        h.height > largestSide || !sensibleSize(int(h.width), int(h.height)))
        return false;
    size = {int(h.width), int(h.height)};
    return true;
}

bool readRaster(const std::string& path, BitmapData& bd) {
    std::ifstream in(path, std::ios::binary);
    RasterHeader h;
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    if (std::memcmp(h.magic, rasterMagic, 8) != 0 || h.version != rasterVersion ||
        h.width != std::uint32_t(bd.width()) || h.height != std::uint32_t(bd.height()))
        return false;
    std::size_t size = std::size_t(bd.height()) * std::size_t(bd.stride());
    if (!in.read(reinterpret_cast<char*>(bd.data()), std::streamsize(size))) return false;
    if (in.peek() != std::char_traits<char>::eof()) return false;
    return crc32(0, reinterpret_cast<const Bytef*>(bd.data()), uInt(size)) == h.crc;
}

// Written beside and renamed over, so a crash never leaves half a raster under the real name.
// The temporary name is unique per write: both threads may write the same raster at once.
void writeRaster(const std::string& path, const BitmapData& bd) {
    static std::atomic<unsigned> writes{0};
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::size_t raw = std::size_t(bd.height()) * std::size_t(bd.stride());
    const char* pixels = reinterpret_cast<const char*>(bd.data());
    RasterHeader h;
    std::memcpy(h.magic, rasterMagic, 8);
    h.version = rasterVersion;
    h.width = std::uint32_t(bd.width());
    h.height = std::uint32_t(bd.height());
    h.crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(pixels), uInt(raw)));
    std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(writes++);
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f.write(reinterpret_cast<const char*>(&h), sizeof h) || !f.write(pixels, std::streamsize(raw)) ||
            !f.flush()) {
            f.close();
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
}

// From memory and without a base file, so an SVG cannot pull in anything from disk. Safe on
// any thread: the handle and the surface are its own.
BitmapDataPtr renderSvg(const std::string& bytes, SymbolSize size, std::string& error) {
    if (!sensibleSize(size.width, size.height)) {
        error = noUsableSize();
        return nullptr;
    }
    if (!(error = Library::svgBudgetProblem(bytes, size)).empty()) return nullptr;
    const RsvgApi* r = rsvg();
    if (!r) {
        error = rsvgMissing();
        return nullptr;
    }
    auto bd = std::make_shared<BitmapData>(size.width, size.height, true, 0x00000000);
    GError* e = nullptr;
    RsvgHandle* handle = r->rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &e);
    bool ok = false;
    if (handle) {
        Canvas c(*bd);
        RsvgRectangle viewport{0, 0, double(size.width), double(size.height)};
        ok = r->rsvg_handle_render_document(handle, c.cr, &viewport, &e);
        g_object_unref(handle);
    }
    if (!ok) {
        error = e ? e->message : "cannot be drawn";
        if (e) g_error_free(e);
        return nullptr;
    }
    bd->changed();
    return bd;
}

// The first screens are made of interface panels and buttons, then come goods, lists and
// people: the warm-up draws the folders in that order.
int warmupRank(const fs::path& file, const std::string& artDir) {
    fs::path inside = file.lexically_relative(artDir);
    std::string top = inside.empty() ? std::string() : inside.begin()->string();
    const char* order[] = {"interface", "icons", "list", "portrait"};
    for (int i = 0; i < 4; ++i)
        if (top == order[i]) return i;
    return 4;
}

void lowerThisThreadsPriority() {
    // On Linux the nice value is per thread: this leaves the game's own thread as it is.
    setpriority(PRIO_PROCESS, 0, 19);
}

constexpr std::size_t noSlot = std::size_t(-1);

} // namespace

std::string Library::cacheFile(const Symbol& s) const { return cachePath(cacheDir_, s.hash, s.wanted); }

// What the warm-up thread and the game's thread share, behind one mutex. The worker only
// reads its own copy of each job; the symbols stay the game thread's.
struct Library::Warmup {
    struct Job {
        std::size_t slot;
        fs::path file;
        SymbolSize wanted;
        std::string stem;
    };
    struct Result {
        std::size_t slot = noSlot;
        BitmapDataPtr picture;
        std::uint64_t hash = 0;
        SymbolSize size;
    };

    std::vector<Job> jobs;
    std::string cacheDir;
    std::function<void(const std::string&)> onSymbol;
    std::atomic<std::size_t>& rasterised;

    std::mutex mutex;
    std::condition_variable finished;
    std::vector<bool> claimed; // by slot: the game thread draws these itself
    std::size_t current = noSlot; // the slot being drawn now
    std::size_t awaited = noSlot; // the game thread waits for this slot
    Result handed; // the awaited picture, once drawn

    std::atomic<bool> stop{false};
    std::atomic<bool> running{true};
    std::thread thread;

    explicit Warmup(std::atomic<std::size_t>& counter) : rasterised(counter) {}

    void run() {
        lowerThisThreadsPriority();
        for (const Job& job : jobs) {
            if (stop) break;
            {
                std::lock_guard lock(mutex);
                if (claimed[job.slot]) continue;
                current = job.slot;
            }
            Result r;
            r.slot = job.slot;
            try {
                draw(job, r);
            } catch (const std::exception&) {
                r = {}; // out of memory or disk trouble: the game thread tries again on use
            }
            {
                std::lock_guard lock(mutex);
                current = noSlot;
                if (awaited == job.slot) {
                    handed = std::move(r);
                    awaited = noSlot;
                }
            }
            finished.notify_all();
        }
        running = false;
    }

    // Draws the job into the cache unless the cache has it; any failure leaves it for the
    // game thread, which reports it when the picture is used.
    void draw(const Job& job, Result& r) {
        std::string bytes, error;
        if (!readFile(job.file, bytes, largestSvgBytes, error)) return;
        r.hash = fnv1a(bytes);
        std::string path = cachePath(cacheDir, r.hash, job.wanted);
        std::error_code ec;
        if (fs::exists(path, ec)) return;
        if (!measureSvg(bytes, job.wanted, r.size).empty()) return;
        if (onSymbol) onSymbol(job.stem);
        if (stop) return;
        r.picture = renderSvg(bytes, r.size, error);
        ++rasterised;
        if (r.picture) writeRaster(path, *r.picture);
    }

    // The game thread takes a symbol over. When the worker is drawing that very one, its
    // result is awaited rather than drawn twice; only if the worker is starved for long (it
    // runs at the lowest priority) does the game thread give up and draw it itself.
    BitmapDataPtr claim(std::size_t slot, std::uint64_t hash, SymbolSize size) {
        std::unique_lock lock(mutex);
        claimed[slot] = true;
        if (current != slot) return nullptr;
        awaited = slot;
        finished.wait_for(lock, std::chrono::milliseconds(250), [&] { return current != slot; });
        awaited = noSlot;
        Result r = std::move(handed);
        handed = {};
        if (r.slot == slot && r.hash == hash && r.size == size) return r.picture;
        return nullptr;
    }
};

void Library::prewarm() {
    if (warmup_ || cacheDir_.empty()) return;
    warmup_ = std::make_unique<Warmup>(rasterised_);
    Warmup& w = *warmup_;
    w.cacheDir = cacheDir_;
    w.onSymbol = onPrewarmSymbol;
    w.claimed.assign(symbols_.size(), false);
    for (const auto& s : symbols_)
        if (s->kind == Symbol::Kind::Svg && !s->picture && !s->broken)
            w.jobs.push_back({s->slot, s->file, s->wanted, s->label});
    std::stable_sort(w.jobs.begin(), w.jobs.end(), [&](const Warmup::Job& a, const Warmup::Job& b) {
        return warmupRank(a.file, artDir_) < warmupRank(b.file, artDir_);
    });
    try {
        w.thread = std::thread([&w] { w.run(); });
    } catch (const std::system_error&) {
        w.running = false; // no thread to be had: pictures are simply drawn on use
    }
}

void Library::stopPrewarm() {
    if (!warmup_) return;
    warmup_->stop = true;
    if (warmup_->thread.joinable()) warmup_->thread.join();
}

bool Library::prewarming() const { return warmup_ && warmup_->running; }

BitmapDataPtr Library::rasteriseSvg(Symbol& s) {
    std::string bytes, error;
    if (!readFile(s.file, bytes, largestSvgBytes, error)) {
        problems_.push_back(error);
        return nullptr;
    }
    // Edited since it was measured: size and cache key follow the file as it is now.
    if (fnv1a(bytes) != s.hash && !takeSvg(s, bytes)) return nullptr;
    if (warmup_)
        if (BitmapDataPtr bd = warmup_->claim(s.slot, s.hash, s.size)) return bd;
    auto bd = std::make_shared<BitmapData>(s.size.width, s.size.height, true, 0x00000000);
    std::string cached = cacheDir_.empty() ? std::string() : cacheFile(s);
    if (!cached.empty() && readRaster(cached, *bd)) {
        bd->changed();
        return bd;
    }
    // The size may have come from a raster that turned out damaged: the art's own word wins.
    if (s.sizeFromRaster) {
        s.sizeFromRaster = false;
        if (!(error = measureSvg(bytes, s.wanted, s.size)).empty()) {
            problems_.push_back(s.file.string() + ": " + error);
            return nullptr;
        }
    }
    bd = renderSvg(bytes, s.size, error);
    ++rasterised_;
    if (!bd) {
        problems_.push_back(s.file.string() + ": " + error);
        return nullptr;
    }
    if (!cached.empty()) writeRaster(cached, *bd);
    return bd;
}

// Reading a texture back is ten times quicker than making it, which keeps a warm start short.
BitmapDataPtr Library::makeTexture(Symbol& s) {
    // The art drawn over it is part of the cache key, so editing that SVG draws anew.
    Symbol* over = s.recipe.over.empty() ? nullptr : find(s.recipe.over);
    if (over && (over->kind != Symbol::Kind::Svg || !measure(*over) || over->size != s.size)) over = nullptr;
    if (!s.recipe.over.empty() && !over) {
        problems_.push_back(s.file.string() + ": " + s.label + ": over \"" + s.recipe.over +
                            "\" is not an SVG picture of the texture's size; drawn without it");
        s.recipe.over.clear();
    }
    const std::uint64_t key = over ? fnv1a(std::to_string(s.hash) + " over " + std::to_string(over->hash)) : s.hash;
    std::string cached = cacheDir_.empty() ? std::string() : cachePath(cacheDir_, key, s.wanted);
    auto bd = std::make_shared<BitmapData>(s.size.width, s.size.height, true, 0x00000000);
    if (!cached.empty() && readRaster(cached, *bd)) {
        bd->changed();
        return bd;
    }
    bd = drawTexture(s.recipe, s.size.width, s.size.height);
    if (over)
        if (BitmapDataPtr top = draw(*over)) bd->copyPixels(*top, top->rect(), {0, 0}, true);
    if (!cached.empty()) writeRaster(cached, *bd);
    return bd;
}

BitmapDataPtr Library::drawSvg(const std::string& bytes, SymbolSize size, std::string& error) {
    if (bytes.size() > largestSvgBytes) {
        error = "larger than " + std::to_string(largestSvgBytes) + " bytes";
        return nullptr;
    }
    if (!(error = measureSvg(bytes, size, size)).empty()) return nullptr;
    return renderSvg(bytes, size, error);
}

} // namespace rt
