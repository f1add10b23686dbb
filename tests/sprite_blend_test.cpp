// The sprite blender: frames of sprites through sheets' masks, clip bits,
// occluding planes and a fade, drawn at every kernel width the processor
// runs, each held pixel for pixel to the per-pixel rule worked out here;
// and the occlusion of an alpha's rows in lanes against the same rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/blend.h"
#include "platform/cpu_features.h"
#include "platform/slot_loaders.h"
#include "platform/sprite_blend.h"
#include "tests/support/kernel_widths.h"
#include "tests/support/pixel_device.h"

namespace hs {
namespace {

using testing::KernelWidthsDrawn;
using testing::KernelWidthsOfThisProcessor;
using testing::LetKernelsGo;
using testing::PixelDeviceTest;

constexpr int32_t kScreen = 1, kFirstSheet = 30;

// A plane that hides the sprites, as the test keeps it to work the rule out.
struct Hider {
    MaskPlane plane;  // none: it clears all it covers
    int64_t x = 0, y = 0;
    Rect cover;
    int32_t scale = -1;
};

struct Sprite {
    int32_t sheet;  // index of the sheet
    Rect cell;
    Point at;
    bool additive;
};

// One frame: the clip and its bits, the hiders, the fade and the sprites.
struct Frame {
    SpriteClip clip;
    std::vector<uint8_t> bits;
    std::vector<Hider> hiders;
    int32_t fade = 256;
    std::vector<Sprite> sprites;
};

class SpriteBlendTest : public PixelDeviceTest {
protected:
    // Sheets of random pixels whose masks hold runs of every width, most of
    // each row clear, some runs a gap short of joining, some rows alike.
    void MakeSheets(std::mt19937& rng) {
        const int32_t sizes[][2] = {{4, 298}, {150, 90}, {61, 37}};
        for (size_t k = 0; k < std::size(sizes); ++k) {
            const int32_t w = sizes[k][0], h = sizes[k][1];
            Surface& s = Make(kFirstSheet + int32_t(k), w, h);
            for (auto& b : s.pixels) b = uint8_t(rng());
            MaskPlane& m = masks_[k];
            ASSERT_TRUE(MakeMaskPlane(w + int32_t(k), h, m));
            std::vector<uint8_t> row(size_t(m.width));
            for (int32_t y = 0; y < h; ++y) {
                if (y == 0 || rng() % 3 != 0) {
                    std::fill(row.begin(), row.end(), uint8_t(0));
                    for (int runs = int(rng() % 4); runs > 0; --runs) {
                        const int32_t left = int32_t(rng() % uint32_t(w));
                        const uint32_t longest = rng() % 2 ? 3u : 40u;
                        const int32_t width = 1 + int32_t(rng() % longest);
                        for (int32_t x = left; x < std::min(left + width, w); ++x)
                            row[size_t(x)] = rng() % 5 == 0 ? 0 : uint8_t(rng());
                    }
                }
                std::memcpy(m.plane + size_t(y) * size_t(m.width), row.data(), row.size());
            }
        }
    }

