#include "screens/confirmed_action.h"

#include "platform/cursor.h"
#include "platform/movie.h"
#include "platform/screen_sounds.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/window.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "scene/transition_3d.h"
#include "screens/config_screen.h"
#include "screens/keyword_screen.h"
#include "screens/save_load_screen.h"
#include "screens/screen_pictures.h"
#include "screens/settings_defaults.h"
#include "screens/shortcut_menu.h"
#include "script/confirm_dialog.h"
#include "script/frame_tick.h"
#include "script/interpreter.h"
#include "script/input_routing.h"
#include "script/return_to_title.h"
#include "script/save_rotation.h"
#include "script/slot_save.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "state/message_window.h"
#include "state/screen_modes.h"
#include "text/message_text_draw.h"

namespace hs {

namespace {

bool Yes() { return g_confirmDialog.selection == kAnswerYes; }

void GlideBackIfPending() {
    ConfirmDialogState& d = g_confirmDialog;
    if (d.cursorReturnPending) StartCursorGlideBack();
    d.cursorReturnPending = 0;
}

// False when the title could not be loaded: the program then ends.
bool ReturnToTitleScreen() {
    const bool screenWasOpen = SaveLoadScreenOpen() || IsBacklogOpen();
    g_messageWindow.shown = 0;
    // The title starts from the game picture: the screens go first (the
    // clock is resumed just below).
    if (SaveLoadScreenOpen()) CloseSaveLoadScreen(kCloseForReturn);
    if (IsConfigScreenOpen()) CloseConfigScreen(kCloseForReturn);
    if (g_screenModes.keywordListOpen) CloseKeywordList();
    if (g_screenModes.keywordEntryOpen) CloseKeywordEntry();
    if (g_screenModes.shortcutOpen) CloseShortcutMenu(1, 0);
    ResumeGameClock(0);
    if (ReturnToTitle(screenWasOpen ? 1 : 0)) return true;
    ShowMissingFileMessage("title.ysc");
    RequestQuit();
    return false;
}

void Overwrite() {
    const ConfirmDialogState& d = g_confirmDialog;
    // A save that failed has told the player why; the screen stays as it
    // was. One that worked shows its new panel with the panel's wipe.
    SaveFromSaveScreen(10 * d.overwritePage + d.overwriteId);
}

void Load() {
    const int32_t slot = g_confirmDialog.pendingLoadSlot;
    if (SaveLoadScreenOpen()) CloseSaveLoadScreen(0);
    const int32_t autosave = slot >= 200 ? 1 : 0;
    const int32_t n = autosave ? slot - 200 : slot;
    // LoadGame words every refusal but a save that is not there (gone since
    // the question was asked): that one is ours to tell.
    if (!SaveFileExists(n, autosave)) {
        TellPlayerSaveIsGone(n, autosave);
        return;
    }
    LoadGame(n, autosave);
}

// The answer waiting since the question closed.
bool CarryOutAnswer() {
    ConfirmDialogState& d = g_confirmDialog;
    const ConfirmedAction action = d.action;
    const bool yes = Yes();
    if (!(action == ConfirmedAction::kQuit && yes))
        PlayScreenSound(5, d.selection == kAnswerCancelled ? "sysse03.ogg" : "sysse02.ogg");
    // The action is taken off before it runs: whatever it opens or asks
    // next starts from nothing pending.
    d.answered = 0;
    d.action = ConfirmedAction::kNone;
    switch (action) {
    case ConfirmedAction::kQuit:
        if (yes) RequestQuit();
        break;
    case ConfirmedAction::kTitle:
        if (yes && !ReturnToTitleScreen()) return false;
        break;
    case ConfirmedAction::kOverwrite:
        if (yes) Overwrite();
        GlideBackIfPending();
        break;
    case ConfirmedAction::kLoad:
        if (yes)
            Load();
        else
            GlideBackIfPending();
        d.cursorReturnPending = 0;
        break;
    case ConfirmedAction::kReset:
        if (yes)
            ResetSettingsToDefaults(MainWindow());
        else
            GlideBackIfPending();
        d.cursorReturnPending = 0;
        break;
    case ConfirmedAction::kNone:
        break;
    }
    return true;
}

bool AnyScreenOpen() {
    return ConfigOrSaveLoadOpen() || IsBacklogOpen() || ShortcutMenuOpen() || KeywordScreenOpen();
}

// A movie over everything stands open (its play mode alone may outlast it by
// a frame): the quit question waits.
bool FullScreenMovieOpen() { return MovieOpen(g_movie) && IsFullScreenMovie(g_movie.playMode); }

// The window's close button asks the quit question.
void AskQuitForClose() {
    const ConfirmDialogState& d = g_confirmDialog;
    if (d.open || g_screenModes.systemMenuOpen) return;
    const bool overGame =
        !AnyScreenOpen() && !FullScreenMovieOpen() && !Is3DModeOn() && g_settings.values[kDialog] != 0;
    if (overGame) {
        RedrawMessageText(1);
        RequestMessageRebuild();
        StartQuestionWipe();
    }
    StopSkipping();
    if (AskConfirmation(ConfirmedAction::kQuit, kAnswerNone, kQuestionQuit) || d.answered) return;
    // The question cannot be shown: the game is not left paused behind a
    // question that never came, and the close the player asked for is done.
    if (overGame) {
        ResumeGameClock(0);
        g_compositor.backdropValid = 0;
    }
    RequestQuit();
}

}  // namespace

void RunConfirmedAction() {
    if (g_confirmDialog.answered && !CarryOutAnswer()) return;
    if (g_shell.closeRequested && !IsTransitionActive() && !g_messageState.timedReveal &&
        !g_compositor.ScreenReturning) {
        AskQuitForClose();
        g_shell.closeRequested = 0;
    }
}

void TickGameFrame(uint32_t elapsed, uint32_t now) {
    AdvancePlayTime(elapsed);
    RunConfirmedAction();
    TickClocks(now);
}

}  // namespace hs
