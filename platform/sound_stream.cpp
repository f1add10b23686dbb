/*
 * Plays one archive member of Ogg Vorbis data through a ring buffer of the mixer, normally on a
 * worker thread of its own. Run calls Step until it returns -1; Step waits out the start delay,
 * opens the decoder and then calls Tick. Each Tick decodes at most one chunk into decodeBuffer,
 * moves it to the ring when there is room, and applies pan, slides and fades. Other threads mostly
 * leave requests in atomics for the next Tick, though pausing also stops and starts the buffer
 * directly. StopSoundStream must join the worker before Finish frees what it uses.
 */
#include "platform/sound_stream.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/audio.h"
#include "host/clock.h"
#include "platform/sound_manager.h"

namespace hs {

namespace {

// Consecutive unreadable reads a chunk tolerates before the stream is
// declared broken: a damaged file must not spin the worker for ever, since
// stopping the stream waits for the worker.
constexpr int kMaxBadReads = 64;

// ---------------------------------------------------------------------------
// Ogg Vorbis through callbacks that never read past the member.

class OggSource : public PcmSource {
public:
    // The archive file is borrowed and must outlive this object; SoundStream::Finish drops the
    // source before closing the file.
    explicit OggSource(ArchiveFile* file) : file_(file) {}
    ~OggSource() override {
        if (open_) ov_clear(&vf_);
    }

    bool Open() override {
        if (open_) {
            ov_clear(&vf_);
            open_ = false;
        }
        if (!file_ || !file_->stream) return false;
        // pos_ counts from the member's start and has to match the real file position, since
        // ReadCb reads from wherever the file stands.
        pos_ = 0;
        if (fseeko(file_->stream, file_->start, SEEK_SET) != 0) return false;
        ov_callbacks callbacks{};
        callbacks.read_func = &OggSource::ReadCb;
        callbacks.seek_func = &OggSource::SeekCb;
        callbacks.close_func = &OggSource::CloseCb;
        callbacks.tell_func = &OggSource::TellCb;
        // The library keeps this object's address for its callbacks, so the source must stay where
        // it is while open. open_ is set only after success, which keeps ov_clear away from a file
        // that did not open.
        if (ov_open_callbacks(this, &vf_, nullptr, 0, callbacks) != 0) return false;
        open_ = true;
        vorbis_info* info = ov_info(&vf_, -1);
        if (!info) return false;
        channels_ = info->channels;
        rate_ = int(info->rate);
        return true;
    }
    int channels() const override { return channels_; }
    int rate() const override { return rate_; }
    int64_t totalFrames() override {
        if (!open_) return 0;
        const ogg_int64_t total = ov_pcm_total(&vf_, -1);
        return total < 0 ? 0 : int64_t(total);
    }
    std::string Comment(const char* key) override {
        if (!open_) return {};
        vorbis_comment* vc = ov_comment(&vf_, -1);
        if (!vc) return {};
        const char* value = vorbis_comment_query(vc, key, 0);
        return value ? std::string(value) : std::string();
    }
    // Delivers interleaved signed 16-bit little-endian samples, often fewer bytes than asked for,
    // and 0 at the end. A gap in the data gets its own code so that DecodeChunk can try again,
    // while other negative results end the stream.
    long Read(char* dest, int bytes) override {
        if (!open_) return -1;
        int section = 0;
        const long n = ov_read(&vf_, dest, bytes, 0, 2, 1, &section);
        if (n == OV_HOLE) return kPcmHole;
        return n;
    }
    bool SeekFrame(int64_t frame) override { return open_ && ov_pcm_seek(&vf_, frame) == 0; }

private:
    // Behaves like fread over the member alone. With a limit of 1000 and pos_ at 900, a request
    // for 8500 bytes reads 100, so the decoder sees an end of file where the next member begins.
    static size_t ReadCb(void* ptr, size_t size, size_t nmemb, void* source) {
        auto* self = static_cast<OggSource*>(source);
        if (size == 0 || nmemb == 0) return 0;
        const int64_t want = int64_t(size) * int64_t(nmemb);
        const int64_t left = std::max<int64_t>(0, self->file_->limit - self->pos_);
        int64_t take = want;
        if (self->pos_ + want > self->file_->limit) {
            std::memset(ptr, 0, size_t(want));
            take = left;
        }
        if (take <= 0) return 0;
        const size_t got = std::fread(ptr, 1, size_t(take), self->file_->stream);
        self->pos_ += int64_t(got);
        return got / size;
    }
    // Offsets are relative to the member: with start 5000 and limit 1000, SEEK_END and -100 give
    // target 900 and file position 5900. Targets outside 0 to limit are refused, and pos_ changes
    // only after the real seek has worked.
    static int SeekCb(void* source, ogg_int64_t offset, int whence) {
        auto* self = static_cast<OggSource*>(source);
        int64_t target;
        switch (whence) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = self->pos_ + offset; break;
        case SEEK_END: target = self->file_->limit + offset; break;
        default: return -1;
        }
        if (target < 0 || target > self->file_->limit) return -1;
        if (fseeko(self->file_->stream, self->file_->start + target, SEEK_SET) != 0) return -1;
        self->pos_ = target;
        return 0;
    }
    // Does nothing because the file handle belongs to the SoundStream, which closes it in Finish.
    static int CloseCb(void*) { return 0; }
    static long TellCb(void* source) { return long(static_cast<OggSource*>(source)->pos_); }

