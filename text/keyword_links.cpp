/*
 * Draws text with clickable keyword links, tracks where those links are, and draws ruby readings.
 * Drawing a link run appends its rectangle to g_linkHotspots, which HitTestKeywordLinks later
 * searches in order. Hotspots are not replaced when text is redrawn, so the list has to be cleared
 * before the same text is drawn again.
 */
#include "text/keyword_links.h"

#include <algorithm>
#include <string>

#include "platform/settings.h"
#include "platform/string_table.h"
#include "state/keyword_states.h"
#include "text/control_codes.h"
#include "text/text_render.h"

namespace hs {

void ClearLinkHotspots() { g_linkHotspots.hotspots.clear(); }

void AddLinkHotspot(int32_t keywordId, const Rect& rect) { g_linkHotspots.hotspots.push_back({keywordId, rect, 0}); }

void AddMessageWindowLinkHotspot(int32_t keywordId, const Rect& rect) {
    g_linkHotspots.hotspots.push_back({keywordId, rect, 1});
}

void ClearMessageWindowLinkHotspots() {
    std::vector<LinkHotspot>& list = g_linkHotspots.hotspots;
    // remove_if keeps the remaining hotspots in order, which matters because the hit test returns
    // the first match.
    list.erase(std::remove_if(list.begin(), list.end(), [](const LinkHotspot& h) { return h.inMessageWindow != 0; }),
               list.end());
}

int32_t HitTestKeywordLinks(Point p) {
    Point window;
    GetMessageWindowPos(window.x, window.y);
    for (const LinkHotspot& h : g_linkHotspots.hotspots) {
        // Window links are stored relative to the window: with the window at (100, 400), a click
        // at (130, 410) is tested as (30, 10).
        const Point q = h.inMessageWindow ? Point{p.x - window.x, p.y - window.y} : p;
        // Right and bottom edges are outside, so two links that touch never both claim a point.
        if (q.x >= h.rect.left && q.x < h.rect.right && q.y >= h.rect.top && q.y < h.rect.bottom) return h.keywordId;
    }
    return -1;
}

int32_t LinkColorOf(int32_t keywordId) {
    return GetKeywordState(keywordId) == kKeywordRead ? kLinkColorRead : kLinkColorOther;
}

int32_t DrawTextWithLinks(std::string_view text, const int16_t* linkIds, int32_t slot, int32_t x, int32_t y,
                          int32_t colorIndex, int32_t cellWidth, int32_t cellHeight, uint8_t* plane,
                          const uint8_t* byteColors, int32_t specialFont) {
    const char* face = MessageFaceName(specialFont);
    const int32_t len = int32_t(text.size());
    int32_t tallest = 0;
    for (int32_t start = 0; start < len;) {
        const int16_t id = linkIds ? linkIds[start] : int16_t(-1);
        // A run grows by whole characters, and the id on a character's first byte decides for all
        // of it.
        int32_t end = start;
        while (end < len && (linkIds ? linkIds[end] : int16_t(-1)) == id) end += CharBytesAt(text.data(), len, end);
        end = std::min(end, len);
        const std::string_view run = text.substr(size_t(start), size_t(end - start));
        // Each byte takes one cell, so a double-byte character takes two: with x = 18 and cells of
        // 12, a run at byte 6 starts at 90.
        const int32_t runX = x + cellWidth * start;
        if (id < 0) {
            // The colour array is advanced by the run's offset so that its first entry matches the
            // run's first byte.
            tallest = std::max(tallest, RenderTextString(slot, colorIndex, runX, y, cellWidth, cellHeight, face, run,
                                                         plane, byteColors ? byteColors + start : nullptr));
        } else {
            const int32_t colour = LinkColorOf(id);
            tallest = std::max(tallest,
                               RenderTextString(slot, colour, runX, y, cellWidth, cellHeight, face, run, plane, nullptr));
            // One underscore per byte spans exactly the cells of the run; its height is not
            // counted in the result.
            const std::string underline(run.size(), '_');
            RenderTextString(slot, colour, runX, y, cellWidth, cellHeight, face, underline, plane, nullptr);
            AddLinkHotspot(id, Rect{runX, y, runX + cellWidth * int32_t(run.size()), y + cellHeight});
        }
        start = end;
    }
    return tallest;
}

Rect DrawRubyText(int32_t baseWidth, int32_t slot, int32_t colorIndex, int32_t baseX, int32_t y,
                  int32_t readingChars, std::string_view reading, uint8_t* plane) {
    Rect drawn;
    const int32_t width = kRubyCellWidth * int32_t(reading.size());
    // At 4 pixels per byte, a reading longer than 200 bytes is not drawn at all.
    if (reading.empty() || width > 800) return drawn;
    y = std::max(y, 0);
    const char* face = DefaultFaceName();
    auto draw = [&](int32_t x, std::string_view piece) {
        RenderTextString(slot, colorIndex, x, y, kRubyCellWidth, kRubyCellHeight, face, piece, plane, nullptr);
        const Rect r{x, y, x + kRubyCellWidth * int32_t(piece.size()), y + kRubyCellHeight};
        if (drawn.Empty()) drawn = r;
        else drawn = Rect{std::min(drawn.left, r.left), std::min(drawn.top, r.top), std::max(drawn.right, r.right),
                          std::max(drawn.bottom, r.bottom)};
    };
    if (width >= baseWidth) {
        // A 40-pixel reading over a 24-pixel base at 100 starts at 100 + 12 - 20 = 92, then is
        // shifted if it would leave the screen.
        int32_t x = std::max(baseX + baseWidth / 2 - width / 2, 0);
        if (x + width > 800) x = 800 - width;
        draw(x, reading);
        return drawn;
    }
    // The spare width is split into one gap more than there are characters. For a base of 48 and
    // three double-byte characters (24 pixels), each gap is 24 / 4 = 6, and they start at 6, 20
    // and 34. The added 1 also keeps the divisor above zero.
    const int32_t gap = (baseWidth - width) / (std::max(readingChars, 0) + 1);
    const int32_t len = int32_t(reading.size());
    int32_t before = 0;
    for (int32_t i = 0, k = 1; i < len; ++k) {
        const int32_t bytes = CharBytesAt(reading.data(), len, i);
        draw(baseX + k * gap + before, reading.substr(size_t(i), size_t(bytes)));
        before += kRubyCellWidth * bytes;
        i += bytes;
    }
    return drawn;
}

}  // namespace hs