    Frame RandomFrame(std::mt19937& rng, int round) {
        Frame f;
        // Clip bits over part of the screen (or past it), or none.
        if (round % 3 != 0) {
            const int32_t w = 200 + int32_t(rng() % 700), h = 100 + int32_t(rng() % 600);
            f.clip.bitStride = (w + 7) / 8;
            f.clip.bitsX = int32_t(rng() % 300) - 150;
            f.clip.bitsY = int32_t(rng() % 200) - 100;
            f.bits.resize(size_t(f.clip.bitStride) * size_t(h));
            for (auto& b : f.bits) b = rng() % 2 ? 0 : uint8_t(rng());
            f.clip.bits = f.bits.data();
            f.clip.bitBytes = f.bits.size();
            f.clip.area = Rect{int32_t(std::max<int64_t>(f.clip.bitsX, 0)), int32_t(std::max<int64_t>(f.clip.bitsY, 0)),
                               int32_t(std::clamp<int64_t>(f.clip.bitsX + w, 0, 800)),
                               int32_t(std::clamp<int64_t>(f.clip.bitsY + h, 0, 600))};
        } else if (round % 2 == 0) {
            f.clip.area = Rect{13, 7, 777, 591};
        }
        // Planes wholly over the screen, past its edges and within a
        // cover of their own; scaled, as they stand, or clearing.
        for (int k = int(rng() % 6); k > 0; --k) {
            Hider h;
            const int32_t w = 1 + int32_t(rng() % 300), rows = 1 + int32_t(rng() % 300);
            if (rng() % 5 != 0) {
                EXPECT_TRUE(MakeMaskPlane(w, rows, h.plane));
                for (size_t i = 0; i < size_t(w) * size_t(rows); ++i)
                    h.plane.plane[i] = rng() % 3 == 0 ? 0 : uint8_t(rng());
            }
            h.x = int32_t(rng() % 900) - 100;
            h.y = int32_t(rng() % 700) - 100;
            h.cover = Rect{int32_t(h.x) + int32_t(rng() % 20), int32_t(h.y) - int32_t(rng() % 20),
                           int32_t(h.x) + w - int32_t(rng() % 20), int32_t(h.y) + rows + int32_t(rng() % 20)};
            if (h.plane && rng() % 4 == 0) h.cover = Rect{-50, -50, 900, 700};
            const uint32_t pick = rng() % 6;
            h.scale = pick < 2 ? -1 : pick == 2 ? 0 : pick == 3 ? 255 : int32_t(rng() % 256);
            f.hiders.push_back(std::move(h));
        }
        f.fade = round % 4 == 1 ? int32_t(rng() % 256) : 256;
        for (int k = 20 + int(rng() % 40); k > 0; --k) {
            Sprite s;
            s.sheet = int32_t(rng() % 3);
            const Surface& sheet = *SlotSurface(kFirstSheet + s.sheet);
            // The whole sheet, a column of it, or a corner; now and then the
            // same cell again.
            if (k % 7 == 0 && !f.sprites.empty()) {
                s = f.sprites.back();
            } else {
                const int32_t left = int32_t(rng() % uint32_t(sheet.width)), top = int32_t(rng() % uint32_t(sheet.height));
                s.cell = rng() % 3 == 0 ? Rect{0, 0, sheet.width, sheet.height}
                                        : Rect{left, top, left + 1 + int32_t(rng() % uint32_t(sheet.width - left)),
                                               top + 1 + int32_t(rng() % uint32_t(sheet.height - top))};
            }
            s.at = Point{int32_t(rng() % 1000) - 150, int32_t(rng() % 800) - 250};
            s.additive = rng() % 2 != 0;
            f.sprites.push_back(s);
        }
        return f;
    }

    void Draw(SpriteBlender& blender, const Frame& f) {
        blender.BeginFrame(kScreen, f.clip, f.fade);
        for (const Hider& h : f.hiders) {
            if (h.plane)
                blender.AddOccluder(h.plane.plane, h.plane.width, h.plane.height, h.x, h.y, h.cover, h.scale);
            else
                blender.AddClearing(h.cover);
        }
        for (const Sprite& s : f.sprites)
            blender.Draw(kFirstSheet + s.sheet, &masks_[size_t(s.sheet)], s.cell, s.at, s.additive);
        blender.EndFrame();
    }

