// SDL helpers for tests and benchmarks that drive the real SDL desktop.
#pragma once

#include "host/input.h"

#include <cstdint>
#include <string>

namespace hs {

// A hidden window of its own for tests and benchmarks that have no shell
// window (SDL video is started when needed); destroy with DestroyHostTestWindow.
void* CreateHostTestWindow(int32_t width, int32_t height);
void DestroyHostTestWindow(void* window);

// Reads the window's own surface (what was last presented by the software
// renderer) as XRGB; false where the window has no readable surface.
bool ReadHostWindowPixels(void* window, int32_t width, int32_t height, uint32_t* out);

// Queues SDL's render-targets-reset (or, with `device`, render-device-reset)
// event as the system would.
void HostPushRenderReset(bool device);

// Synthetic SDL events for the dummy-driver tests: each goes onto SDL's
// queue and reaches the devices through the window's pump as a real one would.
bool HostPushKeyEvent(KeyCode code, bool down);
bool HostPushMouseButtonEvent(int button, bool down);  // 0 left .. 4 X2
bool HostPushMouseMotionEvent(int xrel, int yrel);
bool HostPushMouseWheelEvent(int notches, bool flipped);
// The pointer's own events of one window (an SDL_Window): a motion to the
// client point x, y, a button at it, the pointer entering or leaving.
bool HostPushMousePointerEvent(void* window, int x, int y);
bool HostPushMouseButtonAtEvent(void* window, int button, bool down, int x, int y);
bool HostPushMouseCrossingEvent(void* window, bool enter);

// Synthetic SDL events for the dummy-driver tests, through the window's pump.
bool HostPushTextEditingEvent(const std::string& utf8, int start, int length);
bool HostPushTextInputEvent(const std::string& utf8);

}  // namespace hs
