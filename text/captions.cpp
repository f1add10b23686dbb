/*
 * Draws typed captions and a scrolling ticker over the screen image. Each text is rendered once
 * into a strip, a slot surface with a mask plane beside it, and again only when marked dirty; a
 * frame then blends the part now showing. SetCaption must come before DrawCaption, which draws and
 * then moves the caption's counters on. The ticker needs CreateTicker and StartTicker before
 * DrawTicker shows it, and AdvanceTicker moves it apart from the drawing. The state is held in
 * g_captions, except for the flag that the ticker exists.
 */
#include "text/captions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/alpha_plane.h"
#include "platform/blend.h"
#include "platform/pixel_format.h"
#include "platform/slot_numbers.h"
#include "state/hurry.h"
#include "state/novel_page.h"
#include "text/message_pipeline.h"
#include "text/text_colors.h"
#include "text/text_render.h"

namespace hs {

namespace {
// A ten-character caption waits 1.5 s, types for 1 s, holds for 2 s and fades for 1 s, about 5.5 s
// in all.
constexpr uint32_t kRevealDelayMs = 1500;
constexpr uint32_t kRevealMsPerChar = 100;
constexpr uint32_t kCursorMs = 500;
constexpr uint32_t kFadeOutMs = 1000;
constexpr uint32_t kHoldMs = 2000;
constexpr int32_t kCaptionCell = 15;
constexpr int32_t kCaptionCellHeight = 30;
constexpr int32_t kCaptionMargin = 4;   // the text's place in its strip
constexpr int32_t kTickerMargin = 2;
constexpr int32_t kTickerRamp = 32;     // pixels at each end of the window that fade
constexpr int32_t kTickerMaxCell = 255; // what the instruction's byte operands can give
constexpr int32_t kTickerMaxSpeed = 255;
// Its place and its window's width are 16-bit operands: a window wider
// would be drawn in more pieces a frame than any script can ask for.
constexpr int32_t kTickerMinPlace = INT16_MIN;
constexpr int32_t kTickerMaxPlace = INT16_MAX;

// Separate from the ticker's active field: a created ticker may have nothing running. Loading a
// saved ticker does not change it.
bool g_tickerCreated = false;

// A strip's surface and plane at this size; both cleared.
bool SizeStrip(int32_t slot, MaskPlane& plane, int32_t width, int32_t height) {
    int32_t w = 0, h = 0;
    // A plane that already fits is kept with its old contents; ClearStrip wipes it when the dirty
    // strip is next rendered.
    if (!plane || plane.width != width || plane.height != height) {
        plane = MaskPlane{};
        if (!MakeMaskPlane(width, height, plane)) return false;
    }
    // Checked apart from the plane, since one may be gone or of another size while the other still
    // fits.
    if (!GetSlotSize(slot, &w, &h) || w != width || h != height) {
        FreeSlotSurface(slot);
        if (!CreateSlotSurface(slot, width, height)) return false;
    }
    return true;
}

void ClearStrip(int32_t slot, MaskPlane& plane) {
    // Both halves must be wiped: mask values left from the old text would let its shapes through
    // in the next blend.
    FillSlot(slot, 0);
    if (plane) std::memset(plane.plane, 0, size_t(plane.width) * size_t(plane.height));
}

// A block of one colour (0x00RRGGBB) over the screen image at `alpha` 0..255.
void LayBlock(const Rect& rect, uint32_t rgb, int32_t alpha) {
    Surface* s = SlotSurface(slot::kScreenImage);
    if (!s || alpha <= 0) return;
    // Clipped to the surface, as SetPixel is called for each position in the loops; a block wholly
    // outside leaves them with nothing to do.
    const int32_t x0 = std::max(rect.left, 0), y0 = std::max(rect.top, 0);
    const int32_t x1 = std::min(rect.right, s->width), y1 = std::min(rect.bottom, s->height);
    const uint32_t colour = ColourToPixel(s->format, RgbToFillColour(rgb));
    const uint32_t factor = uint32_t(std::min(alpha, 255));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) s->SetPixel(x, y, BlendPixel(s->format, s->GetPixel(x, y), colour, factor, false));
}

// Bit i is set when r overlaps areas[i], so touching areas 0 and 2 gives 5. Edges that only meet
// do not count, nor do empty rectangles.
int32_t AreaBits(const Rect& r, const Rect (&areas)[3]) {
    int32_t bits = 0;
    for (int i = 0; i < 3; ++i) {
        const Rect& a = areas[i];
        if (!r.Empty() && !a.Empty() && r.left < a.right && a.left < r.right && r.top < a.bottom && a.top < r.bottom)
            bits |= 1 << i;
    }
    return bits;
}

// Turns a share of 0 to 1 into an alpha, rounding down: 0.5 gives 127. Shares outside that range
// are held to 0 or 255.
int32_t Factor(double share) { return std::clamp(int32_t(std::trunc(share * 255.0)), 0, 255); }

}  // namespace

