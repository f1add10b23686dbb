// The backlog screen's record: which lines it shows, what is hovered, and
// the line table built from the backlog ring (or the novel page) when it
// opens. Voice replay reads the hovered line's entry from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hs {

inline constexpr int32_t kBacklogPageLines = 16;
inline constexpr int32_t kBacklogLineTextSize = 59;  // 58 bytes and a terminator
inline constexpr int32_t kBacklogLinesPerEntry = 6;  // five of its own and the gap before it

// Hovered items: the four scroll buttons, then line k of the page at 5 + k.
enum BacklogItem : int32_t {
    kBacklogNone = 0,
    kBacklogPageUp = 1,
    kBacklogLineUp = 2,
    kBacklogLineDown = 3,
    kBacklogPageDown = 4,
    kBacklogFirstLine = 5,
};

enum BacklogSource : int32_t { kBacklogFromRing = 0, kBacklogFromPage = 1 };

enum BacklogLineKind : int32_t { kBacklogTextLine = 0, kBacklogNameLine = 1 };

struct BacklogLine {
    int32_t entry = -1;       // ring index of the message it belongs to, -1 none
    int32_t line = 0;         // line number within that message
    int32_t colorIndex = 15;
    int32_t specialFont = 0;
    int32_t kind = kBacklogTextLine;
    int32_t start = 0, end = 0;  // byte range in the entry's text
    char text[kBacklogLineTextSize] = {};
    int16_t links[kBacklogLineTextSize] = {};
    BacklogLine() {
        for (int16_t& l : links) l = -1;
    }
};

struct BacklogView {
    int32_t hovered = kBacklogNone;
    int32_t first = 0;        // first shown line, 0 .. lines - 16
    int32_t source = kBacklogFromRing;
    int32_t voiceReplayed = 0;
    int32_t wheelFrames = 0;  // consecutive frames with wheel movement
    std::vector<BacklogLine> lines;  // at least 16 while the screen is open
    void Reset() { *this = BacklogView(); }
};
extern BacklogView g_backlogView;

inline int32_t BacklogLineCount() { return int32_t(g_backlogView.lines.size()); }
// The backlog screen shows the novel page.
bool BacklogNovelOpen();
// Lines below the page are left to scroll to.
bool CanScrollBacklogDown();
// The hovered line's message: its ring index and the line within it; false
// when no line of a message is hovered.
bool BacklogLineUnderCursor(int32_t* entry, int32_t* line);

}  // namespace hs
