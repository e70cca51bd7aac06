/*
 * Opens the SDL library on first use and fills a table of function pointers through which the
 * platform code calls SDL. The first sdlLibrary() call does the loading; later calls hand back the
 * same pointer, which sdlApi() dereferences. A caller must therefore have seen sdlLibrary()
 * succeed before it uses sdlApi().
 */
#include "platform/sdl/Sdl.h"

#include "platform/core/SharedLibrary.h"

namespace rt {

const SdlApi* sdlLibrary() {
    // A local static is initialised once, even when threads race to the first call. A null result
    // is kept as well, so a failed load is not tried again in this process.
    static const SdlApi* loaded =
        openApi<SdlApi>("libSDL2-2.0.so.0", "no window, no sound", [](SharedLibrary& lib, SdlApi& api) {
            // Each name must match the field it fills, and a function newly added to SdlApi needs
            // its own line here.
            lib.bind(api.SDL_InitSubSystem, "SDL_InitSubSystem");
            // SDL counts subsystem starts, so each successful init needs one matching quit.
            lib.bind(api.SDL_QuitSubSystem, "SDL_QuitSubSystem");
            lib.bind(api.SDL_GetError, "SDL_GetError");
            lib.bind(api.SDL_GetDisplayUsableBounds, "SDL_GetDisplayUsableBounds");
            lib.bind(api.SDL_CreateSystemCursor, "SDL_CreateSystemCursor");
            lib.bind(api.SDL_StartTextInput, "SDL_StartTextInput");
            lib.bind(api.SDL_StopTextInput, "SDL_StopTextInput");
            lib.bind(api.SDL_GetPerformanceFrequency, "SDL_GetPerformanceFrequency");
            lib.bind(api.SDL_GetPerformanceCounter, "SDL_GetPerformanceCounter");
            lib.bind(api.SDL_PollEvent, "SDL_PollEvent");
            lib.bind(api.SDL_SetCursor, "SDL_SetCursor");
            lib.bind(api.SDL_ShowCursor, "SDL_ShowCursor");
            lib.bind(api.SDL_Delay, "SDL_Delay");
            lib.bind(api.SDL_FreeCursor, "SDL_FreeCursor");
            lib.bind(api.SDL_DestroyWindow, "SDL_DestroyWindow");
            // SdlApi spells this type out by hand, so it must be kept in step with SDL's own
            // declaration.
            lib.bind(api.SDL_GetWindowWMInfo, "SDL_GetWindowWMInfo");
            lib.bind(api.SDL_CreateWindow, "SDL_CreateWindow");
            lib.bind(api.SDL_SetWindowMinimumSize, "SDL_SetWindowMinimumSize");
            lib.bind(api.SDL_GetWindowFlags, "SDL_GetWindowFlags");
            lib.bind(api.SDL_SetWindowFullscreen, "SDL_SetWindowFullscreen");
            lib.bind(api.SDL_SetWindowSize, "SDL_SetWindowSize");
            lib.bind(api.SDL_GetWindowSize, "SDL_GetWindowSize");
            lib.bind(api.SDL_GetWindowSurface, "SDL_GetWindowSurface");
            lib.bind(api.SDL_UpdateWindowSurface, "SDL_UpdateWindowSurface");
            lib.bind(api.SDL_UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
            lib.bind(api.SDL_ConvertPixels, "SDL_ConvertPixels");
            lib.bind(api.SDL_ShowWindow, "SDL_ShowWindow");
            lib.bind(api.SDL_GetWindowDisplayIndex, "SDL_GetWindowDisplayIndex");
            lib.bind(api.SDL_GetDisplayBounds, "SDL_GetDisplayBounds");
            lib.bind(api.SDL_GetWindowPosition, "SDL_GetWindowPosition");
            lib.bind(api.SDL_SetWindowPosition, "SDL_SetWindowPosition");
            lib.bind(api.SDL_GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver");
            lib.bind(api.SDL_SetHint, "SDL_SetHint");
            lib.bind(api.SDL_GetKeyFromName, "SDL_GetKeyFromName");
            lib.bind(api.SDL_RWFromConstMem, "SDL_RWFromConstMem");
        });
    return loaded;
}

} // namespace rt
