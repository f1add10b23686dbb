// BlendSurfaces: golden pixels of every blending form in every layout, the
// colour key, clipping, and a per-pixel reference over random pictures that
// holds the vector rows to the plain rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/blend.h"
#include "platform/cpu_features.h"
#include "tests/support/kernel_widths.h"
#include "tests/support/pixel_device.h"

namespace hs {
namespace {

using testing::KernelWidthsDrawn;
using testing::KernelWidthsOfThisProcessor;
using testing::LetKernelsGo;
using testing::MaxRgb;
using testing::Pack;
using testing::PixelDeviceTest;
using testing::Rgb;
using testing::Unpack;

constexpr int32_t kA = 20, kB = 21, kDest = 22;

// One golden case for a channel of the given width (8, 6 or 5 bits), worked
// out by hand from the rules: linear (a*256 + (b-a)*f) >> 8, additive
// min(a + (b*f >> 8), max), constant alpha min(uint16, 255), mask v -> v+1.
struct Golden {
    // Printed when a case fails, to tell the table's rows apart.
    const char* what;
    int bits;
    uint32_t flags;
    int32_t alpha;
    // Used only where the flags include kBlendMask; the constant alpha is then ignored.
    uint8_t mask;
    uint32_t a, b, expected;
};

// Worked through: 128 down from 255 to 0 is (65280 - 32640) >> 8 = 127, and mask 1 is factor 2, so
// (65280 - 510) >> 8 = 253. Results are rounded down, which is why factor 255 falls one short of b
// while mask 255, factor 256, reaches it. Additive half is 10 + (100 * 128 >> 8) = 60.
const Golden kGolden[] = {
    {"const 255 never reaches b", 8, 0, 255, 0, 0, 255, 254},
    {"const 128 up", 8, 0, 128, 0, 0, 255, 127},
    {"const 128 down", 8, 0, 128, 0, 255, 0, 127},
    {"const 0 keeps a", 8, 0, 0, 0, 17, 200, 17},
    {"alpha 300 acts as 255", 8, 0, 300, 0, 0, 255, 254},
    {"alpha 65536 wraps to 0", 8, 0, 65536, 0, 17, 200, 17},
    {"alpha -1 is 65535, so 255", 8, 0, -1, 0, 0, 255, 254},
    {"mask 0 keeps a", 8, kBlendMask, 0, 0, 17, 200, 17},
    {"mask 1 is factor 2, up", 8, kBlendMask, 0, 1, 0, 255, 1},
    {"mask 1 is factor 2, down", 8, kBlendMask, 0, 1, 255, 0, 253},
    {"mask 254 is factor 255", 8, kBlendMask, 0, 254, 0, 255, 254},
    {"mask 255 reaches b", 8, kBlendMask, 0, 255, 0, 255, 255},
    {"mask 255 gives b exactly", 8, kBlendMask, 0, 255, 200, 13, 13},
    {"mask ignores the constant", 8, kBlendMask, 255, 0, 17, 200, 17},
    {"additive saturates", 8, kBlendAdditive, 255, 0, 200, 200, 255},
    {"additive half", 8, kBlendAdditive, 128, 0, 10, 100, 60},
    {"additive 255 of 255", 8, kBlendAdditive, 255, 0, 0, 255, 254},
    {"additive mask 255", 8, kBlendAdditive | kBlendMask, 0, 255, 0, 255, 255},
    {"additive mask 1", 8, kBlendAdditive | kBlendMask, 0, 1, 10, 255, 11},
    {"additive mask 0", 8, kBlendAdditive | kBlendMask, 0, 0, 10, 255, 10},
    {"5-bit const 255", 5, 0, 255, 0, 0, 31, 30},
    {"5-bit const 128 down", 5, 0, 128, 0, 31, 0, 15},
    {"5-bit mask 255", 5, kBlendMask, 0, 255, 0, 31, 31},
    {"5-bit mask 1", 5, kBlendMask, 0, 1, 0, 31, 0},
    {"5-bit mask 254", 5, kBlendMask, 0, 254, 0, 31, 30},
    {"5-bit additive saturates at 31", 5, kBlendAdditive, 255, 0, 20, 20, 31},
    {"5-bit additive half", 5, kBlendAdditive, 128, 0, 3, 10, 8},
    {"6-bit const 255", 6, 0, 255, 0, 0, 63, 62},
    {"6-bit mask 255", 6, kBlendMask, 0, 255, 5, 63, 63},
    {"6-bit additive saturates at 63", 6, kBlendAdditive, 255, 0, 40, 40, 63},
    {"6-bit additive half", 6, kBlendAdditive, 128, 0, 1, 20, 11},
};

// A channel's largest value tells its width: 255 is 8 bits, 63 is 6, and what remains is taken as
// 5.
int BitsOf(uint32_t max) { return max == 255 ? 8 : max == 63 ? 6 : 5; }

class BlendTest : public PixelDeviceTest {};

TEST_P(BlendTest, GoldenChannelValues) {
    const Rgb max = MaxRgb(format_);
    const int bits[3] = {BitsOf(max.r), BitsOf(max.g), BitsOf(max.b)};
    int checked = 0;
    for (const Golden& g : kGolden) {
        for (int c = 0; c < 3; ++c) {
            // A case runs only on channels of its own width. In a 5-6-5 layout the 6-bit cases go
            // to green and the 5-bit ones to red and blue.
            if (bits[c] != g.bits) continue;
            ++checked;
            Rgb a, b;
            // Pointers to the channels let the loop set and check one channel by its index while
            // the other two stay as they were made.
            uint32_t* ca[3] = {&a.r, &a.g, &a.b};
            uint32_t* cb[3] = {&b.r, &b.g, &b.b};
            *ca[c] = g.a;
            *cb[c] = g.b;
            // 9 pixels so both the vector rows and the tail see the case.
            const int32_t w = 9;
            FillRgb(Make(kA, w, 1), a);
            FillRgb(Make(kB, w, 1), b);
            Make(kDest, w, 1);
            std::vector<uint8_t> mask(w, g.mask);
            ASSERT_EQ(BlendSurfaces(Size{w, 1}, Point{}, kDest, kA, kB, Point{}, Point{}, g.alpha, mask.data(), g.flags),
                      1);
            for (int32_t x = 0; x < w; ++x) {
                const Rgb out = At(kDest, x, 0);
                const uint32_t got[3] = {out.r, out.g, out.b};
                EXPECT_EQ(got[c], g.expected) << g.what << " channel " << c << " x " << x;
                // Nothing was put in the other two channels of either source, so a value there has
                // come over from the channel under test, as a carry or a borrow in packed
                // arithmetic would.
                for (int o = 0; o < 3; ++o)
                    if (o != c) {
                        EXPECT_EQ(got[o], 0u) << g.what << " other channel " << o;
                    }
            }
        }
    }
    // A layout for which no case fits would otherwise pass without having tested anything.
    EXPECT_GT(checked, 0);
}

// The packed 24-bit layout has no unused bits to look at.
class BlendUnusedBitsTest : public BlendTest {};
TEST_P(BlendUnusedBitsTest, UnusedBitsOfTheOutputAreZero) {
    Surface& a = Make(kA, 5, 1);
    Surface& b = Make(kB, 5, 1);
    Make(kDest, 5, 1);
    // Every bit set in both sources, the X byte / top bit included.
    std::fill(a.pixels.begin(), a.pixels.end(), 0xFF);
    std::fill(b.pixels.begin(), b.pixels.end(), 0xFF);
    // Blending a full channel with a full channel gives a full channel at any factor, (255 * 256 +
    // 0) >> 8 = 255, so the colour bits are known and only the unused bits are in question.
    ASSERT_EQ(BlendSurfaces(Size{5, 1}, Point{}, kDest, kA, kB, Point{}, Point{}, 128, nullptr, 0), 1);
    const uint32_t rgb = SingleMask(format_, format_.redMask | format_.greenMask | format_.blueMask);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(SlotSurface(kDest)->GetPixel(x, 0), rgb);
}

TEST_P(BlendTest, ColourKeyLeavesAAndWinsOverTheMask) {
    const Rgb max = MaxRgb(format_);
    Surface& a = Make(kA, 11, 1);
    Surface& b = Make(kB, 11, 1);
    Make(kDest, 11, 1);
    const Rgb grey{max.r / 2, max.g / 2, max.b / 2};
    FillRgb(a, grey);
    FillRgb(b, max);
    // B is keyed on black (a new surface's key): its black pixels leave A.
    for (int32_t x : {0, 3, 4, 10}) b.SetPixel(x, 0, 0);
    // The black pixels set above count as keyed only while the surface's key is 0, so this is
    // checked before relying on it.
    ASSERT_EQ(b.colorKey, 0u);
    // Mask 255 alone would give B in full, so a grey pixel under it shows that the key was looked
    // at before the mask.
    std::vector<uint8_t> mask(11, 255);
    for (uint32_t flags : {kBlendColorKey, kBlendColorKey | kBlendMask, kBlendColorKey | kBlendAdditive}) {
        ASSERT_EQ(BlendSurfaces(Size{11, 1}, Point{}, kDest, kA, kB, Point{}, Point{}, 255, mask.data(), flags), 1);
        for (int32_t x = 0; x < 11; ++x) {
            const bool keyed = x == 0 || x == 3 || x == 4 || x == 10;
            if (keyed) {
                EXPECT_EQ(At(kDest, x, 0), grey) << "flags " << flags << " x " << x;
            } else {
                // In the forms tried here a white B pixel moves grey well away from itself: the
                // linear ones come to B or one step short of it, and the additive one saturates.
                EXPECT_NE(At(kDest, x, 0), grey) << "flags " << flags << " x " << x;
            }
        }
    }
    // A keyed pixel is A's pixel as it stands, unused bits and all.
    if (format_.depth == 32) {
        // The pixel of B above this one is black and so keyed. The top byte 0xAB has to come
        // through too, which it would not if the pixel were taken apart and packed again.
        a.SetPixel(0, 0, 0xAB123456u);
        ASSERT_EQ(BlendSurfaces(Size{11, 1}, Point{}, kDest, kA, kB, Point{}, Point{}, 255, nullptr, kBlendColorKey),
                  1);
        EXPECT_EQ(SlotSurface(kDest)->GetPixel(0, 0), 0xAB123456u);
    }
}

// The literal per-pixel rule, written apart from the code under test.
uint32_t ReferencePixel(const PixelFormatInfo& f, uint32_t pa, uint32_t pb, uint32_t key, uint8_t m, int32_t alpha,
                        uint32_t flags) {
    // At 16 bits the whole word is compared; otherwise only the low 24 bits, so a differing X byte
    // does not keep a pixel from matching the key.
    const uint32_t keyBits = f.depth == 16 ? 0xFFFF : 0xFFFFFF;
    if ((flags & kBlendColorKey) && (pb & keyBits) == (key & keyBits)) return pa;
    // The constant is cut to 16 bits before it is limited: -1 becomes 65535 and then 255, 65536
    // becomes 0, and 300 becomes 255.
    int64_t factor = std::min<int64_t>(uint16_t(alpha), 255);
    // The mask takes the place of the constant and does not multiply it. Adding 1 makes 255 into
    // 256, the one factor that gives b exactly, while 0 stays 0 so that a is kept.
    if (flags & kBlendMask) factor = m == 0 ? 0 : m + 1;
    const Rgb a = Unpack(f, pa), b = Unpack(f, pb), max = MaxRgb(f);
    const uint32_t av[3] = {a.r, a.g, a.b}, bv[3] = {b.r, b.g, b.b}, mv[3] = {max.r, max.g, max.b};
    uint32_t out[3];
    for (int c = 0; c < 3; ++c) {
        if (flags & kBlendAdditive) {
            out[c] = uint32_t(std::min<int64_t>(av[c] + ((bv[c] * factor) >> 8), mv[c]));
        } else {
            // The factor lies in 0 to 256, so the sum lies between a * 256 and b * 256. The signed
            // type is needed for the difference, which is negative where b is darker than a.
            const int64_t num = int64_t(av[c]) * 256 + (int64_t(bv[c]) - int64_t(av[c])) * factor;
            out[c] = uint32_t(num / 256);  // never negative
        }
    }
    return Pack(f, Rgb{out[0], out[1], out[2]});
}

TEST_P(BlendTest, MatchesThePerPixelRuleOverRandomPictures) {
    LetKernelsGo letGo;
    const std::vector<KernelWidth> widths = KernelWidthsOfThisProcessor();
    // The vector rows take 32 bits with a byte to a channel.
    KernelWidthsDrawn kernels(format_.depth == 32 ? std::vector{VectorKernel::BlendRows}
                                                  : std::vector<VectorKernel>{});
    // The seed is fixed for each layout, so a failing round comes back the same on the next run.
    std::mt19937 rng(1234 + int(GetParam()));
    const int32_t W = 61, H = 7;
    Surface& a = Make(kA, W, H);
    Surface& b = Make(kB, W, H);
    Surface& d = Make(kDest, W, H);
    auto randomise = [&](Surface& s) {
        for (auto& byte : s.pixels) byte = uint8_t(rng());
    };
    std::vector<uint8_t> mask(size_t(W) * H);
    for (int round = 0; round < 480; ++round) {
        // Every width of rows the processor runs in turn.
        const auto held = kernels.Hold(widths[size_t(round) % widths.size()]);
        randomise(a);
        randomise(b);
        randomise(d);
        // Masks in runs of one value, as pictures' masks come: clear, opaque,
        // nearly either, or anything.
        for (size_t k = 0; k < mask.size();) {
            // Half of the runs take one of the four values 0, 1, 255 and 254, and the other half
            // any byte. Runs of 1 to 24 pixels give stretches of one value as well as changes in
            // the middle of a vector step.
            const uint32_t r = rng() % 8;
            const uint8_t v = r == 0 ? 0 : r == 1 ? 1 : r == 2 ? 255 : r == 3 ? 254 : uint8_t(rng());
            for (size_t run = rng() % 24 + 1; run > 0 && k < mask.size(); --run) mask[k++] = v;
        }
        // Some key hits: copy the key into a few B pixels.
        b.colorKey = b.GetPixel(int32_t(rng() % W), 0);
        for (int k = 0; k < 10; ++k) b.SetPixel(int32_t(rng() % W), int32_t(rng() % H), b.colorKey);
        // The flags go through 0 to 7, two rounds to each value, so a cycle takes 16 rounds and
        // each value gets 60 of the 480.
        const uint32_t flags = uint32_t(round / 2 % 8);
        // A third of the rounds use 255 and the others 0 to 299, which includes values above 255
        // that have to be limited.
        const int32_t alpha = round % 3 == 0 ? 255 : int32_t(rng() % 300);
        const int32_t w = 1 + int32_t(rng() % 40), h = 1 + int32_t(rng() % 4);
        // All three corners are chosen so that the rectangle fits inside its surface. Clipping is
        // left to the tests further down, and the reference needs no rule for it.
        const Point pa{int32_t(rng() % (W - w + 1)), int32_t(rng() % (H - h + 1))};
        const Point pb{int32_t(rng() % (W - w + 1)), int32_t(rng() % (H - h + 1))};
        const Point pd{int32_t(rng() % (W - w + 1)), int32_t(rng() % (H - h + 1))};
        // A copy of the picture before the blend, for the pixels outside the rectangle, which must
        // not change.
        const Surface before = d;
        // Mind the order of the points: B's comes second, ahead of the slots, while the
        // destination's and then A's follow them.
        ASSERT_EQ(BlendSurfaces(Size{w, h}, pb, kDest, kA, kB, pd, pa, alpha, mask.data(), flags), 1);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const int32_t i = x - pd.x, j = y - pd.y;
                uint32_t expected = before.GetPixel(x, y);
                if (i >= 0 && i < w && j >= 0 && j < h) {
                    // The mask is laid out like B, one byte to a pixel with B's width as its
                    // stride, so it is read at B's position and not at the destination's.
                    const int32_t bx = pb.x + i, by = pb.y + j;
                    expected = ReferencePixel(format_, a.GetPixel(pa.x + i, pa.y + j), b.GetPixel(bx, by), b.colorKey,
                                              mask[size_t(by) * W + bx], alpha, flags);
                }
                ASSERT_EQ(d.GetPixel(x, y), expected)
                    << "round " << round << " flags " << flags << " at " << x << "," << y << " w " << w;
            }
    }
    kernels.Expect();
}

// A series of blends into one row, each pixel carried through all of them
// at once where the processor allows, against the plain rule applied blend
// by blend: every factor, one to nine rows (some alike), widths on both
// sides of the vector steps, at every width of kernels the processor runs.
TEST_P(BlendTest, SeriesOfBlendsMatchesThePerPixelRuleBlendByBlend) {
    LetKernelsGo letGo;
    const std::vector<KernelWidth> widths = KernelWidthsOfThisProcessor();
    KernelWidthsDrawn drawn(format_.depth == 32 ? std::vector{VectorKernel::BlendSeries}
                                                : std::vector<VectorKernel>{});
    std::mt19937 rng(77 + int(GetParam()));
    // Up to twice the widest pass and a piece: every kind of pass and the last pixels.
    constexpr int32_t kW = 141;
    // One surface of nine rows serves as the store of source rows; the series takes pointers to
    // rows in it, in any order and with repeats.
    Surface& rows = Make(kA, kW, 9);
    Surface& d = Make(kDest, kW, 1);
    for (int round = 0; round < 600; ++round) {
        for (auto& byte : rows.pixels) byte = uint8_t(rng());
        for (auto& byte : d.pixels) byte = uint8_t(rng());
        // Every factor once, then the spins' 17, the extremes and the out of range.
        const int32_t picks[] = {17, 0, 1, 255, 256, 300};
        // The first 256 rounds take each factor from 0 to 255 once, and the other 344 go through
        // the six picks in turn.
        const int32_t alpha = round < 256 ? round : picks[round % 6];
        const int32_t count = 1 + int32_t(rng() % 9), width = 1 + int32_t(rng() % kW);
        std::vector<const uint8_t*> from;
        // A third of the picks are forced to row 0, so the same row often comes several times in
        // one series.
        for (int32_t k = 0; k < count; ++k) from.push_back(rows.Row(int32_t(rng() % 3 == 0 ? 0 : rng() % 9)));
        const Surface before = d;
        const int32_t bpp = d.BytesPerPixel();
        for (KernelWidth kernels : widths) {
            const auto held = drawn.Hold(kernels);
            // The series writes over its own destination, so each width of kernels must start
            // again from the same pixels to be held to the same result.
            d.pixels = before.pixels;
            BlendRowSeries(format_, d.Row(0), from.data(), count, width, uint32_t(alpha));
            for (int32_t x = 0; x < kW; ++x) {
                uint32_t expected = before.GetPixel(x, 0);
                // Each blend's result is the a of the next and is rounded down before going on. At
                // alpha 128, a 0 under two rows of 255 becomes 127 and then (32512 + 16384) >> 8 =
                // 191. Pixels from the width onward must stay as they were.
                if (x < width)
                    for (int32_t k = 0; k < count; ++k)
                        expected = ReferencePixel(format_, expected, LoadPixel(format_, from[size_t(k)] + size_t(x) * bpp),
                                                  0, 0, alpha, 0);
                ASSERT_EQ(d.GetPixel(x, 0), expected)
                    << KernelWidthName(kernels) << " round " << round << " alpha " << alpha << " rows " << count
                    << " width " << width << " at " << x;
            }
        }
    }
    drawn.Expect();
}

// Rectangles of one alpha blended one by one as BlendThroughRectAlpha blends
// each, cut alike where they reach past the destination or B.
TEST_P(BlendTest, AlphaSpansBlendAsTheirRectanglesDo) {
    std::mt19937 rng(99 + int(GetParam()));
    const int32_t W = 40, H = 12;
    Surface& b = Make(kB, 30, 9);
    Surface& d = Make(kDest, W, H);
    std::vector<uint8_t> alpha(64 * 16);
    for (int round = 0; round < 200; ++round) {
        for (auto& byte : b.pixels) byte = uint8_t(rng());
        for (auto& byte : d.pixels) byte = uint8_t(rng());
        for (auto& v : alpha) v = rng() % 3 == 0 ? 0 : uint8_t(rng());
        // The offset leads from B's coordinates to the destination's, -10 to 10 across and -4 to 4
        // down, so the two are cut at different places.
        const Point offset{int32_t(rng() % 21) - 10, int32_t(rng() % 9) - 4};
        const uint32_t flags = rng() % 2 ? kBlendAdditive : 0u;
        AlphaSpan spans[3];
        for (AlphaSpan& s : spans) {
            s.width = 1 + int32_t(rng() % 20);
            s.height = 1 + int32_t(rng() % 5);
            // Starts from -5 to 44 across and -3 to 14 down put some spans partly or wholly
            // outside the 30 by 9 of B or the 40 by 12 of the destination.
            s.x = int32_t(rng() % (W + 10)) - 5;
            s.y = int32_t(rng() % (H + 6)) - 3;
            s.stride = 64;
            // The start leaves room for the largest span: column 39 plus 19 is 58 of 64, and row 7
            // plus 4 is 11 of 16, so the alpha read stays inside the buffer.
            s.alpha = alpha.data() + (rng() % 8) * 64 + rng() % 40;
        }
        const std::vector<uint8_t> before = d.pixels;
        ASSERT_EQ(BlendAlphaSpans(kDest, kB, offset, spans, 3, flags), 1);
        const std::vector<uint8_t> spanned = d.pixels;
        // The rectangles start from the same pixels as the spans did. Spans may overlap, so both
        // ways have to blend them in the order of the array.
        d.pixels = before;
        for (const AlphaSpan& s : spans)
            ASSERT_EQ(BlendThroughRectAlpha(Size{s.width, s.height}, Point{s.x + offset.x, s.y + offset.y}, kDest, kB,
                                            Point{s.x, s.y}, s.alpha, s.stride, flags),
                      1);
        ASSERT_EQ(spanned, d.pixels) << "round " << round;
    }
    EXPECT_EQ(BlendAlphaSpans(kDest, kA + 100, Point{}, nullptr, 0, 0), 0) << "no surface in B";
}

TEST_P(BlendTest, DestinationMayBeAOrB) {
    const Rgb max = MaxRgb(format_);
    Surface& a = Make(kA, 13, 2);
    Surface& b = Make(kB, 13, 2);
    FillRgb(a, Rgb{0, 0, 0});
    FillRgb(b, max);
    // The blend writes into the surface it reads A from. Alpha 256 is limited to 255, so the same
    // expected value serves here and for the second blend.
    ASSERT_EQ(BlendSurfaces(Size{13, 2}, Point{}, kA, kA, kB, Point{}, Point{}, 256, nullptr, 0), 1);
    const uint32_t expected = ReferencePixel(format_, 0, Pack(format_, max), 0, 0, 255, 0);
    EXPECT_EQ(a.GetPixel(12, 1), expected);
    // The first blend left its result in A, so A is made black again; B was only read and is still
    // white.
    FillRgb(a, Rgb{0, 0, 0});
    ASSERT_EQ(BlendSurfaces(Size{13, 2}, Point{}, kB, kA, kB, Point{}, Point{}, 255, nullptr, 0), 1);
    EXPECT_EQ(b.GetPixel(0, 0), expected);
    // A and B one slot.
    FillRgb(a, max);
    ASSERT_EQ(BlendSurfaces(Size{13, 2}, Point{}, kDest, kA, kA, Point{}, Point{}, 77, nullptr, 0), 0)
        << "no destination yet";
    Make(kDest, 13, 2);
    // With A and B the same pixels the difference is zero, so A comes back unchanged whatever the
    // factor; 77 is just one such value.
    ASSERT_EQ(BlendSurfaces(Size{13, 2}, Point{}, kDest, kA, kA, Point{}, Point{}, 77, nullptr, 0), 1);
    EXPECT_EQ(At(kDest, 5, 1), max);
}

TEST_P(BlendTest, OddWidthWritesExactlyItsPixels) {
    const Rgb max = MaxRgb(format_);
    // Odd widths around 8 and 16 leave single pixels over after groups of two, four or eight,
    // where a row loop might write one too many or too few.
    for (int32_t w : {1, 3, 5, 7, 9, 15, 17}) {
        FillRgb(Make(kA, 24, 1), max);
        FillRgb(Make(kB, 24, 1), max);
        Surface& d = Make(kDest, 24, 1);
        FillRgb(d, Rgb{1, 1, 1});
        std::vector<uint8_t> mask(24, 255);
        // A and B are both white and the mask is 255, so a written pixel is exactly white and the
        // 1, 1, 1 around it shows where writing began and ended. The last one written is at most 2
        // + 17 - 1 = 18 of 24.
        ASSERT_EQ(BlendSurfaces(Size{w, 1}, Point{}, kDest, kA, kB, Point{2, 0}, Point{}, 0, mask.data(), kBlendMask),
                  1);
        for (int32_t x = 0; x < 24; ++x)
            EXPECT_EQ(At(kDest, x, 0), (x >= 2 && x < 2 + w) ? max : (Rgb{1, 1, 1})) << "w " << w << " x " << x;
    }
}

// Clipping: the destination rules, and sources kept inside A, B and the mask.
class BlendClipTest : public PixelDeviceTest {
protected:
    // B's colours carry their own position, the column modulo 31 in red and the row in green, so a
    // source read from the wrong offset shows. Both stay below 32 and fit a 5-bit channel. A and
    // the destination are plain colours that B does not contain.
    void SetUp() override {
        PixelDeviceTest::SetUp();
        FillRgb(Make(kA, 40, 30), Rgb{1, 2, 3});
        Surface& b = Make(kB, 40, 30);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) b.SetPixel(x, y, Pack(format_, Rgb{uint32_t(x % 31), uint32_t(y), 4}));
        FillRgb(Make(kDest, 40, 30), Rgb{9, 9, 9});
        mask_.assign(40 * 30, 0);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) mask_[size_t(y) * 40 + x] = (x + y) % 2 ? 255 : 0;
    }
    // One byte for each pixel of B, in rows of 40.
    std::vector<uint8_t> mask_;
};

