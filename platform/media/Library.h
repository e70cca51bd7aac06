#pragma once

#include "platform/display/BitmapData.h"
#include "platform/display/Geometry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace rt {

struct SoundData;

struct SymbolSize {
    int width = 0;
    int height = 0;
    bool operator==(const SymbolSize&) const = default;
};

// The game's symbols by name: pictures ("InterfaceButton2Up.png"), clips (named frame
// lists) and sounds ("SFXClick"). Names are only ever keys of the registry, never paths:
// a name the registry does not hold finds nothing, whatever it spells.
//
// What is registered, from an assets folder:
//   art/**/NAME.svg   the pictures "NAME", "NAME.png" and "NAME.jpg"
//   art/**/NAME.png   the picture "NAME.png"
//   art/textures.json  the pictures "NAME", "NAME.png" and "NAME.jpg" of each noise recipe
//                     in it, drawn by our own code (ProceduralArt.h), with the SVG picture a
//                     recipe names as "over" drawn on top; they win over art files
//   art/library.json  optional: size and pivot per symbol, clips, placeholders
//   sounds/**/NAME.json  the sound "NAME" (a synthesis recipe, see SoundSynth.h)
//
// SVG is read only from that assets folder: it is our own art, drawn within the budget
// svgBudgetProblem() sets. Content from elsewhere (extensions) is to bring PNG, whose
// size is checked in its header before anything is decoded. Every picture, placeholder
// and manifest size is at most largestSide a side and largestArea pixels.
//
// Pictures are drawn on first use and kept; SVG rasters and textures are also kept on disk
// in the cache folder, keyed by the file's contents and size, so a later start skips
// drawing them.
// A returned picture is shared by every user of that name: clone() it before writing.
//
// prewarm() fills that disk cache in the background, so the first screen with a list of
// portraits or goods does not stall on librsvg. The library is still used from one thread
// only; the warm-up thread never touches the game's pictures, it only writes the cache.
class Library {
public:
    // The most one picture may be: our largest art (a 1000 x 600 backdrop) and a full-HD
    // screen fit with room to spare; 16 MB of pixels at most.
    static constexpr int largestSide = 4096;
    static constexpr std::int64_t largestArea = std::int64_t(2048) * 2048;

    // assetsDir holds art/ and sounds/; cacheDir "" keeps rasters in memory only.
    Library(std::string assetsDir, std::string cacheDir);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The game's library: resourceRoot()/assets, cached under dataDir()/cache/art.
    static Library& shared();
    // Replaces the game's library (tests); nullptr goes back to the default one.
    static void setShared(std::shared_ptr<Library> library);

    // Any symbol: picture, placeholder, clip or sound.
    bool has(const std::string& name) const;
    bool hasPicture(const std::string& name) const;
    bool hasSound(const std::string& name) const;

    // The picture, or nullptr when there is none or it cannot be drawn.
    BitmapDataPtr picture(const std::string& name);
    // The picture, or a new 10 x 10 fully transparent one.
    BitmapDataPtr pictureOrFallback(const std::string& name);
    // The registered size (for a clip: its first frame's); 0 x 0 when unknown or unreadable.
    SymbolSize size(const std::string& name);
    // The registration point in the symbol's own pixels; (0, 0) unless the manifest sets one.
    Point pivot(const std::string& name) const;
    // A clip's frame picture names in order. A plain picture is a clip of one frame; an
    // unknown name has no frames.
    std::vector<std::string> clip(const std::string& name) const;

    // Declares a picture the game knows but that has no art yet: it draws as a muted panel
    // with its name. Names that already have art keep it.
    void addPlaceholder(const std::string& name, int width, int height);

    // Pictures from outside the shipped assets (an extension's): PNG only, its size checked in
    // the header against the limits above before anything is decoded. Nothing and the reason
    // when the bytes are refused.
    static BitmapDataPtr decodePng(const std::string& bytes, std::string& error);
    // The size decodePng would give the bytes, read from their header alone; false for bytes
    // it would refuse by their header. The header needs only the first 24 bytes.
    static bool pngHeaderSize(const std::string& bytes, SymbolSize& size);
    // Puts a decoded picture in front of any picture of that name, until it is removed.
    void addPicture(const std::string& name, BitmapDataPtr picture);
    void removePicture(const std::string& name);
    // The picture addPicture put under the name, or nullptr.
    BitmapDataPtr addedPicture(const std::string& name) const;

