#include "platform/text/FontLibrary.h"

#include <strings.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/core/Paths.h"
#include "platform/text/TextUtil.h"

namespace rt {

namespace {

constexpr const char* bundledFamily = "Noto Sans Mono";
constexpr const char* bundledFiles[] = {"NotoSansMono-Regular.ttf", "NotoSansMono-Bold.ttf"};
// The Chinese face: 7 MB that only a Chinese text needs, so it is added on the first one.
constexpr const char* wideFiles[] = {"NotoSansCJKtc-Regular.otf", "NotoSansCJKtc-Bold.otf"};

struct Library {
    PangoContext* context = nullptr;
    bool bundledLoaded = true;
    bool wideLoaded = false;
    std::string dir;

    void addWideFaces() {
        wideLoaded = true;
        for (const char* file : wideFiles) {
            std::string path = dir + file;
            FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()));
        }
        // The font map caches what fontconfig offered; it must look again.
        PangoFontMap* map = pango_context_get_font_map(context);
        if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
        pango_context_changed(context);
    }

    Library() {
        // Every text is set in the fonts we ship, so fontconfig gets a setup holding only them:
        // the system's (dozens of rule files, every installed font's cache) took longer to read
        // than the whole first frame takes to draw. It becomes the current one before any font
        // map exists, so Pango and Cairo both look fonts up in it.
        dir = resourceRoot() + "/assets/fonts/";
        auto addBundled = [&](FcConfig* config) {
            bool all = true;
            for (const char* file : bundledFiles) {
                std::string path = dir + file;
                if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) all = false;
            }
            return all;
        };
        FcConfig* own = FcConfigCreate();
        if (addBundled(own)) {
            FcConfigSetCurrent(own);
        } else {
            // A damaged install still shows its texts, in what the system has.
            bundledLoaded = false;
            addBundled(FcConfigGetCurrent());
        }
        FcConfigDestroy(own); // the current setup is held by fontconfig itself
        // A font map of our own, so its cache sees the fonts just added.
        PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!map) map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        g_object_unref(map); // the context keeps the map
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        // A fixed language, so font fallback does not follow the player's locale.
        pango_context_set_language(context, pango_language_from_string("en"));
    }
};

Library& library() {
    static Library lib;
    return lib;
}

} // namespace

PangoContext* FontLibrary::context() { return library().context; }

PangoContext* FontLibrary::contextFor(std::string_view text) {
    Library& lib = library();
    if (!lib.wideLoaded && rt::hasWideCharacter(text)) lib.addWideFaces();
    return lib.context;
}

bool FontLibrary::wideFacesLoaded() { return library().wideLoaded; }

bool FontLibrary::bundledFontsLoaded() { return library().bundledLoaded; }

std::string FontLibrary::familyFor(const std::string& fontName) {
    if (fontName.empty() || strcasecmp(fontName.c_str(), "Droid Sans Mono") == 0) return bundledFamily;
    return fontName;
}

} // namespace rt

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its font patterns for the life of the process and links them by offsets,
// which the leak checker cannot follow; what it reports there is neither ours nor a leak. SDL
// keeps its audio device's buffers until the process ends when a test played a sound and
// never shut the sound down.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libSDL2-2.0.so\n"; }
#endif
