// Weather particles over a memory device: spawning on the fake clock, the
// ways particles leave the screen, what the weather instruction seeds, the
// sprite's alpha behind the clip mask, the picture layers and the picture
// view, the transition rule of variable 987, the clip file's bounds and the
// saved record held to range.
#include "tests/scene_fixture.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/blend.h"
#include "scene/weather.h"
#include "script/game.h"
#include "tests/support/kernel_widths.h"
#include "tools/writers/small_data_writer.h"

namespace hs::testing {
namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr int32_t kSnowSlot = 2045;

class WeatherTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        AddBackground("bgblack", {SolidFrame(800, 600, kBlack)});
        Flush();
        ASSERT_TRUE(LoadBackground("bgblack", 0, 0, 0).ok());
        // The snow sheet: white, its mask wholly opaque.
        ASSERT_EQ(CreateSlotSurface(kSnowSlot, 172, 115), 1);
        Fill(kSnowSlot, kWhite);
        MaskPlane& m = g_systemPlanes.weather[kWeatherMaskSnow];
        ASSERT_TRUE(MakeMaskPlane(172, 115, m));
        std::memset(m.plane, 255, size_t(m.width) * size_t(m.height));
        Fill(slot::kScreenImage, kBlack);
        g_weather.Reset();
    }
    void TearDown() override {
        g_weather.Reset();
        for (MaskPlane& m : g_systemPlanes.weather) m = MaskPlane{};
        SceneTest::TearDown();
    }

    // Draws the particles as they stand once through whole rectangles and
    // then the ordinary way with the kernels held to each width this
    // processor runs, over the same screen of noise, and holds every pixel of
    // each of the others to the first.
    // What the kernels drew at each width counts in kernels_.
    void ExpectTheWholeRectanglesPicture(std::mt19937& rng, const std::string& label) {
        LetKernelsGo letGo;
        for (uint32_t& at : g_weather.lastSpawn) at = clock_.NowMs();
        Surface& screen = *SlotSurface(slot::kScreenImage);
        for (int32_t y = 0; y < screen.height; ++y)
            for (int32_t x = 0; x < screen.width; ++x) screen.SetPixel(x, y, rng() & 0xFFFFFF);
        const std::vector<uint8_t> before = screen.pixels;
        std::vector<WeatherParticle> kept;
        for (int d = 0; d < kWeatherDepthCount; ++d)
            kept.insert(kept.end(), std::begin(g_weather.particles[d]), std::end(g_weather.particles[d]));
        DrawWeatherThroughWholeRectangles(true);
        HoldKernelsTo(KernelWidth::Portable);
        SeedRandom(5);
        ASSERT_EQ(UpdateWeather(0), 1);
        const std::vector<uint8_t> whole = screen.pixels;
        EXPECT_NE(whole, before) << label << ": nothing drawn";
        DrawWeatherThroughWholeRectangles(false);
        for (KernelWidth width : KernelWidthsOfThisProcessor()) {
            const auto held = kernels_.Hold(width);
            screen.pixels = before;
            for (int d = 0; d < kWeatherDepthCount; ++d)
                std::copy_n(kept.begin() + d * kWeatherParticlesPerDepth, kWeatherParticlesPerDepth,
                            std::begin(g_weather.particles[d]));
            SeedRandom(5);
            ASSERT_EQ(UpdateWeather(0), 1);
            for (int32_t y = 0; y < screen.height; ++y)
                for (int32_t x = 0; x < screen.width; ++x)
                    ASSERT_EQ(screen.GetPixel(x, y),
                              LoadPixel(screen.format, whole.data() + size_t(y) * size_t(screen.pitch) + size_t(x) * 4))
                        << label << ", " << KernelWidthName(width) << " kernels, at " << x << "," << y;
        }
    }

    // The particles' narrow pixels go through the sprite blender's vector
    // lanes at each width held.
    KernelWidthsDrawn kernels_{{VectorKernel::SpritePixels}};

    // A `w` x `h` plane of occluder bytes, a third of them 0.
    static void RandomPlane(std::mt19937& rng, MaskPlane& m, int32_t w, int32_t h) {
        ASSERT_TRUE(MakeMaskPlane(w, h, m));
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) m.plane[i] = rng() % 3 == 0 ? 0 : uint8_t(rng());
    }

    // Picture layer `k` fading out through the move tween, `elapsedMs` of its
    // 1000 ms gone.
    void FadeLayerOutPartWay(int k, uint32_t elapsedMs) {
        MoveTween& t = g_sceneTweens.move;
        t.active = 1;
        t.start = clock_.NowMs();
        PictureLayer(k).moving = 1;
        PictureLayer(k).moveFade = -1;
        PictureLayer(k).fadeDuration = 1000;
        clock_.Advance(elapsedMs);
    }

    // Sprite overlay `k` shown at (x, y) from its layer, over a random
    // `w` x `h` occluder plane.
    static void ShowOverlay(std::mt19937& rng, int k, int32_t x, int32_t y, int32_t w, int32_t h) {
        SpriteOverlay& o = g_sceneLayers.overlays[size_t(k)];
        o.shown = 1;
        o.offsetX = x;
        o.offsetY = y;
        o.width = w;
        o.height = h;
        RandomPlane(rng, o.mask, w, h);
    }

    // Weather of `kind` on, no spawn due before the interval from now.
    void On(int32_t kind, int32_t row = 0) {
        g_weather.enabled = 1;
        g_weather.kind = kind;
        g_weather.intensityRow = row;
        g_weather.burst = 1;
        for (uint32_t& t : g_weather.lastSpawn) t = clock_.NowMs();
    }
    // One particle of depth d; a sway phase that puts it on the sway table's
    // zero at y (the sine's start).
    WeatherParticle& Put(int d, int j, int32_t x, int32_t y, int32_t speedVariant = 0) {
        WeatherParticle& p = g_weather.particles[d][j];
        p = WeatherParticle{};
        p.active = 1;
        p.x = x;
        p.y = y;
        p.speedVariant = speedVariant;
        p.swayPhase = ((kWeatherSwayPeriod - y % kWeatherSwayPeriod) % kWeatherSwayPeriod) % 240;
        return p;
    }
    int Active(int d) {
        int n = 0;
        for (const WeatherParticle& p : g_weather.particles[d]) n += p.active;
        return n;
    }
    Colour Screen(int32_t x, int32_t y) { return At(slot::kScreenImage, x, y); }
};

