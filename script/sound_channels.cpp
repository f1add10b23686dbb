/*
 * Puts mute, volume, pan and stop requests into effect on streams the sound manager holds by slot
 * number. The player's mutes and volumes live in g_settings, and what the script last asked of
 * each voice and effect lives in g_soundChannels. A group setter stores its value first, then
 * touches just the slots whose recorded voice group matches. UpdateLipMovement and
 * IsWaitingForSoundEffect compare the records with the streams, so they have to be called again
 * and again for an ended sound to be noticed.
 */
#include "script/sound_channels.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/ascii.h"
#include "platform/settings.h"
#include "platform/small_data.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "script/startup_data.h"

namespace hs {

namespace {

// Returned by reference so that the setters below write straight into the settings; the group must
// already be in range.
int32_t& Volume(int group) { return g_settings.values[kVolume + group]; }
int32_t& Mute(int group) { return g_settings.values[kMute + group]; }

SoundStream* StreamIn(int slot) { return g_soundManager ? g_soundManager->slot(slot) : nullptr; }

// A stream still sounding fades out over 75 ms, unless it fades out already.
void FadeOutSlot(int slot) {
    if (SoundStream* s = StreamIn(slot)) FadeOutSoundStream(*s, kVoiceStopFadeMs);
}

// A slide time of 0 makes the new volume take effect at once.
void SlideSlotAtOnce(int slot, int32_t volume) {
    if (g_soundManager) g_soundManager->SlideSlotVolume(slot, 0, volume);
}

bool InSet(int32_t set, int group) {
    switch (set) {
    case 0: return VoiceGroupFlags[group] != 0;
    case 1: return VoiceGroupFlags[group] == 0;
    case 2: return true;
    default: return false;
    }
}

// What the pan computation reads of picture layers 1..6 (index = layer).
void PanLayers(PanLayer out[kLayerCount]) {
    // Layer 0 is left out, so its entry stays as the caller created it.
    for (int l = 1; l < kLayerCount; ++l) {
        const LayerRecord& r = Layer(l);
        out[l].visible = r.visible != 0;
        // A name may fill its whole array without a terminator, so the length is bounded.
        out[l].pictureName.assign(r.name, strnlen(r.name, sizeof r.name));
        out[l].destLeft = r.dstRect.left;
        out[l].srcLeft = r.srcRect.left;
        out[l].srcRight = r.srcRect.right;
    }
}

}  // namespace

int32_t AreVoiceGroupsMuted(int32_t set, int32_t state) {
    if (set < 0 || set > 2) return 0;
    // Mutes are compared by truth, not value: state 5 gives 1 and matches a stored mute of 1.
    const int32_t want = state != 0;
    for (int g = 1; g <= 12; ++g)
        if (InSet(set, g) && (Mute(g) != 0) != want) return 0;
    if (set == 2 && (Mute(13) != 0) != want) return 0;
    return 1;
}

void SetVoiceGroupsMuted(int32_t set, int32_t state) {
    if (set < 0 || set > 2) return;
    for (int g = 1; g <= 12; ++g)
        if (InSet(set, g)) SetVoiceGroupMuted(g, state);
    // Mute 14 follows the flagged groups and 15 the others; 0, 13 and 16 change only when set 2
    // covers everything.
    if (set == 0 || set == 2) Mute(14) = state;
    if (set == 1 || set == 2) Mute(15) = state;
    if (set == 2) Mute(0) = Mute(13) = Mute(16) = state;
}

void SetVoiceGroupMuted(int32_t group, int32_t state) {
    if (group < 1 || group > 13) return;
    const ScriptSoundChannels& c = g_soundChannels;
    Mute(group) = state;
    // Unmuting just stores the flag; a voice already faded out is not started again.
    if (state != 1) return;
    // Only the kind-0 voices go: kind 1 follows its own mute.
    if (group == c.voices[0].voiceGroup) {
        // Each voice record has a kind-0 slot in both banks, and the recorded group does not tell
        // which one sounds.
        FadeOutSlot(10);
        FadeOutSlot(14);
    }
    if (group == c.voices[1].voiceGroup) {
        FadeOutSlot(11);
        FadeOutSlot(15);
    }
    if (group == c.systemVoiceGroup) FadeOutSlot(kSystemVoiceSlot);
}

void SetVoiceGroupVolume(int32_t group, int32_t volume) {
    if (group < 1 || group > 14) return;
    const ScriptSoundChannels& c = g_soundChannels;
    Volume(group) = volume;
    if (group == c.voices[0].voiceGroup) {
        SlideSlotAtOnce(10, volume);
        SlideSlotAtOnce(14, volume);
    }
    if (group == c.voices[1].voiceGroup) {
        SlideSlotAtOnce(11, volume);
        SlideSlotAtOnce(15, volume);
    }
    if (group <= 13 && group == c.systemVoiceGroup) SlideSlotAtOnce(kSystemVoiceSlot, volume);
}

void SetAllVoiceVolumes(int32_t volume) {
    for (int g = 1; g <= 14; ++g) SetVoiceGroupVolume(g, volume);
    // The loop has already slid the matching streams, so the master is only stored.
    Volume(kVoiceMasterGroup) = volume;
}

void StopVoice(int32_t which) {
    ScriptSoundChannels& c = g_soundChannels;
    for (int r = 0; r < kVoiceRecordCount; ++r) {
        // With -1 neither test skips, so both records are stopped.
        if (which == 0 && r != 0) continue;
        if (which == 1 && r != 1) continue;
        for (int kind = 0; kind < kVoiceKindCount; ++kind) FadeOutSlot(VoiceSoundSlot(r, kind));
    }
    FadeOutSlot(kSystemVoiceSlot);
    // Switched last, because the slots faded above are those of the bank active until now. The
    // next voice can then start while the old one fades.
    c.activeVoiceBank = 1 - c.activeVoiceBank;
}

int32_t GetSceneVoicePan(const char* fileName, int32_t* panRef, int32_t* panLayer) {
    // Leaves panRef and panLayer unwritten, so callers set them beforehand.
    if (!g_panTable || !fileName) return kNoVoicePan;
    PanLayer layers[kLayerCount];
    PanLayers(layers);
    return GetVoicePan(*g_panTable, fileName, layers, kLayerCount, panRef, panLayer);
}

int32_t CurrentVoicePan(int32_t r) {
    const VoiceRecord& v = g_soundChannels.voices[r];
    if (g_settings.values[kDisablePan]) return 0;
    if (v.autoPan) {
        // The pan is computed anew from the layer as it stands now, so a voice follows a picture
        // that moved.
        if (v.panLayer < 1 || v.panLayer >= kLayerCount) return 0;
        PanLayer layers[kLayerCount];
        PanLayers(layers);
        const int32_t pan = GetLayerPan(layers[v.panLayer], v.panRef);
        // The "no pan" marker must not reach the mixer as a pan; it becomes the centre.
        return pan == kNoVoicePan ? 0 : pan;
    }
    // An operand of 30 gives 300; an automatic one that found no speaking layer gives the centre.
    return v.panOperand == kAutomaticVoicePan ? 0 : v.panOperand * 10;
}

void ApplyVoicePan() {
    if (!g_soundManager) return;
    for (int r = 0; r < kVoiceRecordCount; ++r) {
        for (int kind = 0; kind < kVoiceKindCount; ++kind) {
            const int slot = VoiceSoundSlot(r, kind);
            if (g_soundManager->IsSlotPlaying(slot)) g_soundManager->SetSlotPan(slot, CurrentVoicePan(r));
        }
    }
}

void UpdateLipMovement() {
    for (const VoiceRecord& v : g_soundChannels.voices) {
        // A record whose clip was not started is passed over, so lips set moving for a muted voice
        // are not stopped here.
        if (!v.lipActive || !v.started || IsVoicePlaying()) continue;
        if (IsLayerIndex(v.lipLayer) && IsAnimSequenceIndex(v.lipSequence))
            Animation(v.lipLayer).states[v.lipSequence].stopRequested = 1;
    }
}

int32_t PlaySystemVoice(const char* fileName) {
    if (!fileName || !g_soundManager) return 0;
    const int32_t group = GetVoiceGroup(fileName);
    // Stored before the mute test, so that later mute and volume changes find the voice in this
    // slot.
    g_soundChannels.systemVoiceGroup = group;
    if (IsVoiceMuted(0, group)) return 0;
    return g_soundManager->PlayVoiceInSlot(kSystemVoiceSlot, fileName, Volume(group), 0, 0, 0, 0, 0, 0);
}

int32_t IsWaitingForSoundEffect() {
    int32_t waiting = 0;
    // There is no early return: every channel must be visited, since the loop also clears the
    // waits that are over.
    for (int c = 0; c < kEffectChannelCount; ++c) {
        SoundEffectChannel& e = g_soundChannels.effects[c];
        const SoundStream* s = StreamIn(c);
        if (e.waitForEnd) {
            if (IsStreamSounding(s)) {
                waiting = 1;
            } else {
                e.loopForever = 0;
                e.waitForEnd = 0;
            }
        }
        if (e.waitForFade) {
            // The stream is asked whether it sounds before its fade is read, as there may be no
            // stream.
            if (IsStreamSounding(s) && s->fade.load() != 0)
                waiting = 1;
            else
                e.waitForFade = 0;
        }
    }
    return waiting;
}

bool IsSoundEffectChannelBusy() {
    // Clears nothing, so a wait still counts until IsWaitingForSoundEffect has seen it end.
    for (const SoundEffectChannel& e : g_soundChannels.effects)
        if (e.waitForEnd || e.waitForFade) return true;
    return false;
}

void DeleteSoundEffectChannels() {
    if (!g_soundManager) return;
    // Only the streams go; the channel records keep their contents.
    for (int slot = 0; slot < kEffectChannelCount; ++slot) g_soundManager->StopSlot(slot);
}

}  // namespace hs
