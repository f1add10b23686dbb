/*
 * Runs a menu of seven items over the game: it takes the input, moves a fade counter and carries
 * out the item decided on. While the open flag is up each route reports its input as taken, so
 * none goes on to the game. Keys move the hovered item and hand it to RunSystemMenuItem, which
 * ends the menu and opens a screen, asks a question or does a quick save or load. Cancel and right
 * click go through CloseSystemMenu, which also resumes the clock and composes the game again.
 */
#include "screens/system_menu.h"

#include "state/input_actions.h"
#include "platform/screen_sounds.h"
#include "platform/settings.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "script/confirm_dialog.h"
#include "script/input_routing.h"
#include "script/save_rotation.h"
#include "state/config_screen.h"
#include "state/confirm_dialog.h"
#include "state/save_requests.h"
#include "state/screen_modes.h"
#include "state/system_menu.h"
#include "state/wait_flags.h"

namespace hs {

namespace {

bool Open() { return g_screenModes.systemMenuOpen != 0; }
bool Locked() { return g_saveRequests.saveLock != 0; }

void Hover(int32_t item) {
    SystemMenuState& m = g_systemMenu;
    if (item == m.hovered) return;
    m.hovered = item;
    if (item > 0) PlayCursorSound();
}

// The first item from `from` on in `direction` that can be chosen, or 0.
int32_t Scan(int32_t from, int32_t direction) {
    // A start outside 1 to 7 ends the loop at once with 0.
    for (int32_t item = from; item >= 1 && item <= kSystemMenuItems; item += direction)
        if (IsSystemMenuItemEnabled(item)) return item;
    return 0;
}

int32_t Step(int32_t direction) {
    const int32_t hovered = g_systemMenu.hovered;
    if (hovered <= 0) return Scan(1, 1);
    // The ends do not wrap: from item 7 a step on scans from 8, finds 0 and keeps 7.
    const int32_t next = Scan(hovered + direction, direction);
    return next ? next : hovered;
}

// The menu goes before what its item does.
void Leave() {
    // Only the flag and the highlight go here; the fade, the clock and the composing are
    // CloseSystemMenu's work.
    g_screenModes.systemMenuOpen = 0;
    g_systemMenu.hovered = 0;
}

}  // namespace

void DrawSystemMenu(int32_t steps) {
    SystemMenuState& m = g_systemMenu;
    if (!m.fading) return;
    // A long frame moves the fade by several steps; it never goes past its
    // ends (a mask scaled beyond 1 would overflow its 8 bits).
    if (Open()) {
        // The open flag picks the direction, up while open and down once closed. Reaching an end
        // drops `fading`, which lets RouteSystemMenuKeys act on keys again. Closing at step 1 with
        // 3 steps gives -2, set to 0.
        m.fadeStep += steps;
        if (m.fadeStep >= kSystemMenuFadeSteps) {
            m.fadeStep = kSystemMenuFadeSteps;
            m.fading = 0;
        }
    } else {
        m.fadeStep -= steps;
        if (m.fadeStep < 1) {
            m.fadeStep = 0;
            m.fading = 0;
        }
    }
}

bool IsSystemMenuItemEnabled(int32_t item) {
    if (item < 1 || item > kSystemMenuItems) return false;
    // This relies on the enum order: save, load, quick save and quick load are 1 to 4.
    if (item <= kSystemMenuQuickLoad && Locked()) return false;
    if (item == kSystemMenuLoad && !g_saveFacts.anySaveExists) return false;
    // An ordinary save is not enough here, so the file of the newest quick save slot is looked
    // for.
    if (item == kSystemMenuQuickLoad && !SaveFileExists(GetNewestQuickSaveSlot())) return false;
    return true;
}

int32_t SystemMenuPrevItem() { return Step(-1); }
int32_t SystemMenuNextItem() { return Step(1); }

void RunSystemMenuItem(int32_t item) {
    // A refused item, or 0 for nothing hovered, ends here without a sound and the menu stays open.
    if (!IsSystemMenuItemEnabled(item)) return;
    PlayDecideSound();
    switch (item) {
    case kSystemMenuSave:
    case kSystemMenuLoad:
        Leave();
        OpenSaveLoadScreen(item == kSystemMenuLoad ? 1 : 0, 1);
        return;
    case kSystemMenuQuickSave:
        QuickSave();
        Leave();
        return;
    case kSystemMenuQuickLoad:
        OfferQuickLoad(kAnswerYes);
        Leave();
        return;
    case kSystemMenuConfig:
        Leave();
        // The stored page is one below the number OpenConfigScreen takes: stored 0 opens page 1.
        OpenConfigScreen(g_configScreen.page + 1, 0);
        return;
    case kSystemMenuTitle:
        Leave();
        AskConfirmation(ConfirmedAction::kTitle, kAnswerYes, kQuestionTitle);
        return;
    case kSystemMenuQuit:
        Leave();
        AskConfirmation(ConfirmedAction::kQuit, kAnswerYes, kQuestionQuit);
        return;
    default:
        return;
    }
}

void CloseSystemMenu() {
    SystemMenuState& m = g_systemMenu;
    // The input lock brings the fade even when the effect setting would cut it. It starts at the
    // full step, and DrawSystemMenu counts it down because Leave drops the open flag.
    if (g_waitFlags.inputLock || g_settings.values[kEffectSkip] == 0) {
        m.fading = 1;
        m.fadeStep = kSystemMenuFadeSteps;
    } else {
        m.fading = 0;
        m.fadeStep = 0;
    }
    Leave();
    ResumeGameClock(0);
    // The backdrop is marked invalid before composing, so that the old one is not used again.
    g_compositor.backdropValid = 0;
    ComposeScreen(0, 1);
}

bool RouteSystemMenuKeys(const InputActions& in) {
    if (!Open()) return false;
    if (g_systemMenu.fading) return true;
    const bool back = in.arrowLatched[kArrowUp] || in.arrowLatched[kArrowLeft];
    const bool on = in.arrowLatched[kArrowDown] || in.arrowLatched[kArrowRight];
    // Up and left together make one step. A back and an on arrow in the same frame are both
    // carried out, back first.
    if (back) Hover(SystemMenuPrevItem());
    if (on) Hover(SystemMenuNextItem());
    if (in.decide) {
        RunSystemMenuItem(g_systemMenu.hovered);
    } else if (in.cancel && !IsTransitionActive()) {
        CloseSystemMenu();
    }
    return true;
}

// Without pictures no item lies under the pointer: the menu only keeps the
// pointer from the game.
bool RouteSystemMenuHover(int32_t, int32_t) { return Open(); }

bool RouteSystemMenuLeftClick(int32_t, int32_t) { return Open(); }

bool RouteSystemMenuRightClick() {
    if (!Open()) return false;
    if (!IsTransitionActive()) {
        PlayCancelSound();
        CloseSystemMenu();
    }
    return true;
}

}  // namespace hs