TEST_P(BlendClipTest, RectanglesOutsideTheDestinationDrawNothing) {
    const Surface before = *SlotSurface(kDest);
    const Point outside[] = {{-10, 0}, {0, -5}, {40, 0}, {0, 30}, {-10, -5}, {1000, 1000}};
    for (Point p : outside) {
        // For a negative position the size is just what reaches the edge: at -10 a width of 10
        // covers -10 to -1 and stops before column 0. An edge test off by one would draw a column
        // or a row.
        const Size size{p.x < 0 ? -p.x : 10, p.y < 0 ? -p.y : 5};
        EXPECT_EQ(BlendSurfaces(size, Point{}, kDest, kA, kB, p, Point{}, 255, mask_.data(), kBlendMask), 1);
        EXPECT_EQ(SlotSurface(kDest)->pixels, before.pixels) << p.x << "," << p.y;
    }
    // An empty or negative size is not a failure: the call answers 1 and draws nothing.
    for (Size size : {Size{0, 5}, Size{5, 0}, Size{-3, 5}}) {
        EXPECT_EQ(BlendSurfaces(size, Point{}, kDest, kA, kB, Point{}, Point{}, 255, nullptr, 0), 1);
        EXPECT_EQ(SlotSurface(kDest)->pixels, before.pixels);
    }
}

