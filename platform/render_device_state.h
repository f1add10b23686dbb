// The render device's record: every graphics global of the one device, read
// by the slots and the pixel routines and made, restored and released by the
// device alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pixel_format.h"
#include "platform/slot_numbers.h"
#include "platform/surface.h"

namespace hs {

class HostRenderer;
class HostWindow;

// Every graphics global of the device. Each creation first resets it whole;
// the slot bookkeeping (g_surfaceSlots) lies outside and survives.
struct RenderDeviceState {
    int32_t mmxEnabled = 0;       // processor word bit 0
    int32_t sseEnabled = 0;       // processor word bit 1; the bilinear step reads it
    int32_t hardwareBlitter = 0;  // always 0 here
    int32_t flipChain = 0;        // always 0 here: every path presents by copy
    int32_t windowMode = 0;       // 1 window path, 0 exclusive path
    int32_t ready = 0;
    int32_t vsync = 0;
    PixelFormatInfo pixelFormat;
    std::unique_ptr<HostRenderer> renderer;  // stands in for DirectDraw + Direct3D
    std::unique_ptr<Surface> backBuffer;     // slot -1
    std::unique_ptr<Surface> slots[kSlotCount];
    // Memory of large surfaces freed lately, kept for the next work surface
    // of its size (CreateSlotSurfaceToOverwrite).
    std::vector<std::vector<uint8_t>> spareMemory;
    int32_t depth = 0;  // 16, 24 or 32
    int32_t backBufferWidth = 0;
    int32_t backBufferHeight = 0;
    HostWindow* window = nullptr;
    // Where the next present takes its picture from: the renderer's target
    // (drawn by the screen quad) or the memory back buffer (software writes).
    bool backBufferInMemory = true;
    // The display settings' UseCV, read when the device is made.
    int32_t useCv = 0;
    // The screen quad as last drawn; a new picture or a new quad draws again,
    // and so does a new device or a restore (outputStale).
    bool outputStale = true;
    float lastQuad[16] = {};
    // Something drawn for the window since the last present.
    bool presentPending = true;
};

extern RenderDeviceState g_renderDevice;

}  // namespace hs
