/*
 * Creates the one global drawing device, brings its picture to the window and rebuilds it after a
 * loss. The creation paths meet in CreateDevice, which clears the shared state, makes the renderer
 * and back buffer and ends in FinishCreation. A frame then takes two steps: OutputScreenImage
 * moves the screen image into the back buffer or draws it as a quad in the renderer, and
 * PresentFrame shows the result. backBufferInMemory tells which of the two holds the picture.
 * After a loss PresentFrame returns 0 until the back buffer's lost mark is cleared, normally by
 * RestoreLostSurfaces, which also refills the slots.
 */
#include "platform/render_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/renderer.h"
#include "host/window.h"
#include "platform/cpu_features.h"
#include "platform/display_settings.h"
#include "platform/kept_slot_copies.h"
#include "platform/movie.h"
#include "platform/scale.h"
#include "platform/screen_geometry.h"
#include "platform/screen_size.h"
#include "platform/shell_game.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"

namespace hs {

RenderDeviceState g_renderDevice;

namespace {

// A reset reported by SDL (or a simulated loss) not yet answered by a failed present.
bool g_resetPending = false;

// Drops the surfaces and the renderer but leaves g_surfaceSlots alone: its sizes and file records
// are what RestoreAllSlots rebuilds the slots from.
void ResetState() {
    RenderDeviceState& d = g_renderDevice;
    d.renderer.reset();
    d.backBuffer.reset();
    for (auto& s : d.slots) s.reset();
    d.spareMemory.clear();
    ForgetSlotCopies("");
    d.mmxEnabled = d.sseEnabled = d.hardwareBlitter = d.flipChain = 0;
    d.windowMode = d.ready = d.vsync = 0;
    d.pixelFormat = PixelFormatInfo{};
    d.depth = d.backBufferWidth = d.backBufferHeight = 0;
    d.window = nullptr;
    d.backBufferInMemory = true;
    d.useCv = 0;
    // Both start set, so that the first output and the first present of a new device are not
    // skipped as unchanged.
    d.outputStale = d.presentPending = true;
    g_resetPending = false;
}

// 16 bits means 5-6-5 here; 5-5-5 is reached by passing a layout to CreateMemoryDevice. Another
// depth gives a format of depth 0, which CreateDevice refuses.
PixelFormatInfo FormatForDepth(int32_t depth) {
    switch (depth) {
    case 16: return PixelFormatFor(PixelLayout::Rgb565);
    case 24: return PixelFormatFor(PixelLayout::Rgb888);
    case 32: return PixelFormatFor(PixelLayout::Xrgb8888);
    default: return PixelFormatInfo{};
    }
}

// The view points into the surface's own pixels, so it must not outlive them or a reallocation of
// the block. The size is cut to the surface, so the view does not reach beyond its rows.
HostPixels ViewOf(const Surface& s, int32_t width, int32_t height) {
    HostPixels p;
    p.pixels = s.pixels.data();
    p.pitch = s.pitch;
    p.width = std::min(width, s.width);
    p.height = std::min(height, s.height);
    p.depth = s.format.depth;
    // Both 16-bit layouts report depth 16, so the green mask tells them apart: 0x03E0 for 5-5-5,
    // 0x07E0 for 5-6-5. The stored mask is doubled (0x03E003E0), hence SingleMask.
    p.rgb555 = s.format.depth == 16 && SingleMask(s.format, s.format.greenMask) == 0x03E0;
    return p;
}

// The steps after the surfaces exist, shared by every creation path.
int32_t FinishCreation(int32_t windowMode, int32_t restore) {
    RenderDeviceState& d = g_renderDevice;
    d.windowMode = windowMode;
    d.ready = 1;
    if (!ReadPixelFormat(*d.backBuffer, d.pixelFormat)) return 0;
    const uint32_t cpu = GetCpuWord();
    d.mmxEnabled = (cpu & kCpuMmx) ? 1 : 0;
    d.sseEnabled = (cpu & kCpuSse) ? 1 : 0;
    // A fresh start forgets the slot records, so a later RestoreAllSlots finds no slot in use from
    // before. With `restore` the same records drive the rebuilding.
    if (!restore) {
        for (auto& s : g_surfaceSlots.sizes) s = SlotSize{};
        for (auto& s : g_surfaceSlots.sources) s = SlotSource{};
        return 1;
    }
    return RestoreAllSlots();
}

int32_t CreateDevice(HostWindow* window, int32_t width, int32_t height, int32_t depth, bool exclusive,
                     bool withRenderer, int32_t restore, const PixelFormatInfo* layout) {
    DisplaySettings ds;
    LoadDisplaySettings(ds);
    // Must come before the settings are stored below, since it zeroes vsync and useCv along with
    // the rest.
    ResetState();
    RenderDeviceState& d = g_renderDevice;
    d.vsync = ds.VSync ? 1 : 0;
    d.useCv = ds.UseCV ? 1 : 0;
    d.window = window;
    // A given layout wins over the depth, which alone cannot tell 5-5-5 from 5-6-5.
    PixelFormatInfo format = layout ? *layout : FormatForDepth(depth);
    if (format.depth == 0) return 0;
    if (withRenderer) {
        if (!window) return 0;
        HostRendererOptions options;
        options.width = width;
        options.height = height;
        options.vsync = d.vsync != 0;
        options.exclusive = exclusive;
        options.pictureWidth = kScreenW;
        options.pictureHeight = kScreenH;
        std::string error;
        d.renderer = Windows().CreateRenderer(*window, options, &error);
        if (!d.renderer) return 0;
        // The renderer has the last word on the size: a windowed device asks for 0 by 0, and the
        // back buffer below is made as large as the renderer reports.
        width = d.renderer->Width();
        height = d.renderer->Height();
    }
    d.backBuffer = CreateSurface(width, height, format);
    if (!d.backBuffer) {
        ResetState();
        return 0;
    }
    d.depth = format.depth;
    d.backBufferWidth = width;
    d.backBufferHeight = height;
    return FinishCreation(exclusive ? 0 : 1, restore);
}

bool ReloadSlot(int32_t slot) {
    const SlotSource& src = g_surfaceSlots.sources[slot];
    // A slot that was not loaded from a file has nothing to read again; it counts as restored and
    // keeps what the caller left in it.
    if (src.fileName[0] == '\0') return true;
    const SlotSource copy = src;  // the loader rewrites the record as it loads
    return ReloadSlotFromSource(slot, copy) != 0;
}

// Garbage standing for the undefined content of a lost surface.
void Scribble(Surface& s) { std::fill(s.pixels.begin(), s.pixels.end(), uint8_t(0xCD)); }

}  // namespace

int32_t CreateWindowedDevice(HostWindow* window, int32_t restore) {
    // The back buffer takes the window's client size, which the renderer reads.
    return CreateDevice(window, 0, 0, 32, false, true, restore, nullptr);
}

int32_t CreateFullScreenDevice(HostWindow* window, int32_t depth, int32_t restore) {
    // Refused before the present device is touched. A depth such as 20 passes here and is refused
    // in CreateDevice, after the old state has been dropped.
    if (depth < 16) return 0;
    DisplaySettings ds;
    LoadDisplaySettings(ds);
    return CreateDevice(window, ds.Size_Full.Width, ds.Size_Full.Height, depth, true, true, restore, nullptr);
}

int32_t CreateMemoryDevice(int32_t backBufferWidth, int32_t backBufferHeight, PixelLayout layout, int32_t restore) {
    const PixelFormatInfo format = PixelFormatFor(layout);
    return CreateDevice(nullptr, backBufferWidth, backBufferHeight, format.depth, false, false, restore, &format);
}

int32_t ReadPixelFormat(const Surface& surface, PixelFormatInfo& info) {
    if (BytesPerPixel(surface.format) == 0) return 0;
    info = surface.format;
    return 1;
}

// 1 means shown, or that there is no renderer to show it; 0 means no device, a loss or a failed
// upload or present.
int32_t PresentFrame(HostWindow*) {
    RenderDeviceState& d = g_renderDevice;
    if (!d.ready || !d.backBuffer) return 0;
    // The renderer's report is moved into g_resetPending, which also collects resets from
    // NotifyRenderDeviceReset and SimulateDeviceLoss, so one test covers them all.
    if (d.renderer && d.renderer->TakeReset()) g_resetPending = true;
    if (g_resetPending) {
        // The picture on the renderer is gone: report the loss so the window
        // procedure restores and redraws.
        d.backBuffer->lost = true;
        // The reset is answered once. From here the lost mark on the back buffer keeps later
        // presents failing until it is cleared.
        g_resetPending = false;
        return 0;
    }
    if (d.backBuffer->lost) return 0;
    d.presentPending = false;
    if (!d.renderer) return 1;
    // After a quad has been drawn the picture is in the renderer, and uploading the memory back
    // buffer would put other content over it.
    if (d.backBufferInMemory &&
        !d.renderer->UploadBackBuffer(ViewOf(*d.backBuffer, d.backBufferWidth, d.backBufferHeight)))
        return 0;
    return d.renderer->Present() ? 1 : 0;
}

// Presents only when there is something new. A reset, a lost back buffer or a missing device also
// goes on to PresentFrame, so that its 0 reaches the caller and is not hidden behind "unchanged".
int32_t PresentChangedFrame(HostWindow* window) {
    RenderDeviceState& d = g_renderDevice;
    if (d.renderer && d.renderer->TakeReset()) g_resetPending = true;
    const bool unchanged = d.ready && d.backBuffer && !d.backBuffer->lost && !g_resetPending && !d.presentPending;
    return unchanged ? 1 : PresentFrame(window);
}

void ClearAndPresent(HostWindow* window) {
    RenderDeviceState& d = g_renderDevice;
    if (!d.ready || !d.backBuffer) return;
    FillSurface(d.backBuffer.get(), 0);
    // PresentFrame refuses a lost back buffer, so the mark goes first. A reset still pending makes
    // that present fail and sets the mark again. Lost slots keep their marks.
    d.backBuffer->lost = false;
    PresentFrame(window);
}

// Only notes the reset; the next PresentFrame turns it into a failed present.
void NotifyRenderDeviceReset(int32_t) { g_resetPending = true; }

// Puts the device in the state a real loss leaves: back buffer and slots overwritten and marked,
// kept copies dropped, a reset pending. The usual failed present and restore then follow.
void SimulateDeviceLoss() {
    RenderDeviceState& d = g_renderDevice;
    if (!d.ready) return;
    if (d.backBuffer) {
        Scribble(*d.backBuffer);
        d.backBuffer->lost = true;
    }
    for (auto& s : d.slots) {
        if (!s) continue;
        Scribble(*s);
        s->lost = true;
    }
    ForgetSlotCopies("");
    g_resetPending = true;
}

int32_t RestoreLostSurfaces() {
    RenderDeviceState& d = g_renderDevice;
    if (!d.ready) return 1;
    // Asking the renderer here uses up a report that is still waiting; the flag is then cleared,
    // as this restore answers it. Otherwise the next present would announce the same loss again.
    if (d.renderer && d.renderer->TakeReset()) g_resetPending = true;
    g_resetPending = false;
    d.outputStale = d.presentPending = true;
    // The kept copies are plain memory in the device's unchanged pixel
    // format: a loss dropped them already, and a restore with nothing lost
    // (every window activation) keeps them.
    if (d.backBuffer && d.backBuffer->lost) {
        d.backBuffer->lost = false;
        FillSurface(d.backBuffer.get(), 0);
    }
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        Surface* s = d.slots[slot].get();
        if (!s || !s->lost) continue;
        // The slot is blanked before the reload, so one without a source file ends up empty and
        // not with leftovers. A failed reload ends the walk, and the slots after it keep their
        // marks.
        s->lost = false;
        FillSurface(s, 0);
        if (!ReloadSlot(slot)) return 0;
    }
    // Runs even when no surface was marked lost.
    if (!CurrentGame().RebuildChipTextures()) return 0;
    return 1;
}

