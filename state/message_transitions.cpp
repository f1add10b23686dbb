#include "state/message_transitions.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "state/message_record.h"
#include "state/novel_page.h"

namespace hs {

namespace {

MessageState& M() { return g_messageRecord; }

// A 1024-byte field zeroed, then `text` in it (never past its last byte,
// which stays the terminator).
void FillField(char* field, std::string_view text) {
    std::memset(field, 0, kMessageTextSize);
    std::memcpy(field, text.data(), std::min(text.size(), size_t(kMessageTextSize - 1)));
}

// The message as it was before a continuation, while the continuation is processed.
MessageState& Kept() {
    static MessageState kept;
    return kept;
}

// The message let go leaves its lines on the novel page, counted there once;
// unless its page fade is pending, which erases it, when it is let go
// otherwise than by the player (the player's release comes only when no
// page fade is asked for).
void LeaveLinesOnPage(bool byPlayer) {
    if (byPlayer || !M().pageFadePending) CountNovelLines();
}

}  // namespace

void RequestMessageRebuild() { M().clearRequest = 1; }
void MessageRebuilt() { M().clearRequest = 0; }

void ResetMessageForNewText(MessageState& m, int32_t mode, int32_t textColor, int32_t specialFont) {
    m.revealedBytes = 0;
    m.hasSpeaker = 0;
    m.pageFadeStarted = m.pageFadePending = m.pageFadeRequest = 0;
    m.clickWaitAtEnd = m.showAllAtOnce = 0;
    m.noVisibleText = 1;
    m.sizePercent = 100;
    m.specialFont = specialFont ? 1 : 0;
    m.messageMode = mode;
    m.textColor = textColor;
    std::memset(m.text, 0, sizeof m.text);
    m.revealComplete = 0;
    for (int32_t& a : m.lineAlign) a = kAlignLeft;
    m.tweenTriggerPos = -1;
    m.linkCodeCount = 0;
    std::memset(m.waitValue, 0, sizeof m.waitValue);
    std::memset(m.appearValue, 0, sizeof m.appearValue);
    std::memset(m.layoutWord, 0, sizeof m.layoutWord);
    std::memset(m.linkId, 0, sizeof m.linkId);
    m.waitingForClick = 1;
    m.messageActive = 1;
}

void BeginNewMessage(int32_t mode, int32_t textColor, bool specialFont) {
    ResetMessageForNewText(M(), mode, textColor, specialFont ? 1 : 0);
}

void SetMessageText(std::string_view text) { FillField(M().text, text); }

void SetSpeaker(int32_t nameColor, std::string_view name) {
    MessageState& m = M();
    m.hasSpeaker = 1;
    m.nameColor = nameColor;
    FillField(m.speaker, name);
}

void AppendMessageText(std::string_view addition) {
    MessageState& m = M();
    const int32_t before = MessageTextLength(m);
    const size_t n = std::min(addition.size(), size_t(kMessageTextSize - 1 - before));
    std::memcpy(m.text + before, addition.data(), n);
    m.text[before + int32_t(n)] = 0;
}

void ReopenMessageForAppend() {
    MessageState& m = M();
    m.pageFadeStarted = m.pageFadePending = m.pageFadeRunning = m.pageFadeRequest = 0;
    m.clickWaitAtEnd = m.showAllAtOnce = m.revealComplete = 0;
    m.noVisibleText = 1;
    m.waitingForClick = m.messageActive = 1;
}

void KeepMessage() { Kept() = M(); }

void PutBackKeptMessage(int32_t mode, bool clickWaitAtEnd) {
    MessageState& m = M();
    m = Kept();
    m.messageMode = mode;
    m.waitingForClick = m.messageActive = 1;
    if (clickWaitAtEnd) m.clickWaitAtEnd = 1;
}

void TakeReadState(bool alreadyRead, bool readSkipAllowed) {
    MessageState& m = M();
    m.alreadyRead = alreadyRead ? 1 : 0;
    m.readSkip = (readSkipAllowed && !m.skipCancelled) ? 1 : 0;
}

void ClearSkipCancel() { M().skipCancelled = 0; }

void BeginTimedReveal(uint32_t start, int32_t durationMs) {
    MessageState& m = M();
    m.timedReveal = 1;
    m.timedStart = start;
    m.timedDuration = durationMs;
}

void EndTimedReveal() { M().timedReveal = 0; }

void KeepLineLengths(const int32_t (&lengths)[4]) { std::copy(std::begin(lengths), std::end(lengths), M().lineBytes); }

void KeepRevealPlace(int32_t line, int32_t column) {
    M().lineIndex = line;
    M().lineColumn = column;
}

void SetReadFlagScript(int32_t row) { M().readFlagScript = row; }
void SetWindowStyle(int32_t style) { M().windowStyle = style; }

void RequestRevealAll() { M().revealAllRequest = 1; }
void EndClickWait() { M().waitingForClick = 0; }

void LetMessageGo(bool dropRevealAll) {
    LeaveLinesOnPage(true);
    MessageState& m = M();
    m.messageActive = 0;
    if (dropRevealAll) m.revealAllRequest = 0;
    m.waitingForClick = 0;
}

void LetSkippedMessageGo() {
    LeaveLinesOnPage(false);
    MessageState& m = M();
    m.messageActive = 0;
    m.waitingForClick = 0;
    m.pageFadeRunning = 0;
    m.pageFadeRequest = 0;
}

void SetMessageInactive() { M().messageActive = 0; }

void EndMessageAfterFinalPause() {
    LeaveLinesOnPage(false);
    MessageState& m = M();
    m.waitValue[MessageTextLength(m)] = kWaitNone;
    m.messageActive = 0;
    m.waitingForClick = 0;
    m.revealComplete = 0;
}

void LetMessageGoOnByItself() {
    LeaveLinesOnPage(false);
    MessageState& m = M();
    m.waitingForClick = 0;
    m.revealComplete = 0;
}

void BeginPageFade(bool fadeAdded) {
    MessageState& m = M();
    if (fadeAdded) m.pageFadeRunning = 1;
    m.pageFadeRequest = 0;
    m.waitingForClick = 0;
}

void MarkWholePageFading() {
    MessageState& m = M();
    m.revealComplete = 1;
    m.pageFadeStarted = 1;
}

void EndPageFade() {
    MessageState& m = M();
    m.pageFadeRunning = m.revealAllRequest = m.messageActive = 0;
}

void TurnSkipModeOn() { M().skipMode = 1; }
void StopSkipMode() { M().skipMode = 0; }

void StopSkipping() {
    M().skipMode = 0;
    M().readSkip = 0;
}

void CancelSkipping() {
    M().skipMode = 0;
    M().skipCancelled = 1;
}

void HoldSkipForChoice(bool resumeAfter) {
    MessageState& m = M();
    m.skipAfterChoice = resumeAfter ? 1 : 0;
    m.skipMode = 0;
    m.readSkip = 0;
}

void ResumeSkipAfterChoice() {
    MessageState& m = M();
    if (!m.skipAfterChoice) return;
    m.skipMode = 1;
    m.skipAfterChoice = 0;
}

void ToggleSkipAfterChoice() { M().skipAfterChoice = !M().skipAfterChoice; }
void DropSkipAfterChoice() { M().skipAfterChoice = 0; }

void ToggleWindowHidden() { M().windowHidden = !M().windowHidden; }
void HideWindowByPlayer() { M().windowHidden = 1; }
void ShowWindowByPlayer() { M().windowHidden = 0; }

void TakeLoadedMessage(const MessageState& loaded) { M() = loaded; }

void FinishLoadedMessageState() {
    MessageState& m = M();
    m.skipAfterChoice = 0;
    m.skipMode = 0;
    m.readSkip = 0;
    m.skipCancelled = 0;
    m.windowHidden = 0;
    m.alreadyRead = 1;
}

void ResetMessageStateForTitle() {
    MessageState& m = M();
    m.skipMode = 0;
    m.readSkip = 0;
    m.skipCancelled = 0;
    m.messageActive = 0;
    m.windowHidden = 0;
    m.waitingForClick = 0;
    m.pageFadeRequest = 0;
    m.timedReveal = 0;
    m.sizePercent = 100;
}

}  // namespace hs
