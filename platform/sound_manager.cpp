/*
 * Starts, replaces and ends streams in a fixed table of slots. Music, effects and voices differ in
 * the archive, folder and slot they choose; they all end in StartStreamInSlot, which empties the
 * slot first and fills it only once the file has opened. Each music track has two slots and a
 * toggle naming the current one, so one piece can fade out while the next begins. Volume, pan and
 * fade changes are left with the stream, whose worker applies them on a later tick. Streams give
 * their buffers back to the mixer as they end, so they must all be gone before the device closes.
 */
#include "platform/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/audio.h"
#include "platform/archive_names.h"
#include "platform/settings.h"
#include "platform/sound_stream.h"
#include "platform/work_meter.h"

namespace hs {

SoundManager* g_soundManager = nullptr;

// A logarithmic curve in which halving the volume costs about 10 dB: 1000 gives 0, 500 gives -999
// and 1 gives -9960, just above silence. Zero needs its own case because its logarithm has no
// finite value.
int32_t VolumeToMillibels(int32_t volume) {
    if (volume <= 0) return audio::kSilenceMb;
    if (volume > 1000) volume = 1000;
    return int32_t(std::trunc(3320.0 * std::log10(double(volume) / 1000.0)));
}

// Pan reuses the volume curve for the side that gets quieter, with the sign telling which way:
// -500 gives -999 and 500 gives 999. Values beyond either end are held at -10000 or 10000.
int32_t PanToMillibels(int32_t pan) {
    if (pan < -1000) return -10000;
    if (pan < 0) return VolumeToMillibels(1000 + pan);
    if (pan == 0) return 0;
    if (pan <= 1000) return -VolumeToMillibels(1000 - pan);
    return 10000;
}

namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < kSoundSlotCount; }

// Music and effects come from the install folder once the game is installed.
const char* DataFolder() { return g_settings.InstallType != 0 ? g_settings.InstallDir : g_settings.InstallSrc; }
// Voices only when the voices were installed as well.
const char* VoiceFolder() { return g_settings.InstallType > 1 ? g_settings.InstallDir : g_settings.InstallSrc; }

// A stream whose data is all decoded still counts until the ring has played it out. One waiting in
// its start delay or paused counts too, since the pause flag is not looked at.
bool IsPlaying(const SoundStream* s) {
    if (!s) return false;
    const int32_t st = s->state.load();
    return st == kStreamStarting || st == kStreamDecoding || (st == kStreamPlayingOut && !s->playedOut.load());
}

}  // namespace

SoundManager::~SoundManager() {
    for (int i = 0; i < kSoundSlotCount; ++i) StopSlot(i);
}

SoundStream* SoundManager::slot(int index) const {
    return ValidSlot(index) ? device.slots[index] : nullptr;
}

// Blocks until the stream's worker has ended, because StopSoundStream joins it. The delete must
// come after that, as the worker runs on this very object.
void SoundManager::StopSlot(int slot) {
    if (!ValidSlot(slot) || !device.slots[slot]) return;
    SoundStream* s = device.slots[slot];
    device.slots[slot] = nullptr;
    StopSoundStream(*s);
    delete s;
}

// The old stream ends even when the new file then fails to open, so a return of 0 from the open
// leaves the slot empty. A return of 1 means the file was found; bad audio data shows up later in
// the stream's state.
int SoundManager::StartStreamInSlot(int slot, const char* archive, const char* fileName, const char* folder,
                                    int volume, int loopCount, int fadeIn, int fadeTime, int startDelay, int pan,
                                    int reverbPreset) {
    if (!device.mixer || !ValidSlot(slot) || !fileName) return 0;
    StopSlot(slot);
    AddWork(kSoundStartWork);
    auto* stream = new SoundStream;
    SoundStreamParams params;
    params.volume = volume;
    params.loopCount = loopCount;
    params.fadeIn = fadeIn;
    params.fadeInTime = fadeTime;
    params.startDelay = startDelay;
    params.pan = pan;
    params.reverbPreset = reverbPreset;
    if (!OpenSoundStream(*stream, device.mixer, device.globalFocus, archive, fileName, folder, params,
                         device.runWorkers, device.makeSource)) {
        // No worker has started when the open fails, and the destructor does the remaining
        // clean-up.
        delete stream;
        return 0;
    }
    device.slots[slot] = stream;
    return 1;
}

