// The backlog's record: a ring of the last 256 messages and choice lists the
// player saw, with speakers, voices, attributes and layout, for the backlog
// screen, voice replay and the novel page. Slot saves carry it whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "state/message_state.h"

namespace hs {

inline constexpr int32_t kBacklogEntryCount = 256;
inline constexpr int32_t kBacklogTextSize = 244;      // text and its per-byte arrays; 243 bytes of text
inline constexpr int32_t kBacklogSpeakerSize = 60;    // 59 bytes of name
inline constexpr int32_t kBacklogChoiceTextSize = 61; // per entry of a choice list; 60 bytes of text
inline constexpr int32_t kBacklogVoiceNameSize = 20;
inline constexpr int32_t kBacklogMaxAppended = 2;
inline constexpr int32_t kBacklogChoiceSlots = 4;

// Text appended to a message by a later instruction, with the voices noted
// for it. The slot-B fields are laid out as an entry's.
struct AppendedPart {
    int32_t lineIndex = 0;
    int32_t hasVoice = 0;
    int32_t pan = 0;
    int32_t reverb = 0;
    char name[kBacklogVoiceNameSize] = {};
    int32_t hasVoiceB = 0;
    int32_t voiceBPan = 0;
    int32_t voiceBReverb = 0;
    char voiceBName[kBacklogVoiceNameSize] = {};
    int32_t voiceBKind = 0;
};
static_assert(sizeof(AppendedPart) == 72);

struct BacklogEntry {
    int32_t lineCount = 0;    // message: display lines; choice: entries of the menu
    int32_t novelLine = 0;
    int32_t hasSpeaker = 0;
    int32_t hasVoiceA = 0;
    int32_t voiceAPan = 0;
    int32_t voiceAReverb = 0;
    char voiceAName[kBacklogVoiceNameSize] = {};
    int32_t isChoice = 0;
    int32_t voiceAKind = 0;
    int32_t hasVoiceB = 0;
    int32_t voiceBPan = 0;
    int32_t voiceBReverb = 0;
    char voiceBName[kBacklogVoiceNameSize] = {};
    int32_t voiceBKind = 0;
    int32_t endsPage = 0;
    int32_t specialFont = 0;
    int32_t choiceCount = 0;
    int32_t pickedChoice = 0;
    int32_t choiceEnabled[kBacklogChoiceSlots] = {};
    int32_t sizePercent = 0;
    int32_t nameColor = 0;
    int32_t textColor = 0;
    int32_t appendedCount = 0;
    AppendedPart appended[kBacklogMaxAppended] = {};
    int32_t lineAlign[4] = {};
    uint8_t colorIndex[kBacklogTextSize] = {};
    char speaker[kBacklogSpeakerSize] = {};
    int16_t linkId[kMessageTextSize] = {};
    uint32_t layoutWord[kBacklogTextSize] = {};
    int32_t rubyCount = 0;
    RubyRecord ruby[kMaxRubyRecords] = {};
    char text[kBacklogTextSize] = {};  // a choice: four 61-byte texts
};

// The fields sit where the saved entry has them; reading and writing still
// go field by field.
static_assert(offsetof(BacklogEntry, isChoice) == 44);
static_assert(offsetof(BacklogEntry, hasVoiceB) == 52);
static_assert(offsetof(BacklogEntry, endsPage) == 88);
static_assert(offsetof(BacklogEntry, appended) == 136);
static_assert(offsetof(BacklogEntry, lineAlign) == 280);
static_assert(offsetof(BacklogEntry, colorIndex) == 296);
static_assert(offsetof(BacklogEntry, speaker) == 540);
static_assert(offsetof(BacklogEntry, linkId) == 600);
static_assert(offsetof(BacklogEntry, layoutWord) == 2648);
static_assert(offsetof(BacklogEntry, rubyCount) == 3624);
static_assert(offsetof(BacklogEntry, text) == 4508);

struct BacklogRing {
    int32_t screenOpen = 0;  // the backlog screen shows the ring
    int32_t count = 0;       // entries in use, 0..256
    int32_t writeIndex = 0;  // the entry the next message fills, 0..255
    BacklogEntry entries[kBacklogEntryCount];

    // Empty: no entries, every field zero.
    void Reset();
};
extern BacklogRing g_backlog;

// The ring holds an entry and the newest one ended a novel page.
bool BacklogNewestEndsPage();
// The ring holds at least one entry.
bool BacklogHasEntries();
// The newest entry, or null when the ring is empty.
const BacklogEntry* NewestBacklogEntry();
// The k-th entry back from the place of the next one (k = 1 the newest),
// whether the ring holds that many or not.
const BacklogEntry& BacklogEntryBack(int32_t k);
// An entry as the ring stores it. Read back, its counts out of their ranges
// are brought into range and its text fields end inside their fields, so
// that no later use reads or writes outside it.
void Sync(RecordSync& io, BacklogEntry& entry);
// The ring as slot saves store it (1,216,524 bytes). Read back, a count or
// place of the next entry outside the ring is refused.
void Sync(RecordSync& io, BacklogRing& ring);

}  // namespace hs
