/*
 * Runs the game's window in a paced loop until it is closed, quit() is called or the frame limit
 * is reached. Each pass drains SDL's events into the stage, lets the stage play a frame, shows it,
 * brings full screen and cursor into step, then waits for the next beat. Mouse positions become
 * stage coordinates through the screen, and keys go through the key map. The stage belongs to the
 * caller, so the hook set on it is removed at the end.
 */
#include "platform/sdl/Window.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/display/Event.h"
#include "platform/sdl/KeyMap.h"
#include "platform/sdl/Sdl.h"
#include "platform/sdl/WindowScreen.h"

namespace rt {

namespace {

// Atomic, so quit() may be called from another thread; the loop reads it between frames.
std::atomic<bool> quitRequested{false};

struct Modifiers {
    bool shift, ctrl, alt, numLock;
};

Modifiers modifiers(Uint16 mod) {
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_NUM) != 0};
}

void handle(const SDL_Event& ev, WindowScreen& screen, Stage& stage, bool& running) {
    switch (ev.type) {
    case SDL_QUIT: running = false; break;
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_LEAVE: stage.pointerLeave(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: stage.deactivate(); break;
        // The window system lost what the window showed: shown whole again at once, so a
        // resize never shows the old frame stretched nor an uncovered part stays blank.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // present alone would send only the areas the stage repainted; invalidate makes it
            // send the whole frame.
            screen.invalidate();
            screen.present(stage);
            break;
        default: break;
        }
        break;
    case SDL_MOUSEMOTION: {
        Point p = screen.toStage(ev.motion.x, ev.motion.y);
        stage.pointerMove(p.x, p.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (ev.button.button != SDL_BUTTON_LEFT) break;
        Point p = screen.toStage(ev.button.x, ev.button.y);
        if (ev.type == SDL_MOUSEBUTTONDOWN) stage.pointerDown(p.x, p.y);
        else stage.pointerUp(p.x, p.y);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int notches = ev.wheel.y;
        // A flipped wheel reports reversed signs, undone here: y = 2 becomes -2 and reaches the
        // stage as -6. Purely sideways scrolling has y = 0 and sends nothing.
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches != 0) stage.wheel(stage.pointerX(), stage.pointerY(), notches * 3);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Modifiers m = modifiers(ev.key.keysym.mod);
        SDL_Keycode sym = ev.key.keysym.sym;
        // A key without a classic code is still passed on, with code 0.
        int code = classicKeyCode(sym, m.numLock);
        unsigned ch = classicCharCode(sym, m.shift, m.numLock);
        if (ev.type == SDL_KEYDOWN) {
            if (sym == SDLK_F12 && ev.key.repeat) break; // held down, it still switches once
            stage.keyDown(code, ch, m.shift, m.ctrl, m.alt);
        } else {
            stage.keyUp(code, ch, m.shift, m.ctrl, m.alt);
        }
        break;
    }
    case SDL_TEXTINPUT: stage.textInput(ev.text.text); break;
    default: break;
    }
}

} // namespace

int Window::fitScale(int areaWidth, int areaHeight) {
    // Whole divisions, the tighter side deciding: an area 2.5 stages wide and 1.8 high gives 1.
    // One smaller than the stage gives 0, raised to 1.
    int s = std::min(areaWidth / stageWidth, areaHeight / stageHeight);
    return std::max(1, s);
}

void Window::quit() { quitRequested = true; }

