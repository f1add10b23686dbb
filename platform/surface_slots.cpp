/*
 * Makes, frees, fills, loads and copies the numbered picture surfaces. The pixels live in
 * g_renderDevice.slots while g_surfaceSlots holds the size and reload record of each slot, so code
 * that changes one has to keep the other in step. Large freed surfaces leave their memory in
 * g_renderDevice.spareMemory, where CreateSlotSurfaceToOverwrite and CopySurfaceToSlot look first.
 * Pictures come in as three colour planes through PlanesToSurface, and move between slots or to
 * the back buffer through blit lists, which cut the rectangles and end in CopySurfaceRect or
 * ScaleBlit. New surfaces need a ready device.
 */
#include "platform/surface_slots.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/render_device_state.h"
#include "platform/scale.h"
#include "platform/work_meter.h"

namespace hs {

SurfaceSlots g_surfaceSlots;

// Clears the bytes between each row's last pixel and the next row.
static void ClearRowEnds(Surface& s) {
    // A row of 3 pixels at 4 bytes uses 12 of its 16 bytes, so 4 are cleared; a row of 4 pixels
    // fills its pitch and needs nothing.
    const size_t used = size_t(s.width) * size_t(s.BytesPerPixel());
    if (size_t(s.pitch) == used) return;
    for (int32_t y = 0; y < s.height; ++y) std::memset(s.Row(y) + used, 0, size_t(s.pitch) - used);
}

// The back buffer is tested first because its number, -1, is no index into the slots. The pointer
// is only borrowed: it dies when the slot is freed or gets a surface of another size.
Surface* SlotSurface(int32_t slot) {
    if (slot == kBackBufferSlot) return g_renderDevice.backBuffer.get();
    if (!IsSlotNumber(slot)) return nullptr;
    return g_renderDevice.slots[slot].get();
}

// Copying at most 259 bytes into a zeroed buffer keeps the name terminated; a longer name is cut,
// and a null one becomes the empty name.
static void CopyName(char (&dst)[260], const char* src) {
    std::memset(dst, 0, sizeof dst);
    if (src) std::strncpy(dst, src, sizeof dst - 1);
}

int32_t CreateSlotSurface(int32_t slot, int32_t width, int32_t height) {
    if (!g_renderDevice.ready || !IsSlotNumber(slot)) return 0;
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return 0;
    auto& current = g_renderDevice.slots[slot];
    if (current) {
        if (current->width == width && current->height == height) return 1;
        // The old surface goes before the new one is made, so the two never take memory together.
        // If the creation below fails, the slot stays empty with a zeroed size record.
        current.reset();
        g_surfaceSlots.sizes[slot] = SlotSize{};
        // The old picture no longer fits this slot: a restore must not bring it back.
        g_surfaceSlots.sources[slot].fileName[0] = '\0';
    }
    auto surface = CreateSurface(width, height, g_renderDevice.pixelFormat);
    if (!surface) return 0;
    // New memory surfaces start black (slot 0 is filled black on purpose) and
    // keyed on black.
    surface->colorKey = 0;
    current = std::move(surface);
    g_surfaceSlots.sizes[slot] = SlotSize{1, width, height};
    return 1;
}

// A surface of the device's format and this size, its pixels not yet given.
static std::unique_ptr<Surface> DeviceSurfaceShape(int32_t width, int32_t height) {
    // The pixel vector is still empty here: a caller must give it pitch * height bytes before
    // using Row or At.
    auto surface = std::make_unique<Surface>();
    surface->width = width;
    surface->height = height;
    surface->pitch = SurfacePitch(width, BytesPerPixel(g_renderDevice.pixelFormat));
    surface->format = g_renderDevice.pixelFormat;
    return surface;
}

// Gives `s` the memory a freed surface of its size left, its content as it
// comes; false when none is spare.
static bool TakeSpareMemory(Surface& s) {
    auto& spares = g_renderDevice.spareMemory;
    const size_t bytes = size_t(s.pitch) * size_t(s.height);
    // Only the byte count has to match, not the shape: at 4 bytes per pixel, 1024 x 64 and 512 x
    // 128 both take 262144 bytes and can follow each other. It must match exactly, as the vector
    // is not resized afterwards.
    auto spare = std::find_if(spares.begin(), spares.end(), [&](const auto& m) { return m.size() == bytes; });
    if (spare == spares.end()) return false;
    s.pixels = std::move(*spare);
    spares.erase(spare);
    return true;
}

int32_t CreateSlotSurfaceToOverwrite(int32_t slot, int32_t width, int32_t height) {
    if (!g_renderDevice.ready || !IsSlotNumber(slot)) return 0;
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return 0;
    // An occupied slot follows the ordinary rules: the same size keeps its picture, another size
    // gets a new black surface.
    if (g_renderDevice.slots[slot]) return CreateSlotSurface(slot, width, height);
    auto surface = DeviceSurfaceShape(width, height);
    if (!TakeSpareMemory(*surface)) return CreateSlotSurface(slot, width, height);
    // Writing every pixel never reaches the padding, so bytes of the former surface would stay
    // there, perhaps from rows of another length.
    ClearRowEnds(*surface);
    g_renderDevice.slots[slot] = std::move(surface);
    g_surfaceSlots.sizes[slot] = SlotSize{1, width, height};
    return 1;
}

int32_t CopySurfaceToSlot(int32_t slot, const Surface& from) {
    if (!g_renderDevice.ready || !IsSlotNumber(slot)) return 0;
    // Freed before the checks on `from`, so a refusal below leaves the slot empty. The memory
    // given up here may be taken straight back for the copy when the sizes agree. `from` must not
    // be this slot's own surface, which is gone after this call.
    FreeSlotSurface(slot);
    const PixelFormatInfo& format = g_renderDevice.pixelFormat;
    if (from.format.depth != format.depth || from.width < 1 || from.height < 1 || from.width > kMaxSurfaceSide ||
        from.height > kMaxSurfaceSide)
        return 0;
    const int32_t pitch = SurfacePitch(from.width, BytesPerPixel(format));
    const size_t bytes = size_t(pitch) * size_t(from.height);
    // The pixels are copied as one block, not row by row, so the pitch and total size must be
    // exactly those of a slot surface: 10 x 10 at 2 bytes needs a pitch of 32 and 320 bytes.
    if (from.pitch != pitch || from.pixels.size() != bytes) return 0;
    try {
        auto surface = DeviceSurfaceShape(from.width, from.height);
        surface->colorKey = from.colorKey;
        if (TakeSpareMemory(*surface)) {
            std::memcpy(surface->pixels.data(), from.pixels.data(), bytes);
        } else {
            // Fresh memory is written once, by the copy: clearing it first
            // would touch every page twice.
            surface->pixels = from.pixels;
        }
        AddWork(bytes);
        // The slot is assigned only after the copy is complete, so running out of memory leaves it
        // empty rather than half filled.
        g_renderDevice.slots[slot] = std::move(surface);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Only the size is recorded. The reload record is left alone, so a caller holding one from
    // PlanesToNewSurface has to store it itself.
    g_surfaceSlots.sizes[slot] = SlotSize{1, from.width, from.height};
    return 1;
}

int32_t CreateScratchSlotSurface(int32_t slot, int32_t width, int32_t height) {
    return CreateSlotSurfaceToOverwrite(slot, width, height);
}

void FreeSlotSurface(int32_t slot) {
    if (!IsSlotNumber(slot) || !g_renderDevice.slots[slot]) return;
    // Large surfaces leave their memory for the next surface of their size
    // whose every pixel is written next (a work surface, a picture loaded
    // whole): no fresh pages to fault in and clear every frame, nor for each
    // picture of a screen opened again. The oldest go first past the budget,
    // which holds a screen's pictures.
    constexpr size_t kSpareFrom = 256 * 1024;
    constexpr size_t kSpareBytes = size_t(16) << 20;
    auto& pixels = g_renderDevice.slots[slot]->pixels;
    auto& spares = g_renderDevice.spareMemory;
    // Surfaces under 256 KiB or over the whole 16 MiB budget are simply released. The upper bound
    // also ends the loop below: once every spare is gone, `kept` is this surface alone and within
    // the budget.
    if (pixels.size() >= kSpareFrom && pixels.size() <= kSpareBytes) {
        size_t kept = pixels.size();
        for (const auto& m : spares) kept += m.size();
        // With spares of 6, 5 and 4 MiB, freeing 3 MiB makes 18; dropping the 6 at the front
        // brings it to 12, and 5, 4 and 3 remain.
        for (auto it = spares.begin(); kept > kSpareBytes;) {
            kept -= it->size();
            it = spares.erase(it);
        }
        spares.push_back(std::move(pixels));
    }
    g_renderDevice.slots[slot].reset();
    // Width and height stay in the record, so DestLimit may still report them for a freed slot;
    // the blit lists then stop at the missing surface.
    g_surfaceSlots.sizes[slot].inUse = 0;
    g_surfaceSlots.sources[slot].fileName[0] = '\0';
}

int32_t GetSlotSize(int32_t slot, int32_t* width, int32_t* height) {
    // Read from the surface itself, because the size record keeps its old numbers after a free.
    const Surface* s = IsSlotNumber(slot) ? g_renderDevice.slots[slot].get() : nullptr;
    if (!s) return 0;
    if (width) *width = s->width;
    if (height) *height = s->height;
    return 1;
}

// Fills a rectangle already inside the surface with one pixel value.
static void FillRectRaw(Surface& s, const Rect& r, uint32_t pixel) {
    const int32_t bpp = s.BytesPerPixel();
    const int32_t w = r.Width();
    if (w <= 0 || r.Height() <= 0) return;
    uint8_t* first = s.At(r.left, r.top);
    // memset repeats one byte, so it serves only pixels whose bytes are all equal: zero in any
    // depth, and all ones in 4-byte pixels.
    if (pixel == 0 || (bpp == 4 && pixel == 0xFFFFFFFFu)) {
        for (int32_t y = r.top; y < r.bottom; ++y) std::memset(s.At(r.left, y), int(pixel & 0xFF), size_t(w) * bpp);
        return;
    }
    // Other values are stored pixel by pixel in the first row only, which is then the pattern for
    // the rows below.
    for (int32_t x = 0; x < w; ++x) StorePixel(s.format, first + size_t(x) * bpp, pixel);
    for (int32_t y = r.top + 1; y < r.bottom; ++y) std::memcpy(s.At(r.left, y), first, size_t(w) * bpp);
}

int32_t FillSurface(Surface* surface, uint32_t colour) {
    // FillSlot passes on whatever SlotSurface returned, so a null surface is an ordinary case
    // here.
    if (!surface) return 0;
    FillRectRaw(*surface, surface->Bounds(), ColourToPixel(surface->format, colour));
    // Drawing into the back buffer has to raise this flag; both blit lists do the same after a
    // successful copy.
    if (surface == g_renderDevice.backBuffer.get()) g_renderDevice.backBufferInMemory = true;
    return 1;
}

void FillSlot(int32_t slot, uint32_t colour) { FillSurface(SlotSurface(slot), colour); }

// Cuts `r` in place and tells whether anything is left. In 640 x 480, (-5, 10, 30, 700) becomes
// (0, 10, 30, 480), while (700, 0, 800, 50) gets a right edge of 640 left of its left edge and
// counts as empty.
static bool ClipRect(Rect& r, int32_t width, int32_t height) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, width);
    r.bottom = std::min(r.bottom, height);
    return !r.Empty();
}

