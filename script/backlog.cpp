#include "script/backlog.h"

#include <algorithm>
#include <cstring>

#include "host/cp932.h"
#include "script/choice_menu.h"
#include "script/pending_steps.h"
#include "text/message_pipeline.h"
#include "state/novel_page.h"

namespace hs {

BacklogRing g_backlog;

void BacklogRing::Reset() {
    screenOpen = 0;
    count = 0;
    writeIndex = 0;
    std::memset(static_cast<void*>(entries), 0, sizeof entries);
}

namespace {

constexpr int32_t kPieceLimit = 59;    // a piece shorter than this is one line
constexpr int32_t kLineBytes = 58;     // a longer piece is cut into lines of this
constexpr int32_t kCountedLineCap = 4; // lines counted while the text shows something

int32_t Previous(int32_t index) { return (index + kBacklogEntryCount - 1) % kBacklogEntryCount; }

// A zero-terminated copy cut to fit the field.
void CopyText(char* dest, int32_t destSize, const char* src, int32_t srcSize) {
    CopyCp932Field(dest, size_t(destSize), std::string_view(src, strnlen(src, size_t(srcSize))));
}

void CopyVoiceName(char* dest, const char* name) {
    std::memset(dest, 0, kBacklogVoiceNameSize);
    if (name) std::memcpy(dest, name, strnlen(name, kBacklogVoiceNameSize - 1));
}

void Advance(BacklogRing& ring) {
    ring.writeIndex = (ring.writeIndex + 1) % kBacklogEntryCount;
    if (ring.count < kBacklogEntryCount) ++ring.count;
}

// The processed text of the message with its attributes, line count, ruby,
// alignment and links: what both a commit and an append copy.
void CopyMessageText(BacklogEntry& e, MessageState& m) {
    CopyText(e.text, kBacklogTextSize, m.text, kMessageTextSize);
    const int32_t n = int32_t(std::strlen(e.text));
    std::memcpy(e.colorIndex, m.colorIndex, size_t(n));
    std::memcpy(e.layoutWord, m.layoutWord, size_t(n) * sizeof(uint32_t));
    e.lineCount = CountMessageLines(std::string_view(m.text, size_t(MessageTextLength(m))), m.lineBytes);
    e.rubyCount = std::clamp(m.rubyCount, 0, kMaxRubyRecords);
    std::copy(std::begin(m.ruby), std::end(m.ruby), std::begin(e.ruby));
    std::copy(std::begin(m.lineAlign), std::end(m.lineAlign), std::begin(e.lineAlign));
    std::copy(std::begin(m.linkId), std::end(m.linkId), std::begin(e.linkId));
}

void CommitMessage(BacklogRing& ring, MessageState& m) {
    BacklogEntry& e = ring.entries[ring.writeIndex];
    e.endsPage = m.pageFadeRequest;
    e.specialFont = m.specialFont;
    e.isChoice = 0;
    e.hasSpeaker = m.hasSpeaker ? 1 : 0;
    if (m.hasSpeaker) {
        e.nameColor = m.nameColor;
        CopyText(e.speaker, kBacklogSpeakerSize, m.speaker, kMessageTextSize);
    }
    e.sizePercent = m.sizePercent;
    e.textColor = m.textColor;
    CopyMessageText(e, m);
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
    e.choiceCount = e.lineCount = count;
    for (int32_t i = 0; i < count; ++i) {
        e.choiceEnabled[i] = menu.entries[i].enabled;
        CopyText(e.text + kBacklogChoiceTextSize * i, kBacklogChoiceTextSize, menu.entries[i].text,
                 kChoiceTextSize);
    }
    Advance(ring);
    ring.entries[ring.writeIndex].appendedCount = 0;
}

void AppendToMessage(BacklogRing& ring, MessageState& m, bool afterVoice) {
    int32_t target = Previous(ring.writeIndex);
    if (ring.entries[target].isChoice) target = Previous(target);
    BacklogEntry& e = ring.entries[target];
    if (e.appendedCount >= kBacklogMaxAppended || e.appendedCount < 0) return;
    CopyMessageText(e, m);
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
        next.hasVoiceA = 0;
    } else {
        part.hasVoice = 0;
    }
    part.lineIndex = m.lineIndex;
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
        case kBacklogMessage: CommitMessage(ring, g_messageState); break;
        case kBacklogChoice: CommitChoice(ring, value); break;
        case kBacklogAppend: AppendToMessage(ring, g_messageState, value != 0); break;
        default: break;
    }
}

