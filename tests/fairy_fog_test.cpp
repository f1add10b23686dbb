// The fairy trail and the fog over a memory device: the trail's sprites, their
// offsets, curve and poses, the cell and count checks; the fog's triangle
// oscillations, its drift drawn in four pieces, and its saved settings.
#include "tests/scene_fixture.h"

#include <cstring>

#include "platform/archive_names.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"

namespace hs::testing {
namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};

// A generator that gives 0 on every draw.
class Zeros : public Generator {
public:
    void Seed(uint32_t) override {}
    int Next() override { return 0; }
};

class FairyTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        // Two white 8 x 8 cells, their mask opaque.
        Add(kEffectArchive, "fairy.yip", Picture24({SolidFrame(16, 8, kWhite)}));
        Add(kEffectArchive, "fairy.msk", Mask8({FlatMask(16, 8, 255)}));
        Flush();
        CreateFairyEffect();
        ASSERT_NE(g_fairyEffect, nullptr);
        ASSERT_EQ(g_fairyEffect->status, 0);
        Fill(slot::kScreenImage, kBlack);
    }
    void TearDown() override {
        DestroyFairyEffect();
        SetGenerator(nullptr);
        SceneTest::TearDown();
    }
    const int32_t points_[8] = {100, 100, 200, 300, 500, 200, 700, 400};
};

TEST_F(FairyTest, ATrailReleasesOneSpriteEachIntervalUntilItsTotal) {
    ASSERT_EQ(StartFairyEffect(0, 3000, 0, points_, 0), 1);
    const FairyEffect& f = *g_fairyEffect;
    EXPECT_TRUE(IsFairyEffectRunning());
    ASSERT_EQ(f.particles.size(), 200u);  // interval 0 is 15 ms
    EXPECT_EQ(f.particles[0].counter.delayDone, 1);
    EXPECT_EQ(f.particles[1].counter.delayDone, 0);
    EXPECT_EQ(f.particles.back().counter.delay, 2985u);
    EXPECT_EQ(f.particles.back().counter.duration, 2000u);

    // Shorter than one interval: no sprite, yet the trail runs.
    ASSERT_EQ(StartFairyEffect(0, 10, 15, points_, 0), 1);
    EXPECT_TRUE(f.particles.empty());
    EXPECT_TRUE(IsFairyEffectRunning());
    EXPECT_EQ(DrawFairyEffect(15), 1);

    // A total the script took from anywhere: the trail is bounded.
    ASSERT_EQ(StartFairyEffect(0, 0xFFFFFFFFu, 1, points_, 0), 1);
    EXPECT_EQ(f.particles.size(), size_t(kFairyMaxParticles));

    StopFairyEffect();
    EXPECT_FALSE(IsFairyEffectRunning());
    EXPECT_TRUE(g_fairyEffect->particles.empty());
}

TEST_F(FairyTest, TheCurvePassesThroughItsFourPoints) {
    const int32_t v[4] = {10, -40, 300, 7};
    EXPECT_DOUBLE_EQ(FairyCurve(v, 0.0), 10.0);
    EXPECT_NEAR(FairyCurve(v, 0.25), -40.0, 1e-9);
    EXPECT_NEAR(FairyCurve(v, 0.7), 300.0, 1e-9);
    EXPECT_NEAR(FairyCurve(v, 1.0), 7.0, 1e-9);

    // With draws of 0, the first sprite starts at the first point, x plus
    // nothing and y 25 up.
    Zeros zeros;
    SetGenerator(&zeros);
    ASSERT_EQ(StartFairyEffect(0, 1000, 250, points_, 0), 1);
    const FairyEffect& f = *g_fairyEffect;
    ASSERT_EQ(f.particles.size(), 4u);
    EXPECT_EQ(f.particles[0].x, 100);
    EXPECT_EQ(f.particles[0].y, 75);
    EXPECT_EQ(f.particles[1].x, 200);  // t = 0.25
    EXPECT_EQ(f.particles[1].y, 275);
}

TEST_F(FairyTest, ASpriteShowsOnlyBetweenItsStartAndTheEndOfItsLife) {
    Zeros zeros;
    SetGenerator(&zeros);
    ASSERT_EQ(StartFairyEffect(1, 1000, 500, points_, 1), 1);
    const FairyEffect& f = *g_fairyEffect;
    ASSERT_EQ(f.particles.size(), 2u);
    FairyPose pose;
    ASSERT_TRUE(GetFairyPose(f.particles[0], &pose));
    EXPECT_EQ(pose.x, 100);
    EXPECT_EQ(pose.y, 75);
    EXPECT_EQ(pose.alpha, 255);
    EXPECT_FALSE(GetFairyPose(f.particles[1], &pose));  // its start is 500 ms away

    // At full strength the mask is scaled by 255 / 256: 255 becomes 254.
    DrawFairyEffect(0);
    const Colour lit{254, 254, 254};
    EXPECT_EQ(At(slot::kScreenImage, 100, 75), lit);
    EXPECT_EQ(At(slot::kScreenImage, 107, 82), lit);
    EXPECT_EQ(At(slot::kScreenImage, 108, 75), kBlack);
    EXPECT_EQ(At(slot::kScreenImage, 700, 75), lit);  // mirrored at 800 - x

    DrawFairyEffect(1000);  // advances after drawing
    ASSERT_TRUE(GetFairyPose(f.particles[0], &pose));
    EXPECT_EQ(pose.x, 50);   // half its life: 100 * 0.5 to the left
    EXPECT_EQ(pose.y, 225);  // 300 * 0.5 down
    EXPECT_EQ(pose.alpha, 127);
    ASSERT_TRUE(GetFairyPose(f.particles[1], &pose));  // started 500 ms ago
    DrawFairyEffect(1000);
    EXPECT_FALSE(GetFairyPose(f.particles[0], &pose));  // its life ran out
    EXPECT_TRUE(IsFairyEffectRunning());
}