int32_t ClearSlotRect(int32_t slot, const Rect& rect) {
    Surface* s = IsSlotNumber(slot) ? g_renderDevice.slots[slot].get() : nullptr;
    if (!s) return 0;
    Rect r = rect;
    // A rectangle wholly outside the slot draws nothing but still counts as done.
    if (ClipRect(r, s->width, s->height)) FillRectRaw(*s, r, 0);
    return 1;
}

void ReleaseSlotDC(int32_t, void*) {}

// Writes planes (blue, green, red; each planeWidth * planeHeight) of the
// rectangle `part` (plane coordinates) to the surface at (x, y).
static void PlanesToSurface(Surface& s, const uint8_t* planes, int32_t planeWidth, int32_t planeHeight,
                            const Rect& part, int32_t x, int32_t y, bool keyed) {
    const size_t planeSize = size_t(planeWidth) * size_t(planeHeight);
    const uint8_t* blue = planes;
    const uint8_t* green = planes + planeSize;
    const uint8_t* red = planes + 2 * planeSize;
    const PixelFormatInfo& f = s.format;
    const int32_t bpp = s.BytesPerPixel();
    AddWork(uint64_t(part.Width()) * uint64_t(part.Height()) * uint64_t(bpp));
    for (int32_t py = part.top; py < part.bottom; ++py) {
        const size_t row = size_t(py) * size_t(planeWidth);
        // (x, y) is where plane pixel (0, 0) would land, so the part's own offset is added: with x
        // = -10 and part.left = 10 the first pixel goes to column 0. Nothing is clipped here; the
        // callers pass a part that stays inside the surface.
        uint8_t* out = s.At(x + (part.left), y + py);
        // Four-byte pixels without a key are put together by shifts alone, each colour taking 8
        // bits. Everything else goes through PackRgb below.
        if (bpp == 4 && !keyed) {
            for (int32_t px = part.left; px < part.right; ++px, out += 4) {
                const size_t i = row + size_t(px);
                const uint32_t v = uint32_t(blue[i]) << f.blueShift | uint32_t(green[i]) << f.greenShift |
                                   uint32_t(red[i]) << f.redShift;
                std::memcpy(out, &v, 4);
            }
            continue;
        }
        for (int32_t px = part.left; px < part.right; ++px, out += bpp) {
            const size_t i = row + size_t(px);
            // The key is tested on the 8-bit planes before packing, so a near green such as (0,
            // 254, 0) is still drawn even where a 16-bit format would give it the same pixel.
            if (keyed && blue[i] == 0 && green[i] == 255 && red[i] == 0) continue;
            StorePixel(f, out, PackRgb(f, red[i], green[i], blue[i]));
        }
    }
}