// Works from the recorded sizes and not from the existing surfaces, because ResetState has emptied
// those by the time FinishCreation calls this. The movie and the game's redraws follow once the
// slots in use exist and are loaded again; a slot that fails ends the restore before them.
int32_t RestoreAllSlots() {
    // The kept copies may be in the pixel format of a device that is gone.
    ForgetSlotCopies("");
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const SlotSize size = g_surfaceSlots.sizes[slot];
        if (!size.inUse) continue;
        if (!CreateSlotSurface(slot, size.width, size.height)) return 0;
        if (!ReloadSlot(slot)) return 0;
    }
    ReopenRememberedMovie(g_movie);
    ShellGame& game = CurrentGame();
    game.RedrawAfterRestore();
    game.RedrawMessageText();
    if (!game.RebuildChipTextures()) return 0;
    return 1;
}

void ReleaseRenderDevice() {
    RenderDeviceState& d = g_renderDevice;
    // The chip textures go first, while the renderer and surfaces still exist. The slot records
    // are not cleared here, so a later creation with `restore` can bring the slots back.
    if (d.ready) CurrentGame().ReleaseChipTextures();
    for (auto& s : d.slots) s.reset();
    d.spareMemory.clear();
    ForgetSlotCopies("");
    d.backBuffer.reset();
    d.renderer.reset();
    d.ready = 0;
    d.window = nullptr;
}


