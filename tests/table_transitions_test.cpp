// The twenty table wipes against an independent per-pixel reading of their
// table: old page black, new page white, the screen image filled with a
// third colour first so that "keeps what it held" shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/render_device.h"
#include "platform/slot_numbers.h"
#include "scene/table_transitions.h"

namespace hs {
namespace {

// The size matters to the expected values: 600 is 37 bands of 16 rows plus a short one of 8, while
// 800 is exactly 50 bands of 16. That is why the row wipes need a rule for the remainder and the
// column wipes do not.
constexpr int32_t W = 800, H = 600;
constexpr int32_t kOld = 9, kNew = 10, kDest = 1;
constexpr int kKeep = -1;  // the destination keeps what it held
// In GetPixel's order, red in the third byte. FillSlot takes red in the low byte, so the same
// colour is written there as 0x563412.
constexpr uint32_t kJunk = 0x00123456;

// What the blend routine gives for A = white towards B = black at alpha.
int WhiteTowardsBlack(int alpha) {
    alpha = std::min(alpha, 255);
    // Fixed point with 256 as one. Alpha 0 gives 255, alpha 20 gives 60180 >> 8 = 235, and alpha
    // 255 gives 255 >> 8 = 0.
    return (255 * 256 + (0 - 255) * alpha) >> 8;
}

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// 255 new, 0 old, a grey from a blend, or kKeep.
int Expected(int kind, int s, int x, int y) {
    const int New = 255, Old = 0;
    switch (kind) {
    case 1: {
        // Bands open from their top row. Band 37 starts at row 592 and has 8 rows, so it is
        // complete at step 8 while the others need 16.
        const int band = y / 16, rows = std::min(16, H - 16 * band);
        return y - 16 * band < std::min(s, rows) ? New : Old;
    }
    case 2: {
        // Counts rows from the bottom edge, which puts the short band at the top of the screen.
        const int d = H - 1 - y, band = d / 16, rows = std::min(16, H - 16 * band);
        return d % 16 < std::min(s, rows) ? New : Old;
    }
    case 3: return x % 16 < std::min(s, 16) ? New : Old;
    case 4: return (W - 1 - x) % 16 < std::min(s, 16) ? New : Old;
    case 5: {
        // A box growing from the centre. At step 0 top is 300, leaving no height, and at step 16
        // the box runs from 192 to 607 and from 150 to 449. Pixels outside a nonempty box are not
        // drawn, so they keep the earlier contents.
        const int r = 32 - s, left = 12 * r, top = int(std::trunc(600.0 * r / 64));
        if (W - 2 * left <= 0 || H - 2 * top <= 0) return Old;  // empty box: the old page whole
        return x >= left && x < W - left && y >= top && y < H - top ? New : kKeep;
    }
    case 6: {
        // In each 40-pixel tile a square of side v grows from the top left corner, and tiles
        // further right or down are ahead by their row and column number. The square also
        // brightens with its side: v = 10 gives alpha 192 and grey 63, and v = 40 gives alpha 0,
        // plain new.
        const int v = std::min(s + y / 40 + x / 40, 40);
        if (x % 40 >= v || y % 40 >= v) return Old;
        return WhiteTowardsBlack(256 - int(std::trunc(6.4 * v)));
    }
    case 7: {
        // Even rows fill downwards from the top while odd rows fill upwards from the bottom. Step
        // 1 shows rows 0 and 599, and the two sets interlock at 300.
        const int n = std::min(s, 300);
        return (y % 2 == 0 && y / 2 < n) || ((H - 1 - y) % 2 == 0 && (H - 1 - y) / 2 < n) ? New : Old;
    }
    case 8: {
        // Level k from the step, then the row's rule from its table.
        int k = (s - 1) / 2;
        // Two steps share a level: 1 and 2 give 0, 3 and 4 give 1. Step 0 also gives 0, since -1 /
        // 2 truncates towards zero, and the clamp holds step 17 and beyond at 7.
        k = Clamp(k, 0, 7);
        // Takes the first pixels of each period counted from start, and nothing left of start.
        // from(1, 4, 3) takes 1, 2, 3, then 5, 6, 7, so pixel 0 stays old; from(3, 2, 1) likewise
        // skips pixel 1.
        auto from = [x](int start, int period, int taken) {
            return x >= start && (x - start) % period < taken;
        };
        const int m = y % 4;
        bool take = false;
        switch (k) {
        case 0: take = false; break;
        case 1: take = m == 0 ? from(0, 4, 1) : m == 2 ? from(2, 4, 1) : false; break;
        case 2: take = m % 2 == 0 ? from(0, 2, 1) : from(0, 4, 1); break;
        case 3: take = m % 2 == 0 ? from(0, 2, 1) : m == 1 ? from(1, 2, 1) : from(3, 2, 1); break;
        case 4: take = m % 2 == 0 ? from(0, 4, 3) : from(1, 2, 1); break;
        case 5: take = m % 2 == 0 ? from(0, 4, 3) : from(1, 4, 3); break;
        case 6: take = m % 2 == 0 ? from(0, 1, 1) : from(1, 4, 3); break;
        default: take = m % 2 == 0 ? from(0, 1, 1) : from(1, 1, 1); break;
        }
        return take ? New : Old;
    }
    // The column pattern shifts one pixel left per row, giving diagonal stripes: at step 4 row 0
    // takes columns 0 to 3 of each 16, and row 1 takes 15, 0, 1 and 2.
    case 9: return (x + y % 16) % 16 < std::min(s, 16) ? New : Old;
    case 10: {
        // Each quadrant uncovers along one axis from the centre lines: top left upwards, top right
        // rightwards, bottom left leftwards, bottom right downwards. Step 64 has moved 192 pixels
        // across or 128 down.
        const int dx = s * 3, dy = s * 2;
        const bool old = (x < 400 && y < 300 - dy) || (x >= 400 + dx && y < 300) || (x < 400 - dx && y >= 300) ||
                         (x >= 400 && y >= 300 + dy);
        return old ? Old : New;
    }
    case 11: {
        // Each band starts one step after the one above. At step 20 band 4 has just filled, band 5
        // shows 15 rows and band 19 one. The 8-row remainder starts one step later than its number
        // would give, at step 39.
        const int k = y / 16;
        if (k < H / 16) return y % 16 < Clamp(s - k, 0, 16) ? New : Old;
        return y - 16 * (H / 16) < Clamp(s - H / 16 - 1, 0, H % 16) ? New : Old;
    }
    case 12: {
        const int d = H - 1 - y, k = d / 16;
        if (k < H / 16) return d % 16 < Clamp(s - k, 0, 16) ? New : Old;
        return d - 16 * (H / 16) < Clamp(s - H / 16 - 1, 0, H % 16) ? New : Old;
    }
    // Column bands start one step apart from the left. The last, number 49, begins at step 50 and
    // is full at step 65.
    case 13: return x % 16 < Clamp(s - x / 16, 0, 16) ? New : Old;
    case 14: {
        const int d = W - 1 - x;
        return d % 16 < Clamp(s - d / 16, 0, 16) ? New : Old;
    }
    case 15: {
        // A checkerboard of 80 by 60 cells. Cells with an even sum open from the bottom over steps
        // 1 to 60, the others from the top after that: step 90 shows 30 rows of them.
        const int r = y / 60, c = x / 80;
        if ((r + c) % 2 == 0) return y % 60 >= 60 - std::min(s, 60) ? New : Old;
        return s > 60 && y % 60 < s - 60 ? New : Old;
    }
    case 16: {
        const int n = std::min(s, 400);
        return (x % 2 == 0 && x / 2 < n) || ((W - 1 - x) % 2 == 0 && (W - 1 - x) / 2 < n) ? New : Old;
    }
    case 17: {
        const int n = std::min(s, 600);
        if (y < n) return New;
        // A soft edge of 12 rows ahead of the new page. The distance starts at 0, so the first of
        // them is still pure white and the last, at alpha 220, is grey 35.
        return y - n < 12 ? WhiteTowardsBlack(20 * (y - n)) : Old;
    }
    case 18: {
        const int top = H - std::min(s, 600);
        if (y >= top) return New;
        // Going upwards the distance starts at 1, so this edge has 11 blended rows, from alpha 20
        // to 220. The two column wipes below differ in the same way.
        return top - y < 12 ? WhiteTowardsBlack(20 * (top - y)) : Old;
    }
    case 19: {
        const int n = std::min(s, 800);
        if (x < n) return New;
        return x - n < 12 ? WhiteTowardsBlack(20 * (x - n)) : Old;
    }
    case 20: {
        const int left = W - std::min(s, 800);
        if (x >= left) return New;
        return left - x < 12 ? WhiteTowardsBlack(20 * (left - x)) : Old;
    }
    default: return kKeep;
    }
}

// Steps per kind, indexed by the kind itself, so entry 0 is a filler. The last step drawn is one
// below the count, and the loops up to kTableTransitionCount need an entry here for each kind.
constexpr int kSteps[21] = {0, 16, 16, 16, 16, 32, 64, 300, 16, 16, 128, 52, 52, 80, 80, 120, 400, 600, 600, 800, 800};

class TableTransitions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateMemoryDevice(W, H, PixelLayout::Xrgb8888, 0), 1);
        for (int32_t s : {kDest, kOld, kNew}) ASSERT_EQ(CreateSlotSurface(s, W, H), 1);
        FillSlot(kOld, 0x000000);
        FillSlot(kNew, 0xFFFFFF);
    }
    void TearDown() override { ReleaseRenderDevice(); }

    // Mismatching pixels of the destination, with the first few described.
    int Mismatches(int kind, int s, std::string* first) {
        const Surface* d = SlotSurface(kDest);
        int bad = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int want = Expected(kind, s, x, y);
                const uint32_t got = d->GetPixel(x, y) & 0xFFFFFF;
                // kKeep is -1 and has to be sorted out before the multiplication, which copies a
                // grey into all three channels: 63 becomes 0x3F3F3F.
                const uint32_t wantPixel = want == kKeep ? kJunk : uint32_t(want) * 0x010101u;
                if (got == wantPixel) continue;
                // All mismatches are counted, but three are enough to describe; a wrong wipe could
                // otherwise produce hundreds of thousands of entries.
                if (++bad <= 3)
                    *first += "(" + std::to_string(x) + "," + std::to_string(y) + ") got " + std::to_string(got & 0xFF) +
                              " want " + std::to_string(want) + "; ";
            }
        return bad;
    }
};

