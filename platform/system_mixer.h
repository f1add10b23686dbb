// The computer's own master volume and mute switch, for the configuration
// screen's sound page. Changes made by anyone are noticed once a frame.
#pragma once

#include <cstdint>
#include <memory>

#include "host/alsa_mixer.h"

namespace hs {

struct SystemMixer {
    std::unique_ptr<SystemMixerBackend> mixer;  // null: no mixer device
    int64_t volumeMinimum = 0;
    int64_t volumeMaximum = 0;
    int32_t volumeControl = -1;  // -1 until looked up
    int32_t muteControl = -1;
};

// Opens the default card's mixer; without one every operation returns 0.
// `mainWindow` is unused (changes are polled, see PollSystemMixer).
void OpenSystemMixer(SystemMixer& m, void* mainWindow);
// The same over a given backend (tests).
void OpenSystemMixerWith(SystemMixer& m, std::unique_ptr<SystemMixerBackend> backend);
void CloseSystemMixer(SystemMixer& m);

int32_t GetMasterVolume(SystemMixer& m, int32_t* percent);
int32_t SetMasterVolume(SystemMixer& m, int32_t percent);
int32_t GetMasterMute(SystemMixer& m, int32_t* state);
int32_t SetMasterMute(SystemMixer& m, int32_t state);

// Called once a frame by the main loop: 1 when a control changed since the
// last call; then the mixer-changed event has also been posted for the window
// procedure.
int32_t PollSystemMixer(SystemMixer& m);

// The program's mixer, made by game start-up and freed at shutdown; null
// while there is none. The shell polls it once a frame.
extern SystemMixer* g_systemMixer;

// Raw value <-> percent, rounded to the nearest percent when reading and
// truncated when writing. A range with no width reads as failure (false).
bool MixerValueToPercent(int64_t value, int64_t minimum, int64_t maximum, int32_t* percent);
int64_t MixerPercentToValue(int32_t percent, int64_t minimum, int64_t maximum);

}  // namespace hs