    ArchiveFile* file_;
    OggVorbis_File vf_{};
    bool open_ = false;
    int64_t pos_ = 0;
    int channels_ = 0;
    int rate_ = 0;
};

// A loop comment's sample frame count: decimal digits only. -1 for anything
// else ("12x", "-5", a value past 32 bits), 0 when the comment is absent.
int64_t ParseFrames(const std::string& text) {
    if (text.empty()) return 0;
    // Ten digits are enough for the largest accepted value, 2147483647, and keep the sum far from
    // overflowing 64 bits.
    if (text.size() > 10) return -1;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v <= INT32_MAX ? v : -1;
}

// The same curve as VolumeToMillibels, with the level held to 0..1000 first.
int32_t FadeMillibels(int32_t v) {
    v = std::clamp(v, 0, 1000);
    if (v == 0) return audio::kSilenceMb;
    return int32_t(std::trunc(3320.0 * std::log10(double(v) / 1000.0)));
}

}  // namespace

std::unique_ptr<PcmSource> MakeOggSource(ArchiveFile* file) { return std::make_unique<OggSource>(file); }

// ---------------------------------------------------------------------------

SoundStream::~SoundStream() { StopSoundStream(*this); }

// Hands out a shared copy, so a caller can go on using the buffer even if Finish takes it out of
// the stream meanwhile.
std::shared_ptr<audio::VirtualBuffer> SoundStream::buffer() const {
    std::lock_guard<std::mutex> guard(bufferLock_);
    return buffer_;
}

