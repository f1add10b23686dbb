#include "state/noted_voices.h"

#include <algorithm>
#include <cstring>

#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "state/backlog.h"
#include "state/choice_menu.h"
#include "state/message_state.h"
#include "state/sound_channels.h"

namespace hs {

namespace {

// A name field of a saved entry need not end inside itself.
NotedVoice Noted(int32_t present, int32_t kind, int32_t pan, int32_t reverb, const char (&name)[kBacklogVoiceNameSize]) {
    return NotedVoice{present, kind, pan, reverb, std::string(name, strnlen(name, sizeof name))};
}

}  // namespace

// Saved entries may hold any word here; the recorder writes 0 or 1.
int32_t NotedVoiceKind(const NotedVoice& v) { return v.kind != 0 ? 1 : 0; }

bool IsNotedVoiceMuted(const NotedVoice& v) { return IsVoiceMuted(NotedVoiceKind(v), GetVoiceGroup(v.name.c_str())) != 0; }

int32_t CanReplayNotedVoice(const BacklogVoices& newest) {
    return newest.a.present && !g_messageState.timedReveal && !IsNotedVoiceMuted(newest.a) ? 1 : 0;
}

BacklogVoices VoicesOf(const BacklogEntry& e) {
    BacklogVoices v;
    v.a = Noted(e.hasVoiceA, e.voiceAKind, e.voiceAPan, e.voiceAReverb, e.voiceAName);
    v.b = Noted(e.hasVoiceB, e.voiceBKind, e.voiceBPan, e.voiceBReverb, e.voiceBName);
    v.partCount = std::clamp(e.appendedCount, 0, kMaxNotedParts);
    for (int i = 0; i < v.partCount; ++i) {
        const AppendedPart& p = e.appended[i];
        v.parts[i].lineIndex = p.lineIndex;
        v.parts[i].a = Noted(p.hasVoice, e.voiceAKind, p.pan, p.reverb, p.name);
        v.parts[i].b = Noted(p.hasVoiceB, p.voiceBKind, p.voiceBPan, p.voiceBReverb, p.voiceBName);
    }
    return v;
}

int64_t CurrentMessageVoicePcmBytes() {
    const BacklogEntry& e = g_backlog.entries[g_backlog.writeIndex];
    // A voice of slot A clears slot B, so a noted voice B is the later one.
    const int32_t r = e.hasVoiceB ? 1 : 0;
    const BacklogVoices v = VoicesOf(e);
    const NotedVoice& voice = r ? v.b : v.a;
    if (!voice.present || IsNotedVoiceMuted(voice) || !g_soundManager) return 0;
    SoundStream* s = g_soundManager->slot(VoiceSoundSlot(r, NotedVoiceKind(voice)));
    return s ? GetStreamLengthBytes(*s) : 0;
}

int32_t CanReplayVoice() {
    if (IsChoiceMenuOpen()) return 0;
    const BacklogEntry* newest = NewestBacklogEntry();
    return newest ? CanReplayNotedVoice(VoicesOf(*newest)) : 0;
}

}  // namespace hs
