// What the player sees of the weather, the fog and the fairy trail: real
// frames of the program running the demo's weather scene on the fake clock.
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/weather.h"
#include "script/interpreter.h"
#include "tests/support/frame_harness.h"
#include "state/message_state.h"

#include <gtest/gtest.h>

namespace hs::testing {
namespace {

bool WaitingForClick() {
    return g_messageState.messageActive && g_messageState.waitingForClick && g_messageState.revealComplete;
}

TEST(WeatherFrames, RainAtTheWindowThenFogAndAFairyOutdoorsThenTheRainFades) {
    FrameHarness h(WithStart("    CallScript \"weather\"\n"
                             "    SetVariable 1, v100, 0, 1\n"
                             "rest:\n"
                             "    YieldFrame\n"
                             "    Jump rest\n"));
    ASSERT_TRUE(h.started());

    // Indoors: the rain is seen only through the window's panes.
    ASSERT_TRUE(h.RunUntil(WaitingForClick));
    EXPECT_TRUE(IsWeatherOn());
    EXPECT_EQ(g_weather.kind, 2);
    EXPECT_STREQ(g_weather.clipName, "rainwin");
    h.RunFrames(20);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "weather_rain_window"));

    // Outdoors: the clip is gone, the fog drifts and a fairy crosses.
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return IsFogRunning(); }));
    EXPECT_EQ(g_weather.clipName[0], '\0');
    ASSERT_TRUE(h.RunUntil([] { return IsFairyEffectRunning() && WaitingForClick(); }));
    h.RunFrames(40);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "weather_fog_fairy"));

    // The last cross-fade takes the rain with it; the fog and the fairy stop.
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return g_scriptVariables.values[100] == 1; }));
    EXPECT_FALSE(IsWeatherOn());
    EXPECT_FALSE(IsFogRunning());
    EXPECT_FALSE(IsFairyEffectRunning());
    EXPECT_EQ(g_scriptVariables.values[kVarWeatherTransition], 0);
    h.Close();
}

}  // namespace
}  // namespace hs::testing
