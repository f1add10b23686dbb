// ScaleBlit (own fixed-point scaler and the OpenCV path) and the blur and
// sharpen filters, on small pictures with the expected values worked out here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include "platform/cpu_features.h"
#include "platform/scale.h"
#include "tests/support/kernel_widths.h"
#include "tests/support/pixel_device.h"

namespace hs {
namespace {

using testing::KernelWidthsDrawn;
using testing::LetKernelsGo;
using testing::MaxRgb;
using testing::Pack;
using testing::PixelDeviceTest;
using testing::Rgb;
using testing::Unpack;

constexpr int32_t kSrc = 30, kDst = 31;

class ScaleTest : public PixelDeviceTest {
protected:
    // A picture whose channels vary by position (kept within 5 bits so every
    // layout holds them exactly).
    void Pattern(Surface& s, uint32_t seed) {
        std::mt19937 rng(seed);
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                s.SetPixel(x, y, Pack(format_, Rgb{uint32_t(rng() % 31), uint32_t(rng() % 31), uint32_t(rng() % 31)}));
    }
};

TEST_P(ScaleTest, OneToOneWithoutSmoothIsACopy) {
    Surface& s = Make(kSrc, 37, 11);
    Pattern(s, 5);
    Surface& d = Make(kDst, 37, 11);
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 0, 1), 1);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 37; ++x) ASSERT_EQ(d.GetPixel(x, y), s.GetPixel(x, y)) << x << "," << y;
}

// The rounded bilinear step: x first, then y, in float, nearest (ties even).
uint32_t MixHalf(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
    const float top = float(p00) + 0.5f * (float(p10) - float(p00));
    const float bottom = float(p01) + 0.5f * (float(p11) - float(p01));
    return uint32_t(std::nearbyint(top + 0.5f * (bottom - top)));
}

TEST_P(ScaleTest, OneToOneWithSmoothIsTheTwoByTwoMean) {
    g_renderDevice.sseEnabled = 1;
    const int32_t W = 9, H = 6;
    Surface& s = Make(kSrc, W, H);
    Pattern(s, 6);
    s.colorKey = 0x12345678;  // matches no pixel of the pattern
    Surface& d = Make(kDst, W, H);
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 1, 1), 1);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int32_t qx = std::min(x + 1, W - 1), qy = std::min(y + 1, H - 1);
            const Rgb a = Unpack(format_, s.GetPixel(x, y)), b = Unpack(format_, s.GetPixel(qx, y));
            const Rgb c = Unpack(format_, s.GetPixel(x, qy)), e = Unpack(format_, s.GetPixel(qx, qy));
            const Rgb expected{MixHalf(a.r, b.r, c.r, e.r), MixHalf(a.g, b.g, c.g, e.g), MixHalf(a.b, b.b, c.b, e.b)};
            ASSERT_EQ(Unpack(format_, d.GetPixel(x, y)), expected) << x << "," << y;
        }
}

TEST_P(ScaleTest, SseRoundsWherePlainTruncates) {
    // p00 = 0 and the other three 1, both fractions 0.5: 0.75 -> 1 with SSE, 0 without.
    Surface& s = Make(kSrc, 2, 2);
    s.colorKey = Pack(format_, MaxRgb(format_));  // black must not be the key here
    const uint32_t one = Pack(format_, Rgb{1, 1, 1});
    s.SetPixel(0, 0, 0);
    s.SetPixel(1, 0, one);
    s.SetPixel(0, 1, one);
    s.SetPixel(1, 1, one);
    Surface& d = Make(kDst, 2, 2);
    g_renderDevice.sseEnabled = 1;
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 1, 1), 1);
    EXPECT_EQ(d.GetPixel(0, 0), one);
    g_renderDevice.sseEnabled = 0;
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 1, 1), 1);
    EXPECT_EQ(d.GetPixel(0, 0), 0u);
    EXPECT_EQ(BilinearChannel(0, 1, 1, 1, 0.5f, 0.5f, true), 1u);
    EXPECT_EQ(BilinearChannel(0, 1, 1, 1, 0.5f, 0.5f, false), 0u);
    // Ties go to even: 0 and 1 halfway along x only (fy 0) is 0.5 -> 0; 1 and 2 is 1.5 -> 2.
    EXPECT_EQ(BilinearChannel(0, 1, 0, 1, 0.5f, 0.0f, true), 0u);
    EXPECT_EQ(BilinearChannel(1, 2, 1, 2, 0.5f, 0.0f, true), 2u);
}