void RecordBacklogVoice(int32_t voiceSlot, const char* name, int32_t voiceKind, int32_t pan, int32_t reverb) {
    RecordBacklog(voiceSlot == 0 ? kBacklogVoiceA : kBacklogVoiceB, name, voiceKind, pan, reverb);
}

void ClearBacklogVoiceA() { g_backlog.entries[g_backlog.writeIndex].hasVoiceA = 0; }

int32_t CountMessageLines(std::string_view text, int32_t* lineBytes) {
    const char* t = text.data();
    const int32_t length = int32_t(text.size());
    auto lineCodeAt = [&](int32_t i) { return i + 1 < length && t[i] == '\\' && t[i + 1] == 'n'; };
    int32_t lines = 0;
    int32_t pos = 0;
    while (pos < length) {
        // The piece up to the next line code, found at character starts only.
        int32_t end = pos;
        while (end < length && !lineCodeAt(end)) end += CharBytesAt(t, length, end);
        end = std::min(end, length);
        int32_t lineLength = end - pos;
        int32_t next = end < length ? end + 2 : end;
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
        if (lineBytes && lines < 4) lineBytes[lines] = lineLength;
        ++lines;
        pos = next;
    }
    if (!g_messageState.noVisibleText) lines = std::min(lines, kCountedLineCap);
    return lines;
}

bool BacklogHasEntries() { return g_backlog.count > 0; }

const BacklogEntry* NewestBacklogEntry() {
    if (g_backlog.count <= 0) return nullptr;
    return &g_backlog.entries[Previous(g_backlog.writeIndex)];
}

bool BacklogNewestEndsPage() {
    const BacklogEntry* e = NewestBacklogEntry();
    return e && e->endsPage;
}

void OpenBacklogIfAny() {
    if (g_backlog.count >= 1 && !g_backlog.screenOpen) pending::OpenBacklogScreen(0);
}

