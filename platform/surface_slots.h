// The 2048 numbered surface slots every picture of the program lives in, their
// size and reload records, and the blit lists that copy between them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pixel_format.h"
#include "platform/screen_size.h"
#include "platform/slot_numbers.h"
#include "platform/surface.h"

namespace hs {

struct SlotSize {
    int32_t inUse = 0;  // 1 while the slot has a surface made by CreateSlotSurface
    int32_t width = 0;
    int32_t height = 0;
};

// How to reload a slot's picture after the device lost or re-made it.
struct SlotSource {
    int32_t kind = 0;        // 0: one frame (LoadImageToSlot); 1: frame 1 + overlays (LoadImageFramesToSlot)
    int32_t frame = 0;       // frame loaded (kind 0)
    int32_t width = 0;       // size of the loaded frame
    int32_t height = 0;
    int32_t tone = 0;        // colour-tone mode the image was loaded in
    uint32_t frameMask = 0;  // kind 1: bit k set when frame k + 2 was drawn over frame 1
    char archive[260] = {};  // CP932; empty for a loose file
    char fileName[260] = {}; // CP932; empty: nothing to reload
};

struct SurfaceSlots {
    SlotSize sizes[kSlotCount];
    SlotSource sources[kSlotCount];
};

// The slot bookkeeping; it outlives every device creation.
extern SurfaceSlots g_surfaceSlots;

// One queued copy; a list ends with an entry whose destSlot is kBlitListEnd.
struct BlitListEntry {
    int32_t destSlot = kBlitListEnd;  // -1 the back buffer
    int32_t srcSlot = 0;
    const Rect* srcRect = nullptr;
    // RunBlitList: left/top place the copy, right/bottom bound it.
    // RunScaledBlitList: the destination rectangle.
    const Rect* destRect = nullptr;
    uint32_t flags = 0;
};

// RunBlitList flag: skip source pixels equal to the source slot's colour key.
constexpr uint32_t kBltSrcColorKey = 1;
// RunScaledBlitList flag: use the program's own scaler rather than OpenCV.
constexpr uint32_t kBltOwnScaler = 0x2000;

// The surface of a slot (-1: the back buffer); null when empty, out of range
// or without a device. This is the "lock": write the pixels directly.
Surface* SlotSurface(int32_t slot);

// 1 ready, 0 failed (no device, bad slot or size). Asking for the size a slot
// already has keeps its surface, content and colour key.
int32_t CreateSlotSurface(int32_t slot, int32_t width, int32_t height);
// For a caller that writes every pixel before reading it (a picture loaded
// whole, a work surface made and freed within one drawing step): as
// CreateSlotSurface, but a new surface takes the memory of a surface of its
// size freed lately when there is one, its content left as it comes (only
// the bytes past each row's end are cleared); else it starts black.
int32_t CreateSlotSurfaceToOverwrite(int32_t slot, int32_t width, int32_t height);
int32_t CreateScratchSlotSurface(int32_t slot, int32_t width, int32_t height);
void FreeSlotSurface(int32_t slot);
// The surface's own size; 1, or 0 for an empty slot.
int32_t GetSlotSize(int32_t slot, int32_t* width, int32_t* height);
// Colour 0x00BBGGRR over the whole slot (-1: back buffer); nothing for an empty slot.
void FillSlot(int32_t slot, uint32_t colour);
// 1 done, 0 no surface.
int32_t FillSurface(Surface* surface, uint32_t colour);
// Fills one rectangle (clipped to the slot) with 0; 1 done, 0 empty slot.
int32_t ClearSlotRect(int32_t slot, const Rect& rect);
// Device contexts do not exist here: the text code draws straight into the
// surface. Kept so callers read as they were written.
void ReleaseSlotDC(int32_t slot, void* dc);

// Three consecutive planes (blue, green, red) of width * height bytes into the
// slot from its top-left corner; sets the colour key to the top-left pixel and
// the slot's reload record. 1 / 0.
// A new surface in the slot, a copy of `from` (in the device's pixel format
// and row length) with its colour key: into the memory a freed surface of
// its size left where there is some. 1; 0 for a surface of another format or
// no memory (the slot is then empty).
int32_t CopySurfaceToSlot(int32_t slot, const Surface& from);
int32_t UploadPlanesToSlot(const uint8_t* planes, int32_t slot, int32_t width, int32_t height, int32_t frame,
                           const char* archive, const char* fileName, int32_t tone);
// The same planes into a new surface of the device's pixel format, outside
// the slots, and into `source` the record a slot loaded from them would
// hold. Null when the device is not ready or memory ran short.
std::unique_ptr<Surface> PlanesToNewSurface(const uint8_t* planes, int32_t width, int32_t height, int32_t frame,
                                            const char* archive, const char* fileName, int32_t tone,
                                            SlotSource& source);
// An overlay frame of planes at (x, y), clipped to the slot; with `keyed`,
// pure green (0, 255, 0) leaves the slot's pixel. 1 / 0.
int32_t BlitPlanesToSlot(const uint8_t* planes, int32_t slot, int32_t width, int32_t height, int32_t x, int32_t y,
                         uint32_t frameMask, int32_t keyed);

void RunBlitList(const BlitListEntry* entries);
void RunScaledBlitList(const BlitListEntry* entries);
// One blit: `rect` of slot `src` onto the same place of slot `dest` (the
// back buffer where -1), the whole screen unless told otherwise.
void CopySlot(int32_t dest, int32_t src, const Rect& rect = kScreenRect);

// Copies src's rectangle to (x, y) of dest like BltFast: refused (false) when
// the rectangle is empty or does not lie wholly inside both surfaces or the
// layouts differ. With `keyed`, source pixels equal to src's colour key are skipped.
bool CopySurfaceRect(Surface& dest, int32_t x, int32_t y, const Surface& src, const Rect& srcRect, bool keyed);

}  // namespace hs
