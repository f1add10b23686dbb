// Keyword links in drawn text: a link run is drawn in its link colour and
// underlined, and its rectangle is registered so that clicks and the hand
// cursor find it. The ruby readings over base text are drawn here as well.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/surface_slots.h"
#include "state/keyword_links.h"

namespace hs {

void ClearLinkHotspots();
void AddLinkHotspot(int32_t keywordId, const Rect& rect);
// A link drawn in the message window's text plane: `rect` in the window's
// coordinates.
void AddMessageWindowLinkHotspot(int32_t keywordId, const Rect& rect);
// Forgets the message window's links only (its text is drawn again whole).
void ClearMessageWindowLinkHotspots();
// The keyword id of the first hotspot holding the point (screen
// coordinates); -1 when none.
int32_t HitTestKeywordLinks(Point point);

// Link colours: an opened keyword's, and any other's.
inline constexpr int32_t kLinkColorRead = 15;
inline constexpr int32_t kLinkColorOther = 7;
// The colour a link to `keywordId` is drawn in.
int32_t LinkColorOf(int32_t keywordId);

// Draws text whose bytes carry link ids (`linkIds`, -1 for none): runs
// without a link in `colorIndex` and their bytes' own colours, link runs in
// their link colour, underlined and registered. Runs follow each other at
// x + cell width x byte offset. Returns the tallest height drawn.
int32_t DrawTextWithLinks(std::string_view text, const int16_t* linkIds, int32_t slot, int32_t x, int32_t y,
                          int32_t colorIndex, int32_t cellWidth, int32_t cellHeight, uint8_t* plane,
                          const uint8_t* byteColors, int32_t specialFont);

// Ruby readings: 4 x 8 cells, 8 pixels tall, in `colorIndex`, over a base of
// `baseWidth` pixels at baseX: centred when the reading is as wide as the
// base or wider (kept within 0..800), else spread over it. The rectangle
// drawn (empty when nothing was).
inline constexpr int32_t kRubyCellWidth = 4;
inline constexpr int32_t kRubyCellHeight = 8;
Rect DrawRubyText(int32_t baseWidth, int32_t slot, int32_t colorIndex, int32_t baseX, int32_t y,
                  int32_t readingChars, std::string_view reading, uint8_t* plane);

}  // namespace hs
