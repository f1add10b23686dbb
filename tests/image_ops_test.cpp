// Image operations: thumbnail, inversion, tones, rotation with zoom,
// gradients and translucent rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/image_ops.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "tests/support/pixel_device.h"

namespace hs {
namespace {

using testing::MaxRgb;
using testing::Pack;
using testing::PixelDeviceTest;
using testing::Rgb;
using testing::Unpack;

// Two ordinary slot numbers, used as source and destination throughout; each test makes the
// surfaces it needs in them.
constexpr int32_t kSrc = 40, kDst = 41;

// Tests of this class run once for each pixel layout listed at the end. Expected colours therefore
// have to pass through Stored, or be taken from MaxRgb, instead of being written as plain 8-bit
// values.
class ImageOpsTest : public PixelDeviceTest {
protected:
    // The filter setting is global and the thumbnail test changes it, so it goes back to 0 before
    // the next test, even when an assertion ended the test early.
    void TearDown() override {
        g_settings.values[kUseFilt] = 0;
        PixelDeviceTest::TearDown();
    }
    // An 8-bit colour as the layout stores it, widened back.
    Rgb Stored(uint8_t r, uint8_t g, uint8_t b) {
        // Packing and unpacking drops the bits the layout cannot hold: at 16 bits a red of 255
        // comes back as 248. Passing the expected value through here lets one number serve all
        // layouts.
        uint8_t r2, g2, b2;
        PixelToRgb(format_, PackRgb(format_, r, g, b), r2, g2, b2);
        return Rgb{r2, g2, b2};
    }
    // Reads a pixel with its channels widened to 8 bits, to be compared with Stored.
    Rgb Read8(int32_t slot, int32_t x, int32_t y) {
        uint8_t r, g, b;
        PixelToRgb(format_, SlotSurface(slot)->GetPixel(x, y), r, g, b);
        return Rgb{r, g, b};
    }
};

TEST_P(ImageOpsTest, ThumbnailIsOneEighthInBlueGreenRedPlanes) {
    std::vector<uint8_t> thumb;
    EXPECT_EQ(CaptureThumbnail(thumb), 0) << "no screen image yet";
    EXPECT_TRUE(thumb.empty());
    Surface& screen = Make(slot::kScreenImage, 800, 600);
    // 8x8 blocks of distinct flat colours.
    auto colour = [](int32_t i, int32_t j) {
        // Neighbouring blocks differ in all three channels, so a thumbnail pixel taken from the
        // wrong block is seen. The largest values, at block (99, 74), are 205, 233 and 173, so the
        // masks cut nothing off.
        return Rgb{uint32_t(i * 2 + 7) & 0xFF, uint32_t(j * 3 + 11) & 0xFF, uint32_t(i + j) & 0xFF};
    };
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            const Rgb c = colour(x / 8, y / 8);
            screen.SetPixel(x, y, PackRgb(format_, c.r, c.g, c.b));
        }
    // Each block is one flat colour, so averaging its 64 pixels and picking one of them must give
    // the same result; both filter settings are held to the same expectation.
    for (int32_t smooth : {0, 1}) {
        g_settings.values[kUseFilt] = smooth;
        ASSERT_EQ(CaptureThumbnail(thumb), 1);
        ASSERT_EQ(thumb.size(), 22500u);
        // One byte for each of 100 x 75 pixels makes a plane of 7500, and three planes make the
        // 22500 checked above. The planes follow each other: blue at 0, green at 7500, red at
        // 15000.
        const size_t plane = 100 * 75;
        for (int32_t j = 0; j < 75; ++j)
            for (int32_t i = 0; i < 100; ++i) {
                const Rgb c = colour(i, j);
                const Rgb expected = Stored(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
                const size_t at = size_t(j) * 100 + size_t(i);
                ASSERT_EQ(thumb[at], expected.b) << i << "," << j << " smooth " << smooth;
                ASSERT_EQ(thumb[plane + at], expected.g) << i << "," << j;
                ASSERT_EQ(thumb[2 * plane + at], expected.r) << i << "," << j;
            }
        if (format_.depth == 16) {
            // A 5-bit value shifted left by three leaves the low three bits 0. Widening that
            // repeated the high bits would give other bytes and fail here.
            for (size_t k = 0; k < plane; ++k) ASSERT_EQ(thumb[k] & 7, 0) << "5-bit blue widened by shifting";
        }
    }
}

TEST_P(ImageOpsTest, InvertTwiceRestoresAndTheRectangleIsCut) {
    Surface& s = Make(kSrc, 800, 600);
    std::mt19937 rng(3);
    for (auto& b : s.pixels) b = uint8_t(rng());
    const std::vector<uint8_t> before = s.pixels;
    // The rectangle is passed by reference and comes back cut to the slot, so the caller learns
    // which area was really changed.
    Rect r{-20, -5, 900, 700};
    ASSERT_EQ(InvertSlotRect(r, kSrc), 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    // The offset is worked out by hand from the pitch, since a row may take more bytes than its
    // pixels need.
    EXPECT_EQ(s.At(3, 4)[0], uint8_t(255 - before[size_t(4) * s.pitch + 3 * s.BytesPerPixel()]));
    ASSERT_EQ(InvertSlotRect(r, kSrc), 1);
    // The whole buffer is compared: 255 - (255 - b) = b for each byte, so any byte inverted in one
    // pass but not in the other would show.
    EXPECT_EQ(s.pixels, before);
    // Zero width, a rectangle wholly beside the slot and a slot that does not exist all return 0,
    // so a caller cannot tell them apart by the result.
    Rect empty{500, 10, 500, 20};
    EXPECT_EQ(InvertSlotRect(empty, kSrc), 0);
    Rect outside{810, 0, 900, 10};
    EXPECT_EQ(InvertSlotRect(outside, kSrc), 0);
    Rect any{0, 0, 10, 10};
    EXPECT_EQ(InvertSlotRect(any, 999), 0);
}

TEST_P(ImageOpsTest, InvertAndToneStayInsideASmallerSlot) {
    // The choice window is 752 x 232: a full-screen rectangle is cut to it.
    Surface& s = Make(slot::kChoiceWindowA, 752, 232);
    FillRgb(s, Rgb{0, 0, 0});
    Rect r{0, 0, 800, 600};
    ASSERT_EQ(InvertSlotRect(r, slot::kChoiceWindowA), 1);
    EXPECT_EQ(r.right, 752);
    EXPECT_EQ(r.bottom, 232);
    // (751, 231) is the last pixel of the slot, which shows that the cut rectangle still reaches
    // the edge.
    EXPECT_EQ(Read8(slot::kChoiceWindowA, 751, 231), Stored(255, 255, 255));
    // A fresh rectangle is needed, because the call above has already cut r down to the slot and
    // the tone's own cutting would go untested.
    Rect t{0, 0, 800, 600};
    ASSERT_EQ(ToneSlotRect(slot::kChoiceWindowA, t, kToneSepia), 1);
    EXPECT_EQ(t.right, 752);
}

// The first three channels go in, and er, eg and eb are what must come out.
struct ToneCase {
    int32_t mode;
    uint8_t r, g, b;
    uint8_t er, eg, eb;
};

// The grey results of pure red, green and blue add up to that of white: 77 + 150 + 28 = 255. False
// colour moves one channel by 4 for each grey level in stretches of about 64: level 63 gives green
// 4 * 63 = 252, level 191 gives red 4 * (191 - 128) = 252, and level 255 gives green 255 - 4 * 63
// = 3.
TEST(ToneColourTest, Table) {
    const ToneCase cases[] = {
        {kToneGrey, 255, 255, 255, 255, 255, 255},
        {kToneGrey, 255, 0, 0, 77, 77, 77},  // 76.500003 with single-precision weights
        {kToneGrey, 0, 255, 0, 150, 150, 150},
        {kToneGrey, 0, 0, 255, 28, 28, 28},
        {kToneGrey, 0, 0, 0, 0, 0, 0},
        {kToneSepia, 255, 255, 255, 240, 200, 145},
        {kToneSepia, 0, 0, 0, 0, 0, 0},
        {kToneSepia, 255, 0, 0, 72, 60, 44},  // 77 * 240/255 = 72.47, 77 * 200/255 = 60.39, 77 * 145/255 = 43.78
        {kToneFalseColour, 0, 0, 0, 0, 0, 255},
        {kToneFalseColour, 128, 128, 128, 0, 255, 0},
        {kToneFalseColour, 255, 255, 255, 255, 3, 0},
        {kToneFalseColour, 64, 64, 64, 0, 255, 255},
        {kToneFalseColour, 63, 63, 63, 0, 252, 255},
        {kToneFalseColour, 100, 100, 100, 0, 255, 111},  // 255 - 4 * 36
        {kToneFalseColour, 191, 191, 191, 252, 255, 0},
        {kToneFalseColour, 192, 192, 192, 255, 255, 0},
        {7, 255, 0, 0, 77, 77, 77},  // unknown modes are grey
    };
    for (const ToneCase& c : cases) {
        // ToneColour overwrites its arguments, so it works on copies and the messages can still
        // show the input.
        uint8_t r = c.r, g = c.g, b = c.b;
        ToneColour(c.mode, r, g, b);
        EXPECT_EQ(r, c.er) << "mode " << c.mode << " in " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(g, c.eg) << "mode " << c.mode << " in " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(b, c.eb) << "mode " << c.mode << " in " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST_P(ImageOpsTest, ToneWorksOnWidenedChannelsAndNarrowsBack) {
    Surface& s = Make(kSrc, 10, 10);
    FillRgb(s, Rgb{0, 0, 0});
    s.SetPixel(2, 2, PackRgb(format_, 255, 0, 0));
    Rect r{0, 0, 5, 5};
    ASSERT_EQ(ToneSlotRect(kSrc, r, kToneGrey), 1);
    uint8_t red, g, b;
    // The expected grey starts from the red the surface really holds. Starting from 255 would give
    // 77, which is more than the tone of 248, so the test could fail at 16 bits although the code
    // is right.
    PixelToRgb(format_, PackRgb(format_, 255, 0, 0), red, g, b);  // 248 at 16 bits
    uint8_t er = red, eg = 0, eb = 0;
    ToneColour(kToneGrey, er, eg, eb);
    EXPECT_EQ(Read8(kSrc, 2, 2), Stored(er, eg, eb));
    Rect none{0, 0, 0, 0};
    EXPECT_EQ(ToneSlotRect(kSrc, none, kToneGrey), 0);
}

TEST_P(ImageOpsTest, RotateAtZoomOneAngleZeroPlacesTheSourcePoint) {
    Surface& s = Make(kSrc, 16, 12);
    std::mt19937 rng(4);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) s.SetPixel(x, y, PackRgb(format_, rng() & 0xFF, rng() & 0xFF, rng() & 0xFF));
    Surface& d = Make(kDst, 30, 30);
    // The brightest colour is used as background, so that pixels drawn black can be told from
    // pixels left alone.
    FillRgb(d, MaxRgb(format_));
    // Source (5, 4) lands on (10, 8) of a rectangle whose top-left is (2, 3).
    const Rect rect{2, 3, 28, 27};
    {
        const int32_t smooth = 0;
        ASSERT_EQ(RotateZoomSlot(rect, kDst, kSrc, nullptr, nullptr, smooth, 1.0, 0.0, 10, 8, 5, 4), 1);
        for (int32_t j = 0; j < rect.Height(); ++j)
            for (int32_t i = 0; i < rect.Width(); ++i) {
                // This undoes the placement: (10, 8) in the rectangle gives source (5, 4), and i =
                // 4 gives -1, just left of the source. The rectangle is larger than the source on
                // all sides, and where no source pixel falls it must be filled with 0.
                const int32_t sx = i - 10 + 5, sy = j - 8 + 4;
                const bool inside = sx >= 0 && sx < 16 && sy >= 0 && sy < 12;
                ASSERT_EQ(d.GetPixel(rect.left + i, rect.top + j), inside ? s.GetPixel(sx, sy) : 0u)
                    << i << "," << j;
            }
    }
    EXPECT_EQ(At(kDst, 0, 0), MaxRgb(format_)) << "outside the rectangle untouched";
    EXPECT_EQ(At(kDst, 29, 29), MaxRgb(format_));
}

TEST_P(ImageOpsTest, RotateRefusesBadValuesAndCutsTheRectangle) {
    Make(kSrc, 16, 12);
    Make(kDst, 20, 20);
    const Rect r{0, 0, 20, 20};
    const double nan = std::nan("");
    EXPECT_EQ(RotateZoomSlot(r, kDst, kSrc, nullptr, nullptr, 0, 0.0, 0, 0, 0, 0, 0), 0) << "zoom 0";
    EXPECT_EQ(RotateZoomSlot(r, kDst, kSrc, nullptr, nullptr, 0, -1.0, 0, 0, 0, 0, 0), 0) << "negative zoom";
    // NaN fails ordinary comparisons, so a plain test for zoom <= 0 would let it through;
    // infinity, a NaN angle and a position too large for an integer have to be refused as well.
    EXPECT_EQ(RotateZoomSlot(r, kDst, kSrc, nullptr, nullptr, 0, nan, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(RotateZoomSlot(r, kDst, kSrc, nullptr, nullptr, 0, INFINITY, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(RotateZoomSlot(r, kDst, kSrc, nullptr, nullptr, 0, 1.0, nan, 0, 0, 0, 0), 0);
    EXPECT_EQ(RotateZoomSlot(r, kDst, kSrc, nullptr, nullptr, 0, 1.0, 0, 1e300, 0, 0, 0), 0);
    // An empty rectangle has nothing to draw: done, not a failure.
    {
        const Surface before = *SlotSurface(kDst);
        // Zero width, and below it a left edge beyond the right one, both count as done and must
        // leave the pixels alone. InvertSlotRect differs: it returns 0 for an empty rectangle.
        EXPECT_EQ(RotateZoomSlot(Rect{5, 5, 5, 9}, kDst, kSrc, nullptr, nullptr, 0, 1.0, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(RotateZoomSlot(Rect{9, 5, 2, 9}, kDst, kSrc, nullptr, nullptr, 1, 1.0, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(SlotSurface(kDst)->pixels, before.pixels);
    }
    EXPECT_EQ(RotateZoomSlot(r, kDst, 999, nullptr, nullptr, 0, 1.0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(RotateZoomSlot(r, 4000, kSrc, nullptr, nullptr, 0, 1.0, 0, 0, 0, 0, 0), 0);
    // A rectangle far larger than the slot and hanging off it: cut, no stray writes.
    std::vector<uint8_t> sa(16 * 12, 200), da(20 * 20, 1);
    // The placing point counts from the rectangle's own corner, so (510, 505) from (-500, -500) is
    // (10, 5) on the slot. The alpha planes are exactly as large as the two slots.
    for (int32_t smooth : {0, 1})
        EXPECT_EQ(RotateZoomSlot(Rect{-500, -500, 5000, 5000}, kDst, kSrc, da.data(), sa.data(), smooth, 0.5, 33.0,
                                 510, 505, 8, 6),
                  1);
}

// 32 bits rotate through OpenCV: the fixed-point path is the other layouts'.
class FixedPointRotateTest : public ImageOpsTest {};
TEST_P(FixedPointRotateTest, FixedPointZoomTwoAndAlpha) {
    Surface& s = Make(kSrc, 8, 8);
    std::mt19937 rng(5);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) s.SetPixel(x, y, PackRgb(format_, rng() & 0xFF, rng() & 0xFF, rng() & 0xFF));
    // The source alphas run from 1 to 64 and the destination starts at 9, so a 0 found later must
    // have been written and cannot be a copied or leftover value.
    std::vector<uint8_t> sa(64), da(20 * 20, 9);
    for (int i = 0; i < 64; ++i) sa[i] = uint8_t(i + 1);
    Surface& d = Make(kDst, 20, 20);
    // Zoom 2 about source (2, 2) placed at (4, 4): destination (4 + 2k) shows source (2 + k).
    ASSERT_EQ(RotateZoomSlot(Rect{0, 0, 20, 20}, kDst, kSrc, da.data(), sa.data(), 0, 2.0, 0.0, 4, 4, 2, 2), 1);
    // The eight steps cover source columns 0 to 7, each filling two destination columns, up to
    // column 15. For k = -2, columns 0 and 1 both show source column 0, and da[80] takes sa[16],
    // which is 17.
    for (int32_t k = -2; k < 6; ++k) {
        EXPECT_EQ(d.GetPixel(4 + 2 * k, 4), s.GetPixel(2 + k, 2)) << k;
        EXPECT_EQ(d.GetPixel(5 + 2 * k, 4), s.GetPixel(2 + k, 2)) << k;
        EXPECT_EQ(da[4 * 20 + 4 + 2 * k], sa[2 * 8 + 2 + k]) << k;
    }
    EXPECT_EQ(d.GetPixel(0, 0), s.GetPixel(0, 0));
    // Column 19 maps to source column 2 + 15 / 2, about 9, beyond the last column 7.
    EXPECT_EQ(d.GetPixel(19, 4), 0u) << "past the source: black";
    EXPECT_EQ(da[4 * 20 + 19], 0) << "and alpha 0";
}

// The fixed-point path (24 bits) and the OpenCV path (32 bits) agree on a
// quarter turn about the surface's centre.
TEST(RotateZoomPathsTest, QuarterTurnAboutTheCentreAgrees) {
    std::vector<uint32_t> picture(16 * 16);
    std::mt19937 rng(6);
    for (auto& p : picture) p = rng() & 0xFFFFFF;
    std::vector<uint32_t> results[2];
    const PixelLayout layouts[2] = {PixelLayout::Rgb888, PixelLayout::Xrgb8888};
    // The surfaces belong to the device and its layout, so each round makes a new device first,
    // then the slots, and releases the device at its end.
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(CreateMemoryDevice(800, 600, layouts[k], 0), 1);
        ASSERT_EQ(CreateSlotSurface(kSrc, 16, 16), 1);
        ASSERT_EQ(CreateSlotSurface(kDst, 16, 16), 1);
        Surface& s = *SlotSurface(kSrc);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) s.SetPixel(x, y, picture[size_t(y) * 16 + x]);
        ASSERT_EQ(RotateZoomSlot(Rect{0, 0, 16, 16}, kDst, kSrc, nullptr, nullptr, 0, 1.0, 90.0, 8, 8, 8, 8), 1);
        // The mask drops the unused top byte of a 32-bit pixel, which a 24-bit surface does not
        // have, so that the two results can be compared.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) results[k].push_back(SlotSurface(kDst)->GetPixel(x, y) & 0xFFFFFF);
        ReleaseRenderDevice();
    }
    int moved = 0;
    for (size_t i = 0; i < results[0].size(); ++i) {
        // Each channel may differ by 1 between the two paths, which leaves room for rounding but
        // not for a shift by a whole pixel in a random picture.
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(double((results[0][i] >> (8 * c)) & 0xFF), double((results[1][i] >> (8 * c)) & 0xFF), 1.0)
                << "pixel " << i;
        // Without this count the test would also pass if both paths just copied the source; more
        // than 200 of the 256 pixels must have changed.
        if (results[0][i] != picture[i]) ++moved;
    }
    EXPECT_GT(moved, 200) << "the picture really turned";
}

TEST_P(ImageOpsTest, GradientRows) {
    Surface& s = Make(kSrc, 6, 100);
    FillRgb(s, Rgb{0, 0, 0});
    // Colours are 0x00RRGGBB. Blue 0 -> 100 over 4 rows: steps of exactly 25.
    ASSERT_EQ(FillGradientRect(0x00000000, Rect{1, 0, 5, 4}, kSrc, 0x00000064), 1);
    // The rows come out as 0, 25, 50 and 75. The step divides by the number of rows, so the end
    // colour itself is not reached.
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(Read8(kSrc, 1, y), Stored(0, 0, uint8_t(25 * y))) << y;
    EXPECT_EQ(Read8(kSrc, 0, 0), Stored(0, 0, 0)) << "columns outside untouched";
    EXPECT_EQ(Read8(kSrc, 5, 0), Stored(0, 0, 0));
    // Green 0 -> 10 over 4 rows: step 2.5, each sum rounded to even: 0, 2, 4, 6.
    ASSERT_EQ(FillGradientRect(0x00000000, Rect{0, 10, 6, 14}, kSrc, 0x00000A00), 1);
    // Rounding happens at each row and the next step starts from the rounded value: 2.5 becomes 2,
    // 4.5 becomes 4, 6.5 becomes 6. Working from the start colour each time would give 5 in row 2.
    const uint8_t greens[4] = {0, 2, 4, 6};
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(Read8(kSrc, 3, 10 + y), Stored(0, greens[y], 0)) << y;
    // Red 10 -> 14 over 10 rows: a difference under half the height never moves.
    ASSERT_EQ(FillGradientRect(0x000A0000, Rect{0, 20, 6, 30}, kSrc, 0x000E0000), 1);
    for (int32_t y = 20; y < 30; ++y) EXPECT_EQ(Read8(kSrc, 0, y), Stored(10, 0, 0)) << y;
    // 0 -> 255 over 100 rows: the rounded step (3) would run past 255 at row
    // 86 and wrap; it rises and holds at 255 instead.
    ASSERT_EQ(FillGradientRect(0x00000000, Rect{0, 0, 6, 100}, kSrc, 0x00FFFFFF), 1);
    EXPECT_EQ(Read8(kSrc, 0, 1), Stored(3, 3, 3));
    // Equal neighbours are allowed, because at 16 bits several steps of 3 can fall on the same
    // stored value, and the end of the ramp is flat at 255.
    for (int32_t y = 1; y < 100; ++y) ASSERT_GE(Read8(kSrc, 0, y).r, Read8(kSrc, 0, y - 1).r) << y;
    EXPECT_EQ(Read8(kSrc, 0, 99), Stored(255, 255, 255));
    // Blue 0 -> 32 over 20 rows: step 1.6 rounds to +2 a row, so the ramp
    // goes on past 32 to 38 as the step rule gives; only the byte's limits hold it.
    ASSERT_EQ(FillGradientRect(0x00000000, Rect{0, 0, 6, 20}, kSrc, 0x00000020), 1);
    EXPECT_EQ(Read8(kSrc, 0, 19), Stored(0, 0, 38));
    // And downwards.
    ASSERT_EQ(FillGradientRect(0x00FFFFFF, Rect{0, 0, 6, 100}, kSrc, 0x00000000), 1);
    // Falling by 3 a row reaches 0 at row 85; the remaining rows have to stay there rather than
    // wrap round to high values.
    EXPECT_EQ(Read8(kSrc, 0, 99), Stored(0, 0, 0));
    // Height 0, a missing slot, and a rectangle hanging off the slot.
    EXPECT_EQ(FillGradientRect(0, Rect{0, 5, 6, 5}, kSrc, 0xFFFFFF), 0);
    {
        // Upside down: no rows to fill, which is not a failure.
        const Surface before = s;
        EXPECT_EQ(FillGradientRect(0, Rect{0, 9, 6, 5}, kSrc, 0xFFFFFF), 1);
        EXPECT_EQ(s.pixels, before.pixels);
    }
    EXPECT_EQ(FillGradientRect(0, Rect{0, 0, 6, 5}, 999, 0xFFFFFF), 0);
    EXPECT_EQ(FillGradientRect(0, Rect{-100, -50, 100, 200}, kSrc, 0xFFFFFF), 1);
    EXPECT_EQ(Read8(kSrc, 0, 0), Stored(50, 50, 50)) << "row 50 of 250: steps of 1.02, each rounded to 1";
}

TEST_P(ImageOpsTest, TranslucentRectangle) {
    Surface& s = Make(kSrc, 50, 40);
    FillRgb(s, Rgb{0, 0, 0});
    // Opacity 15 is alpha 255: white over black reaches 254, never 255.
    ASSERT_EQ(FillTranslucentRect(Rect{10, 10, 20, 20}, 15, kSrc, 15, 15, 15), 1);
    const Rgb max = MaxRgb(format_);
    // This is the blend over black at alpha 255 in the layout's own channel width: 255 gives 65025
    // >> 8 = 254, and a 5-bit 31 gives 7905 >> 8 = 30.
    auto mixed = [&](uint32_t m) { return (m * 255) >> 8; };
    EXPECT_EQ(At(kSrc, 10, 10), (Rgb{mixed(max.r), mixed(max.g), mixed(max.b)}));
    // The pixels just left of column 10 and at column 20 stay black, so the left edge is included
    // and the right edge is not.
    EXPECT_EQ(At(kSrc, 9, 10), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(kSrc, 20, 19), (Rgb{0, 0, 0}));
    // The fill borrows a fixed slot for its work. Both the surface and its inUse mark must be gone
    // afterwards, or the slot would still count as taken.
    EXPECT_EQ(SlotSurface(slot::kTranslucentFill), nullptr) << "the work slot is freed";
    EXPECT_EQ(g_surfaceSlots.sizes[slot::kTranslucentFill].inUse, 0);
    // A channel beyond 4 bits is held at 15 rather than spilling into the next.
    FillRgb(s, Rgb{0, 0, 0});
    // Red 16 needs a fifth bit. Held at 15 it gives the same full red as above, with green and
    // blue still 0.
    ASSERT_EQ(FillTranslucentRect(Rect{0, 0, 5, 5}, 15, kSrc, 16, 0, 0), 1);
    EXPECT_EQ(At(kSrc, 0, 0), (Rgb{mixed(max.r), 0, 0}));
    // Opacity 0 leaves the slot; half opacity halves.
    FillRgb(s, Rgb{0, 0, 0});
    ASSERT_EQ(FillTranslucentRect(Rect{0, 0, 5, 5}, 0, kSrc, 15, 15, 15), 1);
    EXPECT_EQ(At(kSrc, 0, 0), (Rgb{0, 0, 0}));
    // Failures: no slot, nothing to make the work slot from.
    EXPECT_EQ(FillTranslucentRect(Rect{0, 0, 5, 5}, 15, 999, 1, 1, 1), 0);
    EXPECT_EQ(FillTranslucentRect(Rect{5, 5, 5, 9}, 15, kSrc, 1, 1, 1), 0);
    // Unlike the two calls above, this one succeeds: values far out of range are held to the
    // limits instead of being refused.
    EXPECT_EQ(FillTranslucentRect(Rect{0, 0, 5, 5}, INT32_MAX, kSrc, INT32_MIN, 1, 1), 1);
}

TEST_P(ImageOpsTest, UnpackPixelWidensBySixteenBitLosses) {
    uint8_t px[4] = {0, 0, 0, 0};
    StorePixel(format_, px, PackRgb(format_, 255, 128, 7));
    // The outputs start at 1 so that the second half can tell a channel left alone from one
    // written as 0. The order of the arguments is blue, green, red.
    uint8_t b = 1, g = 1, r = 1;
    UnpackPixel(format_.depth, px, &b, &g, &r);
    EXPECT_EQ(Stored(255, 128, 7), (Rgb{r, g, b}));
    b = g = r = 1;
    // With a depth of 8 the three ones must survive, giving the sum of 3; a caller must therefore
    // set its variables before asking for such a depth.
    UnpackPixel(8, px, &b, &g, &r);
    EXPECT_EQ(r + g + b, 3) << "other depths write nothing";
}

const PixelLayout kLayouts[] = {PixelLayout::Xrgb8888, PixelLayout::Rgb565, PixelLayout::Rgb555,
                                PixelLayout::Rgb888};
INSTANTIATE_TEST_SUITE_P(Layouts, ImageOpsTest, ::testing::ValuesIn(kLayouts), testing::LayoutParamName);
// This suite leaves out Xrgb8888. It has a class of its own because a parameter list applies to a
// whole suite; it inherits the helpers but does not run the tests of ImageOpsTest again.
INSTANTIATE_TEST_SUITE_P(Layouts, FixedPointRotateTest,
                         ::testing::Values(PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Rgb888),
                         testing::LayoutParamName);

}  // namespace
}  // namespace hs