TEST_F(WeatherTest, SwayTablesStayWithinTheirBoundsAndMoveSmoothly) {
    const int32_t bounds[3] = {8, 6, 4};
    for (int d = 0; d < 3; ++d) {
        int32_t lo = 0, hi = 0;
        for (int32_t i = 0; i < kWeatherSwayPeriod; ++i) {
            const int32_t s = WeatherSway(d, i);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
            EXPECT_LE(std::abs(s - WeatherSway(d, i + 1)), 1) << d << " " << i;
        }
        EXPECT_EQ(hi, bounds[d]);
        EXPECT_EQ(lo, -bounds[d]);
        EXPECT_EQ(WeatherSway(d, 0), 0);
        EXPECT_EQ(WeatherSway(d, -1), WeatherSway(d, kWeatherSwayPeriod - 1));  // wraps
    }
    EXPECT_EQ(WeatherSway(3, 10), 0);  // no such depth
}

TEST_F(WeatherTest, EachDepthSpawnsOnlyOnceItsIntervalHasPassed) {
    On(1);  // intervals 150, 120, 60 ms
    clock_.Advance(60);
    UpdateWeather(0);
    EXPECT_EQ(Active(0), 0);
    EXPECT_EQ(Active(1), 0);
    EXPECT_EQ(Active(2), 0);  // strictly more than the interval
    clock_.Advance(1);
    UpdateWeather(0);
    EXPECT_EQ(Active(2), 1);
    clock_.Advance(60);  // 121
    UpdateWeather(0);
    EXPECT_EQ(Active(1), 1);
    EXPECT_EQ(Active(0), 0);
    clock_.Advance(30);  // 151
    UpdateWeather(0);
    EXPECT_EQ(Active(0), 1);
    const WeatherParticle& p = g_weather.particles[0][0];
    EXPECT_EQ(p.y, -14);
    EXPECT_LT(p.x, 800);
    EXPECT_LT(p.swayPhase, 240);
    EXPECT_LT(p.speedVariant, 3);
    EXPECT_EQ(g_weather.lastSpawn[0], clock_.NowMs());

    // Rain bursts: up to `burst` particles at once, stretched by variable 989.
    g_weather.Reset();
    On(2, 1);
    g_weather.burst = 4;
    g_scriptVariables.values[kVarRainInterval] = 1000;  // intervals 8, 4, 2 doubled
    clock_.Advance(4);
    UpdateWeather(0);
    EXPECT_EQ(Active(2), 0);
    clock_.Advance(1);
    UpdateWeather(0);
    EXPECT_EQ(Active(2), 4);
    EXPECT_EQ(Active(1), 0);
    clock_.Advance(4);
    UpdateWeather(0);
    EXPECT_EQ(Active(1), 4);
    for (const WeatherParticle& r : g_weather.particles[1])
        if (r.active) {
            EXPECT_LT(r.speedVariant, 5);
        }
}

