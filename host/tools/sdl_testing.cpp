#include "host/tools/sdl_testing.h"

#include <SDL.h>

namespace hs {
namespace {
bool StartVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
}  // namespace

void* CreateHostTestWindow(int32_t width, int32_t height) {
    if (!StartVideo()) return nullptr;
    return SDL_CreateWindow("hs", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_HIDDEN);
}

void DestroyHostTestWindow(void* window) {
    if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

bool ReadHostWindowPixels(void* window, int32_t width, int32_t height, uint32_t* out) {
    if (!window || !out) return false;
    SDL_Surface* s = SDL_GetWindowSurface(static_cast<SDL_Window*>(window));
    if (!s || s->w < width || s->h < height) return false;
    return SDL_ConvertPixels(width, height, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, out,
                             width * 4) == 0;
}

void HostPushRenderReset(bool device) {
    SDL_Event e{};
    e.type = device ? SDL_RENDER_DEVICE_RESET : SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&e);
}

}  // namespace hs