TEST_P(ScaleTest, AlphaPlaneKeepsTheFirstRowAndColumnSharp) {
    g_renderDevice.sseEnabled = 1;
    const int32_t W = 4, H = 3;
    Surface& s = Make(kSrc, W, H);
    Pattern(s, 7);
    Surface& d = Make(kDst, W, H);
    std::vector<uint8_t> sa(W * H), da(W * H, 0);
    for (int i = 0; i < W * H; ++i) sa[i] = uint8_t(i * 20);
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), da.data(), sa.data(), 1, 1), 1);
    // (0, 0): both fractions stay 0, so the pixel itself.
    EXPECT_EQ(d.GetPixel(0, 0), s.GetPixel(0, 0));
    EXPECT_EQ(da[0], sa[0]);
    // (0, 1): x fraction 0 kept (first column), y fraction 0 -> 0.5.
    EXPECT_EQ(da[W], uint8_t(std::nearbyint(float(sa[W]) + 0.5f * (float(sa[2 * W]) - float(sa[W])))));
    // (1, 1): the 2x2 mean.
    EXPECT_EQ(da[W + 1], MixHalf(sa[W + 1], sa[W + 2], sa[2 * W + 1], sa[2 * W + 2]));
}

TEST_P(ScaleTest, OwnCodeKeepsTheColourKeyOutOfTheMix) {
    g_renderDevice.sseEnabled = 1;
    const Rgb max = MaxRgb(format_);
    Surface& s = Make(kSrc, 4, 1);
    const uint32_t key = Pack(format_, Rgb{0, max.g, 0});
    const uint32_t red = Pack(format_, Rgb{max.r, 0, 0});
    s.colorKey = key;
    s.SetPixel(0, 0, red);
    s.SetPixel(1, 0, key);
    s.SetPixel(2, 0, key);
    s.SetPixel(3, 0, red);
    Surface& d = Make(kDst, 4, 1);
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 1, 1), 1);
    EXPECT_EQ(d.GetPixel(0, 0), red) << "the keyed neighbour takes the pixel's own colour";
    EXPECT_EQ(d.GetPixel(1, 0), key) << "a keyed pixel keeps the key whole";
    EXPECT_EQ(d.GetPixel(2, 0), key);
    // Without ownCode the key mixes like any colour (32 bits go to OpenCV, so
    // look at the own path only).
    if (format_.depth != 32) {
        ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 1, 0), 1);
        EXPECT_NE(d.GetPixel(0, 0), red);
    }
}

TEST_P(ScaleTest, ShrinkByEightAveragesBlocks) {
    g_renderDevice.sseEnabled = 1;
    Surface& s = Make(kSrc, 800, 600);
    s.colorKey = Pack(format_, MaxRgb(format_));  // matches no pixel: channels stay below 31
    std::mt19937 rng(8);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) s.SetPixel(x, y, Pack(format_, Rgb{uint32_t(rng() % 31), uint32_t(rng() % 31), uint32_t(rng() % 31)}));
    Surface& d = Make(kDst, 100, 75);
    auto mean = [&](int32_t x0, int32_t y0, int32_t n, Rgb& sum) {
        uint32_t r = 0, g = 0, b = 0;
        for (int32_t y = y0; y < y0 + n; ++y)
            for (int32_t x = x0; x < x0 + n; ++x) {
                const Rgb c = Unpack(format_, s.GetPixel(x, y));
                r += c.r, g += c.g, b += c.b;
            }
        sum = Rgb{r, g, b};
    };
    // Without smooth: the truncated mean of each block's top-left 4x4.
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 0, 1), 1);
    for (int32_t j = 0; j < 75; ++j)
        for (int32_t i = 0; i < 100; ++i) {
            Rgb sum;
            mean(8 * i, 8 * j, 4, sum);
            ASSERT_EQ(Unpack(format_, d.GetPixel(i, j)), (Rgb{sum.r / 16, sum.g / 16, sum.b / 16})) << i << "," << j;
        }
    // With smooth: every fraction is 0, so 0.5, and the far samples are the
    // 4x4 blocks 4 pixels on: the rounded mix of four truncated 4x4 means,
    // which is the 8x8 mean give or take the truncation (under 1.5).
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 1, 1), 1);
    for (int32_t j = 0; j < 75; ++j)
        for (int32_t i = 0; i < 100; ++i) {
            Rgb q[4];
            mean(8 * i, 8 * j, 4, q[0]);
            mean(8 * i + 4, 8 * j, 4, q[1]);
            mean(8 * i, 8 * j + 4, 4, q[2]);
            mean(8 * i + 4, 8 * j + 4, 4, q[3]);
            const Rgb expected{MixHalf(q[0].r / 16, q[1].r / 16, q[2].r / 16, q[3].r / 16),
                               MixHalf(q[0].g / 16, q[1].g / 16, q[2].g / 16, q[3].g / 16),
                               MixHalf(q[0].b / 16, q[1].b / 16, q[2].b / 16, q[3].b / 16)};
            const Rgb got = Unpack(format_, d.GetPixel(i, j));
            ASSERT_EQ(got, expected) << i << "," << j;
            Rgb sum;
            mean(8 * i, 8 * j, 8, sum);
            ASSERT_NEAR(double(got.r), sum.r / 64.0, 1.5) << i << "," << j;
            ASSERT_NEAR(double(got.g), sum.g / 64.0, 1.5);
            ASSERT_NEAR(double(got.b), sum.b / 64.0, 1.5);
        }
}

