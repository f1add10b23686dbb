// The runner's own transition kinds and the page operations under them:
// rotation of a coordinate-coded page, mosaic cells, pushes at mid-step, the
// jitter with scripted draws, the wave at amplitude 0, rule wipes and fades;
// every kind run through the runner's switch against what its table says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "host/random.h"
#include "platform/blend.h"
#include "platform/cpu_features.h"
#include "platform/settings.h"
#include "scene/page_operations.h"
#include "scene/runner_transitions.h"
#include "scene/table_transitions.h"
#include "scene/transition.h"
#include "script/game.h"
#include "tests/scene_fixture.h"
#include "tests/support/fake_host.h"
#include "tests/support/kernel_widths.h"
#include "tests/transition_kinds.h"

namespace hs::testing {
namespace {

constexpr int32_t W = 800, H = 600;
constexpr int32_t kScreen = 1, kOld = 9, kNew = 10, kWork = 2040;
constexpr uint32_t kStart = 100000;

// A pixel that names its place: x in the high bits, y in the low ones, never 0.
uint32_t Code(int32_t x, int32_t y) { return (uint32_t(x) << 10 | uint32_t(y)) + 1; }

class RunnerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(MakeMaskPlane(W, H, g_systemPlanes.ruleRamp));
        ASSERT_TRUE(MakeMaskPlane(W, H, g_systemPlanes.ruleImage));
        for (int i = 0; i < W * H; ++i) g_systemPlanes.ruleImage.plane[i] = uint8_t(255 - (i % W) * 255 / (W - 1));
    }
    void TearDown() override {
        g_systemPlanes = SystemPlanes{};
        SetGenerator(nullptr);
        SceneTest::TearDown();
    }

    void CodePage(int32_t slotNo) {
        Surface* s = SlotSurface(slotNo);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) s->SetPixel(x, y, Code(x, y));
    }
    uint32_t Px(int32_t slotNo, int32_t x, int32_t y) { return SlotSurface(slotNo)->GetPixel(x, y) & 0xFFFFFF; }

    void Draw(int32_t kind, int32_t step, int32_t p255 = 0, bool firstPass = false) {
        RunnerStep pass;
        pass.kind = kind;
        pass.step = step;
        pass.p255 = p255;
        pass.firstPass = firstPass;
        pass.oldPage = kOld;
        pass.newPage = kNew;
        DrawRunnerTransition(pass);
    }

    // A running transition of `kind` whose next pass computes step s exactly.
    void RunAt(int32_t kind, int32_t s) {
        int32_t range = 0, end = 0;
        ASSERT_TRUE(RunnerKindRange(kind, range, end));
        TransitionState& t = g_transitionState;
        t.active = 1;
        t.kind = kind;
        t.step = 1;
        t.startTime = kStart;
        t.duration = uint32_t(4 * range);
        clock_.Set(kStart + uint32_t(4 * s + 1));
        RunTransition();
    }
};

TEST_F(RunnerTest, RotationOfACoordinateCodedPage) {
    CodePage(kOld);
    for (int32_t angle : {0, 360}) {
        ASSERT_EQ(RotatePage(kWork - 1, kOld, angle, 0), 0) << "the work slot is made by the caller";
        ASSERT_EQ(CreateSlotSurface(kWork, W, H), 1);
        ASSERT_EQ(RotatePage(kWork, kOld, angle, 0), 1);
        for (int32_t y = 0; y < H; y += 13)
            for (int32_t x = 0; x < W; x += 7) ASSERT_EQ(Px(kWork, x, y), Code(x, y)) << angle;
    }
    // Upside down: column 0 and row 0 would read 800 and 600, outside.
    RotatePage(kWork, kOld, 180, 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t want = x == 0 || y == 0 ? 0 : Code(W - x, H - y);
            ASSERT_EQ(Px(kWork, x, y), want) << x << "," << y;
        }
    // A quarter turn: (x, y) reads (700 - y, x - 100); what lies outside is black.
    RotatePage(kWork, kOld, 90, 0);
    int black = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int32_t sx = 700 - y, sy = x - 100;
            const bool inside = sx >= 0 && sx < W && sy >= 0 && sy < H;
            ASSERT_EQ(Px(kWork, x, y), inside ? Code(sx, sy) : 0u) << x << "," << y;
            black += !inside;
        }
    EXPECT_EQ(black, 2 * 100 * 600);
    EXPECT_EQ(Px(kWork, 0, 0), 0u);
    // With wrap the outside comes back once by the size.
    RotatePage(kWork, kOld, 90, 1);
    EXPECT_EQ(Px(kWork, 0, 0), Code(700, 500));
    EXPECT_EQ(Px(kWork, 799, 599), Code(101, 99));
}

// The turn drawn in vector lanes of every width the processor offers
// against the portable pixel-by-pixel turn, at every whole degree with and
// without the wrap (so on both sides of the angles where a step reads few
// rows), on pages whose widths are no multiple of the lanes or narrower than
// a step, and at a few angles on the screen's size.
TEST_F(RunnerTest, TurnsInVectorLanesMatchThePortableTurn) {
    LetKernelsGo letGo;
    constexpr int32_t kSrc = 2000, kVector = 2001, kPortable = 2002;
    const std::vector<KernelWidth> widths = KernelWidthsOfThisProcessor();
    KernelWidthsDrawn kernels({VectorKernel::TurnedRows});
    std::mt19937 rng(99);
    const auto turnBoth = [&](int32_t angle, int32_t wrap) {
        {
            const auto held = kernels.Hold(KernelWidth::Portable);
            ASSERT_EQ(RotatePage(kPortable, kSrc, angle, wrap), 1);
        }
        for (size_t i = 1; i < widths.size(); ++i) {
            const auto held = kernels.Hold(widths[i]);
            ASSERT_EQ(RotatePage(kVector, kSrc, angle, wrap), 1);
            ASSERT_EQ(SlotSurface(kVector)->pixels, SlotSurface(kPortable)->pixels)
                << KernelWidthName(widths[i]) << " angle " << angle << " wrap " << wrap << " width "
                << SlotSurface(kSrc)->width;
        }
    };
    for (const auto& [w, h] : {std::pair{203, 151}, std::pair{15, 9}, std::pair{16, 16}, std::pair{17, 33},
                               std::pair{47, 5}, std::pair{W, H}}) {
        for (int32_t s : {kSrc, kVector, kPortable}) ASSERT_EQ(CreateSlotSurface(s, w, h), 1);
        for (auto& b : SlotSurface(kSrc)->pixels) b = uint8_t(rng());
        for (int32_t wrap : {0, 1})
            for (int32_t angle = 0; angle <= 360; angle += w == W ? 37 : 1) turnBoth(angle, wrap);
        for (int32_t angle : {-725, 721, 3600}) turnBoth(angle, 1);
    }
    kernels.Expect();
}

