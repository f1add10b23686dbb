// The full-screen effects, the colour flash and the overlay picture over a
// memory device: each effect's timeline step by step, what it does to a
// screen whose every pixel is told apart, the jitter table from scripted
// draws, parameters of zero and below, and the records as saves hold them.
#include "tests/scene_fixture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/blend.h"
#include "platform/scale.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "scene/page_operations.h"
#include "scene/screen_effects.h"
#include "script/game.h"
#include "tests/support/fake_host.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

constexpr int32_t kScreen = slot::kScreenImage;
constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlack{0, 0, 0};

// Every pixel of the screen its own colour.
Colour Code(int32_t x, int32_t y) {
    return Colour{uint8_t(x), uint8_t(y), uint8_t((x >> 8) | ((y >> 8) << 4))};
}
Colour Inverted(Colour c) { return Colour{uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b)}; }

class ScreenEffectsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        g_screenEffects.Reset();
        g_messageRecord.Reset();
        SetGenerator(&generator_);
        Surface* s = SlotSurface(kScreen);
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const Colour c = Code(x, y);
                s->SetPixel(x, y, uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
            }
        coded_ = s->pixels;
        MsgPosBase[0] = 0;
        MsgPosBase[1] = 378;
        g_settings.MsgPos[0] = 0;
        g_settings.MsgPos[1] = 378;
    }
    void TearDown() override {
        SetGenerator(nullptr);
        ReleaseOverlayPicture();
        g_screenEffects.Reset();
        g_systemPlanes.fog = MaskPlane{};
        FreeSlotSurface(slot::kStartupFill);
        SceneTest::TearDown();
    }

    void CodeScreen() { SlotSurface(kScreen)->pixels = coded_; }
    // One frame of the effect over a freshly coded screen.
    void Frame(int32_t steps = 1) {
        CodeScreen();
        UpdateScreenEffect(steps);
    }
    Colour Screen(int32_t x, int32_t y) { return At(kScreen, x, y); }
    bool ScreenIsClean() {
        for (int32_t y = 0; y < 600; y += 7)
            for (int32_t x = 0; x < 800; x += 7)
                if (!(Screen(x, y) == Code(x, y))) return false;
        return true;
    }
    ScreenEffectState& effect() { return g_screenEffects.effect; }

    test::ScriptedGenerator generator_;
    std::vector<uint8_t> coded_;
};

TEST_F(ScreenEffectsTest, TheDoubleImageDriftsSidewaysAndCountsACycleEvery400Steps) {
    // Speeds (2, 0), periods (800, 600): only the horizontal offset moves.
    StartScreenEffect(1, 2, 2, 0, 0, 800, 600);
    for (int i = 0; i < 100; ++i) Frame();
    Frame();  // counter 100: ox = 800 - 200 = 600, oy = 0
    EXPECT_EQ(Screen(50, 10), Code(650, 10)) << "the shifted copy";
    EXPECT_EQ(Screen(300, 20), Code(300, 20)) << "past the copy the screen stays";
    EXPECT_EQ(Screen(700, 599), BlendColour(Code(700, 599), Code(100, 599), 128)) << "the copy again at half";
    // Two cycles of 400 steps, then the effect is over.
    while (effect().counter < 799) Frame();
    EXPECT_EQ(effect().type, 1);
    EXPECT_EQ(effect().repeat, 1);
    Frame();
    EXPECT_EQ(effect().type, 0);
}

TEST_F(ScreenEffectsTest, ZeroSpeedsOrPeriodsAndNegativeOnesNeitherDivideByZeroNorWriteOutside) {
    for (auto [a, b, c, d] : {std::array{0, 0, 0, 0}, std::array{5, 0, 0, 600}, std::array{0, 3, 800, 0},
                              std::array{-7, -3, 800, -600}, std::array{32767, 32767, -32768, -32768},
                              std::array{-32768, 1, 32767, 1}}) {
        StartScreenEffect(1, 1, a, b, 0, c, d);
        for (int i = 0; i < 50 && effect().type == 1; ++i) Frame(8);
    }
    SUCCEED();
}

