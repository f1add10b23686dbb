/*
 * Draws one frame of a page transition at a time: a kernel combines a new page and an old page
 * into a destination surface according to a step number. A table indexed by transition kind
 * selects the kernel. Most kernels first check that the surfaces match, lay the old page down,
 * then copy or blend parts of the new page over it. Nothing is remembered between calls, so a
 * frame depends only on the step, the pages and, when there is no old page, what the destination
 * already holds. A kernel returns 1 when the frame was drawn and 0 when it could not be.
 */
#include "scene/table_transitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/blend.h"
#include "platform/surface_slots.h"
#include "scene/page_operations.h"

namespace hs {

namespace {

// The three surfaces of a kernel; `old` may be missing (then the destination
// is not cleared first).
struct Pages {
    Surface* dest = nullptr;
    const Surface* next = nullptr;
    const Surface* old = nullptr;
    // Taken from the new page, and set only once Lock has succeeded. They serve all three
    // surfaces, because Lock insists that these match.
    int32_t w = 0, h = 0, bpp = 0;
};

// Rows are copied as raw bytes with no conversion, so equal depth is not enough: the colour masks
// must agree too, or the channels would come out swapped.
bool Fits(const Surface& a, const Surface& b) {
    return a.width == b.width && a.height == b.height && a.format.depth == b.format.depth &&
           a.format.redMask == b.format.redMask && a.format.greenMask == b.format.greenMask &&
           a.format.blueMask == b.format.blueMask;
}

// A missing old page is accepted and leaves p.old null, but an old page of another size or format
// makes the whole call fail. Nothing is written to the destination here.
bool Lock(int32_t dest, int32_t newPage, int32_t oldPage, Pages& p) {
    p.dest = SlotSurface(dest);
    p.next = SlotSurface(newPage);
    p.old = SlotSurface(oldPage);
    if (!p.dest || !p.next || !Fits(*p.dest, *p.next)) return false;
    if (p.old && !Fits(*p.old, *p.next)) return false;
    p.w = p.next->width;
    p.h = p.next->height;
    p.bpp = p.next->BytesPerPixel();
    return true;
}

// Goes row by row, so the two surfaces may have different row strides. A row that is already the
// same memory is skipped, as happens when the old page is the destination itself; memcpy must not
// be given overlapping ranges.
void CopyAll(Surface& dest, const Surface& src) {
    const size_t rowBytes = size_t(src.width) * size_t(src.BytesPerPixel());
    for (int32_t y = 0; y < src.height; ++y)
        if (dest.Row(y) != src.Row(y)) std::memcpy(dest.Row(y), src.Row(y), rowBytes);
}

// Locks, and lays the old page down first.
bool Begin(int32_t dest, int32_t newPage, int32_t oldPage, Pages& p) {
    // The new page must not be the destination's own surface when there is a separate old page,
    // since the copy below would overwrite it before a kernel reads it.
    if (!Lock(dest, newPage, oldPage, p)) return false;
    if (p.old) CopyAll(*p.dest, *p.old);
    return true;
}

// Pixels [x0, x1) of row y from the new page, cut to the row.
void Run(const Pages& p, int32_t y, int32_t x0, int32_t x1) {
    // The cut lets callers pass spans that hang over either edge, or rows outside the page,
    // without checks of their own. SlantedBlinds relies on it for stripes that start at a negative
    // x.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, p.w);
    if (y < 0 || y >= p.h || x0 >= x1) return;
    const size_t at = size_t(x0) * size_t(p.bpp);
    std::memcpy(p.dest->Row(y) + at, p.next->Row(y) + at, size_t(x1 - x0) * size_t(p.bpp));
}

// Rows [y0, y1) from the new page.
void Rows(const Pages& p, int32_t y0, int32_t y1) {
    for (int32_t y = std::max(y0, 0); y < std::min(y1, p.h); ++y) Run(p, y, 0, p.w);
}

// Runs of `taken` pixels every `period` pixels of row y from the new page,
// the first from x = start, as far as the row goes.
template <int B>
void EveryOf(uint8_t* dest, const uint8_t* next, int32_t w, int32_t start, int32_t period, int32_t taken) {
    // Only the right end is cut, so start must not be negative. With w = 10, start 0, period 4 and
    // taken 3, the pixels copied are 0-2, 4-6 and 8-9, the last run being shortened to two.
    for (int32_t x = start; x < w; x += period) {
        const int32_t n = std::min(taken, w - x);
        for (int32_t i = 0; i < n; ++i) std::memcpy(dest + size_t(x + i) * B, next + size_t(x + i) * B, B);
    }
}

// Unlike Run, this does not check y, so the caller must keep it inside the page. Any pixel size
// other than 3 or 4 bytes is handled as 2.
void Every(const Pages& p, int32_t y, int32_t start, int32_t period, int32_t taken) {
    uint8_t* d = p.dest->Row(y);
    const uint8_t* n = p.next->Row(y);
    switch (p.bpp) {
    case 4: EveryOf<4>(d, n, p.w, start, period, taken); break;
    case 3: EveryOf<3>(d, n, p.w, start, period, taken); break;
    default: EveryOf<2>(d, n, p.w, start, period, taken); break;
    }
}

// A rectangle of one page copied into the destination at the same place.
void Blit(Surface& dest, const Surface& src, const Rect& r) {
    if (!r.Empty()) CopySurfaceRect(dest, r.left, r.top, src, r, false);
}

// Rectangle `r` of the destination becomes new + (old - new) * alpha / 256.
void Soften(int32_t dest, int32_t newPage, int32_t oldPage, const Rect& r, int32_t alpha) {
    if (r.Empty()) return;
    const Point at{r.left, r.top};
    BlendSurfaces(Size{r.Width(), r.Height()}, at, dest, newPage, oldPage, at, at, alpha, nullptr, 0);
}

// ---- The kernels ---------------------------------------------------------

// The mirrored kinds count their bands and blocks from the bottom or the
// right edge: a span [d0, d1) of distances from that edge.
enum class From : bool { kStart, kEnd };

// From the end, the span is mirrored and its bounds change places: at height 600, distances [0,
// 16) become rows [584, 600).
void RowsFrom(const Pages& p, From from, int32_t d0, int32_t d1) {
    if (from == From::kStart)
        Rows(p, d0, d1);
    else
        Rows(p, p.h - d1, p.h - d0);
}

void RunFrom(const Pages& p, int32_t y, From from, int32_t d0, int32_t d1) {
    if (from == From::kStart)
        Run(p, y, d0, d1);
    else
        Run(p, y, p.w - d1, p.w - d0);
}

// Kinds 1 and 2: bands of 16 rows (the last one partial), each showing its
// first min(s, rows) rows from the new page.
template <From from>
int32_t Bands(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 16);
    // At height 600 there are 37 whole bands and one of 8 rows, which is already complete at step
    // 8 while the others need 16. Counted from the bottom, that short band lies at the top of the
    // page.
    for (int32_t top = 0; top < p.h; top += 16) RowsFrom(p, from, top, top + std::min(s, std::min(16, p.h - top)));
    return 1;
}

// Kinds 3 and 4: 16-pixel blocks, each showing its first min(s, 16) pixels.
template <From from>
int32_t Blocks(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 16);
    // The old page laid down by Begin is already the right picture for step 0.
    if (s == 0) return 1;
    for (int32_t y = 0; y < p.h; ++y)
        for (int32_t j = 0; j < p.w / 16; ++j) RunFrom(p, y, from, 16 * j, 16 * j + s);
    return 1;
}

