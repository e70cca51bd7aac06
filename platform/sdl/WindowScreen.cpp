#include "platform/sdl/WindowScreen.h"

#include "platform/sdl/Sdl.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <cstring>

namespace rt {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The window a conforming window manager names in `check` on `on`; 0 when there is none,
// or when the named one is gone (a window manager that died leaves its name behind).
::Window supportingWindow(Display* display, ::Window on, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = ::Window(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return named;
}

// A window manager that follows the desktop conventions leaves its own window on the root,
// naming itself; only such a one answers a request for full screen.
bool windowManagerRuns(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    // Reading a stale window is an X error, which must not end the game.
    XSync(display, False);
    auto previous = XSetErrorHandler(ignoreXError);
    const ::Window wm = supportingWindow(display, DefaultRootWindow(display), check);
    const bool runs = wm != 0 && supportingWindow(display, wm, check) == wm;
    XSync(display, False);
    XSetErrorHandler(previous);
    return runs;
}
#endif

} // namespace

struct WindowScreen::Sdl {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr; // the window's own, SDL's to free
    bool videoUp = false;

    ~Sdl() {
        if (window) sdlApi().SDL_DestroyWindow(window);
        if (videoUp) sdlApi().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // What SDL believes the window is.
    PixelSize believedSize() const {
        PixelSize s;
        sdlApi().SDL_GetWindowSize(window, &s.width, &s.height);
        return s;
    }

#if defined(SDL_VIDEO_DRIVER_X11)
    bool x11(SDL_SysWMinfo& info) const {
        SDL_VERSION(&info.version);
        return sdlApi().SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
    }
#endif

    // What the window system says the window is. Under X, SDL keeps the size it asked for
    // when going full screen, granted or not; the X server knows what it got.
    PixelSize realSize() const {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        if (x11(info)) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
                return {attributes.width, attributes.height};
        }
#endif
        return believedSize();
    }

    // Whether anyone will answer a request for full screen. Away from X the desktop does.
    bool fullScreenAnswered() const {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        if (x11(info)) return windowManagerRuns(info.info.x11.display);
#endif
        return true;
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
    // Under X the window's surface is shared memory the X server reads directly, and only the
    // rectangles named are sent. SDL would otherwise put a GL texture behind it, which sends
    // the whole window on every update and, drawn in software as under Xvfb, costs a core.
    const char* driver = sdlApi().SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) sdlApi().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Made hidden, so that full screen is settled before the window first shows.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    sdl->window = sdlApi().SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            options.width, options.height, flags);
    if (!sdl->window) {
        error = sdlApi().SDL_GetError();
        return nullptr;
    }
    sdlApi().SDL_SetWindowMinimumSize(sdl->window, stageWidth / 2, stageHeight / 2);
    std::unique_ptr<WindowScreen> screen(new WindowScreen(std::move(sdl)));
    if (options.fullScreen) screen->setFullScreen(true);
    if (!options.hidden) sdlApi().SDL_ShowWindow(screen->sdl_->window);
    return screen;
}

