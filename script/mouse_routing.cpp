/*
 * Turns pointer moves, wheel notches and clicks into game actions through shared state such as the
 * message state, the image map and the dialog. The matching BeforeScreens function has to run
 * first; when it returns true, the input is used up and the game part must not run. Hover stores
 * what lies under the pointer, and the left click acts on the stored dialog answer or window
 * button, so hover must be routed before the click. The click then tries its uses in a fixed
 * order, several of which end it.
 */
#include "script/mouse_routing.h"

#include "host/clock.h"
#include "platform/cursor.h"
#include "platform/ime.h"
#include "platform/settings.h"
#include "scene/compositor.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/confirm_dialog.h"
#include "script/frame_tick.h"
#include "script/image_map.h"
#include "script/input_routing.h"
#include "script/message_decide.h"
#include "state/screen_modes.h"
#include "state/system_menu.h"
#include "script/save_rotation.h"
#include "state/save_requests.h"
#include "script/script_file.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "script/voice_replay.h"
#include "state/wait_flags.h"
#include "text/choice_window.h"
#include "text/keyword_links.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_text_draw.h"
#include "text/text_fade.h"
#include "text/message_window.h"

namespace hs {

namespace {

constexpr int32_t kWheelScrollPixels = 8;

bool InputShut() { return g_waitFlags.inputLock || ImeFieldActive(); }

void OpenKeywordLinkAt(int32_t x, int32_t y) {
    const int32_t id = HitTestKeywordLinks(Point{x, y});
    if (id >= 0) RequestKeywordEntry(id, 0);
}

// The wheel on a shown message or choice: away opens the backlog, towards
// the player advances the text.
void RouteWheel(int32_t wheel) {
    const MessageState& m = g_messageState;
    // Both directions need a message or choice in a visible window at rest. A transition, a timed
    // reveal, the shortcut menu or a click wait blocks the wheel altogether.
    if (wheel == 0 || !(m.messageActive || ChoiceOpen()) || m.windowHidden || IsWindowAnimating() ||
        Transition() || m.timedReveal || ShortcutMenuOpen() || g_compositor.ScreenReturning ||
        g_waitFlags.clickWait)
        return;
    if (wheel > 0) {
        if (!IsSkipping(m)) OpenBacklogIfAny();
        return;
    }
    // One notch takes one step: text still being revealed is completed, else running fades are
    // finished, else the message is released.
    if (!m.revealComplete) {
        RequestRevealAll();
    } else if (IsTextFadeActive()) {
        g_textFade.FinishAllFades = 1;
    } else {
        ReleaseMessage(true);
    }
    if (!Setting(kVoiceSkip)) StopVoice(-1);
}

void OpenMenuScreenByButton() {
    RefreshWindowButtonStates();
    g_compositor.backdropValid = 0;
}

}  // namespace

void ClearGameHover() {
    g_imageMap.hoveredId = 0;
    g_messageWindow.hoveredButton = 0;
}

bool RouteHoverBeforeScreens(int32_t x, int32_t y) {
    if (g_confirmDialog.open) {
        const int32_t under = HitTestConfirmDialog(x, y);
        // Acts on a change only, so a resting pointer doesn't repeat the sound. A negative result
        // means no answer is under the pointer; it is stored silently, and a left click then
        // closes nothing.
        if (under != g_confirmDialog.selection) {
            SetConfirmDialogSelection(under);
            if (under >= 0) PlayCursorSound();
        }
        ClearGameHover();
        g_systemMenu.hovered = 0;
        return true;
    }
    if (InputShut()) {
        ClearGameHover();
        g_systemMenu.hovered = 0;
        return true;
    }
    return false;
}

void RouteGameHover(int32_t x, int32_t y, int32_t wheel) {
    const MessageState& m = g_messageState;
    if (g_imageMap.loaded) g_imageMap.hoveredId = int16_t(HitTestImageMap(x, y));
    // The left click uses this stored button instead of testing again. With no message or choice
    // the old value stays, so the click repeats this condition.
    if (m.messageActive || ChoiceOpen()) g_messageWindow.hoveredButton = HitTestMessageWindow(x, y);
    if (ChoiceOpen() && !Transition() && !g_compositor.ScreenReturning) {
        if (HoverChoiceEntries(x, y)) PlayCursorSound();
    }
    RouteWheel(wheel);
    // Independent of RouteWheel, so one notch can do both. A wheel of -1 scrolls by +8 and a wheel
    // of 1 by -8; larger values scroll no further.
    if (g_waitFlags.backgroundScrollInput && !Transition() && wheel != 0)
        ScrollBackground(0, wheel < 0 ? kWheelScrollPixels : -kWheelScrollPixels);
}

// The conditions differ by button: load, save and quick save refuse during a click wait, while
// quick load doesn't look at it. Sounds come after the checks, so a refused button stays silent.
void RunWindowButton(int32_t button, uint32_t now) {
    const MessageState& m = g_messageState;
    const bool timed = m.timedReveal != 0;
    const bool saveLock = g_saveRequests.saveLock != 0;
    const bool clickWait = g_waitFlags.clickWait != 0;
    switch (button) {
    case kButtonQuickLoad:
        if (saveLock || timed || !SaveFileExists(GetNewestQuickSaveSlot())) return;
        PlayDecideSound();
        // Only a question that opened pauses the game: no answer would come
        // to resume it otherwise.
        if (OfferQuickLoad(-1)) {
            StartCursorGlide(338, 343, 250);
            StartQuestionWipe();
        }
        return;
    case kButtonQuickSave:
        if (!saveLock && !timed && !clickWait) QuickSave();
        return;
    case kButtonLoad:
    case kButtonSave:
        if (saveLock || timed || clickWait) return;
        if (button == kButtonLoad && !g_saveFacts.anySaveExists) return;
        PlayDecideSound();
        g_screenModes.systemMenuOpen = 0;
        RequestSaveLoadScreen(button == kButtonLoad ? 1 : 0, 1);
        OpenMenuScreenByButton();
        return;
    case kButtonBacklog:
        if (TimedWaitRuns()) return;
        PlayDecideSound();
        OpenBacklogIfAny();
        RefreshWindowButtonStates();
        return;
    case kButtonVoiceReplay:
        if (CanReplayVoice()) ReplayVoice(0, 1);
        return;
    case kButtonAuto: {
        AutoMode& a = g_frameTick.autoMode;
        a.autoOn = !a.autoOn;
        PlayDecideSound();
        // For text that is already complete, the auto wait counts from this press, not from when
        // the text finished.
        if (m.revealComplete && !IsTextFadeActive()) {
            a.autoStart = now;
            a.autoTimerRunning = 1;
        }
        return;
    }
    case kButtonSkip:
        // With a choice open, the button toggles the skip after it instead of starting one.
        // Otherwise an unread message (alreadyRead 0) refuses while kSkipType is nonzero.
        if (ChoiceOpen()) {
            PlayDecideSound();
            ToggleSkipAfterChoice();
        } else if (!m.readSkip && !(m.alreadyRead == 0 && Setting(kSkipType))) {
            PlayDecideSound();
            StartSkipMode();
        }
        return;
    case kButtonConfig:
        if (TimedWaitRuns()) return;
        PlayDecideSound();
        RequestConfigScreen();
        OpenMenuScreenByButton();
        g_screenModes.systemMenuOpen = 0;
        return;
    case kButtonHide:
        if (m.readSkip || TimedWaitRuns()) return;
        PlayCancelSound();
        HideWindowByPlayer();
        return;
    default:
        return;
    }
}

bool RouteLeftClickBeforeScreens() {
    if (g_confirmDialog.open) {
        if (!Transition() && g_confirmDialog.selection >= 0) CloseConfirmDialog();
        return true;
    }
    // Stands before the lock test, so a skippable script can be skipped while input is locked.
    // Skipping alone doesn't use up the click.
    if (g_scriptState.isSkippableScript) SkipSubScript();
    return InputShut();
}

void RouteGameLeftClick(int32_t x, int32_t y) {
    const MessageState& m = g_messageState;
    // A click during skipping ends the skipping and nothing else, unless an image map is loaded:
    // then it goes on so that the map can get it.
    if (IsSkipping(m)) {
        CancelSkipping();
        if (!g_imageMap.loaded) return;
    }
    if (Transition()) {
        CutTransitionShort();
        return;
    }
    // Stands after the transition check, so a click that cuts a transition short decides nothing.
    // A left click stores 1, a right click -1.
    if (g_imageMap.loaded) g_imageMap.decidedId = 1;
    const int32_t button = g_messageWindow.hoveredButton;
    // ClearGameHover leaves 0, which falls through to the message below. A click on a button ends
    // here even when RunWindowButton refuses it, so it doesn't advance the text.
    if ((m.messageActive || ChoiceOpen()) && !m.windowHidden && !IsWindowAnimating() && button >= 1 &&
        button <= 10) {
        RunWindowButton(button, NowMs());
        return;
    }
    EndSoundEffectWaits();
    // Ending the effect puts the message position back to its base, so the text is redrawn and the
    // message rebuilt. The click then goes on to the steps below.
    if (ClickableScreenEffectRuns()) {
        EndScreenEffect();
        g_settings.MsgPos[0] = MsgPosBase[0];
        g_settings.MsgPos[1] = MsgPosBase[1];
        RedrawMessageText(0);
        RequestMessageRebuild();
    }
    if (g_waitFlags.autoPause) {
        StopVoice(-1);
        g_waitFlags.autoPause = 0;
    }
    if (FinishTweensOnClick(m.messageActive)) return;
    PictureView& view = g_sceneTweens.view;
    if (view.shown && view.dstMoving) {
        view.dstDuration = 0;
        return;
    }
    if (m.messageActive && !m.windowHidden && !ChoiceOpen() && !Transition() && !IsWindowAnimating()) {
        // A link under the pointer wins over advancing: the click asks for its entry and the
        // message stays.
        const int32_t link = HitTestKeywordLinks(Point{x, y});
        if (link >= 0)
            RequestKeywordEntry(link, 0);
        else
            DecideMessage(true);
    }
    if (ChoiceOpen() && !m.windowHidden && !Transition() && !g_choiceWindow.fadeRunning) {
        const int32_t k = HitTestChoiceEntries(x, y);
        if (k >= 0) PickChoiceEntry(k);
        OpenKeywordLinkAt(x, y);
    }
    if (IsMovieSkippable()) SkipMovie();
    // The message step above needs a visible window, so a click while it is hidden brings it back
    // without advancing the text.
    if (m.windowHidden) {
        ShowWindowByPlayer();
        PlayCancelSound();
    }
}

bool RouteRightClickBeforeScreens() {
    if (g_confirmDialog.open) {
        if (!Transition()) {
            SetConfirmDialogSelection(kAnswerCancelled);
            CloseConfirmDialog();
        }
        return true;
    }
    return InputShut();
}

void RouteGameRightClick(HostWindow* window) {
    const MessageState& m = g_messageState;
    // Set before the checks below, so the image map learns of a right click even with no message
    // or choice.
    if (g_imageMap.loaded) g_imageMap.decidedId = -1;
    if (!(m.messageActive || ChoiceOpen()) || m.skipMode || IsWindowAnimating() || Transition() ||
        m.timedReveal)
        return;
    // Mode 2 minimises, mode 1 opens the backlog and other values hide the window. In place of the
    // last two, a hidden window is shown again first.
    const int32_t mode = g_settings.values[kRButtonMode];
    if (mode == 2) {
        if (!ImeFieldActive()) MinimiseWindow(window);
    } else if (m.windowHidden) {
        PlayCancelSound();
        ShowWindowByPlayer();
    } else if (mode == 1) {
        PlayDecideSound();
        if (!m.readSkip) OpenBacklogIfAny();
    } else {
        PlayCancelSound();
        HideWindowByPlayer();
    }
}

void UpdateLinkCursor(int32_t gameX, int32_t gameY) {
    const MessageState& m = g_messageState;
    const bool overLink = HitTestKeywordLinks(Point{gameX, gameY}) >= 0 && !m.windowHidden &&
                          !IsWindowAnimating() && !IsSystemScreenOpen() &&
                          !g_confirmDialog.open && !Transition();
    const int32_t index = overLink ? 1 : 0;
    if (index != g_cursor.LinkCursorIndex) SetLinkCursor(index);
}

}  // namespace hs
