// Hearing a message's voices again: the newest message's from the window's
// replay button, or the line under the cursor of the backlog screen, played
// through the voice banks with the character's volume, mute and pan as they
// are now.
#pragma once

#include <cstdint>
#include <string>

namespace hs {

struct BacklogEntry;

// A voice the backlog noted with a message or with a part appended to it.
struct NotedVoice {
    int32_t present = 0;
    int32_t kind = 0;  // 0 or 1; a part's voice A goes by its message's
    int32_t pan = 0;
    int32_t reverb = 0;
    std::string name;  // with its extension
};

// Text appended to a message, from the message's line `lineIndex` on.
struct NotedPart {
    int32_t lineIndex = 0;
    NotedVoice a, b;
};

inline constexpr int kMaxNotedParts = 2;

// The voices of one backlog entry: its own two and its appended parts'.
struct BacklogVoices {
    NotedVoice a, b;
    int32_t partCount = 0;  // 0..2
    NotedPart parts[kMaxNotedParts];
};

// 0 when a voice cannot be started, else 1. `useAppended`: the newest
// appended part's voices instead of the message's; `autoPick`: that choice
// is made by whether the message has appended parts.
int32_t ReplayVoice(int32_t useAppended, int32_t autoPick);
// 1 when the newest message has a voice the replay button may play.
int32_t CanReplayVoice();

// The decoded length in bytes of the voice last noted for the message being
// built, as its channel plays it; 0 without a voice, while it is muted, or
// while its channel holds no stream.
int64_t CurrentMessageVoicePcmBytes();

// The replay over voices already fetched from the backlog: `entry` null for
// an empty ring; `line` the line under the backlog screen's cursor, or -1
// for the newest message.
int32_t ReplayNotedVoices(const BacklogVoices* entry, int32_t line, int32_t useAppended, int32_t autoPick);
int32_t CanReplayNotedVoice(const BacklogVoices& newest);
// The voices a ring entry keeps; a part's voice A takes its message's kind.
BacklogVoices VoicesOf(const BacklogEntry& entry);

}  // namespace hs