// Called from Step, once the start delay is over. A false return puts the stream in the failed
// state, whichever check was missed.
bool SoundStream::OpenOggStream(uint32_t now) {
    ++openCalls_;
    oggOpen = 0;
    if (!source || !source->Open()) return false;
    oggOpen = 1;
    const int ch = source->channels();
    const int hz = source->rate();
    if (ch < 1 || ch > 2 || hz < 1000 || hz > 192000) return false;
    totalFrames = source->totalFrames();
    // Loop points that cannot be read, or that reach past the data, are no
    // loop points: the whole file loops.
    const int64_t start = ParseFrames(source->Comment("LOOPSTART"));
    const int64_t length = ParseFrames(source->Comment("LOOPLENGTH"));
    // With 1000000 frames in the file, a start of 900000 and a length of 200000 reach 1100000, so
    // both are dropped. A start without a length is kept: playback then runs to the end of the
    // data and returns to that start.
    const bool usable = start >= 0 && length >= 0 && start + length <= totalFrames;
    loopStart = usable ? int32_t(start) : 0;
    loopLength = usable ? int32_t(length) : 0;
    damaged = 0;

    // Five seconds of 16-bit sound: 882000 bytes for stereo at 44100 Hz. The range checks above
    // keep this product small, at most 3840000.
    bufferBytes = uint32_t(5 * hz * ch * 2);
    if (!mixer) return false;
    auto made = mixer->CreateBuffer(ch, hz, bufferBytes, globalFocus != 0);
    if (!made) return false;
    // A new ring is already silent.
    if (fade.load(std::memory_order_acquire) == 1) {
        made->SetVolume(audio::kSilenceMb);
        // The fade-in is timed from here, so neither the start delay nor the opening uses up part
        // of it.
        fadeStart.store(now, std::memory_order_release);
    } else {
        made->SetVolume(VolumeToMillibels(volume.load(std::memory_order_acquire)));
    }
    made->SetPan(PanToMillibels(pan.load(std::memory_order_acquire)));
    endReached = 0;
    chunkPending = 0;
    wrapped = 0;
    chunkBytes = 0;
    lastEndCursor = 0;
    playedBytes.store(0, std::memory_order_release);
    decodedBytes = 0;
    notStarted = 1;
    writePos = 0;
    prevCursor = 0;
    if (reverbPreset != 0) made->SetReverbPreset(reverbPreset);  // failure ignored
    // DecodeChunk reads as long as it is below the target, so its last read may run past it by up
    // to one read's size. The extra room is for that.
    decodeBuffer.assign(size_t(kStreamChunkTarget + kStreamReadBytes), 0);
    {
        std::lock_guard<std::mutex> guard(bufferLock_);
        // Published after volume, pan and reverb are set, because PauseSoundStream may fetch the
        // buffer from another thread.
        buffer_ = made;
    }
    // Stored after the totals and loop points: GetStreamLengthBytes takes a non-zero channel count
    // as the sign that those can be read.
    channels.store(ch, std::memory_order_release);
    rate.store(hz, std::memory_order_release);
    return true;
}

// Decodes one chunk into decodeBuffer. At the end of the data or of the loop
// region with passes left it seeks back to the loop start and fills on, as
// often as the chunk needs, so a loop shorter than a tick keeps the buffer
// fed. True when the data has ended for good; the stream then plays out. A
// broken stream sets the failed state.
bool SoundStream::DecodeChunk() {
    const int32_t ch = channels.load(std::memory_order_relaxed);
    // The loop's end as a byte offset in the decoded data. A start of 44100 and a length of 88200
    // frames in stereo give 529200.
    const int64_t loopEnd = (int64_t(loopStart) + loopLength) * ch * 2;
    // The ring must hold two chunks; very low rates get smaller chunks.
    const int32_t target = std::min<int32_t>(kStreamChunkTarget, int32_t(bufferBytes / 4));
    const int32_t readMax = std::min<int32_t>(kStreamReadBytes, std::max<int32_t>(int32_t(bufferBytes / 4), 4));
    int32_t length = 0;
    int64_t passBytes = 0;  // decoded since the last seek (or this chunk's start)
    bool end = false;
    int bad = 0;
    while (length < target) {
        // While passes remain, reads stop at the loop's end. On the last pass this is false, so
        // the data after the loop region is played too.
        const bool loopSet = loopsLeft.load(std::memory_order_relaxed) != 0 && loopLength != 0;
        bool passEnded = false;
        int32_t want = readMax;  // whole sample frames; the buffer has room past the target
        if (loopSet) {
            const int64_t left = loopEnd - decodedBytes;
            if (left <= 0) passEnded = true;
            else want = int32_t(std::min<int64_t>(want, left));
        }
        if (!passEnded) {
            const long n = source->Read(reinterpret_cast<char*>(decodeBuffer.data()) + length, want);
            if (n < 0) {
                damaged = 1;
                // Gaps are retried, but the 64th in a row fails the stream; one good read resets
                // the count. Even a single gap leaves the damaged mark, which rules out later
                // loops.
                if (n == kPcmHole && ++bad < kMaxBadReads) continue;
                state.store(kStreamFailed, std::memory_order_release);
                return false;
            }
            bad = 0;
            const int32_t got = int32_t(std::min<long>(n, want));
            length += got;
            decodedBytes += got;
            passBytes += got;
            passEnded = n == 0 || (loopSet && decodedBytes >= loopEnd);
        }
        if (!passEnded) continue;
        // From now on WriteStreamBuffer folds the played position back into the loop region.
        endReached = 1;
        const int32_t left = loopsLeft.load(std::memory_order_relaxed);
        // No more passes; or a pass that gave nothing, which would loop for
        // ever; or a stream that has met damage, where the decoder is not
        // trusted to seek. Then what there is plays out.
        if (left == 0 || passBytes == 0 || damaged || !source->SeekFrame(loopStart)) {
            end = true;
            break;
        }
        // Decoding resumes at the loop start, so the offset compared with loopEnd has to go back
        // with it.
        decodedBytes = int64_t(loopStart) * ch * 2;
        passBytes = 0;
        // A count of 2 gives two repeats after the first pass. A negative count is left alone and
        // loops until the stream is stopped.
        if (left > 0) loopsLeft.store(left - 1, std::memory_order_relaxed);
    }
    chunkBytes = length;
    // Tick decodes nothing further until WriteStreamBuffer has put this chunk in the ring and
    // cleared the flag.
    chunkPending = 1;
    return end;
}