// The blend of many turns of a page, drawn by every kernel width a band of
// rows at a time, against each turn drawn whole by the portable turn and
// blended over the page in turn: on pages whose heights are no multiple of
// the band and whose widths are no multiple of the lanes, one lower than
// the rows a steep step reads, with ghost lists that hold whole turns, the
// same turn twice and turns steeper than the few-row steps take.
TEST_F(RunnerTest, BlendOfManyTurnsMatchesEachTurnBlendedInTurn) {
    LetKernelsGo letGo;
    constexpr int32_t kSrc = 2000, kDest = 2001, kTurned = 2002, kWant = 2003;
    const std::vector<KernelWidth> widths = KernelWidthsOfThisProcessor();
    KernelWidthsDrawn kernels({VectorKernel::TurnedRows, VectorKernel::BlendSeries});
    const std::vector<std::vector<int32_t>> ghostLists = {
        {345, 347, 349, 351, 353, 355, 357, 359}, {375, 373, 360, 360, 371}, {10, 10, 200, 360, 17}, {90}};
    std::mt19937 rng(41);
    for (const auto& [w, h] : {std::pair{203, 151}, std::pair{17, 33}, std::pair{15, 9}, std::pair{64, 23},
                               std::pair{47, 5}, std::pair{16, 16}}) {
        for (int32_t s : {kSrc, kDest, kTurned, kWant}) ASSERT_EQ(CreateSlotSurface(s, w, h), 1);
        for (auto& b : SlotSurface(kSrc)->pixels) b = uint8_t(rng());
        std::vector<uint8_t> page(SlotSurface(kDest)->pixels.size());
        for (auto& b : page) b = uint8_t(rng());
        for (int32_t wrap : {0, 1})
            for (int32_t alpha : {17, 200})
                for (const std::vector<int32_t>& ghosts : ghostLists) {
                    SCOPED_TRACE("size " + std::to_string(w) + "x" + std::to_string(h) + " wrap " +
                                 std::to_string(wrap) + " alpha " + std::to_string(alpha) + " first ghost " +
                                 std::to_string(ghosts[0]));
                    HoldKernelsTo(KernelWidth::Portable);
                    SlotSurface(kWant)->pixels = page;
                    for (int32_t angle : ghosts) {
                        ASSERT_EQ(RotatePage(kTurned, kSrc, angle, wrap), 1);
                        ASSERT_EQ(BlendPages(kWant, kWant, kTurned, alpha), 1);
                    }
                    for (KernelWidth width : widths) {
                        const auto held = kernels.Hold(width);
                        SlotSurface(kDest)->pixels = page;
                        ASSERT_EQ(BlendTurnsOfPage(kDest, kSrc, ghosts.data(), int32_t(ghosts.size()), alpha, wrap),
                                  1);
                        ASSERT_TRUE(SlotSurface(kDest)->pixels == SlotSurface(kWant)->pixels)
                            << KernelWidthName(width);
                    }
                }
    }
    kernels.Expect();
}

TEST_F(RunnerTest, MosaicCellsTakeTheirTopLeftPixel) {
    CodePage(kOld);
    Fill(kNew, Colour{9, 9, 9});
    ASSERT_EQ(MosaicPage(kScreen, kOld, kNew, 8), 1);  // 48-pixel cells
    int columns = 0, rows = 0;
    for (int32_t x = 0; x < W; x += 48) ++columns;
    for (int32_t y = 0; y < H; y += 48) ++rows;
    EXPECT_EQ(columns, 17);
    EXPECT_EQ(rows, 13);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) ASSERT_EQ(Px(kScreen, x, y), Code(x / 48 * 48, y / 48 * 48)) << x << "," << y;
    // The last column is 32 wide and the last row 24 high: both start at 768 and 576.
    EXPECT_EQ(Px(kScreen, 799, 599), Code(768, 576));
    MosaicPage(kScreen, kOld, kNew, 0);
    EXPECT_EQ(At(kScreen, 400, 300), (Colour{9, 9, 9}));
    MosaicPage(kScreen, kOld, kNew, 25);  // above 18: the source whole
    EXPECT_EQ(Px(kScreen, 401, 301), Code(401, 301));
    MosaicPage(kScreen, kOld, kNew, 17);  // 8-pixel cells
    EXPECT_EQ(Px(kScreen, 15, 15), Code(8, 8));
}

TEST_F(RunnerTest, PushesAtMidStep) {
    CodePage(kOld);
    Surface* n = SlotSurface(kNew);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) n->SetPixel(x, y, Code(x, y) | 0x800000);
    // Kind 29 at 300: the new page's lower half on top, the old page's upper half below.
    ASSERT_EQ(PushScrollVertical(300, kOld, kNew), 1);
    for (int32_t y = 0; y < H; y += 3) {
        ASSERT_EQ(Px(kScreen, 17, y), y < 300 ? (Code(17, y + 300) | 0x800000) : Code(17, y - 300)) << y;
    }
    // Kind 30 at 400: the old page moved left, the new page entering from the right.
    ASSERT_EQ(PushScrollHorizontal(400, kNew, kOld), 1);
    for (int32_t x = 0; x < W; x += 3) {
        ASSERT_EQ(Px(kScreen, x, 33), x < 400 ? Code(x + 400, 33) : (Code(x - 400, 33) | 0x800000)) << x;
    }
    // At the ends one page is whole.
    PushScrollHorizontal(0, kNew, kOld);
    EXPECT_EQ(Px(kScreen, 799, 5), Code(799, 5));
    PushScrollVertical(600, kNew, kOld);
    EXPECT_EQ(Px(kScreen, 5, 599), Code(5, 599) | 0x800000);
}

