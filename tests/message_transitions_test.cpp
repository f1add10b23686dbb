// Each transition of the message record changes the fields it names and no
// other: from a record whose every flag stands opposite to what the
// transitions set, the record after a transition is the one before with
// exactly the listed fields changed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "state/message_record.h"
#include "state/message_state.h"
#include "state/message_transitions.h"

namespace hs {
namespace {

// Every flag set where the transitions clear it and the reverse, a text and
// a speaker in place.
MessageState Busy() {
    MessageState m;
    m.readFlagScript = 4;
    m.skipAfterChoice = m.skipMode = m.readSkip = m.skipCancelled = 1;
    m.messageActive = m.windowHidden = m.waitingForClick = 1;
    m.hasSpeaker = 0;
    m.alreadyRead = 0;
    m.revealAllRequest = 1;
    m.revealComplete = 0;
    m.clearRequest = 0;
    m.clickWaitAtEnd = 0;
    m.noVisibleText = 0;
    m.pageFadeRequest = 1;
    m.pageFadeRunning = 0;
    m.pageFadeStarted = 0;
    m.pageFadePending = 1;
    m.showAllAtOnce = 1;
    m.lineIndex = 2;
    m.lineColumn = 7;
    m.sizePercent = 50;
    m.windowStyle = 3;
    m.messageMode = 1;
    m.nameColor = 5;
    m.timedReveal = 1;
    m.timedDuration = 900;
    m.timedStart = 1234;
    for (int32_t i = 0; i < 4; ++i) m.lineBytes[i] = 10 + i;
    std::memcpy(m.speaker, "Ana", 3);
    std::memcpy(m.text, "abcdef", 6);
    return m;
}

// The offset of the first byte where two records differ, or -1.
long FirstDifference(const MessageState& a, const MessageState& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    for (size_t i = 0; i < sizeof(MessageState); ++i)
        if (x[i] != y[i]) return long(i);
    return -1;
}

class MessageTransitionsTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = g_messageState; }
    void TearDown() override { g_messageRecord = saved_; }

private:
    MessageState saved_;
};

