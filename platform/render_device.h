// The one render device: the back buffer, the 2048 slot surfaces, the pixel
// format every pixel routine reads, and the output of the finished screen
// image to the window through the host renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pixel_format.h"
#include "platform/surface_slots.h"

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

// Window path (window mode and the ordinary full screen). 1 made, 0 failed.
int32_t CreateWindowedDevice(HostWindow* window, int32_t restore);
// Exclusive path (full screen in safe mode): sets the display mode to Size_Full.
int32_t CreateFullScreenDevice(HostWindow* window, int32_t depth, int32_t restore);
// 1 shown, 0 not (not ready, or the renderer lost its targets).
int32_t PresentFrame(HostWindow* window);
// The frame loop's present: as PresentFrame when the frame drew something
// new for the window or the renderer was reset; otherwise the window keeps
// the picture it shows (1) and nothing is drawn again.
int32_t PresentChangedFrame(HostWindow* window);
// Fills the back buffer black and presents it (before a re-creation).
void ClearAndPresent(HostWindow* window);
int32_t RestoreLostSurfaces();
int32_t RestoreAllSlots();
void ReleaseRenderDevice();
int32_t ReadPixelFormat(const Surface& surface, PixelFormatInfo& info);
// Carries the screen image (slot 1) to the back buffer: the last step of a frame.
void OutputScreenImage();

// Called for SDL's render-targets-reset / render-device-reset events (the
// renderer also watches for them itself): the next present reports 0 so that
// the window procedure runs RestoreLostSurfaces.
void NotifyRenderDeviceReset(int32_t deviceLost);

// A restore (RestoreAllSlots, RestoreLostSurfaces) reloads every slot whose
// record names a file, re-opens a movie that was playing, and asks the game
// (CurrentGame) to redraw and to rebuild its chip textures.

// What the device report needs from the renderer.
struct RenderDeviceReport {
    bool exists = false;
    std::string rendererName;  // e.g. "opengl", "software"
    std::string videoDriver;   // e.g. "x11", "dummy"
    uint32_t rendererFlags = 0;  // SDL_RendererFlags bits
    bool accelerated = false;
    bool presentVsync = false;
    bool targetTexture = false;
    int32_t maxTextureWidth = 0;
    int32_t maxTextureHeight = 0;
    int32_t backBufferWidth = 0;
    int32_t backBufferHeight = 0;
    int32_t depth = 0;
};
RenderDeviceReport GetRenderDeviceReport();

// Tests: the device without a window (no host renderer; presenting reads the
// memory back buffer only), in any layout, and a simulated loss of every surface.
int32_t CreateMemoryDevice(int32_t backBufferWidth, int32_t backBufferHeight, PixelLayout layout, int32_t restore);
void SimulateDeviceLoss();
// Reads what the renderer holds as the back buffer (the picture the next
// present shows) into `out`, at 32 bits XRGB. False without a device.
bool ReadPresentedFrame(Surface& out);

}  // namespace hs
