// The host's sound output: one 44.1 kHz stereo 16-bit device and our own
// mixer of virtual secondary buffers (a ring of PCM with a play cursor, a
// volume and pan in hundredths of a decibel, a frequency and an optional
// reverb), plus one FIFO channel for movie sound. The mixing function is plain
// code: tests create a Mixer and call Mix themselves, no device needed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace hs::audio {

inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;
inline constexpr int32_t kSilenceMb = -10000;

// Gain of an attenuation in hundredths of a dB: 10^(mB/2000); -10000 and
// below is exactly 0, 0 and above is exactly 1.
float GainFromMillibels(int32_t mB);

// Left and right factors of a pan in hundredths of a dB: a negative pan
// attenuates the right side, a positive one the left; +-10000 silences that
// side exactly.
void PanGains(int32_t panMb, float* left, float* right);

class Reverb;

// One secondary buffer: 16-bit PCM of the source's channel count and rate.
// Worker threads write into the ring while the mixer reads it; the writes
// take the buffer's lock (the stand-in for Lock/Unlock).
class VirtualBuffer {
public:
    VirtualBuffer(int channels, int rate, uint32_t bytes, bool globalFocus);
    ~VirtualBuffer();
    VirtualBuffer(const VirtualBuffer&) = delete;
    VirtualBuffer& operator=(const VirtualBuffer&) = delete;

    int channels() const { return channels_; }
    int rate() const { return rate_; }
    uint32_t bytes() const { return uint32_t(ring_.size()); }
    uint32_t blockAlign() const { return uint32_t(channels_) * 2; }
    bool globalFocus() const { return globalFocus_; }

    // Copies `size` bytes in at `offset`, wrapping round the end of the ring.
    void Write(uint32_t offset, const void* data, uint32_t size);
    // Writes `size` bytes of silence at `offset`, wrapping likewise.
    void FillSilence(uint32_t offset, uint32_t size);

    // Byte offset of the next byte to be played (always a whole frame).
    uint32_t PlayCursor() const { return cursor_.load(std::memory_order_acquire); }
    void SetPlayCursor(uint32_t offset);
    // A looping buffer wraps round its ring; a non-looping one stops at its end.
    void Play(bool looping);
    void Stop();
    bool playing() const { return playing_.load(std::memory_order_acquire); }

    void SetVolume(int32_t mB) { volume_.store(mB, std::memory_order_release); }
    int32_t volume() const { return volume_.load(std::memory_order_acquire); }
    void SetPan(int32_t mB) { pan_.store(mB, std::memory_order_release); }
    int32_t pan() const { return pan_.load(std::memory_order_acquire); }
    void SetFrequency(int rate) { frequency_.store(rate, std::memory_order_release); }
    int frequency() const { return frequency_.load(std::memory_order_acquire); }

    // Reverb by I3DL2 environment preset (1..29); 0 removes it (an exact bypass).
    // False for a preset number outside 0..29.
    bool SetReverbPreset(int preset);
    int reverbPreset() const;

    // Mixes `frames` output frames of this buffer into `acc` (interleaved
    // stereo floats), advancing the play cursor. Called by the mixer.
    void MixInto(float* acc, int frames, bool muted);

private:
    int channels_;
    int rate_;
    bool globalFocus_;
    std::vector<uint8_t> ring_;
    std::mutex lock_;
    std::atomic<uint32_t> cursor_{0};
    uint64_t fraction_ = 0;  // resampling phase, 32.32 fixed point of a source frame
    std::atomic<bool> playing_{false};
    std::atomic<bool> looping_{false};
    std::atomic<int32_t> volume_{0};
    std::atomic<int32_t> pan_{0};
    std::atomic<int> frequency_;
    std::unique_ptr<Reverb> reverb_;
    std::atomic<int> reverbPreset_{0};
    std::vector<float> scratch_;
};

