/*
 * Breaks message text into lines and packs each byte's place into layout words. BreakMessageLines
 * works in bytes: it cuts at the budget for the message's size, and where a character may not end
 * or start a line, PullBackLineEnd moves the line's tail behind an inserted break while
 * ShiftTextAttributes keeps the per-byte arrays in step. LayoutMixedSizeText works in pixels and
 * gives each byte a size, line, offset and height. The measuring functions after it read those
 * packed words, so the words must be packed before they are called.
 */
#include "text/line_layout.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/settings.h"
#include "platform/string_table.h"
#include "text/control_codes.h"
#include "text/text_render.h"

namespace hs {

namespace {

// Double-byte codes are stored with the lead byte high, the form CodeAt builds; single-byte codes
// have their own tables, so the two kinds are never compared with each other.
constexpr uint16_t kEndForbiddenDouble[] = {0x8169, 0x8175, 0x8177, 0x8173, 0x8179, 0x8167};
constexpr uint16_t kEndForbiddenSingle[] = {0x28, 0xA2};
constexpr uint16_t kStartForbiddenDouble[] = {
    0x8145, 0x816A, 0x8176, 0x8178, 0x8174, 0x817A, 0x8141, 0x8142, 0x815B, 0x8148,
    0x8149, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82E1, 0x82E3, 0x82E5, 0x82C1,
    0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x8168};
constexpr uint16_t kStartForbiddenSingle[] = {0xA5, 0x29, 0xA3, 0xA4, 0xA1, 0xB0, 0x3F, 0x21, 0xA7,
                                              0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

template <size_t N>
bool InTable(const uint16_t (&table)[N], uint16_t code) {
    return std::find(std::begin(table), std::end(table), code) != std::end(table);
}

uint16_t CodeAt(const char* t, int32_t i, int32_t bytes) {
    // The casts stop bytes above 0x7F from being sign-extended: 0x81 followed by 0x75 gives
    // 0x8175.
    return bytes == 2 ? uint16_t(uint8_t(t[i]) << 8 | uint8_t(t[i + 1])) : uint16_t(uint8_t(t[i]));
}


// The starts of the characters of `length` bytes, walked forward: a trail
// byte can look like a single-byte character, so a line is never read
// backwards byte by byte.
int32_t CharStarts(const char* t, int32_t length, int32_t* starts) {
    // The starts array needs room for length entries, since every character may be a single byte.
    int32_t n = 0;
    for (int32_t i = 0; i < length; i += CharBytesAt(t, length, i)) starts[n++] = i;
    return n;
}

// The descent of the message face at a size percent; from the glyph cache's
// metrics for the cached cell, else from the font itself.
int32_t DescentAt(const char* face, int32_t sizePercent) {
    FontMetrics metrics;
    // Without metrics the descent counts as 0.
    if (!GetLayoutMetrics(CellWidthAt(sizePercent), CellHeightAt(sizePercent), face, metrics)) return 0;
    return metrics.descent;
}

}  // namespace

int32_t GetCharsPerLine(int32_t sizePercent) {
    if (sizePercent == 100) return 58;
    const int32_t h = CellHeightAt(sizePercent);
    // The budget shrinks as cells grow: a cell height of 24 gives 58 bytes and 36 gives 38. A
    // height of 0 is replaced by 1 to avoid dividing by zero.
    return 1392 / (h == 0 ? 1 : h);
}

bool IsLineEndForbidden(uint16_t code, bool doubleByte) {
    return doubleByte ? InTable(kEndForbiddenDouble, code) : InTable(kEndForbiddenSingle, code);
}

bool IsLineStartForbidden(uint16_t code, bool doubleByte) {
    return doubleByte ? InTable(kStartForbiddenDouble, code) : InTable(kStartForbiddenSingle, code);
}

// Cuts the tail off a line, writes a break in its place and returns how many bytes were cut, or -1
// with the line untouched if nothing would remain. Mode 0 drops trailing characters that may not
// end a line, and expects the last one to be such a character. Mode 1 drops trailing characters
// that may not start one. The buffer needs a writable byte past the length, for when a single byte
// is cut.
int32_t PullBackLineEnd(char* line, int32_t length, int32_t mode) {
    int32_t starts[kMessageTextSize];
    const int32_t count = CharStarts(line, length, starts);
    int32_t k = count;  // characters kept
    auto forbidden = [&](int32_t c) {
        const int32_t at = starts[c];
        const int32_t bytes = (c + 1 < count ? starts[c + 1] : length) - at;
        const uint16_t code = CodeAt(line, at, bytes);
        return mode == 0 ? IsLineEndForbidden(code, bytes == 2) : IsLineStartForbidden(code, bytes == 2);
    };
    while (k > 0 && forbidden(k - 1)) --k;
    // The character that may not start a line is still in the source after this one. Moving one
    // acceptable character down puts that in front of it.
    if (mode == 1 && k > 0) --k;  // the character before the run goes along
    if (k == 0) return -1;
    const int32_t cut = starts[k];
    // The overwritten bytes are not lost: the caller steps back in its source and copies them into
    // the next line.
    line[cut] = '\\';
    line[cut + 1] = 'n';
    return length - cut;
}

void ShiftTextAttributes(MessageState& m, int32_t sourcePos, int32_t moved, int32_t inserted) {
    // The arrays follow the output text, which is ahead of the source by the breaks already
    // inserted: source position 58 with 2 bytes moved and 4 inserted gives 60.
    const int32_t at = sourcePos - moved + inserted;
    if (at < 0 || at >= kMessageTextSize) return;
    // Only entries that still fit after the shift are moved; the last two fall off the end.
    const size_t n = size_t(kMessageTextSize - at - 2 > 0 ? kMessageTextSize - at - 2 : 0);
    std::memmove(m.colorIndex + at + 2, m.colorIndex + at, n * sizeof m.colorIndex[0]);
    std::memmove(m.waitValue + at + 2, m.waitValue + at, n * sizeof m.waitValue[0]);
    std::memmove(m.appearValue + at + 2, m.appearValue + at, n * sizeof m.appearValue[0]);
    std::memmove(m.layoutWord + at + 2, m.layoutWord + at, n * sizeof m.layoutWord[0]);
    std::memmove(m.linkId + at + 2, m.linkId + at, n * sizeof m.linkId[0]);
    for (int32_t k = at; k < at + 2 && k < kMessageTextSize; ++k) {
        m.colorIndex[k] = 0;
        m.waitValue[k] = 0;
        m.appearValue[k] = 0;
        m.layoutWord[k] = 0;
        // The break's own bytes carry no link.
        m.linkId[k] = -1;
    }
    for (int32_t r = 0; r < std::clamp(m.rubyCount, 0, kMaxRubyRecords); ++r)
        if (m.ruby[r].startByte >= at) m.ruby[r].startByte += 2;
}

// Returns 1 when done, or 0 with the message restored if a rule would leave a line with nothing on
// it. A line that ends by length and offends no rule gets no break; its text simply runs on.
int32_t BreakMessageLines(MessageState& m) {
    const int32_t budget = GetCharsPerLine(m.sizePercent);
    const int32_t len = MessageTextLength(m);
    char src[kMessageTextSize];
    std::memcpy(src, m.text, sizeof src);
    // The pass either completes or leaves the message as it found it.
    auto before = std::make_unique<MessageState>(m);
    char out[kMessageTextSize + 2] = {};
    int32_t o = 0;
    int32_t inserted = 0;
    int32_t pos = 0;
    auto fail = [&] {
        // Breaks made earlier in the pass have already shifted the attribute arrays, so the whole
        // message is put back.
        m = *before;
        return 0;
    };
    while (pos < len) {
        // The segment up to the next line break, walked by characters.
        int32_t end = pos;
        while (end < len && !IsLineBreakAt(src, len, end)) end += CharBytesAt(src, len, end);
        const bool atBreak = end < len;
        int32_t segment = end - pos;
        // Set when a double-byte character did not fit and the line ended a byte short, such as 57
        // of 58. The line rules must still apply there, though the segment is below the budget.
        bool forced = false;
        bool endedAtBreak = false;
        const int32_t lineStart = o;
        if (segment > budget) {
            int32_t cut = pos;
            while (cut + CharBytesAt(src, len, cut) <= pos + budget) cut += CharBytesAt(src, len, cut);
            if (cut < pos + budget) forced = true;  // a pair straddled the budget: its lead byte goes
            // Takes at least one character, so the pass advances even when the budget is narrower
            // than that character.
            if (cut == pos) cut = pos + CharBytesAt(src, len, pos);
            segment = cut - pos;
            std::memcpy(out + o, src + pos, size_t(segment));
            o += segment;
            pos += segment;
        } else {
            std::memcpy(out + o, src + pos, size_t(segment));
            o += segment;
            pos += segment;
            if (atBreak) {
                out[o++] = '\\';
                out[o++] = 'n';
                pos += 2;
                endedAtBreak = true;
            }
        }
        // The rules apply where a line ends by its length, not at a break.
        // A break that would take the text past its field is not made.
        if (endedAtBreak || !(segment >= budget || forced) || len + inserted + 2 > kMessageTextSize - 1) continue;
        int32_t starts[kMessageTextSize];
        const int32_t chars = CharStarts(out + lineStart, segment, starts);
        if (chars == 0) continue;
        const int32_t lastAt = lineStart + starts[chars - 1];
        const int32_t lastBytes = o - lastAt;
        // Moves the line's end on to the next line behind an inserted break.
        auto pullBack = [&](int32_t mode) {
            const int32_t moved = PullBackLineEnd(out + lineStart, segment, mode);
            if (moved < 0) return false;
            // Must run before the counters change, because it subtracts the moved bytes itself and
            // expects only the earlier breaks in inserted.
            ShiftTextAttributes(m, pos, moved, inserted);
            inserted += 2;
            pos -= moved;
            // For a first line of 58 bytes with 2 moved, o stays 58 (56 of text and the break)
            // while pos returns to 56, so the next line begins with the moved bytes.
            o = o - moved + 2;
            return true;
        };
        if (IsLineEndForbidden(CodeAt(out, lastAt, lastBytes), lastBytes == 2)) {
            if (!pullBack(0)) return fail();
        } else if (pos < len) {
            // The character that would start the next line is still in the source only; at the end
            // of the text there is none to check.
            const int32_t nextBytes = CharBytesAt(src, len, pos);
            if (IsLineStartForbidden(CodeAt(src, pos, nextBytes), nextBytes == 2) && !pullBack(1)) return fail();
        }
    }
    o = std::min(o, kMessageTextSize - 1);
    std::memcpy(m.text, out, size_t(o));
    // Zeroing the rest removes leftovers and keeps the text terminated, as o is at most one below
    // the field's size.
    std::memset(m.text + o, 0, size_t(kMessageTextSize - o));
    return 1;
}

// On entry the low nine bits of each layout word hold a size percent; a line's words are packed
// once its end, and so its tallest size, is known.
void LayoutMixedSizeText(MessageState& m) {
    const char* t = m.text;
    const int32_t len = MessageTextLength(m);
    const char* face = MessageFaceName(m.specialFont);
    int32_t lineStart = 0;
    int32_t width = 0;
    int32_t largest = 0;
    int32_t line = 0;
    auto closeLine = [&](int32_t end) {
        const int32_t height = CellHeightAt(largest);
        const int32_t lineDescent = DescentAt(face, largest);
        for (int32_t i = lineStart; i < end; ++i) {
            const int32_t s = int32_t(m.layoutWord[i] & 0x1FF);
            const int32_t h = CellHeightAt(s);
            int32_t offset = height - h;
            // Aligns baselines, not cell bottoms. In a 24-pixel line with descent 4, a 12-pixel
            // cell with descent 2 gets 12 + 2 - 4 = 10, so both baselines lie at 20.
            if (s != largest) offset = height - h + DescentAt(face, s) - lineDescent;
            m.layoutWord[i] = PackLayoutWord(s, line, offset, height);
        }
        // Lines past the limit all share the last line number.
        line = std::min(line + 1, kMaxLayoutLine);
        lineStart = end;
        width = 0;
        largest = 0;
    };
    int32_t i = 0;
    while (i < len) {
        if (IsLineBreakAt(t, len, i)) {
            // A break right after a line that filled the width, or after another break, closes
            // nothing and does not raise the line number.
            if (i > lineStart) closeLine(i);
            // A break belongs to the line it opens.
            m.layoutWord[i] = m.layoutWord[i + 1] = PackLayoutWord(0, line, 0, 0);
            i += 2;
            lineStart = i;
            width = 0;
            largest = 0;
            continue;
        }
        const int32_t bytes = CharBytesAt(t, len, i);
        const int32_t size = int32_t(m.layoutWord[i + bytes - 1] & 0x1FF);
        const int32_t charWidth = CellWidthAt(size) * bytes;
        width += charWidth;
        largest = std::max(largest, size);
        const bool last = i + bytes >= len;
        if (width >= kLineWidthPixels || last) {
            if (width == kLineWidthPixels || last) {
                closeLine(i + bytes);
            } else {
                if (i == lineStart) return;  // one character wider than a line
                largest = 0;
                // The character that did not fit is left out, so a large one does not raise the
                // line it leaves; its own size opens the next line.
                for (int32_t k = lineStart; k < i; ++k) largest = std::max(largest, int32_t(m.layoutWord[k] & 0x1FF));
                closeLine(i);
                width = charWidth;
                largest = size;
                if (last) closeLine(i + bytes);
            }
        }
        i += bytes;
    }
}

LineMeasure MeasureTextLine(const char* text, int32_t length, int32_t line, const uint32_t* words) {
    (void)text;
    LineMeasure r;
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t w = words[i];
        if (LayoutLine(w) != line) {
            // A line's bytes are taken to lie together, so the first byte of another line ends the
            // scan.
            if (r.bytes > 0) break;
            continue;
        }
        ++r.bytes;
        const int32_t s = LayoutSize(w);
        // Size 0 marks the bytes of a break: they count in bytes but add no width or height.
        if (s == 0) continue;
        r.width += CellWidthAt(s);
        r.height = std::max(r.height, LayoutHeight(w));
    }
    return r;
}

int32_t GetLineOffsetX(const char* text, int32_t length, int32_t line, int32_t n, const uint32_t* words) {
    (void)text;
    int32_t x = 0;
    for (int32_t i = 0; i < length && n > 0; ++i) {
        const uint32_t w = words[i];
        // The count n runs over bytes that have a size, so a double-byte character uses two and
        // break bytes none.
        if (LayoutLine(w) != line || LayoutSize(w) == 0) continue;
        x += CellWidthAt(LayoutSize(w));
        --n;
    }
    return x;
}

int32_t GetLineX(int32_t align, int32_t width) {
    int32_t x = 18;
    if (align == kAlignCentre) x = 366 - width / 2;
    else if (align == kAlignRight) x = 714 - width;
    return std::max(x, 18);
}

int32_t GetLineYOffset(const MessageState& m, int32_t line) {
    const int32_t len = MessageTextLength(m);
    int32_t y = 0;
    // Each line above adds its height and the gap; one with no sized bytes adds the gap alone.
    for (int32_t k = 0; k < line; ++k) y += MeasureTextLine(m.text, len, k, m.layoutWord).height + kLineGap;
    return y;
}

}  // namespace hs