int SoundManager::PlayBgm(const char* fileName, int track, int volume, int crossfade, int fadeTime, int loopCount,
                          int startDelay) {
    if (!device.mixer || !fileName || (track != 0 && track != 1)) return 0;
    std::string name = fileName;
    if (track == 1) {
        // The last four characters are taken as the extension: "theme.ogg" becomes "theme.sub". A
        // shorter name has nothing to replace.
        if (name.size() < 4) return 0;
        name.replace(name.size() - 4, 4, ".sub");
    }
    const char* folder = DataFolder();
    // With track 1 and its toggle at 1, the pair starts at 22 and the current slot is 23.
    const int pair = kBgmSlotFirst + 2 * track;
    const int current = pair + bgmToggle[track];
    if (crossfade) {
        if (SoundStream* old = device.slots[current]) {
            // A zero fade cannot be run as a fade-out; the old music ends at once
            // rather than playing on under the new one.
            if (fadeTime <= 0) StopSlot(current);
            else FadeOutSoundStream(*old, uint32_t(fadeTime));
        }
        // The toggle flips before the start, so the outgoing piece keeps its slot while it fades.
        // If an older piece is still fading in the other slot, StartStreamInSlot cuts it off. The
        // start delay is not used in a crossfade.
        bgmToggle[track] ^= 1;
        return StartStreamInSlot(pair + bgmToggle[track], kBgmArchive, name.c_str(), folder, volume, loopCount, 1,
                                 fadeTime, 0, 0, 0);
    }
    StopSlot(current);
    bgmToggle[track] ^= 1;
    return StartStreamInSlot(pair + bgmToggle[track], kBgmArchive, name.c_str(), folder, volume, loopCount, 0, 0,
                             startDelay, 0, 0);
}

// Ends just the current slot; a piece still fading out after a crossfade finishes its fade in the
// other one.
void SoundManager::StopBgm(int track) {
    if (!device.mixer || (track != 0 && track != 1)) return;
    StopSlot(kBgmSlotFirst + 2 * track + bgmToggle[track]);
}

void SoundManager::FadeOutBgm(int track, int time) {
    if (!device.mixer || (track != 0 && track != 1)) return;
    if (SoundStream* s = device.slots[kBgmSlotFirst + 2 * track + bgmToggle[track]])
        FadeOutSoundStream(*s, uint32_t(std::max(time, 0)));
}

// Both slots get the slide because either may still sound during a crossfade. A stream that is in
// a fade takes the target at once as the volume its fade is scaled to.
void SoundManager::SlideBgmVolume(int time, int track, int targetVolume) {
    if (!device.mixer || (track != 0 && track != 1)) return;
    SlideSlotVolume(kBgmSlotFirst + 2 * track, time, targetVolume);
    SlideSlotVolume(kBgmSlotFirst + 2 * track + 1, time, targetVolume);
}

double SoundManager::GetBgmPosition() {
    if (!device.mixer) return 0.0;
    const SoundStream* s = device.slots[kBgmSlotFirst + bgmToggle[0]];
    return s ? GetStreamPositionSeconds(*s) : 0.0;
}

int SoundManager::IsBgmPlaying() {
    if (!device.mixer) return 0;
    return IsPlaying(device.slots[kBgmSlotFirst + bgmToggle[0]]) ? 1 : 0;
}

int SoundManager::PlaySoundClip(int slot, const char* fileName, int voice, int volume, int loopCount, int fadeIn,
                                int fadeInTime, int startDelay, int pan, int reverbPreset) {
    if (!device.mixer || slot < 0 || slot > 9 || !fileName) return 0;
    if (voice)
        return PlayVoiceInSlot(kVoiceSlotFirst + slot, fileName, volume, loopCount, fadeIn, fadeInTime, startDelay,
                               pan, reverbPreset);
    return StartStreamInSlot(slot, kSoundEffectArchive, fileName, DataFolder(), volume, loopCount, fadeIn,
                             fadeInTime, startDelay, pan, reverbPreset);
}