TEST_F(ScreenEffectsTest, ARowWaveGrowsToItsStrengthRunsItsPhaseOutThenShrinksAndEnds) {
    StartScreenEffect(2, 1, 40, 0, 0, 0, 0);
    const int32_t grow[] = {8, 16, 24, 32, 40, 40};
    for (int32_t amplitude : grow) {
        Frame();
        EXPECT_EQ(effect().amplitude, amplitude);
    }
    EXPECT_FALSE(ScreenIsClean()) << "the rows are waved";
    while (effect().repeat != 0) Frame();
    EXPECT_EQ(effect().counter, 600) << "one cycle is a phase of 600";
    for (int32_t amplitude : {32, 24, 16, 8}) {
        Frame();
        EXPECT_EQ(effect().amplitude, amplitude);
        EXPECT_EQ(effect().type, 2);
    }
    Frame();
    EXPECT_EQ(effect().type, 0);
    EXPECT_EQ(effect().amplitude, 0);

    // Columns run their cycle out at a phase of 800; an endless wave never does.
    StartScreenEffect(3, 2, 16, 0, 0, 0, 0);
    while (effect().repeat != 0) Frame(8);
    EXPECT_EQ(effect().counter, 1600);
    StartScreenEffect(2, -1, 16, 0, 0, 0, 0);
    for (int i = 0; i < 400; ++i) Frame(8);
    EXPECT_EQ(effect().type, 2);
    EXPECT_EQ(effect().amplitude, 16);
}

TEST_F(ScreenEffectsTest, TheInvertingFlashAlternatesEveryFourStepsAndEndsAfterItsCount) {
    StartScreenEffect(4, 3, 0, 0, 0, 0, 0);
    const bool inverted[] = {true, true, true, true, false, false, false, false, true, true, true, true};
    for (bool inv : inverted) {
        ASSERT_EQ(effect().type, 4);
        Frame();
        EXPECT_EQ(Screen(123, 456), inv ? Inverted(Code(123, 456)) : Code(123, 456));
    }
    EXPECT_EQ(effect().type, 0);

    // Endless: inverted and plain by turns for ever.
    StartScreenEffect(4, -1, 0, 0, 0, 0, 0);
    for (int period = 0; period < 6; ++period) {
        for (int i = 0; i < 4; ++i) Frame();
        EXPECT_EQ(Screen(7, 7), period % 2 == 0 ? Inverted(Code(7, 7)) : Code(7, 7)) << period;
    }
    EXPECT_EQ(effect().type, 4);
}