// Works out the free space, moves the played position on, then does one of two things: it writes
// the waiting chunk, or, once the last chunk is in, lays silence behind the cursor and watches for
// the end of the data.
void SoundStream::WriteStreamBuffer() {
    auto buf = buffer();
    if (!buf) return;
    const uint32_t size = bufferBytes;
    uint32_t cursor = 0;
    uint32_t freeBytes = size;
    if (!notStarted) {
        cursor = buf->PlayCursor();
        // In a ring of 1000 bytes with writePos 800, a cursor at 900 leaves 100 free and one at
        // 200 leaves 400. Equal positions count as wholly free. That is why both branches below
        // need strictly more room than they fill: a write that ended on the cursor would make a
        // full ring look empty.
        freeBytes = cursor > writePos ? cursor - writePos : size - writePos + cursor;
    }

    const int32_t st = state.load(std::memory_order_relaxed);
    const int32_t ch = channels.load(std::memory_order_relaxed);
    if (!notStarted && (st == kStreamDecoding || (st == kStreamPlayingOut && !playedOut.load()))) {
        // The distance is taken around the ring, so from 900 to 100 in 1000 bytes is 200. It holds
        // as long as less than one whole ring plays between two calls.
        const uint32_t advance = cursor >= prevCursor ? cursor - prevCursor : size - prevCursor + cursor;
        int64_t played = int64_t(playedBytes.load(std::memory_order_relaxed)) + advance;
        // Keeps the position inside the file while passes repeat: with a region from 400 to 1000,
        // a played count of 2300 becomes 400 + 1900 % 600 = 500.
        if (endReached) {
            const int64_t total = totalFrames * ch * 2;
            const int64_t regionStart = int64_t(loopStart) * ch * 2;
            const int64_t regionEnd = loopLength != 0 ? (int64_t(loopStart) + loopLength) * ch * 2 : total;
            const int64_t regionLength = regionEnd - regionStart;
            // Several passes of a short loop may have played since the last tick.
            if (regionLength > 0 && played >= regionEnd) played = regionStart + (played - regionStart) % regionLength;
        }
        playedBytes.store(int32_t(std::min<int64_t>(played, INT32_MAX)), std::memory_order_release);
    }

    if (chunkPending && (notStarted || freeBytes > uint32_t(chunkBytes))) {
        buf->Write(writePos, decodeBuffer.data(), uint32_t(chunkBytes));
        if (notStarted) {
            // A pause may have arrived since Tick tested the flag. The buffer then stays stopped,
            // and PauseSoundStream starts it on resume.
            if (!paused.load(std::memory_order_acquire)) buf->Play(true);
            notStarted = 0;
        }
        writePos += uint32_t(chunkBytes);
        if (writePos >= size) {
            writePos -= size;
            wrapped = 1;
        }
        chunkPending = 0;
        // Tick sets this state before it calls here, so this was the last chunk. endPos marks its
        // final byte, which is the ring's last byte when the write ended exactly at the edge.
        if (st == kStreamPlayingOut) {
            endPos = writePos == 0 ? size - 1 : writePos - 1;
            lastEndCursor = 0;
        }
    } else if (!chunkPending && st == kStreamPlayingOut && !notStarted && freeBytes > uint32_t(chunkBytes)) {
        const uint32_t fill = uint32_t(chunkBytes);
        buf->FillSilence(writePos, fill);
        if (!playedOut.load(std::memory_order_relaxed)) {
            bool out = false;
            // Without a wrap the data lies below writePos, so it is over once the cursor has
            // passed endPos. A cursor that has gone backwards has run round the ring and passed it
            // as well.
            if (!wrapped) {
                out = cursor > endPos || cursor < lastEndCursor;
            } else {
                // The silence only goes where the cursor has been, so covering
                // endPos means the data has played.
                const uint32_t fromWrite = endPos >= writePos ? endPos - writePos : size - writePos + endPos;
                // In a ring of 1000 with writePos 900, endPos 50 and a fill of 200, the distance
                // is 150, so this silence covers the last byte.
                out = fromWrite < fill;
            }
            lastEndCursor = cursor;
            if (out) {
                // The next Tick turns this into the stopped state. The ring goes on running until
                // then, hence the mute.
                playedOut.store(1, std::memory_order_release);
                buf->SetVolume(audio::kSilenceMb);
            }
        }
        // Later fills have a fixed size cut down to whole sample frames: 5512 bytes for stereo and
        // 2756 for mono.
        chunkBytes = ch * 44100 / 16;
        chunkBytes -= chunkBytes % (ch * 2);
        writePos += fill;
        if (writePos >= size) {
            writePos -= size;
            wrapped = 1;
        }
    }
    prevCursor = cursor;
}

