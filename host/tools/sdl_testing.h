// SDL helpers for tests and benchmarks that drive the real SDL desktop.
#pragma once

#include <cstdint>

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

}  // namespace hs