static bool PlaneSizeOk(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide;
}

// Makes the record a single-frame one. frameMask is not touched, since it counts only for kind 1,
// which BlitPlanesToSlot sets when an overlay follows.
static void SetOneFrameSource(SlotSource& src, int32_t width, int32_t height, int32_t frame, const char* archive,
                              const char* fileName, int32_t tone) {
    src.kind = 0;
    src.frame = frame;
    src.width = width;
    src.height = height;
    src.tone = tone;
    CopyName(src.archive, archive);
    CopyName(src.fileName, fileName);
}

int32_t UploadPlanesToSlot(const uint8_t* planes, int32_t slot, int32_t width, int32_t height, int32_t frame,
                           const char* archive, const char* fileName, int32_t tone) {
    Surface* s = IsSlotNumber(slot) ? g_renderDevice.slots[slot].get() : nullptr;
    if (!s || !planes || !PlaneSizeOk(width, height)) return 0;
    // The slot may be larger than the picture; what lies beyond the picture keeps its old pixels.
    if (s->width < width || s->height < height) return 0;
    PlanesToSurface(*s, planes, width, height, Rect{0, 0, width, height}, 0, 0, false);
    // Read back after the planes are written, so the key is the packed device pixel that keyed
    // copies compare with.
    s->colorKey = s->GetPixel(0, 0);
    SetOneFrameSource(g_surfaceSlots.sources[slot], width, height, frame, archive, fileName, tone);
    return 1;
}

