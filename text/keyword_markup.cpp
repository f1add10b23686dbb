/*
 * Prepares dictionary text for display in three independent steps: narrowing punctuation, parsing
 * markup, and cutting lines. The parser emits text, colours and link ids of equal length, and
 * writes line breaks as the backslash and n pair that GetWrappedLine looks for. Parsing also marks
 * linked keywords as met, so it is not free of side effects.
 */
#include "text/keyword_markup.h"

#include <algorithm>
#include <cstring>

#include "state/keyword_states.h"
#include "text/control_codes.h"
#include "text/message_pipeline.h"

namespace hs {

namespace {

// The half-width form of a full-width character; empty when it has none.
std::string_view NarrowForm(uint8_t lead, uint8_t trail) {
    if (lead == 0x81) {
        switch (trail) {
        case 0x41: return "\xA4";
        case 0x42: return "\xA1";
        case 0x44: return ".";
        case 0x45: return "\xA5";
        case 0x49: return "!";
        case 0x69: return "(";
        case 0x6A: return ")";
        case 0x75: return "\xA2";
        case 0x76: return "\xA3";
        default: break;
        }
    } else if (lead == 0x87) {
        if (trail == 0x49) return "   ";
        if (trail == 0x53) return " ";
    }
    return {};
}

}  // namespace

std::string NarrowPunctuation(std::string_view text, size_t limit) {
    std::string out;
    // The cap keeps index arithmetic such as i + 2 within int32_t.
    const int32_t len = int32_t(std::min(text.size(), size_t(INT32_MAX / 2)));
    int32_t i = 0;
    while (i < len) {
        std::string_view piece;
        int32_t used = 1;
        // Pairs are tested before control codes, because the second byte of a CP932 character can
        // equal a backslash and would otherwise seem to start a code.
        if (IsPairAt(text.data(), len, i)) {
            used = 2;
            piece = NarrowForm(uint8_t(text[size_t(i)]), uint8_t(text[size_t(i) + 1]));
            if (piece.empty()) piece = text.substr(size_t(i), 2);
        } else if (const int32_t code = GetControlCodeLength(text.substr(size_t(i))); code > 0) {
            used = code;
            piece = text.substr(size_t(i), size_t(code));
        } else {
            piece = text.substr(size_t(i), 1);
        }
        // Stops instead of skipping, so the result is always a narrowed prefix of the source: with
        // one byte left, a double-byte character ends the output even if a single byte follows.
        if (out.size() + piece.size() > limit) break;
        out.append(piece);
        i += used;
    }
    return out;
}

void NarrowPunctuationInPlace(char* text, size_t capacity) {
    if (!text || capacity == 0) return;
    // The result is built in a separate string, so text that grows cannot overwrite input not yet
    // read; one byte is reserved for the terminator.
    const std::string narrowed = NarrowPunctuation(std::string_view(text, strnlen(text, capacity)), capacity - 1);
    std::copy(narrowed.begin(), narrowed.end(), text);
    text[narrowed.size()] = '\0';
}

KeywordPageText ParseKeywordMarkup(std::string_view source) {
    KeywordPageText page;
    source = source.substr(0, std::min(source.size(), kKeywordPageBytes));
    const int32_t len = int32_t(source.size());
    int32_t colour = 15;
    int16_t link = -1;
    // The only place that appends, which keeps the three outputs the same length, with one colour
    // and one link id per byte.
    auto keep = [&](std::string_view bytes) {
        page.text.append(bytes);
        page.colors.insert(page.colors.end(), bytes.size(), uint8_t(colour));
        page.links.insert(page.links.end(), bytes.size(), link);
    };
    int32_t i = 0;
    while (i < len) {
        if (IsPairAt(source.data(), len, i)) {
            keep(source.substr(size_t(i), 2));
            i += 2;
            continue;
        }
        const ControlCodeMatch m = MatchControlCode(source.substr(size_t(i)));
        const bool full = !m.argument.empty();
        switch (m.code) {
        case kCodeLineBreak:
        case kCodeNewLine:
            // Both break codes become the same two characters, and these carry the current colour
            // and link like other text.
            keep("\\n");
            break;
        case kCodeColor:
            if (full) {
                const int32_t c = FindTextColorCode(m.argument);
                // An unknown colour code leaves the current colour in force.
                if (c >= 0) colour = c;
            }
            break;
        case kCodeLinkStart:
            // Cleared before the number is checked, so a bad link code ends the previous link
            // instead of extending it.
            link = -1;
            if (full) {
                const int32_t id = ParseCodeNumber(m.argument);
                if (id >= 0 && id < kKeywordCount) {
                    link = int16_t(id);
                    MarkKeywordMet(id);
                }
            }
            break;
        case kCodeLinkEnd:
            link = -1;
            break;
        case kCodeSizePercent:
        case -1:
            // A "%" that starts no code, or no code at all: one byte of text.
            keep(source.substr(size_t(i), 1));
            // Advances by hand and skips the shared step below, so the loop moves on even when no
            // code matched.
            i += 1;
            continue;
        default:
            break;  // every other code and its argument go
        }
        i += m.length;
    }
    return page;
}

bool GetWrappedLine(std::string_view text, int32_t k, int32_t* start, int32_t* end) {
    const int32_t len = int32_t(std::min(text.size(), size_t(INT32_MAX / 2)));
    int32_t pos = 0;
    for (int32_t line = 0;; ++line) {
        // A break at the very end of the text opens no further line: text of one letter and a
        // break has one line.
        if (pos >= len) return false;
        int32_t q = pos;
        bool broke = false;
        while (q < len) {
            // Tested before the width, so 58 bytes followed by a break make one line, with no
            // empty line after it.
            if (IsLineBreakAt(text.data(), len, q)) {
                broke = true;
                break;
            }
            const int32_t bytes = CharBytesAt(text.data(), len, q);
            // With 57 bytes taken, a double-byte character would make 59 and so starts the next
            // line.
            if (q - pos + bytes > kWrappedLineBytes) break;
            q += bytes;
        }
        if (line == k) {
            *start = pos;
            *end = q;
            return true;
        }
        pos = broke ? q + 2 : q;
    }
}

int32_t CountWrappedLines(std::string_view text) {
    // Each call walks from the start of the text again, so the cost grows with the square of the
    // line count.
    int32_t n = 0, s = 0, e = 0;
    while (GetWrappedLine(text, n, &s, &e)) ++n;
    return n;
}

}  // namespace hs
