#include "script/voice_replay.h"

#include <algorithm>
#include <cstring>

#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/sound_channels.h"
#include "state/backlog_view.h"
#include "state/message_state.h"

namespace hs {

namespace {

// Plays `voice` in voice slot r of the active bank with the channel and
// volume `as` gives (its own, or for a part's voice A its message's).
bool Play(const NotedVoice& voice, int32_t r, const NotedVoice& as) {
    if (!g_soundManager) return false;
    const int32_t channel = VoiceChannel(r, NotedVoiceKind(as));
    const int32_t volume = GetVoiceVolume(channel, GetVoiceGroup(as.name.c_str()));
    const int32_t pan = g_settings.values[kDisablePan] ? 0 : voice.pan;
    return g_soundManager->PlaySoundClip(channel, voice.name.c_str(), 1, volume, 0, 0, 0, 0, pan, voice.reverb) != 0;
}

int32_t PartCount(const BacklogVoices& e) { return std::clamp(e.partCount, 0, kMaxNotedParts); }

// The backlog screen: the newest part the line has reached, else the message.
int32_t ReplayLine(const BacklogVoices& e, int32_t line) {
    if (IsNotedVoiceMuted(e.a)) return 0;
    const NotedPart* part = nullptr;
    for (int i = 0; i < PartCount(e); ++i)
        if (e.parts[i].lineIndex <= line) part = &e.parts[i];
    const NotedVoice& a = part ? part->a : e.a;
    const NotedVoice& b = part ? part->b : e.b;
    // A slot the entry holds no voice in may still carry an older entry's name.
    if (!a.present) return 1;
    if (!Play(a, 0, e.a)) return 0;
    if (!b.present || IsNotedVoiceMuted(b)) return 1;
    return Play(b, 1, b) ? 1 : 0;
}

int32_t ReplayNewest(const BacklogVoices& e, int32_t useAppended, int32_t autoPick) {
    if (autoPick) useAppended = PartCount(e) > 0;
    const NotedPart* part = useAppended && PartCount(e) > 0 ? &e.parts[PartCount(e) - 1] : nullptr;
    const NotedVoice& a = part ? part->a : e.a;
    const NotedVoice& b = part ? part->b : e.b;
    NotedVoice asA = a;
    asA.kind = e.a.kind;
    if (a.present && !IsNotedVoiceMuted(asA) && !Play(a, 0, asA)) return 0;
    if (b.present && !IsNotedVoiceMuted(b) && !Play(b, 1, b)) return 0;
    return 1;
}

}  // namespace

int32_t ReplayNotedVoices(const BacklogVoices* entry, int32_t line, int32_t useAppended, int32_t autoPick) {
    // The replay plays in the other bank, so the voices it stops fade out.
    StopVoice(-1);
    if (!entry) return 1;
    if (line >= 0) return ReplayLine(*entry, line);
    return ReplayNewest(*entry, useAppended, autoPick);
}

int32_t ReplayVoice(int32_t useAppended, int32_t autoPick) {
    if (g_backlog.screenOpen) {
        int32_t index = 0, line = 0;
        if (!BacklogLineUnderCursor(&index, &line) || index < 0 || index >= kBacklogEntryCount)
            return ReplayNotedVoices(nullptr, 0, 0, 0);
        const BacklogVoices entry = VoicesOf(g_backlog.entries[index]);
        return ReplayNotedVoices(&entry, std::max(line, 0), 0, 0);
    }
    const BacklogEntry* newest = NewestBacklogEntry();
    if (!newest) return ReplayNotedVoices(nullptr, -1, useAppended, autoPick);
    const BacklogVoices entry = VoicesOf(*newest);
    return ReplayNotedVoices(&entry, -1, useAppended, autoPick);
}

}  // namespace hs