TEST_F(WeatherTest, ParticlesLeaveWhereTheirKindSays) {
    struct Case {
        int32_t kind, x, y, steps;
        bool stays;
    };
    const Case cases[] = {
        {1, 400, 597, 1, true},     // 599
        {1, 400, 598, 1, false},    // 600 is off the bottom
        {11, 400, -12, 1, true},    // rises to -14
        {11, 400, -13, 1, false},   // -15
        {6, 400, 1197, 1, true},    // half pixels: 1199
        {6, 400, 1198, 1, false},   // 1200 is the bottom
        {7, 2, 100, 1, true},       // 16 to the left: -14 is still on
        {8, 783, 100, 1, true},     // 799
        {8, 784, 100, 1, false},    // 800
        {4, 400, 597, 0, true},     // no steps: drawn in place, even at the edge
    };
    for (const Case& c : cases) {
        g_weather.Reset();
        On(c.kind);
        WeatherParticle& p = Put(0, 0, c.x, c.y);
        UpdateWeather(c.steps);
        EXPECT_EQ(p.active != 0, c.stays) << "kind " << c.kind << " y " << c.y;
        if (c.kind == 7) {
            EXPECT_EQ(p.x, -14);
            UpdateWeather(1);
            EXPECT_EQ(p.active, 0);
        }
    }
}

TEST_F(WeatherTest, SidewaysDriftMovesOncePerUpdateAndNotWithoutSteps) {
    On(12);
    WeatherParticle& p = Put(0, 0, 100, 50);
    UpdateWeather(0);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50);
    UpdateWeather(3);
    EXPECT_EQ(p.x, 115);      // once, whatever the steps
    EXPECT_EQ(p.y, 50 + 90);  // speed 30 times 3
}

TEST_F(WeatherTest, PetalsTurnToTheirNextFrameEveryTwentyPixels) {
    On(16);  // depth 0 speed 10
    WeatherParticle& p = Put(0, 0, 500, 100);
    p.shape = 1;
    p.frame = 0;
    UpdateWeather(2);  // 20: not more than 20
    EXPECT_EQ(p.frame, 0);
    EXPECT_EQ(p.travel, 20);
    UpdateWeather(1);  // 30: frame 1, drift 62 / 1 / 3 = 20 to the left
    EXPECT_EQ(p.frame, 1);
    EXPECT_EQ(p.x, 480);
    EXPECT_EQ(p.travel, 10);
    p.frame = 9;  // the last of shape 1's ten frames wraps to 0
    p.travel = 20;
    UpdateWeather(1);
    EXPECT_EQ(p.frame, 0);
}

TEST_F(WeatherTest, TheInstructionSeedsClearsAndKeepsAsItsRulesSay) {
    SeedRandom(7);
    SetWeather(1, 0, 1);
    EXPECT_EQ(IsWeatherOn(), true);
    EXPECT_EQ(Active(0), 17);
    EXPECT_EQ(Active(1), 11);
    EXPECT_EQ(Active(2), 8);
    for (const WeatherParticle& p : g_weather.particles[0])
        if (p.active) {
            EXPECT_GE(p.y, -14);
            EXPECT_LT(p.y, 586);
        }
    // The same kind again with restart: no new seed.
    const int32_t x0 = g_weather.particles[0][0].x;
    g_weather.particles[0][0].x = 12345;
    SetWeather(1, 1, 1);
    EXPECT_EQ(g_weather.particles[0][0].x, 12345);
    EXPECT_EQ(g_weather.intensityRow, 1);
    g_weather.particles[0][0].x = x0;

    // Kind 3 to kind 5 keeps the particles; kind 5 to kind 1 clears them.
    SetWeather(3, 1, 1);
    EXPECT_EQ(Active(0), 11);
    g_weather.particles[0][0].x = 777;
    SetWeather(5, 1, 1);
    EXPECT_EQ(g_weather.particles[0][0].x, 777);
    SetWeather(1, 0, 0);
    EXPECT_EQ(Active(0) + Active(1) + Active(2), 0);

    // Large flakes and petals stop early in each depth layer.
    SetWeather(6, 0, 1);
    EXPECT_EQ(Active(0), 1);
    EXPECT_EQ(Active(1), 9);
    EXPECT_EQ(Active(2), 8);
    SetWeather(14, 0, 1);
    EXPECT_EQ(Active(0), 1);
    EXPECT_EQ(Active(1), 5);
    EXPECT_EQ(Active(2), 8);
    EXPECT_EQ(g_weather.particles[1][0].y, 500);

    // Intensities: 2 and more are the rain's burst on row 1; below 0 as 0.
    SetWeather(2, 5, 0);
    EXPECT_EQ(g_weather.intensityRow, 1);
    EXPECT_EQ(g_weather.burst, 5);
    SetWeather(2, -3, 0);
    EXPECT_EQ(g_weather.intensityRow, 0);
    SetWeather(2, 1000, 0);
    EXPECT_EQ(g_weather.burst, kWeatherParticlesPerDepth);

    // Lights: four placed from the script's variables.
    g_scriptVariables.values[944] = 300;
    g_scriptVariables.values[945] = 200;
    SetWeather(10, 0, 0);
    EXPECT_EQ(Active(0), 4);
    EXPECT_EQ(g_weather.particles[0][1].x, 300);
    EXPECT_EQ(g_weather.particles[0][1].startY, 200);

    SetWeather(0, 0, 0);
    EXPECT_FALSE(IsWeatherOn());
    EXPECT_EQ(UpdateWeather(1), 0);
}

