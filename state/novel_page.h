// The novel page's record: the mode the script chose, the lines and messages
// on the page and where its last character ended. Slot saves carry it whole.
// The page itself is drawn by the novel renderer; the script engine and the
// message window keep this state.
#pragma once

#include <cstdint>

#include "host/record_sync.h"

namespace hs {

inline constexpr int32_t kNovelPageLines = 15;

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

// Lines in use on the page. `linesUsed` holds, as saves have always kept it,
// the text lines of the messages counted on the page; a speaker's name takes
// a line of the page too, and is found from the page's messages the backlog
// ring holds (its newest `messagesOnPage` entries), or, for a message the
// ring does not hold, counted with its text lines.
int32_t NovelPageLinesUsed();
// Name lines of the ring's newest `messages` entries (a name shows only
// when it is not empty).
int32_t NameLinesOfNewest(int32_t messages);
// The message on show is the ring's newest entry: it was recorded when it
// was shown.
bool ShownMessageIsRecorded();
// Once per message, as the player lets it go, it is skipped or it goes on by
// itself: the lines of the message on show are counted on the page (in novel
// mode; a message without visible text takes none).
void CountNovelLines();
// What CountNovelLines has added for the message on show; 0 before.
int32_t LinesCountedForShownMessage();

// The record as slot saves keep it, eight words in field order. Reading holds
// the line count to the page's 15 lines and the flags to 0 or 1.
void Sync(RecordSync& io, NovelPage& page);

}  // namespace hs