TEST_F(ScreenEffectsTest, TheJitterTableTakesOneEntryPerStrideFromTheGenerator) {
    // Density 256: a stride of 1, every entry drawn in turn (index draw, then value).
    for (int i = 0; i < 256; ++i) {
        generator_.script.push_back(1000 + i);  // 1000 + i mod 1 = 0: the entry itself
        generator_.script.push_back(i * 3);
    }
    StartScreenEffect(5, 1, 256, 0, 0, 0, 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(effect().jitterTable[i], (i * 3) % 255) << i;

    // Density 1: one entry somewhere in the whole table; 300 counts as 256.
    generator_.script = {300, 254 + 255};
    StartScreenEffect(5, 1, 1, 0, 0, 0, 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(effect().jitterTable[i], i == 300 % 256 ? 254 : 0) << i;
    generator_.script.clear();
    StartScreenEffect(5, 1, 300, 0, 0, 0, 0);
    EXPECT_EQ(effect().paramA, 256);

    // Density 3: a stride of 85 whose last stride would reach past the table.
    generator_.script = {84, 1, 84, 2, 84, 3, 84, 4};
    StartScreenEffect(5, 1, 3, 0, 0, 0, 0);
    EXPECT_EQ(effect().jitterTable[84], 1);
    EXPECT_EQ(effect().jitterTable[169], 2);
    EXPECT_EQ(effect().jitterTable[254], 3);
    EXPECT_EQ(effect().jitterTable[255], 4) << "index 255 + 84 is held to the last entry";

    // No density, or one below zero: an empty table and no draws taken.
    for (int32_t density : {0, -1, -300}) {
        generator_.script = {77};
        StartScreenEffect(5, 1, density, 0, 0, 0, 0);
        for (int32_t v : effect().jitterTable) ASSERT_EQ(v, 0);
        EXPECT_EQ(generator_.script.size(), 1u) << density;
    }
}

TEST_F(ScreenEffectsTest, RowJitterUsesItsTableAndASingleJitterEndsAtOnce) {
    // A single jitter at strength 128: every row moves by draw % 128 - 64.
    StartScreenEffect(5, -2, 0, 0, 0, 0, 0);
    generator_.script.push_back(64 + 10);  // row 0 moves right by 10
    for (int y = 1; y < 600; ++y) generator_.script.push_back(64);
    Frame();
    EXPECT_EQ(Screen(110, 0), Code(100, 0));
    EXPECT_EQ(Screen(110, 1), Code(110, 1));
    EXPECT_EQ(effect().type, 0);

    // A counted jitter: the entry under the counter, a cycle of 255 steps.
    generator_.script.clear();
    StartScreenEffect(5, 2, 0, 0, 0, 0, 0);  // an empty table: nothing moves
    for (int i = 0; i < 254; ++i) {
        Frame();
        ASSERT_TRUE(ScreenIsClean());
    }
    EXPECT_EQ(effect().repeat, 2);
    Frame();
    EXPECT_EQ(effect().repeat, 1);
    EXPECT_EQ(effect().counter, 0);
    for (int i = 0; i < 255; ++i) Frame();
    EXPECT_EQ(effect().type, 0);
}

TEST_F(ScreenEffectsTest, TheShakeStretchesAPieceOfTheScreenAndEndsWithoutDrawing) {
    StartScreenEffect(6, 1, 0, 0, 0, 0, 0);
    g_messageRecord.clearRequest = 0;
    Frame();  // counter 1: offsets (-4, -4), the piece (0, 0, 796, 596)
    EXPECT_EQ(Screen(0, 0), Code(0, 0));
    EXPECT_FALSE(ScreenIsClean());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(effect().type, 6);
    Frame();  // past step 11: the count is used up, nothing drawn
    EXPECT_EQ(effect().type, 0);
    EXPECT_TRUE(ScreenIsClean());
    EXPECT_EQ(g_messageState.clearRequest, 1);

    // A strength that takes the piece off the screen draws nothing at all.
    StartScreenEffect(6, -1, 0, 0, 0, 30000, 30000);
    for (int i = 0; i < 24; ++i) {
        Frame();
        EXPECT_TRUE(ScreenIsClean()) << effect().counter;
    }
}

// Every step of the shake's cycle, at strengths that tell each entry of
// both tables apart (x twice, y three times): the screen shows the piece
// the step's offsets cut from the clean screen, stretched over all of it.
TEST_F(ScreenEffectsTest, EachStepOfTheShakeShowsThePieceItsOffsetsCut) {
    constexpr int32_t kY[12] = {-2, -4, -1, 2, 4, 1, -2, -4, -1, 2, 4, 1};
    constexpr int32_t kX[12] = {-2, -4, -1, 2, 4, 1, 2, 4, 1, -2, -4, -1};
    CodeScreen();
    const Surface clean = *SlotSurface(kScreen);
    StartScreenEffect(6, -1, 0, 0, 0, 1, 2);
    // A round by one step a frame (counters 1 to 11, then 0: the endless
    // shake wraps without ending), then frames of five steps (5, 10, 0, ...).
    for (int32_t steps : {1, 5}) {
        int32_t counter = 0;
        for (int frame = 0; frame < 12; ++frame) {
            counter += steps;
            if (counter > 11) counter = 0;
            Frame(steps);
            ASSERT_EQ(effect().type, 6);
            ASSERT_EQ(effect().counter, counter);
            const int32_t dx = kX[counter] * 2, dy = kY[counter] * 3;
            const Rect piece{std::max(dx, 0), std::max(dy, 0), std::min(dx + 800, 800), std::min(dy + 600, 600)};
            Surface want = clean;
            ASSERT_EQ(ScaleBlit(piece, &want, const_cast<Surface*>(&clean), Rect{0, 0, 800, 600}, nullptr, nullptr, 0, 0),
                      1);
            EXPECT_TRUE(SlotSurface(kScreen)->pixels == want.pixels)
                << "step " << counter << ": offsets (" << dx << ", " << dy << ")";
        }
    }
}

TEST_F(ScreenEffectsTest, TheWindowShakeMovesTheWindowEachFrameAndPutsItBackExactly) {
    StartScreenEffect(7, 1, 0, 0, 0, 0, 0);
    generator_.script = {20, 5};  // (20 % 32 - 16, 5 % 32 - 16)
    Frame();
    EXPECT_EQ(g_settings.MsgPos[0], 4);
    EXPECT_EQ(g_settings.MsgPos[1], 378 - 11);
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(effect().type, 7);
    Frame();
    EXPECT_EQ(effect().type, 0);
    EXPECT_EQ(g_settings.MsgPos[0], 0);
    EXPECT_EQ(g_settings.MsgPos[1], 378);

    // A new effect, or one stopped where it is, puts a shaken window back too.
    StartScreenEffect(7, -1, 0, 0, 0, 0, 0);
    Frame();
    StopScreenEffect();
    EXPECT_EQ(g_settings.MsgPos[1], 378);
}

TEST_F(ScreenEffectsTest, TheHazeGrowsWhileItDiffersFromItsStrengthAndShrinksAsLongAgain) {
    ASSERT_EQ(CreateSlotSurface(slot::kStartupFill, 800, 600), 1);
    FillSlot(slot::kStartupFill, 0x402000);
    ASSERT_TRUE(MakeMaskPlane(800, 600, g_systemPlanes.fog));
    std::fill(g_systemPlanes.fog.plane, g_systemPlanes.fog.plane + 800 * 600, uint8_t(255));

    // A strength the growth meets: it stops there.
    StartScreenEffect(8, 1, 40, 40, 0, 0, 0);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(effect().amplitude, 40);
    Frame();
    EXPECT_EQ(effect().amplitude, 40);
    EXPECT_FALSE(ScreenIsClean());

    // One it steps over: the growth goes on through the whole cycle.
    StartScreenEffect(8, 1, 20, 20, 0, 0, 0);
    int frames = 0;
    while (effect().repeat != 0) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 150);
    EXPECT_EQ(effect().amplitude, 1200);
    while (effect().type != 0) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 300);

    // Without a fog mask that covers the colour the haze is only waved.
    g_systemPlanes.fog = MaskPlane{};
    ASSERT_TRUE(MakeMaskPlane(10, 10, g_systemPlanes.fog));
    StartScreenEffect(8, -1, 20, 20, 0, 0, 0);
    for (int i = 0; i < 10; ++i) Frame(8);
    EXPECT_EQ(effect().type, 8);
}