TEST_F(FairyTest, ACellOutsideTheSheetOrAFailedSheetStartsNothing) {
    EXPECT_EQ(StartFairyEffect(2, 1000, 15, points_, 0), 0);  // the sheet holds cells 0 and 1
    EXPECT_EQ(StartFairyEffect(-1, 1000, 15, points_, 0), 0);
    EXPECT_FALSE(IsFairyEffectRunning());

    g_fairyEffect->status = -2;
    EXPECT_EQ(StartFairyEffect(0, 1000, 15, points_, 0), 0);
    EXPECT_EQ(DrawFairyEffect(15), 0);
}

TEST_F(SceneTest, AFairySheetOrMaskThatIsMissingMarksTheEffectFailed) {
    Add(kEffectArchive, "fairy.yip", Picture24({SolidFrame(16, 8, kWhite)}));
    Flush();
    CreateFairyEffect();
    ASSERT_NE(g_fairyEffect, nullptr);
    EXPECT_EQ(g_fairyEffect->status, -2);
    DestroyFairyEffect();
    EXPECT_EQ(g_fairyEffect, nullptr);
}

class FogTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        // The mask: each pixel's own value, so that a pixel shows where in the
        // fog it was read.
        Add(kPictureArchive, "fog.msk", Mask8({MaskFrame(800, 600, [](int32_t x, int32_t y) {
                return uint8_t(MaskValue(x, y));
            })}));
        Flush();
        CreateFogEffect();
        ASSERT_NE(g_fogEffect, nullptr);
        ASSERT_TRUE(g_fogEffect->mask);
        ASSERT_EQ(CreateSlotSurface(kDest, 800, 600), 1);
        Fill(kDest, kBlack);
    }
    void TearDown() override {
        DestroyFogEffect();
        SceneTest::TearDown();
    }
    static int32_t MaskValue(int32_t x, int32_t y) { return (x * 7 + y * 13) % 251; }
    // What the white fog through mask value m at full strength leaves on black.
    static uint8_t Expected(int32_t m, int32_t alpha) {
        const int32_t v = (m * alpha) >> 8;
        return BlendColour(kBlack, kWhite, v == 0 ? 0 : v + 1).r;
    }
    static constexpr int32_t kDest = slot::kPageA;
};

TEST_F(FogTest, TheOscillationsAreTrianglesOfTheirPeriods) {
    StartFog(255, 255, 255, 40, 200, 1000, -100, 4000, 300, 2000);
    FogEffect& f = *g_fogEffect;
    EXPECT_TRUE(IsFogRunning());
    EXPECT_EQ(FogAlpha(f), 40);
    EXPECT_EQ(FogOffsetX(f), 0);
    EXPECT_EQ(FogOffsetY(f), 0);
    AdvanceFog(500);
    EXPECT_EQ(FogAlpha(f), 200);     // half its period: the far end
    EXPECT_EQ(FogOffsetX(f), 775);   // -25, reduced into 0..799
    EXPECT_EQ(FogOffsetY(f), 150);   // a quarter of 2000 ms: half way to 300
    AdvanceFog(500);
    EXPECT_EQ(FogAlpha(f), 40);      // a full period and back
    EXPECT_EQ(FogOffsetX(f), 750);   // -50
    EXPECT_EQ(FogOffsetY(f), 300);
    AdvanceFog(1000);
    EXPECT_EQ(FogOffsetX(f), 700);   // -100 half way through its 4000 ms
    AdvanceFog(2000);
    EXPECT_EQ(FogOffsetX(f), 0);     // and back at its start

    // A period of 0: that value stays at the start of its span.
    StartFog(255, 255, 255, 90, 200, 0, 100, 0, 0, 0);
    AdvanceFog(1234);
    EXPECT_EQ(FogAlpha(f), 90);
    EXPECT_EQ(FogOffsetX(f), 0);

    // Strengths outside a byte are held to it.
    StartFog(0, 0, 0, -20, 999, 0, 0, 0, 0, 0);
    EXPECT_EQ(f.settings.alphaFrom, 0);
    EXPECT_EQ(f.settings.alphaTo, 255);

    StopFog();
    EXPECT_FALSE(IsFogRunning());
    EXPECT_EQ(f.x.running, 0);
    EXPECT_EQ(f.x.duration, 0u);
}