int Window::run(Stage& stage, const WindowOptions& options) {
    if (!sdlLibrary()) return 1;
    if (sdlApi().SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "qavrelin2: cannot open a window: %s\n", sdlApi().SDL_GetError());
        return 1;
    }
    // Clears a request left from an earlier run; a quit() made before this point is lost.
    quitRequested = false;
    int scale = options.scale;
    if (scale <= 0) {
        // Starts at the stage's own size in case the query fails; less the 40, that height divides
        // to 0 and the scale becomes 1.
        SDL_Rect usable{0, 0, stageWidth, stageHeight};
        sdlApi().SDL_GetDisplayUsableBounds(0, &usable);
        scale = fitScale(usable.w, usable.h - 40); // room for the title bar
    }
    int result = 0;
    {
        ScreenOptions screenOptions;
        screenOptions.width = stageWidth * scale;
        screenOptions.height = stageHeight * scale;
        screenOptions.fullScreen = !options.windowed;
        screenOptions.title = options.title;
        std::string error;
        std::unique_ptr<WindowScreen> screenPtr = WindowScreen::open(screenOptions, error);
        if (!screenPtr) {
            std::fprintf(stderr, "qavrelin2: cannot open a window: %s\n", error.c_str());
            result = 1;
        } else {
            WindowScreen& screen = *screenPtr;
            stage.fullScreen = screen.fullScreen();
            // Captures locals by reference, so it must not outlive this block. The stage's flag
            // changes only when the screen took the request.
            stage.onFullScreenRequest = [&](bool on) {
                if (screen.setFullScreen(on)) stage.fullScreen = on;
            };
            SDL_Cursor* arrow = sdlApi().SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
            SDL_Cursor* hand = sdlApi().SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
            bool handShown = false;
            bool pointerShown = true;
            sdlApi().SDL_StartTextInput();

            const double frameMs = 1000.0 / frameRate;
            const double ticksPerMs = sdlApi().SDL_GetPerformanceFrequency() / 1000.0;
            auto nowMs = [&] { return sdlApi().SDL_GetPerformanceCounter() / ticksPerMs; };
            double next = nowMs();
            bool running = true;
            long frames = 0;
            while (running && !quitRequested) {
                SDL_Event ev;
                while (sdlApi().SDL_PollEvent(&ev)) handle(ev, screen, stage, running);
                stage.dispatchFrame();
                screen.present(stage);
                // A refused full screen is given up, and a change the desktop made by itself
                // is told to the game like any other.
                if (screen.fullScreen() != stage.fullScreen) {
                    // Set before the event goes out, so listeners read the new state.
                    stage.fullScreen = screen.fullScreen();
                    Event changed(events::FULL_SCREEN);
                    stage.dispatchEvent(changed);
                }
                bool wantHand = stage.handCursor();
                if (wantHand != handShown && arrow && hand) {
                    sdlApi().SDL_SetCursor(wantHand ? hand : arrow);
                    handShown = wantHand;
                }
                if (stage.pointerVisible() != pointerShown) {
                    pointerShown = stage.pointerVisible();
                    sdlApi().SDL_ShowCursor(pointerShown ? SDL_ENABLE : SDL_DISABLE);
                }
                // With no limit the counter stays at 0. With a limit of 3 the loop ends right
                // after the third frame, without waiting.
                if (options.maxFrames > 0 && ++frames >= options.maxFrames) break;
                // A steady beat: each frame is due a fixed time after the last; after a long
                // stall the beat starts afresh instead of racing to catch up.
                next += frameMs;
                double now = nowMs();
                // At 30 frames a second, being over about 167 ms late resets the beat; a smaller
                // lag is made up by skipping waits. A wait of 20.7 ms is rounded down to 20, and
                // next carries the fraction on.
                if (now > next + 5 * frameMs) next = now;
                else if (next > now) sdlApi().SDL_Delay(Uint32(std::floor(next - now)));
            }
            sdlApi().SDL_StopTextInput();
            stage.onFullScreenRequest = nullptr;
            if (arrow) sdlApi().SDL_FreeCursor(arrow);
            if (hand) sdlApi().SDL_FreeCursor(hand);
        }
    }
    // The block has closed, so the screen has already destroyed its window while SDL was up. This
    // quit matches the init above, also when opening the window failed.
    sdlApi().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    return result;
}

} // namespace rt
