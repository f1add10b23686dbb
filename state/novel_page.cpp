#include "state/novel_page.h"

#include <algorithm>
#include <cstring>

#include "host/record_sync.h"
#include "state/backlog.h"
#include "state/message_state.h"

namespace hs {

NovelPage g_novelPage;

bool IsNovelMode() { return g_novelPage.novelMode != 0; }

namespace {

bool ShowsName(int32_t hasSpeaker, const char* speaker) { return hasSpeaker && speaker[0]; }

// The lines a message adds when counted: its text lines, and its name's
// line when the ring does not hold the message.
int32_t CountedLines(const MessageState& m) {
    const bool nameOutsideRing = ShowsName(m.hasSpeaker, m.speaker) && !ShownMessageIsRecorded();
    return std::max(m.lineIndex, 0) + 1 + (nameOutsideRing ? 1 : 0);
}

}  // namespace

int32_t NameLinesOfNewest(int32_t messages) {
    const int32_t n = std::clamp(messages, 0, std::clamp(g_backlog.count, 0, kBacklogEntryCount));
    int32_t names = 0;
    for (int32_t k = 1; k <= n; ++k) {
        const BacklogEntry& e = BacklogEntryBack(k);
        if (ShowsName(e.hasSpeaker, e.speaker)) ++names;
    }
    return names;
}

int32_t NovelPageLinesUsed() {
    const NovelPage& page = g_novelPage;
    return std::max(page.linesUsed, 0) + NameLinesOfNewest(page.messagesOnPage);
}

bool ShownMessageIsRecorded() {
    const MessageState& m = g_messageState;
    const BacklogEntry* e = NewestBacklogEntry();
    return e && m.messageActive && std::strncmp(e->text, m.text, kBacklogTextSize - 1) == 0;
}

void CountNovelLines() {
    NovelPage& page = g_novelPage;
    const MessageState& m = g_messageState;
    if (!page.novelMode || page.linesCounted || m.noVisibleText) return;
    page.linesUsed += CountedLines(m);
    page.linesCounted = 1;
}

int32_t LinesCountedForShownMessage() {
    const NovelPage& page = g_novelPage;
    const MessageState& m = g_messageState;
    if (!page.novelMode || !page.linesCounted || !m.messageActive || m.noVisibleText) return 0;
    return CountedLines(m);
}

void Sync(RecordSync& io, NovelPage& p) {
    io.Field(p.displayMode);
    io.Field(p.novelMode);
    io.Field(p.modeSwitchAnimation);
    io.Field(p.lastX);
    io.Field(p.linesUsed);
    io.Field(p.messagesOnPage);
    io.Field(p.linesCounted);
    io.Field(p.messageCount);
    if (!io.reading()) return;
    p.novelMode = p.novelMode != 0;
    p.modeSwitchAnimation = p.modeSwitchAnimation != 0;
    p.linesUsed = std::clamp(p.linesUsed, 0, kNovelPageLines);
    p.messagesOnPage = std::max(p.messagesOnPage, 0);
    p.linesCounted = p.linesCounted != 0;
    p.messageCount = std::max(p.messageCount, 0);
}

}  // namespace hs