int32_t ZoomIn(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    // Lock is used instead of Begin, so the old page is laid down only if the stretch fails. In
    // that case the destination has been written although the result is 0.
    if (!Lock(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 32);
    // The count is turned round: step 0 asks for the crop at 32, step 32 for the crop at 0.
    const Rect box = ZoomCrop(p.w, p.h, 32 - s);
    if (StretchSurfaceRect(*p.dest, box, *p.next, p.next->Bounds())) return 1;
    if (p.old) CopyAll(*p.dest, *p.old);
    return 0;
}

int32_t GrowingSquares(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    // There is no lower limit on purpose of the sum below: a negative step is valid and holds back
    // the tiles near the top left, whose r + c is small.
    const int32_t s = std::min(step, 40);
    // The blend's B is the old picture, which the destination now holds.
    const int32_t oldSlot = p.old ? oldPage : dest;
    for (int32_t r = 0; r < p.h / 40; ++r)
        for (int32_t c = 0; c < p.w / 40; ++c) {
            // Tiles further right and down are ahead by r + c steps, and the top left tile is the
            // last to fill, at step 40. The side v also sets the blend: v = 10 gives alpha 256 -
            // 64 = 192, mostly old, and v = 40 gives 0, all new.
            const int32_t v = std::min(s + r + c, 40);
            if (v <= 0) continue;
            const int32_t alpha = 256 - int32_t(std::trunc(6.4 * double(v)));
            Soften(dest, newPage, oldSlot, Rect{40 * c, 40 * r, 40 * c + v, 40 * r + v}, alpha);
        }
    return 1;
}

int32_t InterlaceRows(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::min(step, 300);
    // Even rows come in from the top and every other row up from the bottom: step 2 shows rows 0
    // and 2, and at height 600 also 599 and 597. With an even height the two sets never meet, and
    // 300 steps fill 600 rows.
    for (int32_t i = 0; i < s; ++i) {
        Rows(p, 2 * i, 2 * i + 1);
        Rows(p, p.h - 1 - 2 * i, p.h - 2 * i);
    }
    return 1;
}

// The ordered dissolve: what each row copies, by level and row mod 4.
enum class Taken : uint8_t { kNone, kAll, kHalf, kQuarter, kThreeQuarters };
struct RowPattern {
    // The share of the row's pixels to take, turned into a period and a run length by
    // OrderedDissolve.
    Taken every;
    // The first column the pattern copies; pixels to its left stay as they were.
    uint8_t start;
};
// Leaving the row starts aside, the share of new pixels over four rows rises by level: 0, 1/8,
// 3/8, 1/2, 5/8, 3/4, 7/8, then whole rows.
constexpr RowPattern kDissolve[8][4] = {
    {{Taken::kNone, 0}, {Taken::kNone, 0}, {Taken::kNone, 0}, {Taken::kNone, 0}},
    {{Taken::kQuarter, 0}, {Taken::kNone, 0}, {Taken::kQuarter, 2}, {Taken::kNone, 0}},
    {{Taken::kHalf, 0}, {Taken::kQuarter, 0}, {Taken::kHalf, 0}, {Taken::kQuarter, 0}},
    {{Taken::kHalf, 0}, {Taken::kHalf, 1}, {Taken::kHalf, 0}, {Taken::kHalf, 3}},
    {{Taken::kThreeQuarters, 0}, {Taken::kHalf, 1}, {Taken::kThreeQuarters, 0}, {Taken::kHalf, 1}},
    {{Taken::kThreeQuarters, 0}, {Taken::kThreeQuarters, 1}, {Taken::kThreeQuarters, 0}, {Taken::kThreeQuarters, 1}},
    {{Taken::kAll, 0}, {Taken::kThreeQuarters, 1}, {Taken::kAll, 0}, {Taken::kThreeQuarters, 1}},
    {{Taken::kAll, 0}, {Taken::kAll, 1}, {Taken::kAll, 0}, {Taken::kAll, 1}},
};

int32_t OrderedDissolve(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    // Two steps share a level: 1 and 2 give level 0, 3 and 4 give level 1, and from 15 on it stays
    // at level 7. Step 0 also lands on level 0, as -1 / 2 truncates to 0.
    const int32_t k = std::clamp((step - 1) / 2, 0, 7);
    for (int32_t y = 0; y < p.h; ++y) {
        const RowPattern row = kDissolve[k][y % 4];
        switch (row.every) {
        case Taken::kNone: break;
        case Taken::kAll: Run(p, y, row.start, p.w); break;
        case Taken::kHalf: Every(p, y, row.start, 2, 1); break;
        case Taken::kQuarter: Every(p, y, row.start, 4, 1); break;
        case Taken::kThreeQuarters: Every(p, y, row.start, 4, 3); break;
        }
    }
    return 1;
}

int32_t SlantedBlinds(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 16);
    if (s == 0) return 1;
    for (int32_t y = 0; y < p.h; ++y) {
        const int32_t m = y % 16;
        // Starting at -m moves the stripes one pixel left on each row, which makes the slant, and
        // keeps the stripe cut by the left edge. For y = 5 and s = 8 the runs are [-5, 3), drawn
        // as pixels 0-2, then [11, 19) and so on.
        for (int32_t edge = -m; edge < p.w; edge += 16) Run(p, y, edge, edge + s);
    }
    return 1;
}