TEST_F(FogTest, EachOfTheFourPiecesShowsTheFogShiftedByTheDrift) {
    StartFog(255, 255, 255, 255, 255, 0, 1000, 4000, 400, 4000);
    AdvanceFog(1000);  // x: a quarter, u = 500; y: v = 200
    ASSERT_EQ(FogOffsetX(*g_fogEffect), 500);
    ASSERT_EQ(FogOffsetY(*g_fogEffect), 200);
    DrawFog(kDest);
    struct Probe {
        int32_t x, y;
    };
    // Rows v..599 then 0..v-1 of the fog, columns u..799 then 0..u-1.
    for (Probe p : {Probe{0, 0}, Probe{299, 399}, Probe{300, 0}, Probe{799, 399}, Probe{0, 400}, Probe{299, 599},
                    Probe{300, 400}, Probe{799, 599}}) {
        const int32_t m = MaskValue((p.x + 500) % 800, (p.y + 200) % 600);
        EXPECT_EQ(At(kDest, p.x, p.y).r, Expected(m, 255)) << p.x << "," << p.y;
    }
}

TEST_F(FogTest, AShiftOfMinusOneShowsTheLastColumnAtTheLeftEdge) {
    // Amplitude -2 over 4000 ms: at a quarter the drift is -1.
    StartFog(255, 255, 255, 128, 128, 0, -2, 4000, 0, 0);
    AdvanceFog(1000);
    ASSERT_EQ(FogOffsetX(*g_fogEffect), 799);
    DrawFog(kDest);
    EXPECT_EQ(At(kDest, 0, 10).r, Expected(MaskValue(799, 10), 128));
    EXPECT_EQ(At(kDest, 1, 10).r, Expected(MaskValue(0, 10), 128));
    // The fog's own colour is kept apart from the mask's strength.
    StartFog(0, 0, 255, 255, 255, 0, 0, 0, 0, 0);
    Fill(kDest, kBlack);
    DrawFog(kDest);
    const Colour c = At(kDest, 3, 3);
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.b, Expected(MaskValue(3, 3), 255));
}

TEST_F(FogTest, NothingIsDrawnWhenStoppedOrWithoutItsMask) {
    StartFog(255, 255, 255, 255, 255, 0, 0, 0, 0, 0);
    StopFog();
    DrawFog(kDest);
    EXPECT_EQ(At(kDest, 100, 100), kBlack);
    StartFog(255, 255, 255, 255, 255, 0, 0, 0, 0, 0);
    g_fogEffect->mask = MaskPlane{};
    DrawFog(kDest);
    EXPECT_EQ(At(kDest, 100, 100), kBlack);
}

TEST_F(FogTest, TheSavedSettingsComeBackWithTheirOscillationsRestarted) {
    StartFog(10, 20, 30, 40, 50, 600, -70, 800, 90, 1000);
    AdvanceFog(300);
    ByteWriter out;
    SaveFogState(out);
    ASSERT_EQ(out.size(), SyncedSize<FogSettings>());
    EXPECT_EQ(out.buffer()[12], 30);  // blue, green, red, 0
    EXPECT_EQ(out.buffer()[13], 20);
    EXPECT_EQ(out.buffer()[14], 10);
    EXPECT_EQ(out.buffer()[15], 0);
    StopFog();
    ByteReader in(out.buffer());
    ASSERT_TRUE(LoadFogState(in));
    const FogEffect& f = *g_fogEffect;
    EXPECT_TRUE(IsFogRunning());
    EXPECT_EQ(f.settings.xAmplitude, -70);
    EXPECT_EQ(f.settings.yPeriod, 1000);
    EXPECT_EQ(f.settings.alphaPeriod, 600);
    EXPECT_EQ(f.alpha.position, 0u);
    EXPECT_EQ(f.alpha.duration, 600u);
    EXPECT_EQ(f.x.duration, 800u);
    EXPECT_EQ(f.y.duration, 1000u);
    EXPECT_EQ(f.refill, 1);

    // A damaged block: strengths beyond a byte and a negative period held.
    std::vector<uint8_t> bytes = out.buffer();
    auto put = [&bytes](size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); };
    put(4, -300);
    put(8, 4000);
    put(24, -5);
    put(16, INT32_MIN);
    ByteReader damaged(bytes);
    ASSERT_TRUE(LoadFogState(damaged));
    EXPECT_EQ(f.settings.alphaFrom, 0);
    EXPECT_EQ(f.settings.alphaTo, 255);
    EXPECT_EQ(f.settings.xPeriod, 0);
    EXPECT_EQ(f.x.running, 0);
    EXPECT_GE(f.settings.xAmplitude, -kFogAmplitudeLimit);

    ByteReader shortIn(bytes.data(), 20);
    EXPECT_FALSE(LoadFogState(shortIn));
    EXPECT_EQ(f.settings.alphaTo, 255);  // unchanged
}

}  // namespace
}  // namespace hs::testing
