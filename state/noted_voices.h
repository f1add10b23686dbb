// The voices the backlog noted with its messages, as the replay and the
// message window read them: what a ring entry keeps, whether the newest
// message's voice may be heard again, and the length of the voice noted for
// the message being built.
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

// 1 when the newest message has a voice the replay button may play.
int32_t CanReplayVoice();

// The decoded length in bytes of the voice last noted for the message being
// built, as its channel plays it; 0 without a voice, while it is muted, or
// while its channel holds no stream.
int64_t CurrentMessageVoicePcmBytes();

// 1 when the newest message's voice may be replayed: it has one, no timed
// reveal runs and its group is not muted.
int32_t CanReplayNotedVoice(const BacklogVoices& newest);
// The voices a ring entry keeps; a part's voice A takes its message's kind.
BacklogVoices VoicesOf(const BacklogEntry& entry);
// A noted voice's kind (0 or 1) and whether its group is muted now.
int32_t NotedVoiceKind(const NotedVoice& voice);
bool IsNotedVoiceMuted(const NotedVoice& voice);

}  // namespace hs
