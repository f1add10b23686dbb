#include "state/sound_channels.h"

#include <algorithm>

#include "host/ascii.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "state/layer_animations.h"
#include "state/scene_layers.h"

namespace hs {

ScriptSoundChannels g_soundChannels;

// The game's characters by the first letters of their voice files: ten main
// characters, the minor ones together, and the crowds.
const VoiceGroupPrefix VoiceGroupPrefixes[kVoiceGroupPrefixCount] = {
    {"va_", 1},  {"vb_", 2},  {"vc_", 3},  {"vd_", 4},  {"ve_", 5},  {"vf_", 6},
    {"vg_", 7},  {"vh_", 8},  {"vi_", 9},  {"vj_", 10}, {"vk_", 11}, {"vl_", 11},
    {"vm_", 11}, {"vn_", 11}, {"vo_", 11}, {"vp_", 11}, {"vq_", 12}, {"vr_", 12},
};
const int32_t VoiceGroupFlags[13] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0};

namespace {

int32_t Volume(int group) { return g_settings.values[kVolume + group]; }
int32_t Mute(int group) { return g_settings.values[kMute + group]; }

}  // namespace

bool IsStreamSounding(const SoundStream* s) {
    if (!s) return false;
    const int32_t st = s->state.load();
    return st == kStreamStarting || st == kStreamDecoding || (st == kStreamPlayingOut && !s->playedOut.load());
}

int32_t GetVoiceGroup(const char* fileName) {
    if (!fileName) return kVoiceOtherGroup;
    for (const VoiceGroupPrefix& p : VoiceGroupPrefixes)
        if (AsciiStartsWithNoCase(fileName, p.prefix)) return p.group;
    return kVoiceOtherGroup;
}

int32_t GetVoiceVolume(int32_t channel, int32_t group) {
    if (channel < 0 || channel > 8) return 0;
    if (channel == 2 || channel == 3 || channel == 6 || channel == 7) return Volume(kVoiceKind1Group);
    return group >= 0 && group < kVolumeCount ? Volume(group) : 0;
}

int32_t IsVoiceMuted(int32_t kind, int32_t group) {
    if (kind == 0) return group >= 0 && group < kVolumeCount ? Mute(group) : 0;
    if (kind == 1) return Mute(kVoiceKind1Group);
    return 0;
}

int32_t VoiceChannel(int32_t r, int32_t kind) {
    return VoiceChannelTable[kind + 2 * r + 4 * g_soundChannels.activeVoiceBank];
}

int32_t VoiceSoundSlot(int32_t r, int32_t kind) { return kVoiceSlotFirst + VoiceChannel(r, kind); }

int32_t IsVoicePlaying() {
    const int first = kVoiceSlotFirst + 4 * g_soundChannels.activeVoiceBank;
    for (int slot = first; slot < first + 4; ++slot)
        if (g_soundManager && IsStreamSounding(g_soundManager->slot(slot))) return 1;
    return 0;
}

void WriteSoundEffectChannel(ByteWriter& out, const SoundEffectChannel& e) {
    out.i32(e.playing);
    out.i32(e.startDelay);
    out.i32(e.loopForever);
    out.i32(e.waitForEnd);
    out.i32(e.waitForFade);
    out.i32(e.volume);
    out.i32(e.pan);
    out.i32(e.reverb);
    out.fixedName(e.name, sizeof e.name);
}

void WriteVoiceRecord(ByteWriter& out, const VoiceRecord& v) {
    out.i32(v.lipLayer);
    out.i32(v.panOperand);
    out.i32(v.lipSequence);
    out.i32(v.voiceGroup);
    out.i32(v.started);
    out.i32(v.lipActive);
    out.i32(v.autoPan);
    out.i32(v.panLayer);
    out.i32(v.panRef);
}

bool ReadVoiceRecord(ByteReader& in, VoiceRecord& v) {
    VoiceRecord r;
    r.lipLayer = in.i32();
    r.panOperand = in.i32();
    r.lipSequence = in.i32();
    r.voiceGroup = in.i32();
    r.started = in.i32() != 0;
    r.lipActive = in.i32() != 0;
    r.autoPan = in.i32() != 0;
    r.panLayer = in.i32();
    r.panRef = in.i32();
    if (!in.ok()) return false;
    // The lip animation's layer and sequence index the animation records;
    // the pan operand is multiplied by ten; the group indexes the settings.
    if (!IsLayerIndex(r.lipLayer) || !IsAnimSequenceIndex(r.lipSequence)) {
        r.lipLayer = -1;
        r.lipSequence = 0;
        r.lipActive = 0;
    }
    if (r.panOperand != kAutomaticVoicePan) r.panOperand = std::clamp(r.panOperand, -100, 100);
    if (r.voiceGroup < 0 || r.voiceGroup > kVoiceOtherGroup) r.voiceGroup = 0;
    if (!IsLayerIndex(r.panLayer)) r.panLayer = 0;
    v = r;
    return true;
}

bool ReadSoundEffectChannel(ByteReader& in, SoundEffectChannel& e) {
    SoundEffectChannel r;
    r.playing = in.i32();
    r.startDelay = in.i32();
    r.loopForever = in.i32();
    r.waitForEnd = in.i32();
    r.waitForFade = in.i32();
    r.volume = in.i32();
    r.pan = in.i32();
    r.reverb = in.i32();
    in.fixedName(r.name, sizeof r.name);
    if (!in.ok()) return false;
    e = r;
    return true;
}

}  // namespace hs
