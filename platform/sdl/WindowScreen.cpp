#include "platform/sdl/WindowScreen.h"

#include "platform/sdl/Sdl.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#include <algorithm>

namespace rt {

struct WindowScreen::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    bool textureFresh = true; // holds nothing of the frame yet

    bool videoUp = false;

    ~Sdl() {
        if (texture) sdlApi().SDL_DestroyTexture(texture);
        if (renderer) sdlApi().SDL_DestroyRenderer(renderer);
        if (window) sdlApi().SDL_DestroyWindow(window);
        if (videoUp) sdlApi().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // What the renderer believes it draws into.
    PixelSize rendererSize() const {
        PixelSize s;
        if (sdlApi().SDL_GetRendererOutputSize(renderer, &s.width, &s.height) != 0) return {};
        return s;
    }

    // What the window system says the window is. Under X, SDL keeps the size it asked for
    // when going full screen, granted or not; the X server knows what it got.
    PixelSize realSize() const {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (sdlApi().SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
                return {attributes.width, attributes.height};
        }
#endif
        return rendererSize();
    }

    bool fitTexture(int w, int h) {
        if (texture && w == textureW && h == textureH) return true;
        if (texture) sdlApi().SDL_DestroyTexture(texture);
        texture = sdlApi().SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        textureW = texture ? w : 0;
        textureH = texture ? h : 0;
        textureFresh = true;
        return texture != nullptr;
    }
};

WindowScreen::WindowScreen(std::unique_ptr<Sdl> sdl) : sdl_(std::move(sdl)) {}
WindowScreen::~WindowScreen() = default;

std::unique_ptr<WindowScreen> WindowScreen::open(const ScreenOptions& options, std::string& error) {
    if (!sdlLibrary()) {
        error = "SDL is missing";
        return nullptr;
    }
    auto sdl = std::make_unique<Sdl>();
    sdl->videoUp = sdlApi().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!sdl->videoUp) {
        error = sdlApi().SDL_GetError();
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl->window = sdlApi().SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            options.width, options.height, flags);
    if (sdl->window) {
        sdl->renderer = sdlApi().SDL_CreateRenderer(sdl->window, -1, SDL_RENDERER_ACCELERATED);
        if (!sdl->renderer) sdl->renderer = sdlApi().SDL_CreateRenderer(sdl->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl->renderer) {
        error = sdlApi().SDL_GetError();
        return nullptr;
    }
    sdlApi().SDL_SetWindowMinimumSize(sdl->window, stageWidth / 2, stageHeight / 2);
    return std::unique_ptr<WindowScreen>(new WindowScreen(std::move(sdl)));
}

bool WindowScreen::fullScreen() const {
    return (sdlApi().SDL_GetWindowFlags(sdl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool WindowScreen::setFullScreen(bool on) {
    mismatchedFrames_ = 0;
    return sdlApi().SDL_SetWindowFullscreen(sdl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void WindowScreen::resize(int width, int height) { sdlApi().SDL_SetWindowSize(sdl_->window, width, height); }

PixelSize WindowScreen::drawableSize() const { return sdl_->realSize(); }

// The renderer can only fill what it believes is its output. When the window system gave
// the window another size, that belief is wrong until SDL is told; leaving a refused full
// screen is the one way SDL lets us tell it.
bool WindowScreen::fit() {
    const PixelSize real = sdl_->realSize();
    if (real == sdl_->rendererSize()) {
        mismatchedFrames_ = 0;
    } else {
        if (!fullScreen() || ++mismatchedFrames_ < refusalFrames) return false;
        setFullScreen(false);
        resize(real.width, real.height);
        if (!(sdl_->realSize() == sdl_->rendererSize())) return false;
    }
    const PixelSize now = sdl_->realSize();
    if (now.width <= 0 || now.height <= 0 || !BitmapData::sensibleSize(now.width, now.height)) return false;
    if (!sdl_->fitTexture(now.width, now.height)) return false;
    if (!frame_ || frame_->width() != now.width || frame_->height() != now.height)
        frame_ = std::make_unique<BitmapData>(now.width, now.height, true, 0xFF000000u);
    return true;
}

bool WindowScreen::present(const Stage& stage) {
    if (!fit()) return false;
    stage.renderTo(*frame_);
    // Only the rectangles the stage repainted go up to the texture; a new texture takes it all.
    if (sdl_->textureFresh) {
        sdlApi().SDL_UpdateTexture(sdl_->texture, nullptr, frame_->data(), frame_->stride());
        sdl_->textureFresh = false;
    } else {
        for (const Rect& r : stage.lastRepaintAreas()) {
            SDL_Rect area{int(r.x), int(r.y), int(r.width), int(r.height)};
            sdlApi().SDL_UpdateTexture(sdl_->texture, &area, frame_->data() + area.y * frame_->width() + area.x,
                                       frame_->stride());
        }
    }
    sdlApi().SDL_RenderClear(sdl_->renderer);
    sdlApi().SDL_RenderCopy(sdl_->renderer, sdl_->texture, nullptr, nullptr);
    sdlApi().SDL_RenderPresent(sdl_->renderer);
    return true;
}

Point WindowScreen::toStage(int windowX, int windowY) const {
    int ww = 1, wh = 1;
    sdlApi().SDL_GetWindowSize(sdl_->window, &ww, &wh);
    const int pw = frame_ ? frame_->width() : ww, ph = frame_ ? frame_->height() : wh;
    const double px = windowX * double(pw) / std::max(1, ww), py = windowY * double(ph) / std::max(1, wh);
    return Stage::fitTransform(pw, ph).inverted().apply({px, py});
}

} // namespace rt
