/*
 * Turns the message ring into rows for a BacklogView, either as a padded table of past entries or
 * as the plain lines of the current page. Both builders clear view.lines, bring the ring's count
 * and write index into range, then walk from older entries to the one just before the write index.
 * Rows are made by Line, which applies the length limit. On false, view.lines is left empty.
 */
#include "text/backlog_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "state/keyword_states.h"
#include "state/novel_page.h"
#include "text/keyword_markup.h"
#include "text/message_pipeline.h"

namespace hs {

namespace {

// A full ring leaves out the entry at the write index, its oldest: with 256 slots and a write
// index of 5, the table starts at slot 6.
constexpr int32_t kShownEntriesOfFullRing = kBacklogEntryCount - 1;
constexpr int32_t kMaxTextLines = 4;  // a name line and four lines fill an entry's five
constexpr int32_t kLineBytes = kBacklogLineTextSize - 1;

// Copies at most 58 bytes of `text`, cut on a whole character.
void SetLineText(BacklogLine& l, std::string_view text) {
    // One byte past the limit is let in, so a two-byte character starting at byte 57 is measured
    // whole; 57 + 2 passes 58, and the copy stops before it.
    const int32_t len = int32_t(std::min(text.size(), size_t(kBacklogLineTextSize)));
    int32_t n = 0;
    while (n < len) {
        const int32_t bytes = CharBytesAt(text.data(), len, n);
        if (n + bytes > kLineBytes) break;
        n += bytes;
    }
    std::memcpy(l.text, text.data(), size_t(n));
    l.text[n] = '\0';
}

BacklogLine Line(std::string_view text, int32_t colour, int32_t specialFont, int32_t kind = kBacklogTextLine) {
    BacklogLine l;
    SetLineText(l, text);
    l.colorIndex = colour;
    l.specialFont = specialFont;
    l.kind = kind;
    return l;
}

// Reads no further than the field's size, so a field filled to its end needs no terminator. The
// view points into the entry and must not outlive it.
std::string_view Field(const char* field, size_t size) { return std::string_view(field, strnlen(field, size)); }

// The lines of one entry: a choice list's header and enabled choices, or a
// message's name line and its text lines.
void AppendEntryLines(const BacklogEntry& e, int32_t index, std::vector<BacklogLine>& out) {
    if (e.isChoice) {
        out.push_back(Line("\x81\x7A\x91\x49\x91\xF0\x81\x79", 15, 0));  // "】選択【"
        const int32_t count = std::clamp(e.choiceCount, 0, kBacklogChoiceSlots);
        for (int32_t k = 0; k < count; ++k) {
            if (!e.choiceEnabled[k]) continue;
            const std::string_view choice = Field(e.text + k * kBacklogChoiceTextSize, kBacklogChoiceTextSize);
            // Numbers follow the slot, so disabled choices leave gaps: with only slots 0 and 2
            // enabled the rows read 1. and 3.
            const std::string text = std::to_string(k + 1) + "." + std::string(choice);
            out.push_back(Line(text, k == e.pickedChoice ? 12 : 15, 0));
        }
        return;
    }
    const std::string speaker = e.hasSpeaker ? std::string(Field(e.speaker, kBacklogSpeakerSize)) : std::string();
    // Added even without a speaker, as empty brackets, so the message text starts on the entry's
    // second row.
    out.push_back(Line("\x81\x7A" + speaker + "\x81\x79", 15, e.hasSpeaker ? e.specialFont : 0, kBacklogNameLine));
    const std::string_view text = Field(e.text, kBacklogTextSize);
    const int32_t lines = std::clamp(e.lineCount, 0, kMaxTextLines);
    for (int32_t j = 0; j < lines; ++j) {
        int32_t start = 0, end = 0;
        // A wrapped line that cannot be found still gives a row, empty and placed at the text's
        // end.
        if (!GetWrappedLine(text, j, &start, &end)) start = end = int32_t(text.size());
        BacklogLine l = Line(text.substr(size_t(start), size_t(end - start)), e.hasVoiceA ? 13 : 15, e.specialFont);
        for (int32_t b = 0; b < end - start && b < kLineBytes; ++b) {
            // linkId runs by byte over the whole text, so byte 3 of a row starting at 40 takes
            // linkId[43].
            const int16_t id = e.linkId[start + b];
            l.links[b] = id >= 0 && id < kKeywordCount ? id : int16_t(-1);
        }
        l.entry = index;
        l.line = j;
        l.start = start;
        l.end = end;
        out.push_back(l);
    }
}

}  // namespace

bool BuildBacklogLinesFromRing(const BacklogRing& ring, BacklogView& view) {
    view.lines.clear();
    const int32_t count = std::clamp(ring.count, 0, kBacklogEntryCount);
    const int32_t shown = std::min(count, kShownEntriesOfFullRing);
    if (shown <= 0) return false;
    // The second modulo brings a negative index into range: -3 becomes 253 in a ring of 256.
    const int32_t write = ((ring.writeIndex % kBacklogEntryCount) + kBacklogEntryCount) % kBacklogEntryCount;
    const int32_t oldest = (write - shown + kBacklogEntryCount) % kBacklogEntryCount;
    const int32_t n = kBacklogLinesPerEntry * shown - 1;
    view.lines.reserve(size_t(std::max(n, kBacklogPageLines)));
    // These blanks go in before any entry, which pushes a short table down to the page's end.
    view.lines.resize(size_t(std::max(0, kBacklogPageLines - n)));
    for (int32_t k = 0; k < shown; ++k) {
        if (k > 0) view.lines.emplace_back();
        // Short entries are padded from this mark, so that they take the rows n counted for them.
        const size_t before = view.lines.size();
        const int32_t index = (oldest + k) % kBacklogEntryCount;
        AppendEntryLines(ring.entries[index], index, view.lines);
        while (view.lines.size() < before + kBacklogLinesPerEntry - 1) view.lines.emplace_back();
    }
    return true;
}

bool BuildBacklogLinesFromPage(const BacklogRing& ring, const NovelPage& page, BacklogView& view) {
    view.lines.clear();
    const int32_t count = std::clamp(ring.count, 0, kBacklogEntryCount);
    const int32_t messages = std::clamp(page.messagesOnPage, 0, count);
    const int32_t write = ((ring.writeIndex % kBacklogEntryCount) + kBacklogEntryCount) % kBacklogEntryCount;
    // k counts back from the write index: k = messages is the page's oldest entry, k = 1 its
    // newest.
    for (int32_t k = messages; k > 0; --k) {
        const BacklogEntry& e = ring.entries[(write - k + kBacklogEntryCount) % kBacklogEntryCount];
        if (e.isChoice) continue;
        // The page's own lines: a name line only where the page shows one.
        if (ShowsName(e)) {
            const std::string name = "\x81\x79" + std::string(Field(e.speaker, kBacklogSpeakerSize)) + "\x81\x7A";
            view.lines.push_back(Line(NarrowPunctuation(name, kLineBytes), 15, e.specialFont));
        }
        const std::string_view text = Field(e.text, kBacklogTextSize);
        const int32_t lines = std::clamp(e.lineCount, 0, kMaxTextLines);
        for (int32_t j = 0; j < lines; ++j) {
            int32_t start = 0, end = 0;
            if (!GetWrappedLine(text, j, &start, &end)) break;
            const std::string piece(text.substr(size_t(start), size_t(end - start)));
            view.lines.push_back(Line(NarrowPunctuation(piece, kLineBytes), 15, e.specialFont));
        }
    }
    // Tested before the padding below, which would make an empty page look filled.
    if (view.lines.empty()) return false;
    if (view.lines.size() < size_t(kBacklogPageLines)) view.lines.resize(size_t(kBacklogPageLines));
    return true;
}

int32_t BacklogVoicePart(const BacklogEntry& e, int32_t line) {
    int32_t part = 0;
    const int32_t appended = std::clamp(e.appendedCount, 0, kBacklogMaxAppended);
    for (int32_t n = 1; n <= appended; ++n)
        if (line >= e.appended[n - 1].lineIndex) part = n;
    return part;
}

}  // namespace hs