TEST_F(WeatherTest, ASpriteDrawsAdditivelyAtItsPlace) {
    On(3);  // 28 x 28 cells
    Put(0, 0, 100, 100);
    EXPECT_EQ(UpdateWeather(0), 1);
    EXPECT_EQ(Screen(100, 100), kWhite);
    EXPECT_EQ(Screen(127, 127), kWhite);
    EXPECT_EQ(Screen(99, 100), kBlack);
    EXPECT_EQ(Screen(128, 100), kBlack);
    EXPECT_EQ(Screen(100, 128), kBlack);
}

// The sprites are drawn along their sheet's runs; the picture must be the
// one each sprite's whole rectangle gives through ClipWeatherSprite: streaks
// and a dense noisy sheet, additive and linear kinds, cut by the screen's
// edges and the clip bits, behind layers (one fading), an overlay and the
// picture view's mask.
TEST_F(WeatherTest, DrawingAlongTheSheetsRunsGivesTheWholeRectanglesPicture) {
    std::mt19937 rng(77);
    const auto sheet = [&](int32_t slotNo, int32_t w, int32_t h, int mask, bool streaks) {
        ASSERT_EQ(CreateSlotSurface(slotNo, w, h), 1);
        Surface& s = *SlotSurface(slotNo);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) s.SetPixel(x, y, rng() & 0xFFFFFF);
        MaskPlane& m = g_systemPlanes.weather[mask];
        ASSERT_TRUE(MakeMaskPlane(w, h, m));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t v = uint8_t(rng());
                // Thin slanted lines with gaps of every length between them.
                if (streaks) v = ((x * 3 + y) % 37 < 3 || (x + 2 * y) % 101 == 0) ? uint8_t(rng() | 1) : 0;
                if (!streaks && rng() % 5 == 0) v = 0;
                m.plane[size_t(y) * size_t(w) + size_t(x)] = v;
            }
    };
    sheet(2043, 4, 298, kWeatherMaskRain, true);
    sheet(2001, 450, 518, kWeatherMaskRain3, true);
    sheet(1997, 408, 1080, kWeatherMaskSakuraL, false);
    sheet(1998, 206, 540, kWeatherMaskSakuraM, true);
    sheet(1999, 106, 270, kWeatherMaskSakuraS, false);
    for (int k = 0; k < 3; ++k) {
        LayerRecord& l = PictureLayer(k);
        l.visible = 1;
        RandomPlane(rng, l.mask, 260, 400);
        l.srcRect = Rect{10, 20, 250, 380};
        l.dstRect = Rect{-60 + 330 * k, 150 + 40 * k, 180 + 330 * k, 510 + 40 * k};
    }
    // Layer 1 fading out, part way.
    FadeLayerOutPartWay(1, 300);
    ShowOverlay(rng, 2, -90, 30, 120, 200);
    PictureView& v = g_sceneTweens.view;
    v.shown = 1;
    RandomPlane(rng, v.mask, 300, 200);
    v.srcRect = Rect{0, 0, 300, 200};
    v.dstRect = Rect{420, -50, 720, 150};
    // Clip bits over the background picture, a third of them set.
    g_weather.clipWidth = 800;
    g_weather.clipHeight = 600;
    g_weather.clipStride = 100;
    g_weather.clipBits.reset(new uint8_t[100 * 600]);
    for (int i = 0; i < 100 * 600; ++i) g_weather.clipBits[i] = uint8_t(rng() & rng());

    for (const int32_t kind : {2, 12, 13, 14, 16}) {
        SetWeather(kind, 70, 0);
        for (int d = 0; d < kWeatherDepthCount; ++d)
            for (WeatherParticle& p : g_weather.particles[d]) {
                p = WeatherParticle{};
                p.active = 1;
                p.x = int32_t(rng() % 1200) - 250;
                p.y = int32_t(rng() % 900) - 300;
                p.shape = int32_t(rng() % kPetalShapeCount);
                p.swayPhase = int32_t(rng() % 240);
                p.frame = int32_t(rng() % 6);
            }
        ASSERT_NO_FATAL_FAILURE(ExpectTheWholeRectanglesPicture(rng, "kind " + std::to_string(kind)));
    }
    kernels_.Expect();
}

