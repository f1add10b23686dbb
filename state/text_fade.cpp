/*
 * Resets the fade record, then restarts its pulse clock, which the assignment has cleared.
 */
#include "state/text_fade.h"

namespace hs {

TextFadeRegion g_textFade;

namespace {

constexpr uint32_t kAppearCycleMs = 500;

}  // namespace

void TextFadeRegion::Reset() {
    *this = TextFadeRegion();
    StartProgressCounter(AppearCursorClock, -1, kAppearCycleMs, 0);
}

}  // namespace hs
