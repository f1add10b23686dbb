// The computer's master volume and mute through the ALSA simple mixer of the
// default card ("Master", else "PCM"). No ALSA types here: the engine sees
// only this small interface, and tests put a fake behind it.
#pragma once

#include <cstdint>
#include <memory>

namespace hs {

class SystemMixerBackend {
public:
    virtual ~SystemMixerBackend() = default;
    // Looks up the volume control; its raw range on success.
    virtual bool FindVolumeControl(int64_t* minimum, int64_t* maximum) = 0;
    virtual bool FindMuteControl() = 0;
    virtual bool GetVolume(int64_t* value) = 0;  // one channel (front left)
    virtual bool SetVolume(int64_t value) = 0;   // all channels
    // 1 muted, 0 sounding (ALSA's switch is the other way round).
    virtual bool GetMute(int32_t* muted) = 0;
    virtual bool SetMute(int32_t muted) = 0;
    // Handles pending change events without blocking; true when a control
    // changed since the last call (by us or anyone else).
    virtual bool PollChanged() = 0;
};

// The default card's mixer; null when there is no card or no usable element.
std::unique_ptr<SystemMixerBackend> OpenAlsaMixer();

}  // namespace hs