TEST_F(RunnerTest, PushTrailAndFade) {
    const Colour oldC{0, 0, 0}, newC{255, 255, 255};
    Fill(kOld, oldC);
    Fill(kNew, newC);
    // First pass: the old page goes to the work slot, no trail; faded fully to the old page.
    Draw(28, 0, 0, true);
    EXPECT_EQ(At(kScreen, 10, 599), BlendColour(oldC, oldC, 255));
    // A later pass at p255 = 100: pushed picture, trail of the last frame at 176, then towards old by 155.
    Draw(28, 300, 100, false);
    // Row 599 shows the new page at step 300; the work slot held the old page.
    Colour expect = BlendColour(newC, oldC, 176);
    expect = BlendColour(expect, oldC, 155);
    EXPECT_EQ(At(kScreen, 10, 599), expect);
    EXPECT_EQ(At(kWork, 10, 599), expect) << "the frame is kept for the next trail";
    // The kind frees its work surface as it ends.
    RunAt(28, 600);
    EXPECT_FALSE(IsTransitionActive());
    EXPECT_EQ(SlotSurface(kWork), nullptr);
}

TEST_F(RunnerTest, JitterMovesEachRowByItsOwnDraw) {
    test::ScriptedGenerator gen;
    SetGenerator(&gen);
    CodePage(kOld);
    CodePage(kNew);  // blend(p, p, a) leaves p, so only the moves show
    Fill(kScreen, Colour{1, 1, 1});
    EXPECT_EQ(JitterRows(0, kScreen, kNew, kOld), 0);
    EXPECT_EQ(At(kScreen, 5, 5), (Colour{1, 1, 1})) << "amount 0 draws nothing";

    // Amount 100: j = 100, each row moves by draw % 100 - 50.
    for (int y = 0; y < H; ++y) gen.script.push_back(y == 0 ? 60 : y == 1 ? 0 : y == 2 ? 50 : 99 + 100 * y);
    ASSERT_EQ(JitterRows(100, kScreen, kNew, kOld), 1);
    EXPECT_TRUE(gen.script.empty()) << "one draw per row";
    // Row 0 moved right by 10: the first 10 pixels keep the blended picture.
    EXPECT_EQ(Px(kScreen, 0, 0), Code(0, 0));
    EXPECT_EQ(Px(kScreen, 9, 0), Code(9, 0));
    EXPECT_EQ(Px(kScreen, 10, 0), Code(0, 0));
    EXPECT_EQ(Px(kScreen, 799, 0), Code(789, 0));
    // Row 1 moved left by 50: the last 50 pixels keep theirs.
    EXPECT_EQ(Px(kScreen, 0, 1), Code(50, 1));
    EXPECT_EQ(Px(kScreen, 749, 1), Code(799, 1));
    EXPECT_EQ(Px(kScreen, 750, 1), Code(750, 1));
    // Row 2 stayed; row 3 moved right by 49.
    EXPECT_EQ(Px(kScreen, 300, 2), Code(300, 2));
    EXPECT_EQ(Px(kScreen, 349, 3), Code(300, 3));

    // Past the middle the moves shrink again: amount 200 gives j = 56.
    for (int y = 0; y < H; ++y) gen.script.push_back(55);
    JitterRows(200, kScreen, kNew, kOld);
    EXPECT_EQ(Px(kScreen, 27, 40), Code(0, 40));  // 55 % 56 - 28 = 27
}

TEST_F(RunnerTest, WaveAtAmplitudeZeroIsACopy) {
    CodePage(kOld);
    for (int32_t columns : {0, 1}) {
        Fill(kScreen, Colour{1, 1, 1});
        ASSERT_EQ(WaveRows(kScreen, kOld, columns, 0, 123), 1);
        for (int32_t y = 0; y < H; y += 5)
            for (int32_t x = 0; x < W; x += 3) ASSERT_EQ(Px(kScreen, x, y), Code(x, y)) << columns;
    }
    // Row 75 with amplitude 40 and phase 0: sin(75 * 4 pi / 600) = 1, the row
    // squeezed into columns 40..799; the columns before keep their pixels.
    Fill(kScreen, Colour{1, 1, 1});
    WaveRows(kScreen, kOld, 0, 40, 0);
    EXPECT_EQ(At(kScreen, 39, 75), (Colour{1, 1, 1}));
    EXPECT_EQ(Px(kScreen, 40, 75), Code(0, 75));
    EXPECT_EQ(Px(kScreen, 799, 75), Code(799, 75));
    // Row 225: sin = -1, columns 0..759.
    EXPECT_EQ(Px(kScreen, 0, 225), Code(0, 225));
    EXPECT_EQ(At(kScreen, 760, 225), (Colour{1, 1, 1}));
    // Row 0: sin 0, a plain copy.
    EXPECT_EQ(Px(kScreen, 400, 0), Code(400, 0));
}

