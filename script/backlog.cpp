/*
 * Records messages, their voices, appended text and decided choices in a ring of fixed size. The
 * entry at writeIndex is the one being built: voices are noted in it first, then a message or
 * choice fills it and moves the index on, so a voice must be noted before its commit. Appended
 * text goes back into a message already committed. Texts come from the message state and the
 * choice menu, and counting the shown lines also writes their lengths back to the message.
 */
#include "script/backlog.h"

#include <algorithm>
#include <cstring>

#include "host/cp932.h"
#include "script/choice_menu.h"
#include "state/message_transitions.h"
#include "state/screen_modes.h"
#include "text/message_pipeline.h"
#include "state/novel_page.h"

namespace hs {

namespace {

constexpr int32_t kPieceLimit = 59;    // a piece shorter than this is one line
constexpr int32_t kLineBytes = 58;     // a longer piece is cut into lines of this
constexpr int32_t kCountedLineCap = 4; // lines counted while the text shows something

// Adding the entry count first keeps the remainder from going negative: index 0 leads to the last
// entry.
int32_t Previous(int32_t index) { return (index + kBacklogEntryCount - 1) % kBacklogEntryCount; }

// A zero-terminated copy cut to fit the field.
void CopyText(char* dest, int32_t destSize, const char* src, int32_t srcSize) {
    // The source may fill its field without a terminator, so the search for its end stops at
    // srcSize.
    CopyCp932Field(dest, size_t(destSize), std::string_view(src, strnlen(src, size_t(srcSize))));
}

void CopyVoiceName(char* dest, const char* name) {
    // The field is cleared whole and its last byte never written, so the name stays terminated; a
    // null name leaves it empty.
    std::memset(dest, 0, kBacklogVoiceNameSize);
    if (name) std::memcpy(dest, name, strnlen(name, kBacklogVoiceNameSize - 1));
}

void Advance(BacklogRing& ring) {
    ring.writeIndex = (ring.writeIndex + 1) % kBacklogEntryCount;
    // Once the ring is full the count stays, and the next entry to be written is the oldest one.
    if (ring.count < kBacklogEntryCount) ++ring.count;
}

// The processed text of the message on screen with its attributes, line
// count, ruby, alignment and links: what both a commit and an append copy.
void CopyMessageText(BacklogEntry& e) {
    const MessageState& m = g_messageState;
    CopyText(e.text, kBacklogTextSize, m.text, kMessageTextSize);
    // The length is that of the copy, which may have been cut. Colours and layout words run per
    // byte of text, so this keeps them in step with it.
    const int32_t n = int32_t(std::strlen(e.text));
    std::memcpy(e.colorIndex, m.colorIndex, size_t(n));
    std::memcpy(e.layoutWord, m.layoutWord, size_t(n) * sizeof(uint32_t));
    e.lineCount = CountShownMessageLines();
    e.rubyCount = std::clamp(m.rubyCount, 0, kMaxRubyRecords);
    std::copy(std::begin(m.ruby), std::end(m.ruby), std::begin(e.ruby));
    std::copy(std::begin(m.lineAlign), std::end(m.lineAlign), std::begin(e.lineAlign));
    std::copy(std::begin(m.linkId), std::end(m.linkId), std::begin(e.linkId));
}

void CommitMessage(BacklogRing& ring) {
    const MessageState& m = g_messageState;
    // The voice fields are not touched here: they hold what was noted for this message before the
    // commit.
    BacklogEntry& e = ring.entries[ring.writeIndex];
    e.endsPage = m.pageFadeRequest;
    e.specialFont = m.specialFont;
    e.isChoice = 0;
    e.hasSpeaker = m.hasSpeaker ? 1 : 0;
    // Without a speaker the name and its colour keep what the reused entry held, so a reader must
    // go by hasSpeaker.
    if (m.hasSpeaker) {
        e.nameColor = m.nameColor;
        CopyText(e.speaker, kBacklogSpeakerSize, m.speaker, kMessageTextSize);
    }
    e.sizePercent = m.sizePercent;
    e.textColor = m.textColor;
    CopyMessageText(e);
    e.appendedCount = 0;
    e.novelLine = g_novelPage.linesUsed;
    Advance(ring);
}

void CommitChoice(BacklogRing& ring, int32_t picked) {
    const ChoiceMenuState& menu = g_choiceMenu;
    BacklogEntry& e = ring.entries[ring.writeIndex];
    const int32_t count = std::clamp(menu.count, 0, kChoiceEntryCount);
    e.isChoice = 1;
    e.pickedChoice = picked;
    // Each choice counts as one line.
    e.choiceCount = e.lineCount = count;
    for (int32_t i = 0; i < count; ++i) {
        e.choiceEnabled[i] = menu.entries[i].enabled;
        // The choices share the entry's text field in slots of equal size; choice i starts at i
        // times kBacklogChoiceTextSize.
        CopyText(e.text + kBacklogChoiceTextSize * i, kBacklogChoiceTextSize, menu.entries[i].text,
                 kChoiceTextSize);
    }
    Advance(ring);
    ring.entries[ring.writeIndex].appendedCount = 0;
}

void AppendToMessage(BacklogRing& ring, bool afterVoice) {
    const MessageState& m = g_messageState;
    // The last commit lies one before writeIndex. One choice list decided since is stepped over:
    // after a message and a choice, the append still finds the message.
    int32_t target = Previous(ring.writeIndex);
    if (ring.entries[target].isChoice) target = Previous(target);
    BacklogEntry& e = ring.entries[target];
    // With all parts used the append is dropped whole, before the entry's text is touched.
    if (e.appendedCount >= kBacklogMaxAppended || e.appendedCount < 0) return;
    // The entry's text is replaced by the whole text on screen, not extended. The part only
    // records where the addition begins and its voice.
    CopyMessageText(e);
    AppendedPart& part = e.appended[e.appendedCount];
    BacklogEntry& next = ring.entries[ring.writeIndex];
    if (afterVoice) {
        // The voice noted for the message to come belongs to the appended part.
        part.hasVoice = 1;
        part.pan = next.voiceAPan;
        part.reverb = next.voiceAReverb;
        std::memcpy(part.name, next.voiceAName, sizeof part.name);
        part.hasVoiceB = next.hasVoiceB;
        part.voiceBPan = next.voiceBPan;
        part.voiceBReverb = next.voiceBReverb;
        std::memcpy(part.voiceBName, next.voiceBName, sizeof part.voiceBName);
        part.voiceBKind = next.voiceBKind;
        // The voice now belongs to the part; with the flag still up the next message would carry
        // it too.
        next.hasVoiceA = 0;
    } else {
        part.hasVoice = 0;
    }
    // The part begins on the line the reveal stands on.
    part.lineIndex = IsNovelMode() ? RevealLine(m) : m.lineIndex;
    ++e.appendedCount;
}

void ClearVoiceB(BacklogEntry& e) {
    e.hasVoiceB = 0;
    e.voiceBPan = 0;
    e.voiceBReverb = 0;
    std::memset(e.voiceBName, 0, sizeof e.voiceBName);
    e.voiceBKind = 0;
}

}  // namespace

void RecordBacklog(int32_t kind, const char* name, int32_t value, int32_t pan, int32_t reverb) {
    BacklogRing& ring = g_backlog;
    BacklogEntry& e = ring.entries[ring.writeIndex];
    switch (kind) {
        case kBacklogVoiceA:
            // A voice in slot A starts the entry's voices afresh, so A must be noted before B: a B
            // noted first is erased here.
            ClearVoiceB(e);
            e.hasVoiceA = 1;
            e.voiceAKind = value != 0 ? 1 : 0;
            e.voiceAPan = pan;
            e.voiceAReverb = reverb;
            CopyVoiceName(e.voiceAName, name);
            break;
        case kBacklogVoiceB:
            e.hasVoiceB = 1;
            e.voiceBKind = value != 0 ? 1 : 0;
            e.voiceBPan = pan;
            e.voiceBReverb = reverb;
            CopyVoiceName(e.voiceBName, name);
            break;
        case kBacklogMessage: CommitMessage(ring); break;
        case kBacklogChoice: CommitChoice(ring, value); break;
        case kBacklogAppend: AppendToMessage(ring, value != 0); break;
        default: break;
    }
}

void RecordBacklogVoice(int32_t voiceSlot, const char* name, int32_t voiceKind, int32_t pan, int32_t reverb) {
    // Any slot other than 0 counts as B.
    RecordBacklog(voiceSlot == 0 ? kBacklogVoiceA : kBacklogVoiceB, name, voiceKind, pan, reverb);
}

void ClearBacklogVoiceA() { g_backlog.entries[g_backlog.writeIndex].hasVoiceA = 0; }

int32_t CountMessageLines(std::string_view text, int32_t* lineBytes) {
    const char* t = text.data();
    const int32_t length = int32_t(text.size());
    int32_t lines = 0;
    int32_t pos = 0;
    while (pos < length) {
        // The piece up to the next line code, found at character starts only.
        int32_t end = pos;
        while (end < length && !IsLineBreakAt(t, length, end)) end += CharBytesAt(t, length, end);
        end = std::min(end, length);
        // The line code takes two bytes, skipped by `next`. A code at the very end adds no empty
        // line, while two codes in a row give a line of length 0.
        int32_t lineLength = end - pos;
        int32_t next = end < length ? end + 2 : end;
        // One line is cut per pass: 130 single-byte characters give 58, 58 and 14. At least one
        // byte always remains after a cut, so the last rest is what steps over the line code.
        if (lineLength >= kPieceLimit) {
            int32_t i = pos;
            while (i < end) {
                const int32_t n = CharBytesAt(t, length, i);
                if (i - pos + n > kLineBytes) break;
                i += n;
            }
            lineLength = i - pos;
            next = i;
        }
        // Lines after the fourth are counted without a length, and slots of lines not reached keep
        // the caller's values.
        if (lineBytes && lines < 4) lineBytes[lines] = lineLength;
        ++lines;
        pos = next;
    }
    // The cap goes by the message state, not by the text passed in.
    if (!g_messageState.noVisibleText) lines = std::min(lines, kCountedLineCap);
    return lines;
}

int32_t CountShownMessageLines() {
    const MessageState& m = g_messageState;
    int32_t lengths[4];
    // The lengths start from the stored ones, so lines the count does not reach keep theirs.
    std::copy(std::begin(m.lineBytes), std::end(m.lineBytes), lengths);
    const int32_t lines = CountMessageLines(std::string_view(m.text, size_t(MessageTextLength(m))), lengths);
    KeepLineLengths(lengths);
    return lines;
}

void OpenBacklogIfAny() {
    if (g_backlog.count >= 1 && !g_backlog.screenOpen) RequestBacklogScreen(0);
}

}  // namespace hs
