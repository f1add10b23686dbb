/*
 * Moves the stored start time of whatever is running forward by the length of a pause, so that the
 * time elapsed since it stays the same. A start of 1000 read at 1500 becomes 5000 read at 5500
 * after a pause of 4000. Call it once per pause, since each call shifts again.
 */
#include "scene/scene_timers.h"

#include "scene/effect_anim.h"
#include "scene/layer_animation.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/weather.h"
#include "state/frame_tick.h"
#include "state/scene_layers.h"
#include "state/scene_tweens.h"
#include "state/wait_flags.h"

namespace hs {

void ShiftSceneTimers(uint32_t span, uint32_t extra) {
    // Unsigned sums wrap round, and so do differences from the clock, so an overflow does no harm.
    const uint32_t s = span + extra;
    // The tick ends the timed wait by its end time, so both ends move.
    if (g_waitFlags.timerArmed) {
        g_waitFlags.timerStart += s;
        g_waitFlags.timerEnd += s;
    }
    for (int layer = 0; layer < kLayerCount; ++layer) {
        // Hidden layers are passed over whole, running states included.
        if (!Layer(layer).visible) continue;
        for (AnimSequenceState& st : Animation(layer).states)
            if (st.running) st.startTime += s;
    }
    if (g_sceneTweens.move.active) g_sceneTweens.move.start += s;
    if (g_sceneTweens.zoom.active) g_sceneTweens.zoom.start += s;
    PictureView& v = g_sceneTweens.view;
    if (v.srcMoving) v.srcStart += s;
    if (v.dstMoving) v.dstStart += s;
    ShiftOverlayPictureTimer(s);
    ShiftTransitionStart(s);
    ShiftEffectAnimClocks(s);
    if (g_frameTick.autoMode.autoTimerRunning) g_frameTick.autoMode.autoStart += s;
    ShiftWeatherSpawnTimes(s);
}

}  // namespace hs
