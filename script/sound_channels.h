// The script's sounds at work on the sound manager: stopping voices and
// switching banks, their pans from the speaking layers, lip movement, the
// voice groups the player mutes and sets the volume of, and the wait on
// effects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "state/sound_channels.h"

namespace hs {

// ---- Voice groups ----------------------------------------------------------
// Sets: 0 the flagged groups, 1 the others of 1..12, 2 all twelve (and
// Mute[13]). 1 when every group of the set is muted as `state` says.
int32_t AreVoiceGroupsMuted(int32_t set, int32_t state);
// Mutes or unmutes a set; muting fades out the playing voices of its groups.
void SetVoiceGroupsMuted(int32_t set, int32_t state);
// Every voice group's volume, the playing voices' at once.
void SetAllVoiceVolumes(int32_t volume);
// One group's mute (1..13); muting fades out its playing voices.
void SetVoiceGroupMuted(int32_t group, int32_t state);
// One group's volume (1..14), its playing voices' at once.
void SetVoiceGroupVolume(int32_t group, int32_t volume);

// ---- Voices ----------------------------------------------------------------
// Fades out (75 ms) the active bank's channels of -1 all, 0 slot A or 1 slot
// B, and the voice in sound slot 18; the other bank becomes active.
void StopVoice(int32_t which);
// The pan of a voice from the visible picture layer that speaks it (pan.dat),
// with the layer and reference x used; 9999 when none does.
int32_t GetSceneVoicePan(const char* fileName, int32_t* panRef, int32_t* panLayer);
// The pan the voices of slot r get now: 0 with DisablePan, else the speaker
// layer's while it follows it, else the operand's.
int32_t CurrentVoicePan(int32_t r);
// The playing voices take their pans again (layers moved, DisablePan changed).
void ApplyVoicePan();
// A voice that has ended stops its lip movement (once a frame, before the
// script runs).
void UpdateLipMovement();
// Plays a voice in sound slot 18 at its group's volume unless the group is
// muted; 1 when it plays.
int32_t PlaySystemVoice(const char* fileName);

// ---- Sound effects ---------------------------------------------------------
// 1 while the script waits on an effect; clears the waits that are over.
int32_t IsWaitingForSoundEffect();
// A channel the script waits on (the message window is not drawn meanwhile).
bool IsSoundEffectChannelBusy();
// Stops and deletes the streams of sound slots 0..4.
void DeleteSoundEffectChannels();

}  // namespace hs