int32_t Pinwheel(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Lock(dest, newPage, oldPage, p)) return 0;
    // Works the other way round: the new page goes down first and shrinking quarters of the old
    // one are laid over it. The old page must therefore be a different surface from the
    // destination, and without one the new page shows in full at any step.
    CopyAll(*p.dest, *p.next);
    if (!p.old) return 1;
    const int32_t s = std::min(step, 128);
    // The division by 256 comes first and is whole: at 800 by 600 the factors are 3 and 2, so step
    // 64 gives dx = 192 and dy = 128. Each quarter then shrinks along one axis only, away from the
    // centre lines, in turn by height and by width.
    const int32_t cx = p.w / 2, cy = p.h / 2, dx = s * (p.w / 256), dy = s * (p.h / 256);
    Blit(*p.dest, *p.old, Rect{0, 0, cx, cy - dy});
    Blit(*p.dest, *p.old, Rect{cx + dx, 0, p.w, cy});
    Blit(*p.dest, *p.old, Rect{0, cy, cx - dx, p.h});
    Blit(*p.dest, *p.old, Rect{cx, cy + dy, p.w, p.h});
    return 1;
}

// Kinds 11 and 12: band k shows its first clamp(s - k, 0, 16) rows; the
// partial band after the whole ones waits one step more.
template <From from>
int32_t StaggeredBands(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t full = p.h / 16;
    // Each band starts one step after the one before it. At step 20 bands 0 to 4 are complete,
    // band 5 shows 15 rows and band 19 a single row.
    for (int32_t k = 0; k < full; ++k) RowsFrom(p, from, 16 * k, 16 * k + std::clamp(step - k, 0, 16));
    const int32_t rest = p.h % 16;
    // At height 600, full is 37 and rest is 8, so the short band shows its first row at step 39
    // and is complete at step 46, before the last whole band finishes at 52.
    if (rest) RowsFrom(p, from, 16 * full, 16 * full + std::clamp(step - full - 1, 0, rest));
    return 1;
}