// Movie sound: interleaved 44.1 kHz stereo 16-bit frames queued by the movie
// decoder and drained by the mixer. The frames it has played are the movie's
// clock.
class MovieChannel {
public:
    void Push(const int16_t* frames, size_t count);
    void Clear();  // drops what is queued; the played count stays
    size_t queued() const;
    uint64_t played() const { return played_.load(std::memory_order_acquire); }
    void ResetPlayed(uint64_t frames = 0) { played_.store(frames, std::memory_order_release); }
    void SetPaused(bool paused) { paused_.store(paused, std::memory_order_release); }
    bool paused() const { return paused_.load(std::memory_order_acquire); }
    void SetGain(float gain) { gain_.store(gain, std::memory_order_release); }
    void SetActive(bool active) { active_.store(active, std::memory_order_release); }
    bool active() const { return active_.load(std::memory_order_acquire); }

    void MixInto(float* acc, int frames);

private:
    mutable std::mutex lock_;
    std::vector<int16_t> fifo_;
    size_t head_ = 0;  // first queued sample in fifo_
    std::atomic<uint64_t> played_{0};
    std::atomic<bool> paused_{false};
    std::atomic<bool> active_{false};
    std::atomic<float> gain_{1.0f};
};

class Mixer {
public:
    Mixer();
    ~Mixer();

    // A new stopped, silent-free buffer (volume 0 mB, pan 0) of `bytes`
    // bytes, rounded down to whole frames; null for an unusable format.
    std::shared_ptr<VirtualBuffer> CreateBuffer(int channels, int rate, uint32_t bytes,
                                                bool globalFocus);
    // Removes the buffer from the mix; the caller may then free it.
    void ReleaseBuffer(const std::shared_ptr<VirtualBuffer>& buffer);
    size_t bufferCount() const;

    // While the window is not focused, buffers without global focus are
    // muted but keep advancing.
    void SetFocused(bool focused) { focused_.store(focused, std::memory_order_release); }
    bool focused() const { return focused_.load(std::memory_order_acquire); }

    MovieChannel& movie() { return movie_; }

    // Mixes `frames` interleaved stereo frames into `out`.
    void Mix(int16_t* out, int frames);

private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<VirtualBuffer>> buffers_;
    std::atomic<bool> focused_{true};
    MovieChannel movie_;
    std::vector<float> acc_;
    std::vector<std::shared_ptr<VirtualBuffer>> snapshot_;
};

// The sound device: it drives one mixer, which lives for the whole program so
// that buffers made on it stay valid across a re-open.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts the device; the mixer it drives, or null when it cannot start.
    virtual Mixer* Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The device's mixer, open or not.
    virtual Mixer& mixer() = 0;
};

// The SDL device (44.1 kHz, S16, stereo).
AudioDevice& SdlAudioDevice();
// The device the program plays on: the one installed, SDL's when none is.
void SetAudioDevice(AudioDevice* device);
AudioDevice& CurrentAudioDevice();

// Focus of the game window, for buffers without global focus; the window
// procedure calls this when the window gains or loses focus.
void SetWindowFocused(bool focused);

// I3DL2 environment parameters of the reverb presets (index 0..29).
struct I3dl2Params {
    int32_t room;          // mB
    int32_t roomHF;        // mB
    float roomRolloff;
    float decayTime;       // s
    float decayHFRatio;
    int32_t reflections;   // mB
    float reflectionsDelay;  // s
    int32_t reverb;        // mB
    float reverbDelay;     // s
    float diffusion;       // %
    float density;         // %
    float hfReference;     // Hz
};
inline constexpr int kReverbPresetCount = 30;
const I3dl2Params& ReverbPresetParams(int preset);

// Our own reverb: early reflections plus a comb and all-pass network whose
// delays, feedback and damping come from the I3DL2 parameters. Dry signal
// passes unchanged; the room effect is added to it.
class Reverb {
public:
    explicit Reverb(const I3dl2Params& params);
    ~Reverb();
    // In place over interleaved stereo floats.
    void Process(float* stereo, int frames);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hs::audio