// One round of work. Returns the milliseconds to sleep before the next, or -1 when the stream is
// over.
int32_t SoundStream::Tick(uint32_t now) {
    if (stopRequest.load(std::memory_order_acquire)) {
        state.store(kStreamStopped, std::memory_order_release);
        return -1;
    }
    int32_t st = state.load(std::memory_order_acquire);
    if (st == kStreamStopped) return -1;
    if (st == kStreamPlayingOut && playedOut.load(std::memory_order_acquire)) {
        state.store(kStreamStopped, std::memory_order_release);
        return -1;
    }
    if (paused.load(std::memory_order_acquire) || (st != kStreamFailed && !source)) return 1;

    if (st == kStreamDecoding && !chunkPending) {
        // The state must change before the write below, because WriteStreamBuffer records endPos
        // only for a chunk written while playing out.
        if (DecodeChunk()) state.store(kStreamPlayingOut, std::memory_order_release);
        if (state.load(std::memory_order_relaxed) == kStreamFailed) {
            if (auto buf = buffer()) buf->Stop();
        }
    }
    // A failed stream writes nothing more, but its ticks go on until a stop is requested, and it
    // keeps the failed state.
    if (state.load(std::memory_order_relaxed) != kStreamFailed) WriteStreamBuffer();

    auto buf = buffer();
    if (panChanged.load(std::memory_order_acquire)) {
        if (buf) buf->SetPan(PanToMillibels(pan.load(std::memory_order_relaxed)));
        panChanged.store(0, std::memory_order_release);
    }

    if (slideRequest.load(std::memory_order_acquire)) {
        const int32_t target = slideTarget.load(std::memory_order_relaxed);
        // A running fade sets the buffer's volume itself, so the slide only changes the level the
        // fade is scaled to and ends at once.
        if (fade.load(std::memory_order_acquire) != 0) {
            volume.store(target, std::memory_order_relaxed);
            slideRequest.store(0, std::memory_order_release);
        } else {
            bool complete = !slideTimed.load(std::memory_order_relaxed);
            if (!complete) {
                const uint32_t time = slideTime.load(std::memory_order_relaxed);
                const uint32_t elapsed = std::min(now - slideStart.load(std::memory_order_relaxed), time);
                const int32_t base = volume.load(std::memory_order_relaxed);
                // volume stays at the starting level until the slide is complete. From 800 to 200
                // over 1000 ms, 250 ms in, the step is -150 and the level 650.
                const double step = time ? double(target - base) / double(time) * double(elapsed) : 0.0;
                if (buf) buf->SetVolume(VolumeToMillibels(int32_t(std::trunc(step)) + base));
                complete = elapsed >= time;
            }
            if (complete) {
                if (buf) buf->SetVolume(VolumeToMillibels(target));
                volume.store(target, std::memory_order_relaxed);
                slideRequest.store(0, std::memory_order_release);
            }
        }
    }

    const int32_t fading = fade.load(std::memory_order_acquire);
    if (fading != 0) {
        const uint32_t time = fadeTime.load(std::memory_order_relaxed);
        const uint32_t elapsed = std::min(now - fadeStart.load(std::memory_order_relaxed), time);
        const int32_t vol = volume.load(std::memory_order_relaxed);
        // A zero-length fade is over at once (full volume, or silence).
        const double part = time ? double(vol) / double(time) * double(elapsed) : double(vol);
        // With volume 800 and a time of 2000 ms, 500 ms in, part is 200: a fade-in is at 200 and a
        // fade-out at 600.
        int32_t v = fading > 0 ? int32_t(std::trunc(part)) : vol - int32_t(std::trunc(part));
        if (buf) buf->SetVolume(FadeMillibels(v));
        if (elapsed >= time) {
            // A finished fade-out ends the stream: the next Tick returns -1 and Step stops the
            // buffer. A finished fade-in just clears the flag and leaves the stream at full
            // volume.
            if (fading < 0 && state.load(std::memory_order_relaxed) != kStreamFailed)
                state.store(kStreamStopped, std::memory_order_release);
            fade.store(0, std::memory_order_release);
        }
    }
    return kStreamTickMs;
}

