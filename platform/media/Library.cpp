#include "platform/media/Library.h"

#include "platform/core/Paths.h"
#include "platform/media/SoundSynth.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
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

constexpr int largestSide = 8192;
// Bump when the way pictures are drawn changes, so old rasters on disk are not reused.
// 2: pixels stored as they are, since inflating cost more than reading them.
constexpr std::uint32_t rasterVersion = 2;
constexpr char rasterMagic[8] = {'Q', '2', 'R', 'A', 'S', 'T', 'E', 'R'};

// Names come from numbers and extension content; anything that looks like a path is
// refused before it is even looked up.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20) return false;
    return true;
}

bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) return false;
    out.resize(size);
    in.read(out.data(), std::streamsize(size));
    if (std::size_t(in.gcount()) != size) return false;
    // Grown since it was measured: take the rest too.
    char more[4096];
    while (in.read(more, sizeof more) || in.gcount() > 0) out.append(more, std::size_t(in.gcount()));
    return !in.bad();
}

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

int roundSide(double v) { return int(std::floor(v + 0.5)); }

bool sensibleSize(int w, int h) { return w >= 1 && h >= 1 && w <= largestSide && h <= largestSide; }

std::string stemOf(const std::string& name) {
    for (const char* ext : {".png", ".jpg"}) {
        std::size_t n = std::strlen(ext);
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return name.substr(0, name.size() - n);
    }
    return name;
}

bool readPair(const json& j, double& a, double& b) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    a = j[0].get<double>();
    b = j[1].get<double>();
    return std::isfinite(a) && std::isfinite(b);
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
    enum class Kind { Svg, Png, Placeholder } kind;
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
};

Library::Library(std::string assetsDir, std::string cacheDir)
    : artDir_((fs::path(assetsDir) / "art").string()), cacheDir_(std::move(cacheDir)) {
    fs::path root(assetsDir);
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
    std::string text;
    json j;
    try {
        if (!readFile(path, text)) throw std::runtime_error("cannot be read");
        j = json::parse(text, nullptr, true, true);
        readManifest(path, j);
    } catch (const std::exception& e) {
        problems_.push_back(path + ": " + e.what());
    }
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
        for (const auto& [name, value] : j["placeholders"].items()) {
            double w, h;
            if (!validName(name)) bad("placeholders." + name, "not a usable symbol name");
            else if (!readPair(value, w, h) || !sensibleSize(roundSide(w), roundSide(h)))
                bad("placeholders." + name, "must be [width, height] in pixels");
            else addPlaceholder(name, roundSide(w), roundSide(h));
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
                if (key == "//") continue;
                if (key == "size") {
                    if (readPair(v, a, b) && sensibleSize(roundSide(a), roundSide(b)))
                        s->wanted = {roundSide(a), roundSide(b)};
                    else bad(where + ".size", "must be [width, height] in pixels");
                } else if (key == "pivot") {
                    if (readPair(v, a, b)) s->pivot = {a, b};
                    else bad(where + ".pivot", "must be [x, y]");
                } else {
                    bad(where + "." + key, "unknown key");
                }
            }
        }
    }
    if (section("clips")) {
        for (const auto& [name, value] : j["clips"].items()) {
            std::string where = "clips." + name;
            if (!validName(name) || !value.is_object()) {
                bad(where, "not a usable clip");
                continue;
            }
            Clip clip;
            bool ok = true;
            for (const auto& [key, v] : value.items()) {
                double a, b;
                if (key == "//" || key == "from" || key == "to" || key == "digits") continue;
                if (key == "frames") {
                    if (!v.is_array()) ok = false;
                    else
                        for (const json& f : v) {
                            if (f.is_string()) clip.frames.push_back(f.get<std::string>());
                            else ok = false;
                        }
                } else if (key == "pattern") {
                    // "Name{n}" with frames numbered from "from" to "to", padded to "digits".
                    std::string pattern = v.is_string() ? v.get<std::string>() : "";
                    std::size_t at = pattern.find("{n}");
                    int from = value.value("from", 1), to = value.value("to", 0), digits = value.value("digits", 0);
                    if (at == std::string::npos || to < from || to - from >= 10000 || digits < 0 || digits > 8) {
                        ok = false;
                        continue;
                    }
                    for (int n = from; n <= to; ++n) {
                        std::string number = std::to_string(n);
                        if (int(number.size()) < digits) number.insert(0, std::size_t(digits) - number.size(), '0');
                        clip.frames.push_back(pattern.substr(0, at) + number + pattern.substr(at + 3));
                    }
                } else if (key == "pivot") {
                    if (readPair(v, a, b)) clip.pivot = {a, b};
                    else ok = false;
                } else {
                    bad(where + "." + key, "unknown key");
                }
            }
            if (!ok || clip.frames.empty()) {
                bad(where, "needs \"frames\" (a list of picture names) or \"pattern\" with \"from\" and \"to\"");
                continue;
            }
            for (const std::string& f : clip.frames)
                if (!find(f)) bad(where, "frame \"" + f + "\" is not a picture");
            clips_[name] = std::move(clip);
        }
    }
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
    if (!readFile(file, text)) problems_.push_back(file + ": cannot be read");
    else if (!(data = SoundSynth::fromRecipe(text, error))) problems_.push_back(file + ": " + error);
    // A bad recipe is remembered too, so it is reported once and not parsed every play.
    sounds_[name] = data;
    return data;
}

