/*
 * Works out which volume, mute setting and sound slot a voice uses, and syncs the channel records.
 * A voice's file name gives its group, and the group picks an entry in the settings. Its r and
 * kind, with the active bank, pick a channel and so a slot. The slot lookups follow
 * activeVoiceBank, so changing it redirects them all.
 */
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

// A stream playing out its last data still counts until playedOut is set.
bool IsStreamSounding(const SoundStream* s) {
    if (!s) return false;
    const int32_t st = s->state.load();
    return st == kStreamStarting || st == kStreamDecoding || (st == kStreamPlayingOut && !s->playedOut.load());
}

// Case is ignored, so "VC_01" gives 3; a null or unmatched name gives kVoiceOtherGroup.
int32_t GetVoiceGroup(const char* fileName) {
    if (!fileName) return kVoiceOtherGroup;
    for (const VoiceGroupPrefix& p : VoiceGroupPrefixes)
        if (AsciiStartsWithNoCase(fileName, p.prefix)) return p.group;
    return kVoiceOtherGroup;
}

// Channels 2, 3, 6 and 7 share one volume and ignore the group; a channel or group out of range
// gives 0.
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

// Each bank takes four entries: r 1, kind 0 in bank 1 reads entry 0 + 2 + 4 = 6. The arguments are
// not checked.
int32_t VoiceChannel(int32_t r, int32_t kind) {
    return VoiceChannelTable[kind + 2 * r + 4 * g_soundChannels.activeVoiceBank];
}

int32_t VoiceSoundSlot(int32_t r, int32_t kind) { return kVoiceSlotFirst + VoiceChannel(r, kind); }

// Looks at the active bank's four slots only; a voice still sounding in another bank is not seen.
int32_t IsVoicePlaying() {
    const int first = kVoiceSlotFirst + 4 * g_soundChannels.activeVoiceBank;
    for (int slot = first; slot < first + 4; ++slot)
        if (g_soundManager && IsStreamSounding(g_soundManager->slot(slot))) return 1;
    return 0;
}

void Sync(RecordSync& io, SoundEffectChannel& e) {
    io.Field(e.playing);
    io.Field(e.startDelay);
    io.Field(e.loopForever);
    io.Field(e.waitForEnd);
    io.Field(e.waitForFade);
    io.Field(e.volume);
    io.Field(e.pan);
    io.Field(e.reverb);
    io.Name(e.name);
}

void Sync(RecordSync& io, VoiceRecord& v) {
    io.Field(v.lipLayer);
    io.Field(v.panOperand);
    io.Field(v.lipSequence);
    io.Field(v.voiceGroup);
    io.Field(v.started);
    io.Field(v.lipActive);
    io.Field(v.autoPan);
    io.Field(v.panLayer);
    io.Field(v.panRef);
    // The repairs below are for loaded values; saving writes the record as it stands.
    if (!io.reading()) return;
    v.started = v.started != 0;
    v.lipActive = v.lipActive != 0;
    v.autoPan = v.autoPan != 0;
    // The lip animation's layer and sequence index the animation records;
    // the pan operand is multiplied by ten; the group indexes the settings.
    if (!IsLayerIndex(v.lipLayer) || !IsAnimSequenceIndex(v.lipSequence)) {
        // Layer and sequence are dropped together, since one without the other cannot drive the
        // lips.
        v.lipLayer = -1;
        v.lipSequence = 0;
        v.lipActive = 0;
    }
    // The automatic marker is let through unclamped so that it keeps its meaning.
    if (v.panOperand != kAutomaticVoicePan) v.panOperand = std::clamp(v.panOperand, -100, 100);
    if (v.voiceGroup < 0 || v.voiceGroup > kVoiceOtherGroup) v.voiceGroup = 0;
    if (!IsLayerIndex(v.panLayer)) v.panLayer = 0;
}

}  // namespace hs
