/*
 * Draws the bytes the typewriter has newly revealed and composes them into the message window. A
 * step advances the typewriter, draws the new bytes into the text slot and its mask plane, and
 * blends their rectangles over the backdrop into the window slot. Line and column are kept between
 * steps, so drawing continues where it stopped. A full redraw clears the plane, the slot and the
 * link hotspots, draws all revealed bytes again from 0, and has the next step lay the whole plane
 * through refreshWholeArea.
 */
#include "text/message_text_draw.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/blend.h"
#include "platform/settings.h"
#include "state/choice_menu.h"
#include "state/hurry.h"
#include "state/system_planes.h"
#include "state/wait_flags.h"
#include "state/choice_window.h"
#include "state/message_window.h"
#include "text/keyword_links.h"
#include "text/line_layout.h"
#include "text/control_codes.h"
#include "text/text_colors.h"
#include "text/text_render.h"
#include "text/typewriter.h"
#include "state/novel_page.h"
#include "text/text_fade.h"
#include "state/message_transitions.h"

namespace hs {

namespace {

Rect Union(const Rect& a, const Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// An empty rectangle stays empty; grown, it would pass the later Empty() tests as drawn text.
Rect Grow(const Rect& r, int32_t by) {
    if (r.Empty()) return r;
    return Rect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

bool EdgeOn() { return g_settings.values[kFontEdge] != 0; }


// Pixel width of bytes [from, to) of the line: each byte one cell of its size.
int32_t WidthOf(const MessageState& m, int32_t from, int32_t to) {
    int32_t w = 0;
    for (int32_t i = from; i < to; ++i) w += CellWidthAt(LayoutSize(m.layoutWord[i]));
    return w;
}

// Bytes of `line` with a size standing before byte `pos`.
int32_t SizedBytesBefore(const MessageState& m, int32_t line, int32_t pos) {
    // Bytes of size 0, such as those of a line break, are left out because GetLineOffsetX, which
    // receives this count, also counts just bytes with a size.
    int32_t n = 0;
    for (int32_t i = 0; i < pos; ++i)
        if (LayoutLine(m.layoutWord[i]) == line && LayoutSize(m.layoutWord[i]) != 0) ++n;
    return n;
}

void ClearTextPlane() {
    if (uint8_t* plane = MessageTextPlane()) std::memset(plane, 0, size_t(kTextPlaneWidth) * kTextPlaneHeight);
}

bool GlyphPath(const uint8_t* plane) { return plane && UseGlyphOutlines; }

}  // namespace

// Gives null unless the plane has exactly the dimensions that the fixed 800 x 222 arithmetic of
// its users relies on.
uint8_t* MessageTextPlane() {
    const MaskPlane& p = g_systemPlanes.messageWindow;
    if (!p || p.width != kTextPlaneWidth || p.height != kTextPlaneHeight) return nullptr;
    return p.plane;
}

// Splits the piece into runs of one link and one size and draws them side by side. linkIds, words
// and byteColors are indexed from the start of the piece, so the caller must offset them by the
// same amount as the text.
DrawnText DrawSizedTextRun(std::string_view piece, const int16_t* linkIds, const uint32_t* words, int32_t x,
                           int32_t y, int32_t colorIndex, uint8_t* plane, const uint8_t* byteColors,
                           int32_t specialFont, int32_t slot) {
    DrawnText result;
    const char* face = MessageFaceName(specialFont);
    const int32_t len = int32_t(piece.size());
    int32_t drawnWidth = 0;
    int32_t i = 0;
    while (i < len) {
        const int16_t link = linkIds[i];
        const int32_t size = LayoutSize(words[i]);
        int32_t end = i;
        while (end < len && linkIds[end] == link && LayoutSize(words[end]) == size)
            end += CharBytesAt(piece.data(), len, end);
        end = std::min(end, len);
        const int32_t cellWidth = CellWidthAt(size), cellHeight = CellHeightAt(size);
        // One cell per byte: at 150 percent a cell is 18 wide, so a run of 4 bytes takes 72 pixels
        // and the next run starts 72 further right.
        const int32_t width = cellWidth * (end - i);
        const int32_t sx = x + drawnWidth, sy = y + LayoutOffset(words[i]);
        const std::string_view run = piece.substr(size_t(i), size_t(end - i));
        int32_t h = 0;
        if (link < 0) {
            h = RenderTextString(slot, colorIndex, sx, sy, cellWidth, cellHeight, face, run, plane,
                                 byteColors ? byteColors + i : nullptr);
        } else {
            // A link looks and answers as on the novel page: its colour,
            // underlined, and a click on it opens the keyword's entry.
            const int32_t colour = LinkColorOf(link);
            h = RenderTextString(slot, colour, sx, sy, cellWidth, cellHeight, face, run, plane, nullptr);
            // The underline is a second string with one underscore per byte, which makes it as
            // wide as the run even under double-byte characters.
            RenderTextString(slot, colour, sx, sy, cellWidth, cellHeight, face, std::string(run.size(), '_'), plane,
                             nullptr);
            AddMessageWindowLinkHotspot(link, Rect{sx, sy, sx + width, sy + cellHeight});
        }
        result.height = std::max(result.height, h);
        // A run that drew nothing adds no rectangle but still advances drawnWidth, so the runs
        // after it keep their places.
        if (h > 0 && width > 0) result.rect = Union(result.rect, Rect{sx, sy, sx + width, sy + h});
        drawnWidth += width;
        i = end;
    }
    return result;
}

Rect DrawSpeakerName(const MessageState& m, uint8_t* plane) {
    const int32_t len = int32_t(strnlen(m.speaker, kMessageTextSize - 1));
    if (len == 0) return Rect{};
    // A name under 20 bytes is centred in the 240 pixels from x 20: 8 bytes give 20 + 6 * 12 = 92
    // and end at 188.
    const int32_t x = GetSpeakerX(len);
    const int32_t h = RenderTextString(kMessageTextSlot, m.nameColor, x, kSpeakerY, 12, 24,
                                       MessageFaceName(m.specialFont), std::string_view(m.speaker, size_t(len)),
                                       plane, nullptr);
    if (h <= 0) return Rect{};
    return Grow(Rect{x, kSpeakerY, x + 12 * len, kSpeakerY + h}, EdgeOn() ? 1 : 0);
}

void LayTextIntoWindow(const Rect& rect) {
    uint8_t* plane = MessageTextPlane();
    if (!GlyphPath(plane) || rect.Empty()) return;
    // Over the window's backdrop, not over what the window image holds: the
    // rectangles of neighbouring pieces overlap by their edges, and a full
    // refresh lays text that is there already; each pixel must take its
    // coverage once, or the soft edges of a revealed line would differ from
    // the same line redrawn whole.
    const Point at{rect.left, rect.top};
    BlendSurfaces(Size{rect.Width(), rect.Height()}, at, kMessageWindowSlot, kMessageBackdropSlot,
                  kMessageTextSlot, at, at, 0, plane, kBlendMask);
}

// Draws the range as pieces that each stay on one line. line and column come in as the place where
// the last call stopped and go out as the new one; column counts bytes since the start of the
// line, so both must describe the byte at from.
void DrawMessageBytes(const MessageState& m, int32_t from, int32_t to, int32_t& line, int32_t& column, bool queueFades,
                      bool skipAtStart) {
    uint8_t* plane = MessageTextPlane();
    const char* t = m.text;
    const int32_t len = MessageTextLength(m);
    to = std::clamp(to, 0, len);
    int32_t p = std::clamp(from, 0, len);
    const int32_t speed = GetEffectiveMsgSpeed(g_waitFlags.inputLock);
    const int32_t effectsSkipped = g_settings.values[kEffectSkip] != 0 && !g_waitFlags.inputLock;
    while (p < to) {
        if (IsLineBreakAt(t, len, p)) {
            line = LayoutLine(m.layoutWord[p]);
            column = 0;
            p += 2;
            continue;
        }
        const int32_t pieceLine = LayoutLine(m.layoutWord[p]);
        if (pieceLine != line) {
            line = pieceLine;
            column = 0;
        }
        int32_t q = p;
        while (q < to && !IsLineBreakAt(t, len, q) && LayoutLine(m.layoutWord[q]) == pieceLine) {
            const int32_t bytes = CharBytesAt(t, len, q);
            if (q + bytes > to) break;  // never half a pair
            q += bytes;
        }
        // Happens when just the first byte of a pair lies before to; without this exit p would
        // stand still and the loop would not end.
        if (q == p) break;
        const int32_t yOffset = GetLineYOffset(m, pieceLine);
        if (yOffset >= kTextPlaneHeight) break;
        const int32_t y = kFirstLineY + yOffset;
        // The whole line is measured, not its revealed part, so a centred or right-aligned line
        // does not move while it appears. Lines from the fourth on share entry 3.
        const int32_t lineX = GetLineX(m.lineAlign[std::min(pieceLine, 3)],
                                       MeasureTextLine(t, len, pieceLine, m.layoutWord).width);
        const int32_t x = lineX + GetLineOffsetX(t, len, pieceLine, column, m.layoutWord);

        // Readings whose base ends in this piece.
        for (int32_t r = 0; r < std::clamp(m.rubyCount, 0, kMaxRubyRecords); ++r) {
            const RubyRecord& rr = m.ruby[r];
            const int32_t start = rr.startByte, last = rr.startByte + rr.baseBytes - 1;
            // A reading waits for the last byte of its base, so it is drawn once even if the base
            // is revealed over several calls: for base bytes 4 to 7, a piece of bytes 6 and 7
            // draws it.
            if (rr.baseBytes <= 0 || start < 0 || last >= len || last < p || last >= q) continue;
            const int32_t baseX = lineX + GetLineOffsetX(t, len, pieceLine, SizedBytesBefore(m, pieceLine, start),
                                                         m.layoutWord);
            const std::string_view reading(rr.reading, strnlen(rr.reading, sizeof rr.reading));
            const Rect drawn = DrawRubyText(WidthOf(m, start, last + 1), kMessageTextSlot, m.textColor, baseX,
                                            y - kRubyAboveLine, rr.readingChars, reading, plane);
            LayTextIntoWindow(drawn);
        }

        const DrawnText drawn = DrawSizedTextRun(std::string_view(t + p, size_t(q - p)), m.linkId + p,
                                                 m.layoutWord + p, x, y, m.textColor, plane, m.colorIndex + p,
                                                 m.specialFont);
        const Rect rect = Grow(drawn.rect, EdgeOn() ? 1 : 0);
        LayTextIntoWindow(rect);
        if (queueFades && !rect.Empty()) {
            // One region covers the whole piece, with the appear value and cell size of its last
            // byte; the colour comes from the first byte of the message.
            const int32_t size = LayoutSize(m.layoutWord[q - 1]);
            AddTextFadeRegion(speed, rect, skipAtStart, effectsSkipped, 0, m.appearValue[q - 1],
                                       CellWidthAt(size), CellHeightAt(size), GetTextColor(m.colorIndex[0]).top, 0);
        }
        column += q - p;
        p = q;
    }
}

void DrawMessageText(int32_t steps, uint32_t elapsedMs) {
    const MessageState& m = g_messageState;
    if (!m.messageActive) return;
    // A pending clear has to come before new bytes are drawn, or it would wipe them too.
    if (g_typewriter.clearPlanePending) {
        ClearTextPlane();
        g_typewriter.clearPlanePending = 0;
    }
    const bool skipAtStart = m.showAllAtOnce || IsSkipping(m) || m.revealAllRequest;
    // m refers to the live state, so after this call m.revealedBytes is the new count and the
    // bytes from old up to it are the ones to draw.
    const int32_t old = StepTypewriter(steps, elapsedMs, false);
    const bool textChanges = m.revealedBytes != old || IsTextFadeActive() || g_typewriter.refreshWholeArea;
    int32_t line = m.lineIndex, column = m.lineColumn;
    DrawMessageBytes(m, old, m.revealedBytes, line, column, true, skipAtStart);
    KeepRevealPlace(line, column);
    if (g_typewriter.refreshWholeArea) {
        LayTextIntoWindow(Rect{0, 0, kTextPlaneWidth, kTextPlaneHeight});
        g_typewriter.refreshWholeArea = 0;
    }
    // The face beside the window is a picture of the window's corner taken
    // when it was laid: text revealed or fading in under its clear parts
    // since then would stay hidden until some redraw took it again.
    if (textChanges) MarkFaceForRedraw();
    // Fades are drawn after the pieces and the full refresh, which would otherwise lay the fading
    // text over them at full strength. They are stepped afterwards, so a new region is drawn once
    // before it advances.
    DrawTextFadeRegions(kMessageWindowSlot, kMessageBackdropSlot, kMessageTextSlot, MessageTextPlane());
    StepTextFadeRegions(steps, elapsedMs);
    StepMessageCompletion(elapsedMs);
}

void RedrawMessageText(int32_t markOnly) {
    const MessageState& m = g_messageState;
    if (IsChoiceMenuOpen()) RequestChoiceRedraw();
    if (!m.messageActive) return;
    g_typewriter.refreshWholeArea = 1;
    MarkFaceForRedraw();
    if (IsNovelMode()) {
        // The page's next frame takes its background again and redraws it.
        RequestMessageRebuild();
        return;
    }
    // With markOnly the slot and plane keep their contents, and the next DrawMessageText lays them
    // whole.
    if (markOnly) return;
    ClearTextPlane();
    FillSlot(kMessageTextSlot, 0);
    // Drawing a link adds its hotspot again, so the old ones must go first.
    ClearLinkHotspots();
    uint8_t* plane = MessageTextPlane();
    // The returned rectangle can be ignored, because refreshWholeArea, set above, has the name
    // laid with the rest of the plane.
    if (m.hasSpeaker) DrawSpeakerName(m, plane);
    // These locals are not stored, so the typewriter's own place for the next new bytes is
    // untouched. No fades are queued, since this text was already revealed.
    int32_t line = 0, column = 0;
    DrawMessageBytes(m, 0, m.revealedBytes, line, column, false, false);
}

}  // namespace hs