// Kinds 13 and 14: block j shows its first clamp(s - j, 0, 16) pixels.
template <From from>
int32_t StaggeredBlocks(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    // A partial block at the end is included, with Run cutting what passes the edge. At width 800
    // the last block, j = 49, is complete at step 65.
    for (int32_t y = 0; y < p.h; ++y)
        for (int32_t j = 0; 16 * j < p.w; ++j) RunFrom(p, y, from, 16 * j, 16 * j + std::clamp(step - j, 0, 16));
    return 1;
}

int32_t CheckeredTiles(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 120);
    for (int32_t r = 0; r < p.h / 60; ++r)
        for (int32_t c = 0; c < p.w / 80; ++c) {
            const int32_t top = 60 * r, left = 80 * c;
            // Even tiles fill from their bottom edge upward during steps 1 to 60, and odd tiles
            // follow from their top edge downward during 61 to 120. At step 90 the even ones are
            // complete and the odd ones show 30 rows.
            if ((r + c) % 2 == 0) {
                const int32_t n = std::min(s, 60);
                Blit(*p.dest, *p.next, Rect{left, top + 60 - n, left + 80, top + 60});
            } else if (s > 60) {
                Blit(*p.dest, *p.next, Rect{left, top, left + 80, top + s - 60});
            }
        }
    return 1;
}

int32_t InterlaceColumns(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 400);
    if (s == 0) return 1;
    // Pixels 0, 2, ... 2(s - 1) from the left and W - 1, W - 3, ... from the
    // right: the right-hand ones are every other pixel from their own parity.
    const int32_t leftEnd = std::min(2 * s, p.w);
    const int32_t rightStart = std::max(p.w - 2 * s, 0);
    for (int32_t y = 0; y < p.h; ++y) {
        Pages row = p;
        // Narrowing the width in this copy is what stops Every at the left-hand part; the surfaces
        // are still the shared ones.
        row.w = leftEnd;
        Every(row, y, 0, 2, 1);
        // The remainder moves the start onto the parity of the last column. With width 800 and s =
        // 3, rightStart is 794 and the start becomes 795, giving 795, 797 and 799.
        Every(p, y, rightStart + ((p.w - 1 - rightStart) % 2), 2, 1);
    }
    return 1;
}

