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
#include "text/message_text_draw.h"
#include "text/text_fade.h"
#include "text/message_window.h"

#include <cstdlib>

namespace hs {

namespace {

constexpr int32_t kMenuWipeKind = 25;
constexpr uint32_t kMenuWipeMs = 200;

// This frame's presses, keyboard key or pad bit.
struct Presses {
    const ButtonState& keys;
    const ButtonState& pad;
    bool Pressed(uint32_t key, int padBit = -1) const {
        return (keys.pressed & key) != 0 || (padBit >= 0 && (pad.pressed & PadBit(padBit)) != 0);
    }
    bool PadPressed(int padBit) const { return (pad.pressed & PadBit(padBit)) != 0; }
    bool SkipHeld() const { return (keys.held & kKeyBitsCtrl) != 0 || (pad.held & PadBit(13)) != 0; }
    bool SkipPressed() const { return (keys.pressed & kKeyBitsCtrl) != 0 || (pad.pressed & PadBit(13)) != 0; }
    bool SkipReleased() const { return (keys.released & kKeyBitsCtrl) != 0 || (pad.released & PadBit(13)) != 0; }
    bool Decide() const { return Pressed(kKeyBitReturn, 4); }
    // A held direction (0 up, 1 down, 2 left, 3 right) whose latch is free:
    // the move happens on the press and again each time the latch expires.
    bool Latched(int direction) const {
        const ButtonLatch& latch = g_frameTick.buttonLatch;
        const uint32_t bit = 1u << direction;
        return ((keys.held & bit) && latch.slots[direction].state == 0) ||
               ((pad.held & bit) && latch.slots[8 + direction].state == 0);
    }
};

// One axis of the background scroll: the span [lo, hi) moves by d, kept on
// the picture's `extent` (forward) or its start (back).
void ScrollSpan(int32_t& lo, int32_t& hi, int32_t d, int32_t extent, int32_t view) {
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

bool ChoiceOpen() { return IsChoiceMenuOpen(); }
bool Transition() { return IsTransitionActive(); }
bool Setting(int index) { return g_settings.values[index] != 0; }

// F6: the auto mode toggles; its wait starts at once on a message shown whole.
void ToggleAutoModeByKey(uint32_t now) {
    AutoMode& a = g_frameTick.autoMode;
    a.autoOn = !a.autoOn;
    if (g_messageState.revealComplete && !IsTextFadeActive()) {
        PlayDecideSound();
        a.autoStart = now;
        a.autoTimerRunning = 1;
    }
}

// G1: a click-ended screen effect.
bool EndScreenEffectByKey(const Presses& p) {
    if (!ClickableScreenEffectRuns() || !p.Decide()) return false;
    EndScreenEffect();
    g_settings.MsgPos[0] = MsgPosBase[0];
    g_settings.MsgPos[1] = MsgPosBase[1];
    g_messageState.clearRequest = 1;
    return true;
}

// G4: the right stick scrolls the background by a hundredth of its reach.
void ScrollBackgroundByStick(const ButtonState& pad) {
    if (!g_waitFlags.backgroundScrollInput || Transition()) return;
    const int32_t dx = pad.axisX / 100, dy = pad.axisY / 100;
    if (pad.axisX == 0 && pad.axisY == 0) return;
    ScrollBackground(dx, dy);
}

// G5: the image map's key cursor and the decision of this frame's presses.
void RouteImageMapKeys(const Presses& p) {
    ImageMapState& map = g_imageMap;
    if (!map.loaded) return;
    constexpr struct {
        int direction;
        ImageMapDirection move;
    } kMoves[] = {{0, ImageMapDirection::kUp},
                  {2, ImageMapDirection::kLeft},
                  {1, ImageMapDirection::kDown},
                  {3, ImageMapDirection::kRight}};
    for (const auto& m : kMoves)
        if (p.Latched(m.direction)) map.hoveredId = int16_t(MoveImageMapCursor(m.move));
    int16_t decided = 0;
    if (p.PadPressed(8)) decided = 2;
    if (p.PadPressed(9)) decided = 3;
    if (p.PadPressed(12)) decided = 4;
    if (p.PadPressed(13)) decided = 5;
    if (p.Decide()) decided = 1;
    if (p.Pressed(kKeyBitSpace, 5)) decided = -1;
    map.decidedId = decided;
}

// G6: the choice cursor by the keys.
void RouteChoiceCursorKeys(const Presses& p) {
    const MessageState& m = g_messageState;
    if (!ChoiceOpen() || Transition() || g_compositor.ScreenReturning || m.windowHidden ||
        g_inputRouting.MouseLastUsed)
        return;
    if (p.Latched(0) && MoveChoiceHighlightUp()) PlayCursorSound();
    if (p.Latched(1) && MoveChoiceHighlightDown()) PlayCursorSound();
}

// G7: skipping on after the choice.
void RouteSkipAfterChoice(const Presses& p) {
    MessageState& m = g_messageState;
    if (BacklogHasEntries() && ChoiceOpen() && !g_compositor.ScreenReturning && !m.windowHidden &&
        !g_inputRouting.MouseLastUsed && p.Pressed(kKeyBitF7, 15)) {
        PlayDecideSound();
        m.skipAfterChoice = !m.skipAfterChoice;
    }
    if (p.SkipReleased()) m.skipAfterChoice = 0;
}

// G8: the menu keys. Returns true when the pass ends here; `backlogOpened`
// tells whether the backlog key opened the backlog.
bool RouteMenuKeys(const Presses& p, uint32_t now, bool& backlogOpened) {
    MessageState& m = g_messageState;
    const WaitFlags& w = g_waitFlags;
    if (IsWindowAnimating()) return true;
    if (!(m.waitingForClick || ChoiceOpen()) || m.windowHidden || IsSkipping(m) || Transition() ||
        g_compositor.ScreenReturning || w.clickWait)
        return false;
    const bool timed = m.timedReveal != 0;
    const bool saveLock = g_saveRequests.saveLock != 0;
    if (p.Pressed(kKeyBitTab, 15)) {
        PlayCancelSound();
        m.windowHidden = !m.windowHidden;
        return true;
    }
    if (p.Pressed(kKeyBitF1, 7) && !timed) {
        PlayDecideSound();
        RequestConfigScreen();
        return true;
    }
    if (p.Pressed(kKeyBitF2, 8) && !saveLock && !timed) {
        PlayDecideSound();
        RequestSaveLoadScreen(0, 0);
        return true;
    }
    if (p.Pressed(kKeyBitF3, 9) && !saveLock && !timed && g_saveFacts.anySaveExists) {
        PlayDecideSound();
        RequestSaveLoadScreen(1, 0);
        return true;
    }
    if (p.Pressed(kKeyBitF12) && !timed) {
        PlayDecideSound();
        RequestShortcutMenu();
        return true;
    }
    if (p.Pressed(kKeyBitPageUp, 12) && !timed) {
        if (BacklogHasEntries()) PlayDecideSound();
        OpenBacklogIfAny();
        backlogOpened = IsBacklogOpen();
    }
    if (p.Pressed(kKeyBitF6, 6)) ToggleAutoModeByKey(now);
    if (p.Pressed(kKeyBitF8, 11) && !saveLock && !timed && !w.clickWait) QuickSave();
    if (p.Pressed(kKeyBitF9, 10) && !Setting(kDisableQuick) && !saveLock && !timed &&
        SaveFileExists(GetNewestQuickSaveSlot())) {
        PlayDecideSound();
        if (OfferQuickLoad(0)) StartQuestionWipe();
    }
    return false;
}

// G9: skip mode by the held skip key and by F7.
void RouteSkipKeys(const Presses& p) {
    MessageState& m = g_messageState;
    if (m.windowHidden || IsBacklogOpen()) return;
    bool startedByF7 = false;
    if (!m.skipMode) {
        if (p.SkipHeld() && !ChoiceOpen() && m.messageActive) StartSkipMode();
        if (!m.skipMode && !(m.alreadyRead == 0 && Setting(kSkipType)) && p.Pressed(kKeyBitF7, 15) &&
            !ChoiceOpen() && m.messageActive) {
            PlayDecideSound();
            StartSkipMode();
            startedByF7 = true;
        }
    }
    if (m.skipMode && !startedByF7 && p.Pressed(kKeyBitF7, 15)) {
        PlayDecideSound();
        m.skipMode = 0;
        m.skipCancelled = 1;
    }
    if (g_shell.WindowActive) {
        if (p.SkipReleased()) {
            m.skipMode = 0;
            m.skipCancelled = 1;
        }
        if (p.SkipPressed()) StopVoice(-1);
    }
}

// G10: hiding the window.
void RouteHideKeys(const Presses& p) {
    MessageState& m = g_messageState;
    if (IsSkipping(m) || !(m.messageActive || ChoiceOpen()) || m.timedReveal) return;
    if (p.Pressed(kKeyBitSpace | kKeyBitF4, 5)) {
        PlayCancelSound();
        m.windowHidden = !m.windowHidden;
    }
}

// G12: the decide key.
void RouteDecideKey(bool backlogOpened) {
    MessageState& m = g_messageState;
    // The backlog key opened the backlog in this very pass: the screen has
    // taken over, so the decide key is not the game's any more.
    if (backlogOpened && !m.windowHidden) return;
    // Skipping stops; the key still decides a highlighted choice. A message
    // takes the key only when no choice is open, so the two never meet.
    if (IsSkipping(m)) {
        m.skipMode = 0;
        m.skipCancelled = 1;
    } else {
        DecideMessage();
    }
    if (ChoiceOpen() && !m.windowHidden && !g_choiceWindow.fadeRunning) {
        const int32_t k = HighlightedChoiceEntry();
        if (k >= 0) PickChoiceEntry(k);
    }
    EndSoundEffectWaits();
    if (g_waitFlags.autoPause) {
        if (!Setting(kVoiceSkip)) StopVoice(-1);
        g_waitFlags.autoPause = 0;
    }
}

void RouteGameKeys(uint32_t now, const Presses& p) {
    MessageState& m = g_messageState;
    if (EndScreenEffectByKey(p)) return;
    if (p.Decide()) FinishTweensOnClick(m.messageActive);
    if (Transition() && !IsSkipping(m) && p.Decide()) {
        CutTransitionShort();
        return;
    }
    ScrollBackgroundByStick(p.pad);
    RouteImageMapKeys(p);
    RouteChoiceCursorKeys(p);
    RouteSkipAfterChoice(p);
    bool backlogOpened = false;
    if (RouteMenuKeys(p, now, backlogOpened)) return;
    RouteSkipKeys(p);
    RouteHideKeys(p);
    if (IsMovieSkippable() && (p.Decide() || p.SkipPressed())) SkipMovie();
    if (p.Decide()) RouteDecideKey(backlogOpened);
}

}  // namespace

int32_t StepDialogSelection(int32_t selection, bool towardsNo) {
    if (!towardsNo) return 0;
    return selection < 0 ? 0 : 1;
}

void QuickSave() {
    CaptureSaveThumbnail();
    SaveGame(GetNextQuickSaveSlot(), 0);
    FreeSaveThumbnail();
    PlayScreenSound(kQuickSaveSoundSlot, "sysse02.ogg");
}

void StartQuestionWipe() {
    PauseGameClock();
    g_compositor.backdropValid = 0;
    CaptureMenuBackdrop();
    StartTransition(kMenuWipeKind, kMenuWipeMs);
}

void CutTransitionShort() { g_transitionState.kind = 0; }

int32_t OfferQuickLoad(int32_t selection) {
    return AskToLoad(GetNewestQuickSaveSlot(), selection);
}

void EndSoundEffectWaits() {
    if (!IsWaitingForSoundEffect()) return;
    for (int c = 0; c < kEffectChannelCount; ++c) {
        SoundEffectChannel& e = g_soundChannels.effects[c];
        if (!e.waitForEnd && !e.waitForFade) continue;
        if (g_soundManager) g_soundManager->StopSoundEffect(c);
        e.waitForEnd = 0;
        e.waitForFade = 0;
    }
}

void ScrollBackground(int32_t dx, int32_t dy) {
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
    g_messageState.skipMode = 1;
    g_textFade.FinishAllFades = 1;
    StopVoice(-1);
}

void MinimiseWindow(HostWindow* window) {
    if (window) window->Minimize();
}

bool RouteKeysBeforeScreens(HostWindow* window, const ButtonState& keys, const ButtonState& pad) {
    const Presses p{keys, pad};
    if (p.Pressed(kKeyBitEsc)) {
        if (!ImeFieldActive()) MinimiseWindow(window);
        return true;
    }
    if (p.Pressed(kKeyBitF10, 14) && GetScreenGeometry()) {
        CycleAspectMode();
        // The configuration screen's first page shows the aspect mode.
        if (g_screenModes.configOpen && g_configScreen.page == 0) g_screenModes.configRedraw = 1;
    }
    g_inputRouting.SkipKeyHeld = p.SkipHeld() ? 1 : 0;
    if (g_confirmDialog.open) {
        if (Transition()) return true;
        int32_t selection = g_confirmDialog.selection;
        const auto move = [&](int32_t to) {
            if (to == selection) return;
            selection = to;
            SetConfirmDialogSelection(selection);
            PlayCursorSound();
        };
        if (p.Pressed(kKeyBitUp | kKeyBitLeft, 0) || p.PadPressed(2)) move(StepDialogSelection(selection, false));
        if (p.Pressed(kKeyBitDown | kKeyBitRight, 1) || p.PadPressed(3)) move(StepDialogSelection(selection, true));
        if (p.Decide() && selection >= 0) {
            CloseConfirmDialog();
        } else if (p.Pressed(kKeyBitSpace, 5)) {
            SetConfirmDialogSelection(kAnswerCancelled);
            CloseConfirmDialog();
        }
        return true;
    }
    if (g_scriptState.isSkippableScript && p.Decide()) {
        SkipSubScript();
        return true;
    }
    return g_waitFlags.inputLock || ImeFieldActive();
}

void RouteGameKeysAndPad(uint32_t now, const ButtonState& keys, const ButtonState& pad) {
    RouteGameKeys(now, Presses{keys, pad});
}

void NoteInputDevice(const ButtonState& keys, const ButtonState& pad) {
    InputRoutingState& r = g_inputRouting;
    const MouseState& mouse = g_mouseState;
    if (keys.pressed || pad.pressed) {
        r.MouseLastUsed = 0;
        g_cursor.glide.running = 0;
    }
    if (std::abs(mouse.dx) > 2 || std::abs(mouse.dy) > 2 || std::abs(mouse.wheel) > 2 || mouse.pressed)
        r.MouseLastUsed = 1;
}

int32_t SkipKeyHeldNow(const ButtonState& keys, const ButtonState& pad) { return Presses{keys, pad}.SkipHeld() ? 1 : 0; }

bool MousePointForRouting(HostWindow* window, uint32_t now, int32_t& x, int32_t& y) {
    if (!g_inputRouting.MouseLastUsed) return false;
    if (g_cursor.glide.running) {
        StepCursorGlide(now);
        return false;
    }
    x = 0;
    y = 0;
    if (window) window->GetMouseClientPosition(x, y);
    g_cursor.CursorClientX = x;
    g_cursor.CursorClientY = y;
    if (GetScreenGeometry()) MapClientToGame(&x, &y);
    g_cursor.CursorGameX = x;
    g_cursor.CursorGameY = y;
    return !(x < 0 || x > 799 || y < 0 || y > 599);
}

void EndMouseRouting(int32_t& mouseInUse) {
    const MouseState& mouse = g_mouseState;
    if (mouse.pressed & (kMouseBitMiddle | kMouseBitX1)) mouseInUse = 1;
    if (!(mouse.pressed & (kMouseBitLeft | kMouseBitRight | kMouseBitMiddle | kMouseBitX1)) && g_imageMap.loaded)
        g_imageMap.decidedId = 0;
}

}  // namespace hs
