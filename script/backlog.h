// The backlog recorder: messages, their voices, appended text and decided
// choice lists go into the ring as the script shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "state/backlog.h"

namespace hs {


// What RecordBacklog is asked to do.
enum BacklogKind : int32_t {
    kBacklogVoiceA = 0,  // a voice in slot A for the message to come
    kBacklogMessage = 1, // the message shown now is committed
    kBacklogChoice = 2,  // the choice list just decided is committed
    kBacklogAppend = 3,  // text appended to the last message
    kBacklogVoiceB = 4,  // a voice in slot B for the message to come
};

// Records into the ring from the message state and the choice menu. `name`
// is the voice file (kinds 0 and 4); `value` is the voice kind (0, 4), the
// picked entry (2) or whether the instruction before an append noted a voice
// (3).
void RecordBacklog(int32_t kind, const char* name, int32_t value, int32_t pan, int32_t reverb);

// A voice noted in voice slot A (0) or B (1) for the message to come.
void RecordBacklogVoice(int32_t voiceSlot, const char* name, int32_t voiceKind, int32_t pan, int32_t reverb);

// A message shown with no voice instruction before it has no voice: slot A
// of the entry being built is cleared, so that no stale voice stays with it.
void ClearBacklogVoiceA();

// Display lines of a message text: pieces between "\n" codes, a piece of 59
// bytes or more taking 58 bytes a line (57 when a double-byte character would
// be split). The first four line lengths go to `lineBytes` when given. At
// most 4 unless the message holds no visible text.
int32_t CountMessageLines(std::string_view text, int32_t* lineBytes);
// The lines of the message on screen, counted so; the message keeps the
// first four lengths.
int32_t CountShownMessageLines();

// Opens the backlog screen on the ring when it holds entries and the screen
// is not open.
void OpenBacklogIfAny();

}  // namespace hs