// Column waves at every kernel width draw what the portable one draws, on
// pages of odd sizes (columns left over past the vector steps, columns
// squeezed to a row or none), at amplitudes of nothing, one and below zero
// and phases below zero, the rows outside a column's part keeping what
// they held.
TEST_F(RunnerTest, ColumnWavesOfEveryWidthDrawAlike) {
    LetKernelsGo letGo;
    std::mt19937 rng(23);
    KernelWidthsDrawn kernels({VectorKernel::ColumnWaves, VectorKernel::StretchedRows});
    constexpr int32_t kFrom = kWork, kTo = kWork - 1, kBetween = kWork - 2;
    struct Case {
        int32_t w, h, amplitude, phase;
    };
    for (const Case c : {Case{803, 97, 30, 5}, Case{13, 600, 200, 0}, Case{7, 5, 4, 3}, Case{8, 9, 9, -2},
                         Case{800, 600, 40, 1203}, Case{17, 31, 40, 11}, Case{33, 64, 0, -7}, Case{16, 40, 1, -13},
                         Case{65, 50, -25, 9}, Case{24, 17, 16, -300}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " amplitude " + std::to_string(c.amplitude));
        for (int32_t s : {kFrom, kTo, kBetween}) {
            FreeSlotSurface(s);
            ASSERT_EQ(CreateSlotSurface(s, c.w, c.h), 1);
            for (auto& b : SlotSurface(s)->pixels) b = uint8_t(rng());
        }
        const std::vector<uint8_t> to = SlotSurface(kTo)->pixels, between = SlotSurface(kBetween)->pixels;
        HoldKernelsTo(KernelWidth::Portable);
        ASSERT_EQ(WaveRows(kTo, kFrom, 1, c.amplitude, c.phase), 1);
        const std::vector<uint8_t> want = SlotSurface(kTo)->pixels;
        SlotSurface(kTo)->pixels = to;
        ASSERT_EQ(WaveColumnsThenRows(kTo, kBetween, kFrom, c.amplitude, c.amplitude / 2, c.phase), 1);
        const std::vector<uint8_t> wantTo = SlotSurface(kTo)->pixels, wantBetween = SlotSurface(kBetween)->pixels;
        for (KernelWidth width : KernelWidthsOfThisProcessor()) {
            const auto held = kernels.Hold(width);
            SlotSurface(kTo)->pixels = to;
            ASSERT_EQ(WaveRows(kTo, kFrom, 1, c.amplitude, c.phase), 1);
            EXPECT_TRUE(want == SlotSurface(kTo)->pixels) << KernelWidthName(width);
            SlotSurface(kTo)->pixels = to;
            SlotSurface(kBetween)->pixels = between;
            ASSERT_EQ(WaveColumnsThenRows(kTo, kBetween, kFrom, c.amplitude, c.amplitude / 2, c.phase), 1);
            EXPECT_TRUE(wantTo == SlotSurface(kTo)->pixels) << KernelWidthName(width);
            EXPECT_TRUE(wantBetween == SlotSurface(kBetween)->pixels) << KernelWidthName(width);
        }
    }
    kernels.Expect();
}

// Row waves at every kernel width draw what the portable one draws: rows
// shorter than a vector step and a pixel either side of one or two steps,
// squeezed by nothing, by a pixel, to just past half their length (the
// widest stretch the vector steps take), to half and below, to one pixel
// and to none, at phases either side of zero; the columns a row's part
// leaves keep what they held.
TEST_F(RunnerTest, RowWavesOfEveryWidthDrawAlike) {
    LetKernelsGo letGo;
    std::mt19937 rng(31);
    KernelWidthsDrawn kernels({VectorKernel::StretchedRows});
    constexpr int32_t kFrom = kWork, kTo = kWork - 1;
    for (int32_t w : {1, 7, 15, 16, 17, 31, 32, 33, 48, 63, 65, 803}) {
        for (int32_t s : {kFrom, kTo}) {
            FreeSlotSurface(s);
            ASSERT_EQ(CreateSlotSurface(s, w, 29), 1);
            for (auto& b : SlotSurface(s)->pixels) b = uint8_t(rng());
        }
        const std::vector<uint8_t> to = SlotSurface(kTo)->pixels;
        for (int32_t amplitude : {0, 1, (w - 1) / 2, w / 2, w / 2 + 1, w - 1, w, 5 * w + 3})
            for (int32_t phase : {0, 5, -13, 1203}) {
                SCOPED_TRACE(std::to_string(w) + " wide, amplitude " + std::to_string(amplitude) + " phase " +
                             std::to_string(phase));
                HoldKernelsTo(KernelWidth::Portable);
                SlotSurface(kTo)->pixels = to;
                ASSERT_EQ(WaveRows(kTo, kFrom, 0, amplitude, phase), 1);
                const std::vector<uint8_t> want = SlotSurface(kTo)->pixels;
                for (KernelWidth width : KernelWidthsOfThisProcessor()) {
                    const auto held = kernels.Hold(width);
                    SlotSurface(kTo)->pixels = to;
                    ASSERT_EQ(WaveRows(kTo, kFrom, 0, amplitude, phase), 1);
                    ASSERT_TRUE(want == SlotSurface(kTo)->pixels) << KernelWidthName(width);
                }
            }
    }
    kernels.Expect();
}

// The haze's two waves in one pass leave what the two waves one after the
// other leave, in the surface between (whose uncovered rows keep what they
// held) and in the destination; a surface given twice is refused.
TEST_F(RunnerTest, ColumnsThenRowsInOnePassMatchTheTwoWaves) {
    ASSERT_EQ(CreateSlotSurface(kWork, W, H), 1);
    ASSERT_EQ(CreateSlotSurface(kWork - 1, W, H), 1);
    std::mt19937 rng(17);
    for (int32_t s : {kOld, kWork, kScreen})
        for (auto& b : SlotSurface(s)->pixels) b = uint8_t(rng());
    const std::vector<uint8_t> between = SlotSurface(kWork)->pixels, screen = SlotSurface(kScreen)->pixels;
    for (const auto& [columns, rows, phase] : {std::tuple{0, 0, 0}, std::tuple{24, 40, 36}, std::tuple{40, 24, 1203},
                                               std::tuple{599, 799, 7}, std::tuple{-30, 300, -50}}) {
        SCOPED_TRACE(std::to_string(columns) + " " + std::to_string(rows) + " " + std::to_string(phase));
        SlotSurface(kWork)->pixels = between;
        SlotSurface(kScreen)->pixels = screen;
        ASSERT_EQ(WaveColumnsThenRows(kScreen, kWork, kOld, columns, rows, phase), 1);
        const std::vector<uint8_t> oneMid = SlotSurface(kWork)->pixels, oneOut = SlotSurface(kScreen)->pixels;
        SlotSurface(kWork)->pixels = between;
        SlotSurface(kScreen)->pixels = screen;
        ASSERT_EQ(WaveRows(kWork, kOld, 1, columns, phase), 1);
        ASSERT_EQ(WaveRows(kScreen, kWork, 0, rows, phase), 1);
        EXPECT_TRUE(oneMid == SlotSurface(kWork)->pixels);
        EXPECT_TRUE(oneOut == SlotSurface(kScreen)->pixels);
    }
    SlotSurface(kScreen)->pixels = screen;
    EXPECT_EQ(WaveColumnsThenRows(kScreen, kWork, kWork, 24, 40, 0), 0);
    EXPECT_EQ(WaveColumnsThenRows(kScreen, kScreen, kOld, 24, 40, 0), 0);
    EXPECT_EQ(WaveColumnsThenRows(kOld, kWork, kOld, 24, 40, 0), 0);
    EXPECT_EQ(WaveColumnsThenRows(kScreen, kWork - 2, kOld, 24, 40, 0), 0) << "no surface between";
    EXPECT_TRUE(screen == SlotSurface(kScreen)->pixels);
}