// The first attempt clears the slot even when the patch archive lacks the file, which does no harm
// as the second attempt wants it empty as well. A patch file that opens but cannot be decoded does
// not bring in the other archive.
int SoundManager::PlayVoiceInSlot(int slot, const char* fileName, int volume, int loopCount, int fadeIn,
                                  int fadeInTime, int startDelay, int pan, int reverbPreset) {
    if (!device.mixer || !ValidSlot(slot) || !fileName) return 0;
    const char* folder = VoiceFolder();
    if (StartStreamInSlot(slot, kVoicePatchArchive, fileName, folder, volume, loopCount, fadeIn, fadeInTime,
                          startDelay, pan, reverbPreset))
        return 1;
    return StartStreamInSlot(slot, kVoiceArchive, fileName, folder, volume, loopCount, fadeIn, fadeInTime,
                             startDelay, pan, reverbPreset);
}

void SoundManager::StopSoundEffect(int slot) {
    if (!device.mixer || slot < 0 || slot > 9) return;
    StopSlot(slot);
}

void SoundManager::SlideSlotVolume(int slot, int time, int targetVolume) {
    if (!device.mixer || !ValidSlot(slot) || !device.slots[slot]) return;
    SlideSoundStream(*device.slots[slot], uint32_t(std::max(time, 0)), targetVolume);
}

int SoundManager::IsSlotPlaying(int slot) {
    if (!device.mixer || !ValidSlot(slot)) return 0;
    return IsPlaying(device.slots[slot]) ? 1 : 0;
}

void SoundManager::PauseAllSounds(int pause) {
    if (!device.mixer) return;
    for (SoundStream* s : device.slots)
        if (s) PauseSoundStream(*s, pause);
}

void SoundManager::SetSlotPan(int slot, int pan) {
    if (!device.mixer || !ValidSlot(slot) || !device.slots[slot]) return;
    SetSoundStreamPan(*device.slots[slot], pan);
}

void PauseSound() {
    if (g_soundManager) g_soundManager->PauseAllSounds(1);
}

void ResumeSound() {
    if (g_soundManager) g_soundManager->PauseAllSounds(0);
}

// A null mixer still yields a manager, marked with error -1. Its play, fade and query methods test
// the mixer and return early, so callers need no separate silent path.
SoundManager* CreateSoundManagerOn(audio::Mixer* mixer, int32_t globalFocus, bool runWorkers) {
    auto* manager = new SoundManager;
    manager->device.globalFocus = globalFocus;
    manager->device.runWorkers = runWorkers;
    manager->device.mixer = mixer;
    if (!mixer) {
        manager->device.error = -1;
        manager->error = -1;
    }
    return manager;
}

SoundManager* CreateSoundManager(void* /*mainWindow*/, int32_t globalFocus) {
    audio::Mixer* mixer = audio::CurrentAudioDevice().Open();
    SoundManager* manager = CreateSoundManagerOn(mixer, globalFocus, true);
    manager->device.ownsDevice = mixer != nullptr;
    return manager;
}

// The order matters: streams release their buffers to the mixer before the device closes, and the
// ownership flag is read before the manager that holds it is deleted.
void DestroySoundManager(SoundManager* manager) {
    if (!manager) return;
    for (int i = 0; i < kSoundSlotCount; ++i) manager->StopSlot(i);
    const bool owns = manager->device.ownsDevice;
    delete manager;
    if (owns) audio::CurrentAudioDevice().Close();
}

// Everything worth keeping is read before the old manager is freed. A manager that is missing or
// had failed counts as real, so this call tries to open the device again.
void RecreateSoundManager(SoundManager*& manager, int32_t globalFocus) {
    const bool real = !manager || manager->device.ownsDevice || manager->device.error != 0;
    audio::Mixer* mixer = manager ? manager->device.mixer : nullptr;
    const bool workers = manager ? manager->device.runWorkers : true;
    const PcmSourceFactory makeSource = manager ? manager->device.makeSource : nullptr;
    DestroySoundManager(manager);
    manager = real ? CreateSoundManager(nullptr, globalFocus) : CreateSoundManagerOn(mixer, globalFocus, workers);
    // The new device decodes as the old one did.
    if (manager) manager->device.makeSource = makeSource;
}

}  // namespace hs