TEST_P(BlendClipTest, NegativeDestinationShiftsBothSourcesAndTheMask) {
    // Mask 255 everywhere selects B exactly: the visible part shows B from
    // the matching offset.
    std::fill(mask_.begin(), mask_.end(), 255);
    // Three columns and two rows fall off the destination, which leaves 7 by 4 of the 10 by 6. B
    // is then read from (5 + 3, 4 + 2) = (8, 6) and A from (3, 2).
    ASSERT_EQ(BlendSurfaces(Size{10, 6}, Point{5, 4}, kDest, kA, kB, Point{-3, -2}, Point{0, 0}, 0, mask_.data(),
                            kBlendMask),
              1);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const Rgb got = At(kDest, x, y);
            if (x < 7 && y < 4) {
                EXPECT_EQ(got, At(kB, x + 8, y + 6)) << x << "," << y;
            } else {
                EXPECT_EQ(got, (Rgb{9, 9, 9})) << x << "," << y;
            }
        }
    // With the checkerboard mask the mask bytes follow B's shifted position.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) mask_[size_t(y) * 40 + x] = (x + y) % 2 ? 255 : 0;
    // The destination is not filled again, as a blend takes its pixels from A and B alone and
    // replaces what the first one drew in the same place.
    ASSERT_EQ(BlendSurfaces(Size{10, 6}, Point{5, 4}, kDest, kA, kB, Point{-3, -2}, Point{0, 0}, 0, mask_.data(),
                            kBlendMask),
              1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const int32_t bx = x + 8, by = y + 6;
            EXPECT_EQ(At(kDest, x, y), (bx + by) % 2 ? At(kB, bx, by) : At(kA, x + 3, y + 2)) << x << "," << y;
        }
}