// The blitter's stretch takes, for each destination pixel, the source pixel
// under its centre: (2d + 1) * source length div (2 * destination length).
// So do the waves' kernels at every width.
TEST_F(RunnerTest, StretchesTakeThePixelUnderEachCentre) {
    LetKernelsGo letGo;
    KernelWidthsDrawn kernels({VectorKernel::StretchedRows, VectorKernel::ColumnWaves});
    CodePage(kOld);
    const auto nearest = [](int64_t d, int64_t srcLen, int64_t destLen) {
        return int32_t((2 * d + 1) * srcLen / (2 * destLen));
    };
    // Every row and every column of a wave, against the per-pixel rule; the
    // largest amplitudes squeeze lines to nearly every length down to one.
    for (KernelWidth width : KernelWidthsOfThisProcessor())
    for (const auto& [columns, amplitude] : {std::pair{0, 173}, std::pair{1, 173}, std::pair{0, 799},
                                             std::pair{1, 599}, std::pair{0, 1000}, std::pair{1, 40}}) {
        SCOPED_TRACE(KernelWidthName(width));
        const auto held = kernels.Hold(width);
        Fill(kScreen, Colour{1, 1, 1});
        ASSERT_EQ(WaveRows(kScreen, kOld, columns, amplitude, 29), 1);
        const int32_t lines = columns ? W : H, length = columns ? H : W;
        const double k = 4.0 * 3.14159265358979323846 / double(lines);
        for (int32_t i = 0; i < lines; ++i) {
            const int32_t h = int32_t(std::trunc(std::sin(double(29 + i) * k) * double(amplitude))) % length;
            const int32_t from = std::max(h, 0), to = std::min(length + h, length);
            for (int32_t j = 0; j < length; ++j) {
                const int32_t x = columns ? i : j, y = columns ? j : i;
                const uint32_t want = j < from || j >= to ? 0x010101u
                                      : columns ? Code(x, nearest(j - from, H, to - from))
                                                : Code(nearest(j - from, W, to - from), y);
                ASSERT_EQ(Px(kScreen, x, y), want) << columns << " amplitude " << amplitude << " line " << i << " at " << j;
            }
        }
    }
    // A growing and a shrinking stretch, the destination cut at the surface's edges.
    Surface& screen = *SlotSurface(kScreen);
    const Surface& page = *SlotSurface(kOld);
    struct Case {
        Rect src, dest;
    };
    for (const Case c : {Case{Rect{100, 50, 133, 70}, Rect{-40, -30, 760, 570}},
                         Case{Rect{0, 0, 800, 600}, Rect{500, 400, 837, 653}}}) {
        Fill(kScreen, Colour{1, 1, 1});
        ASSERT_TRUE(StretchSurfaceRect(screen, c.dest, page, c.src));
        for (int32_t y = 0; y < H; y += 7)
            for (int32_t x = 0; x < W; x += 3) {
                const bool inside = x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom;
                const uint32_t want =
                    inside ? Code(c.src.left + nearest(x - c.dest.left, c.src.Width(), c.dest.Width()),
                                  c.src.top + nearest(y - c.dest.top, c.src.Height(), c.dest.Height()))
                           : 0x010101u;
                ASSERT_EQ(Px(kScreen, x, y), want) << x << "," << y;
            }
    }
    kernels.Expect();
}

TEST_F(RunnerTest, FadesAndAdditiveFades) {
    const Colour o{200, 100, 50}, n{100, 200, 250};
    Fill(kOld, o);
    Fill(kNew, n);
    Draw(25, 255);
    EXPECT_EQ(At(kScreen, 3, 3), BlendColour(o, n, 255)) << "one level short of the new page";
    Draw(26, 255);
    EXPECT_EQ(At(kScreen, 3, 3), (Colour{255, 255, 255}));  // 200 + 100*255/256 saturates
    Draw(26, 511);
    auto add = [](uint8_t a, uint8_t b, int alpha) { return uint8_t(std::min(255, a + ((b * alpha) >> 8))); };
    EXPECT_EQ(At(kScreen, 3, 3), (Colour{add(n.r, o.r, 1), add(n.g, o.g, 1), add(n.b, o.b, 1)}));
}

TEST_F(RunnerTest, RuleWipesFollowTheRuleImage) {
    // The rule runs from 255 at the left to 0 at the right.
    Fill(kOld, Colour{0, 0, 0});
    Fill(kNew, Colour{255, 255, 255});
    auto ruleAt = [](int32_t x) { return 255 - x * 255 / (W - 1); };
    g_transitionState.ruleImage.loaded = 1;
    ASSERT_TRUE(MakeMaskPlane(W, H, g_transitionState.rulePlane));
    std::memcpy(g_transitionState.rulePlane.plane, g_systemPlanes.ruleImage.plane, size_t(W) * H);

    Draw(23, 100);  // the new page where the rule is below 100
    for (int32_t x = 0; x < W; x += 9) ASSERT_EQ(At(kScreen, x, 10).r, ruleAt(x) < 100 ? 255 : 0) << x;
    Draw(24, 100);  // where it is above 155
    for (int32_t x = 0; x < W; x += 9) ASSERT_EQ(At(kScreen, x, 10).r, ruleAt(x) > 155 ? 255 : 0) << x;

    // The soft wipe through the ramp at level 300, masked: ramp = clamp(300 - r), factor v + 1.
    Draw(142, 300);  // system rule image, the same plane
    for (int32_t x = 0; x < W; x += 9) {
        const int v = std::clamp(300 - ruleAt(x), 0, 255);
        const int f = v ? v + 1 : 0;
        ASSERT_EQ(At(kScreen, x, 20).r, (255 * f) >> 8) << x;
    }
    Draw(44, 300);  // inverted: clamp(300 + r - 255)
    for (int32_t x = 0; x < W; x += 9) {
        const int v = std::clamp(45 + ruleAt(x), 0, 255);
        ASSERT_EQ(At(kScreen, x, 20).r, (255 * (v ? v + 1 : 0)) >> 8) << x;
    }
    // Without the script's rule image the hard kinds draw nothing and the soft
    // ones blend through the ramp as it was last built.
    FreeRuleImage();
    Fill(kScreen, Colour{7, 7, 7});
    Draw(23, 100);
    Draw(34, 10);
    EXPECT_EQ(At(kScreen, 400, 300), (Colour{7, 7, 7}));
    Draw(42, 500);
    const int v = std::clamp(45 + ruleAt(400), 0, 255);
    EXPECT_EQ(At(kScreen, 400, 300).r, (255 * (v ? v + 1 : 0)) >> 8);
}