int32_t CountChars(const char* text, int32_t bytes) {
    int32_t n = 0;
    for (int32_t i = 0; i < bytes; i += CharBytesAt(text, bytes, i)) ++n;
    return n;
}

// The way back from a character count to bytes, so typing never stops inside a character: with two
// two-byte characters and then a letter, n = 2 gives 4. An n past the end gives the full length.
int32_t GetCharByteOffset(const char* text, int32_t bytes, int32_t n) {
    int32_t i = 0;
    for (int32_t c = 0; c < n && i < bytes; ++c) i += CharBytesAt(text, bytes, i);
    return std::min(i, bytes);
}

void SetCaption(Caption& c, int32_t x, int32_t y, int32_t slot, const std::string& text) {
    // The plane is taken out before the reset, so SizeStrip can use it again when the new text
    // needs the same size.
    MaskPlane plane = std::move(c.plane);
    c = Caption();
    c.x = x;
    c.y = y;
    c.slot = slot;
    c.text = text;
    c.active = 1;
    c.dirty = 1;
    c.visible = text.empty() ? 0 : 1;
    c.plane = std::move(plane);
    // The strip has a cell per byte, so a two-byte character gets two cells: ten bytes make it 158
    // by 38.
    const int32_t bytes = int32_t(text.size());
    // The strip: the text in cells of 15 x 30 with a margin of 4 all round.
    if (!SizeStrip(slot, c.plane, kCaptionCell * bytes + 2 * kCaptionMargin, kCaptionCellHeight + 2 * kCaptionMargin)) {
        ClearCaption(c);
        return;
    }
    const int32_t chars = CountChars(text.data(), bytes);
    // Typing time goes by characters, not bytes, so a two-byte character takes as long as a
    // letter.
    StartProgressCounter(c.reveal, 0, uint32_t(chars) * kRevealMsPerChar, kRevealDelayMs);
    StartProgressCounter(c.cursor, -1, kCursorMs, 0);
}

void ClearCaption(Caption& c) { c = Caption(); }

// Starts the fade with no hold. DrawCaption then leaves the reveal alone, so a half-typed caption
// fades as it stands.
void ResetCaptionTimer(Caption& c) { StartProgressCounter(c.fadeOut, 0, kFadeOutMs, 0); }