std::unique_ptr<Surface> PlanesToNewSurface(const uint8_t* planes, int32_t width, int32_t height, int32_t frame,
                                            const char* archive, const char* fileName, int32_t tone,
                                            SlotSource& source) {
    if (!g_renderDevice.ready || !planes || !PlaneSizeOk(width, height)) return nullptr;
    std::unique_ptr<Surface> s;
    try {
        s = CreateSurface(width, height, g_renderDevice.pixelFormat);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!s) return nullptr;
    PlanesToSurface(*s, planes, width, height, Rect{0, 0, width, height}, 0, 0, false);
    s->colorKey = s->GetPixel(0, 0);
    // Reset first because SetOneFrameSource leaves frameMask as it was. On the failures above,
    // `source` is not changed.
    source = SlotSource{};
    SetOneFrameSource(source, width, height, frame, archive, fileName, tone);
    return s;
}

int32_t BlitPlanesToSlot(const uint8_t* planes, int32_t slot, int32_t width, int32_t height, int32_t x, int32_t y,
                         uint32_t frameMask, int32_t keyed) {
    Surface* s = IsSlotNumber(slot) ? g_renderDevice.slots[slot].get() : nullptr;
    if (!s || !planes || !PlaneSizeOk(width, height)) return 0;
    // The frame's position comes from the image file: draw only what lies
    // inside the slot.
    const int64_t left = std::max<int64_t>(0, -int64_t(x));
    // Left and top are in plane coordinates: a frame 100 wide at x = -30 in a slot 640 wide keeps
    // columns 30 to 99, which land on 0 to 69. The sums are 64-bit because x and y may be any
    // 32-bit value.
    const int64_t top = std::max<int64_t>(0, -int64_t(y));
    const int64_t right = std::min<int64_t>(width, int64_t(s->width) - x);
    const int64_t bottom = std::min<int64_t>(height, int64_t(s->height) - y);
    if (left < right && top < bottom)
        PlanesToSurface(*s, planes, width, height, Rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)},
                        x, y, keyed != 0);
    SlotSource& src = g_surfaceSlots.sources[slot];
    // Only the kind and mask change; names, size and tone stay from the first frame, which
    // therefore has to be uploaded before its overlays. This happens even when the overlay fell
    // wholly outside the slot.
    src.kind = 1;
    src.frameMask = frameMask;
    return 1;
}