TEST_P(BlendClipTest, PastTheRightAndBottomIsCut) {
    std::fill(mask_.begin(), mask_.end(), 255);
    // Of the 10 by 10 only 5 columns and 3 rows fit from (35, 27), so the destination's last
    // corner shows B's pixel (4, 2).
    ASSERT_EQ(BlendSurfaces(Size{10, 10}, Point{0, 0}, kDest, kA, kB, Point{35, 27}, Point{0, 0}, 0, mask_.data(),
                            kBlendMask),
              1);
    EXPECT_EQ(At(kDest, 39, 29), At(kB, 4, 2));
    EXPECT_EQ(At(kDest, 34, 29), (Rgb{9, 9, 9}));
}

TEST_P(BlendClipTest, SourcesReachingOutsideAAndBAreCut) {
    // B starts near its own right edge and A above its top: only the part
    // inside both is drawn, and no byte outside them (or the mask) is read.
    std::fill(mask_.begin(), mask_.end(), 255);
    // A's start at row -3 takes three rows off the top and moves B's first row to 28. B then has
    // rows 28 and 29 and columns 30 to 39 left, so only destination rows 3 and 4, columns 0 to 9,
    // are drawn.
    ASSERT_EQ(BlendSurfaces(Size{20, 20}, Point{30, 25}, kDest, kA, kB, Point{0, 0}, Point{0, -3}, 0, mask_.data(),
                            kBlendMask),
              1);
    EXPECT_EQ(At(kDest, 0, 0), (Rgb{9, 9, 9})) << "A's rows above its top are not drawn";
    EXPECT_EQ(At(kDest, 0, 3), At(kB, 30, 28));
    EXPECT_EQ(At(kDest, 9, 4), At(kB, 39, 29));
    EXPECT_EQ(At(kDest, 10, 3), (Rgb{9, 9, 9})) << "B's right edge cuts the width";
    EXPECT_EQ(At(kDest, 0, 5), (Rgb{9, 9, 9})) << "B's bottom edge cuts the height";
    // Wholly outside a source: nothing drawn, still 1.
    const Surface before = *SlotSurface(kDest);
    // B's start at column 40 is just past its right edge; in the next call A's five columns end
    // just before its column 0.
    EXPECT_EQ(BlendSurfaces(Size{5, 5}, Point{40, 0}, kDest, kA, kB, Point{}, Point{}, 255, nullptr, 0), 1);
    EXPECT_EQ(BlendSurfaces(Size{5, 5}, Point{}, kDest, kA, kB, Point{}, Point{-5, 0}, 255, nullptr, 0), 1);
    EXPECT_EQ(SlotSurface(kDest)->pixels, before.pixels);
}

