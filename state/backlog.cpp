/*
 * Keeps the message history as a ring and moves it to and from slot saves. Lookups count backwards
 * from writeIndex, the place the next message fills, so the newest entry is the one before it. A
 * ring read from a save has its indexes checked before its entries are read, and each entry is
 * then repaired on its own.
 */
#include "state/backlog.h"

#include <algorithm>
#include <cstring>

namespace hs {

BacklogRing g_backlog;

void BacklogRing::Reset() {
    screenOpen = 0;
    count = 0;
    writeIndex = 0;
    // Clearing in place avoids a temporary ring of over a megabyte.
    std::memset(static_cast<void*>(entries), 0, sizeof entries);
}

namespace {

// Adding the ring's size before the remainder keeps index 0 from going negative: (0 + 255) % 256
// gives 255.
int32_t Previous(int32_t index) { return (index + kBacklogEntryCount - 1) % kBacklogEntryCount; }

}  // namespace

bool BacklogHasEntries() { return g_backlog.count > 0; }

const BacklogEntry* NewestBacklogEntry() {
    if (g_backlog.count <= 0) return nullptr;
    return &g_backlog.entries[Previous(g_backlog.writeIndex)];
}

// Both numbers are first reduced to 0..255, negative ones included, so the result is a valid index
// for whatever k is given. With writeIndex 3 and k = 5, (3 - 5 + 256) % 256 gives entry 254.
const BacklogEntry& BacklogEntryBack(int32_t k) {
    const int32_t write = ((g_backlog.writeIndex % kBacklogEntryCount) + kBacklogEntryCount) % kBacklogEntryCount;
    const int32_t back = ((k % kBacklogEntryCount) + kBacklogEntryCount) % kBacklogEntryCount;
    return g_backlog.entries[(write - back + kBacklogEntryCount) % kBacklogEntryCount];
}

bool BacklogNewestEndsPage() {
    const BacklogEntry* e = NewestBacklogEntry();
    return e && e->endsPage;
}

namespace {

void Sync(RecordSync& io, AppendedPart& p) {
    io.Field(p.lineIndex);
    io.Field(p.hasVoice);
    io.Field(p.pan);
    io.Field(p.reverb);
    io.Bytes(p.name);
    io.Field(p.hasVoiceB);
    io.Field(p.voiceBPan);
    io.Field(p.voiceBReverb);
    io.Bytes(p.voiceBName);
    io.Field(p.voiceBKind);
}

// What the screen, the replay and the recorder index with, brought into
// range, and every text ending inside its field.
void BringIntoRange(BacklogEntry& e) {
    e.voiceAName[kBacklogVoiceNameSize - 1] = 0;
    e.voiceBName[kBacklogVoiceNameSize - 1] = 0;
    e.appendedCount = std::clamp(e.appendedCount, 0, kBacklogMaxAppended);
    // Both parts are terminated, even those beyond appendedCount.
    for (AppendedPart& p : e.appended) {
        p.name[kBacklogVoiceNameSize - 1] = 0;
        p.voiceBName[kBacklogVoiceNameSize - 1] = 0;
    }
    e.choiceCount = std::clamp(e.choiceCount, 0, kBacklogChoiceSlots);
    e.speaker[kBacklogSpeakerSize - 1] = 0;
    e.rubyCount = std::clamp(e.rubyCount, 0, kMaxRubyRecords);
    // A choice packs four texts into one field, so each needs its own end: bytes 60, 121, 182 and
    // 243.
    if (e.isChoice)
        for (int32_t i = 1; i <= kBacklogChoiceSlots; ++i) e.text[kBacklogChoiceTextSize * i - 1] = 0;
    e.text[kBacklogTextSize - 1] = 0;
}

}  // namespace

// The order of these calls is the saved format, for reading and writing alike; moving one would
// make existing saves read back wrongly.
void Sync(RecordSync& io, BacklogEntry& e) {
    io.Field(e.lineCount);
    io.Field(e.novelLine);
    io.Field(e.hasSpeaker);
    io.Field(e.hasVoiceA);
    io.Field(e.voiceAPan);
    io.Field(e.voiceAReverb);
    io.Bytes(e.voiceAName);
    io.Field(e.isChoice);
    io.Field(e.voiceAKind);
    io.Field(e.hasVoiceB);
    io.Field(e.voiceBPan);
    io.Field(e.voiceBReverb);
    io.Bytes(e.voiceBName);
    io.Field(e.voiceBKind);
    io.Field(e.endsPage);
    io.Field(e.specialFont);
    io.Field(e.choiceCount);
    io.Field(e.pickedChoice);
    io.Words(e.choiceEnabled);
    io.Field(e.sizePercent);
    io.Field(e.nameColor);
    io.Field(e.textColor);
    io.Field(e.appendedCount);
    for (AppendedPart& p : e.appended) Sync(io, p);
    io.Words(e.lineAlign);
    io.Bytes(e.colorIndex);
    io.Bytes(e.speaker);
    io.Words(e.linkId);
    io.Words(e.layoutWord);
    io.Field(e.rubyCount);
    for (RubyRecord& r : e.ruby) Sync(io, r);
    io.Bytes(e.text);
    // Only a read repairs the entry; writing leaves the live one as it is.
    if (io.reading()) BringIntoRange(e);
}

void Sync(RecordSync& io, BacklogRing& ring) {
    // Room for the whole ring is reserved up front, so the buffer need not be regrown while 256
    // entries are appended.
    if (ByteWriter* w = io.writer()) w->buffer().reserve(w->size() + SyncedSize<BacklogRing>());
    io.Field(ring.screenOpen);
    io.Field(ring.count);
    io.Field(ring.writeIndex);
    // A ring whose place of the next entry lies outside it cannot be trusted
    // at all: it is refused rather than written past later.
    if (!io.Check(ring.count >= 0 && ring.count <= kBacklogEntryCount && ring.writeIndex >= 0 &&
                      ring.writeIndex < kBacklogEntryCount,
                  "the backlog's indexes are out of range"))
        return;
    for (BacklogEntry& e : ring.entries) Sync(io, e);
}

}  // namespace hs
