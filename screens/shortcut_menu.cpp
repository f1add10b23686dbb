/*
 * Shows a menu of eight items on the back page, moves its highlight by keys or mouse and carries
 * out the item decided on. The input routes change the hovered item and raise the redraw flag;
 * drawing reads that item and clears the flag. A decision is stored as the chosen item and the
 * menu closes, freeing its pictures and dropping its open flag before the next screen opens or the
 * game resumes. The title and quit questions differ: they are asked while the menu stays open.
 */
#include "screens/shortcut_menu.h"

#include "state/input_actions.h"
#include "platform/screen_size.h"
#include "platform/screen_sounds.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/transition.h"
#include "screens/config_screen.h"
#include "screens/nav_grid.h"
#include "screens/save_load_screen.h"
#include "screens/screen_pictures.h"
#include "script/confirm_dialog.h"
#include "state/confirm_dialog.h"
#include "state/input_routing.h"
#include "state/save_requests.h"
#include "state/screen_modes.h"
#include "state/script_variables.h"
#include "state/shortcut_menu.h"

namespace hs {

namespace {

// The backdrop, each item plain and lit, item 6 greyed for the title screen.
constexpr int32_t kNeededFrames = 18;
// Frame 0 is the backdrop and the eight items take two frames each, 1 to 16, so the greyed picture
// is 17, the last of the 18.
constexpr int32_t kTitleModeGameFrame = 17;
constexpr int32_t kItemCount = 8;

// No fixed slots of its own lie above its frames: every frame slot may be
// used. Kept between openings, as every screen's.
constexpr ScreenPictureNames kPictures{.picture = "shortcut.yip",
                                       .mask = "shortcut.msk",
                                       .idMask = "shortip.msk",
                                       .maxFrames = kScreenFrameSlotLast - kScreenFrameSlotFirst + 1,
                                       .idWidth = kScreenW,
                                       .idHeight = kScreenH,
                                       .keep = true};

// Row 0: items 1 to 5 in columns 0 to 4; row 1: items 6, 7, 8 in columns 4 to 6.
constexpr ScreenNavGrid kGrid = {
    1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 6, 7, 8,
};

// Loaded only while the menu is up.
ScreenPictureSet g_pictures;

// The source rectangle starts at 0,0 because each frame has a slot of its own; the frame's
// recorded position only places it on the page. An index outside the loaded frames draws nothing.
void CopyFrame(int32_t frame) {
    if (frame < 0 || frame >= g_pictures.frameCount) return;
    const ScreenElementRect& r = g_pictures.frames[size_t(frame)];
    const Rect from{0, 0, r.width, r.height};
    const Rect to{r.x, r.y, r.x + r.width, r.y + r.height};
    const BlitListEntry list[2] = {{g_transitionState.backPage, kScreenFrameSlotFirst + frame, &from, &to, 0}, {}};
    RunBlitList(list);
}

// Sound and redraw come only on a change, so a resting pointer does not repeat them. Leaving the
// items (0 or -1) redraws silently to take the old highlight away.
void Hover(int32_t id) {
    ShortcutMenuState& m = g_shortcutMenu;
    if (id == m.hovered) return;
    m.hovered = id;
    g_screenModes.screenRedraw = 1;
    if (id > 0) PlayCursorSound();
}

// The grid walk moves a local cursor, whose row and column are stored back. The hovered item is
// left alone: Hover gets the returned id and needs the old value to notice the change.
int32_t Walk(NavMove move, bool first) {
    ShortcutMenuState& m = g_shortcutMenu;
    NavCursor cursor{m.cursorRow, m.cursorColumn, m.hovered};
    const NavRules rules{IsShortcutItemEnabled, false, false};
    const int32_t id = first ? CursorFirst(kGrid, cursor, rules) : CursorMove(kGrid, cursor, move, rules);
    m.cursorRow = cursor.row;
    m.cursorColumn = cursor.column;
    return id;
}

// The item must be stored before the close, which reads it to pick the sound and what follows.
void Choose(int32_t item, int32_t cancelled) {
    g_shortcutMenu.chosen = item;
    CloseShortcutMenu(0, cancelled);
}

// Decide on an item; a click has played the decide sound already.
void Decide(int32_t item, bool byMouse) {
    switch (item) {
    case kShortcutGame:
        // Going back is carried as item 0, which OpenChosenScreen sends to ReturnToGame through
        // its default case.
        Choose(kShortcutBack, 0);
        return;
    case kShortcutTitle:
        // In title mode there is nothing to ask: the item closes the menu just as "back to the
        // game" does.
        if (TitleMode()) {
            Choose(kShortcutBack, 0);
            return;
        }
        if (!byMouse) PlayDecideSound();
        // The title and quit questions stand over the menu, which stays open
        // under them.
        AskFromScreen(ConfirmedAction::kTitle, kQuestionTitle, byMouse);
        return;
    case kShortcutQuit:
        if (!byMouse) PlayDecideSound();
        AskFromScreen(ConfirmedAction::kQuit, kQuestionQuit, byMouse);
        return;
    default:
        // Items 1 to 5 are the ones that lead to another screen. Anything else, such as 0, leaves
        // the menu as it is.
        if (item >= kShortcutConfig1 && item <= kShortcutLoad) Choose(item, 0);
        return;
    }
}

void OpenChosenScreen(int32_t chosen) {
    const int32_t byTitle = TitleMode() ? 1 : 0;
    switch (chosen) {
    case kShortcutConfig1:
    case kShortcutConfig2:
    case kShortcutConfig3:
        // Item ids 1 to 3 serve directly as the configuration page numbers, so these enum values
        // cannot be changed alone.
        OpenConfigScreen(chosen, byTitle);
        return;
    case kShortcutSave:
    case kShortcutLoad:
        // With nothing to load the player is shown the sound page instead.
        if (chosen == kShortcutLoad && !g_saveFacts.anySaveExists) {
            OpenConfigScreen(kShortcutConfig3, byTitle);
            return;
        }
        g_screenModes.modeLocked = byTitle;
        // A screen that did not open leaves no lock behind.
        if (!OpenSaveLoadScreen(chosen == kShortcutLoad ? 1 : 0, 1)) g_screenModes.modeLocked = 0;
        return;
    default:
        ReturnToGame();
        return;
    }
}

}  // namespace

// The grid walk and the hit test both ask this, so arrows and pointer pass over the same items.
// The range check also covers 0 and -1, which mean no item.
bool IsShortcutItemEnabled(int32_t id) {
    if (id < 1 || id > kItemCount) return false;
    if ((id == kShortcutSave || id == kShortcutGame) && TitleMode()) return false;
    if (id == kShortcutLoad && !g_saveFacts.anySaveExists) return false;
    return true;
}

int32_t OpenShortcutMenu() {
    // A second request while the menu is up counts as success and keeps its highlight and cursor.
    if (g_screenModes.shortcutOpen) return 1;
    if (!BeginScreenOpen()) return 0;
    // The frame count is checked too, since drawing uses fixed indices up to 17. The open flag is
    // not up yet, so a failure has no flag to take back.
    if (!LoadScreenPictures(kPictures, g_pictures) || g_pictures.frameCount < kNeededFrames) {
        FailScreenOpen(g_pictures);
        return 0;
    }
    ShortcutMenuState& m = g_shortcutMenu;
    g_screenModes.shortcutOpen = 1;
    g_screenModes.screenRedraw = 1;
    m.hovered = 0;
    m.cursorRow = 0;
    m.cursorColumn = 0;
    // With this start value, a close before any choice is made goes back to the game.
    m.chosen = kShortcutBack;
    // This draw also clears the redraw flag raised above.
    DrawShortcutMenu();
    FinishScreenOpen();
    return 1;
}

void FreeShortcutMenu() { FreeScreenPictures(g_pictures); }

void KeepShortcutMenuPicturesAhead() { KeepScreenPicturesAhead(kPictures); }

void CloseShortcutMenu(int32_t noAction, int32_t cancelled) {
    const int32_t chosen = g_shortcutMenu.chosen;
    if (!noAction) {
        // Only going back with `cancelled` set gives the cancel sound. "Back to the game" picked
        // as an item passes 0 and gives the decide sound, as the other items do.
        if (chosen != kShortcutBack || !cancelled)
            PlayDecideSound();
        else
            PlayCancelSound();
    }
    // Pictures and flag go before the next screen opens, because this menu may fill the whole
    // range of frame slots.
    FreeShortcutMenu();
    g_screenModes.shortcutOpen = 0;
    if (!noAction) OpenChosenScreen(chosen);
}

void DrawShortcutMenu() {
    CopyFrame(0);
    for (int32_t item = 1; item <= kItemCount; ++item) {
        // Item n is plain in frame 2n - 1 and lit in frame 2n: item 3 uses 5 and 6. In title mode
        // the greyed frame replaces both for item 6.
        int32_t frame = item == g_shortcutMenu.hovered ? 2 * item : 2 * item - 1;
        if (item == kShortcutGame && TitleMode()) frame = kTitleModeGameFrame;
        CopyFrame(frame);
    }
    g_screenModes.screenRedraw = 0;
}

int32_t HitTestShortcutMenu(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return -1;
    // The bounds are checked before the mask is read. A refused item gives 0 just as empty ground
    // does, so it never lights.
    const int32_t id = HitTestIdMask(g_pictures, x, y);
    return IsShortcutItemEnabled(id) ? id : 0;
}

// With `first` set the move is not used; kUp only fills the parameter.
int32_t ShortcutCursorFirst() { return Walk(NavMove::kUp, true); }
int32_t ShortcutCursorUp() { return Walk(NavMove::kUp, false); }
int32_t ShortcutCursorDown() { return Walk(NavMove::kDown, false); }
int32_t ShortcutCursorLeft() { return Walk(NavMove::kLeft, false); }
int32_t ShortcutCursorRight() { return Walk(NavMove::kRight, false); }

bool RouteShortcutMenuKeys(const InputActions& in) {
    if (!g_screenModes.shortcutOpen) return false;
    // Keys are taken but dropped during the wipe, so they reach neither the menu nor the game.
    if (IsTransitionActive()) return true;
    if (!g_inputRouting.MouseLastUsed) {
        int32_t (*const moves[4])() = {ShortcutCursorUp, ShortcutCursorDown, ShortcutCursorLeft,
                                       ShortcutCursorRight};
        // The order of `moves` must match the indices of arrowLatched. Hover stores each result
        // before the next move, so two arrows in one frame add up.
        for (int d = 0; d < 4; ++d)
            if (in.arrowLatched[d]) Hover(moves[d]());
    }
    // The load key wants a save but the pad button does not; without one, OpenChosenScreen shows
    // configuration page 3.
    if (in.padButton10 || (in.loadKey && g_saveFacts.anySaveExists)) {
        Choose(kShortcutLoad, 0);
        return true;
    }
    if (in.padButton11 || in.configKey) {
        Choose(kShortcutConfig1, 0);
        return true;
    }
    // A refused save key does not end the routing: decide and cancel of the same frame are still
    // looked at.
    if (in.saveKey && !TitleMode() && !g_saveRequests.saveLock) {
        Choose(kShortcutSave, 0);
        return true;
    }
    if (in.decide) {
        if (g_shortcutMenu.hovered > 0) Decide(g_shortcutMenu.hovered, false);
        return true;
    }
    if (in.cancel) Choose(kShortcutBack, 1);
    return true;
}

bool RouteShortcutMenuHover(int32_t x, int32_t y) {
    // Also during its wipe.
    if (!g_screenModes.shortcutOpen) return false;
    Hover(HitTestShortcutMenu(x, y));
    return true;
}

bool RouteShortcutMenuLeftClick(int32_t x, int32_t y) {
    // During its wipe the click is the game's: it cuts the wipe short.
    if (!g_screenModes.shortcutOpen || IsTransitionActive()) return false;
    const int32_t id = HitTestShortcutMenu(x, y);
    // A click on empty ground or a refused item is still taken, without a sound.
    if (id >= 1 && id <= kItemCount) {
        PlayDecideSound();
        Decide(id, true);
    }
    return true;
}

bool RouteShortcutMenuRightClick() {
    if (!g_screenModes.shortcutOpen) return false;
    // A right click during the wipe is swallowed, unlike a left click, which is passed on.
    if (!IsTransitionActive()) Choose(kShortcutBack, 1);
    return true;
}

}  // namespace hs
