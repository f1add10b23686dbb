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


// The record as slot saves keep it, eight words in field order. Reading holds
// the line count to the page's 15 lines and the flags to 0 or 1.
void Sync(RecordSync& io, NovelPage& page);

}  // namespace hs