    // The sound's samples, synthesised from its recipe on first use; nullptr when unknown
    // or the recipe is bad.
    std::shared_ptr<const SoundData> sound(const std::string& name);

    // Starts one low-priority thread that draws every SVG picture not yet in the disk cache
    // into it, the first screens' art first. Does nothing without a cache folder or when it
    // has already been started. Failures stay silent: the picture is drawn on use instead.
    void prewarm();
    // Stops the warm-up after the picture in hand and waits for it; the destructor does too.
    void stopPrewarm();
    // True while the warm-up thread is still working through the art.
    bool prewarming() const;
    // SVG pictures drawn by librsvg so far, on either thread; a raster read back from the
    // cache does not count.
    std::size_t rasterised() const { return rasterised_; }
    // Called on the warm-up thread with a symbol's file stem just before it draws it. For
    // tests; set it before prewarm().
    std::function<void(const std::string& stem)> onPrewarmSymbol;

    // Reads a manifest from text, as if it were the assets' art/library.json; `file` names
    // it in problems. Its entries apply on top of what the constructor read. For tests and
    // the fuzzer.
    void loadManifest(std::string_view text, const std::string& file);

    // Draws SVG bytes as shipped art is drawn: at `size`, or at the art's own size when it
    // is 0 x 0; nullptr with the reason in `error` when the bytes are refused (too large,
    // over the budget below) or cannot be drawn. Safe on any thread.
    static BitmapDataPtr drawSvg(const std::string& bytes, SymbolSize size, std::string& error);
    // Why SVG text asks more than our art may of librsvg, or "" when it does not: a lexical
    // check of the few filter parameters whose cost does not follow the picture's size
    // (octaves, blur deviation, morphology radius, convolution order), of elements that
    // repeat or bring in other content, and of the elements, filter work and filter memory
    // over a picture of `size` (0 x 0 checks only what does not depend on the size).
    static std::string svgBudgetProblem(std::string_view text, SymbolSize size);
    // What our art may take to draw at its game size, in milliseconds (art_budget_test holds
    // every shipped SVG to it).
    static constexpr double artBudgetMs = 20;
    // The milliseconds librsvg is estimated to take drawing SVG text at `size` (0 x 0: the
    // art's own size), from the text alone: a model fitted to measured times, not a
    // measurement. -1 when the text is not well formed or has no size.
    static double svgCostMs(std::string_view text, SymbolSize size);

    // Content problems met so far (bad manifest entries, clashing names, unreadable art or
    // recipes), each naming its file.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct Symbol;
    struct Warmup;
    struct Clip {
        std::vector<std::string> frames;
        Point pivot;
    };

    void discoverTextures(const std::string& file);
    void discoverArt(const std::string& artDir);
    void discoverSounds(const std::string& soundsDir);
    void readManifest(const std::string& path);
    void readManifest(const std::string& path, const nlohmann::json& manifest);
    void readClip(const std::string& path, const std::string& name, const nlohmann::json& clip,
                  std::size_t& framesLeft);
    Symbol* find(const std::string& name);
    const Symbol* find(const std::string& name) const;
    bool measure(Symbol& s);
    bool takeSvg(Symbol& s, const std::string& bytes);
    BitmapDataPtr draw(Symbol& s);
    BitmapDataPtr rasteriseSvg(Symbol& s);
    BitmapDataPtr loadPng(Symbol& s);
    BitmapDataPtr makeTexture(Symbol& s);
    std::string cacheFile(const Symbol& s) const;

    std::string artDir_;
    std::string cacheDir_;
    std::atomic<std::size_t> rasterised_{0};
    std::unique_ptr<Warmup> warmup_;
    std::vector<std::unique_ptr<Symbol>> symbols_;
    std::map<std::string, std::size_t> pictures_; // picture name -> symbol
    std::map<std::string, std::unique_ptr<Symbol>> added_; // in front of pictures_
    std::map<std::string, Clip> clips_;
    std::map<std::string, std::string> soundFiles_; // sound name -> recipe file
    std::map<std::string, std::shared_ptr<const SoundData>> sounds_;
    std::vector<std::string> problems_;
};

} // namespace rt
