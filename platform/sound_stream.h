// One Ogg Vorbis file from an archive, decoded by its own worker thread into
// a five-second ring buffer of the host mixer while it plays. The main thread
// controls a stream only through single-word fields the worker polls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/archive.h"

namespace hs {

namespace audio {
class Mixer;
class VirtualBuffer;
}  // namespace audio

// 16-bit little-endian PCM out of a compressed file. The Ogg Vorbis source
// reads an archive member through callbacks bounded to the member; tests put
// a fake in its place.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    // Opens the decoder; false when the data is not a readable stream.
    virtual bool Open() = 0;
    virtual int channels() const = 0;
    virtual int rate() const = 0;
    virtual int64_t totalFrames() = 0;
    // A comment's value ("" when absent), the key matched without letter case.
    virtual std::string Comment(const char* key) = 0;
    // Up to `bytes` bytes of interleaved PCM: > 0 bytes read, 0 the end of the
    // data, kPcmHole a gap to skip, any other negative value an error.
    virtual long Read(char* dest, int bytes) = 0;
    virtual bool SeekFrame(int64_t frame) = 0;
};
inline constexpr long kPcmHole = -3;

// The Ogg Vorbis source over an open member (the file stays owned by the caller).
std::unique_ptr<PcmSource> MakeOggSource(ArchiveFile* file);

// Stream states.
enum : int32_t {
    kStreamDecoding = 0,
    kStreamPlayingOut = 1,
    kStreamStopped = 2,
    kStreamStarting = 3,
    kStreamFailed = 4,
};

inline constexpr int32_t kStreamTickMs = 16;
inline constexpr int32_t kStreamChunkTarget = 882000 / 16 - 8202;  // 46,923 bytes
inline constexpr int32_t kStreamReadBytes = 8192;

struct SoundStreamParams {
    int32_t volume = 1000;
    int32_t loopCount = 0;  // extra passes; negative: for ever
    int32_t fadeIn = 0;
    int32_t fadeInTime = 0;
    int32_t startDelay = 0;
    int32_t pan = 0;
    int32_t reverbPreset = 0;
};

class SoundStream {
public:
    SoundStream() = default;
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    ArchiveFile file;  // the Ogg member
    std::atomic<int32_t> state{kStreamStarting};
    std::atomic<int32_t> stopRequest{0};
    std::atomic<int32_t> loopsLeft{0};
    int32_t loopStart = 0;   // sample frames
    int32_t loopLength = 0;  // sample frames; 0: to the end of the file
    std::atomic<int32_t> playedOut{0};
    int32_t globalFocus = 0;
    int32_t notStarted = 1;
    uint32_t bufferBytes = 0;
    uint32_t writePos = 0;
    uint32_t endPos = 0;
    std::atomic<int32_t> channels{0};  // the format; 0 until known
    std::atomic<int32_t> rate{0};
    std::atomic<int32_t> paused{0};
    int32_t startDelay = 0;
    std::atomic<int32_t> fade{0};  // 0 none, 1 fade-in, -1 fade-out
    std::atomic<int32_t> volume{1000};
    std::atomic<int32_t> pan{0};
    int32_t reverbPreset = 0;
    int32_t wrapped = 0;
    std::atomic<uint32_t> fadeStart{0};
    std::atomic<uint32_t> fadeTime{0};
    std::atomic<int32_t> slideRequest{0};
    std::atomic<int32_t> slideTimed{0};
    std::atomic<int32_t> panChanged{0};
    std::atomic<int32_t> slideTarget{0};
    std::atomic<uint32_t> slideStart{0};
    std::atomic<uint32_t> slideTime{0};
    uint32_t pauseStart = 0;
    uint32_t lastEndCursor = 0;
    int32_t chunkBytes = 0;
    // PCM bytes decoded from the file's start (reset at each loop jump); 64
    // bits, so no stream is too long for the count.
    int64_t decodedBytes = 0;
    std::atomic<int32_t> playedBytes{0};
    uint32_t prevCursor = 0;
    int32_t endReached = 0;
    int32_t chunkPending = 0;
    int32_t oggOpen = 0;
    // A read has failed or skipped a hole: the decoder is not asked to seek in
    // such a stream any more (a damaged stream can crash libvorbis's seek).
    int32_t damaged = 0;
    int64_t totalFrames = 0;
    std::vector<uint8_t> decodeBuffer;

    audio::Mixer* mixer = nullptr;  // borrowed from the device
    std::unique_ptr<PcmSource> source;

    // The worker's body, one step at a time: waits out the start delay, opens
    // the decoder, then ticks. Returns the milliseconds to sleep before the
    // next step, or -1 when the worker has ended. Tests call it with a fake
    // clock instead of running the thread.
    int32_t Step(uint32_t now);
    // One tick of the running stream (after opening); -1 when it ends.
    int32_t Tick(uint32_t now);

    // The buffer (null until opened, or when none could be made).
    std::shared_ptr<audio::VirtualBuffer> buffer() const;
    bool workerRunning() const { return worker_.joinable(); }
    int32_t openCalls() const { return openCalls_; }

private:
    friend bool OpenSoundStreamWithSource(SoundStream&, audio::Mixer*, int32_t,
                                          std::unique_ptr<PcmSource>, const SoundStreamParams&,
                                          bool);
    friend void StopSoundStream(SoundStream&);
    friend void PauseSoundStream(SoundStream&, int32_t);
    friend int64_t GetStreamLengthBytes(SoundStream&);

    bool OpenOggStream(uint32_t now);
    bool DecodeChunk();
    void WriteStreamBuffer();
    void Finish();
    void Run();

    int phase_ = 0;  // 0 start delay, 1 open, 2 ticking, 3 ended
    uint32_t delayStart_ = 0;
    bool delayStarted_ = false;
    uint32_t delayHeldAt_ = 0;  // a pause holds the start delay from here
    bool delayHeld_ = false;
    int32_t openCalls_ = 0;
    mutable std::mutex bufferLock_;
    std::shared_ptr<audio::VirtualBuffer> buffer_;
    std::thread worker_;
};

// Opens the member (OpenArchiveFile) and starts the worker. False when the
// member could not be opened: the stream is then failed (state 4) and does
// nothing else; its owner deletes it.
bool OpenSoundStream(SoundStream& stream, audio::Mixer* mixer, int32_t globalFocus,
                     const char* archive, const char* member, const char* folder,
                     const SoundStreamParams& params, bool startWorker = true,
                     std::unique_ptr<PcmSource> (*makeSource)(ArchiveFile*, const char*) = nullptr);
// The same over a given source (no member); tests use it with fakes.
bool OpenSoundStreamWithSource(SoundStream& stream, audio::Mixer* mixer, int32_t globalFocus,
                               std::unique_ptr<PcmSource> source, const SoundStreamParams& params,
                               bool startWorker);
// Asks the worker to end and waits for it (it polls at least every 16 ms,
// also while paused or failed), then frees the decoder, buffer and file.
void StopSoundStream(SoundStream& stream);
// 1 when a fade-out over `time` ms was started.
int32_t FadeOutSoundStream(SoundStream& stream, uint32_t time);
void SlideSoundStream(SoundStream& stream, uint32_t time, int32_t target);
void SetSoundStreamPan(SoundStream& stream, int32_t pan);
void PauseSoundStream(SoundStream& stream, int32_t pause);
double GetStreamPositionSeconds(const SoundStream& stream);
int64_t GetStreamLengthBytes(SoundStream& stream);

}  // namespace hs
