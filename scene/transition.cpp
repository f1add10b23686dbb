#include "scene/transition.h"

#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"

namespace hs {

TransitionState g_transitionState;

void TransitionState::Reset() { *this = TransitionState{}; }

int32_t OtherPage(int32_t page) { return page == slot::kPageA ? slot::kPageB : slot::kPageA; }

void FlipPages() {
    TransitionState& t = g_transitionState;
    const int32_t oldBack = t.backPage;
    t.shownPage = oldBack;
    t.backPage = OtherPage(oldBack);
}

void CopyShownPageToScreen() {
    const Rect screen{0, 0, slot::kScreenWidth, slot::kScreenHeight};
    const BlitListEntry list[2] = {{slot::kScreenImage, g_transitionState.shownPage, &screen, &screen, 0}, {}};
    RunBlitList(list);
}

}  // namespace hs