bool WindowScreen::fullScreen() const {
    return coversDesktop_ ||
           (sdlApi().SDL_GetWindowFlags(sdl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool WindowScreen::setFullScreen(bool on) {
    mismatchedFrames_ = 0;
    if (coversDesktop_ || (on && !sdl_->fullScreenAnswered())) return coverDesktop(on);
    return sdlApi().SDL_SetWindowFullscreen(sdl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

// With no window manager the window goes where it is put: over the whole desktop, and back.
bool WindowScreen::coverDesktop(bool on) {
    SDL_Window* window = sdl_->window;
    if (on == coversDesktop_) return true;
    if (on) {
        SDL_Rect desktop;
        const int display = std::max(0, sdlApi().SDL_GetWindowDisplayIndex(window));
        if (sdlApi().SDL_GetDisplayBounds(display, &desktop) != 0) return false;
        sdlApi().SDL_GetWindowPosition(window, &windowedX_, &windowedY_);
        sdlApi().SDL_GetWindowSize(window, &windowedW_, &windowedH_);
        sdlApi().SDL_SetWindowPosition(window, desktop.x, desktop.y);
        sdlApi().SDL_SetWindowSize(window, desktop.w, desktop.h);
    } else {
        sdlApi().SDL_SetWindowSize(window, windowedW_, windowedH_);
        sdlApi().SDL_SetWindowPosition(window, windowedX_, windowedY_);
    }
    coversDesktop_ = on;
    stale_ = true;
    return true;
}

void WindowScreen::resize(int width, int height) {
    sdlApi().SDL_SetWindowSize(sdl_->window, width, height);
    stale_ = true;
}

PixelSize WindowScreen::drawableSize() const { return sdl_->realSize(); }

// The surface can only be as large as SDL believes the window is. When the window system
// gave the window another size, that belief is wrong until SDL is told; leaving a refused
// full screen is the one way SDL lets us tell it.
bool WindowScreen::fit() {
    const PixelSize real = sdl_->realSize();
    if (real == sdl_->believedSize()) {
        mismatchedFrames_ = 0;
    } else {
        if (!fullScreen() || ++mismatchedFrames_ < refusalFrames) return false;
        setFullScreen(false);
        resize(real.width, real.height);
        if (!(sdl_->realSize() == sdl_->believedSize())) return false;
    }
    // SDL makes a new surface after every resize; what the old one held is gone.
    SDL_Surface* surface = sdlApi().SDL_GetWindowSurface(sdl_->window);
    if (surface != sdl_->surface) stale_ = true;
    sdl_->surface = surface;
    if (!surface || surface->w <= 0 || surface->h <= 0 || !BitmapData::sensibleSize(surface->w, surface->h))
        return false;
    if (!frame_ || frame_->width() != surface->w || frame_->height() != surface->h) {
        frame_ = std::make_unique<BitmapData>(surface->w, surface->h, true, 0xFF000000u);
        stale_ = true;
    }
    return true;
}

bool WindowScreen::present(const Stage& stage) {
    if (!fit()) return false;
    stage.renderTo(*frame_);
    if (stale_) show({{0, 0, double(frame_->width()), double(frame_->height())}});
    else if (!stage.lastRepaintAreas().empty()) show(stage.lastRepaintAreas());
    return true;
}

// Copies the areas of the frame into the window's surface and has the window system show
// just those.
void WindowScreen::show(const std::vector<Rect>& areas) {
    SDL_Surface* surface = sdl_->surface;
    const Uint32 format = surface->format->format;
    const int bytes = surface->format->BytesPerPixel;
    const bool sameLayout = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    std::vector<SDL_Rect> rects;
    for (const Rect& a : areas) {
        const int x0 = std::max(0, int(a.x)), y0 = std::max(0, int(a.y));
        const int x1 = std::min(surface->w, int(a.x + a.width)), y1 = std::min(surface->h, int(a.y + a.height));
        if (x1 <= x0 || y1 <= y0) continue;
        const auto* from = reinterpret_cast<const Uint8*>(frame_->data()) + y0 * frame_->stride() + x0 * 4;
        auto* to = static_cast<Uint8*>(surface->pixels) + y0 * surface->pitch + x0 * bytes;
        if (sameLayout) {
            for (int y = y0; y < y1; ++y, from += frame_->stride(), to += surface->pitch)
                std::memcpy(to, from, std::size_t(x1 - x0) * 4);
        } else {
            sdlApi().SDL_ConvertPixels(x1 - x0, y1 - y0, SDL_PIXELFORMAT_ARGB8888, from, frame_->stride(), format, to,
                                       surface->pitch);
        }
        rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    if (rects.empty()) return;
    sdlApi().SDL_UpdateWindowSurfaceRects(sdl_->window, rects.data(), int(rects.size()));
    stale_ = false;
    ++shows_;
}

std::unique_ptr<BitmapData> WindowScreen::shown() const {
    const PixelSize size = sdl_->realSize();
    if (size.width <= 0 || size.height <= 0 || !BitmapData::sensibleSize(size.width, size.height)) return nullptr;
    auto picture = std::make_unique<BitmapData>(size.width, size.height, false, 0);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    if (sdl_->x11(info)) {
        // A window partly off the screen cannot be read: an X error, which must not end the game.
        Display* display = info.info.x11.display;
        XSync(display, False);
        auto previous = XSetErrorHandler(ignoreXError);
        XImage* image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(size.width), unsigned(size.height),
                                  AllPlanes, ZPixmap);
        XSync(display, False);
        XSetErrorHandler(previous);
        if (!image) return nullptr;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                picture->setPixel(x, y, std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
        return picture;
    }
#endif
    const SDL_Surface* surface = sdl_->surface;
    if (!surface || surface->w != size.width || surface->h != size.height) return nullptr;
    sdlApi().SDL_ConvertPixels(size.width, size.height, surface->format->format, surface->pixels, surface->pitch,
                               SDL_PIXELFORMAT_ARGB8888, picture->data(), picture->stride());
    picture->changed();
    return picture;
}

Point WindowScreen::toStage(int windowX, int windowY) const {
    int ww = 1, wh = 1;
    sdlApi().SDL_GetWindowSize(sdl_->window, &ww, &wh);
    const int pw = frame_ ? frame_->width() : ww, ph = frame_ ? frame_->height() : wh;
    const double px = windowX * double(pw) / std::max(1, ww), py = windowY * double(ph) / std::max(1, wh);
    return Stage::fitTransform(pw, ph).inverted().apply({px, py});
}

} // namespace rt