// A small state machine: phase 0 waits, 1 opens, 2 ticks and 3 is over. The cases fall through, so
// without a delay the first call already opens the file and decodes. The delay counts from the
// first call, not from when the stream was made.
int32_t SoundStream::Step(uint32_t now) {
    switch (phase_) {
    case 0:
        if (startDelay > 0) {
            if (!delayStarted_) {
                delayStarted_ = true;
                delayStart_ = now;
            }
            if (stopRequest.load(std::memory_order_acquire)) {
                state.store(kStreamStopped, std::memory_order_release);
                phase_ = 3;
                return -1;
            }
            if (state.load(std::memory_order_acquire) != kStreamStarting) {
                phase_ = 3;
                return -1;
            }
            // A paused stream must not start (and be heard) when its delay
            // runs out: the delay stands still while it is paused.
            if (paused.load(std::memory_order_acquire)) {
                if (!delayHeld_) {
                    delayHeld_ = true;
                    delayHeldAt_ = now;
                }
                return kStreamTickMs;
            }
            if (delayHeld_) {
                // Moves the start on by the time held. A delay of 1000 ms begun at 5000 and held
                // from 5400 to 7400 now starts at 7000, with 600 ms still to go.
                delayStart_ += now - delayHeldAt_;
                delayHeld_ = false;
            }
            if (now - delayStart_ < uint32_t(startDelay)) return kStreamTickMs;
        }
        phase_ = 1;
        [[fallthrough]];
    case 1:
        // Tested again so that a stream stopped before its start never creates a mixer buffer.
        if (stopRequest.load(std::memory_order_acquire)) {
            state.store(kStreamStopped, std::memory_order_release);
            phase_ = 3;
            return -1;
        }
        state.store(OpenOggStream(now) ? kStreamDecoding : kStreamFailed, std::memory_order_release);
        phase_ = 2;
        [[fallthrough]];
    case 2: {
        const int32_t sleep = Tick(now);
        if (sleep < 0) {
            phase_ = 3;
            // Reached also when the stream ends by itself. The object, its file and its buffer
            // remain until StopSoundStream.
            if (auto buf = buffer()) buf->Stop();
        }
        return sleep;
    }
    default:
        return -1;
    }
}