// The slanted rain's sheets are thin streaks far apart: their sprites are
// blended pixel by pixel and band by band down the screen, with dense patches
// among them going through the row kernels. Every way a sprite can be cut
// must still give each sprite's whole rectangle's picture: at the screen's
// edges and a clip area's, through clip bits, across band edges, behind
// occluders that overlap one another and end inside sprites (one fading), a
// picture view with and without a mask, during a transition's fade, and with
// zero alphas inside the runs.
TEST_F(WeatherTest, SlantedStreaksDrawnInPlaceGiveTheWholeRectanglesPicture) {
    std::mt19937 rng(4242);
    ASSERT_EQ(CreateSlotSurface(2001, 450, 518), 1);
    Surface& sheet = *SlotSurface(2001);
    for (int32_t y = 0; y < sheet.height; ++y)
        for (int32_t x = 0; x < sheet.width; ++x) sheet.SetPixel(x, y, rng() & 0xFFFFFF);
    MaskPlane& m = g_systemPlanes.weather[kWeatherMaskRain3];
    ASSERT_TRUE(MakeMaskPlane(450, 518, m));
    std::memset(m.plane, 0, size_t(450) * 518);
    for (int32_t cell = 0; cell < 6; ++cell) {
        const int32_t left = 150 * (cell % 3), top = 259 * (cell / 3);
        // Three lines two pixels wide, slanting a pixel every three rows (a
        // zero now and then inside them), a lone pixel column at the cell's
        // left edge and one at its right, and a dense patch wide enough for
        // the row kernels, its rows crossing band edges.
        for (int32_t line = 0; line < 3; ++line)
            for (int32_t i = 0; i < 200; ++i) {
                const int32_t y = top + 10 + 20 * line + i, x = left + 20 + 45 * line + i / 3;
                if (y >= top + 259) break;
                m.plane[size_t(y) * 450 + size_t(x)] = rng() % 9 == 0 ? 0 : uint8_t(rng() | 1);
                m.plane[size_t(y) * 450 + size_t(x) + 1] = uint8_t(rng() | 1);
            }
        for (int32_t y = top; y < top + 259; y += 2) {
            m.plane[size_t(y) * 450 + size_t(left)] = uint8_t(rng() | 1);
            m.plane[size_t(y) * 450 + size_t(left) + 149] = uint8_t(rng() | 1);
        }
        for (int32_t y = top + 60; y < top + 140; ++y)
            for (int32_t x = left + 100; x < left + 130; ++x) m.plane[size_t(y) * 450 + size_t(x)] = uint8_t(rng());
    }
    // Two layers overlapping each other, the second fading out part way; an
    // overlay over both.
    for (int k = 0; k < 2; ++k) {
        LayerRecord& l = PictureLayer(k);
        l.visible = 1;
        RandomPlane(rng, l.mask, 300, 420);
        l.srcRect = Rect{0, 0, 300, 420};
        l.dstRect = Rect{150 + 170 * k, 97 + 60 * k, 450 + 170 * k, 517 + 60 * k};
    }
    FadeLayerOutPartWay(1, 400);
    ShowOverlay(rng, 0, 120, 61, 210, 133);

    struct Case {
        const char* name;
        int32_t kind;
        bool clipBits;     // a third of the clip's bits set
        bool smallClip;    // the background moved right and down, a clip smaller than the screen
        int viewMask;      // 0 no picture view, 1 one with a mask, 2 one without
        bool transition;   // drawn during a cross-fade, faded in by variable 987
        bool corners;      // the sprites gathered over the last bytes of the layers' planes and the clip's
    };
    const Case cases[] = {
        {"plain", 12, false, false, 0, false, false},
        {"leftward", 13, false, false, 0, false, false},
        {"clip bits", 12, true, false, 1, false, false},
        {"small clip", 13, true, true, 0, false, false},
        {"view without a mask", 12, false, false, 2, false, false},
        {"fading in", 12, true, false, 1, true, false},
        {"fading in, small clip", 13, false, true, 2, true, false},
        {"planes' last bytes", 12, true, false, 0, false, true},
        {"planes' last bytes, small clip", 13, true, true, 0, false, true},
    };
    // The bottom right corners of the two layers (their planes end there)
    // and of the screen; under the small clip, the clip's own.
    const int32_t corners[2][3][2] = {{{449, 516}, {619, 576}, {799, 599}}, {{449, 516}, {619, 576}, {566, 432}}};
    for (const Case& c : cases) {
        g_weather.clipBits.reset();
        g_weather.clipWidth = g_weather.clipHeight = g_weather.clipStride = 0;
        Layer(0).dstRect = Rect{0, 0, 800, 600};
        if (c.clipBits) {
            const int32_t w = c.smallClip ? 530 : 800, h = c.smallClip ? 410 : 600;
            g_weather.clipWidth = w;
            g_weather.clipHeight = h;
            g_weather.clipStride = (w + 7) / 8;
            const size_t bytes = size_t(g_weather.clipStride) * size_t(h);
            g_weather.clipBits.reset(new uint8_t[bytes]);
            for (size_t i = 0; i < bytes; ++i) g_weather.clipBits[i] = uint8_t(rng() & rng());
        }
        if (c.smallClip) Layer(0).dstRect = Rect{37, 23, 837, 623};
        PictureView& v = g_sceneTweens.view;
        v = PictureView{};
        if (c.viewMask) {
            v.shown = 1;
            v.srcRect = Rect{0, 0, 260, 190};
            v.dstRect = Rect{500, 300, 760, 490};
            if (c.viewMask == 1) RandomPlane(rng, v.mask, 260, 190);
        }
        g_transitionState.Reset();
        g_scriptVariables.values[kVarWeatherTransition] = 0;
        if (c.transition) {
            g_scriptVariables.values[kVarWeatherTransition] = 1;
            StartTransition(25, 1000);
            ASSERT_TRUE(IsTransitionActive()) << c.name;
            clock_.Advance(300);
        }
        SetWeather(c.kind, 70, 0);
        for (int d = 0; d < kWeatherDepthCount; ++d)
            for (WeatherParticle& p : g_weather.particles[d]) {
                p = WeatherParticle{};
                p.active = 1;
                p.x = int32_t(rng() % 1100) - 200;
                p.y = int32_t(rng() % 900) - 300;
                p.swayPhase = int32_t(rng() % 240);
                if (c.corners) {
                    const int32_t* corner = corners[c.smallClip][rng() % 3];
                    p.x = corner[0] - int32_t(rng() % 150);
                    p.y = corner[1] - int32_t(rng() % 259);
                }
            }
        ASSERT_NO_FATAL_FAILURE(ExpectTheWholeRectanglesPicture(rng, c.name));
    }
    kernels_.Expect();
}