TEST_F(TableTransitions, EveryKindAtStepZeroMiddleAndLastMatchesItsTable) {
    for (int kind = 1; kind <= kTableTransitionCount; ++kind) {
        const int count = kSteps[kind];
        // Step 0, the middle and the last, and a few between them.
        for (int s : {0, 1, count / 4, count / 2, 3 * count / 4, count - 1}) {
            FillSlot(kDest, 0x563412);  // red 0x12, green 0x34, blue 0x56 as a fill word
            const int32_t drawn = kTransitionTable[kind](kDest, kNew, kOld, s);
            // Kind 5 reports 0 for its empty box at step 0, yet the comparison below still expects
            // the old page to have been copied whole.
            EXPECT_EQ(drawn, kind == 5 && s == 0 ? 0 : 1) << "kind " << kind << " step " << s;
            std::string first;
            EXPECT_EQ(Mismatches(kind, s, &first), 0) << "kind " << kind << " step " << s << ": " << first;
        }
    }
}

TEST_F(TableTransitions, EdgeStepsOfTheTable) {
    struct Case {
        int kind, step;
        int newPixels;  // pixels of the new page, counted
    };
    // At their last drawn step some kinds still lack one row per band, one
    // pixel per block, or two rows or columns; the page swap supplies those.
    const Case cases[] = {
        {1, 15, W * (37 * 15 + 8)},  {3, 15, H * 50 * 15},     {7, 299, W * (H - 2)},
        {16, 399, H * (W - 2)},      {17, 600, W * H},         {18, 600, W * H},
        {19, 800, W * H},            {20, 800, W * H},         {6, 40, W * H},
        {15, 60, W * H / 2},         {15, 119, W * H - 50 * 80},
        {8, 16, W * H - 2 * H / 4},  // the odd rows start at pixel 1
    };
    // The arithmetic behind the counts: kind 1 at step 15 has 37 bands of 15 rows plus the full
    // short band of 8. Kind 15 at step 119 lacks one row of 80 pixels in each of its 50 late
    // cells. Kind 8 lacks pixel 0 in each of the 300 odd rows.
    for (const Case& c : cases) {
        // Starts from black, so each white pixel counted was drawn by this call.
        FillSlot(kDest, 0);
        kTransitionTable[c.kind](kDest, kNew, kOld, c.step);
        const Surface* d = SlotSurface(kDest);
        int white = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) white += (d->GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_EQ(white, c.newPixels) << "kind " << c.kind << " step " << c.step;
    }
}