// The haze made a band of rows at a time as its waves come to them draws
// what the colour added over the whole screen and then waved draws: the
// colour and the fog mask noisy, so that a row of either taken from the
// wrong place shows; with the scroll at nothing, part way, at the last row
// and wrapped past the screen's height, the waves at nothing, a line and
// strong enough that a column reads rows far below the one it draws (and
// rows far above), either way round.
TEST_F(ScreenEffectsTest, TheHazeMadeAsItsWavesComeToItDrawsWhatItMadeWholeDraws) {
    constexpr int32_t kBetween = 2003;
    std::mt19937 rng(8);
    ASSERT_EQ(CreateSlotSurface(slot::kStartupFill, 800, 600), 1);
    for (auto& b : SlotSurface(slot::kStartupFill)->pixels) b = uint8_t(rng() & 0x7F);
    ASSERT_TRUE(MakeMaskPlane(800, 600, g_systemPlanes.fog));
    std::generate(g_systemPlanes.fog.plane, g_systemPlanes.fog.plane + 800 * 600, [&] { return uint8_t(rng()); });
    ASSERT_EQ(CreateSlotSurface(kBetween, 800, 600), 1);
    for (auto& b : SlotSurface(kBetween)->pixels) b = uint8_t(rng());
    const std::vector<uint8_t> between = SlotSurface(kBetween)->pixels;
    struct Case {
        int32_t amplitude, columns, rows, phase;
    };
    for (const Case c : {Case{0, 0, 0, 0}, Case{3, 1, 1, 5}, Case{1000, 40, 24, 36}, Case{2396, 599, 799, 7},
                         Case{2403, 24, 40, 1203}, Case{-9, 30, 20, -50}, Case{-2401, 300, 300, 11}}) {
        SCOPED_TRACE("amplitude " + std::to_string(c.amplitude) + " columns " + std::to_string(c.columns));
        // Drawn whole: the colour over the screen into the scratch, then the waves.
        CodeScreen();
        SlotSurface(kBetween)->pixels = between;
        ASSERT_EQ(CreateSlotSurface(slot::kEffectScratch, 800, 600), 1);
        const int32_t scroll = ((c.amplitude >> 2) % 600 + 600) % 600;
        const uint32_t flags = kBlendMask | kBlendAdditive;
        ASSERT_EQ(BlendSurfaces(Size{800, 600}, Point{0, 0}, slot::kEffectScratch, kScreen, slot::kStartupFill,
                                Point{0, -scroll}, Point{0, -scroll}, 0, g_systemPlanes.fog.plane, flags),
                  1);
        ASSERT_EQ(BlendSurfaces(Size{800, 600}, Point{0, 0}, slot::kEffectScratch, kScreen, slot::kStartupFill,
                                Point{0, 600 - scroll}, Point{0, 600 - scroll}, 0, g_systemPlanes.fog.plane, flags),
                  1);
        ASSERT_EQ(WaveColumnsThenRows(kScreen, kBetween, slot::kEffectScratch, std::min(c.amplitude, c.columns),
                                      std::min(c.amplitude, c.rows), c.phase),
                  1);
        const std::vector<uint8_t> want = SlotSurface(kScreen)->pixels, wantBetween = SlotSurface(kBetween)->pixels;
        // The frame's scratch may be given this memory again: none of it must pass for made.
        for (auto& b : SlotSurface(slot::kEffectScratch)->pixels) b = uint8_t(rng());
        FreeSlotSurface(slot::kEffectScratch);

        // Drawn as a frame does.
        CodeScreen();
        SlotSurface(kBetween)->pixels = between;
        g_screenEffects.Reset();
        StartScreenEffect(8, -1, c.rows, c.columns, 0, 0, 0);
        effect().amplitude = c.amplitude;
        effect().counter = c.phase;
        UpdateScreenEffect(1);
        EXPECT_TRUE(want == SlotSurface(kScreen)->pixels);
        EXPECT_TRUE(wantBetween == SlotSurface(kBetween)->pixels);
    }
}