// Draws the state the last call left and only then advances the counters, so a new step shows on
// the following frame.
void DrawCaption(Caption& c, uint32_t elapsedMs) {
    if (!c.active) return;
    const int32_t bytes = int32_t(c.text.size());
    if (c.dirty) {
        if (c.plane) {
            ClearStrip(c.slot, c.plane);
            RenderTextString(c.slot, c.colorIndex, kCaptionMargin, kCaptionMargin, c.cellWidth, c.cellHeight,
                             DefaultFaceName(), c.text, c.plane.plane, nullptr);
        }
        c.dirty = 0;
    }
    if (c.shownBytes > 0 && c.plane) {
        // Covers the revealed cells, the left margin and one pixel more: four bytes in 15-pixel
        // cells give 65, cut to the strip's width.
        const int32_t width = std::min(c.cellWidth * c.shownBytes + kCaptionMargin + 1, c.plane.width);
        // Moved back by the margin, so the text itself, not the strip's edge, lands on x, y.
        const Point at{c.x - kCaptionMargin, c.y - kCaptionMargin};
        AlphaPlaneBackup backup;
        // The fade scales the strip's own mask for this one blend. Without the restore after it,
        // each frame would dim a mask already dimmed.
        if (c.fadeOut.running)
            ScaleAlphaRect(Rect{0, 0, c.plane.width, c.plane.height}, backup,
                           uint16_t(Factor(1.0 - GetProgressRatio(c.fadeOut))), c.plane.plane, c.plane.width,
                           c.plane.height);
        BlendSurfaces(Size{width, c.plane.height}, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, c.slot, at,
                      at, 0, c.plane.plane, kBlendMask);
        RestoreAlphaRect(backup);
    }
    // With text the cursor shows at once; with an empty text it waits until the reveal's delay is
    // over.
    if (c.cursor.running && (c.visible || c.reveal.delayDone)) {
        const int32_t x = c.x + c.cellWidth * c.shownBytes;
        LayBlock(Rect{x, c.y, x + c.cellWidth, c.y + c.cellHeight}, GetTextColor(c.colorIndex).top,
                 Factor(1.0 - GetProgressRatio(c.cursor)));
    }
    if (c.fadeOut.running) {
        AdvanceProgressCounter(c.fadeOut, elapsedMs);
        // Returns at once, since clearing has reset the counters used further down.
        if (!c.fadeOut.running) {
            ClearCaption(c);
            return;
        }
    } else if (c.reveal.running) {
        const int32_t chars = CountChars(c.text.data(), bytes);
        c.shownBytes =
            GetCharByteOffset(c.text.data(), bytes, int32_t(std::trunc(GetProgressRatio(c.reveal) * chars)));
        AdvanceProgressCounter(c.reveal, elapsedMs);
        if (!c.reveal.running) {
            // Set outright, as the rounded-down ratio above may still be short of the last
            // character.
            c.shownBytes = bytes;
            // A caption with text goes on to its hold and fade. An empty one only stops its cursor
            // and stays active, with nothing to draw.
            if (c.visible)
                StartProgressCounter(c.fadeOut, 0, kFadeOutMs, kHoldMs);
            else
                c.cursor.running = 0;
        }
    }
    if (c.cursor.running) AdvanceProgressCounter(c.cursor, elapsedMs);
}

void DrawCaption(int32_t n, uint32_t elapsedMs) {
    if (n < 0 || n >= kCaptionCount) return;
    Caption& c = g_captions.captions[n];
    // A caption is typed over its scene, and goes with it: the novel page
    // covers that scene (its first lines stand where the caption types), and
    // a skip runs past it, as it hurries every effect. Either ends the caption
    // rather than let it type on over the page or over what comes next.
    if (c.active && (IsNovelMode() || IsSkipping(g_messageState))) {
        ClearCaption(c);
        return;
    }
    DrawCaption(c, elapsedMs);
}

// Draws nothing itself: active strips are rendered anew at their next draw, while typing progress
// and the ticker's offset stay as they are.
void MarkCaptionsForRedraw() {
    for (Caption& c : g_captions.captions)
        if (c.active) c.dirty = 1;
    if (g_captions.ticker.active) g_captions.ticker.dirty = 1;
}

// Leaves the ticker running.
void ClearTypedCaptions() {
    ClearCaption(g_captions.captions[kCaptionChapter]);
    ClearCaption(g_captions.captions[kCaptionClock]);
}

// Maps letters and digits to their two-byte Shift-JIS forms, all with lead byte 0x82: 'C' becomes
// 0x82 0x62. Other characters pass through unchanged, which a trail of 0 marks.
std::string ToFullWidth(const std::string& ascii) {
    std::string out;
    for (const char ch : ascii) {
        uint8_t trail = 0;
        if (ch >= '0' && ch <= '9') trail = uint8_t(0x4F + (ch - '0'));
        if (ch >= 'A' && ch <= 'Z') trail = uint8_t(0x60 + (ch - 'A'));
        if (ch >= 'a' && ch <= 'z') trail = uint8_t(0x81 + (ch - 'a'));
        if (trail) {
            out += char(0x82);
            out += char(trail);
        } else {
            out += ch;
        }
    }
    return out;
}

// Counts both halves of the day from 00: 0:05 gives AM00:05, 12:30 gives PM00:30 and 13:05 gives
// PM01:05. The colon is added outside ToFullWidth and stays one byte.
std::string ClockCaptionText(int32_t hour, int32_t minute) {
    char part[16];
    std::snprintf(part, sizeof part, "%s%02d", hour < 12 ? "AM" : "PM", int(hour < 12 ? hour : hour - 12));
    char minutes[16];
    std::snprintf(minutes, sizeof minutes, "%02d", int(minute));
    return ToFullWidth(part) + ":" + ToFullWidth(minutes);
}

