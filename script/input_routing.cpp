/*
 * Turns one frame's input into game actions by asking what is open and giving each press to the
 * first taker. RouteKeysBeforeScreens handles window keys, the confirmation dialog, skippable
 * scripts and input locks, and its result tells the caller whether the keys are used up.
 * RouteGameKeys then walks the game's own steps in a fixed order, where an early return keeps one
 * press from acting twice. The mouse helpers share MouseLastUsed and the cursor state with the key
 * steps, so NoteInputDevice decides which device steers a choice.
 */
#include "script/input_routing.h"

#include "platform/cursor.h"
#include "platform/ime.h"
#include "platform/movie.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "platform/sound_manager.h"
#include "platform/surface_slots.h"
#include "platform/window.h"
#include "scene/compositor.h"
#include "scene/layers.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/confirm_dialog.h"
#include "script/frame_tick.h"
#include "script/image_map.h"
#include "script/script_operands.h"
#include "script/message_decide.h"
#include "script/mouse_routing.h"
#include "state/config_screen.h"
#include "state/screen_modes.h"
#include "script/save_rotation.h"
#include "script/save_thumbnail.h"
#include "state/save_requests.h"
#include "script/script_file.h"
#include "script/slot_save.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "state/wait_flags.h"
#include "text/choice_window.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_text_draw.h"
#include "text/text_fade.h"
#include "text/message_window.h"