TEST_F(ScreenEffectsTest, AFlashPeaksHalfWayThroughItsPeriodAndPulsesForEver) {
    Fill(kScreen, kBlack);
    StartFlash(3, 200, 0, 0x0000FF, true);  // 300 ms, red
    std::vector<int32_t> alphas;
    for (int i = 0; i < 41; ++i) {
        UpdateScreenEffect(1);
        alphas.push_back(g_screenEffects.flash.alpha);
    }
    EXPECT_EQ(alphas[9], 200) << "at 150 ms";
    EXPECT_EQ(alphas[19], 0) << "at 300 ms";
    EXPECT_EQ(alphas[20], 20) << "at 315 ms, the next pulse";
    EXPECT_EQ(alphas[29], 200) << "at 450 ms";
    EXPECT_EQ(alphas[39], 0) << "at 600 ms";
    // Each frame shows the alpha the one before computed.
    Fill(kScreen, kBlack);
    UpdateScreenEffect(1);
    EXPECT_EQ(At(kScreen, 5, 5), BlendColour(kBlack, kRed, uint32_t(alphas[40])));
    EXPECT_EQ(g_screenEffects.flash.active, 1);

    // Added rather than blended: saturating.
    StartFlash(3, 255, 1, 0x0000FF, true);
    for (int i = 0; i < 10; ++i) UpdateScreenEffect(1);
    Fill(kScreen, Colour{200, 10, 0});
    UpdateScreenEffect(1);
    EXPECT_EQ(At(kScreen, 5, 5), (Colour{255, 10, 0}));
}

TEST_F(ScreenEffectsTest, FlashesOfNoPeriodOrSkippedOrEndedDrawNothing) {
    Fill(kScreen, kBlack);
    StartFlash(0, 255, 0, 0x0000FF, true);
    for (int i = 0; i < 5; ++i) UpdateScreenEffect(8);
    EXPECT_EQ(g_screenEffects.flash.alpha, 0) << "a counter of no length stands";
    EXPECT_EQ(At(kScreen, 5, 5), kBlack);

    StartFlash(3, 255, 0, 0x0000FF, true);
    for (int i = 0; i < 10; ++i) UpdateScreenEffect(1);
    // A new period and colour for the running flash; its pulse goes on.
    UpdateFlash(6, 100, 0, 0x00FF00);
    EXPECT_EQ(g_screenEffects.flashCounter.duration, 600u);
    EXPECT_EQ(g_screenEffects.flashCounter.position, 150u);
    EndFlash();
    EXPECT_EQ(g_screenEffects.flash.active, 0);
    EXPECT_EQ(g_screenEffects.flashCounter.running, 0);
    UpdateFlash(3, 255, 0, 0x0000FF);
    EXPECT_EQ(g_screenEffects.flash.periodTenths, 6) << "an ended flash is not updated";
    Fill(kScreen, kBlack);
    UpdateScreenEffect(1);
    EXPECT_EQ(At(kScreen, 5, 5), kBlack);

    // Not switched on while skipping effects, though its values are taken.
    StartFlash(3, 255, 0, 0x0000FF, false);
    EXPECT_EQ(g_screenEffects.flash.active, 0);
    EXPECT_EQ(g_screenEffects.flash.periodTenths, 3);
}

