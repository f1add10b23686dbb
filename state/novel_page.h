// The novel page's record: the mode the script chose, the lines and messages
// on the page and where its last character ended. Slot saves carry it whole.
// The page itself is drawn by the novel renderer; the script engine and the
// message window keep this state.
#pragma once

#include <cstdint>

#include "host/record_sync.h"
#include "state/backlog.h"
#include "state/message_state.h"

namespace hs {

inline constexpr int32_t kNovelPageLines = 15;
// The text lines of a message the page shows (its name's line aside).
inline constexpr int32_t kNovelMessageLines = 4;

struct NovelPage {
    int32_t displayMode = 0;          // mode operand of the last SetNovelMode
    int32_t novelMode = 0;            // displayMode != 0
    int32_t modeSwitchAnimation = 0;  // the window animates in the manner of the mode just left
    int32_t lastX = 0;                // x just after the last character drawn
    int32_t linesUsed = 0;            // 0..15
    int32_t messagesOnPage = 0;
    int32_t linesCounted = 0;         // the current message's lines are in linesUsed
    int32_t messageCount = 0;         // message instructions since the last mode switch or page
    void Reset() { *this = NovelPage(); }
    // A new page: its counters start again.
    void ClearCounters() { linesUsed = messagesOnPage = linesCounted = messageCount = 0; }
};
static_assert(sizeof(NovelPage) == 32, "as slot saves keep it");
extern NovelPage g_novelPage;

bool IsNovelMode();

// A speaker's name shows on the page, on a line of its own, only when it is
// not empty: the one rule for the message on show and for a backlog entry.
bool ShowsName(const MessageState& m);
bool ShowsName(const BacklogEntry& e);

// The page lines a text takes by its layout words: one past the line of its
// last character (line breaks, which open the line after them, aside), at
// most the four a message shows; 0 for a text with no character.
int32_t LayoutLinesOf(const char* text, int32_t length, const uint32_t* layoutWords);
// On the page the typewriter's place (`lineIndex`, `lineColumn`) stays where
// the message began, as saves have always kept it; the reveal's place is
// found from the layout. The page lines the revealed part of the message
// reaches:
int32_t LinesReached(const MessageState& m);
// The line the reveal stands on: that of the last revealed byte (a line
// break belongs to the line it opens), as the message window keeps it.
int32_t RevealLine(const MessageState& m);

// The page's messages the backlog ring holds are its newest `messagesOnPage`
// entries; a choice among them (which only a damaged save can put there:
// a choice in novel mode starts the counts again) stands for no message.
// The message on show is the newest of them: it is active, and it was
// recorded when it was shown, or it is the message a continuation with
// nothing to show put back.
bool ShownMessageIsPageEntry();
// How many of the ring's newest entries are the page's (its choices counted).
int32_t PageEntryCount();
// Calls `visit` with each of the page's messages in the ring that stand
// before the message on show, oldest first.
template <typename Visit>
void ForEachEarlierPageEntry(Visit&& visit);
// The same from the ring's `newest`-th newest entry (1 the newest) back.
template <typename Visit>
void ForEachPageEntryFrom(int32_t newest, Visit&& visit);

// Lines in use on the page. `linesUsed` holds, as saves have always kept it,
// the text lines of the messages counted on the page; a speaker's name takes
// a line of the page too, and is found from the page's messages in the ring,
// or, for a message the ring's page entries do not hold, counted with its
// text lines.
int32_t NovelPageLinesUsed();
// As the message (the one on show, or the one just let go) is let go, it
// is skipped or it goes on by itself: its lines, and its name's when the
// ring's page entries do not hold it, are counted on the page, once (in
// novel mode; a message without visible text takes none). The message's
// let-go transitions call it (state/message_transitions.h).
void CountNovelLines();
// What CountNovelLines has added for the message (on show, or just let
// go); 0 before, and once text appended to it reopens it.
int32_t LinesCountedForMessage();
// The same for the message on show; 0 when none is.
int32_t LinesCountedForShownMessage();

// The record as slot saves keep it, eight words in field order. Reading holds
// the line count to the page's 15 lines and the flags to 0 or 1.
void Sync(RecordSync& io, NovelPage& page);

template <typename Visit>
void ForEachPageEntryFrom(int32_t newest, Visit&& visit) {
    for (int32_t k = PageEntryCount(); k >= newest; --k) {
        const BacklogEntry& e = BacklogEntryBack(k);
        if (!e.isChoice) visit(e);
    }
}

template <typename Visit>
void ForEachEarlierPageEntry(Visit&& visit) {
    ForEachPageEntryFrom(ShownMessageIsPageEntry() ? 2 : 1, visit);
}

}  // namespace hs