TEST_F(TableTransitions, AMissingOrMismatchedSurfaceDrawsNothing) {
    // Slot 20 exists but is smaller than the screen, while slot 11 is not created by this fixture;
    // the loop tries both as the new page.
    ASSERT_EQ(CreateSlotSurface(20, 640, 480), 1);
    for (int kind = 1; kind <= kTableTransitionCount; ++kind) {
        FillSlot(kDest, kJunk);
        EXPECT_EQ(kTransitionTable[kind](kDest, 11, kOld, 5), 0) << "kind " << kind;  // no new page
        EXPECT_EQ(kTransitionTable[kind](kDest, 20, kOld, 5), 0) << "kind " << kind;  // a smaller one
        // kJunk was used here as a fill word, so its bytes read back in reverse order. An
        // unchanged pixel shows that the refused call left the destination alone.
        EXPECT_EQ(SlotSurface(kDest)->GetPixel(400, 300) & 0xFFFFFF, 0x563412u) << "kind " << kind;
    }
}

TEST_F(TableTransitions, SixteenBitPagesWipeAlike) {
    // SetUp has already made a 32-bit device, so it is released and the three surfaces are created
    // anew in the 16-bit layout.
    ReleaseRenderDevice();
    ASSERT_EQ(CreateMemoryDevice(W, H, PixelLayout::Rgb565, 0), 1);
    for (int32_t s : {kDest, kOld, kNew}) ASSERT_EQ(CreateSlotSurface(s, W, H), 1);
    FillSlot(kOld, 0x000000);
    FillSlot(kNew, 0xFFFFFF);
    // These kinds give just old or new pixels, with no blends and no kept ones, so comparing with
    // 0xFFFF decides each pixel.
    for (int kind : {1, 8, 9, 16}) {
        kTransitionTable[kind](kDest, kNew, kOld, kSteps[kind] / 2);
        const Surface* d = SlotSurface(kDest);
        // Strides of 7 and 3 share no factor with 16, so the samples still reach every row and
        // column position of the 16-pixel patterns.
        for (int y = 0; y < H; y += 7)
            for (int x = 0; x < W; x += 3)
                ASSERT_EQ(d->GetPixel(x, y) == 0xFFFF, Expected(kind, kSteps[kind] / 2, x, y) == 255)
                    << "kind " << kind << " at " << x << "," << y;
    }
}

}  // namespace
}  // namespace hs