bool CopySurfaceRect(Surface& dest, int32_t x, int32_t y, const Surface& src, const Rect& srcRect, bool keyed) {
    if (srcRect.Empty() || dest.format.depth != src.format.depth) return false;
    if (srcRect.left < 0 || srcRect.top < 0 || srcRect.right > src.width || srcRect.bottom > src.height) return false;
    // The sides are subtracted only once the rectangle is known to lie inside the source, so they
    // fit 32 bits; the sums with x and y below are made in 64.
    const int64_t w = srcRect.Width(), h = srcRect.Height();
    if (x < 0 || y < 0 || int64_t(x) + w > dest.width || int64_t(y) + h > dest.height) return false;
    const int32_t bpp = src.BytesPerPixel();
    const size_t rowBytes = size_t(w) * size_t(bpp);
    AddWork(uint64_t(rowBytes) * uint64_t(h));
    if (!keyed) {
        // A copy within one surface may overlap: walk rows away from the overlap.
        const bool backwards = &dest == &src && y > srcRect.top;
        for (int64_t i = 0; i < h; ++i) {
            // Moving rows 0 to 9 down by 2 starts with row 9 to 11, then 8 to 10; starting from
            // the top would overwrite row 2 before it was read.
            const int32_t row = int32_t(backwards ? h - 1 - i : i);
            // Within one surface a row can also overlap itself sideways, which memcpy does not
            // allow.
            std::memmove(dest.At(x, y + row), src.At(srcRect.left, srcRect.top + row), rowBytes);
        }
        return true;
    }
    std::vector<uint8_t> staging;
    const Surface* from = &src;
    Rect fromRect = srcRect;
    if (&dest == &src) {
        // Keyed copy within one surface: read from a snapshot of the rectangle.
        staging.resize(rowBytes * size_t(h));
        for (int64_t i = 0; i < h; ++i)
            std::memcpy(staging.data() + size_t(i) * rowBytes, src.At(srcRect.left, srcRect.top + int32_t(i)), rowBytes);
    }
    // Bits outside the colour masks do not count: under the mask 0x00FFFFFF, the pixel 0xFF000000
    // matches a key of 0.
    const uint32_t rgbMask = SingleMask(src.format, src.format.redMask | src.format.greenMask | src.format.blueMask);
    const uint32_t key = src.colorKey & rgbMask;
    for (int64_t i = 0; i < h; ++i) {
        const uint8_t* in = staging.empty() ? from->At(fromRect.left, fromRect.top + int32_t(i))
                                            : staging.data() + size_t(i) * rowBytes;
        uint8_t* out = dest.At(x, y + int32_t(i));
        if (bpp == 4) {
            for (int64_t j = 0; j < w; ++j, in += 4, out += 4) {
                uint32_t v;
                std::memcpy(&v, in, 4);
                if ((v & rgbMask) != key) std::memcpy(out, &v, 4);
            }
        } else {
            for (int64_t j = 0; j < w; ++j, in += bpp, out += bpp) {
                const uint32_t v = LoadPixel(src.format, in);
                if ((v & rgbMask) != key) std::memcpy(out, in, size_t(bpp));
            }
        }
    }
    return true;
}