    // The rule, pixel by pixel and sprite by sprite: the mask's byte, 0
    // under a set clip bit, lowered by each hider that covers the pixel in
    // its order, scaled by the fade, then the blend by that mask byte.
    void DrawByTheRule(Surface& screen, const Frame& f) {
        const Rect area{std::max(f.clip.area.left, 0), std::max(f.clip.area.top, 0),
                        std::min(f.clip.area.right, screen.width), std::min(f.clip.area.bottom, screen.height)};
        for (const Sprite& s : f.sprites) {
            const Surface& sheet = *SlotSurface(kFirstSheet + s.sheet);
            const MaskPlane& mask = masks_[size_t(s.sheet)];
            for (int32_t j = s.cell.top; j < s.cell.bottom; ++j)
                for (int32_t i = s.cell.left; i < s.cell.right; ++i) {
                    const int64_t x = int64_t(s.at.x) + (i - s.cell.left), y = int64_t(s.at.y) + (j - s.cell.top);
                    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) continue;
                    uint32_t a = mask.plane[size_t(j) * size_t(mask.width) + size_t(i)];
                    if (f.clip.bits) {
                        const int64_t bx = x - f.clip.bitsX, by = y - f.clip.bitsY;
                        if (f.clip.bits[size_t(by) * size_t(f.clip.bitStride) + size_t(bx / 8)] & (0x80 >> (bx % 8)))
                            a = 0;
                    }
                    for (const Hider& h : f.hiders) {
                        const int32_t w = h.plane ? h.plane.width : 800, rows = h.plane ? h.plane.height : 600;
                        const int64_t left = std::max<int64_t>(h.cover.left, h.plane ? h.x : 0);
                        const int64_t top = std::max<int64_t>(h.cover.top, h.plane ? h.y : 0);
                        const int64_t right = std::min<int64_t>(h.cover.right, (h.plane ? h.x : 0) + w);
                        const int64_t bottom = std::min<int64_t>(h.cover.bottom, (h.plane ? h.y : 0) + rows);
                        if (x < left || x >= right || y < top || y >= bottom) continue;
                        if (!h.plane) {
                            a = 0;
                            continue;
                        }
                        uint32_t k = h.plane.plane[size_t(y - h.y) * size_t(w) + size_t(x - h.x)];
                        if (h.scale >= 0) k = (k * uint32_t(h.scale)) >> 8;
                        a = ((255 - k) * a) >> 8;
                    }
                    if (f.fade < 256) a = (a * uint32_t(f.fade)) >> 8;
                    if (a == 0) continue;
                    screen.SetPixel(int32_t(x), int32_t(y),
                                    BlendPixel(format_, screen.GetPixel(int32_t(x), int32_t(y)), sheet.GetPixel(i, j),
                                               MaskFactor(uint8_t(a)), s.additive));
                }
        }
    }

    MaskPlane masks_[3];
};

// Frames of streaks, slanted cells and whole sheets over random screens,
// sprites past every edge of the screen and of the clip bits, planes of a
// few bytes and of hundreds of rows, partly or wholly over a sprite; at
// 32 bits blended in place (at every width the processor runs), at the
// other depths block by block.
TEST_P(SpriteBlendTest, FramesOfSpritesFollowThePerPixelRuleAtEveryWidth) {
    LetKernelsGo letGo;
    std::mt19937 rng(61 + int(GetParam()));
    MakeSheets(rng);
    if (HasFatalFailure()) return;
    Surface& screen = Make(kScreen, 800, 600);
    // The unused byte clear, as on the screen the scene composes.
    const uint32_t channels = format_.redMask | format_.greenMask | format_.blueMask;
    SpriteBlender blender;
    // At 32 bits the sprites are blended in place, their narrow pixels in
    // the vector lanes of each width; the other depths go block by block.
    KernelWidthsDrawn kernels(format_.depth == 32 ? std::vector{VectorKernel::SpritePixels}
                                                  : std::vector<VectorKernel>{});
    int drawn = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Frame frame = RandomFrame(rng, round);
        for (int32_t y = 0; y < screen.height; ++y)
            for (int32_t x = 0; x < screen.width; ++x) screen.SetPixel(x, y, uint32_t(rng()) & channels);
        const std::vector<uint8_t> before = screen.pixels;
        DrawByTheRule(screen, frame);
        const Surface want = screen;
        drawn += want.pixels != before;
        for (KernelWidth width : KernelWidthsOfThisProcessor()) {
            const auto held = kernels.Hold(width);
            screen.pixels = before;
            Draw(blender, frame);
            if (screen.pixels == want.pixels) continue;
            for (int32_t y = 0; y < screen.height; ++y)
                for (int32_t x = 0; x < screen.width; ++x)
                    ASSERT_EQ(screen.GetPixel(x, y), want.GetPixel(x, y))
                        << KernelWidthName(width) << " kernels, at " << x << "," << y;
        }
    }
    EXPECT_GT(drawn, 35) << "frames that drew anything";
    kernels.Expect();
}

