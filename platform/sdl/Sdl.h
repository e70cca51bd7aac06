#pragma once

// Internal to rt: SDL, opened when a window, a sound or a key name first needs it rather than
// at start. It brings three dozen libraries of its own (audio servers, Wayland, codecs),
// which a headless run would map and relocate for nothing.

#include <SDL.h>

struct SDL_SysWMinfo;

namespace rt {

struct SdlApi {
    decltype(&::SDL_InitSubSystem) SDL_InitSubSystem;
    decltype(&::SDL_QuitSubSystem) SDL_QuitSubSystem;
    decltype(&::SDL_GetError) SDL_GetError;
    decltype(&::SDL_GetDisplayUsableBounds) SDL_GetDisplayUsableBounds;
    decltype(&::SDL_CreateSystemCursor) SDL_CreateSystemCursor;
    decltype(&::SDL_StartTextInput) SDL_StartTextInput;
    decltype(&::SDL_StopTextInput) SDL_StopTextInput;
    decltype(&::SDL_GetPerformanceFrequency) SDL_GetPerformanceFrequency;
    decltype(&::SDL_GetPerformanceCounter) SDL_GetPerformanceCounter;
    decltype(&::SDL_PollEvent) SDL_PollEvent;
    decltype(&::SDL_SetCursor) SDL_SetCursor;
    decltype(&::SDL_ShowCursor) SDL_ShowCursor;
    decltype(&::SDL_Delay) SDL_Delay;
    decltype(&::SDL_FreeCursor) SDL_FreeCursor;
    decltype(&::SDL_DestroyWindow) SDL_DestroyWindow;
    SDL_bool(SDLCALL* SDL_GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*); // declared by SDL_syswm.h, with X11
    decltype(&::SDL_CreateWindow) SDL_CreateWindow;
    decltype(&::SDL_SetWindowMinimumSize) SDL_SetWindowMinimumSize;
    decltype(&::SDL_GetWindowFlags) SDL_GetWindowFlags;
    decltype(&::SDL_SetWindowFullscreen) SDL_SetWindowFullscreen;
    decltype(&::SDL_SetWindowSize) SDL_SetWindowSize;
    decltype(&::SDL_GetWindowSize) SDL_GetWindowSize;
    decltype(&::SDL_GetWindowSurface) SDL_GetWindowSurface;
    decltype(&::SDL_UpdateWindowSurface) SDL_UpdateWindowSurface;
    decltype(&::SDL_UpdateWindowSurfaceRects) SDL_UpdateWindowSurfaceRects;
    decltype(&::SDL_ConvertPixels) SDL_ConvertPixels;
    decltype(&::SDL_ShowWindow) SDL_ShowWindow;
    decltype(&::SDL_GetWindowDisplayIndex) SDL_GetWindowDisplayIndex;
    decltype(&::SDL_GetDisplayBounds) SDL_GetDisplayBounds;
    decltype(&::SDL_GetWindowPosition) SDL_GetWindowPosition;
    decltype(&::SDL_SetWindowPosition) SDL_SetWindowPosition;
    decltype(&::SDL_GetCurrentVideoDriver) SDL_GetCurrentVideoDriver;
    decltype(&::SDL_SetHint) SDL_SetHint;
    decltype(&::SDL_GetKeyFromName) SDL_GetKeyFromName;
    decltype(&::SDL_RWFromConstMem) SDL_RWFromConstMem;
};

// Null when the library cannot be loaded (said once on stderr).
const SdlApi* sdlLibrary();
// Only where sdlLibrary() has been seen to succeed.
inline const SdlApi& sdlApi() { return *sdlLibrary(); }

} // namespace rt