TEST_F(WeatherTest, PictureLayersHideTheWeatherUnlessTheyAreStillFadingIn) {
    On(3);
    Put(0, 0, 100, 100);
    LayerRecord& l = PictureLayer(0);
    l.visible = 1;
    ASSERT_TRUE(MakeMaskPlane(50, 50, l.mask));
    std::memset(l.mask.plane, 255, 50 * 50);
    l.srcRect = Rect{0, 0, 50, 50};
    l.dstRect = Rect{110, 90, 160, 140};
    UpdateWeather(0);
    EXPECT_EQ(Screen(105, 110), kWhite);  // left of the layer
    EXPECT_EQ(Screen(115, 110), kBlack);  // behind it

    // Fading in with fade value 1: the layer does not hide the weather yet.
    MoveTween& t = g_sceneTweens.move;
    t.active = 1;
    t.start = clock_.NowMs();
    l.moving = 1;
    l.moveFade = 1;
    l.fadeDuration = 1000;
    clock_.Advance(500);
    Fill(slot::kScreenImage, kBlack);
    UpdateWeather(0);
    EXPECT_EQ(Screen(115, 110), kWhite);

    // Fading out, half way: the weather shows through in part.
    l.moveFade = -1;
    Fill(slot::kScreenImage, kBlack);
    UpdateWeather(0);
    const Colour c = Screen(115, 110);
    EXPECT_GT(c.r, 60);
    EXPECT_LT(c.r, 200);
}

TEST_F(WeatherTest, SpriteOverlaysAndThePictureViewHideTheWeather) {
    On(3);
    Put(0, 0, 100, 100);
    // The picture view without a mask clears the alpha over its rectangle.
    PictureView& v = g_sceneTweens.view;
    v.shown = 1;
    v.dstRect = Rect{0, 0, 114, 600};
    UpdateWeather(0);
    EXPECT_EQ(Screen(113, 110), kBlack);
    EXPECT_EQ(Screen(114, 110), kWhite);
    v.shown = 0;

    // An overlay of a visible layer, opaque over the right half of the sprite.
    LayerRecord& l = PictureLayer(2);
    l.visible = 1;
    l.dstRect = Rect{100, 100, 100, 100};
    SpriteOverlay& o = g_sceneLayers.overlays[2];
    o.shown = 1;
    o.offsetX = 14;
    o.offsetY = 0;
    o.width = 14;
    o.height = 28;
    ASSERT_TRUE(MakeMaskPlane(14, 28, o.mask));
    std::memset(o.mask.plane, 255, 14 * 28);
    Fill(slot::kScreenImage, kBlack);
    UpdateWeather(0);
    EXPECT_EQ(Screen(113, 110), kWhite);
    EXPECT_EQ(Screen(114, 110), kBlack);
}

TEST_F(WeatherTest, Variable987HidesTheWeatherOutsideTransitionsAndFadesItWithOne) {
    On(3);
    Put(0, 0, 100, 100);
    g_scriptVariables.values[kVarWeatherTransition] = 2;
    EXPECT_EQ(UpdateWeather(0), 1);
    EXPECT_EQ(Screen(110, 110), kBlack);

    // During a cross-fade of 1000 ms, a quarter through: the weather fades out
    // (about three quarters left) and blends linearly.
    StartTransition(25, 1000);
    ASSERT_TRUE(IsTransitionActive());
    clock_.Advance(250);
    UpdateWeather(0);
    const Colour out = Screen(110, 110);
    EXPECT_GT(out.r, 170);
    EXPECT_LT(out.r, 210);

    // Rule 1 fades in with the transition.
    g_scriptVariables.values[kVarWeatherTransition] = 1;
    Fill(slot::kScreenImage, kBlack);
    UpdateWeather(0);
    const Colour in = Screen(110, 110);
    EXPECT_GT(in.r, 45);
    EXPECT_LT(in.r, 85);
}