// The soft-edged sweeps: a hard part of the new page and twelve lines that
// blend from new to old, alpha 20 a line.
constexpr int32_t kSoftLines = 12;
// Alpha is the weight of the old page out of 256, so the twelve lines run from 0, purely new, to
// 220, mostly old.
constexpr int32_t kSoftAlphaStep = 20;

int32_t SweepDown(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 600);
    Blit(*p.dest, *p.next, Rect{0, 0, p.w, std::min(s, p.h)});
    const int32_t oldSlot = p.old ? oldPage : dest;
    // The soft lines lie just past the hard part and stop at the page edge. They are drawn at step
    // 0 too, so row 0 is then already fully new.
    for (int32_t i = 0; i < kSoftLines && s + i < p.h; ++i)
        Soften(dest, newPage, oldSlot, Rect{0, s + i, p.w, s + i + 1}, kSoftAlphaStep * i);
    return 1;
}

int32_t SweepUp(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 600);
    Blit(*p.dest, *p.next, Rect{0, std::max(p.h - s, 0), p.w, p.h});
    const int32_t oldSlot = p.old ? oldPage : dest;
    for (int32_t i = 0; i < kSoftLines && p.h - s - i >= 0; ++i) {
        const int32_t y = p.h - s - i;
        if (y < p.h) Soften(dest, newPage, oldSlot, Rect{0, y, p.w, y + 1}, kSoftAlphaStep * i);
    }
    return 1;
}

int32_t SweepRight(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 800);
    Blit(*p.dest, *p.next, Rect{0, 0, std::min(s, p.w), p.h});
    const int32_t oldSlot = p.old ? oldPage : dest;
    // The same edge as in SweepDown, turned to columns: column s is fully new and column s + 11
    // has alpha 220.
    for (int32_t i = 0; i < kSoftLines && s + i < p.w; ++i)
        Soften(dest, newPage, oldSlot, Rect{s + i, 0, s + i + 1, p.h}, kSoftAlphaStep * i);
    return 1;
}

int32_t SweepLeft(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step) {
    Pages p;
    if (!Begin(dest, newPage, oldPage, p)) return 0;
    const int32_t s = std::clamp(step, 0, 800);
    Blit(*p.dest, *p.next, Rect{std::max(p.w - s, 0), 0, p.w, p.h});
    const int32_t oldSlot = p.old ? oldPage : dest;
    for (int32_t i = 0; i < kSoftLines && p.w - s - i >= 0; ++i) {
        const int32_t x = p.w - s - i;
        if (x < p.w) Soften(dest, newPage, oldSlot, Rect{x, 0, x + 1, p.h}, kSoftAlphaStep * i);
    }
    return 1;
}

}  // namespace

// The position is the transition's kind number, so entries must not be reordered. Entry 0 is null
// and must not be called. The step that completes a picture differs by kernel, for instance 16 for
// Bands, 32 for ZoomIn and 120 for CheckeredTiles, so the caller has to choose the step range to
// suit the kind.
const TransitionKernel kTransitionTable[kTableTransitionCount + 1] = {
    nullptr,
    Bands<From::kStart>,                 // 1
    Bands<From::kEnd>,                   // 2
    Blocks<From::kStart>,                // 3
    Blocks<From::kEnd>,                  // 4
    ZoomIn,                    // 5
    GrowingSquares,            // 6
    InterlaceRows,             // 7
    OrderedDissolve,           // 8
    SlantedBlinds,             // 9
    Pinwheel,                  // 10
    StaggeredBands<From::kStart>,        // 11
    StaggeredBands<From::kEnd>,          // 12
    StaggeredBlocks<From::kStart>,       // 13
    StaggeredBlocks<From::kEnd>,         // 14
    CheckeredTiles,            // 15
    InterlaceColumns,          // 16
    SweepDown,                 // 17
    SweepUp,                   // 18
    SweepRight,                // 19
    SweepLeft,                 // 20
};

}  // namespace hs
