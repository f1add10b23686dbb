/*
 * Maps the backlog screen's scroll position and hovered item to lines of its table.
 */
#include "state/backlog_view.h"

#include "state/backlog.h"

namespace hs {

BacklogView g_backlogView;

bool BacklogNovelOpen() { return g_backlog.screenOpen && g_backlogView.source == kBacklogFromPage; }

bool CanScrollBacklogDown() {
    const int32_t n = BacklogLineCount();
    return n > kBacklogPageLines && g_backlogView.first + kBacklogPageLines < n;
}

bool BacklogLineUnderCursor(int32_t* entry, int32_t* line) {
    const BacklogView& v = g_backlogView;
    if (v.hovered < kBacklogFirstLine) return false;
    const int32_t index = v.first + v.hovered - kBacklogFirstLine;
    if (index < 0 || index >= BacklogLineCount()) return false;
    const BacklogLine& l = v.lines[size_t(index)];
    // Lines without a message leave both outputs untouched.
    if (l.entry < 0) return false;
    *entry = l.entry;
    *line = l.line;
    return true;
}

}  // namespace hs