namespace {

// The geometry to draw with: the program's object, or full stretch over the
// back buffer while it does not exist yet.
ScreenGeometry CurrentGeometry() {
    if (const ScreenGeometry* g = GetScreenGeometry()) return *g;
    ScreenGeometry g;
    g.outputWidth = g_renderDevice.backBufferWidth;
    g.outputHeight = g_renderDevice.backBufferHeight;
    UpdateScreenGeometry(g);
    return g;
}

// Brings the texture's copy of the screen image (slot 0) up to date, row by
// row, writing only rows that differ: true when any did. A texture that cannot
// hold the copy row for row takes the whole image as the blitter copies it.
bool RefreshFinalScreen() {
    Surface* texture = SlotSurface(slot::kFinalScreen);
    const Surface* screen = SlotSurface(slot::kScreenImage);
    // No rows are compared on this path, so it reports a change each time and the caller draws
    // again.
    if (!texture || !screen || texture->format.depth != screen->format.depth || texture->width < kScreenW ||
        texture->height < kScreenH || screen->width < kScreenW ||
        screen->height < kScreenH) {
        CopySlot(slot::kFinalScreen, slot::kScreenImage);
        return true;
    }
    const size_t rowBytes = size_t(kScreenW) * size_t(screen->BytesPerPixel());
    bool changed = false;
    for (int32_t y = 0; y < kScreenH; ++y) {
        const uint8_t* from = screen->Row(y);
        uint8_t* to = texture->Row(y);
        // Equal rows are left alone; when they all are, the false result lets OutputScreenImage
        // skip the draw.
        if (std::memcmp(from, to, rowBytes) == 0) continue;
        std::memcpy(to, from, rowBytes);
        changed = true;
    }
    return changed;
}

// Software scale of the screen image to the output (UseCV).
void OutputThroughSoftwareScale(const ScreenGeometry& g) {
    RenderDeviceState& d = g_renderDevice;
    // An output of exactly the picture's size needs no scaling, so the final screen slot is left
    // out.
    if (d.backBufferWidth == kScreenW && d.backBufferHeight == kScreenH) {
        CopySlot(slot::kBackBuffer, slot::kScreenImage);
        return;
    }
    // On this path the slot takes the scaled picture, so it is made to the output's size.
    if (!CreateSlotSurface(slot::kFinalScreen, d.backBufferWidth, d.backBufferHeight)) return;
    Rect dest;
    dest.left = int32_t(std::trunc(g.topLeft.x));
    dest.top = int32_t(std::trunc(g.topLeft.y));
    // The width is added to the already truncated left edge, so the fraction of the left edge does
    // not change the size. From 10.6 to 111.4 the width is 100.8: left is 10 and right is
    // trunc(110.8) = 110, 100 pixels; truncating both edges alone would give 111 and 101 pixels.
    dest.right = int32_t(std::trunc((g.bottomRight.x - g.topLeft.x) + float(dest.left)));
    dest.bottom = int32_t(std::trunc((g.bottomRight.y - g.topLeft.y) + float(dest.top)));
    // The picture may cover only part of the output; what lies around it stays 0.
    FillSlot(slot::kBackBuffer, 0);
    Surface* finalScreen = SlotSurface(slot::kFinalScreen);
    Surface* screen = SlotSurface(slot::kScreenImage);
    if (!finalScreen || !screen) return;
    // The scaler cuts the destination at the surface's edges (an unscaled
    // picture on an output smaller than 800x600 starts left of / above it).
    ScaleBlit(g.sourceCrop, finalScreen, screen, dest, nullptr, nullptr, 0, 0);
    // The scaler is given the uncut rectangle, since cutting it there would change the scale. The
    // copy to the back buffer uses the cut one: a left edge of -50 becomes 0, and the same
    // rectangle serves as source and destination because both surfaces have the output's size.
    Rect shown = dest;
    shown.left = std::max(shown.left, 0);
    shown.top = std::max(shown.top, 0);
    shown.right = std::min(shown.right, d.backBufferWidth);
    shown.bottom = std::min(shown.bottom, d.backBufferHeight);
    if (shown.Empty()) return;
    // The list is passed without a count; the empty second entry closes it.
    const BlitListEntry list[2] = {{slot::kBackBuffer, slot::kFinalScreen, &shown, &shown, 0}, {}};
    RunBlitList(list);
}

}  // namespace