TEST_F(WeatherTest, AStepCountTheRunnerOutrunsNeverWrapsTheFade) {
    On(3);
    Put(0, 0, 100, 100);
    g_scriptVariables.values[kVarWeatherTransition] = 1;
    StartTransition(46, 1000);
    ASSERT_TRUE(IsTransitionActive());
    int32_t last = -1;
    for (int i = 0; i < 9; ++i) {
        clock_.Advance(100);
        Fill(slot::kScreenImage, kBlack);
        UpdateWeather(0);
        const int32_t r = Screen(110, 110).r;
        EXPECT_GE(r, last) << i;  // rises with the transition, never falls back
        last = r;
    }
    EXPECT_GT(last, 200);
}

// A clip file laid into the picture archive.
std::vector<uint8_t> ClipFile(uint32_t w, uint32_t h, const std::vector<uint8_t>& bits) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildPackedFile(w, h, bits, &out, &error)) << error;
    return out;
}

TEST_F(WeatherTest, TheClipMaskKeepsWeatherOutWhereItsBitsAreSet) {
    // 800 x 600, the left 400 pixels set.
    std::vector<uint8_t> bits(100 * 600, 0);
    for (int y = 0; y < 600; ++y) std::memset(&bits[size_t(y) * 100], 0xFF, 50);
    Add("CHIP.ARC", "room.fil", ClipFile(800, 600, bits));
    Flush();
    ASSERT_EQ(LoadWeatherFilter("room", "CHIP.ARC"), 1);
    EXPECT_STREQ(g_weather.clipName, "room");
    EXPECT_EQ(g_weather.clipStride, 100);
    On(3);
    Put(0, 0, 390, 100);
    UpdateWeather(0);
    EXPECT_EQ(Screen(399, 110), kBlack);
    EXPECT_EQ(Screen(400, 110), kWhite);

    // Under a zoom of the background the screen's bits are read: twice as
    // large, seen from (0, 0), the clip's edge lies at screen x 800.
    Layer(0).zoomed = 1;
    RebuildWeatherClipUnderZoom(Rect{0, 0, 400, 300});
    Fill(slot::kScreenImage, kBlack);
    UpdateWeather(0);
    EXPECT_EQ(Screen(410, 110), kBlack);
    Layer(0).zoomed = 0;

    FreeWeatherClip();
    EXPECT_EQ(g_weather.clipName[0], '\0');
    EXPECT_EQ(g_weather.clipWidth, 0);
    Fill(slot::kScreenImage, kBlack);
    UpdateWeather(0);
    EXPECT_EQ(Screen(395, 110), kWhite);
}

TEST_F(WeatherTest, AClipSmallerThanTheScreenBoundsTheWeatherToItself) {
    Add("CHIP.ARC", "small.fil", ClipFile(200, 100, std::vector<uint8_t>(25 * 100, 0)));
    Flush();
    ASSERT_EQ(LoadWeatherFilter("small", "CHIP.ARC"), 1);
    On(3);
    Put(0, 0, 186, 90);  // straddles the clip's corner
    Put(0, 1, 400, 300);  // wholly outside it
    UpdateWeather(0);
    EXPECT_EQ(Screen(190, 95), kWhite);
    EXPECT_EQ(Screen(200, 95), kBlack);
    EXPECT_EQ(Screen(190, 100), kBlack);
    EXPECT_EQ(Screen(410, 310), kBlack);
}

TEST_F(WeatherTest, DamagedClipFilesAreRefusedWithNothingLoaded) {
    std::vector<uint8_t> good = ClipFile(16, 4, std::vector<uint8_t>(8, 0xAA));
    std::vector<uint8_t> huge = good;
    huge[0] = 0xFF, huge[1] = 0xFF, huge[2] = 0xFF, huge[3] = 0x7F;  // width past any picture
    std::vector<uint8_t> tall = good;
    tall[4] = 0x00, tall[5] = 0x10;  // 4096 rows from a body of a few bytes
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size()) - 2);
    std::vector<uint8_t> stub(good.begin(), good.begin() + 6);
    Add("CHIP.ARC", "good.fil", good);
    Add("CHIP.ARC", "huge.fil", huge);
    Add("CHIP.ARC", "tall.fil", tall);
    Add("CHIP.ARC", "cut.fil", cut);
    Add("CHIP.ARC", "stub.fil", stub);
    Flush();
    for (const char* name : {"huge", "tall", "cut", "stub", "none", "a_name_too_long"}) {
        ASSERT_EQ(LoadWeatherFilter("good", "CHIP.ARC"), 1);
        EXPECT_EQ(LoadWeatherFilter(name, "CHIP.ARC"), 0) << name;
        EXPECT_FALSE(g_weather.clipBits) << name;  // the old clip went too
        EXPECT_EQ(g_weather.clipName[0], '\0') << name;
        EXPECT_EQ(g_weather.clipWidth, 0) << name;
    }
}