TEST_F(ScreenEffectsTest, AStartedEffectTakesItsOperandsAndTheWindowsOwnPlace) {
    g_settings.MsgPos[1] = 100;
    StartScreenEffect(9, 3, 1, 2, 1, 3, 4);
    EXPECT_EQ(effect().type, 0) << "no effect of that type";
    EXPECT_EQ(g_settings.MsgPos[1], 378);
    StartScreenEffect(2, 3, 1, 2, 1, 3, 4);
    EXPECT_EQ(effect().paramA, 1);
    EXPECT_EQ(effect().paramB, 2);
    EXPECT_EQ(effect().noWait, 1);
    EXPECT_EQ(effect().paramC, 3);
    EXPECT_EQ(effect().paramD, 4);
    EXPECT_TRUE(ScreenEffectRepeating());
    EXPECT_TRUE(ClickableScreenEffectRuns());
    EndScreenEffect();
    EXPECT_FALSE(IsScreenEffectRunning());
    StartScreenEffect(2, -1, 1, 2, 1, 3, 4);
    EXPECT_FALSE(ScreenEffectRepeating());
    EXPECT_FALSE(ClickableScreenEffectRuns()) << "an endless effect is not ended by a click";
}

TEST_F(ScreenEffectsTest, EffectsReadFromAnyRecordDrawOnlyWithinTheScreen) {
    ASSERT_EQ(CreateSlotSurface(slot::kStartupFill, 800, 600), 1);
    ASSERT_TRUE(MakeMaskPlane(800, 600, g_systemPlanes.fog));
    // Every kind with its words at the ends of their range, read as a save
    // would give them, then drawn for a while.
    for (int32_t type = 1; type <= kScreenEffectTypeCount; ++type)
        for (int32_t extreme : {INT32_MIN, -1, INT32_MAX}) {
            ScreenEffectState hostile;
            hostile.type = type;
            hostile.repeat = -1;
            hostile.counter = extreme;
            hostile.paramA = hostile.paramC = extreme;
            hostile.paramB = hostile.paramD = extreme / -3;
            hostile.amplitude = extreme;
            for (int32_t& v : hostile.jitterTable) v = extreme;
            ByteWriter out;
            WriteRecord(out, hostile);
            ByteReader in(out.buffer());
            ASSERT_TRUE(ReadRecord(in, effect()));
            for (int i = 0; i < 30 && IsScreenEffectRunning(); ++i) Frame(8);
        }
    SUCCEED();
}

class OverlayPictureTest : public ScreenEffectsTest {
protected:
    void AddPicture(const std::string& name, int32_t w, int32_t h, Colour c, int32_t maskW, int32_t maskH) {
        Add("CHIP.ARC", name + ".yip", Picture24({SolidFrame(w, h, c)}));
        Add("CHIP.ARC", name + ".msk", Mask8({FlatMask(maskW, maskH, 255)}));
    }
    OverlayPicture& overlay() { return g_screenEffects.overlay; }
};

TEST_F(OverlayPictureTest, AShownPictureIsLaidThroughItsMaskAndGlidesInAStraightLine) {
    AddPicture("ovl", 100, 50, kRed, 100, 50);
    Flush();
    ASSERT_EQ(ShowOverlayPicture(200, 100, "ovl"), 1);
    EXPECT_TRUE(IsOverlayPictureShown());
    EXPECT_EQ(overlay().width, 100);
    EXPECT_EQ(overlay().height, 50);
    CodeScreen();
    DrawOverlayPicture(clock_.NowMs());
    EXPECT_EQ(Screen(250, 120), kRed);
    EXPECT_EQ(Screen(199, 120), Code(199, 120));

    const uint32_t start = clock_.NowMs();
    MoveOverlayPicture(401, 100, 1000, start);
    CodeScreen();
    DrawOverlayPicture(start + 500);
    EXPECT_EQ(overlay().x, 300) << "200 + trunc(0.5 x 201)";
    EXPECT_EQ(Screen(250, 120), Code(250, 120));
    EXPECT_EQ(Screen(310, 120), kRed);
    // A pause of 400 ms moves the glide's start.
    ShiftOverlayPictureTimer(400);
    DrawOverlayPicture(start + 900);
    EXPECT_EQ(overlay().x, 300);
    DrawOverlayPicture(start + 1400);
    EXPECT_EQ(overlay().x, 401);
    EXPECT_EQ(overlay().moving, 0);

    // No glide of no length: it stands at its end at once.
    MoveOverlayPicture(0, 0, 0, start);
    DrawOverlayPicture(start);
    EXPECT_EQ(overlay().x, 0);
    EXPECT_EQ(overlay().moving, 0);

    HideOverlayPicture();
    EXPECT_FALSE(IsOverlayPictureShown());
    EXPECT_EQ(SlotSurface(2041), nullptr);
}

