// The changes the message on screen goes through, each named for what it
// means. The routers, the frame tick, the instructions, the window's drawing
// and the system screens change the message only through these (they see it
// read-only); besides them only the record's own reading (its sync and
// reset) and the text subsystem's processing of the record it is handed
// (building the text, laying it out, revealing it) write its fields. Each
// function acts on the message on screen unless it names the record it
// takes.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/message_state.h"

namespace hs {

// ---- The window's image ----------------------------------------------------

// The message window's image (or the novel page) is built again from its
// backdrop at the next draw: what lies under or over it has changed.
void RequestMessageRebuild();
// The draw has built it again.
void MessageRebuilt();

// ---- A message arriving ----------------------------------------------------

// A text instruction's new message, before its text is set: the message
// starts again in `mode`, from colour `textColor`, in the special font when
// asked (size 100 %, no speaker, no page fade, no click wait at its end,
// nothing shown at once or revealed, nothing visible until its text is
// processed, its text and every per-byte attribute cleared, its lines
// aligned left, no "%W" and no link code), and it is active and waits for
// the click.
void BeginNewMessage(int32_t mode, int32_t textColor, bool specialFont);
// The same for a message built in a record of the caller's.
void ResetMessageForNewText(MessageState& m, int32_t mode, int32_t textColor, int32_t specialFont);

// The instruction's text becomes the message's, in a field zeroed first.
// The caller cuts it to fit (at most 1023 bytes, at a character boundary);
// past that it would be cut blindly.
void SetMessageText(std::string_view text);
// The message has a speaker, with this name (cut as the text is) and name
// colour.
void SetSpeaker(int32_t nameColor, std::string_view name);
// Text added to the end of the message; the caller has made sure it fits.
void AppendMessageText(std::string_view addition);
// A message with text appended starts again: no page fade, no click wait at
// its end, nothing shown at once, not complete, nothing visible until its
// text is processed, active and waiting for the click.
void ReopenMessageForAppend();
// The message as it is, kept whole before a continuation replaces it.
void KeepMessage();
// A continuation that had nothing to show gives the kept message back, in
// the continuation's mode, active and waiting for the click, with a click
// wait at its end when asked.
void PutBackKeptMessage(int32_t mode, bool clickWaitAtEnd);
// Whether the new message was read before, and whether read-skip runs over
// it (only if the player did not stop skipping during the last one).
void TakeReadState(bool alreadyRead, bool readSkipAllowed);
// The player's stop of skipping counted for one message only.
void ClearSkipCancel();
// The message reveals over a set time from `start`.
void BeginTimedReveal(uint32_t start, int32_t durationMs);
void EndTimedReveal();
// The lengths of the message's first four lines as counted for the backlog.
void KeepLineLengths(const int32_t (&lengths)[4]);
// Where the reveal stands: the line being drawn and the column in it.
void KeepRevealPlace(int32_t line, int32_t column);
// The row of read marks the script's messages use.
void SetReadFlagScript(int32_t row);
void SetWindowStyle(int32_t style);

// ---- The player and the message --------------------------------------------
// Each way of letting the message go leaves its lines on the novel page:
// they are counted there once (CountNovelLines, state/novel_page.h), except
// for a message whose page fade is pending and that goes otherwise than by
// the player's release.

// The rest of the text shows at once at the next reveal step.
void RequestRevealAll();
// Only the click wait ends (the message stays while a page fade is asked for).
void EndClickWait();
// The message is let go: it ends and waits for nothing; `dropRevealAll`
// also drops a pending reveal-all request.
void LetMessageGo(bool dropRevealAll);
// A message skipped past is let go with its click wait and its page fade.
void LetSkippedMessageGo();
// The message ends without more (a choice picked, a movie, a mode switch).
void SetMessageInactive();
// The pause at the very end of the text has run: the message ends by itself,
// the pause spent, and its completion is over.
void EndMessageAfterFinalPause();
// A complete message without a click wait at its end (or with nothing
// visible) goes on by itself: the script waits no longer, and its completion
// is over.
void LetMessageGoOnByItself();

// ---- The novel page's fade -------------------------------------------------

// The page fade starts: it runs when its fade region was added; the request
// and the click wait end.
void BeginPageFade(bool fadeAdded);
// A continuation with nothing visible fades the whole page: the message
// counts as complete.
void MarkWholePageFading();
// The page has faded out: the message ends with its fade and any reveal-all
// request.
void EndPageFade();

// ---- Skipping --------------------------------------------------------------

void TurnSkipModeOn();
void StopSkipMode();
// Skip mode and read-skip both stop.
void StopSkipping();
// The player stops skip mode; read-skip does not pick up again before the
// next message.
void CancelSkipping();
// A choice opens: skipping stops, and picks up after the pick when
// `resumeAfter`.
void HoldSkipForChoice(bool resumeAfter);
// The choice is picked: skip mode goes on if the player asked for it.
void ResumeSkipAfterChoice();
void ToggleSkipAfterChoice();
void DropSkipAfterChoice();

// ---- Hiding the window -----------------------------------------------------

void ToggleWindowHidden();
void HideWindowByPlayer();
void ShowWindowByPlayer();

// ---- Saves and the title ---------------------------------------------------

// A slot save's message replaces the one on screen.
void TakeLoadedMessage(const MessageState& loaded);
// After a slot save's record replaced the state: skipping stops, the window
// shows, and the message counts as read.
void FinishLoadedMessageState();
// The return to the title.
void ResetMessageStateForTitle();

}  // namespace hs
