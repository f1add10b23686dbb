/*
 * Reads and sets the system's master volume and mute through a SystemMixerBackend, with the volume
 * as a percentage of the control's raw range. OpenSystemMixer installs the backend, the get and
 * set calls look their control up on first use and remember it, and PollSystemMixer turns a
 * reported change into a posted window event. Without a backend these calls return 0.
 */
#include "platform/system_mixer.h"

#include "host/window.h"

#include <algorithm>

namespace hs {

SystemMixer* g_systemMixer = nullptr;

bool MixerValueToPercent(int64_t value, int64_t minimum, int64_t maximum, int32_t* percent) {
    if (maximum <= minimum) return false;
    const int64_t range = maximum - minimum;
    // Clamped first, so a value outside the range reads as 0 or 100. Adding half the range rounds
    // to the nearest: 44 in 0..87 gives (4400 + 43) / 87 = 51.
    const int64_t v = std::clamp(value, minimum, maximum) - minimum;
    *percent = int32_t((v * 100 + range / 2) / range);
    return true;
}

int64_t MixerPercentToValue(int32_t percent, int64_t minimum, int64_t maximum) {
    percent = std::clamp(percent, 0, 100);
    // Multiplied before dividing, then cut: 50 percent of 0..87 gives 4350 / 100 = 43, which reads
    // back as 49.
    return minimum + (maximum - minimum) * percent / 100;
}

namespace {

bool LookUpVolume(SystemMixer& m) {
    if (!m.mixer) return false;
    if (m.volumeControl >= 0) return true;
    int64_t lo = 0, hi = 0;
    // A failed search is not remembered, so the next call tries again.
    if (!m.mixer->FindVolumeControl(&lo, &hi)) return false;
    m.volumeMinimum = lo;
    m.volumeMaximum = hi;
    m.volumeControl = 0;
    return true;
}

bool LookUpMute(SystemMixer& m) {
    if (!m.mixer) return false;
    if (m.muteControl >= 0) return true;
    if (!m.mixer->FindMuteControl()) return false;
    m.muteControl = 1;
    return true;
}

}  // namespace

void OpenSystemMixerWith(SystemMixer& m, std::unique_ptr<SystemMixerBackend> backend) {
    m.volumeControl = -1;
    m.muteControl = -1;
    m.mixer = std::move(backend);
}

void OpenSystemMixer(SystemMixer& m, void*) { OpenSystemMixerWith(m, OpenAlsaMixer()); }

void CloseSystemMixer(SystemMixer& m) {
    m.mixer.reset();
    m.volumeControl = -1;
    m.muteControl = -1;
}

int32_t GetMasterVolume(SystemMixer& m, int32_t* percent) {
    if (!percent || !LookUpVolume(m)) return 0;
    int64_t value = 0;
    if (!m.mixer->GetVolume(&value)) return 0;
    int32_t p = 0;
    if (!MixerValueToPercent(value, m.volumeMinimum, m.volumeMaximum, &p)) return 0;
    *percent = p;
    return 1;
}

int32_t SetMasterVolume(SystemMixer& m, int32_t percent) {
    if (!LookUpVolume(m)) return 0;
    if (m.volumeMaximum <= m.volumeMinimum) return 0;
    return m.mixer->SetVolume(MixerPercentToValue(percent, m.volumeMinimum, m.volumeMaximum)) ? 1 : 0;
}

int32_t GetMasterMute(SystemMixer& m, int32_t* state) {
    if (!state || !LookUpMute(m)) return 0;
    int32_t muted = 0;
    if (!m.mixer->GetMute(&muted)) return 0;
    *state = muted;
    return 1;
}

int32_t SetMasterMute(SystemMixer& m, int32_t state) {
    if (!LookUpMute(m)) return 0;
    return m.mixer->SetMute(state ? 1 : 0) ? 1 : 0;
}

int32_t PollSystemMixer(SystemMixer& m) {
    if (!m.mixer || !m.mixer->PollChanged()) return 0;
    Windows().PostMixerChange();
    return 1;
}

}  // namespace hs
