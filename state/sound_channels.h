// What the script started on the sound manager: the two voice slots A and B
// over two alternating banks of sound slots, the five script sound-effect
// channels and the voice groups of their volumes and mutes, with the reads
// the text and the window make of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"

namespace hs {

class SoundStream;

inline constexpr int kEffectChannelCount = 5;  // script channels 0..4 in sound slots 0..4
inline constexpr int kVoiceRecordCount = 2;    // voice slots A (0) and B (1)
inline constexpr int kVoiceKindCount = 2;      // voice kinds 0 and 1
inline constexpr int kSystemVoiceSlot = 18;    // a voice outside the banks
inline constexpr uint32_t kVoiceStopFadeMs = 75;

// Voice channel of slot r and kind k in bank b: VoiceChannelTable[k + 2r + 4b];
// it plays in sound slot 10 + channel.
inline constexpr int32_t VoiceChannelTable[8] = {0, 2, 1, 3, 4, 6, 5, 7};

// Settings groups of Volume and Mute the script's sounds use.
inline constexpr int kVoiceMasterGroup = 0;
inline constexpr int kVoiceOtherGroup = 13;  // a voice whose name has no known prefix
inline constexpr int kVoiceKind1Group = 17;
inline constexpr int kMusicGroup = 18;
inline constexpr int kEffectGroup = 19;

inline constexpr int32_t kAutomaticVoicePan = 101;  // the pan operand that follows the speaker

struct VoiceRecord {
    int32_t lipLayer = -1;     // layer of the lip animation, -1 none
    int32_t panOperand = 0;    // the instruction's pan (101: automatic)
    int32_t lipSequence = 0;
    int32_t voiceGroup = 0;    // 1..13
    int32_t started = 0;       // the voice was started
    int32_t lipActive = 0;     // the lip animation runs with this voice
    int32_t autoPan = 0;       // the pan follows the speaker's layer
    int32_t panLayer = 0;      // the layer the automatic pan was taken from
    int32_t panRef = 0;        // the pan.dat reference x taken with it
};

inline constexpr int kEffectNameBytes = 20;
struct SoundEffectChannel {
    int32_t playing = 0;      // started by the script
    int32_t startDelay = 0;   // ms
    int32_t loopForever = 0;
    int32_t waitForEnd = 0;   // the script waits until it has ended
    int32_t waitForFade = 0;  // the script waits until its fade has ended
    int32_t volume = 0;       // 0..10
    int32_t pan = 0;          // -1000..1000
    int32_t reverb = 0;
    char name[kEffectNameBytes] = {};  // with its extension
};

struct ScriptSoundChannels {
    int32_t activeVoiceBank = 0;  // 0 or 1: the four channels new voices use
    VoiceRecord voices[kVoiceRecordCount];
    SoundEffectChannel effects[kEffectChannelCount];
    int32_t systemVoiceGroup = 0;  // group of the voice in sound slot 18, 0 none
    void Reset() { *this = ScriptSoundChannels{}; }
};
extern ScriptSoundChannels g_soundChannels;

inline bool IsEffectChannel(int32_t c) { return c >= 0 && c < kEffectChannelCount; }

// ---- Voice groups ----------------------------------------------------------
// Groups 1..12 by the name's first three letters (any case); 13 for the rest.
inline constexpr int kVoiceGroupPrefixCount = 18;
struct VoiceGroupPrefix {
    const char* prefix;
    int32_t group;
};
extern const VoiceGroupPrefix VoiceGroupPrefixes[kVoiceGroupPrefixCount];
// By group 0..12: the groups of mute set 0 (the others of 1..12 are set 1).
extern const int32_t VoiceGroupFlags[13];

int32_t GetVoiceGroup(const char* fileName);
// Channels 2, 3, 6, 7 (kind 1): Volume[17]; other channels up to 8:
// Volume[group]; above 8: 0.
int32_t GetVoiceVolume(int32_t channel, int32_t group);
// Kind 0: Mute[group]; kind 1: Mute[17]; other kinds: never muted.
int32_t IsVoiceMuted(int32_t kind, int32_t group);

// ---- Voices ----------------------------------------------------------------
// The voice channel (0..7) of slot r and kind k in the active bank, and the
// sound slot it plays in.
int32_t VoiceChannel(int32_t r, int32_t kind);
int32_t VoiceSoundSlot(int32_t r, int32_t kind);
// 1 while a voice of the active bank still sounds.
int32_t IsVoicePlaying();
// The stream (null: none) is starting, decoding, or playing out what is left.
bool IsStreamSounding(const SoundStream* stream);

// ---- Slot saves ------------------------------------------------------------
// Field by field; reading terminates a name that fills its field.
void Sync(RecordSync& io, SoundEffectChannel& channel);
// A voice record, 36 bytes in field order. Reading holds what came back to
// what a record can hold: a lip animation on a layer and sequence that exist
// (else none), a pan operand of -100..100 or 101, a voice group of 0..13,
// flags of 0 or 1, a pan layer of 0..6 (else 0).
void Sync(RecordSync& io, VoiceRecord& voice);

}  // namespace hs