TEST_P(ScaleTest, DestinationOutsideItsSurfaceIsCutKeepingTheMapping) {
    Surface& s = Make(kSrc, 20, 16);
    Pattern(s, 9);
    // The whole result in a big surface ...
    Surface& big = Make(kDst, 60, 50);
    const Rect dest{0, 0, 50, 40};
    for (int32_t own : {1, 0}) {
        ASSERT_EQ(ScaleBlit(s.Bounds(), &big, &s, dest, nullptr, nullptr, 1, own), 1);
        // ... and the same rectangle hanging off every side of a small one.
        Surface& small = Make(32, 20, 20);
        ASSERT_EQ(ScaleBlit(s.Bounds(), &small, &s, Rect{-15, -10, 35, 30}, nullptr, nullptr, 1, own), 1);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                ASSERT_EQ(small.GetPixel(x, y), big.GetPixel(x + 15, y + 10)) << "own " << own << " " << x << "," << y;
        // Wholly outside: nothing drawn, not an error.
        EXPECT_EQ(ScaleBlit(s.Bounds(), &small, &s, Rect{20, 0, 40, 10}, nullptr, nullptr, 1, own), 1);
    }
}

TEST_P(ScaleTest, BadArgumentsFailCleanly) {
    Surface& s = Make(kSrc, 20, 16);
    Surface& d = Make(kDst, 20, 16);
    const Rect all = s.Bounds();
    std::vector<uint8_t> plane(20 * 16);
    for (int32_t own : {0, 1}) {
        EXPECT_EQ(ScaleBlit(all, nullptr, &s, all, nullptr, nullptr, 0, own), 0);
        EXPECT_EQ(ScaleBlit(all, &d, nullptr, all, nullptr, nullptr, 0, own), 0);
        EXPECT_EQ(ScaleBlit(all, &d, &s, Rect{0, 0, 0, 10}, nullptr, nullptr, 0, own), 0) << "zero width";
        EXPECT_EQ(ScaleBlit(all, &d, &s, Rect{5, 5, 2, 10}, nullptr, nullptr, 0, own), 0) << "right < left";
        EXPECT_EQ(ScaleBlit(Rect{3, 3, 3, 9}, &d, &s, all, nullptr, nullptr, 1, own), 0) << "empty source";
        EXPECT_EQ(ScaleBlit(Rect{-1, 0, 10, 10}, &d, &s, all, nullptr, nullptr, 1, own), 0) << "source outside";
        EXPECT_EQ(ScaleBlit(Rect{0, 0, 21, 10}, &d, &s, all, nullptr, nullptr, 1, own), 0) << "source outside";
        EXPECT_EQ(ScaleBlit(all, &d, &s, all, nullptr, plane.data(), 1, own), 0) << "source plane only";
        EXPECT_EQ(ScaleBlit(all, &d, &s, Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, nullptr, nullptr, 1, own),
                  0)
            << "absurd size";
        EXPECT_EQ(ScaleBlit(all, &d, &s, Rect{0, 0, 100000, 5}, nullptr, nullptr, 1, own), 0);
    }
    EXPECT_EQ(ScaleBlitSlots(0, nullptr, kDst, 999, all, all, nullptr), 0);
    EXPECT_EQ(ScaleBlitSlots(0, nullptr, kDst, kSrc, all, all, nullptr), 1);
}