TEST_F(RunnerTest, ZoomKindsFallBackToAWholePageOnTheEmptyCrop) {
    const Colour o{10, 10, 10}, n{250, 250, 250};
    Fill(kOld, o);
    Fill(kNew, n);
    EXPECT_EQ(ZoomFadePage(kNew, kOld, 0), 0);
    EXPECT_EQ(At(kScreen, 400, 300), o);
    EXPECT_EQ(ZoomFadePage(kNew, kOld, 16), 1);
    EXPECT_EQ(At(kScreen, 400, 300), BlendColour(o, n, 128));
    g_transitionState.ruleImage.loaded = 1;
    ASSERT_TRUE(MakeMaskPlane(W, H, g_transitionState.rulePlane));
    // Kind 35 at its last step: the zero-size crop of the old page shows the new page.
    EXPECT_EQ(RuleZoomPage(kOld, kNew, 32, &g_transitionState.rulePlane, 1), 0);
    EXPECT_EQ(At(kScreen, 0, 0), n);
    // Kind 34 at step 32 with a zero rule: slot 2040 = blend(new, old, 0), masked by 0 keeps it.
    EXPECT_EQ(RuleZoomPage(kNew, kOld, 32, &g_transitionState.rulePlane, 0), 1);
    EXPECT_EQ(At(kScreen, 0, 0), n);
    EXPECT_EQ(RuleZoomPage(kNew, kOld, 10, nullptr, 0), 0);
}

TEST_F(RunnerTest, SpinPilesEightGhostsAndKeepsItsSurface) {
    const Colour n{0, 160, 240};
    Fill(kOld, Colour{0, 0, 0});
    Fill(kNew, n);
    Fill(kScreen, Colour{0, 0, 0});
    Draw(32, 14);  // angles 359, 360, ...: every ghost of a flat page is flat
    Colour want{0, 0, 0};
    for (int i = 0; i < 8; ++i) want = BlendColour(want, n, 17);
    EXPECT_EQ(At(kScreen, 400, 300), want);
    RunAt(32, 15);
    EXPECT_FALSE(IsTransitionActive());
    EXPECT_NE(SlotSurface(kWork), nullptr);
}

TEST_F(RunnerTest, RotatingFadesStartOnTheOldPage) {
    CodePage(kOld);
    Fill(kNew, Colour{255, 255, 255});
    for (int32_t kind : {38, 39, 40, 41}) {
        Draw(kind, 0);
        EXPECT_EQ(Px(kScreen, 123, 456), Code(123, 456)) << kind;
    }
    RunAt(40, 361);
    EXPECT_EQ(SlotSurface(kWork), nullptr);
    EXPECT_EQ(SlotSurface(kWork - 1), nullptr);
}

TEST_F(RunnerTest, JitterWithRollRollsOnlyInItsMiddle) {
    test::ScriptedGenerator gen;
    SetGenerator(&gen);
    CodePage(kOld);
    CodePage(kNew);
    // p255 + 1 = 1: j = 1, so every move is draw % 1 - 0 = 0.
    for (int32_t s : {1800, 1801, 2400, 2401, 8999, 9000}) {
        Draw(46, s, 0);
        const int32_t roll = (s >= 1801 && s < 9000) ? s % 600 : 0;
        EXPECT_EQ(Px(kScreen, 7, 0), Code(7, roll)) << s;
        EXPECT_EQ(Px(kScreen, 7, 599), Code(7, (599 + roll) % 600)) << s;
    }
    Fill(kScreen, Colour{3, 3, 3});
    Draw(43, 0);
    EXPECT_EQ(At(kScreen, 0, 0), (Colour{3, 3, 3})) << "kind 43 at step 0 draws nothing";
}

TEST_F(RunnerTest, MosaicKindCoarsensThenSharpens) {
    CodePage(kOld);
    CodePage(kNew);
    Fill(kScreen, Colour{5, 5, 5});
    Draw(21, 0, 0);
    EXPECT_EQ(At(kScreen, 10, 10), (Colour{5, 5, 5})) << "level 0 keeps the frame shown last";
    Draw(21, 1, 20);
    EXPECT_EQ(Px(kScreen, 13, 13), Code(12, 12));
    Draw(21, 18, 255);
    EXPECT_EQ(Px(kScreen, 13, 13), Code(13, 13));
    RunAt(21, 19);
    EXPECT_FALSE(IsTransitionActive());
    EXPECT_EQ(SlotSurface(kWork), nullptr);
}

// ---- Every kind through the runner's switch ----------------------------------

// What a kind's table says the runner draws at step s (p255: the progress
// over 255 at the same moment; first: the pass began with the record's step
// at 0), in the page operations' terms: old page 9, new page 10, screen image
// 1, work surfaces 2040 and 2039. Written from the table, not from the runner.
using Recipe = std::function<void(int32_t s, int32_t p255, bool first)>;