namespace {

void WriteAppendedPart(const AppendedPart& p, ByteWriter& w) {
    w.i32(p.lineIndex);
    w.i32(p.hasVoice);
    w.i32(p.pan);
    w.i32(p.reverb);
    w.bytes(p.name, sizeof p.name);
    w.i32(p.hasVoiceB);
    w.i32(p.voiceBPan);
    w.i32(p.voiceBReverb);
    w.bytes(p.voiceBName, sizeof p.voiceBName);
    w.i32(p.voiceBKind);
}

void ReadAppendedPart(ByteReader& r, AppendedPart& p) {
    p.lineIndex = r.i32();
    p.hasVoice = r.i32();
    p.pan = r.i32();
    p.reverb = r.i32();
    r.bytes(p.name, sizeof p.name);
    p.hasVoiceB = r.i32();
    p.voiceBPan = r.i32();
    p.voiceBReverb = r.i32();
    r.bytes(p.voiceBName, sizeof p.voiceBName);
    p.voiceBKind = r.i32();
}

void WriteEntry(const BacklogEntry& e, ByteWriter& w) {
    w.i32(e.lineCount);
    w.i32(e.novelLine);
    w.i32(e.hasSpeaker);
    w.i32(e.hasVoiceA);
    w.i32(e.voiceAPan);
    w.i32(e.voiceAReverb);
    w.bytes(e.voiceAName, sizeof e.voiceAName);
    w.i32(e.isChoice);
    w.i32(e.voiceAKind);
    w.i32(e.hasVoiceB);
    w.i32(e.voiceBPan);
    w.i32(e.voiceBReverb);
    w.bytes(e.voiceBName, sizeof e.voiceBName);
    w.i32(e.voiceBKind);
    w.i32(e.endsPage);
    w.i32(e.specialFont);
    w.i32(e.choiceCount);
    w.i32(e.pickedChoice);
    for (int32_t v : e.choiceEnabled) w.i32(v);
    w.i32(e.sizePercent);
    w.i32(e.nameColor);
    w.i32(e.textColor);
    w.i32(e.appendedCount);
    for (const AppendedPart& p : e.appended) WriteAppendedPart(p, w);
    for (int32_t v : e.lineAlign) w.i32(v);
    w.bytes(e.colorIndex, sizeof e.colorIndex);
    w.bytes(e.speaker, sizeof e.speaker);
    for (int16_t v : e.linkId) w.i16(v);
    for (uint32_t v : e.layoutWord) w.u32(v);
    w.i32(e.rubyCount);
    for (const RubyRecord& r : e.ruby) WriteRubyRecord(r, w);
    w.bytes(e.text, sizeof e.text);
}

void ReadEntry(ByteReader& r, BacklogEntry& e) {
    e.lineCount = r.i32();
    e.novelLine = r.i32();
    e.hasSpeaker = r.i32();
    e.hasVoiceA = r.i32();
    e.voiceAPan = r.i32();
    e.voiceAReverb = r.i32();
    r.bytes(e.voiceAName, sizeof e.voiceAName);
    e.isChoice = r.i32();
    e.voiceAKind = r.i32();
    e.hasVoiceB = r.i32();
    e.voiceBPan = r.i32();
    e.voiceBReverb = r.i32();
    r.bytes(e.voiceBName, sizeof e.voiceBName);
    e.voiceBKind = r.i32();
    e.endsPage = r.i32();
    e.specialFont = r.i32();
    e.choiceCount = r.i32();
    e.pickedChoice = r.i32();
    for (int32_t& v : e.choiceEnabled) v = r.i32();
    e.sizePercent = r.i32();
    e.nameColor = r.i32();
    e.textColor = r.i32();
    e.appendedCount = r.i32();
    for (AppendedPart& p : e.appended) ReadAppendedPart(r, p);
    for (int32_t& v : e.lineAlign) v = r.i32();
    r.bytes(e.colorIndex, sizeof e.colorIndex);
    r.bytes(e.speaker, sizeof e.speaker);
    for (int16_t& v : e.linkId) v = r.i16();
    for (uint32_t& v : e.layoutWord) v = r.u32();
    e.rubyCount = r.i32();
    for (RubyRecord& rr : e.ruby) ReadRubyRecord(r, rr);
    r.bytes(e.text, sizeof e.text);
}

// What the screen, the replay and the recorder index with, brought into
// range, and every text ending inside its field.
void BringIntoRange(BacklogEntry& e) {
    e.voiceAName[kBacklogVoiceNameSize - 1] = 0;
    e.voiceBName[kBacklogVoiceNameSize - 1] = 0;
    e.appendedCount = std::clamp(e.appendedCount, 0, kBacklogMaxAppended);
    for (AppendedPart& p : e.appended) {
        p.name[kBacklogVoiceNameSize - 1] = 0;
        p.voiceBName[kBacklogVoiceNameSize - 1] = 0;
    }
    e.choiceCount = std::clamp(e.choiceCount, 0, kBacklogChoiceSlots);
    e.speaker[kBacklogSpeakerSize - 1] = 0;
    e.rubyCount = std::clamp(e.rubyCount, 0, kMaxRubyRecords);
    if (e.isChoice)
        for (int32_t i = 1; i <= kBacklogChoiceSlots; ++i) e.text[kBacklogChoiceTextSize * i - 1] = 0;
    e.text[kBacklogTextSize - 1] = 0;
}

}  // namespace

void WriteBacklogRing(const BacklogRing& ring, ByteWriter& w) {
    w.buffer().reserve(w.size() + kBacklogRingSize);
    w.i32(ring.screenOpen);
    w.i32(ring.count);
    w.i32(ring.writeIndex);
    for (const BacklogEntry& e : ring.entries) WriteEntry(e, w);
}

bool ReadBacklogRing(ByteReader& r, BacklogRing& ring) {
    if (r.remaining() < kBacklogRingSize) return false;
    const size_t start = r.pos();
    const int32_t screenOpen = r.i32();
    const int32_t count = r.i32();
    const int32_t writeIndex = r.i32();
    // A ring whose place of the next entry lies outside it cannot be trusted
    // at all: the whole read fails rather than write past the entries later.
    if (count < 0 || count > kBacklogEntryCount || writeIndex < 0 || writeIndex >= kBacklogEntryCount) {
        r.seek(start);
        return false;
    }
    ring.screenOpen = screenOpen;
    ring.count = count;
    ring.writeIndex = writeIndex;
    for (BacklogEntry& e : ring.entries) {
        ReadEntry(r, e);
        BringIntoRange(e);
    }
    return r.ok();
}

}  // namespace hs