TEST_F(WeatherTest, TheSavedRecordRoundTripsAndIsHeldToRange) {
    SeedRandom(3);
    SetWeather(15, 1, 1);
    std::strcpy(g_weather.clipName, "room");
    g_weather.lastSpawn[1] = 4321;
    ByteWriter out;
    WriteRecord(out, g_weather);
    ASSERT_EQ(out.size(), SyncedSize<WeatherState>());
    WeatherState back;
    ByteReader in(out.buffer());
    ASSERT_TRUE(ReadRecord(in, back));
    EXPECT_EQ(back.kind, 15);
    EXPECT_EQ(back.enabled, 1);
    EXPECT_EQ(back.lastSpawn[1], 4321u);
    EXPECT_STREQ(back.clipName, "room");
    for (int d = 0; d < 3; ++d)
        for (int j = 0; j < kWeatherParticlesPerDepth; ++j) {
            EXPECT_EQ(back.particles[d][j].x, g_weather.particles[d][j].x);
            EXPECT_EQ(back.particles[d][j].shape, g_weather.particles[d][j].shape);
        }

    // Values no table holds, from a damaged save.
    std::vector<uint8_t> bytes = out.buffer();
    auto put = [&bytes](size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); };
    put(0x04, 99);                 // kind
    put(0x08, 7);                  // intensity row
    put(0x0C, -5);                 // burst
    std::memset(&bytes[0x38], 'x', 16);  // an unterminated name
    put(0x48 + 0, 40);             // shape
    put(0x48 + 4, 1000);           // frame
    put(0x48 + 12, -9);            // sway phase
    put(0x48 + 24, INT32_MIN);     // x
    ByteReader damaged(bytes);
    ASSERT_TRUE(ReadRecord(damaged, back));
    EXPECT_EQ(back.kind, 0);
    EXPECT_EQ(back.enabled, 0);
    EXPECT_EQ(back.intensityRow, 1);
    EXPECT_EQ(back.burst, 0);
    EXPECT_EQ(back.clipName[15], '\0');
    EXPECT_EQ(back.particles[0][0].shape, 5);
    EXPECT_EQ(back.particles[0][0].frame, 5);  // shape 5 has six frames
    EXPECT_EQ(back.particles[0][0].swayPhase, 0);
    EXPECT_GT(back.particles[0][0].x, -100000);

    // Too short: refused, the record untouched.
    ByteReader shortIn(bytes.data(), bytes.size() - 1);
    back.kind = 4;
    EXPECT_FALSE(ReadRecord(shortIn, back));
    EXPECT_EQ(back.kind, 4);
}

TEST_F(WeatherTest, ThePauseShiftsTheSpawnTimesButNotTheSums) {
    On(1);
    g_weather.lastSpawn[0] = 1000;
    ShiftWeatherSpawnTimes(500);
    EXPECT_EQ(g_weather.lastSpawn[0], 1500u);
    On(9);
    g_weather.lastSpawn[0] = 300;
    ShiftWeatherSpawnTimes(500);
    EXPECT_EQ(g_weather.lastSpawn[0], 300u);
}

TEST_F(WeatherTest, GlaresStartAfterTheirPauseAndLiveFiveHundredTwelveSteps) {
    ASSERT_EQ(CreateSlotSurface(2007, 40, 40), 1);
    Fill(2007, kWhite);
    MaskPlane& m = g_systemPlanes.weather[kWeatherMaskSun];
    ASSERT_TRUE(MakeMaskPlane(40, 40, m));
    std::memset(m.plane, 255, 1600);
    SetWeather(9, 0, 0);
    UpdateWeather(27);  // 405 ms
    EXPECT_EQ(Active(0), 0);
    UpdateWeather(1);  // 420 ms: a glare starts and the sum returns to 0
    EXPECT_EQ(Active(0), 1);
    EXPECT_EQ(g_weather.lastSpawn[0], 0u);
    const WeatherParticle& g = g_weather.particles[0][0];
    EXPECT_EQ(g.speedVariant, 1);
    for (int i = 0; i < 27; ++i) UpdateWeather(18);  // 486 steps more: 487
    UpdateWeather(24);
    EXPECT_EQ(g.speedVariant, 511);
    EXPECT_EQ(g.active, 1);
    UpdateWeather(1);
    EXPECT_EQ(g.active, 0);
}

}  // namespace
}  // namespace hs::testing