// ---- The ticker ----------------------------------------------------------------

int32_t StartTicker(const std::string& text, int32_t cellWidth, int32_t cellHeight, int32_t colorIndex,
                    int32_t specialFont, int32_t speed, int32_t once, int32_t windowWidth) {
    Ticker& t = g_captions.ticker;
    // The place is not a parameter, so it is carried over the reset; LoadTickerState relies on
    // this by setting x and y first.
    const int32_t x = t.x, y = t.y;
    MaskPlane plane = std::move(t.plane);
    t = Ticker();
    t.x = x;
    t.y = y;
    t.plane = std::move(plane);
    const size_t bytes = std::min(text.size(), size_t(kTickerTextSize - 1));
    std::memcpy(t.text, text.data(), bytes);
    t.cellWidth = cellWidth;
    t.cellHeight = cellHeight;
    t.colorIndex = colorIndex;
    t.specialFont = specialFont;
    t.speed = speed;
    t.once = once;
    // The width as given is kept beside the adjusted one, so that loading can put it through the
    // same minimum again.
    t.rawWindowWidth = windowWidth;
    t.windowWidth = windowWidth <= kTickerMinWindow - 1 ? kTickerMinWindow : windowWidth;
    // One cell per byte and a margin at both ends: ten bytes in 20-pixel cells give 204. The
    // product is taken in 64 bits.
    t.stripWidth = int32_t(int64_t(cellWidth) * int64_t(bytes) + 2 * kTickerMargin);
    t.stripHeight = cellHeight + 2 * kTickerMargin;
    if (!SizeStrip(kTickerSlot, t.plane, t.stripWidth, t.stripHeight)) {
        StopTicker();
        return 0;
    }
    t.active = t.dirty = t.entering = 1;
    // At offset 0 the whole strip still lies beyond the window's right edge.
    t.offset = 0;
    return 1;
}

// Frees the strip but leaves the text and place in the record; the next StartTicker keeps the
// place.
void StopTicker() {
    Ticker& t = g_captions.ticker;
    FreeSlotSurface(kTickerSlot);
    t.plane = MaskPlane{};
    t.active = 0;
}

// Also drops a ticker that was still running, so a new one starts with no strip.
void CreateTicker() {
    StopTicker();
    g_tickerCreated = true;
}

void DestroyTicker() {
    StopTicker();
    g_tickerCreated = false;
}

bool TickerExists() { return g_tickerCreated; }

void AdvanceTicker(int32_t steps) {
    Ticker& t = g_captions.ticker;
    if (!t.active) return;
    int64_t offset = int64_t(t.offset) + int64_t(t.speed) * steps;
    // A looping strip shows the same at every period past the entry: the
    // offset stays within one, however long it runs.
    if (!t.once && t.stripWidth > 0 && offset > int64_t(t.windowWidth) + t.stripWidth)
        offset = t.windowWidth + (offset - t.windowWidth) % t.stripWidth;
    t.offset = int32_t(std::min<int64_t>(offset, INT32_MAX));
}