TEST_P(ScaleTest, OwnFiltersNeedThreeRowsAndDoNothingAtStrengthZero) {
    Surface& s = Make(kSrc, 7, 5);
    Pattern(s, 10);
    const Surface before = s;
    EXPECT_EQ(SharpenSlot(kSrc, nullptr, 0), 1);
    EXPECT_EQ(s.pixels, before.pixels) << "sharpen 0 is the identity at every depth";
    if (format_.depth != 32) {
        EXPECT_EQ(BlurSlot(kSrc, nullptr, 0), 1);
        EXPECT_EQ(s.pixels, before.pixels);
        Make(kDst, 7, 2);
        EXPECT_EQ(BlurSlot(kDst, nullptr, 1), 0);
        EXPECT_EQ(SharpenSlot(kDst, nullptr, 1), 0);
    }
    EXPECT_EQ(BlurSlot(999, nullptr, 1), 0);
    EXPECT_EQ(kSlotFilters[0], &SharpenSlot);
    EXPECT_EQ(kSlotFilters[1], &BlurSlot);
}

// 32 bits filter through OpenCV: the own 3x3 filter is the other layouts'.
class OwnFilterTest : public ScaleTest {};
TEST_P(OwnFilterTest, OwnConvolutionValues) {
    // One bright pixel in the middle of black.
    Surface& s = Make(kSrc, 5, 5);
    const Rgb max = MaxRgb(format_);
    s.SetPixel(2, 2, Pack(format_, max));
    ASSERT_EQ(BlurSlot(kSrc, nullptr, 1), 1);
    // Widened to 8 bits, divided by 9, rounded, narrowed again.
    auto blurred = [&](uint32_t m) {
        const uint32_t loss = m == 255 ? 0 : m == 63 ? 2 : 3;
        const uint32_t wide = m << loss;
        return uint32_t(std::lrint(wide / 9.0)) >> loss;
    };
    const Rgb ring{blurred(max.r), blurred(max.g), blurred(max.b)};
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const bool near = std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1;
            EXPECT_EQ(At(kSrc, x, y), near ? ring : (Rgb{0, 0, 0})) << x << "," << y;
        }
    // Sharpen of a flat picture keeps it (15 - 8 = 7, divided by 7).
    FillRgb(s, Rgb{max.r / 2, max.g / 2, max.b / 2});
    ASSERT_EQ(SharpenSlot(kSrc, nullptr, 1), 1);
    EXPECT_EQ(At(kSrc, 0, 0), (Rgb{max.r / 2, max.g / 2, max.b / 2}));
}

TEST_P(OwnFilterTest, AlphaPlaneIsFilteredInPlace) {
    Surface& s = Make(kSrc, 5, 5);
    const uint32_t greenLoss = format_.greenLoss;
    s.SetPixel(2, 2, Pack(format_, Rgb{0, 90u >> greenLoss, 0}));
    std::vector<uint8_t> alpha(25, 0);
    alpha[2 * 5 + 2] = 90;
    ASSERT_EQ(BlurSlot(kSrc, alpha.data(), 1), 1);
    // Worked by hand, row by row, each pixel seeing its filtered upper and
    // left neighbours: (1,1) 90/9 = 10; (2,1) (10+90)/9 = 11; (3,1) (11+90)/9
    // = 11; (0,2) 10/9 = 1; (1,2) (10+11+1+90)/9 = 12; (2,2) (10+11+11+12+90)/9 = 15.
    EXPECT_EQ(alpha[1 * 5 + 1], 10);
    EXPECT_EQ(alpha[1 * 5 + 2], 11);
    EXPECT_EQ(alpha[1 * 5 + 3], 11);
    EXPECT_EQ(alpha[2 * 5 + 0], 1);
    EXPECT_EQ(alpha[2 * 5 + 1], 12);
    EXPECT_EQ(alpha[2 * 5 + 2], 15);
    // The colour is read from the unfiltered copy: 90/9 = 10 at the centre.
    if (format_.depth == 24) {
        EXPECT_EQ(At(kSrc, 2, 2).g, 10u);
    }
}

