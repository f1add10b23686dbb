// All sound of the game: one device and 128 channel slots, each holding at
// most one streamed Ogg Vorbis file (music, voices, effects).
#pragma once

#include <cstdint>
#include <memory>

namespace hs {

namespace audio { class Mixer; }
class SoundStream;
class PcmSource;
struct ArchiveFile;

// Makes the decoder of an opened member; tests put fakes in its place.
using PcmSourceFactory = std::unique_ptr<PcmSource> (*)(ArchiveFile* file, const char* member);

inline constexpr int kSoundSlotCount = 128;
inline constexpr int kEffectSlotFirst = 0;    // 0..9 sound effects
inline constexpr int kEffectSlotCount = 10;
inline constexpr int kVoiceSlotFirst = 10;    // 10..19 voice channel n in 10 + n
inline constexpr int kBgmSlotFirst = 20;      // 20/21 track 0, 22/23 track 1

struct SoundDevice {
    // 0 ok; -1 the audio device could not be opened. (-2..-4 belong to a
    // device set-up that has no counterpart here and never occur.)
    int32_t error = 0;
    int32_t globalFocus = 0;  // DeactivePlay: keep sounding while inactive
    audio::Mixer* mixer = nullptr;  // null after a failure
    bool ownsDevice = false;  // the manager opened the host device
    bool runWorkers = true;   // false: tests drive each stream's Step by hand
    PcmSourceFactory makeSource = nullptr;  // null: Ogg Vorbis
    SoundStream* slots[kSoundSlotCount] = {};
};

class SoundManager {
public:
    SoundManager() = default;
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    int32_t error = 0;
    int32_t bgmToggle[2] = {0, 0};
    SoundDevice device;

    // Music, track 0 or 1 (track 1 plays the ".sub" file of the name).
    int PlayBgm(const char* fileName, int track, int volume, int crossfade, int fadeTime,
                int loopCount, int startDelay);
    void StopBgm(int track);
    void FadeOutBgm(int track, int time);
    void SlideBgmVolume(int time, int track, int targetVolume);
    double GetBgmPosition();
    int IsBgmPlaying();

    // Effects (slots 0..9) and voices (voice flag: slot 10 + slot).
    int PlaySoundClip(int slot, const char* fileName, int voice, int volume, int loopCount,
                      int fadeIn, int fadeInTime, int startDelay, int pan, int reverbPreset);
    // A voice file (the patch voice archive first) in any slot 0..127: the
    // voice channels' own path, also for a voice outside them.
    int PlayVoiceInSlot(int slot, const char* fileName, int volume, int loopCount, int fadeIn, int fadeInTime,
                        int startDelay, int pan, int reverbPreset);
    void StopSoundEffect(int slot);

    // Slot level, any slot 0..127. `archive` and `folder` are CP932 engine
    // names; a null folder is the working folder.
    int StartStreamInSlot(int slot, const char* archive, const char* fileName, const char* folder,
                          int volume, int loopCount, int fadeIn, int fadeTime, int startDelay,
                          int pan, int reverbPreset);
    void StopSlot(int slot);  // stops and deletes the slot's stream
    void SlideSlotVolume(int slot, int time, int targetVolume);
    int IsSlotPlaying(int slot);
    void PauseAllSounds(int pause);
    // Sets a playing stream's pan (voices follow their speaker's position).
    void SetSlotPan(int slot, int pan);

    // The stream in a slot, or null (for the script's channel bookkeeping).
    SoundStream* slot(int index) const;
};

// Opens the host audio device and makes the manager; the caller shows
// string-table text 8 when `error` is not 0 and goes on without sound.
// `mainWindow` is unused here (kept for the caller's shape).
SoundManager* CreateSoundManager(void* mainWindow, int32_t globalFocus);
// The same on a given mixer without opening a device (tests, tools).
SoundManager* CreateSoundManagerOn(audio::Mixer* mixer, int32_t globalFocus, bool runWorkers);
// Stops and deletes every stream, closes the device if it opened it, frees
// the manager. Null is harmless.
void DestroySoundManager(SoundManager* manager);
// DeactivePlay changed: destroys the manager (every stream stops) and makes a
// new one with the new flag, on the same kind of device. The caller restarts
// the music.
void RecreateSoundManager(SoundManager*& manager, int32_t globalFocus);

// Volume 0..1000 to an attenuation in hundredths of a dB (-10000 silent).
int32_t VolumeToMillibels(int32_t volume);
// Pan -1000..1000 to a pan in hundredths of a dB.
int32_t PanToMillibels(int32_t pan);

// The program's sound manager, made by start-up and freed at shutdown; null
// while there is none.
extern SoundManager* g_soundManager;

// Every sound of the program pauses or resumes (the window's activation);
// nothing without a sound manager.
void PauseSound();
void ResumeSound();

}  // namespace hs
