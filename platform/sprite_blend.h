// Sprites cut from sheets blended onto the screen many a frame, each through
// its cell's mask, cleared under a clip bitmap, lowered behind occluding
// planes in their order and scaled by a fade. A sheet is mostly clear (a
// streak is a thin line through its cell), so each cell a frame draws is
// read once into blocks, runs of bytes that hold anything; every sprite of
// that cell reads, clips, hides and blends those blocks alone. Outside them
// the alpha is 0, and an alpha of 0 leaves the screen as it is, so the
// picture is the one a blend through each sprite's whole rectangle gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/screen_size.h"
#include "platform/slot_loaders.h"
#include "platform/surface.h"

namespace hs {

// Where sprites may show (within the screen), and the clip bits that cut
// them: bit (x, y), most significant first in its byte, rows `bitStride`
// bytes apart, lies at screen (bitsX + x, bitsY + y); a set bit hides the
// sprite's pixel there.
struct SpriteClip {
    Rect area = kScreenRect;
    const uint8_t* bits = nullptr;
    int32_t bitStride = 0;
    int64_t bitsX = 0, bitsY = 0;
    size_t bitBytes = 0;  // all the bits there are to read
};

// Bit (x, y) of clip bits whose rows are `stride` bytes apart.
inline bool ClipBitSet(const uint8_t* bits, int32_t stride, int64_t x, int64_t y) {
    return (bits[y * stride + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}

// Lowers the alpha of `r` (rows of `stride` from `out`, (0, 0) at r's corner)
// behind a plane whose byte (0, 0) lies at screen (originX, originY), rows
// `planeStride` apart, `planeRows` rows, where it covers `cover`:
// v = (255 - K) * v >> 8, with K scaled by `scale` / 256 when scale is 0..255
// (below 0: as it stands).
void OccludeAlpha(uint8_t* out, int32_t stride, const Rect& r, const uint8_t* plane, int32_t planeStride,
                  int32_t planeRows, int64_t originX, int64_t originY, const Rect& cover, int32_t scale);

// True when `cell` is a rectangle inside both the picture in `sheetSlot` and
// `mask`: a cell outside either would be read past its end, and shows nothing.
bool SpriteCellInside(int32_t sheetSlot, const MaskPlane* mask, const Rect& cell);

struct SpriteFrame;

// One frame's sprites at a time: begun with where they may show and the
// fade, then told what hides them, then given the sprites in drawing order,
// then ended. Where the screen has 32 bits a pixel in byte channels (and
// each sheet the screen's layout) the sprites are kept until the end and
// blended in place band by band down the screen, every sprite in its order
// in each band, the narrow blocks' pixels in vector lanes where the
// processor has them; elsewhere each sprite's blocks are blended as it
// comes. The cells read stay kept until the next frame begins.
class SpriteBlender {
public:
    SpriteBlender();
    ~SpriteBlender();
    SpriteBlender(const SpriteBlender&) = delete;
    SpriteBlender& operator=(const SpriteBlender&) = delete;

    // A new frame onto the slot `screenSlot` within `clip` (whose bits stay
    // where they are until the frame ends), every alpha scaled by fade / 256
    // at the last (256 leaves it).
    void BeginFrame(int32_t screenSlot, const SpriteClip& clip, int32_t fade);
    // What hides the sprites, in the order it lowers their alpha: a plane as
    // OccludeAlpha takes it (`rows` rows; it must stay until the frame
    // ends), or a rectangle where all is hidden.
    void AddOccluder(const uint8_t* plane, int32_t stride, int32_t rows, int64_t x, int64_t y, const Rect& cover,
                     int32_t scale);
    void AddClearing(const Rect& cover);
    // One sprite: `cell` of the picture in `sheetSlot` through the same cell
    // of `mask`, its top left corner at screen `at`, added (`additive`) or
    // mixed linearly. Nothing for a cell SpriteCellInside refuses, or a sheet
    // of another layout than the screen's.
    void Draw(int32_t sheetSlot, const MaskPlane* mask, const Rect& cell, Point at, bool additive);
    // Blends the sprites kept for the end.
    void EndFrame();

private:
    std::unique_ptr<SpriteFrame> frame_;
};

}  // namespace hs