// Returns the AreaBits of the whole window, even while the strip is still coming in, or 0 when no
// ticker is shown.
int32_t DrawTicker(const Rect (&areas)[3]) {
    Ticker& t = g_captions.ticker;
    if (!g_tickerCreated || !t.active || !t.plane) return 0;
    if (t.dirty) {
        ClearStrip(kTickerSlot, t.plane);
        RenderTextString(kTickerSlot, t.colorIndex, kTickerMargin, kTickerMargin, t.cellWidth, t.cellHeight,
                         MessageFaceName(t.specialFont), std::string_view(t.text, strnlen(t.text, kTickerTextSize)),
                         t.plane.plane, nullptr);
        t.dirty = 0;
    }
    const int64_t w = t.windowWidth, s = t.stripWidth, o = t.offset;
    if (t.entering && o >= w) t.entering = 0;
    // By now the single copy has passed the left edge: with a window of 200 and a strip of 150
    // this is at offset 350.
    if (t.once && o >= w + s) {
        StopTicker();
        return 0;
    }
    const Rect window{t.x, t.y, int32_t(std::min<int64_t>(int64_t(t.x) + w, INT32_MAX)), t.y + t.stripHeight};
    // Window column c shows strip column c - (w - o): the strip came in from
    // the right edge and repeats with its width (a once-ticker shows one copy).
    const int64_t first = t.entering ? w - std::min(o, w) : 0;
    for (int64_t c = first; c < w && s > 0;) {
        // With a window of 200 and offset 50, drawing starts at column 150 with strip column 0; at
        // offset 230, window column 0 shows strip column 30.
        int64_t p = c - (w - o);
        // Must come before the modulo, which would start a second copy.
        if (t.once && p >= s) break;
        p %= s;
        if (p < 0) p += s;
        // A piece runs to the strip's end, the window's end or a ramp's edge.
        int64_t end = std::min(w, c + (s - p));
        // Pieces are cut where the ramps begin and end, at columns 32 and 168 of a 200-pixel
        // window, so that each needs only one kind of fading.
        if (c < kTickerRamp) end = std::min<int64_t>(end, kTickerRamp);
        else if (c < w - kTickerRamp) end = std::min(end, w - kTickerRamp);
        // At least one column is taken each time, so the loop always moves on.
        end = std::max(end, c + 1);
        const int32_t width = int32_t(end - c);
        const Rect piece{int32_t(p), 0, int32_t(p) + width, t.stripHeight};
        AlphaPlaneBackup backup;
        if (c < kTickerRamp) {
            // The left ramp rises from 0 at the window's edge through 128 at column 16 to 256 at
            // column 32.
            ScaleAlphaRectGradient(piece, backup, uint16_t(c * 256 / kTickerRamp), t.plane.plane, t.plane.width, 0,
                                   uint16_t(end * 256 / kTickerRamp), t.plane.height);
        } else if (c >= w - kTickerRamp) {
            // The right ramp mirrors it. With the flag at 1 the values are passed the other way
            // round, the piece's right edge first and its left edge last.
            ScaleAlphaRectGradient(piece, backup, uint16_t((w - end) * 256 / kTickerRamp), t.plane.plane,
                                   t.plane.width, 1, uint16_t((w - c) * 256 / kTickerRamp), t.plane.height);
        }
        const Point at{int32_t(std::clamp<int64_t>(t.x + c, -kFarEdge, kFarEdge)), t.y};
        BlendSurfaces(Size{width, t.stripHeight}, Point{piece.left, 0}, slot::kScreenImage, slot::kScreenImage,
                      kTickerSlot, at, at, 0, t.plane.plane, kBlendMask);
        // Restored after each piece, not once a frame, because a repeating strip can show the same
        // columns again further along the window.
        RestoreAlphaRect(backup);
        c = end;
    }
    return AreaBits(window, areas);
}

void SaveTickerState(ByteWriter& out) { WriteRecord(out, g_captions.ticker); }

bool LoadTickerState(ByteReader& in) {
    // Stopped before reading, so a record that cannot be read leaves no old ticker running.
    StopTicker();
    Ticker saved;
    if (!ReadRecord(in, saved)) return false;
    Ticker& t = g_captions.ticker;
    // The place is restored even when the saved ticker was not active, for a later StartTicker to
    // use.
    t.x = std::clamp(saved.x, kTickerMinPlace, kTickerMaxPlace);
    t.y = std::clamp(saved.y, kTickerMinPlace, kTickerMaxPlace);
    if (!saved.active) return true;
    // The ticker starts over from the right edge, as the saved offset is not passed on. The clamps
    // bound the strip's size, which is worked out from the cell size and the text.
    StartTicker(saved.text, std::clamp(saved.cellWidth, 0, kTickerMaxCell),
                std::clamp(saved.cellHeight, 0, kTickerMaxCell), std::clamp(saved.colorIndex, 0, 15),
                saved.specialFont ? 1 : 0, std::clamp(saved.speed, 0, kTickerMaxSpeed), saved.once ? 1 : 0,
                std::clamp(saved.rawWindowWidth, kTickerMinPlace, kTickerMaxPlace));
    return true;
}

}  // namespace hs