TEST_P(BlendClipTest, MissingSlotsAndMissingMaskFail) {
    EXPECT_EQ(BlendSurfaces(Size{5, 5}, Point{}, 99, kA, kB, Point{}, Point{}, 255, nullptr, 0), 0);
    EXPECT_EQ(BlendSurfaces(Size{5, 5}, Point{}, kDest, 99, kB, Point{}, Point{}, 255, nullptr, 0), 0);
    EXPECT_EQ(BlendSurfaces(Size{5, 5}, Point{}, kDest, kA, 99, Point{}, Point{}, 255, nullptr, 0), 0);
    EXPECT_EQ(BlendSurfaces(Size{5, 5}, Point{}, kDest, kA, 5000, Point{}, Point{}, 255, nullptr, 0), 0);
    EXPECT_EQ(BlendSurfaces(Size{5, 5}, Point{}, -7, kA, kB, Point{}, Point{}, 255, nullptr, 0), 0);
    // Asking for the mask without giving one is refused with 0, like a missing surface, and not
    // taken as a blend without a mask.
    EXPECT_EQ(BlendSurfaces(Size{5, 5}, Point{}, kDest, kA, kB, Point{}, Point{}, 255, nullptr, kBlendMask), 0);
    // Huge sizes and positions do not overflow.
    EXPECT_EQ(BlendSurfaces(Size{INT32_MAX, INT32_MAX}, Point{}, kDest, kA, kB, Point{INT32_MIN, INT32_MIN},
                            Point{INT32_MAX, 0}, 255, nullptr, 0),
              1);
}