TEST_F(OverlayPictureTest, APictureThatCannotBeLoadedWholeShowsNothing) {
    AddPicture("ovl", 100, 50, kRed, 100, 50);
    AddPicture("wide", 100, 50, kRed, 60, 50);  // a mask narrower than the picture
    Add("CHIP.ARC", "nomask.yip", Picture24({SolidFrame(10, 10, kRed)}));
    Flush();
    const char* failed = nullptr;
    EXPECT_EQ(ShowOverlayPicture(0, 0, "absent", &failed), 0);
    EXPECT_STREQ(failed, "absent.yip");
    EXPECT_EQ(ShowOverlayPicture(0, 0, "nomask", &failed), 0);
    EXPECT_STREQ(failed, "nomask.msk");
    EXPECT_EQ(SlotSurface(2041), nullptr);
    EXPECT_EQ(ShowOverlayPicture(0, 0, "wide", &failed), 0);
    EXPECT_STREQ(failed, "wide.msk");
    EXPECT_EQ(ShowOverlayPicture(0, 0, "a_name_too_long_", &failed), 0) << "16 bytes and no room for the end";
    EXPECT_FALSE(IsOverlayPictureShown());

    // A failure after a shown picture leaves none shown.
    ASSERT_EQ(ShowOverlayPicture(0, 0, "ovl"), 1);
    EXPECT_EQ(ShowOverlayPicture(0, 0, "absent"), 0);
    EXPECT_FALSE(IsOverlayPictureShown());
    CodeScreen();
    DrawOverlayPicture(clock_.NowMs());
    EXPECT_TRUE(ScreenIsClean());
}

TEST_F(OverlayPictureTest, ASavedPictureIsLoadedAgainWhereItStood) {
    AddPicture("ovl", 100, 50, kRed, 100, 50);
    Flush();
    ASSERT_EQ(ShowOverlayPicture(30, 40, "ovl"), 1);
    MoveOverlayPicture(300, 40, 1000, clock_.NowMs());
    ByteWriter out;
    WriteRecord(out, overlay());
    ASSERT_EQ(out.size(), SyncedSize<OverlayPicture>());
    ReleaseOverlayPicture();
    overlay().Reset();

    ByteReader in(out.buffer());
    ASSERT_TRUE(ReadRecord(in, overlay()));
    EXPECT_STREQ(overlay().name, "ovl");
    EXPECT_EQ(overlay().moving, 1);
    EXPECT_FALSE(overlay().mask);
    ASSERT_EQ(ReloadOverlayPictureAfterLoad(), 1);
    EXPECT_EQ(overlay().x, 30);
    EXPECT_EQ(overlay().moving, 1);
    CodeScreen();
    DrawOverlayPicture(clock_.NowMs());
    EXPECT_EQ(Screen(35, 45), kRed);
}

TEST_F(OverlayPictureTest, ASavedPictureFarOffTheScreenDrawsNothingAndGlidesWithoutOverflow) {
    AddPicture("ovl", 100, 50, kRed, 100, 50);
    Flush();
    for (auto [x, y] : {std::array{INT32_MAX, INT32_MIN}, std::array{INT32_MIN, INT32_MAX},
                        std::array{INT32_MAX - 50, INT32_MAX - 20}}) {
        OverlayPicture saved;
        saved.shown = 1;
        std::strcpy(saved.name, "ovl");
        saved.x = x;
        saved.y = y;
        ByteWriter out;
        WriteRecord(out, saved);
        ByteReader in(out.buffer());
        ASSERT_TRUE(ReadRecord(in, overlay()));
        ASSERT_EQ(ReloadOverlayPictureAfterLoad(), 1);
        CodeScreen();
        DrawOverlayPicture(clock_.NowMs());
        EXPECT_TRUE(ScreenIsClean()) << x << ", " << y;
        // A glide across the whole range of places, seen on its way.
        const uint32_t start = clock_.NowMs();
        MoveOverlayPicture(y, x, 1000, start);
        for (uint32_t t : {1u, 333u, 999u, 1000u}) DrawOverlayPicture(start + t);
        EXPECT_EQ(overlay().x, y);
        EXPECT_EQ(overlay().moving, 0);
    }
}