TEST_F(MessageTransitionsTest, EachChangesExactlyItsFields) {
    const struct {
        const char* name;
        std::function<void()> transition;
        std::function<void(MessageState&)> changes;
    } kCases[] = {
        {"RequestMessageRebuild", [] { RequestMessageRebuild(); }, [](MessageState& m) { m.clearRequest = 1; }},
        {"MessageRebuilt",
         [] {
             RequestMessageRebuild();
             MessageRebuilt();
         },
         [](MessageState&) {}},
        {"BeginNewMessage",
         [] {
             MessageState& m = g_messageRecord;
             m.messageActive = m.waitingForClick = 0;
             m.hasSpeaker = m.revealComplete = m.clickWaitAtEnd = 1;
             m.revealedBytes = 3;
             m.lineAlign[2] = kAlignRight;
             m.linkCodeCount = 2;
             m.waitValue[4] = 50;
             m.appearValue[1] = 3;
             m.layoutWord[5] = 100;
             m.linkId[0] = 7;
             BeginNewMessage(2, 9, true);
         },
         [](MessageState& m) {
             m.pageFadePending = m.pageFadeRequest = m.showAllAtOnce = 0;
             m.noVisibleText = 1;
             m.sizePercent = 100;
             m.specialFont = 1;
             m.messageMode = 2;
             m.textColor = 9;
             m.tweenTriggerPos = -1;
             std::memset(m.text, 0, sizeof m.text);
         }},
        {"SetMessageText", [] { SetMessageText("xy"); },
         [](MessageState& m) { std::memcpy(m.text, "xy\0\0\0\0", 6); }},
        {"SetMessageText past the field", [] { SetMessageText(std::string(1500, 'q')); },
         [](MessageState& m) { std::memset(m.text, 'q', kMessageTextSize - 1); }},
        {"SetSpeaker", [] { SetSpeaker(9, "Bo"); },
         [](MessageState& m) {
             m.hasSpeaker = 1;
             m.nameColor = 9;
             std::memcpy(m.speaker, "Bo\0", 3);
         }},
        {"AppendMessageText", [] { AppendMessageText("gh"); }, [](MessageState& m) { std::memcpy(m.text + 6, "gh", 2); }},
        {"ReopenMessageForAppend",
         [] {
             MessageState& m = g_messageRecord;
             m.pageFadeStarted = m.pageFadeRunning = m.clickWaitAtEnd = m.revealComplete = 1;
             m.noVisibleText = m.waitingForClick = m.messageActive = 0;
             ReopenMessageForAppend();
         },
         [](MessageState& m) {
             m.pageFadeStarted = m.pageFadePending = m.pageFadeRunning = m.pageFadeRequest = 0;
             m.clickWaitAtEnd = m.showAllAtOnce = m.revealComplete = 0;
             m.noVisibleText = 1;
             m.waitingForClick = m.messageActive = 1;
         }},
        {"KeepMessage then PutBackKeptMessage",
         [] {
             g_messageRecord.messageActive = g_messageRecord.waitingForClick = 0;
             KeepMessage();
             g_messageRecord.Reset();
             PutBackKeptMessage(3, false);
         },
         [](MessageState& m) { m.messageMode = 3; }},
        {"PutBackKeptMessage with a click wait at the end",
         [] {
             KeepMessage();
             g_messageRecord.Reset();
             PutBackKeptMessage(3, true);
         },
         [](MessageState& m) {
             m.messageMode = 3;
             m.clickWaitAtEnd = 1;
         }},
        {"TakeReadState after the player stopped skipping", [] { TakeReadState(true, true); },
         [](MessageState& m) {
             m.alreadyRead = 1;
             m.readSkip = 0;
         }},
        {"TakeReadState without read-skip", [] { TakeReadState(false, false); },
         [](MessageState& m) { m.readSkip = 0; }},
        {"TakeReadState with read-skip",
         [] {
             g_messageRecord.skipCancelled = g_messageRecord.readSkip = 0;
             TakeReadState(false, true);
         },
         [](MessageState& m) { m.skipCancelled = 0; }},
        {"ClearSkipCancel", [] { ClearSkipCancel(); }, [](MessageState& m) { m.skipCancelled = 0; }},
        {"BeginTimedReveal",
         [] {
             g_messageRecord.timedReveal = 0;
             BeginTimedReveal(77, 300);
         },
         [](MessageState& m) {
             m.timedStart = 77;
             m.timedDuration = 300;
         }},
        {"EndTimedReveal", [] { EndTimedReveal(); }, [](MessageState& m) { m.timedReveal = 0; }},
        {"KeepLineLengths", [] { KeepLineLengths({1, 2, 3, 4}); },
         [](MessageState& m) {
             for (int32_t i = 0; i < 4; ++i) m.lineBytes[i] = i + 1;
         }},
        {"KeepRevealPlace", [] { KeepRevealPlace(3, 11); },
         [](MessageState& m) {
             m.lineIndex = 3;
             m.lineColumn = 11;
         }},
        {"SetReadFlagScript", [] { SetReadFlagScript(6); }, [](MessageState& m) { m.readFlagScript = 6; }},
        {"SetWindowStyle", [] { SetWindowStyle(10); }, [](MessageState& m) { m.windowStyle = 10; }},
        {"RequestRevealAll",
         [] {
             g_messageRecord.revealAllRequest = 0;
             RequestRevealAll();
         },
         [](MessageState&) {}},
        {"EndClickWait", [] { EndClickWait(); }, [](MessageState& m) { m.waitingForClick = 0; }},
        {"LetMessageGo by a click", [] { LetMessageGo(true); },
         [](MessageState& m) { m.messageActive = m.revealAllRequest = m.waitingForClick = 0; }},
        {"LetMessageGo by a key", [] { LetMessageGo(false); },
         [](MessageState& m) { m.messageActive = m.waitingForClick = 0; }},
        {"LetSkippedMessageGo",
         [] {
             g_messageRecord.pageFadeRunning = 1;
             LetSkippedMessageGo();
         },
         [](MessageState& m) { m.messageActive = m.waitingForClick = m.pageFadeRequest = 0; }},
        {"SetMessageInactive", [] { SetMessageInactive(); }, [](MessageState& m) { m.messageActive = 0; }},
        {"EndMessageAfterFinalPause",
         [] {
             g_messageRecord.revealComplete = 1;
             g_messageRecord.waitValue[6] = 300;
             EndMessageAfterFinalPause();
         },
         [](MessageState& m) { m.messageActive = m.waitingForClick = 0; }},
        {"LetMessageGoOnByItself",
         [] {
             g_messageRecord.revealComplete = 1;
             LetMessageGoOnByItself();
         },
         [](MessageState& m) { m.waitingForClick = 0; }},
        {"BeginPageFade with its fade", [] { BeginPageFade(true); },
         [](MessageState& m) {
             m.pageFadeRunning = 1;
             m.pageFadeRequest = m.waitingForClick = 0;
         }},
        {"BeginPageFade without a fade", [] { BeginPageFade(false); },
         [](MessageState& m) { m.pageFadeRequest = m.waitingForClick = 0; }},
        {"MarkWholePageFading", [] { MarkWholePageFading(); },
         [](MessageState& m) { m.revealComplete = m.pageFadeStarted = 1; }},
        {"EndPageFade",
         [] {
             g_messageRecord.pageFadeRunning = 1;
             EndPageFade();
         },
         [](MessageState& m) { m.messageActive = m.revealAllRequest = 0; }},
        {"TurnSkipModeOn",
         [] {
             g_messageRecord.skipMode = 0;
             TurnSkipModeOn();
         },
         [](MessageState&) {}},
        {"StopSkipMode", [] { StopSkipMode(); }, [](MessageState& m) { m.skipMode = 0; }},
        {"StopSkipping", [] { StopSkipping(); }, [](MessageState& m) { m.skipMode = m.readSkip = 0; }},
        {"CancelSkipping",
         [] {
             g_messageRecord.skipCancelled = 0;
             CancelSkipping();
         },
         [](MessageState& m) { m.skipMode = 0; }},
        {"HoldSkipForChoice to resume",
         [] {
             g_messageRecord.skipAfterChoice = 0;
             HoldSkipForChoice(true);
         },
         [](MessageState& m) { m.skipMode = m.readSkip = 0; }},
        {"HoldSkipForChoice not to resume", [] { HoldSkipForChoice(false); },
         [](MessageState& m) { m.skipAfterChoice = m.skipMode = m.readSkip = 0; }},
        {"ResumeSkipAfterChoice",
         [] {
             g_messageRecord.skipMode = 0;
             ResumeSkipAfterChoice();
         },
         [](MessageState& m) { m.skipAfterChoice = 0; }},
        {"ResumeSkipAfterChoice unasked",
         [] {
             g_messageRecord.skipMode = g_messageRecord.skipAfterChoice = 0;
             ResumeSkipAfterChoice();
         },
         [](MessageState& m) { m.skipMode = m.skipAfterChoice = 0; }},
        {"ToggleSkipAfterChoice", [] { ToggleSkipAfterChoice(); }, [](MessageState& m) { m.skipAfterChoice = 0; }},
        {"DropSkipAfterChoice", [] { DropSkipAfterChoice(); }, [](MessageState& m) { m.skipAfterChoice = 0; }},
        {"ToggleWindowHidden", [] { ToggleWindowHidden(); }, [](MessageState& m) { m.windowHidden = 0; }},
        {"HideWindowByPlayer",
         [] {
             g_messageRecord.windowHidden = 0;
             HideWindowByPlayer();
         },
         [](MessageState&) {}},
        {"ShowWindowByPlayer", [] { ShowWindowByPlayer(); }, [](MessageState& m) { m.windowHidden = 0; }},
        {"TakeLoadedMessage",
         [] {
             MessageState loaded;
             loaded.sizePercent = 75;
             TakeLoadedMessage(loaded);
         },
         [](MessageState& m) {
             m = MessageState();
             m.sizePercent = 75;
         }},
        {"FinishLoadedMessageState", [] { FinishLoadedMessageState(); },
         [](MessageState& m) {
             m.skipAfterChoice = m.skipMode = m.readSkip = m.skipCancelled = m.windowHidden = 0;
             m.alreadyRead = 1;
         }},
        {"ResetMessageStateForTitle", [] { ResetMessageStateForTitle(); },
         [](MessageState& m) {
             m.skipMode = m.readSkip = m.skipCancelled = m.messageActive = m.windowHidden = 0;
             m.waitingForClick = m.pageFadeRequest = m.timedReveal = 0;
             m.sizePercent = 100;
         }},
    };
    for (const auto& c : kCases) {
        g_messageRecord = Busy();
        c.transition();
        MessageState expected = Busy();
        c.changes(expected);
        EXPECT_EQ(FirstDifference(g_messageState, expected), -1) << c.name << ": the record differs at that byte";
    }
}

}  // namespace
}  // namespace hs
