#include "state/backlog.h"

#include <algorithm>
#include <cstring>

namespace hs {

BacklogRing g_backlog;

void BacklogRing::Reset() {
    screenOpen = 0;
    count = 0;
    writeIndex = 0;
    std::memset(static_cast<void*>(entries), 0, sizeof entries);
}

namespace {

int32_t Previous(int32_t index) { return (index + kBacklogEntryCount - 1) % kBacklogEntryCount; }

}  // namespace

bool BacklogHasEntries() { return g_backlog.count > 0; }

const BacklogEntry* NewestBacklogEntry() {
    if (g_backlog.count <= 0) return nullptr;
    return &g_backlog.entries[Previous(g_backlog.writeIndex)];
}

bool BacklogNewestEndsPage() {
    const BacklogEntry* e = NewestBacklogEntry();
    return e && e->endsPage;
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
    w.words(e.choiceEnabled);
    w.i32(e.sizePercent);
    w.i32(e.nameColor);
    w.i32(e.textColor);
    w.i32(e.appendedCount);
    for (const AppendedPart& p : e.appended) WriteAppendedPart(p, w);
    w.words(e.lineAlign);
    w.bytes(e.colorIndex, sizeof e.colorIndex);
    w.bytes(e.speaker, sizeof e.speaker);
    w.words(e.linkId);
    w.words(e.layoutWord);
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
    r.words(e.choiceEnabled);
    e.sizePercent = r.i32();
    e.nameColor = r.i32();
    e.textColor = r.i32();
    e.appendedCount = r.i32();
    for (AppendedPart& p : e.appended) ReadAppendedPart(r, p);
    r.words(e.lineAlign);
    r.bytes(e.colorIndex, sizeof e.colorIndex);
    r.bytes(e.speaker, sizeof e.speaker);
    r.words(e.linkId);
    r.words(e.layoutWord);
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
