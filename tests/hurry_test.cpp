// The one reading of skipping and hurrying that instructions, transitions,
// effects and windows share: skip mode and read-skip always hurry, the
// player's EffectSkip only while the script has not locked the input.
#include <gtest/gtest.h>

#include "platform/settings.h"
#include "state/hurry.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "state/wait_flags.h"

namespace hs::testing {
namespace {

TEST(Hurry, SkipModesAndTheUnlockedEffectSkipHurry) {
    struct Case {
        int32_t skipMode, readSkip, effectSkip, inputLock;
        bool skipping, hurried;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false, false},
        {1, 0, 0, 0, true, true},
        {0, 1, 0, 0, true, true},
        {1, 0, 0, 1, true, true},  // the input lock holds the effect skip only
        {0, 1, 1, 1, true, true},
        {0, 0, 1, 0, false, true},
        {0, 0, 2, 0, false, true},
        {0, 0, 1, 1, false, false},
    };
    const GameSettings savedSettings = g_settings;
    for (const Case& c : cases) {
        g_messageRecord.Reset();
        g_waitFlags.Reset();
        g_messageRecord.skipMode = c.skipMode;
        g_messageRecord.readSkip = c.readSkip;
        g_settings.values[kEffectSkip] = c.effectSkip;
        g_waitFlags.inputLock = c.inputLock;
        SCOPED_TRACE(::testing::Message() << "skip " << c.skipMode << " read " << c.readSkip << " effect "
                                          << c.effectSkip << " lock " << c.inputLock);
        EXPECT_EQ(IsSkipping(g_messageState), c.skipping);
        EXPECT_EQ(IsHurried(), c.hurried);
    }
    g_settings = savedSettings;
    g_messageRecord.Reset();
    g_waitFlags.Reset();
}

}  // namespace
}  // namespace hs::testing
