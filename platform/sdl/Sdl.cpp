#include "platform/sdl/Sdl.h"

#include "platform/core/SharedLibrary.h"

namespace rt {

const SdlApi* sdlLibrary() {
    static const SdlApi* loaded =
        openApi<SdlApi>("libSDL2-2.0.so.0", "no window, no sound", [](SharedLibrary& lib, SdlApi& api) {
            lib.bind(api.SDL_InitSubSystem, "SDL_InitSubSystem");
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
            lib.bind(api.SDL_Delay, "SDL_Delay");
            lib.bind(api.SDL_FreeCursor, "SDL_FreeCursor");
            lib.bind(api.SDL_DestroyTexture, "SDL_DestroyTexture");
            lib.bind(api.SDL_DestroyRenderer, "SDL_DestroyRenderer");
            lib.bind(api.SDL_DestroyWindow, "SDL_DestroyWindow");
            lib.bind(api.SDL_GetRendererOutputSize, "SDL_GetRendererOutputSize");
            lib.bind(api.SDL_GetWindowWMInfo, "SDL_GetWindowWMInfo");
            lib.bind(api.SDL_CreateTexture, "SDL_CreateTexture");
            lib.bind(api.SDL_CreateWindow, "SDL_CreateWindow");
            lib.bind(api.SDL_CreateRenderer, "SDL_CreateRenderer");
            lib.bind(api.SDL_SetWindowMinimumSize, "SDL_SetWindowMinimumSize");
            lib.bind(api.SDL_GetWindowFlags, "SDL_GetWindowFlags");
            lib.bind(api.SDL_SetWindowFullscreen, "SDL_SetWindowFullscreen");
            lib.bind(api.SDL_SetWindowSize, "SDL_SetWindowSize");
            lib.bind(api.SDL_UpdateTexture, "SDL_UpdateTexture");
            lib.bind(api.SDL_RenderClear, "SDL_RenderClear");
            lib.bind(api.SDL_RenderCopy, "SDL_RenderCopy");
            lib.bind(api.SDL_RenderPresent, "SDL_RenderPresent");
            lib.bind(api.SDL_GetWindowSize, "SDL_GetWindowSize");
            lib.bind(api.SDL_GetKeyFromName, "SDL_GetKeyFromName");
            lib.bind(api.SDL_RWFromConstMem, "SDL_RWFromConstMem");
        });
    return loaded;
}

} // namespace rt