// The own scaler written out again pixel by pixel, the plainest way: source
// offsets from the 14-bit steps, box averages cut at the rectangle's far edge,
// fractions of 0 taken as 0.5 (but for the first row and column when an alpha
// plane comes along), the colour key kept out of the mix, BilinearChannel.
struct Expected {
    std::vector<uint32_t> pixels;  // w * h, in the surface's layout
    std::vector<uint8_t> alpha;
};
Expected ReferenceScale(const Surface& s, const Rect& src, const uint8_t* srcAlpha, int32_t w, int32_t h,
                        bool smooth, bool ownCode, bool sse) {
    const PixelFormatInfo& f = s.format;
    const uint32_t masks[3] = {SingleMask(f, f.redMask), SingleMask(f, f.greenMask), SingleMask(f, f.blueMask)};
    const uint32_t shifts[3] = {f.redShift, f.greenShift, f.blueShift};
    const int64_t W = src.right - src.left, H = src.bottom - src.top;
    const int64_t stepX = int64_t(double(W) / double(w) * 16384.0), stepY = int64_t(double(H) / double(h) * 16384.0);
    const int64_t boxW = stepX < 32768 ? 1 : stepX / 32768, boxH = stepY < 32768 ? 1 : stepY / 32768;
    const int cn = srcAlpha ? 4 : 3;
    auto channel = [&](int64_t x, int64_t y, int c) -> uint32_t {
        if (c == 3) return srcAlpha[(src.top + y) * s.width + src.left + x];
        return (s.GetPixel(int32_t(src.left + x), int32_t(src.top + y)) & masks[c]) >> shifts[c];
    };
    auto sample = [&](int64_t a, int64_t b) {
        std::array<uint32_t, 4> v{};
        const int64_t bw = std::max<int64_t>(1, std::min(boxW, W - a)), bh = std::max<int64_t>(1, std::min(boxH, H - b));
        for (int c = 0; c < cn; ++c) {
            uint64_t sum = 0;
            for (int64_t y = 0; y < bh; ++y)
                for (int64_t x = 0; x < bw; ++x) sum += channel(a + x, b + y, c);
            v[size_t(c)] = uint32_t(sum / uint64_t(bw * bh));
        }
        return v;
    };
    const bool keyOut = smooth && ownCode && !srcAlpha;
    std::array<uint32_t, 4> key{};
    for (int c = 0; c < 3; ++c) key[size_t(c)] = (s.colorKey & masks[c]) >> shifts[c];
    auto isKey = [&](const std::array<uint32_t, 4>& v) { return v[0] == key[0] && v[1] == key[1] && v[2] == key[2]; };
    Expected out;
    out.pixels.resize(size_t(w) * size_t(h));
    out.alpha.resize(size_t(w) * size_t(h));
    for (int64_t j = 0; j < h; ++j)
        for (int64_t i = 0; i < w; ++i) {
            const int64_t X = i * stepX, Y = j * stepY, px = X >> 14, py = Y >> 14;
            const int64_t qx = std::min(px + boxW, W - 1), qy = std::min(py + boxH, H - 1);
            std::array<uint32_t, 4> v = sample(px, py);
            if (smooth) {
                float fx = float(X & 0x3FFF) / 16384.0f, fy = float(Y & 0x3FFF) / 16384.0f;
                if (fx == 0.0f && !(srcAlpha && X == 0)) fx = 0.5f;
                if (fy == 0.0f && !(srcAlpha && Y == 0)) fy = 0.5f;
                auto p00 = v, p10 = sample(qx, py), p01 = sample(px, qy), p11 = sample(qx, qy);
                if (keyOut) {
                    if (isKey(p00)) p10 = p01 = p11 = p00;
                    if (isKey(p10)) p10 = p00;
                    if (isKey(p01)) p01 = p00;
                    if (isKey(p11)) p11 = p00;
                }
                for (int c = 0; c < cn; ++c) {
                    const size_t k = size_t(c);
                    v[k] = BilinearChannel(p00[k], p10[k], p01[k], p11[k], fx, fy, sse);
                }
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) pixel |= (v[size_t(c)] << shifts[c]) & masks[c];
            out.pixels[size_t(j * w + i)] = pixel;
            out.alpha[size_t(j * w + i)] = uint8_t(std::min<uint32_t>(v[3], 255));
        }
    return out;
}