void SoundStream::Run() {
    for (;;) {
        const int32_t sleep = Step(NowMs());
        if (sleep < 0) break;
        // Real sleeps: the engine clock may be a fake that tests move.
        std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
    }
}

// Runs once the worker is gone. The buffer is taken out under the lock, but stopped and released
// outside it, so the mixer is not called with the lock held. The source goes before the file it
// reads from.
void SoundStream::Finish() {
    std::shared_ptr<audio::VirtualBuffer> buf;
    {
        std::lock_guard<std::mutex> guard(bufferLock_);
        buf.swap(buffer_);
    }
    if (buf) {
        buf->Stop();
        if (mixer) mixer->ReleaseBuffer(buf);
    }
    source.reset();
    oggOpen = 0;
    decodeBuffer.clear();
    decodeBuffer.shrink_to_fit();
    CloseArchiveFile(file);
}

// ---------------------------------------------------------------------------

bool OpenSoundStreamWithSource(SoundStream& stream, audio::Mixer* mixer, int32_t globalFocus,
                               std::unique_ptr<PcmSource> source, const SoundStreamParams& params,
                               bool startWorker) {
    stream.mixer = mixer;
    stream.globalFocus = globalFocus;
    stream.volume.store(std::clamp(params.volume, 0, 1000));
    stream.loopsLeft.store(params.loopCount);
    stream.startDelay = std::max(params.startDelay, 0);
    stream.pan.store(params.pan);
    stream.reverbPreset = params.reverbPreset;
    if (params.fadeIn) {
        stream.fadeTime.store(uint32_t(std::max(params.fadeInTime, 0)));
        stream.fade.store(1);
    }
    stream.state.store(kStreamStarting);
    if (!source) {
        stream.state.store(kStreamFailed);
        return false;
    }
    stream.source = std::move(source);
    // The thread starts last, when the fields it reads are set. It holds a reference to the
    // stream, which must not move or be freed before the join.
    if (startWorker) stream.worker_ = std::thread([&stream] { stream.Run(); });
    return true;
}

bool OpenSoundStream(SoundStream& stream, audio::Mixer* mixer, int32_t globalFocus, const char* archive,
                     const char* member, const char* folder, const SoundStreamParams& params,
                     bool startWorker, std::unique_ptr<PcmSource> (*makeSource)(ArchiveFile*, const char*)) {
    stream.file = OpenArchiveFile(archive, member, folder);
    if (!stream.file.stream) {
        stream.state.store(kStreamFailed);
        return false;
    }
    // The source receives the address of the stream's own file member, another reason the stream
    // must stay in place.
    auto source = makeSource ? makeSource(&stream.file, member) : MakeOggSource(&stream.file);
    return OpenSoundStreamWithSource(stream, mixer, globalFocus, std::move(source), params, startWorker);
}

// Asks, waits, then cleans up. The wait lasts until the worker's current step and sleep are over,
// and the call must not come from the worker, which cannot join itself. A failed state is kept so
// it can still be told from a normal end.
void StopSoundStream(SoundStream& stream) {
    stream.stopRequest.store(1, std::memory_order_release);
    if (stream.worker_.joinable()) stream.worker_.join();
    if (stream.state.load() != kStreamFailed) stream.state.store(kStreamStopped);
    stream.Finish();
}

// Returns 1 when the fade-out is set up, and 0 for a zero time, a fade-out already running, or a
// stream that has stopped or failed.
int32_t FadeOutSoundStream(SoundStream& stream, uint32_t time) {
    const int32_t st = stream.state.load(std::memory_order_acquire);
    if (time == 0 || stream.fade.load(std::memory_order_acquire) == -1) return 0;
    if (st != kStreamDecoding && st != kStreamPlayingOut && st != kStreamStarting) return 0;
    stream.fadeStart.store(NowMs(), std::memory_order_relaxed);
    stream.fadeTime.store(time, std::memory_order_relaxed);
    // Stored last with release order, so a worker that sees -1 also sees the start and length that
    // go with it.
    stream.fade.store(-1, std::memory_order_release);
    return 1;
}

