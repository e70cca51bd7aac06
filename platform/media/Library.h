#pragma once

#include "platform/display/BitmapData.h"
#include "platform/display/Geometry.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
//   art/library.json  optional: size and pivot per symbol, clips, placeholders
//   sounds/**/NAME.json  the sound "NAME" (a synthesis recipe, see SoundSynth.h)
//
// Pictures are drawn on first use and kept; SVG rasters are also kept on disk in the
// cache folder, keyed by the file's contents and size, so a later start skips librsvg.
// A returned picture is shared by every user of that name: clone() it before writing.
//
// prewarm() fills that disk cache in the background, so the first screen with a list of
// portraits or goods does not stall on librsvg. The library is still used from one thread
// only; the warm-up thread never touches the game's pictures, it only writes the cache.
class Library {
public:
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

    void discoverArt(const std::string& artDir);
    void discoverSounds(const std::string& soundsDir);
    void readManifest(const std::string& path);
    void readManifest(const std::string& path, const nlohmann::json& manifest);
    Symbol* find(const std::string& name);
    const Symbol* find(const std::string& name) const;
    bool measure(Symbol& s);
    bool takeSvg(Symbol& s, const std::string& bytes);
    BitmapDataPtr draw(Symbol& s);
    BitmapDataPtr rasteriseSvg(Symbol& s);
    BitmapDataPtr loadPng(Symbol& s);
    std::string cacheFile(const Symbol& s) const;

    std::string artDir_;
    std::string cacheDir_;
    std::atomic<std::size_t> rasterised_{0};
    std::unique_ptr<Warmup> warmup_;
    std::vector<std::unique_ptr<Symbol>> symbols_;
    std::map<std::string, std::size_t> pictures_; // picture name -> symbol
    std::map<std::string, Clip> clips_;
    std::map<std::string, std::string> soundFiles_; // sound name -> recipe file
    std::map<std::string, std::shared_ptr<const SoundData>> sounds_;
    std::vector<std::string> problems_;
};

} // namespace rt