Recipe TableWipe(int32_t kind) {
    return [kind](int32_t s, int32_t, bool) { kTransitionTable[kind](kScreen, kNew, kOld, s); };
}
// The soft rule wipes: the ramp at level s over the masked additive blend,
// then the old page taken away additively.
Recipe SoftRule(bool systemRule, bool inverted) {
    return [=](int32_t s, int32_t, bool) {
        if (s < 512) {
            BuildRuleRamp(systemRule ? 1 : 0, nullptr, s, inverted ? 1 : 0);
            MaskPages(kScreen, kOld, kNew, RuleRamp(), true);
        } else {
            AddPages(kScreen, kNew, kOld, 767 - s);
        }
    };
}
Recipe HardRule(bool systemRule, bool inverted) {
    return [=](int32_t s, int32_t, bool) {
        BuildRuleRamp(systemRule ? 1 : 0, nullptr, s, inverted ? 1 : 0);
        MaskPages(kScreen, kOld, kNew, RuleRamp(), false);
    };
}
// The pushes: the scroll, the trail of the frame before, the fade from the old page.
Recipe Push(std::function<void(int32_t s)> scroll) {
    return [scroll](int32_t s, int32_t p255, bool first) {
        if (first) CopyPage(kWork, kOld);
        scroll(s);
        if (!first) BlendPages(kScreen, kScreen, kWork, 176);
        BlendPages(kScreen, kScreen, kOld, 255 - std::min(p255, 255));
        CopyPage(kWork, kScreen);
    };
}
Recipe Spin(bool up) {
    return [up](int32_t s, int32_t, bool) {
        int32_t a = up ? 345 + s : 375 - s;
        for (int32_t i = 0; i < 15; ++i) {
            if (i % 2 == 0) {
                if (a == 360) {
                    BlendPages(kScreen, kScreen, kNew, 17);
                } else {
                    RotatePage(kWork, kNew, a, 1);
                    BlendPages(kScreen, kScreen, kWork, 17);
                }
            }
            if (a != 360) a += up ? 1 : -1;
        }
    };
}
Recipe Wave(bool columns) {
    return [columns](int32_t s, int32_t, bool) {
        const int32_t n = columns ? 800 : 600;
        BlendPages(kWork, kOld, kNew, int32_t(std::trunc(255.0 / n * s)));
        WaveRows(kScreen, kWork, columns ? 1 : 0, s <= n / 2 ? s : n - s, s);
    };
}
// The rotating cross-fades: one page turned by s degrees, the other by the
// rest of the circle; with the wrap, a wave over the blend.
Recipe Rotating(bool oldForward, bool wave) {
    return [=](int32_t s, int32_t, bool) {
        RotatePage(kWork, kOld, oldForward ? s : 360 - s, wave);
        RotatePage(kWork - 1, kNew, oldForward ? 360 - s : s, wave);
        const int32_t alpha = int32_t(std::trunc(s * 0.7083333333333334));
        if (wave) {
            BlendPages(kWork, kWork, kWork - 1, alpha);
            WaveRows(kScreen, kWork, 0, s <= 180 ? s : 360 - s, s);
        } else {
            BlendPages(kScreen, kWork, kWork - 1, alpha);
        }
    };
}
void JitterWithRoll(int32_t s, int32_t p255, bool) {
    if (s < 1801 || s >= 9000) {
        JitterRows(p255 + 1, kScreen, kNew, kOld);
        return;
    }
    JitterRows(p255 + 1, kWork, kNew, kOld);
    // Rolled upwards by s mod 600 rows into the screen image.
    Surface& screen = *SlotSurface(kScreen);
    const Surface& work = *SlotSurface(kWork);
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(screen.Row(y), work.Row((y + s % 600) % H), size_t(W) * size_t(screen.BytesPerPixel()));
}

std::vector<std::pair<int32_t, Recipe>> KindRecipes() {
    const MaskPlane* script = &g_transitionState.rulePlane;
    std::vector<std::pair<int32_t, Recipe>> r;
    for (int32_t kind = 1; kind <= kTableTransitionCount; ++kind) r.push_back({kind, TableWipe(kind)});
    r.push_back({21, [](int32_t s, int32_t p255, bool) {
                     BlendPages(kWork, kOld, kNew, p255);
                     MosaicPage(kScreen, kWork, kScreen, s);
                 }});
    r.push_back({22, [](int32_t s, int32_t, bool) { ZoomFadePage(kNew, kOld, s); }});
    r.push_back({23, [script](int32_t s, int32_t, bool) { RuleThresholdPage(script, kNew, kOld, s, 0); }});
    r.push_back({24, [script](int32_t s, int32_t, bool) { RuleThresholdPage(script, kNew, kOld, 255 - s, 1); }});
    r.push_back({25, [](int32_t s, int32_t, bool) { BlendPages(kScreen, kOld, kNew, s); }});
    r.push_back({26, [](int32_t s, int32_t, bool) {
                     if (s <= 255)
                         AddPages(kScreen, kOld, kNew, s);
                     else
                         AddPages(kScreen, kNew, kOld, 512 - s);
                 }});
    r.push_back({27, SoftRule(false, false)});
    r.push_back({45, SoftRule(false, true)});
    r.push_back({127, SoftRule(true, false)});
    r.push_back({145, SoftRule(true, true)});
    // 28: the old page moves up, the new one rises from the bottom; 29: the
    // new one comes down from the top; 30: the new page enters from the
    // right; 31: from the left.
    r.push_back({28, Push([](int32_t s) { PushScrollVertical(s, kNew, kOld); })});
    r.push_back({29, Push([](int32_t s) { PushScrollVertical(600 - s, kOld, kNew); })});
    r.push_back({30, Push([](int32_t s) { PushScrollHorizontal(s, kNew, kOld); })});
    r.push_back({31, Push([](int32_t s) { PushScrollHorizontal(800 - s, kOld, kNew); })});
    r.push_back({32, Spin(true)});
    r.push_back({33, Spin(false)});
    r.push_back({34, [script](int32_t s, int32_t, bool) { RuleZoomPage(kNew, kOld, s, script, 0); }});
    r.push_back({35, [script](int32_t s, int32_t, bool) { RuleZoomPage(kOld, kNew, s, script, 1); }});
    r.push_back({36, Wave(false)});
    r.push_back({37, Wave(true)});
    r.push_back({38, Rotating(true, true)});
    r.push_back({39, Rotating(false, true)});
    r.push_back({40, Rotating(true, false)});
    r.push_back({41, Rotating(false, false)});
    r.push_back({42, HardRule(false, false)});
    r.push_back({44, HardRule(false, true)});
    r.push_back({142, HardRule(true, false)});
    r.push_back({144, HardRule(true, true)});
    r.push_back({43, [](int32_t s, int32_t, bool) { JitterRows(s, kScreen, kNew, kOld); }});
    r.push_back({46, JitterWithRoll});
    return r;
}