namespace hs {

namespace {

constexpr int32_t kMenuWipeKind = 25;
constexpr uint32_t kMenuWipeMs = 200;

// One axis of the background scroll: the span [lo, hi) moves by d, kept on
// the picture's `extent` (forward) or its start (back).
void ScrollSpan(int32_t& lo, int32_t& hi, int32_t d, int32_t extent, int32_t view) {
    // The span keeps its length when it meets an edge, because both ends are set again from
    // `view`. With lo 0, hi 800, extent 820 and view 800, a move of 50 gives hi 850, which becomes
    // 820 with lo 20. A move of -30 from lo 10 gives -20, which becomes 0 and 800.
    if (d == 0) return;
    lo += d;
    hi += d;
    if (d > 0 && hi > extent) {
        hi = extent;
        lo = extent - view;
    } else if (d < 0 && lo < 0) {
        lo = 0;
        hi = view;
    }
}

// F6: the auto mode toggles; its wait starts at once on a message shown whole.
void ToggleAutoModeByKey(uint32_t now) {
    // While the text is still being revealed or faded only the flag flips: there is no sound, and
    // the timer fields stay as they were.
    AutoMode& a = g_frameTick.autoMode;
    a.autoOn = !a.autoOn;
    if (g_messageState.revealComplete && !IsTextFadeActive()) {
        PlayDecideSound();
        a.autoStart = now;
        a.autoTimerRunning = 1;
    }
}

// G1: a click-ended screen effect.
bool EndScreenEffectByKey(const InputActions& in) {
    // The effect takes the decide press, since true ends RouteGameKeys at once. The message
    // position goes back to its base before the rebuild is requested, so that the message is laid
    // out from the restored place.
    if (!ClickableScreenEffectRuns() || !in.decide) return false;
    EndScreenEffect();
    g_settings.MsgPos[0] = MsgPosBase[0];
    g_settings.MsgPos[1] = MsgPosBase[1];
    RequestMessageRebuild();
    return true;
}

// G4: the right stick scrolls the background by a hundredth of its reach.
void ScrollBackgroundByStick(const InputActions& in) {
    // Integer division drops small deflections: 250 moves by 2 pixels, while 99 gives 0.
    // ScrollBackground returns without composing when both steps are 0.
    if (!g_waitFlags.backgroundScrollInput || Transition()) return;
    const int32_t dx = in.stickX / 100, dy = in.stickY / 100;
    if (in.stickX == 0 && in.stickY == 0) return;
    ScrollBackground(dx, dy);
}

// G5: the image map's key cursor and the decision of this frame's presses.
void RouteImageMapKeys(const InputActions& in) {
    ImageMapState& map = g_imageMap;
    if (!map.loaded) return;
    constexpr struct {
        int direction;
        ImageMapDirection move;
    } kMoves[] = {{kArrowUp, ImageMapDirection::kUp},
                  {kArrowLeft, ImageMapDirection::kLeft},
                  {kArrowDown, ImageMapDirection::kDown},
                  {kArrowRight, ImageMapDirection::kRight}};
    // Several arrows may be latched in one pass. The moves are then made in table order, and the
    // id of the last one stays in `hoveredId`.
    for (const auto& m : kMoves)
        if (in.arrowLatched[m.direction]) map.hoveredId = int16_t(MoveImageMapCursor(m.move));
    // Written anew on each pass while a map is loaded, so a pass without a press leaves 0. The
    // later tests win when presses coincide: decide overrides the pad buttons and cancel overrides
    // decide, so decide with cancel gives -1.
    int16_t decided = 0;
    if (in.padButton4) decided = 2;
    if (in.padButton5) decided = 3;
    if (in.padButton10) decided = 4;
    if (in.padButton11) decided = 5;
    if (in.decide) decided = 1;
    if (in.cancel) decided = -1;
    map.decidedId = decided;
}

// G6: the choice cursor by the keys.
void RouteChoiceCursorKeys(const InputActions& in) {
    // The keys move the highlight only while the mouse was not the last device used, so the two do
    // not pull at the same highlight. The sound depends on the move functions returning true.
    const MessageState& m = g_messageState;
    if (!ChoiceOpen() || Transition() || g_compositor.ScreenReturning || m.windowHidden ||
        g_inputRouting.MouseLastUsed)
        return;
    if (in.arrowLatched[kArrowUp] && MoveChoiceHighlightUp()) PlayCursorSound();
    if (in.arrowLatched[kArrowDown] && MoveChoiceHighlightDown()) PlayCursorSound();
}

// G7: skipping on after the choice.
void RouteSkipAfterChoice(const InputActions& in) {
    const MessageState& m = g_messageState;
    if (BacklogHasEntries() && ChoiceOpen() && !g_compositor.ScreenReturning && !m.windowHidden &&
        !g_inputRouting.MouseLastUsed && in.skipToggle) {
        PlayDecideSound();
        ToggleSkipAfterChoice();
    }
    // Outside the condition above, so that releasing the key counts even when the choice has
    // closed or the mouse was used since.
    if (in.skipReleased) DropSkipAfterChoice();
}

// G8: the menu keys. Returns true when the pass ends here; `backlogOpened`
// tells whether the backlog key opened the backlog.
bool RouteMenuKeys(const InputActions& in, uint32_t now, bool& backlogOpened) {
    // True skips the later steps of RouteGameKeys: skip, hide, movie and decide. An animating
    // window therefore holds back those keys as well, while a state that merely does not suit the
    // menu keys returns false and lets them through.
    const MessageState& m = g_messageState;
    const WaitFlags& w = g_waitFlags;
    if (IsWindowAnimating()) return true;
    if (!(m.waitingForClick || ChoiceOpen()) || m.windowHidden || IsSkipping(m) || Transition() ||
        g_compositor.ScreenReturning || w.clickWait)
        return false;
    // A timed reveal blocks everything below except hiding the window and the auto mode. The save
    // lock blocks only saving and loading, so the configuration and the shortcut menu stay
    // reachable under it.
    const bool timed = m.timedReveal != 0;
    const bool saveLock = g_saveRequests.saveLock != 0;
    if (in.menuHide) {
        PlayCancelSound();
        ToggleWindowHidden();
        return true;
    }
    if (in.openConfig && !timed) {
        PlayDecideSound();
        RequestConfigScreen();
        return true;
    }
    if (in.openSave && !saveLock && !timed) {
        PlayDecideSound();
        RequestSaveLoadScreen(0, 0);
        return true;
    }
    if (in.openLoad && !saveLock && !timed && g_saveFacts.anySaveExists) {
        PlayDecideSound();
        RequestSaveLoadScreen(1, 0);
        return true;
    }
    if (in.openShortcut && !timed) {
        PlayDecideSound();
        RequestShortcutMenu();
        return true;
    }
    // From here on nothing returns early, so the backlog, auto and quick keys can act in the same
    // pass. `backlogOpened` is read back from the backlog's state, because a press with no entries
    // must not take the decide key away in RouteDecideKey.
    if (in.openBacklog && !timed) {
        if (BacklogHasEntries()) PlayDecideSound();
        OpenBacklogIfAny();
        backlogOpened = IsBacklogOpen();
    }
    if (in.autoToggle) ToggleAutoModeByKey(now);
    if (in.quickSave && !saveLock && !timed && !w.clickWait) QuickSave();
    // The file is checked first, so that no question is asked about a save that is not there. The
    // wipe, which also stops the game clock, starts only when the dialog really opened.
    if (in.quickLoad && !Setting(kDisableQuick) && !saveLock && !timed &&
        SaveFileExists(GetNewestQuickSaveSlot())) {
        PlayDecideSound();
        if (OfferQuickLoad(0)) StartQuestionWipe();
    }
    return false;
}

// G9: skip mode by the held skip key and by F7.
void RouteSkipKeys(const InputActions& in) {
    const MessageState& m = g_messageState;
    if (m.windowHidden || IsBacklogOpen()) return;
    // Keeps one F7 press from doing both halves: without it, the press that starts skipping would
    // meet the cancel test below with skipMode already set.
    bool startedByF7 = false;
    if (!m.skipMode) {
        if (in.skipHeld && !ChoiceOpen() && m.messageActive) StartSkipMode();
        // With kSkipType on, the toggle key does not start skipping on a message whose alreadyRead
        // is 0. The held key above has no such test.
        if (!m.skipMode && !(m.alreadyRead == 0 && Setting(kSkipType)) && in.skipToggle &&
            !ChoiceOpen() && m.messageActive) {
            PlayDecideSound();
            StartSkipMode();
            startedByF7 = true;
        }
    }
    if (m.skipMode && !startedByF7 && in.skipToggle) {
        PlayDecideSound();
        CancelSkipping();
    }
    // Releases and presses of the held key count only while the window is active. A release calls
    // CancelSkipping however the skipping was started.
    if (g_shell.WindowActive) {
        if (in.skipReleased) CancelSkipping();
        if (in.skipPressed) StopVoice(-1);
    }
}

// G10: hiding the window.
void RouteHideKeys(const InputActions& in) {
    const MessageState& m = g_messageState;
    // Unlike the menu's hide key this one needs no wait for a click, so it also works while a
    // message is still appearing. The two cannot both toggle in one pass, since the menu key ends
    // the pass.
    if (IsSkipping(m) || !(m.messageActive || ChoiceOpen()) || m.timedReveal) return;
    if (in.hide) {
        PlayCancelSound();
        ToggleWindowHidden();
    }
}

// G12: the decide key.
void RouteDecideKey(bool backlogOpened) {
    const MessageState& m = g_messageState;
    // The backlog key opened the backlog in this very pass: the screen has
    // taken over, so the decide key is not the game's any more.
    if (backlogOpened && !m.windowHidden) return;
    // Skipping stops; the key still decides a highlighted choice. A message
    // takes the key only when no choice is open, so the two never meet.
    if (IsSkipping(m))
        CancelSkipping();
    else
        DecideMessage();
    if (ChoiceOpen() && !m.windowHidden && !g_choiceWindow.fadeRunning) {
        // A negative entry means nothing is highlighted, and the press then picks nothing.
        const int32_t k = HighlightedChoiceEntry();
        if (k >= 0) PickChoiceEntry(k);
    }
    EndSoundEffectWaits();
    // The interpreter holds the script while autoPause is set, so this press lets it go on. The
    // voice is cut as well unless kVoiceSkip is on.
    if (g_waitFlags.autoPause) {
        if (!Setting(kVoiceSkip)) StopVoice(-1);
        g_waitFlags.autoPause = 0;
    }
}

// The order is a priority list. A clickable effect comes first, then tweens are finished, then a
// running transition uses up the press. While skipping, decide passes the transition by and
// reaches RouteDecideKey, which stops the skipping instead.
void RouteGameKeys(uint32_t now, const InputActions& in) {
    const MessageState& m = g_messageState;
    if (EndScreenEffectByKey(in)) return;
    if (in.decide) FinishTweensOnClick(m.messageActive);
    if (Transition() && !IsSkipping(m) && in.decide) {
        CutTransitionShort();
        return;
    }
    ScrollBackgroundByStick(in);
    RouteImageMapKeys(in);
    RouteChoiceCursorKeys(in);
    RouteSkipAfterChoice(in);
    bool backlogOpened = false;
    if (RouteMenuKeys(in, now, backlogOpened)) return;
    RouteSkipKeys(in);
    RouteHideKeys(in);
    if (IsMovieSkippable() && (in.decide || in.skipPressed)) SkipMovie();
    if (in.decide) RouteDecideKey(backlogOpened);
}

}  // namespace

// From -1 (nothing chosen), down gives 0, a second down gives 1, and a third stays at 1. Up gives
// 0 from any value.
int32_t StepDialogSelection(int32_t selection, bool towardsNo) {
    if (!towardsNo) return 0;
    return selection < 0 ? 0 : 1;
}

// The thumbnail has to exist while SaveGame runs, so it is captured before and freed only after.
// The slot is the next one in the rotation, whereas OfferQuickLoad asks for the newest.
void QuickSave() {
    CaptureSaveThumbnail();
    SaveGame(GetNextQuickSaveSlot(), 0);
    FreeSaveThumbnail();
    PlayScreenSound(kQuickSaveSoundSlot, "sysse02.ogg");
}

// The backdrop is marked invalid and captured before the transition starts, so that the picture is
// taken ahead of the wipe. Call it only once the dialog has opened, because it pauses the game
// clock.
void StartQuestionWipe() {
    PauseGameClock();
    g_compositor.backdropValid = 0;
    CaptureMenuBackdrop();
    StartTransition(kMenuWipeKind, kMenuWipeMs);
}

// Only the kind is cleared; the other fields of the transition's state stay as they are.
void CutTransitionShort() { g_transitionState.kind = 0; }

int32_t OfferQuickLoad(int32_t selection) {
    return AskToLoad(GetNewestQuickSaveSlot(), selection);
}

void EndSoundEffectWaits() {
    if (!IsWaitingForSoundEffect()) return;
    for (int c = 0; c < kEffectChannelCount; ++c) {
        SoundEffectChannel& e = g_soundChannels.effects[c];
        // Channels that the script does not wait on keep playing.
        if (!e.waitForEnd && !e.waitForFade) continue;
        if (g_soundManager) g_soundManager->StopSoundEffect(c);
        // The waits are cleared even without a sound manager; otherwise the script would stay held
        // by a sound that nothing can end.
        e.waitForEnd = 0;
        e.waitForFade = 0;
    }
}

void ScrollBackground(int32_t dx, int32_t dy) {
    // A reference into the background layer, so the clamped spans take effect in place. A nonzero
    // step against an edge leaves the rectangle unchanged but still composes and flips.
    Rect& r = Layer(0).srcRect;
    int32_t w = 0, h = 0;
    // Without a background picture there is nothing to scroll over.
    if (!GetSlotSize(slot::kBackgroundPicture, &w, &h)) return;
    ScrollSpan(r.top, r.bottom, dy, h, 600);
    ScrollSpan(r.left, r.right, dx, w, 800);
    if (dx == 0 && dy == 0) return;
    ComposeScene(0);
    FlipPages();
}

void StartSkipMode() {
    TurnSkipModeOn();
    g_textFade.FinishAllFades = 1;
    StopVoice(-1);
}

void MinimiseWindow(HostWindow* window) {
    if (window) window->Minimize();
}

// The tests run from the most urgent down, and each true keeps the keys from the screens and the
// game. The aspect key is the exception: it acts and lets the rest of the input go on.
bool RouteKeysBeforeScreens(HostWindow* window, const InputActions& in) {
    if (in.minimise) {
        // The press is used up even while the input method's field is active; only the minimising
        // is left out.
        if (!ImeFieldActive()) MinimiseWindow(window);
        return true;
    }
    if (in.aspect && GetScreenGeometry()) {
        CycleAspectMode();
        // The configuration screen's first page shows the aspect mode.
        if (g_screenModes.configOpen && g_configScreen.page == 0) g_screenModes.configRedraw = 1;
    }
    // Noted before the dialog and the locks can return, so that the script's query in
    // HandleGetSystemState sees the key even while they take the input.
    g_inputRouting.SkipKeyHeld = in.skipHeld ? 1 : 0;
    // An open dialog takes the whole frame, and during its wipe the presses are dropped. Arrows
    // are applied before decide, so an arrow and decide in one frame answer with the new
    // selection. Decide without a selection does nothing, and cancel is then still tested.
    if (g_confirmDialog.open) {
        if (Transition()) return true;
        int32_t selection = g_confirmDialog.selection;
        const auto move = [&](int32_t to) {
            // An arrow that changes nothing, such as down on no, makes no sound.
            if (to == selection) return;
            selection = to;
            SetConfirmDialogSelection(selection);
            PlayCursorSound();
        };
        if (in.arrowPressed[kArrowUp] || in.arrowPressed[kArrowLeft]) move(StepDialogSelection(selection, false));
        if (in.arrowPressed[kArrowDown] || in.arrowPressed[kArrowRight]) move(StepDialogSelection(selection, true));
        if (in.decide && selection >= 0) {
            CloseConfirmDialog();
        } else if (in.cancel) {
            SetConfirmDialogSelection(kAnswerCancelled);
            CloseConfirmDialog();
        }
        return true;
    }
    if (g_scriptState.isSkippableScript && in.decide) {
        SkipSubScript();
        return true;
    }
    return g_waitFlags.inputLock || ImeFieldActive();
}

void RouteGameKeysAndPad(uint32_t now, const InputActions& in) { RouteGameKeys(now, in); }

void NoteInputDevice(const InputActions& in) {
    InputRoutingState& r = g_inputRouting;
    if (in.keyOrPadPressed) {
        r.MouseLastUsed = 0;
        g_cursor.glide.running = 0;
    }
    // Tested after the keys, so the mouse wins when both were used in the same frame.
    if (in.mouseUsed) r.MouseLastUsed = 1;
}

// Also moves a running glide on, one step per call, which ends the call with false. In that case,
// and when a key was used last, `x` and `y` are left untouched.
bool MousePointForRouting(HostWindow* window, uint32_t now, int32_t& x, int32_t& y) {
    if (!g_inputRouting.MouseLastUsed) return false;
    if (g_cursor.glide.running) {
        StepCursorGlide(now);
        return false;
    }
    x = 0;
    y = 0;
    if (window) window->GetMouseClientPosition(x, y);
    // Both forms of the position are stored before the range test, so the cursor state follows the
    // mouse beyond the picture too. The point (799, 599) is still on the screen and (800, 300) is
    // not.
    g_cursor.CursorClientX = x;
    g_cursor.CursorClientY = y;
    if (GetScreenGeometry()) MapClientToGame(&x, &y);
    g_cursor.CursorGameX = x;
    g_cursor.CursorGameY = y;
    return !(x < 0 || x > 799 || y < 0 || y > 599);
}

// `mouseInUse` is only raised here, never lowered, so what an earlier router set stays.
void EndMouseRouting(const InputActions& in, int32_t& mouseInUse) {
    if (in.otherButtonPressed) mouseInUse = 1;
    if (!(in.leftPressed || in.rightPressed || in.otherButtonPressed) && g_imageMap.loaded) g_imageMap.decidedId = 0;
}

}  // namespace hs