// --- drawing ---------------------------------------------------------------------------

namespace {

// The size an SVG asks for: its width and height in pixels, else its viewBox.
SymbolSize svgSize(const std::string& bytes) {
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), nullptr);
    if (!handle) return {};
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        gboolean hasW, hasH, hasBox;
        RsvgLength lw, lh;
        RsvgRectangle box;
        rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasBox, &box);
        if (hasBox) w = box.width, h = box.height;
    }
    g_object_unref(handle);
    return {roundSide(w), roundSide(h)};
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
    if (s.size.width == 0) s.size = svgSize(bytes);
    if (sensibleSize(s.size.width, s.size.height)) return true;
    problems_.push_back(s.file.string() + ": no usable size (width and height, or a viewBox)");
    return false;
}

bool Library::measure(Symbol& s) {
    if (s.measured) return !s.broken;
    s.measured = true;
    if (s.kind == Symbol::Kind::Svg) {
        std::string bytes;
        if (!readFile(s.file, bytes)) problems_.push_back(s.file.string() + ": cannot be read"), s.broken = true;
        else s.broken = !takeSvg(s, bytes);
    } else if (s.kind == Symbol::Kind::Png) {
        // A raster's size is in its file; loading it now also gives the picture.
        if (!(s.picture = loadPng(s))) s.broken = true;
        else s.size = {s.picture->width(), s.picture->height()};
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
        PangoLayout* layout = pango_cairo_create_layout(c.cr);
        PangoFontDescription* font = pango_font_description_from_string("Monospace");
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

BitmapDataPtr Library::loadPng(Symbol& s) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(s.file.c_str());
    BitmapDataPtr bd;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        int outW = s.wanted.width > 0 ? s.wanted.width : w, outH = s.wanted.width > 0 ? s.wanted.height : h;
        if (sensibleSize(w, h)) {
            bd = std::make_shared<BitmapData>(outW, outH, true, 0x00000000);
            Canvas c(*bd);
            cairo_scale(c.cr, double(outW) / w, double(outH) / h);
            cairo_set_source_surface(c.cr, image, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(c.cr), CAIRO_FILTER_GOOD);
            cairo_paint(c.cr);
        }
    }
    cairo_surface_destroy(image);
    if (!bd) problems_.push_back(s.file.string() + ": not a readable PNG");
    else bd->changed();
    return bd;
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
    auto bd = std::make_shared<BitmapData>(size.width, size.height, true, 0x00000000);
    GError* e = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &e);
    bool ok = false;
    if (handle) {
        Canvas c(*bd);
        RsvgRectangle viewport{0, 0, double(size.width), double(size.height)};
        ok = rsvg_handle_render_document(handle, c.cr, &viewport, &e);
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
        if (!readFile(job.file, bytes)) return;
        r.hash = fnv1a(bytes);
        std::string path = cachePath(cacheDir, r.hash, job.wanted);
        std::error_code ec;
        if (fs::exists(path, ec)) return;
        r.size = job.wanted.width > 0 ? job.wanted : svgSize(bytes);
        if (!sensibleSize(r.size.width, r.size.height)) return;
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
    std::string bytes;
    if (!readFile(s.file, bytes)) {
        problems_.push_back(s.file.string() + ": cannot be read");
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
    if (s.sizeFromRaster) s.size = svgSize(bytes), s.sizeFromRaster = false;
    if (!sensibleSize(s.size.width, s.size.height)) {
        problems_.push_back(s.file.string() + ": no usable size (width and height, or a viewBox)");
        return nullptr;
    }
    std::string error;
    bd = renderSvg(bytes, s.size, error);
    ++rasterised_;
    if (!bd) {
        problems_.push_back(s.file.string() + ": " + error);
        return nullptr;
    }
    if (!cached.empty()) writeRaster(cached, *bd);
    return bd;
}

} // namespace rt
