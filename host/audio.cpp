/*
 * Turns PCM rings and queued movie sound into the 16-bit stereo stream that SDL asks for. SDL's
 * audio thread calls Mixer::Mix, which sums the buffers and then the movie channel into a float
 * accumulator, still in 16-bit sample units, and rounds and clamps once at the end. Ring contents,
 * cursor moves and reverb changes take the buffer's lock, while volume, pan, frequency and play
 * state are atomics. Mix takes the mixer's lock before a buffer's or the movie's, so code holding
 * one of those must not call into the mixer.
 */
#include "host/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hs::audio {

float GainFromMillibels(int32_t mB) {
    if (mB <= kSilenceMb) return 0.0f;
    if (mB >= 0) return 1.0f;
    // Hundredths of a dB over 2000 is dB over 20, the amplitude exponent: -2000 is -20 dB, a
    // factor of 0.1.
    return float(std::pow(10.0, double(mB) / 2000.0));
}

void PanGains(int32_t panMb, float* left, float* right) {
    *left = 1.0f;
    *right = 1.0f;
    // Only a positive pan is negated, so even the lowest int32_t cannot overflow.
    if (panMb < 0) *right = GainFromMillibels(panMb);
    else if (panMb > 0) *left = GainFromMillibels(-panMb);
}

// ---------------------------------------------------------------------------
// VirtualBuffer

VirtualBuffer::VirtualBuffer(int channels, int rate, uint32_t bytes, bool globalFocus)
    : channels_(channels), rate_(rate), globalFocus_(globalFocus), ring_(bytes, 0),
      frequency_(rate) {}

VirtualBuffer::~VirtualBuffer() = default;

namespace {

// Stores `size` bytes (zeros when `data` is null) at `offset` in the ring,
// wrapping once; more than the ring holds is cut to its length.
void StoreInRing(std::vector<uint8_t>& ring, uint32_t offset, const void* data, uint32_t size) {
    const uint32_t total = uint32_t(ring.size());
    if (total == 0) return;
    size = std::min(size, total);
    offset %= total;
    // With a 100-byte ring, 30 bytes at offset 90 go as 10 at the end and 20 at the start. Size is
    // at most total here, so one wrap is enough.
    const uint32_t first = std::min(size, total - offset);
    auto put = [data](uint8_t* to, uint32_t from, uint32_t n) {
        if (data) std::memcpy(to, static_cast<const uint8_t*>(data) + from, n);
        else std::memset(to, 0, n);
    };
    put(ring.data() + offset, 0, first);
    if (size > first) put(ring.data(), first, size - first);
}

}  // namespace

void VirtualBuffer::Write(uint32_t offset, const void* data, uint32_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    StoreInRing(ring_, offset, data, size);
}

void VirtualBuffer::FillSilence(uint32_t offset, uint32_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    StoreInRing(ring_, offset, nullptr, size);
}

void VirtualBuffer::SetPlayCursor(uint32_t offset) {
    std::lock_guard<std::mutex> guard(lock_);
    const uint32_t total = uint32_t(ring_.size());
    offset = total ? offset % total : 0;
    // Rounds down to a whole frame, because MixInto divides the cursor by the frame size: stereo
    // offset 10 becomes 8.
    offset -= offset % blockAlign();
    cursor_.store(offset, std::memory_order_release);
    // The old phase has no meaning at the new position. It is a plain integer, so the lock is what
    // guards it against the mixer.
    fraction_ = 0;
}

void VirtualBuffer::Play(bool looping) {
    // Stored before playing_, so a mixer that sees the buffer playing also sees the new mode.
    looping_.store(looping, std::memory_order_release);
    playing_.store(true, std::memory_order_release);
}

void VirtualBuffer::Stop() { playing_.store(false, std::memory_order_release); }

bool VirtualBuffer::SetReverbPreset(int preset) {
    if (preset < 0 || preset >= kReverbPresetCount) return false;
    // The lock keeps the mixer from running a reverb while it is replaced. Setting the same preset
    // again builds a fresh one, which drops the ringing tail.
    std::lock_guard<std::mutex> guard(lock_);
    if (preset == 0) reverb_.reset();
    else reverb_ = std::make_unique<Reverb>(ReverbPresetParams(preset));
    reverbPreset_.store(preset, std::memory_order_release);
    return true;
}

int VirtualBuffer::reverbPreset() const { return reverbPreset_.load(std::memory_order_acquire); }

