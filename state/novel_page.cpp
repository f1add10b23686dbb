#include "state/novel_page.h"

#include <algorithm>

#include "host/record_sync.h"
#include "state/backlog.h"
#include "state/message_state.h"

namespace hs {

NovelPage g_novelPage;

bool IsNovelMode() { return g_novelPage.novelMode != 0; }

namespace {

bool NameShows(int32_t hasSpeaker, const char* speaker) { return hasSpeaker && speaker[0]; }


// The message (on show, or just let go) is the newest of the page's
// messages in the ring.
bool IsNewestPageEntry(const MessageState& m) {
    if (m.noVisibleText || PageEntryCount() == 0) return false;
    const BacklogEntry& e = BacklogEntryBack(1);
    if (e.isChoice) return false;
    // Every message but a continuation is recorded as it is shown.
    if (m.messageMode != kModeAppendToPage) return true;
    // A continuation never is; but the message that one with nothing to
    // show puts back takes the continuation's mode. That message stands
    // where the ring's newest entry was shown: the lines counted on the page
    // before it (its own aside) are those the entry was recorded below. A
    // continuation stands below that entry's own lines as well.
    const int32_t own = g_novelPage.linesCounted ? LinesReached(m) : 0;
    return g_novelPage.linesUsed - own == e.novelLine;
}

// The lines the message takes on the page when counted: its text's, and its
// name's when the ring's page entries do not hold it.
int32_t CountedLines(const MessageState& m) {
    return LinesReached(m) + (ShowsName(m) && !IsNewestPageEntry(m) ? 1 : 0);
}

int32_t NameLinesOnPage() {
    int32_t names = 0;
    for (int32_t k = PageEntryCount(); k >= 1; --k) {
        const BacklogEntry& e = BacklogEntryBack(k);
        if (!e.isChoice && ShowsName(e)) ++names;
    }
    return names;
}

}  // namespace

bool ShowsName(const MessageState& m) { return NameShows(m.hasSpeaker, m.speaker); }
bool ShowsName(const BacklogEntry& e) { return NameShows(e.hasSpeaker, e.speaker); }

int32_t LayoutLinesOf(const char* text, int32_t length, const uint32_t* layoutWords) {
    int32_t lines = 0;
    for (int32_t i = 0; i < length;) {
        if (IsLineBreakAt(text, length, i)) {
            i += 2;
            continue;
        }
        lines = std::max(lines, LayoutLine(layoutWords[i]) + 1);
        i += CharBytesAt(text, length, i);
    }
    return std::min(lines, kNovelMessageLines);
}

int32_t LinesReached(const MessageState& m) {
    return LayoutLinesOf(m.text, std::clamp(m.revealedBytes, 0, MessageTextLength(m)), m.layoutWord);
}

int32_t RevealLine(const MessageState& m) {
    const int32_t revealed = std::clamp(m.revealedBytes, 0, MessageTextLength(m));
    return revealed > 0 ? LayoutLine(m.layoutWord[revealed - 1]) : 0;
}

int32_t PageEntryCount() {
    return std::clamp(g_novelPage.messagesOnPage, 0, std::clamp(g_backlog.count, 0, kBacklogEntryCount));
}

bool ShownMessageIsPageEntry() {
    const MessageState& m = g_messageState;
    return m.messageActive && IsNewestPageEntry(m);
}

int32_t NovelPageLinesUsed() { return std::max(g_novelPage.linesUsed, 0) + NameLinesOnPage(); }

void CountNovelLines() {
    NovelPage& page = g_novelPage;
    const MessageState& m = g_messageState;
    if (!page.novelMode || page.linesCounted || m.noVisibleText) return;
    page.linesUsed += CountedLines(m);
    page.linesCounted = 1;
}

int32_t LinesCountedForMessage() {
    const NovelPage& page = g_novelPage;
    const MessageState& m = g_messageState;
    if (!page.novelMode || !page.linesCounted || m.noVisibleText) return 0;
    return CountedLines(m);
}

int32_t LinesCountedForShownMessage() { return g_messageState.messageActive ? LinesCountedForMessage() : 0; }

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