TEST(ScreenEffectRecords, TheRecordsKeepTheirSizesAndComeBackFieldByField) {
    ScreenEffectState e;
    e.type = 5;
    e.repeat = -2;
    e.counter = 17;
    e.paramA = 3;
    e.paramB = -4;
    e.paramC = 5;
    e.paramD = 6;
    e.noWait = 1;
    e.amplitude = 99;
    for (int i = 0; i < kJitterTableSize; ++i) e.jitterTable[i] = i % 255;
    ByteWriter out;
    WriteRecord(out, e);
    ASSERT_EQ(out.size(), SyncedSize<ScreenEffectState>());
    EXPECT_EQ(LoadU32(out.buffer().data() + 0x20), 99u) << "the amplitude at 0x20";
    EXPECT_EQ(LoadU32(out.buffer().data() + 0x24 + 4 * 100), 100u) << "the table from 0x24";
    ScreenEffectState back;
    ByteReader in(out.buffer());
    ASSERT_TRUE(ReadRecord(in, back));
    EXPECT_EQ(back.counter, 17);
    EXPECT_EQ(back.paramB, -4);
    EXPECT_EQ(back.jitterTable[254], 254);
    EXPECT_EQ(0, std::memcmp(&back, &e, sizeof e));

    ScreenFlash f;
    f.active = 1;
    f.additive = 1;
    f.peakAlpha = 200;
    f.alpha = 77;
    f.periodTenths = 12;
    f.colour = 0x123456;
    ByteWriter fo;
    WriteRecord(fo, f);
    ASSERT_EQ(fo.size(), SyncedSize<ScreenFlash>());
    EXPECT_EQ(fo.buffer()[8], 200);
    EXPECT_EQ(LoadU32(fo.buffer().data() + 24), 0x123456u);
    ScreenFlash fb;
    ByteReader fi(fo.buffer());
    ASSERT_TRUE(ReadRecord(fi, fb));
    EXPECT_EQ(fb.peakAlpha, 200);
    EXPECT_EQ(fb.alpha, 77);
    EXPECT_EQ(fb.colour, 0x123456u);

    // A short record changes nothing.
    ScreenFlash untouched;
    ByteReader shortIn(fo.buffer().data(), 20);
    EXPECT_FALSE(ReadRecord(shortIn, untouched));
    EXPECT_EQ(untouched.alpha, 0);
}

TEST(ScreenEffectRecords, ValuesFromASaveAreHeldToWhatTheDrawingCanUse) {
    const auto readBack = [](ScreenEffectState e) {
        ByteWriter out;
        WriteRecord(out, e);
        ScreenEffectState r;
        ByteReader in(out.buffer());
        EXPECT_TRUE(ReadRecord(in, r));
        return r;
    };
    ScreenEffectState e;
    e.type = 42;
    EXPECT_EQ(readBack(e).type, 0);
    e.type = 5;
    e.counter = 1000;  // would pick an entry past the table
    e.jitterTable[3] = -9;
    e.jitterTable[4] = 100000;
    ScreenEffectState r = readBack(e);
    EXPECT_EQ(r.counter, 0);
    EXPECT_EQ(r.jitterTable[3], 0);
    EXPECT_EQ(r.jitterTable[4], 255);
    e.type = 6;
    e.counter = 12;  // past the shake's table
    EXPECT_EQ(readBack(e).counter, 0);
    e.counter = -3;
    EXPECT_EQ(readBack(e).counter, 0);
    e.type = 2;
    e.counter = INT32_MAX;  // a phase rows are added to
    EXPECT_LE(readBack(e).counter, 1 << 30);
    // Parameters from 16-bit operands stay in their range; a strength stays
    // far inside the range the waves' offsets are worked out in.
    e.paramA = INT32_MIN;
    e.paramB = 40000;
    e.paramC = INT32_MAX;
    e.paramD = -7;
    e.amplitude = INT32_MIN;
    r = readBack(e);
    EXPECT_EQ(r.paramA, -32768);
    EXPECT_EQ(r.paramB, 32767);
    EXPECT_EQ(r.paramC, 32767);
    EXPECT_EQ(r.paramD, -7);
    EXPECT_EQ(r.amplitude, -(1 << 30));
    e.amplitude = INT32_MAX;
    EXPECT_EQ(readBack(e).amplitude, 1 << 30);

    ScreenFlash f;
    f.alpha = -5;
    f.periodTenths = 100000;
    ByteWriter fo;
    WriteRecord(fo, f);
    ByteReader fi(fo.buffer());
    ASSERT_TRUE(ReadRecord(fi, f));
    EXPECT_EQ(f.alpha, 0);
    EXPECT_EQ(f.periodTenths, 255);

    OverlayPicture o;
    ByteWriter oo;
    WriteRecord(oo, o);
    std::vector<uint8_t> bytes = oo.buffer();
    std::fill(bytes.begin() + 4, bytes.begin() + 20, uint8_t('a'));  // a name without its end
    OverlayPicture ob;
    ByteReader oi(bytes);
    ASSERT_TRUE(ReadRecord(oi, ob));
    EXPECT_EQ(std::strlen(ob.name), 15u);
}

}  // namespace
}  // namespace hs::testing
