// The page warps' rows at every kernel width the processor runs, each held
// pixel for pixel to the nearest-pixel rule worked out here: stretched rows
// on both sides of the vector steps' lengths and of the half-length the
// vector stretch stops at, column waves over pages of odd widths with
// columns squeezed to a row, to none and moved past the page, and turns at
// every whole degree with and without the wrap on pages narrower than a
// step and no multiple of one. Every depth; the vector rows take 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/cpu_features.h"
#include "platform/page_warps.h"
#include "platform/pixel_format.h"
#include "tests/support/kernel_widths.h"

namespace hs {
namespace {

using testing::KernelWidthsDrawn;
using testing::KernelWidthsOfThisProcessor;
using testing::LetKernelsGo;

const PixelLayout kLayouts[] = {PixelLayout::Xrgb8888, PixelLayout::Rgb888, PixelLayout::Rgb565};

std::unique_ptr<Surface> RandomPage(std::mt19937& rng, PixelLayout layout, int32_t w, int32_t h) {
    std::unique_ptr<Surface> s = CreateSurface(w, h, PixelFormatFor(layout));
    for (auto& b : s->pixels) b = uint8_t(rng());
    return s;
}

// The source index under destination pixel d's centre.
int32_t Nearest(int64_t d, int64_t srcLen, int64_t destLen) { return int32_t((2 * d + 1) * srcLen / (2 * destLen)); }

TEST(PageWarpsTest, StretchedRowsTakeThePixelUnderEachCentreAtEveryWidth) {
    LetKernelsGo letGo;
    std::mt19937 rng(7);
    constexpr size_t kGuard = 64;
    KernelWidthsDrawn kernels({VectorKernel::StretchedRows});
    for (PixelLayout layout : kLayouts) {
        const int32_t bpp = BytesPerPixel(PixelFormatFor(layout));
        for (int32_t srcLen : {1, 7, 15, 16, 17, 31, 32, 33, 64, 100, 803}) {
            std::vector<uint8_t> src(size_t(srcLen) * size_t(bpp));
            for (auto& b : src) b = uint8_t(rng());
            for (int32_t destLen : {1, 2, 8, 15, 16, 17, 47, srcLen / 2, srcLen / 2 + 1, srcLen - 1, srcLen,
                                    srcLen + 1, 2 * srcLen + 3, 5 * srcLen}) {
                if (destLen < 1) continue;
                SCOPED_TRACE(std::to_string(bpp) + " bytes, " + std::to_string(srcLen) + " to " +
                             std::to_string(destLen));
                std::vector<uint8_t> want(size_t(destLen) * size_t(bpp) + kGuard);
                for (auto& b : want) b = uint8_t(rng());
                const std::vector<uint8_t> before = want;
                for (int32_t d = 0; d < destLen; ++d)
                    std::memcpy(&want[size_t(d) * size_t(bpp)], &src[size_t(Nearest(d, srcLen, destLen)) * size_t(bpp)],
                                size_t(bpp));
                for (KernelWidth width : KernelWidthsOfThisProcessor()) {
                    const auto held = kernels.Hold(width);
                    std::vector<uint8_t> row = before;
                    StretchRowAny(bpp, row.data(), src.data(), srcLen, destLen);
                    ASSERT_EQ(row, want) << KernelWidthName(width);
                }
            }
        }
    }
    kernels.Expect();
}

TEST(PageWarpsTest, ColumnWavesStretchEachColumnIntoItsPartAtEveryWidth) {
    LetKernelsGo letGo;
    std::mt19937 rng(11);
    KernelWidthsDrawn kernels({VectorKernel::ColumnWaves});
    for (PixelLayout layout : kLayouts)
        for (int32_t w : {1, 7, 8, 9, 15, 16, 17, 33, 803})
            for (int32_t h : {1, 5, 29, 64}) {
                SCOPED_TRACE(std::to_string(int(layout)) + " layout, " + std::to_string(w) + " x " + std::to_string(h));
                const std::unique_ptr<Surface> src = RandomPage(rng, layout, w, h);
                const std::unique_ptr<Surface> before = RandomPage(rng, layout, w, h);
                // Columns as they stand, moved either way, squeezed to a row
                // and moved off the page.
                std::vector<int32_t> shifts(static_cast<size_t>(w));
                for (int32_t& s : shifts) {
                    const uint32_t pick = rng() % 6;
                    s = pick == 0 ? 0 : pick == 1 ? h - 1 : pick == 2 ? -h - int32_t(rng() % 3)
                                                                       : int32_t(rng() % uint32_t(2 * h + 1)) - h;
                }
                Surface want = *before;
                for (int32_t x = 0; x < w; ++x) {
                    const int32_t top = std::max(shifts[size_t(x)], 0), bottom = std::min(h + shifts[size_t(x)], h);
                    for (int32_t y = top; y < bottom; ++y)
                        want.SetPixel(x, y, src->GetPixel(x, Nearest(y - top, h, bottom - top)));
                }
                for (KernelWidth width : KernelWidthsOfThisProcessor()) {
                    const auto held = kernels.Hold(width);
                    Surface out = *before;
                    ColumnWave wave(h, shifts);
                    for (int32_t y = 0; y < h; ++y) ColumnWaveRowAny(out.BytesPerPixel(), wave, *src, y, out.Row(y));
                    ASSERT_TRUE(out.pixels == want.pixels) << KernelWidthName(width);
                }
            }
    kernels.Expect();
}

// Pixel (x, y) of the turned page by the mapping itself.
uint32_t TurnedPixel(const Surface& src, const Turn& t, bool wrap, int32_t x, int32_t y) {
    const int32_t cx = t.w / 2, cy = t.h / 2;
    int32_t sx = cx + ((t.c * (x - cx) - t.s * (y - cy)) >> 10);
    int32_t sy = cy + ((t.s * (x - cx) + t.c * (y - cy)) >> 10);
    if (wrap) {
        sx += sx < 0 ? t.w : sx >= t.w ? -t.w : 0;
        sy += sy < 0 ? t.h : sy >= t.h ? -t.h : 0;
    }
    return sx < 0 || sx >= t.w || sy < 0 || sy >= t.h ? 0u : src.GetPixel(sx, sy);
}

TEST(PageWarpsTest, TurnedRowsFollowTheMappingAtEveryWidth) {
    LetKernelsGo letGo;
    std::mt19937 rng(13);
    KernelWidthsDrawn kernels({VectorKernel::TurnedRows});
    for (PixelLayout layout : kLayouts)
        for (const auto& [w, h] : {std::pair{15, 9}, std::pair{16, 16}, std::pair{17, 33}, std::pair{47, 5},
                                   std::pair{64, 3}, std::pair{203, 151}}) {
            const std::unique_ptr<Surface> src = RandomPage(rng, layout, w, h);
            std::vector<uint8_t> row(size_t(src->pitch));
            // Every degree on the small pages (so either side of the angles
            // where a step reads few rows), beyond a turn and below none.
            std::vector<int32_t> angles = {-725, -1, 721, 3600};
            for (int32_t angle = 0; angle <= 360; angle += w > 100 ? 7 : 1) angles.push_back(angle);
            for (int32_t angle : angles)
                for (bool wrap : {false, true}) {
                    const Turn t = TurnOf(*src, angle);
                    for (KernelWidth width : KernelWidthsOfThisProcessor()) {
                        const auto held = kernels.Hold(width);
                        const ReadyTurn turn(t, src->BytesPerPixel(), wrap);
                        for (int32_t y = 0; y < h; ++y) {
                            turn.Row(y, row.data());
                            for (int32_t x = 0; x < w; ++x)
                                ASSERT_EQ(LoadPixel(src->format, row.data() + size_t(x) * size_t(src->BytesPerPixel())),
                                          TurnedPixel(*src, t, wrap, x, y))
                                    << w << " x " << h << " layout " << int(layout) << " angle " << angle << " wrap "
                                    << wrap << ", " << KernelWidthName(width) << " at " << x << "," << y;
                        }
                    }
                }
        }
    kernels.Expect();
}

}  // namespace
}  // namespace hs