// The bounds an entry's destination rectangle is cut to.
static bool DestLimit(int32_t destSlot, int32_t& width, int32_t& height) {
    if (destSlot == kBackBufferSlot) {
        width = g_renderDevice.backBufferWidth;
        height = g_renderDevice.backBufferHeight;
        return true;
    }
    if (!IsSlotNumber(destSlot)) return false;
    width = g_surfaceSlots.sizes[destSlot].width;
    height = g_surfaceSlots.sizes[destSlot].height;
    return true;
}

void RunBlitList(const BlitListEntry* entries) {
    if (!entries) return;
    for (const BlitListEntry* e = entries; e->destSlot != kBlitListEnd; ++e) {
        if (!e->srcRect || !e->destRect) continue;
        Rect s = *e->srcRect;
        Rect d = *e->destRect;
        // What is cut from one rectangle's left or top is cut from the other as well, so the
        // remaining pixels keep their places: d.left = -20 with s.left = 0 becomes 0 and 20.
        if (d.left < 0) { s.left -= d.left; d.left = 0; }
        if (d.top < 0) { s.top -= d.top; d.top = 0; }
        if (s.left < 0) { d.left -= s.left; s.left = 0; }
        if (s.top < 0) { d.top -= s.top; s.top = 0; }
        int32_t limitW = 0, limitH = 0;
        if (!DestLimit(e->destSlot, limitW, limitH)) continue;
        // Only the source shrinks, because the copy takes its size from there: at a limit of 640,
        // d.right = 700 takes 60 columns off s.right.
        if (limitW < d.right) s.right -= d.right - limitW;
        if (limitH < d.bottom) s.bottom -= d.bottom - limitH;
        Surface* dest = SlotSurface(e->destSlot);
        const Surface* src = IsSlotNumber(e->srcSlot) ? g_renderDevice.slots[e->srcSlot].get() : nullptr;
        if (!dest || !src) continue;
        // A rectangle that does not fit is refused whole, as the blitter did.
        if (CopySurfaceRect(*dest, d.left, d.top, *src, s, (e->flags & kBltSrcColorKey) != 0) &&
            dest == g_renderDevice.backBuffer.get())
            g_renderDevice.backBufferInMemory = true;
    }
}

void CopySlot(int32_t dest, int32_t src, const Rect& rect) {
    // The empty second entry ends the list, since destSlot defaults to kBlitListEnd.
    const BlitListEntry list[2] = {{dest, src, &rect, &rect, 0}, {}};
    RunBlitList(list);
}

void RunScaledBlitList(const BlitListEntry* entries) {
    if (!entries) return;
    for (const BlitListEntry* e = entries; e->destSlot != kBlitListEnd; ++e) {
        if (!e->srcRect || !e->destRect) continue;
        Rect s = *e->srcRect;
        Rect d = *e->destRect;
        // The source moves by destination pixels, unscaled.
        if (d.left < 0) { s.left -= d.left; d.left = 0; }
        if (d.top < 0) { s.top -= d.top; d.top = 0; }
        int32_t limitW = 0, limitH = 0;
        if (!DestLimit(e->destSlot, limitW, limitH)) continue;
        // Here the destination edge is cut too, as ScaleBlit needs both rectangles: from s.right =
        // 350 and d.right = 700, a limit of 640 leaves 290 and 640.
        if (limitW < d.right) { s.right -= d.right - limitW; d.right = limitW; }
        if (limitH < d.bottom) { s.bottom -= d.bottom - limitH; d.bottom = limitH; }
        Surface* dest = SlotSurface(e->destSlot);
        Surface* src = IsSlotNumber(e->srcSlot) ? g_renderDevice.slots[e->srcSlot].get() : nullptr;
        if (!dest || !src) continue;
        // The scaler refuses empty or outside source rectangles and cuts the destination.
        if (ScaleBlit(s, dest, src, d, nullptr, nullptr, 0, (e->flags & kBltOwnScaler) ? 1 : 0) &&
            dest == g_renderDevice.backBuffer.get())
            g_renderDevice.backBufferInMemory = true;
    }
}

}  // namespace hs