// Every way through the own scaler against the plain rewrite above, on full
// channel ranges with the key colour sprinkled in: enlarging, 1:1, shrinking
// with and without boxes, odd sizes, offset rectangles, both bilinear
// variants; with the widest kernels the processor runs and with the portable
// ones.
TEST_P(ScaleTest, OwnScalerMatchesThePixelByPixelRuleEverywhere) {
    LetKernelsGo letGo;
    // Every layout's rows mix as words; only four-byte pixels are gathered.
    std::vector<VectorKernel> asked = {VectorKernel::ScaleMixAlong, VectorKernel::ScaleMixDown};
    if (BytesPerPixel(format_) == 4) asked.push_back(VectorKernel::ScaleGather);
    KernelWidthsDrawn kernels(asked);
    struct Size {
        int32_t W, H, w, h;
    };
    // The wide sizes go through whole groups of columns: enlarging, shrinking
    // a little (samples further apart than one group's window), by boxes.
    const Size sizes[] = {{80, 60, 102, 77}, {37, 23, 37, 23}, {33, 17, 100, 51}, {50, 40, 31, 29},
                          {64, 48, 20, 15},  {64, 48, 15, 13}, {64, 48, 8, 6},    {1, 1, 5, 3},
                          {9, 2, 4, 1},      {3, 40, 7, 90},   {160, 9, 211, 13}, {161, 9, 97, 7},
                          {203, 11, 200, 5}, {240, 16, 59, 4}};
    const Rgb max = MaxRgb(format_);
    std::mt19937 rng(11);
    for (const Size& z : sizes) {
        Surface& s = Make(kSrc, z.W + 5, z.H + 3);
        const uint32_t key = Pack(format_, Rgb{max.r, 0, max.b});
        s.colorKey = key;
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                s.SetPixel(x, y, rng() % 5 == 0 ? key
                                                : Pack(format_, Rgb{uint32_t(rng() % (max.r + 1)), uint32_t(rng() % (max.g + 1)),
                                                                    uint32_t(rng() % (max.b + 1))}));
        std::vector<uint8_t> sa(size_t(s.width) * size_t(s.height));
        for (uint8_t& a : sa) a = uint8_t(rng());
        const Rect src{3, 2, 3 + z.W, 2 + z.H};
        Surface& d = Make(kDst, z.w + 4, z.h + 6);
        const Rect dest{1, 4, 1 + z.w, 4 + z.h};
        for (int mode = 0; mode < 32; ++mode) {
            const bool smooth = mode & 1, own = mode & 2, sse = mode & 4, withAlpha = mode & 8, portable = mode & 16;
            if (!own && format_.depth == 32) continue;  // OpenCV's
            SCOPED_TRACE(::testing::Message() << z.W << "x" << z.H << " -> " << z.w << "x" << z.h << " smooth "
                                              << smooth << " own " << own << " sse " << sse << " alpha " << withAlpha
                                              << " portable " << portable);
            g_renderDevice.sseEnabled = sse;
            const auto held = kernels.Hold(portable ? KernelWidth::Portable : ProcessorKernelWidth());
            std::vector<uint8_t> da(size_t(d.width) * size_t(d.height), 0xEE);
            for (auto& b : d.pixels) b = 0x5A;
            ASSERT_EQ(ScaleBlit(src, &d, &s, dest, withAlpha ? da.data() : nullptr, withAlpha ? sa.data() : nullptr,
                                smooth, own),
                      1);
            const Expected want = ReferenceScale(s, src, withAlpha ? sa.data() : nullptr, z.w, z.h, smooth, own, sse);
            const uint32_t rgb = SingleMask(format_, format_.redMask | format_.greenMask | format_.blueMask);
            for (int32_t y = 0; y < d.height; ++y)
                for (int32_t x = 0; x < d.width; ++x) {
                    const bool inside = x >= dest.left && x < dest.right && y >= dest.top && y < dest.bottom;
                    if (!inside) {
                        ASSERT_EQ(d.At(x, y)[0], 0x5A) << "outside the rectangle " << x << "," << y;
                        if (withAlpha) {
                            ASSERT_EQ(da[size_t(y * d.width + x)], 0xEE) << x << "," << y;
                        }
                        continue;
                    }
                    const size_t k = size_t((y - dest.top) * z.w + (x - dest.left));
                    ASSERT_EQ(d.GetPixel(x, y) & rgb, want.pixels[k]) << x << "," << y;
                    if (withAlpha) {
                        ASSERT_EQ(da[size_t(y * d.width + x)], want.alpha[k]) << x << "," << y;
                    }
                }
        }
    }
    kernels.Expect();
}

