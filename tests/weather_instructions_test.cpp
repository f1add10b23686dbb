// The weather, weather clip, fog and fairy instructions run by the
// interpreter: their operands reach the effects in order, a clip that is
// missing is said and the script goes on, and a weather kind outside the
// tables is a script error.
#include "tests/scene_script_fixture.h"

#include "platform/archive_names.h"
#include "platform/string_table.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/weather.h"
#include "tools/writers/small_data_writer.h"

namespace hs::testing {
namespace {

// Runs short scripts through the interpreter and checks what they leave in g_weather, g_fogEffect
// and g_fairyEffect, the globals that the scene instructions change. Each test starts with the
// small archives written, the weather reset and both effect objects created. A script ends in
// YieldFrame, so Run returns 1 once its instructions are done; a script error makes it return 0
// instead. Message boxes and the quit count tell a reported problem from one that stops the
// program.
class WeatherInstructionTest : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // checked for here.
        if (HasFatalFailure()) return;
        std::vector<uint8_t> clip;
        std::string error;
        // The clip holds one bit per pixel: 16 pixels take 2 bytes a row, so 2 rows need 4 bytes.
        ASSERT_TRUE(BuildPackedFile(16, 2, std::vector<uint8_t>(4, 0xF0), &clip, &error)) << error;
        WriteArc(kPictureArchive, {{"fog.msk", Mask8({FlatMask(800, 600, 200)})}, {"win.fil", clip}});
        WriteArc(kEffectArchive, {{"fairy.yip", Picture24({SolidFrame(32, 8, Colour{255, 255, 255})})},
                                  {"fairy.msk", Mask8({FlatMask(32, 8, 255)})}});
        g_weather.Reset();
        CreateFogEffect();
        CreateFairyEffect();
    }
    void TearDown() override {
        // One test destroys both effects itself, so these calls must also work when the objects
        // are already gone.
        DestroyFairyEffect();
        DestroyFogEffect();
        g_weather.Reset();
        SceneScriptTest::TearDown();
    }
};

TEST_F(WeatherInstructionTest, TheOperandsReachTheWeatherTheFogAndTheFairyInOrder) {
    // StartFairies has no operands for the path: its eight point values come from variables 960 to
    // 967, here 100 to 170, and the mirror flag from 968.
    for (int i = 0; i < 8; ++i) V(960 + i) = int16_t(100 + 10 * i);
    V(968) = 1;
    Start(
        "SetWeather 2, 3, 1\n"
        "LoadWeatherClip \"win\"\n"
        "StartFogScript 10, 20, 30, 40, 50, 600, 70, 800, 90, 1000\n"
        "StartFairies 3, 1000, 100\n"
        "YieldFrame\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(IsWeatherOn());
    EXPECT_EQ(g_weather.kind, 2);
    // For rain an intensity of 2 or more means row 1 with that number as the burst, so operand 3
    // gives row 1 and burst 3.
    EXPECT_EQ(g_weather.intensityRow, 1);
    EXPECT_EQ(g_weather.burst, 3);
    // The third operand, 1, seeds particles at once; no spawn interval has to pass.
    EXPECT_GT(g_weather.particles[0][0].active, 0);
    EXPECT_STREQ(g_weather.clipName, "win");
    EXPECT_EQ(g_weather.clipWidth, 16);

    const FogSettings& fog = g_fogEffect->settings;
    EXPECT_TRUE(IsFogRunning());
    // The ten fog operands all differ, so two swapped ones would fail here.
    EXPECT_EQ(fog.red, 10);
    EXPECT_EQ(fog.green, 20);
    EXPECT_EQ(fog.blue, 30);
    EXPECT_EQ(fog.alphaFrom, 40);
    EXPECT_EQ(fog.alphaTo, 50);
    EXPECT_EQ(fog.alphaPeriod, 600);
    EXPECT_EQ(fog.xAmplitude, 70);
    EXPECT_EQ(fog.xPeriod, 800);
    EXPECT_EQ(fog.yAmplitude, 90);
    EXPECT_EQ(fog.yPeriod, 1000);

    const FairyEffect& f = *g_fairyEffect;
    EXPECT_TRUE(IsFairyEffectRunning());
    EXPECT_EQ(f.cell, 3);
    EXPECT_EQ(f.particles.size(), 10u);
    EXPECT_EQ(f.mirrored, 1);
    EXPECT_EQ(f.points[0], 100);
    EXPECT_EQ(f.points[7], 170);

    // The interpreter and effects are not reset in between, so this script stops what the first
    // one started.
    Start(
        "FreeWeatherClip\n"
        "StopFogScript\n"
        "StopFairies\n"
        "SetWeather 0, 0, 0\n"
        "YieldFrame\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    EXPECT_EQ(g_weather.clipName[0], '\0');
    EXPECT_FALSE(g_weather.clipBits);
    EXPECT_FALSE(IsFogRunning());
    EXPECT_FALSE(IsFairyEffectRunning());
    EXPECT_FALSE(IsWeatherOn());
}

TEST_F(WeatherInstructionTest, AMissingClipIsSaidAndTheScriptGoesOn) {
    Start(
        "LoadWeatherClip \"nowhere\"\n"
        "SetVariable 1, v10, 0, 5\n"
        "YieldFrame\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(LastBoxText().find("nowhere.fil"), std::string::npos);
    EXPECT_EQ(QuitCount(), 0);
    // The assignment after the failed load shows that the script went on.
    EXPECT_EQ(V(10), 5);
    EXPECT_FALSE(g_weather.clipBits);
}

TEST_F(WeatherInstructionTest, AWeatherKindOutsideTheTablesIsAScriptError) {
    for (const char* source : {"SetWeather 17, 0, 0\n", "SetWeather -1, 0, 0\n"}) {
        // The previous kind's error leaves a box behind, and exactly one is expected per kind.
        // Quits are not cleared, hence the comparison with quitsBefore.
        ResetInterpreter();
        boxes_.clear();
        const int quitsBefore = QuitCount();
        Start(source);
        EXPECT_EQ(Run(clock_.NowMs()), 0) << source;
        ASSERT_EQ(boxes_.size(), 1u) << source;
        EXPECT_EQ(boxes_[0].text, std::string(GetResourceText(kTextUnknownError)) + "\r\n") << source;
        EXPECT_EQ(QuitCount(), quitsBefore + 1) << source;
        EXPECT_FALSE(IsWeatherOn()) << source;
    }
}

TEST_F(WeatherInstructionTest, FogAndFairiesWithoutTheirObjectsDoNothing) {
    DestroyFairyEffect();
    DestroyFogEffect();
    Start(
        "StartFogScript 10, 20, 30, 40, 50, 600, 70, 800, 90, 1000\n"
        "StartFairies 0, 1000, 100\n"
        "StopFogScript\n"
        "StopFairies\n"
        "YieldFrame\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    EXPECT_FALSE(IsFogRunning());
    EXPECT_FALSE(IsFairyEffectRunning());
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace hs::testing