void OutputScreenImage() {
    RenderDeviceState& d = g_renderDevice;
    if (!d.ready) return;
    if (SafeMode) {
        CopySlot(slot::kBackBuffer, slot::kScreenImage);
        d.presentPending = true;
        return;
    }
    const ScreenGeometry g = CurrentGeometry();
    // The software scale is used at 32 bits only; at other depths useCv has no effect and the quad
    // is drawn.
    if (d.depth == 32 && d.useCv != 0) {
        OutputThroughSoftwareScale(g);
        d.presentPending = true;
        return;
    }
    const bool pictureChanged = RefreshFinalScreen();
    const Surface* texture = SlotSurface(slot::kFinalScreen);
    // A device without a renderer ends here with the texture refreshed but no present pending.
    if (!texture || !d.renderer) return;
    // Pixel centres lie on integers for the vertices and at +0.5 for the host.
    const GeometryVertex* v[4] = {&g.topLeft, &g.topRight, &g.bottomRight, &g.bottomLeft};
    const float tw = float(texture->width), th = float(texture->height);
    // Texture coordinates are fractions of the whole texture, which may be larger than the
    // picture: a crop from 0 to 800 in a texture 1024 wide runs from 0 to 0.78125.
    const float u0 = float(g.sourceCrop.left) / tw, u1 = float(g.sourceCrop.right) / tw;
    const float v0 = float(g.sourceCrop.top) / th, v1 = float(g.sourceCrop.bottom) / th;
    // Same corner order as `v`: top left, top right, bottom right, bottom left. The three arrays
    // must stay in step, or the picture is turned or mirrored.
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    HostQuadCorner corners[4];
    float quad[16];
    for (int i = 0; i < 4; ++i) {
        corners[i] = HostQuadCorner{v[i]->x + 0.5f, v[i]->y + 0.5f, us[i], vs[i]};
        // The corners are also laid out as 16 plain floats, to be compared with the quad of the
        // last successful draw.
        const float values[4] = {corners[i].x, corners[i].y, corners[i].u, corners[i].v};
        std::copy_n(values, 4, quad + 4 * i);
    }
    // The renderer keeps the texture and the quad: the same picture through
    // the same quad is already what the window shows.
    if (!pictureChanged && !d.outputStale && !d.backBufferInMemory && std::equal(quad, quad + 16, d.lastQuad))
        return;
    // Only the part of the texture the picture occupies needs uploading.
    const int32_t uploadW = std::max(kScreenW, int32_t(g.sourceCrop.right));
    // A crop reaching beyond the screen image's size enlarges the upload, so that the quad does
    // not sample parts that were not sent.
    const int32_t uploadH = std::max(kScreenH, int32_t(g.sourceCrop.bottom));
    // A successful draw leaves the picture in the renderer, so PresentFrame stops uploading the
    // memory back buffer; the quad is kept for the comparison above.
    if (d.renderer->DrawScreenQuad(ViewOf(*texture, texture->width, texture->height), uploadW, uploadH, corners)) {
        d.backBufferInMemory = false;
        d.outputStale = false;
        std::copy_n(quad, 16, d.lastQuad);
    }
    d.presentPending = true;
}