// A time of 0 makes the next Tick jump to the target. The request flag is stored last, so the
// worker finds the other values in place.
void SlideSoundStream(SoundStream& stream, uint32_t time, int32_t target) {
    stream.slideTarget.store(std::clamp(target, 0, 1000), std::memory_order_relaxed);
    stream.slideTimed.store(time != 0, std::memory_order_relaxed);
    stream.slideStart.store(NowMs(), std::memory_order_relaxed);
    stream.slideTime.store(time, std::memory_order_relaxed);
    stream.slideRequest.store(1, std::memory_order_release);
}

void SetSoundStreamPan(SoundStream& stream, int32_t pan) {
    stream.pan.store(pan, std::memory_order_relaxed);
    stream.panChanged.store(1, std::memory_order_release);
}

void PauseSoundStream(SoundStream& stream, int32_t pause) {
    auto buf = stream.buffer();
    const int32_t st = stream.state.load(std::memory_order_acquire);
    // A stream still in its start delay is held too (it has no buffer yet).
    if (st == kStreamStarting) {
        if (pause) stream.pauseStart = NowMs();
        stream.paused.store(pause ? 1 : 0, std::memory_order_release);
        return;
    }
    if (!buf) return;
    if (st != kStreamDecoding && st != kStreamPlayingOut) return;
    pause = pause ? 1 : 0;
    // A repeated pause must not overwrite pauseStart, and a resume without a pause must not shift
    // the clocks.
    if (pause == stream.paused.load(std::memory_order_acquire)) return;
    const uint32_t now = NowMs();
    if (pause) {
        stream.pauseStart = now;
        // The flag goes up before the buffer stops, so the worker sees it before it would start
        // playback.
        stream.paused.store(1, std::memory_order_release);
        buf->Stop();
    } else {
        // Slides and fades stand still during a pause. A fade begun at 1000 and paused from 3000
        // to 8000 gets a start of 6000, so 2000 ms have still passed. The shift comes before the
        // flag is cleared, or a Tick could use the old start.
        const uint32_t length = now - stream.pauseStart;
        if (stream.slideRequest.load() && stream.slideTimed.load())
            stream.slideStart.fetch_add(length, std::memory_order_relaxed);
        if (stream.fade.load() != 0) stream.fadeStart.fetch_add(length, std::memory_order_relaxed);
        stream.paused.store(0, std::memory_order_release);
        buf->Play(true);
    }
}

// Converts played bytes to seconds: 441000 bytes of stereo at 44100 Hz are 2.5. In a looping
// stream the value falls back to the loop start with each repeat, and it is 0 before the start and
// after the end.
double GetStreamPositionSeconds(const SoundStream& stream) {
    const int32_t st = stream.state.load(std::memory_order_acquire);
    if (st != kStreamDecoding && st != kStreamPlayingOut) return 0.0;
    const int32_t ch = stream.channels.load();
    const int32_t hz = stream.rate.load();
    if (ch <= 0 || hz <= 0) return 0.0;
    return double(stream.playedBytes.load()) / ch / 2 / hz;
}

int64_t GetStreamLengthBytes(SoundStream& stream) {
    // Waits while a running worker is still starting (at most its start delay).
    while (stream.state.load(std::memory_order_acquire) == kStreamStarting &&
           stream.channels.load(std::memory_order_acquire) == 0 && stream.worker_.joinable() &&
           !stream.stopRequest.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int32_t ch = stream.channels.load(std::memory_order_acquire);
    if (ch == 0 || stream.state.load() == kStreamFailed) return 0;
    // While passes remain, the length reaches to the end of the loop region, counted once however
    // many repeats are left; otherwise it is the whole file.
    if (stream.loopLength != 0 && stream.loopsLeft.load() != 0)
        return (int64_t(stream.loopStart) + stream.loopLength) * ch * 2;
    return stream.totalFrames * ch * 2;
}

}  // namespace hs