// Resamples by linear interpolation from a position held as a whole frame plus a 32-bit fraction,
// and stores both at the end so that the next block carries on without a jump. Volume, pan and
// frequency are read once, so a change takes effect at the next block.
void VirtualBuffer::MixInto(float* acc, int frames, bool muted) {
    if (!playing_.load(std::memory_order_acquire) || frames <= 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    const uint32_t align = blockAlign();
    const uint64_t frameCount = ring_.size() / align;
    if (frameCount == 0) return;
    const int freq = std::clamp(frequency_.load(std::memory_order_acquire), 100, 200000);
    // At 22050 Hz the step is 2^31, half a source frame, so each source frame yields two outputs,
    // the second midway to its neighbour.
    const uint64_t step = (uint64_t(freq) << 32) / kOutputRate;
    const bool looping = looping_.load(std::memory_order_acquire);
    uint64_t pos = cursor_.load(std::memory_order_relaxed) / align;
    uint64_t frac = fraction_;

    float gain = muted ? 0.0f : GainFromMillibels(volume_.load(std::memory_order_acquire));
    float left = 0, right = 0;
    PanGains(pan_.load(std::memory_order_acquire), &left, &right);
    left *= gain;
    right *= gain;

    const int16_t* pcm = reinterpret_cast<const int16_t*>(ring_.data());
    const bool audible = (left != 0.0f || right != 0.0f);
    const bool stereo = channels_ >= 2;
    int produced = 0;

    // With a reverb the full path runs even at zero gain, so that its delay lines keep up with the
    // source.
    if (!audible && !reverb_) {
        // Silent: only the cursor moves.
        const uint64_t advance = (frac + step * uint64_t(frames));
        pos += advance >> 32;
        frac = advance & 0xffffffffu;
        produced = frames;
        if (pos >= frameCount) {
            if (looping) pos %= frameCount;
            else { pos = 0; frac = 0; playing_.store(false, std::memory_order_release); }
        }
    } else {
        float* out = acc;
        if (reverb_) {
            scratch_.assign(size_t(frames) * 2, 0.0f);
            out = scratch_.data();
        }
        const bool direct = !reverb_;
        for (; produced < frames; ++produced) {
            uint64_t next = pos + 1;
            // The last frame blends into the first when looping; otherwise it is held, as there is
            // nothing after it.
            if (next >= frameCount) next = looping ? 0 : pos;
            float l0, r0, l1, r1;
            if (stereo) {
                l0 = pcm[pos * channels_];
                r0 = pcm[pos * channels_ + 1];
                l1 = pcm[next * channels_];
                r1 = pcm[next * channels_ + 1];
            } else {
                l0 = r0 = pcm[pos * channels_];
                l1 = r1 = pcm[next * channels_];
            }
            float l = l0, r = r0;
            // On a whole frame the sample is used as it stands, so a 44100 Hz source passes
            // without interpolation.
            if (frac != 0) {
                const float t = float(double(frac) / 4294967296.0);
                l += (l1 - l0) * t;
                r += (r1 - r0) * t;
            }
            if (direct) {
                out[produced * 2] += l * left;
                out[produced * 2 + 1] += r * right;
            } else {
                out[produced * 2] = l;
                out[produced * 2 + 1] = r;
            }
            frac += step;
            pos += frac >> 32;
            frac &= 0xffffffffu;
            if (pos >= frameCount) {
                if (looping) {
                    // A large step over a tiny ring can overshoot by more than one length, hence
                    // the modulo: frame 6 of a 2-frame ring becomes 0.
                    pos %= frameCount;
                } else {
                    pos = 0;
                    frac = 0;
                    playing_.store(false, std::memory_order_release);
                    // The break skips the loop's own increment, so the frame just written is
                    // counted here; otherwise the reverb branch would leave it out.
                    ++produced;
                    break;
                }
            }
        }
        if (reverb_) {
            // Runs before gain and pan, so these shape the room effect together with the dry
            // sound.
            reverb_->Process(scratch_.data(), produced);
            for (int i = 0; i < produced; ++i) {
                acc[i * 2] += scratch_[i * 2] * left;
                acc[i * 2 + 1] += scratch_[i * 2 + 1] * right;
            }
        }
    }
    fraction_ = frac;
    cursor_.store(uint32_t(pos * align), std::memory_order_release);
}

// ---------------------------------------------------------------------------
// MovieChannel

void MovieChannel::Push(const int16_t* frames, size_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    // Played samples are dropped only once they fill half the vector. With 600 of 1000 played, 400
    // are moved, so moving never costs more than was consumed.
    if (head_ > 0 && head_ * 2 >= fifo_.size()) {
        fifo_.erase(fifo_.begin(), fifo_.begin() + std::ptrdiff_t(head_));
        head_ = 0;
    }
    fifo_.insert(fifo_.end(), frames, frames + count * 2);
}

void MovieChannel::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    fifo_.clear();
    head_ = 0;
}

