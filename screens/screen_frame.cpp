#include "screens/screen_frame.h"

#include "platform/ime.h"
#include "platform/input.h"
#include "platform/render_device.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/backlog_screen.h"
#include "screens/config_screen.h"
#include "screens/keyword_screen.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/system_menu.h"
#include "script/confirm_dialog.h"
#include "script/frame_driver.h"
#include "script/frame_tick.h"
#include "script/input_routing.h"
#include "script/mouse_routing.h"
#include "script/save_rotation.h"
#include "state/backlog.h"
#include "state/config_screen.h"
#include "state/screen_modes.h"
#include "state/wait_flags.h"

namespace hs {

namespace {

// The frame driver's screen branch: a screen, the confirmation question or
// the return wipe stands over the game.
bool ScreenBranchTaken() {
    return IsSystemScreenOpen() || g_confirmDialog.open || g_compositor.ScreenReturning;
}

// The open screen stands in for the game picture, first match wins. True
// when the frame goes on with the game picture (the return wipe ended).
bool RunScreenBranch(const FrameSteps& fs) {
    // The configuration screen looks every frame whether it changed.
    bool configDrawn = false;
    if (!IsTransitionActive()) configDrawn = DrawConfigScreen(fs.steps, 0);
    if (IsTransitionActive()) {
        RunTransition();
        return false;
    }
    bool flip = false;
    if (SaveLoadScreenOpen()) {
        if (g_screenModes.screenRedraw) {
            g_screenModes.screenRedraw = 0;
            DrawSaveLoadScreen();
            flip = true;
        }
    } else if (g_compositor.ScreenReturning) {
        FinishScreenReturn();
        return true;
    } else if (g_screenModes.keywordEntryOpen) {
        flip = DrawKeywordEntry();
    } else if (g_screenModes.keywordListOpen) {
        flip = DrawKeywordList();
    } else if (g_screenModes.shortcutOpen) {
        if (g_screenModes.screenRedraw) {
            DrawShortcutMenu();
            flip = true;
        }
    } else if (g_screenModes.configOpen) {
        flip = configDrawn;
    }
    // Then, in this order: keyword entry, keyword list
    // (each drawn when screenRedraw is set), the configuration page's swap
    // when its draw changed it, the backlog, and the menu backdrop under the
    // system menu or the confirmation question.
    if (g_backlog.screenOpen && DrawBacklogScreen()) flip = true;
    if (flip) FlipPages();
    CopyShownPageToScreen();
    return false;
}

// The pointer in use but off the game's picture (a bar beside it, or out of
// the window) hovers nothing the game routes; only the shortcut menu hears
// of it, so that none of its items stays lit for a pointer that left.
void RoutePointerOffGame(int32_t x, int32_t y) {
    if (x >= 0 && x < slot::kScreenWidth && y >= 0 && y < slot::kScreenHeight) return;
    if (g_confirmDialog.open || g_waitFlags.inputLock || ImeFieldActive()) return;
    RouteShortcutMenuHover(x, y);
}

}  // namespace

bool RouteKeysToOpenScreen(const InputActions& in) {
    // In this order: shortcut menu, save/load, configuration, keyword entry,
    // keyword list, backlog, system menu.
    if (RouteShortcutMenuKeys(in)) return true;
    if (RouteKeysToSaveLoadScreen(in)) return true;
    if (g_screenModes.configOpen) {
        RouteKeysToConfigScreen(in);
        return true;
    }
    if (RouteKeysToKeywordScreens(in)) return true;
    if (RouteBacklogKeys(in)) return true;
    if (RouteSystemMenuKeys(in)) return true;
    return false;
}

bool RouteHoverToOpenScreen(int32_t x, int32_t y, int32_t wheel) {
    // In this order: save/load and configuration (while no transition runs),
    // shortcut menu, keyword entry, keyword list, backlog (while no
    // transition runs), system menu (while it is not fading and no
    // transition runs). A screen passed over lets the movement on to the
    // next ones.
    if (RouteHoverToSaveLoadScreen(x, y)) return true;
    if (g_screenModes.configOpen && !IsTransitionActive()) {
        RouteHoverToConfigScreen(x, y);
        return true;
    }
    if (RouteHoverToKeywordScreens(x, y, wheel)) return true;
    if (RouteShortcutMenuHover(x, y)) return true;
    if (RouteBacklogHover(x, y, wheel)) return true;
    if (RouteSystemMenuHover(x, y)) return true;
    return false;
}

bool RouteLeftClickToOpenScreen(int32_t x, int32_t y) {
    // In this order: shortcut menu, save screen, load screen, configuration,
    // keyword entry, keyword list, backlog, system menu.
    if (RouteShortcutMenuLeftClick(x, y)) return true;
    if (RouteLeftClickToSaveLoadScreen(x, y)) return true;
    if (g_screenModes.configOpen) {
        // Also while a wipe runs.
        RouteLeftClickToConfigScreen(x, y);
        return true;
    }
    if (RouteLeftClickToKeywordScreens(x, y)) return true;
    if (RouteBacklogLeftClick(x, y)) return true;
    if (RouteSystemMenuLeftClick(x, y)) return true;
    return false;
}

bool RouteRightClickToOpenScreen() {
    // In this order: shortcut menu, save or load screen, configuration,
    // keyword entry, keyword list, backlog, system menu.
    if (RouteShortcutMenuRightClick()) return true;
    if (RouteRightClickToSaveLoadScreen()) return true;
    if (g_screenModes.configOpen) {
        if (!IsTransitionActive()) RouteRightClickToConfigScreen();
        return true;
    }
    if (RouteRightClickToKeywordScreens()) return true;
    if (RouteBacklogRightClick()) return true;
    if (RouteSystemMenuRightClick()) return true;
    return false;
}

void ReadScreenPicturesAhead() {
    KeepSaveLoadPicturesAhead();
    KeepConfigPicturesAhead();
    KeepBacklogPicturesAhead();
    KeepKeywordPicturesAhead();
    KeepShortcutMenuPicturesAhead();
}

void StartScreens() {
    StartSaveLoadScreen();
    ReadScreenPicturesAhead();
}

void AutosaveAtFrameEnd() {
    if (AutosaveIfRequested()) ReloadSaveLoadPanels();
}

void ShutdownScreens() {
    FreeSaveLoadScreen();
    FreeConfigScreen();
    FreeBacklogScreen();
    FreeShortcutMenu();
    FreeKeywordScreens();
    ForgetKeptScreenPictures();
}

void CarryOutScreenRequests() {
    ScreenRequests& r = g_screenRequests;
    if (!AnyScreenRequested()) return;
    const ScreenRequests asked = r;
    r.Reset();
    if (asked.saveLoad) OpenSaveLoadScreen(asked.saveLoadMode, asked.saveLoadFresh);
    // Page 0: the page the player left.
    if (asked.config) OpenConfigScreen(asked.configPage ? asked.configPage : g_configScreen.page + 1, asked.configByScript);
    if (asked.shortcut) OpenShortcutMenu();
    if (asked.backlog) OpenBacklogScreen(asked.backlogSource);
    if (asked.keywordEntry) OpenKeywordEntry(asked.keywordId, asked.keywordFromList);
}

void RouteKeysAndPad(HostWindow* window, uint32_t now, const InputActions& in) {
    if (!RouteKeysBeforeScreens(window, in) && !RouteKeysToOpenScreen(in)) RouteGameKeysAndPad(now, in);
    LatchButtons(in, now);
    CarryOutScreenRequests();
}

void RouteMouseHover(int32_t x, int32_t y, int32_t wheel) {
    if (RouteHoverBeforeScreens(x, y)) return;
    if (RouteHoverToOpenScreen(x, y, wheel)) {
        ClearGameHover();
        return;
    }
    RouteGameHover(x, y, wheel);
    CarryOutScreenRequests();
}

void RouteLeftClick(HostWindow*, int32_t x, int32_t y) {
    if (RouteLeftClickBeforeScreens() || RouteLeftClickToOpenScreen(x, y)) return;
    RouteGameLeftClick(x, y);
    CarryOutScreenRequests();
}

void RouteRightClick(HostWindow* window) {
    if (RouteRightClickBeforeScreens() || RouteRightClickToOpenScreen()) return;
    RouteGameRightClick(window);
    CarryOutScreenRequests();
}

void DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                        int32_t& forceSkip) {
    // What the keys, pad and mouse mean this frame, read before any router
    // runs (and so before this frame's presses take the latches).
    const InputActions in = ReadInputActions(keys, pad, g_mouseState);
    mouseInUse = 0;
    NoteInputDevice(in);
    HostWindow* window = MainWindow();
    RouteKeysAndPad(window, now, in);
    forceSkip = in.skipHeld ? 1 : 0;
    int32_t x = 0, y = 0;
    if (!MousePointForRouting(window, now, x, y)) {
        RoutePointerOffGame(x, y);
        return;
    }
    RouteMouseHover(x, y, in.wheel);
    if (in.leftHeld) mouseInUse = 1;
    if (in.leftPressed) RouteLeftClick(window, x, y);
    if (in.leftReleased) EndSliderDrag();
    if (in.rightPressed) {
        RouteRightClick(window);
        mouseInUse = 1;
    }
    EndMouseRouting(in, mouseInUse);
}

void UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip) {
    // What the script's instructions asked for opens before the frame is drawn.
    CarryOutScreenRequests();
    FramePass pass;
    if (!BeginFramePass(elapsed, pass)) return;
    bool gamePicture = true;
    if (ScreenBranchTaken() && !pass.fullScreenMovie) gamePicture = RunScreenBranch(pass.fs);
    if (gamePicture) ComposeGameFrame(pass, elapsed, now, forceSkip);
    // Menus, the overlay picture and dialogs, then out.
    DrawSystemMenu(pass.fs.cappedSteps);
    DrawOverlayPictureStep(now);
    DrawConfirmDialog(pass.fs.cappedSteps);
    OutputScreenImage();
}

}  // namespace hs