// The spins and the turning cross-fades blend their turns row by row
// without the work surfaces: at every step of the spins and at steps all
// round the circle of the cross-fades, what they draw against the page
// operations they stand for, the turns of those drawn pixel by pixel.
TEST_F(RunnerTest, TurningKindsMatchTheirPageOperationsAtEveryStep) {
    LetKernelsGo letGo;
    const std::vector<KernelWidth> widths = KernelWidthsOfThisProcessor();
    KernelWidthsDrawn kernels({VectorKernel::TurnedRows, VectorKernel::BlendSeries});
    std::mt19937 rng(5);
    for (int32_t s : {kOld, kNew, kScreen})
        for (auto& b : SlotSurface(s)->pixels) b = uint8_t(rng());
    ASSERT_EQ(CreateSlotSurface(kWork, W, H), 1);
    ASSERT_EQ(CreateSlotSurface(kWork - 1, W, H), 1);
    const std::vector<uint8_t> screen = SlotSurface(kScreen)->pixels;
    std::map<int32_t, Recipe> recipes = {{32, Spin(true)},           {33, Spin(false)},
                                         {38, Rotating(true, true)}, {39, Rotating(false, true)},
                                         {40, Rotating(true, false)}, {41, Rotating(false, false)}};
    for (const auto& [kind, recipe] : recipes) {
        std::vector<int32_t> steps;
        for (int32_t s = 0; s <= (kind < 38 ? 15 : 360); s += kind < 38 ? 1 : 11) steps.push_back(s);
        if (kind >= 38) steps.insert(steps.end(), {1, 89, 90, 91, 179, 180, 181, 270, 359, 360});
        for (int32_t s : steps) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " step " + std::to_string(s));
            SlotSurface(kScreen)->pixels = screen;
            HoldKernelsTo(KernelWidth::Portable);
            recipe(s, 0, false);
            const std::vector<uint8_t> want = SlotSurface(kScreen)->pixels;
            for (KernelWidth width : widths) {
                const auto held = kernels.Hold(width);
                SlotSurface(kScreen)->pixels = screen;
                Draw(kind, s);
                ASSERT_TRUE(want == SlotSurface(kScreen)->pixels) << KernelWidthName(width);
            }
        }
    }
    kernels.Expect();
}

TEST_F(RunnerTest, EveryKindThroughTheSwitchDrawsWhatItsTableSays) {
    const int32_t savedEffectSkip = g_settings.values[kEffectSkip];
    g_settings.values[kEffectSkip] = 0;
    // Pages, screen and work surfaces each coded apart, so that a page taken
    // for the other, a mirrored scroll or a turn the wrong way shows.
    CodePage(kOld);
    Surface* pages[] = {SlotSurface(kNew), SlotSurface(kScreen)};
    const uint32_t marks[] = {0x800000, 0x400000};
    for (int i = 0; i < 2; ++i)
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) pages[i]->SetPixel(x, y, Code(x, y) | marks[i]);
    ASSERT_EQ(CreateSlotSurface(kWork, W, H), 1);
    ASSERT_EQ(CreateSlotSurface(kWork - 1, W, H), 1);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            SlotSurface(kWork)->SetPixel(x, y, Code(x, y) | 0xC00000);
            SlotSurface(kWork - 1)->SetPixel(x, y, Code(x, y) | 0x200000);
        }
    // The script's rule image dark at the top left, the system's dark at the right.
    g_transitionState.ruleImage.loaded = 1;
    ASSERT_TRUE(MakeMaskPlane(W, H, g_transitionState.rulePlane));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) g_transitionState.rulePlane.plane[y * W + x] = uint8_t((x / 4 + y / 3) % 256);
    const std::vector<int32_t> keep = {kScreen, kWork, kWork - 1};
    std::vector<std::unique_ptr<Surface>> before;
    for (int32_t slotNo : keep) {
        before.push_back(CreateSurface(W, H, SlotSurface(slotNo)->format));
        before.back()->pixels = SlotSurface(slotNo)->pixels;
    }
    const auto restore = [&] {
        for (size_t i = 0; i < keep.size(); ++i) SlotSurface(keep[i])->pixels = before[i]->pixels;
    };

    for (const auto& [kind, recipe] : KindRecipes()) {
        const KindSteps* k = FindKindSteps(kind);
        ASSERT_NE(k, nullptr) << kind;
        // A first pass a third of the way in, a later one two thirds in, and
        // for the roll one before it starts.
        std::vector<int32_t> steps = {k->range / 3 + 1, 2 * k->range / 3 + 1};
        if (kind == 46) steps.push_back(900);
        for (size_t i = 0; i < steps.size(); ++i) {
            const int32_t s = steps[i];
            const bool first = i == 0;
            SCOPED_TRACE("kind " + std::to_string(kind) + " step " + std::to_string(s));
            // Four milliseconds a step; the pass 1 ms after step s begins.
            const uint32_t duration = uint32_t(4 * k->range), elapsed = uint32_t(4 * s + 1);
            const int32_t p255 = int32_t(std::trunc(double(elapsed) / double(duration) * 255.0));
            TransitionState& t = g_transitionState;
            t.active = 1;
            t.kind = kind;
            t.step = first ? 0 : 1;
            t.startTime = kStart;
            t.duration = duration;
            clock_.Set(kStart + elapsed);
            restore();
            SeedRandom(7);
            RunTransition();
            ASSERT_TRUE(IsTransitionActive());
            ASSERT_EQ(t.step, s);
            const auto drawn = CreateSurface(W, H, SlotSurface(kScreen)->format);
            drawn->pixels = SlotSurface(kScreen)->pixels;
            t.active = 0;

            restore();
            SeedRandom(7);
            recipe(s, p255, first);
            const Surface& want = *SlotSurface(kScreen);
            int bad = 0;
            std::string where;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    if ((drawn->GetPixel(x, y) & 0xFFFFFF) != (want.GetPixel(x, y) & 0xFFFFFF) && ++bad == 1)
                        where = std::to_string(x) + "," + std::to_string(y);
            EXPECT_EQ(bad, 0) << "pixels that differ; the first at " << where;
        }
    }
    g_settings.values[kEffectSkip] = savedEffectSkip;
}

}  // namespace
}  // namespace hs::testing
