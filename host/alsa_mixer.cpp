/*
 * Drives one ALSA simple-mixer element for volume and mute. The factory opens the mixer and keeps
 * it only if that element offers a volume or a mute control. Each control call goes through
 * Element(), which caches the element it finds beside the handle. A missing handle or element, or
 * a failing ALSA call, comes back as false.
 */
#include "host/alsa_mixer.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <vector>

namespace hs {

namespace {

class AlsaMixer : public SystemMixerBackend {
public:
    // Closing the handle also frees its elements, so the cached elem_ needs no release of its own.
    ~AlsaMixer() override {
        if (handle_) snd_mixer_close(handle_);
    }

    bool Open() {
        if (snd_mixer_open(&handle_, 0) < 0) {
            handle_ = nullptr;
            return false;
        }
        // The order matters: elements exist only once a card is attached, the simple-element class
        // is registered and the controls are loaded. On failure the handle stays set and the
        // destructor closes it.
        if (snd_mixer_attach(handle_, "default") < 0 || snd_mixer_selem_register(handle_, nullptr, nullptr) < 0 ||
            snd_mixer_load(handle_) < 0)
            return false;
        return true;
    }

    bool FindVolumeControl(int64_t* minimum, int64_t* maximum) override {
        snd_mixer_elem_t* e = Element();
        if (!e || !snd_mixer_selem_has_playback_volume(e)) return false;
        // ALSA works in long; the locals bridge to int64_t and leave the caller's outputs
        // untouched on failure.
        long lo = 0, hi = 0;
        if (snd_mixer_selem_get_playback_volume_range(e, &lo, &hi) < 0) return false;
        *minimum = lo;
        *maximum = hi;
        return true;
    }
    bool FindMuteControl() override {
        snd_mixer_elem_t* e = Element();
        return e && snd_mixer_selem_has_playback_switch(e);
    }
    bool GetVolume(int64_t* value) override {
        snd_mixer_elem_t* e = Element();
        long v = 0;
        if (!e || snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0) return false;
        *value = v;
        return true;
    }
    bool SetVolume(int64_t value) override {
        snd_mixer_elem_t* e = Element();
        return e && snd_mixer_selem_set_playback_volume_all(e, long(value)) >= 0;
    }
    bool GetMute(int32_t* muted) override {
        snd_mixer_elem_t* e = Element();
        int on = 0;
        if (!e || snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0) return false;
        *muted = on ? 0 : 1;
        return true;
    }
    bool SetMute(int32_t muted) override {
        snd_mixer_elem_t* e = Element();
        return e && snd_mixer_selem_set_playback_switch_all(e, muted ? 0 : 1) >= 0;
    }
    bool PollChanged() override {
        if (!handle_) return false;
        const int count = snd_mixer_poll_descriptors_count(handle_);
        if (count <= 0) return false;
        std::vector<pollfd> fds(static_cast<size_t>(count));
        if (snd_mixer_poll_descriptors(handle_, fds.data(), unsigned(count)) < 0) return false;
        // A zero timeout makes this a pure check that never waits.
        if (poll(fds.data(), nfds_t(count), 0) <= 0) return false;
        unsigned short revents = 0;
        // Raw poll results need not map directly to mixer events, so ALSA translates them before
        // they are tested.
        snd_mixer_poll_descriptors_revents(handle_, fds.data(), unsigned(count), &revents);
        return (revents & (POLLIN | POLLPRI)) && snd_mixer_handle_events(handle_) > 0;
    }

private:
    snd_mixer_elem_t* Element() {
        if (!handle_) return nullptr;
        // Only a hit is cached; when neither name is found, the next call searches again.
        if (elem_) return elem_;
        for (const char* name : {"Master", "PCM"}) {
            snd_mixer_selem_id_t* sid = nullptr;
            if (snd_mixer_selem_id_malloc(&sid) < 0) return nullptr;
            snd_mixer_selem_id_set_index(sid, 0);
            snd_mixer_selem_id_set_name(sid, name);
            elem_ = snd_mixer_find_selem(handle_, sid);
            snd_mixer_selem_id_free(sid);
            if (elem_) break;
        }
        return elem_;
    }

    snd_mixer_t* handle_ = nullptr;
    snd_mixer_elem_t* elem_ = nullptr;
};

}  // namespace

namespace {
// A machine without a card is normal here; ALSA's own complaints would only
// clutter standard error.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

std::unique_ptr<SystemMixerBackend> OpenAlsaMixer() {
    auto mixer = std::make_unique<AlsaMixer>();
    // The handler is global to ALSA, so it is swapped only around Open(); passing null afterwards
    // restores the default.
    snd_lib_error_set_handler(QuietAlsaError);
    const bool opened = mixer->Open();
    snd_lib_error_set_handler(nullptr);
    if (!opened) return nullptr;
    int64_t lo = 0, hi = 0;
    if (!mixer->FindVolumeControl(&lo, &hi) && !mixer->FindMuteControl()) return nullptr;
    return mixer;
}

}  // namespace hs
