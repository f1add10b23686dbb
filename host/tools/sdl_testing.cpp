/*
 * Drives SDL from tests by making hidden windows, reading their pixels and queuing hand-built
 * events. The event functions fill an SDL_Event and push it, so nothing happens until the program
 * next polls the queue. Input without a window argument is addressed to the window with keyboard
 * focus, while the pointer functions name their window. Video or events must be running before
 * input is pushed; CreateHostTestWindow starts video itself.
 */
#include "host/tools/sdl_testing.h"

#include <SDL.h>

namespace hs {
namespace {
// Leaves a running video subsystem alone, so SDL's count of starts does not grow with each test
// window.
bool StartVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}
// SDL_PushEvent returns 1 when queued, 0 when an event filter dropped it and a negative value on
// error, so only 1 counts as success.
bool PushEvent(SDL_Event& e) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    return SDL_PushEvent(&e) == 1;
}

// Gives 0 when no window has the focus. SDL window ids start at 1, so SdlWindow::Track then
// ignores the event.
uint32_t FocusWindowId() {
    SDL_Window* w = SDL_GetKeyboardFocus();
    return w ? SDL_GetWindowID(w) : 0;
}

// SDL's mouse buttons in the order of the sampled button bytes.
constexpr uint8_t kMouseButtons[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                      SDL_BUTTON_X2};
}  // namespace

void* CreateHostTestWindow(int32_t width, int32_t height) {
    if (!StartVideo()) return nullptr;
    return SDL_CreateWindow("hs", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_HIDDEN);
}

void DestroyHostTestWindow(void* window) {
    if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

// Copies the top-left width x height part, so the surface may be larger but not smaller. The rows
// in out are packed, width * 4 bytes each.
bool ReadHostWindowPixels(void* window, int32_t width, int32_t height, uint32_t* out) {
    if (!window || !out) return false;
    SDL_Surface* s = SDL_GetWindowSurface(static_cast<SDL_Window*>(window));
    if (!s || s->w < width || s->h < height) return false;
    return SDL_ConvertPixels(width, height, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, out,
                             width * 4) == 0;
}

// PollSdlMessage turns either event into kDeviceReset.
void HostPushRenderReset(bool device) {
    SDL_Event e{};
    e.type = device ? SDL_RENDER_DEVICE_RESET : SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&e);
}

// The modifiers and the repeat count stay 0, so a pushed F5 press passes the accelerator test in
// PollSdlMessage. A code without a scancode is refused.
bool HostPushKeyEvent(KeyCode code, bool down) {
    const SDL_Scancode sc = SDL_Scancode(SdlScancodeOf(code));
    if (sc == SDL_SCANCODE_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = FocusWindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    return PushEvent(e);
}

// The position stays 0, 0; HostPushMouseButtonAtEvent is the one that carries a point.
bool HostPushMouseButtonEvent(int button, bool down) {
    if (button < 0 || button >= 5) return false;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = FocusWindowId();
    e.button.button = kMouseButtons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    return PushEvent(e);
}

// Only the relative motion is set, while x and y stay 0. HostPushMousePointerEvent does the
// reverse.
bool HostPushMouseMotionEvent(int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = FocusWindowId();
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return PushEvent(e);
}

bool HostPushMousePointerEvent(void* window, int x, int y) {
    if (!window) return false;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window));
    e.motion.x = x;
    e.motion.y = y;
    return PushEvent(e);
}

bool HostPushMouseButtonAtEvent(void* window, int button, bool down, int x, int y) {
    if (!window || button < 0 || button >= 5) return false;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window));
    e.button.button = kMouseButtons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return PushEvent(e);
}

// SdlWindow::Track changes only its left flag on these and keeps the last point, so push a motion
// first to choose where the pointer left.
bool HostPushMouseCrossingEvent(void* window, bool enter) {
    if (!window) return false;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.timestamp = SDL_GetTicks();
    e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window));
    e.window.event = enter ? SDL_WINDOWEVENT_ENTER : SDL_WINDOWEVENT_LEAVE;
    return PushEvent(e);
}

// Flipped only sets the direction field; the sign of notches is passed on unchanged.
bool HostPushMouseWheelEvent(int notches, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.timestamp = SDL_GetTicks();
    e.wheel.windowID = FocusWindowId();
    e.wheel.y = notches;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return PushEvent(e);
}

bool HostPushTextEditingEvent(const std::string& utf8, int start, int length) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.timestamp = SDL_GetTicks();
    // The event holds a fixed array, so longer text is cut to fit with its ending zero.
    SDL_strlcpy(e.edit.text, utf8.c_str(), sizeof e.edit.text);
    e.edit.start = start;
    e.edit.length = length;
    return SDL_PushEvent(&e) == 1;
}

bool HostPushTextInputEvent(const std::string& utf8) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.timestamp = SDL_GetTicks();
    SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
    return SDL_PushEvent(&e) == 1;
}

}  // namespace hs
