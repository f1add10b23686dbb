// What the script set in the captions over the scene (the chapter title, the
// clock and two spare ones) and in the scrolling ticker, with their timers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"
#include "state/progress_counter.h"

namespace hs {

inline constexpr int32_t kChapterTitleSize = 79;  // 78 bytes and the end
inline constexpr size_t kSavedChapterTitleSize = 78;
inline constexpr int32_t kTickerTextSize = 256;
inline constexpr int32_t kTickerMinWindow = 65;
inline constexpr int32_t kTickerSlot = 2020;
inline constexpr int32_t kCaptionCount = 4;

struct Caption {
    int32_t active = 0;
    int32_t dirty = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t cellWidth = 15;
    int32_t cellHeight = 30;
    int32_t colorIndex = 15;
    int32_t slot = 0;
    int32_t shownBytes = 0;
    std::string text;  // a copy of what the caller gave
    int32_t visible = 0;
    int32_t keepAfterReveal = 0;
    MaskPlane plane;  // coverage of the strip, laid out like the slot
    ProgressCounter reveal;
    ProgressCounter cursor;
    ProgressCounter fadeOut;
};

struct Ticker {
    int32_t x = 0;
    int32_t y = 0;
    int32_t windowWidth = 800;
    int32_t rawWindowWidth = 800;
    int32_t entering = 0;
    int32_t offset = 0;
    int32_t speed = 0;
    int32_t once = 0;
    int32_t active = 0;
    int32_t dirty = 0;
    char text[kTickerTextSize] = {};
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t colorIndex = 0;
    int32_t specialFont = 0;
    int32_t stripWidth = 0;   // cell width x text bytes + 4
    int32_t stripHeight = 0;  // cell height + 4
    MaskPlane plane;          // coverage of the strip in slot 2020
};

enum CaptionIndex : int32_t { kCaptionChapter = 0, kCaptionClock = 1, kCaptionSpareA = 2, kCaptionSpareB = 3 };

// The ticker as slot saves hold it (296 bytes): where it stands, whether it
// runs, and what StartTicker needs to run it again.
void Sync(RecordSync& io, Ticker& ticker);

struct CaptionState {
    Caption captions[4];
    char chapterTitle[kChapterTitleSize] = {};  // slot saves keep it
    Ticker ticker;
    void Reset() { *this = CaptionState(); }
};
extern CaptionState g_captions;

}  // namespace hs