size_t MovieChannel::queued() const {
    std::lock_guard<std::mutex> guard(lock_);
    return (fifo_.size() - head_) / 2;
}

void MovieChannel::MixInto(float* acc, int frames) {
    if (!active() || paused()) return;
    std::lock_guard<std::mutex> guard(lock_);
    const size_t available = (fifo_.size() - head_) / 2;
    const size_t take = std::min(available, size_t(std::max(frames, 0)));
    const float gain = gain_.load(std::memory_order_acquire);
    const int16_t* src = fifo_.data() + head_;
    for (size_t i = 0; i < take * 2; ++i) acc[i] += float(src[i]) * gain;
    head_ += take * 2;
    if (head_ == fifo_.size()) {
        fifo_.clear();
        head_ = 0;
    }
    // Counts only frames really taken, so the movie's clock stands still while the queue is empty.
    played_.fetch_add(take, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------
// Mixer

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

std::shared_ptr<VirtualBuffer> Mixer::CreateBuffer(int channels, int rate, uint32_t bytes,
                                                   bool globalFocus) {
    if (channels < 1 || channels > 2 || rate < 100 || rate > 200000) return nullptr;
    const uint32_t align = uint32_t(channels) * 2;
    // Keeps the ring a whole number of frames: 1002 stereo bytes become 1000, and 3 become 0 and
    // are refused below.
    bytes -= bytes % align;
    if (bytes == 0 || bytes > (64u << 20)) return nullptr;
    auto buffer = std::make_shared<VirtualBuffer>(channels, rate, bytes, globalFocus);
    std::lock_guard<std::mutex> guard(lock_);
    buffers_.push_back(buffer);
    return buffer;
}

void Mixer::ReleaseBuffer(const std::shared_ptr<VirtualBuffer>& buffer) {
    // Mix holds this lock for its whole run, so once this returns the mixer no longer touches the
    // buffer.
    std::lock_guard<std::mutex> guard(lock_);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

size_t Mixer::bufferCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return buffers_.size();
}

void Mixer::Mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    acc_.assign(size_t(frames) * 2, 0.0f);
    const bool focused = focused_.load(std::memory_order_acquire);
    for (auto& buffer : buffers_) buffer->MixInto(acc_.data(), frames, !focused && !buffer->globalFocus());
    movie_.MixInto(acc_.data(), frames);
    for (size_t i = 0; i < acc_.size(); ++i) {
        const float v = std::nearbyint(acc_[i]);
        // Loud sums saturate instead of wrapping round: 30000 + 10000 gives 32767.
        out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

// ---------------------------------------------------------------------------
// The SDL device

namespace {

void AudioCallback(void* user, Uint8* stream, int len) {
    // A stereo 16-bit frame is 4 bytes, so 4096 bytes are 1024 frames.
    static_cast<Mixer*>(user)->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
}

class SdlDevice final : public AudioDevice {
public:
    Mixer* Open() override {
        if (device_ != 0) return &mixer();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = kOutputChannels;
        want.samples = 1024;
        want.callback = AudioCallback;
        want.userdata = &mixer();
        SDL_AudioSpec have{};
        // No format changes are allowed, so SDL converts for the hardware and the callback can
        // rely on the requested layout.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        // SDL opens devices paused; the callback starts only after this.
        SDL_PauseAudioDevice(device_, 0);
        return &mixer();
    }

    void Close() override {
        if (device_ == 0) return;
        // SDL does not run the callback again once this returns. The mixer and its buffers stay,
        // and a later Open() goes on with them.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool IsOpen() const override { return device_ != 0; }

    Mixer& mixer() override {
        // Never destroyed: the audio thread may still run while statics unwind.
        static Mixer* mixer = new Mixer;
        return *mixer;
    }

private:
    SDL_AudioDeviceID device_ = 0;
};

AudioDevice* g_installed = nullptr;

}  // namespace

AudioDevice& SdlAudioDevice() {
    static SdlDevice device;
    return device;
}

// The pointer is not owned: the device must outlive its use, and null brings back SDL's.
void SetAudioDevice(AudioDevice* device) { g_installed = device; }
AudioDevice& CurrentAudioDevice() { return g_installed ? *g_installed : SdlAudioDevice(); }

void SetWindowFocused(bool focused) { CurrentAudioDevice().mixer().SetFocused(focused); }

}  // namespace hs::audio