TEST_P(BlendClipTest, GlyphBitmapIsCutAtTheEdges) {
    // 3x2 coverage, rows of 4 bytes; drawn at (-1, 29): only column 1..2 of row 0.
    const uint8_t coverage[8] = {1, 2, 0, 0, 5, 6, 7, 0};
    FillRgb(*SlotSurface(kDest), Rgb{0, 0, 0});
    // Starting at -1 cuts the first column, and row 29 is the destination's last, which cuts the
    // second row. What is left is coverage 2 at column 0 and 0 at column 1.
    ASSERT_EQ(DrawGlyphBitmap(kDest, 0x00FFFFFF, -1, 29, 3, 2, 4, coverage), 1);
    const Rgb white = MaxRgb(format_);
    // Coverage is not a strength here: the 2 already gives the full colour, and only zero leaves
    // the pixel alone.
    EXPECT_EQ(At(kDest, 0, 29), white);
    EXPECT_EQ(At(kDest, 1, 29), (Rgb{0, 0, 0})) << "zero coverage leaves the pixel";
    EXPECT_EQ(At(kDest, 0, 28), (Rgb{0, 0, 0}));
    // A glyph wholly past the right edge draws nothing and still answers 1, while the missing slot
    // in the next call answers 0.
    EXPECT_EQ(DrawGlyphBitmap(kDest, 0xFFFFFF, 40, 0, 3, 2, 4, coverage), 1);
    EXPECT_EQ(DrawGlyphBitmap(99, 0xFFFFFF, 0, 0, 3, 2, 4, coverage), 0);
}