// A cell outside its sheet or its mask, or an empty one, draws nothing; so
// does a sheet of another layout than the screen's.
TEST_P(SpriteBlendTest, CellsOutsideTheirSheetOrMaskDrawNothing) {
    std::mt19937 rng(5);
    MakeSheets(rng);
    if (HasFatalFailure()) return;
    Surface& screen = Make(kScreen, 800, 600);
    const std::vector<uint8_t> before = screen.pixels;
    const Surface& sheet = *SlotSurface(kFirstSheet + 1);
    EXPECT_TRUE(SpriteCellInside(kFirstSheet + 1, &masks_[1], Rect{0, 0, sheet.width, sheet.height}));
    const Rect outside[] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {sheet.width - 4, 0, sheet.width + 1, 5},
                            {0, sheet.height - 4, 5, sheet.height + 1}, {3, 3, 3, 9}, {3, 9, 8, 3}};
    SpriteBlender blender;
    blender.BeginFrame(kScreen, SpriteClip{}, 256);
    for (const Rect& r : outside) {
        EXPECT_FALSE(SpriteCellInside(kFirstSheet + 1, &masks_[1], r)) << r.left << "," << r.top;
        blender.Draw(kFirstSheet + 1, &masks_[1], r, Point{100, 100}, false);
    }
    // Inside its sheet, but past the end of the mask given with it.
    EXPECT_FALSE(SpriteCellInside(kFirstSheet, &masks_[2], Rect{0, 0, 4, 38}));
    EXPECT_FALSE(SpriteCellInside(kFirstSheet + 3, &masks_[1], Rect{0, 0, 1, 1})) << "no picture";
    EXPECT_FALSE(SpriteCellInside(kFirstSheet, nullptr, Rect{0, 0, 1, 1})) << "no mask";
    blender.Draw(kFirstSheet, nullptr, Rect{0, 0, 4, 200}, Point{100, 100}, false);
    blender.EndFrame();
    EXPECT_EQ(screen.pixels, before);
}

// The occlusion of a row of alpha in lanes and the lanes' tail against the
// rule, rows of every length to past two steps, planes moved past the
// rectangle's edges and within a cover.
TEST(OccludeAlphaTest, RowsOfEveryLengthFollowTheRule) {
    std::mt19937 rng(3);
    std::vector<uint8_t> plane(60 * 9);
    for (int32_t n = 1; n <= 40; ++n)
        for (int32_t scale : {-1, 0, 1, 128, 255}) {
            for (auto& b : plane) b = uint8_t(rng());
            const Rect r{5, 2, 5 + n, 6};
            std::vector<uint8_t> alpha(size_t(n) * 4 + 3), want;
            for (auto& b : alpha) b = uint8_t(rng());
            want = alpha;
            const int64_t originX = int64_t(rng() % 9) - 4, originY = int64_t(rng() % 5) - 2;
            const Rect cover{7, 3, 5 + n - int32_t(rng() % 3), 40};
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x) {
                    if (x < cover.left || x >= cover.right || y < cover.top || y >= cover.bottom) continue;
                    if (x < originX || x >= originX + 60 || y < originY || y >= originY + 9) continue;
                    int32_t k = plane[size_t(y - originY) * 60 + size_t(x - originX)];
                    if (scale >= 0) k = (k * scale) >> 8;
                    uint8_t& v = want[size_t(y - r.top) * size_t(n) + size_t(x - r.left)];
                    v = uint8_t(((255 - k) * v) >> 8);
                }
            OccludeAlpha(alpha.data(), n, r, plane.data(), 60, 9, originX, originY, cover, scale);
            ASSERT_EQ(alpha, want) << "length " << n << " scale " << scale;
        }
}

const PixelLayout kLayouts[] = {PixelLayout::Xrgb8888, PixelLayout::Rgb565, PixelLayout::Rgb888};
INSTANTIATE_TEST_SUITE_P(Layouts, SpriteBlendTest, ::testing::ValuesIn(kLayouts), testing::LayoutParamName);

}  // namespace
}  // namespace hs