const PixelLayout kLayouts[] = {PixelLayout::Xrgb8888, PixelLayout::Rgb565, PixelLayout::Rgb555,
                                PixelLayout::Rgb888};
INSTANTIATE_TEST_SUITE_P(Layouts, ScaleTest, ::testing::ValuesIn(kLayouts), testing::LayoutParamName);
INSTANTIATE_TEST_SUITE_P(Layouts, OwnFilterTest,
                         ::testing::Values(PixelLayout::Rgb565, PixelLayout::Rgb555, PixelLayout::Rgb888),
                         testing::LayoutParamName);

// ---- the OpenCV paths at 32 bits, held against OpenCV called directly ----

class CvScaleTest : public PixelDeviceTest {
protected:
    cv::Mat Bgr(const Surface& s) {
        cv::Mat m(s.height, s.width, CV_8UC3);
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) {
                const uint32_t p = s.GetPixel(x, y);
                m.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16));
            }
        return m;
    }
    void ExpectEqual(const Surface& s, const cv::Mat& m) {
        ASSERT_EQ(m.cols, s.width);
        ASSERT_EQ(m.rows, s.height);
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) {
                const cv::Vec3b v = m.at<cv::Vec3b>(y, x);
                ASSERT_EQ(s.GetPixel(x, y), uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16)
                    << x << "," << y;
            }
    }
    void Random(Surface& s, uint32_t seed) {
        std::mt19937 rng(seed);
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) s.SetPixel(x, y, rng() & 0xFFFFFF);
    }
};

TEST_P(CvScaleTest, CubicOnlyWhenBothSidesGrow) {
    Surface& s = Make(kSrc, 80, 60);
    Random(s, 11);
    const cv::Mat in = Bgr(s);
    struct Case {
        int32_t w, h;
        int interpolation;
    } cases[] = {{102, 77, cv::INTER_CUBIC}, {102, 60, cv::INTER_AREA}, {40, 30, cv::INTER_AREA},
                 {50, 90, cv::INTER_AREA}};
    for (const Case& c : cases) {
        Surface& d = Make(kDst, c.w, c.h);
        ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), nullptr, nullptr, 1, 0), 1);
        cv::Mat expected;
        cv::resize(in, expected, cv::Size(c.w, c.h), 0, 0, c.interpolation);
        ExpectEqual(d, expected);
        FreeSlotSurface(kDst);
    }
}

// The colour channels are scaled straight in the surfaces' memory as four
// channels: every channel must come out as OpenCV's three-channel image of
// the same part gives it, whatever the X bytes of the source hold, the
// destination's other pixels untouched and its X bytes cleared.
TEST_P(CvScaleTest, ScalingInTheSurfacesGivesTheThreeChannelImage) {
    struct Case {
        Rect src;
        Rect dest;
    } cases[] = {
        {{8, 12, 792, 600}, {0, 0, 800, 600}},    // a shaken screen's piece over the whole
        {{0, 0, 800, 588}, {0, 0, 800, 600}},     // taller only: area
        {{3, 5, 103, 65}, {17, 9, 270, 190}},     // grown, inside a larger surface
        {{0, 0, 800, 600}, {40, 30, 440, 330}},   // halved
        {{1, 2, 700, 590}, {5, 7, 312, 211}},     // shrunk by an odd ratio
        {{100, 100, 103, 101}, {0, 0, 29, 13}},   // a few pixels grown a lot
    };
    Surface& s = Make(kSrc, 800, 600);
    std::mt19937 rng(21);
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            const uint32_t p = rng();
            std::memcpy(s.At(x, y), &p, 4);  // the X byte as random as the rest
        }
    for (const Case& c : cases) {
        Surface& d = Make(kDst, 800, 600);
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) d.SetPixel(x, y, 0x123456);
        ASSERT_EQ(ScaleBlit(c.src, &d, &s, c.dest, nullptr, nullptr, 1, 0), 1);
        cv::Mat part = Bgr(s)(cv::Rect(c.src.left, c.src.top, c.src.Width(), c.src.Height())), expected;
        const bool grows = c.dest.Width() > c.src.Width() && c.dest.Height() > c.src.Height();
        cv::resize(part, expected, cv::Size(c.dest.Width(), c.dest.Height()), 0, 0,
                   grows ? cv::INTER_CUBIC : cv::INTER_AREA);
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                uint32_t want = 0x123456;
                if (x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom) {
                    const cv::Vec3b v = expected.at<cv::Vec3b>(y - c.dest.top, x - c.dest.left);
                    want = uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16;
                }
                uint32_t got;
                std::memcpy(&got, d.At(x, y), 4);
                ASSERT_EQ(got, want) << c.dest.Width() << "x" << c.dest.Height() << " at " << x << "," << y;
            }
        FreeSlotSurface(kDst);
    }
}