// The one-pixel rule for callers that blend scattered pixels themselves:
// every factor over random pixels (their unused byte set too), both ways,
// against the per-pixel reference; and the layouts it is for.
TEST(BlendPixel32Test, MatchesThePerPixelRuleAtEveryFactor) {
    const PixelFormatInfo f = PixelFormatFor(PixelLayout::Xrgb8888);
    ASSERT_TRUE(HasByteChannels32(f));
    EXPECT_FALSE(HasByteChannels32(PixelFormatFor(PixelLayout::Rgb565)));
    EXPECT_FALSE(HasByteChannels32(PixelFormatFor(PixelLayout::Rgb555)));
    EXPECT_FALSE(HasByteChannels32(PixelFormatFor(PixelLayout::Rgb888)));
    const uint32_t channels = f.redMask | f.greenMask | f.blueMask;
    std::mt19937 rng(99);
    // The range runs to 256 and not 255, because mask value 255 gives that factor.
    for (uint32_t factor = 0; factor <= 256; ++factor)
        for (int k = 0; k < 64; ++k) {
            // The first pair at each factor has all bits of b set, the largest value in each
            // channel together with a full unused byte, where a carry into the next channel is
            // most likely to show.
            const uint32_t a = rng(), b = k == 0 ? 0xFFFFFFFFu : rng();
            ASSERT_EQ(BlendPixel32<false>(a, b, factor, channels), BlendPixel(f, a, b, factor, false))
                << std::hex << a << " " << b << " factor " << std::dec << factor;
            ASSERT_EQ(BlendPixel32<true>(a, b, factor, channels), BlendPixel(f, a, b, factor, true))
                << std::hex << a << " " << b << " factor " << std::dec << factor;
        }
    // Zero stays zero and the others go up by one, so factor 1 never comes from a mask: 1 gives 2
    // and 255 gives 256.
    for (int v = 0; v < 256; ++v) EXPECT_EQ(MaskFactor(uint8_t(v)), v == 0 ? 0u : uint32_t(v) + 1) << v;
}

// Between them the four layouts bring 8-bit, 6-bit and 5-bit channels, so each row of the golden
// table is used by at least one of them.
const PixelLayout kLayouts[] = {PixelLayout::Xrgb8888, PixelLayout::Rgb565, PixelLayout::Rgb555,
                                PixelLayout::Rgb888};
INSTANTIATE_TEST_SUITE_P(Layouts, BlendTest, ::testing::ValuesIn(kLayouts), testing::LayoutParamName);
INSTANTIATE_TEST_SUITE_P(Layouts, BlendUnusedBitsTest,
                         ::testing::Values(PixelLayout::Xrgb8888, PixelLayout::Rgb565, PixelLayout::Rgb555),
                         testing::LayoutParamName);
INSTANTIATE_TEST_SUITE_P(Layouts, BlendClipTest, ::testing::ValuesIn(kLayouts), testing::LayoutParamName);

}  // namespace
}  // namespace hs