// Gives the picture as 32-bit pixels whatever the device's depth, from the renderer or the memory
// back buffer, whichever holds it. `out` is replaced only on success.
bool ReadPresentedFrame(Surface& out) {
    RenderDeviceState& d = g_renderDevice;
    if (!d.ready || !d.backBuffer) return false;
    auto picture = CreateSurface(d.backBufferWidth, d.backBufferHeight, PixelFormatFor(PixelLayout::Xrgb8888));
    if (!picture) return false;
    if (d.renderer && !d.backBufferInMemory) {
        // The read takes no pitch, so it fills a block without gaps between rows; the copy then
        // goes row by row to follow the surface's own pitch.
        std::vector<uint32_t> pixels(size_t(d.backBufferWidth) * size_t(d.backBufferHeight));
        if (!d.renderer->ReadBackBuffer(pixels.data())) return false;
        for (int32_t y = 0; y < d.backBufferHeight; ++y)
            std::memcpy(picture->Row(y), pixels.data() + size_t(y) * d.backBufferWidth, size_t(d.backBufferWidth) * 4);
    } else {
        const Surface& bb = *d.backBuffer;
        for (int32_t y = 0; y < bb.height; ++y)
            for (int32_t x = 0; x < bb.width; ++x) {
                uint8_t r, g, b;
                // Bits a 16-bit layout does not hold come back as 0: white at 5-6-5, 0xFFFF, reads
                // as F8FCF8.
                PixelToRgb(bb.format, bb.GetPixel(x, y), r, g, b);
                picture->SetPixel(x, y, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
            }
    }
    out = std::move(*picture);
    return true;
}

RenderDeviceReport GetRenderDeviceReport() {
    RenderDeviceReport r;
    const RenderDeviceState& d = g_renderDevice;
    // Without a ready device the report goes back with its initial values.
    if (!d.ready) return r;
    r.exists = true;
    r.backBufferWidth = d.backBufferWidth;
    r.backBufferHeight = d.backBufferHeight;
    r.depth = d.depth;
    if (d.renderer) {
        const HostRendererInfo info = d.renderer->Info();
        r.rendererName = info.name;
        r.videoDriver = info.videoDriver;
        r.rendererFlags = info.flags;
        r.accelerated = info.accelerated;
        r.presentVsync = info.presentVsync;
        r.targetTexture = info.targetTexture;
        r.maxTextureWidth = info.maxTextureWidth;
        r.maxTextureHeight = info.maxTextureHeight;
    } else {
        r.rendererName = "memory";
    }
    return r;
}

}  // namespace hs