TEST_P(CvScaleTest, AlphaTravelsAsTheFourthChannel) {
    Surface& s = Make(kSrc, 16, 16);
    Random(s, 12);
    Surface& d = Make(kDst, 8, 8);
    std::vector<uint8_t> sa(256), da(64, 7);
    for (int i = 0; i < 256; ++i) sa[i] = uint8_t(i);
    ASSERT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), da.data(), sa.data(), 0, 0), 1);
    // The same as OpenCV's area resize of the B, G, R, alpha image.
    cv::Mat in(16, 16, CV_8UC4), expected;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t p = s.GetPixel(x, y);
            in.at<cv::Vec4b>(y, x) = cv::Vec4b(uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), sa[y * 16 + x]);
        }
    cv::resize(in, expected, cv::Size(8, 8), 0, 0, cv::INTER_AREA);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const cv::Vec4b v = expected.at<cv::Vec4b>(y, x);
            ASSERT_EQ(da[y * 8 + x], v[3]) << x << "," << y;
            ASSERT_EQ(d.GetPixel(x, y), uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16);
        }
    // Halving averages 2x2 blocks: the mean of 0, 1, 16, 17 is 8.5, which
    // OpenCV's fixed point rounds up.
    EXPECT_EQ(da[0], 9);
    EXPECT_EQ(ScaleBlit(s.Bounds(), &d, &s, d.Bounds(), da.data(), nullptr, 0, 0), 0) << "destination plane only";
    EXPECT_EQ(d.GetPixel(0, 0) >> 24, 0u) << "no X byte";
}

TEST_P(CvScaleTest, BlurIsABoxWithTheEdgeReplicated) {
    Surface& s = Make(kSrc, 12, 9);
    // A bright left column: replicated edges and reflected edges differ there.
    for (int32_t y = 0; y < 9; ++y) s.SetPixel(0, y, 0xFFFFFF);
    const cv::Mat in = Bgr(s);
    ASSERT_EQ(BlurSlot(kSrc, nullptr, 0), 1);
    cv::Mat replicate, reflect;
    cv::blur(in, replicate, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::blur(in, reflect, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    ExpectEqual(s, replicate);
    EXPECT_NE(replicate.at<cv::Vec3b>(4, 0), reflect.at<cv::Vec3b>(4, 0));
    EXPECT_EQ(replicate.at<cv::Vec3b>(4, 0)[0], 170) << "(255 * 6) / 9 rounded";

    // Strength 2 is a 7x7 box.
    Random(s, 13);
    const cv::Mat in2 = Bgr(s);
    ASSERT_EQ(BlurSlot(kSrc, nullptr, 2), 1);
    cv::blur(in2, replicate, cv::Size(7, 7), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    ExpectEqual(s, replicate);
    EXPECT_EQ(BlurSlot(kSrc, nullptr, -5), 0) << "no aperture";
}

TEST_P(CvScaleTest, SharpenIsTheWeightedKernel) {
    Surface& s = Make(kSrc, 12, 9);
    Random(s, 14);
    const cv::Mat in = Bgr(s);
    ASSERT_EQ(SharpenSlot(kSrc, nullptr, 3), 1);
    cv::Mat kernel(3, 3, CV_32F, cv::Scalar(-3.0f * 0.11111111f));
    kernel.at<float>(1, 1) = 1.0f + 3.0f * 0.8888889f;
    cv::Mat expected;
    cv::filter2D(in, expected, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    ExpectEqual(s, expected);
}

INSTANTIATE_TEST_SUITE_P(Xrgb8888, CvScaleTest, ::testing::Values(PixelLayout::Xrgb8888), testing::LayoutParamName);

}  // namespace
}  // namespace hs
