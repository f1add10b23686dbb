// The backlog screen's line table: every recorded message and choice list
// of the ring as lines of at most 58 bytes, with their colours, links and
// the message each belongs to; or the lines of the novel page now shown.
#pragma once

#include <cstdint>

#include "state/backlog.h"
#include "state/backlog_view.h"
#include "state/novel_page.h"

namespace hs {

// Fills view.lines from the ring, oldest entry first (a full ring shows its
// newest 255), with the text ending at the bottom of the first page when it
// is shorter than a page. Counts and link ids read from a save are held to
// what the table and the dictionary can hold. False when there is nothing
// to show.
bool BuildBacklogLinesFromRing(const BacklogRing& ring, BacklogView& view);
// Fills view.lines from the messages of the novel page (the newest entries
// of the ring the page counts), narrowed; false when the page is empty.
bool BuildBacklogLinesFromPage(const BacklogRing& ring, const NovelPage& page, BacklogView& view);

// The voice part of line `line` of a message: 0 its own text, n the n-th
// text appended to it.
int32_t BacklogVoicePart(const BacklogEntry& e, int32_t line);

}  // namespace hs
