#include "script/message_instructions.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/clock.h"
#include "host/cp932.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/string_table.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "script/frame_tick.h"
#include "state/keyword_states.h"
#include "script/voice_replay.h"
#include "script/sound_channels.h"
#include "script/script_file.h"
#include "state/wait_flags.h"
#include "text/captions.h"
#include "text/keyword_links.h"
#include "text/message_pipeline.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "state/message_window.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"
#include "text/novel_text.h"
#include "state/novel_page.h"
#include "state/save_requests.h"
#include "state/system_planes.h"
#include "state/script_variables.h"
#include "text/read_flags.h"
#include "text/text_fade.h"
#include "text/typewriter.h"
#include "script/backlog.h"

namespace hs {

namespace {

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

constexpr uint8_t kVoiceOpcodeA = 0x23;
constexpr uint8_t kVoiceOpcodeB = 0x27;
constexpr uint8_t kTransitionOpcode = 0x4A;
constexpr int32_t kMaxTextBytes = kMessageTextSize - 1;
constexpr Point kChapterCaptionAt{32, 16};
constexpr Point kClockCaptionAt{482, 48};
constexpr int32_t kChapterCaptionSlot = 2011;
constexpr int32_t kClockCaptionSlot = 2010;
constexpr Rect kNovelFadeArea{18, 36, 800, 600};

const char kAppendFailedText[] = "\xE6\x96\x87\xE7\xAB\xA0\xE3\x82\x92\xE8\xBF\xBD\xE5\x8A\xA0\xE3\x81\xA7\xE3\x81\x8D"
                                 "\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F\xE3\x80"
                                 "\x82[%s]";  // 文章を追加できませんでした。[%s]
const char kTitleTooLongText[] = "\xE7\xAB\xA0\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB\xE3\x81\x8C\xE9\x95"
                                 "\xB7\xE3\x81\x99\xE3\x81\x8E\xE3\x81\xBE\xE3\x81\x99";  // 章タイトルが長すぎます

const MessageState& Msg() { return g_messageState; }
bool LastWasVoice() {
    return g_interpreter.lastOpcode == kVoiceOpcodeA || g_interpreter.lastOpcode == kVoiceOpcodeB;
}
void HideWindowUnlessKept() {
    if (Var(kVarKeepWindow) == 0) HideMessageWindow();
}

// A plain message box under the script error caption.
void ScriptNotice(const char* formatUtf8, const std::string& argument) {
    const std::string format = Utf8ToCp932(formatUtf8);
    ShowMessageBox(MainWindow(), MB_OK, GetResourceText(kTextScriptErrorCaption), format.c_str(),
                   argument.c_str());
}

// The part of a script text a 1024-byte field holds: what passes 1023
// bytes is cut at a character boundary.
std::string_view FitField(std::string_view text) {
    int32_t n = 0;
    const int32_t len = int32_t(text.size());
    while (n < len) {
        const int32_t c = CharBytesAt(text.data(), len, n);
        if (n + c > kMaxTextBytes) break;
        n += c;
    }
    return text.substr(0, size_t(n));
}

// While the window squeezes or dims for a novel-mode switch, a message
// waits for it.
bool WaitsForModeSwitch() { return IsWindowAnimating() && g_novelPage.modeSwitchAnimation; }

// Step 10 of a message: whether skipping goes on, and the read mark's test.
void ApplyReadFlags(int32_t id, int32_t forceSkip, bool mayReplayVoice) {
    const MessageState& m = Msg();
    const int32_t readSkipBefore = m.readSkip;
    TakeReadState(IsMessageRead(id, 1), g_settings.values[kAutoSkip] && IsMessageRead(id, 0));
    if (g_settings.values[kSkipType] && m.skipMode && !forceSkip && !m.alreadyRead) {
        StopSkipMode();
        if (mayReplayVoice && LastWasVoice()) ReplayVoice(0, 1);
    }
    if (mayReplayVoice && !readSkipBefore && m.readSkip) StopVoice(-1);
    ClearSkipCancel();
}

StepResult ShowMessageCommon(const Ins& ins, Ctx& ctx, bool withSpeaker) {
    const MessageState& m = g_messageState;
    if (WaitsForModeSwitch()) {
        g_scriptState.pc = ins.offset;
        return StepResult::kHold;
    }
    const int32_t id = ins.value(0);
    const int32_t mode = ins.value(1);
    const int32_t nameColor = withSpeaker ? ins.value(2) : 0;
    const int32_t textColor = ins.value(withSpeaker ? 3 : 2);
    const std::string_view speaker = withSpeaker ? ins.str(4) : std::string_view();
    const std::string_view text = ins.str(withSpeaker ? 5 : 3);

    // Kept whole: a continuation with nothing to show puts it back, and with
    // it what it has counted on the page, to be counted again as it is let go.
    const int32_t keptLines = LinesCountedForMessage();
    KeepMessage();

    NovelPage& page = g_novelPage;
    if ((NovelPageLinesUsed() >= kNovelPageLines || BacklogNewestEndsPage()) &&
        g_interpreter.lastMessageMode != kModeAppendToPage) {
        RequestMessageRebuild();
        page.linesUsed = page.messagesOnPage = 0;
    }
    page.linesCounted = 0;

    BeginNewMessage(mode, textColor, Var(kVarSpecialFont) != 0);
    ResetMessageReveal();
    // A quick save's notice belongs to the line it was made on.
    g_saveFacts.quickSaveNotice = 0;
    g_interpreter.lastMessageMode = mode;
    if (withSpeaker) SetSpeaker(nameColor, FitField(speaker));
    SetMessageText(FitField(text));
    if (!(IsNovelMode() && page.messagesOnPage > 0)) ClearLinkHotspots();
    g_frameTick.autoMode.autoTimerRunning = 0;
    g_frameTick.autoMode.autoMessageLength = MessageTextLength(m);

    ProcessShownMessage();

    // The message stands whole on the page, its name's line with its text's,
    // and whole on the screen, or begins a new one.
    const int32_t nameLine = ShowsName(m) ? 1 : 0;
    if (IsNovelMode() && (CountShownMessageLines() + nameLine + NovelPageLinesUsed() >= kNovelPageLines ||
                          NewNovelMessagePassesTheScreen())) {
        RequestMessageRebuild();
        page.linesUsed = page.messagesOnPage = 0;
    }
    // The message takes its place on the page, which redraws it from the backlog.
    if (IsNovelMode() && mode != kModeAppendToPage && !m.noVisibleText) ++page.messagesOnPage;
    if (!LastWasVoice()) ClearBacklogVoiceA();
    if (!m.noVisibleText) {
        if (mode != kModeAppendToPage)
            RecordBacklog(kBacklogMessage, nullptr, 0, 0, 0);
        else
            CountShownMessageLines();
    }
    ApplyReadFlags(id, ctx.forceSkip, true);
    MarkMessageRead(id, kReadMessage);
    ShowMessageWindow();
    if (Var(kVarTimedReveal) > 0) BeginTimedReveal(NowMs(), Var(kVarTimedReveal));
    if (m.noVisibleText) {
        const bool restore = withSpeaker ? ((m.clickWaitAtEnd || m.pageFadeRequest) && mode == kModeAppendToPage)
                                         : (m.clickWaitAtEnd && mode == kModeAppendToPage);
        if (restore) {
            PutBackKeptMessage(mode, !withSpeaker);
            page.linesUsed = std::max(0, page.linesUsed - keptLines);
        } else if (!withSpeaker && m.pageFadeRequest) {
            const int32_t speed = GetEffectiveMsgSpeed(g_waitFlags.inputLock);
            const int32_t effectsSkipped = g_settings.values[kEffectSkip] != 0 && !g_waitFlags.inputLock;
            BeginPageFade(AddTextFadeRegion(speed, kNovelFadeArea, IsSkipping(Msg()), effectsSkipped, kFadeKindOut, 0,
                                            0, 0, 0, 1));
            MarkWholePageFading();
        }
    }
    return StepResult::kYield;
}

StepResult HandleShowMessage(const Ins& ins, Ctx& ctx) { return ShowMessageCommon(ins, ctx, false); }
StepResult HandleShowSpeakerMessage(const Ins& ins, Ctx& ctx) { return ShowMessageCommon(ins, ctx, true); }

StepResult HandleAppendMessage(const Ins& ins, Ctx& ctx) {
    const MessageState& m = g_messageState;
    if (WaitsForModeSwitch()) {
        g_interpreter.lastOpcode = ins.opcode;
        g_scriptState.pc = ins.offset;
        return StepResult::kHold;
    }
    const int32_t id = ins.value(0);
    const std::string_view addition = ins.str(1);
    const int32_t before = MessageTextLength(m);
    // Nothing shown yet, or a text that would pass the field: the append is refused.
    if (m.revealedBytes == 0 || before + int32_t(addition.size()) > kMaxTextBytes) {
        ScriptNotice(kAppendFailedText, std::string(addition));
        return StepResult::kYield;
    }
    // The message reopens: it stays one of the page's messages, and what it
    // has counted there comes off, to be counted again, whole, as it is let
    // go.
    NovelPage& page = g_novelPage;
    page.linesUsed = std::max(0, page.linesUsed - LinesCountedForMessage());
    AppendMessageText(addition);
    g_frameTick.autoMode.autoMessageLength = int32_t(addition.size());
    ReopenMessageForAppend();
    g_frameTick.autoMode.autoTimerRunning = 0;
    page.linesCounted = 0;

    ProcessShownMessage(before);

    if (!m.noVisibleText) {
        if (m.messageMode != kModeAppendToPage)
            RecordBacklog(kBacklogAppend, nullptr, LastWasVoice() ? 1 : 0, 0, 0);
        else
            CountShownMessageLines();
    }
    ApplyReadFlags(id, ctx.forceSkip, false);
    MarkMessageRead(id, kReadMessage);
    RedrawMessageText(1);
    RequestMessageRebuild();
    if (!IsMessageShown()) ShowMessageWindow();
    return StepResult::kYield;
}

StepResult HandleSetInputLock(const Ins& ins, Ctx&) {
    g_waitFlags.inputLock = ins.value(0) != 0 ? 1 : 0;
    StopSkipping();
    g_frameTick.autoMode.autoOn = 0;
    return StepResult::kContinue;
}

StepResult HandleSetNovelMode(const Ins& ins, Ctx&) {
    NovelPage& page = g_novelPage;
    const int32_t mode = ins.value(0);
    page.displayMode = mode;
    page.ClearCounters();
    page.novelMode = mode != 0 ? 1 : 0;
    StandNovelPageWhole();
    if (page.novelMode) {
        FillSlot(slot::kNovelPage, 0);
        if (g_systemPlanes.novelPage)
            std::memset(g_systemPlanes.novelPage.plane, 0,
                        size_t(g_systemPlanes.novelPage.width) * size_t(g_systemPlanes.novelPage.height));
    }
    if (g_interpreter.lastOpcode == kTransitionOpcode) {
        page.modeSwitchAnimation = 0;
        return StepResult::kContinue;
    }
    SetMessageInactive();
    page.modeSwitchAnimation = 1;
    RequestMessageRebuild();
    HideMessageWindow();
    const ScriptState& s = g_scriptState;
    const uint8_t next = s.pc < s.bodySize ? s.body[s.pc] : 0;
    return (next == 0x41 || next == 0x42 || next == kTransitionOpcode) ? StepResult::kYield : StepResult::kContinue;
}

StepResult HandleNewNovelPage(const Ins&, Ctx&) {
    RequestMessageRebuild();
    g_novelPage.ClearCounters();
    return StepResult::kContinue;
}

StepResult HandleRedrawText(const Ins&, Ctx&) {
    RedrawMessageText(1);
    RequestMessageRebuild();
    return StepResult::kContinue;
}

StepResult HandleLoadFace(const Ins& ins, Ctx&) {
    const std::string name(ins.str(0));
    if (!LoadFaceImage(name.c_str())) return MissingFileError(ins, name);
    return StepResult::kContinue;
}

StepResult HandleUnloadFace(const Ins&, Ctx&) {
    UnloadFaceImage();
    return StepResult::kContinue;
}

StepResult HandleAutoPause(const Ins& ins, Ctx&) {
    const bool skipping = IsSkipping(Msg());
    if (!skipping) {
        WaitFlags& w = g_waitFlags;
        AutoMode& a = g_frameTick.autoMode;
        w.autoPause = 1;
        a.autoStart = NowMs();
        a.autoTimerRunning = 1;
        w.autoPauseDuration = ins.value(0);
        if (w.autoPauseDuration != 0) w.autoPauseStart = NowMs();
    }
    HideWindowUnlessKept();
    return skipping ? StepResult::kContinue : StepResult::kYield;
}

StepResult HandleSetReadFlagScript(const Ins& ins, Ctx&) {
    SetReadFlagScript(ins.value(0));
    return StepResult::kContinue;
}

StepResult HandleShowChapterCaption(const Ins&, Ctx&) {
    const char* t = g_captions.chapterTitle;
    SetCaption(g_captions.captions[kCaptionChapter], kChapterCaptionAt.x, kChapterCaptionAt.y, kChapterCaptionSlot,
               std::string(t, strnlen(t, kChapterTitleSize - 1)));
    return StepResult::kContinue;
}

StepResult HandleShowClockCaption(const Ins& ins, Ctx&) {
    SetCaption(g_captions.captions[kCaptionClock], kClockCaptionAt.x, kClockCaptionAt.y, kClockCaptionSlot,
               ClockCaptionText(ins.value(0), ins.value(1)));
    return StepResult::kContinue;
}

StepResult HandleRestartCaptions(const Ins&, Ctx&) {
    for (int32_t c : {kCaptionSpareA, kCaptionSpareB}) {
        if (IsSkipping(Msg()))
            ClearCaption(g_captions.captions[c]);
        else
            ResetCaptionTimer(g_captions.captions[c]);
    }
    return StepResult::kContinue;
}

StepResult HandleStartTicker(const Ins& ins, Ctx&) {
    g_captions.ticker.x = ins.value(0);
    g_captions.ticker.y = ins.value(1);
    const std::string text(ins.str(8));
    if (!StartTicker(text, ins.value(2), ins.value(3), ins.value(4), Msg().specialFont, ins.value(5), ins.value(6),
                     ins.value(7))) {
        if (!g_shell.quitRequested)
            ShowMessageBox(MainWindow(), MB_ICONHAND, GetResourceText(kTextScriptErrorCaption),
                           GetResourceText(kTextFileOpen), text.c_str());
    }
    return StepResult::kContinue;
}

StepResult HandleStopTicker(const Ins&, Ctx&) {
    StopTicker();
    return StepResult::kContinue;
}

StepResult HandleSetBackgroundScrollInput(const Ins& ins, Ctx&) {
    g_waitFlags.backgroundScrollInput = ins.value(0) != 0 ? 1 : 0;
    return StepResult::kContinue;
}

StepResult HandleSetChapterTitle(const Ins& ins, Ctx&) {
    ClearCaption(g_captions.captions[kCaptionChapter]);
    char* title = g_captions.chapterTitle;
    std::memset(title, 0, kChapterTitleSize);
    const std::string_view t = ins.str(0);
    if (t.size() >= size_t(kChapterTitleSize)) {
        ScriptNotice(kTitleTooLongText, std::string());
        return StepResult::kContinue;
    }
    // Ruby groups become their base text. The readings are not shown with a
    // caption, so the message's own readings stay as they are.
    static MessageState scratch;
    scratch.Reset();
    std::memcpy(scratch.text, t.data(), t.size());
    ExtractRubyText(scratch);
    std::memcpy(title, scratch.text, strnlen(scratch.text, kChapterTitleSize - 1));
    return StepResult::kContinue;
}

StepResult HandleUnlockKeyword(const Ins& ins, Ctx&) {
    MarkKeywordMet(ins.value(0));
    return StepResult::kContinue;
}

}  // namespace

void AddMessageInstructionHandlers(InstructionHandler* table) {
    table[0x0E] = HandleSetInputLock;
    table[0x41] = HandleShowMessage;
    table[0x42] = HandleShowSpeakerMessage;
    table[0xB6] = HandleAppendMessage;
    table[0xE4] = HandleSetNovelMode;
    table[0xE5] = HandleNewNovelPage;
    table[0xE8] = HandleRedrawText;
    table[0xE9] = HandleRedrawText;
    table[0x71] = HandleLoadFace;
    table[0x72] = HandleUnloadFace;
    table[0x82] = HandleAutoPause;
    table[0x8C] = HandleSetReadFlagScript;
    table[0xA7] = HandleShowChapterCaption;
    table[0xAA] = HandleShowClockCaption;
    table[0xAC] = HandleRestartCaptions;
    table[0xBA] = HandleStartTicker;
    table[0xBB] = HandleStopTicker;
    table[0xBD] = HandleSetBackgroundScrollInput;
    table[0xE0] = HandleSetChapterTitle;
    table[0xE7] = HandleUnlockKeyword;
}

}  // namespace hs
