/*
 * Drives the title through key taps and judges each step from the global script, menu and screen
 * state. Picking an entry waits for the offer, finds the entry's index, moves the highlight there
 * and confirms; starting a game adds a wait for the story script.
 */
#include "tests/support/title_menu.h"

#include "host/cp932.h"
#include "scene/transition.h"
#include "script/choice_menu.h"
#include "state/choice_menu.h"
#include "state/compositor_state.h"
#include "state/screen_modes.h"
#include "state/script_state.h"
#include "state/choice_window.h"

#include <cstring>

namespace hs::testing {
namespace {

int32_t EntryIndex(const std::string& entry) {
    // Menu texts are held in CP932, so the UTF-8 name is converted before comparing.
    const std::string wanted = Utf8ToCp932(entry);
    for (int32_t i = 0; i < g_choiceMenu.count; ++i)
        if (g_choiceMenu.entries[i].enabled && wanted == g_choiceMenu.entries[i].text) return i;
    return -1;
}

}  // namespace

bool TitleOfferShown() {
    return std::strcmp(g_scriptState.name, "title") == 0 && IsChoiceMenuOpen() && !g_choiceWindow.fadeRunning &&
           !IsTransitionActive();
}

bool PickOnTitle(FrameHarness& h, const std::string& entry, int maxFrames) {
    if (!h.RunUntil(TitleOfferShown, maxFrames)) return false;
    const int32_t target = EntryIndex(entry);
    if (target < 0) return false;
    for (int moves = 0; HighlightedChoiceEntry() != target; ++moves) {
        // Gives up after nine taps (moves 0 to 8), so an unreachable entry cannot loop for ever.
        if (moves > 8) return false;
        const int32_t lit = HighlightedChoiceEntry();
        // With nothing lit yet, Down is tapped.
        h.Tap(lit < 0 || ChoiceRowOf(lit) < ChoiceRowOf(target) ? kKeyDown : kKeyUp);
    }
    h.Tap(kKeyReturn);
    return true;
}

bool StartNewGame(FrameHarness& h, int maxFrames) {
    if (!PickOnTitle(h, kTitleNewGame, maxFrames)) return false;
    return h.RunUntil([] { return std::strcmp(g_scriptState.name, "story") == 0; }, 60);
}

bool LeaveSaveScreen(FrameHarness& h) {
    if (!g_screenModes.saveScreenOpen || IsTransitionActive() || g_compositor.ScreenReturning) return false;
    h.Tap(kKeySpace);
    return true;
}

}  // namespace hs::testing
