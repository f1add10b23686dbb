/*
 * Plays one movie at a time per MovieState. OpenMovie creates the decoder and claims the mixer's
 * movie channel, StartMovie creates the sample surface and starts the clock, and repeated
 * UpdateMovie calls advance the decoder to that clock and draw the sample. The clock follows the
 * sound played when there is a channel, otherwise the millisecond counter. The remembered name and
 * time outlive the decoder, so pausing, suspending and device changes can pick up at the same
 * place; that time is in tenths of a microsecond.
 */
#include "platform/movie.h"

#include <algorithm>
#include <cmath>

#include "host/audio.h"
#include "host/clock.h"
#include "host/movie.h"
#include "host/paths.h"
#include "platform/scale.h"
#include "platform/settings.h"
#include "platform/work_meter.h"

namespace hs {

MovieState g_movie;

namespace {

constexpr int kMovieVolumeGroup = 20;
constexpr int64_t kAudioAheadUs = 300000;

// The state's own mixer takes precedence over the device's. Null means the movie plays without
// sound.
audio::Mixer* MixerFor(const MovieState& m) {
    if (m.mixer) return m.mixer;
    audio::AudioDevice& device = audio::CurrentAudioDevice();
    return device.IsOpen() ? &device.mixer() : nullptr;
}

// Touches the mixer channel only if this movie claimed it. The remembered name and time, the play
// mode and the reopen flag are left alone, which reopening relies on.
void ReleaseMovie(MovieState& m) {
    if (m.soundMixer) {
        m.soundMixer->movie().SetActive(false);
        m.soundMixer->movie().Clear();
        m.soundMixer = nullptr;
    }
    m.stream.reset();
    m.sample.reset();
    m.sampleRect = Rect{};
    m.running = false;
}

// Starts the clock at movie time `us`.
void StartClock(MovieState& m, int64_t us) {
    m.baseUs = us;
    m.runStartMs = NowMs();
    m.clockDrained = false;
    if (m.soundMixer) {
        m.soundMixer->movie().Clear();
        // baseUs already carries the start position, so the played count has to restart at 0 or
        // the offset would be counted twice.
        m.soundMixer->movie().ResetPlayed(0);
        m.soundMixer->movie().SetPaused(false);
    }
    m.running = true;
}

// The decoded frame into the sample, in the sample's layout.
void FillSample(MovieState& m) {
    const auto& frame = m.stream->frame();
    Surface& s = *m.sample;
    // A frame too small for the surface is skipped, and the sample keeps its previous picture.
    if (frame.size() < size_t(s.width) * size_t(s.height)) return;
    const bool xrgb = s.format.depth == 32 && s.format.redMask == 0xFF0000u && s.format.greenMask == 0xFF00u &&
                      s.format.blueMask == 0xFFu;
    for (int32_t y = 0; y < s.height; ++y) {
        const uint32_t* src = frame.data() + size_t(y) * size_t(s.width);
        for (int32_t x = 0; x < s.width; ++x) {
            const uint32_t p = src[x];
            s.SetPixel(x, y, xrgb ? p : PackRgb(s.format, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    }
}

}  // namespace

int64_t MovieClockUs(MovieState& m) {
    if (!m.running) return m.rememberedTime / 10;
    const uint32_t now = NowMs();
    if (m.soundMixer) {
        // Once the sound has run out, the clock goes on from the last sound time: 5000000 us plus
        // 250 ms gives 5250000.
        if (m.clockDrained) return m.drainedUs + int64_t(now - m.drainedAtMs) * 1000;
        const int64_t us = m.baseUs + int64_t(m.soundMixer->movie().played()) * 1000000 / audio::kOutputRate;
        if (m.stream && m.stream->drained() && m.soundMixer->movie().queued() == 0) {
            // The sound has ended; the picture may still have frames to show.
            m.clockDrained = true;
            m.drainedAtMs = now;
            m.drainedUs = us;
        }
        return us;
    }
    return m.baseUs + int64_t(now - m.runStartMs) * 1000;
}

int32_t OpenMovie(MovieState& m, const char* fileName, void*, int32_t resume) {
    const std::string name = resume ? m.rememberedName : std::string(fileName ? fileName : "");
    const int64_t resumeTime = m.rememberedTime;
    ReleaseMovie(m);
    if (name.empty()) return 0;
    AddWork(kMovieOpenWork);
    const bool muted = g_settings.values[kMute + kMovieVolumeGroup] != 0;
    // Without a mixer there is no sink and soundMixer stays null, so a muted movie is timed by the
    // millisecond counter.
    audio::Mixer* mixer = muted ? nullptr : MixerFor(m);
    MovieDecoder::AudioSink sink;
    // The sink holds a bare pointer, so the mixer must outlive the stream.
    if (mixer) sink = [mixer](const int16_t* pcm, size_t frames) { mixer->movie().Push(pcm, frames); };
    std::string error;
    m.stream = MovieDecoder::Open(ResolvePath("", name), sink, &error);
    if (!m.stream) {
        StopMovie(m);
        return 0;
    }
    if (mixer && m.stream->hasAudio()) {
        const int32_t v = std::clamp(g_settings.values[kVolume + kMovieVolumeGroup], 0, 1000);
        // Volume 500 gives 2000 * log10(0.5), cut to -602, and 1000 gives 0. Zero is handled apart
        // because its logarithm has no finite value.
        const int32_t mB = v == 0 ? audio::kSilenceMb : int32_t(std::trunc(2000.0 * std::log10(v / 1000.0)));
        m.soundMixer = mixer;
        mixer->movie().Clear();
        mixer->movie().ResetPlayed(0);
        // The channel stays paused until StartClock releases it, so sound and clock begin
        // together.
        mixer->movie().SetPaused(true);
        mixer->movie().SetGain(audio::GainFromMillibels(mB));
        mixer->movie().SetActive(true);
    }
    // Set only after a successful open; a failed one keeps the earlier name and time.
    m.rememberedName = name;
    if (resume) {
        m.rememberedTime = resumeTime;
        m.stream->Seek(resumeTime / 10);
    } else {
        m.rememberedTime = 0;
    }
    return 1;
}

// Needs a successful OpenMovie first. Play begins at the remembered time, which is 0 after a fresh
// open.
int32_t StartMovie(MovieState& m) {
    if (!m.stream) return 0;
    m.sample = CreateSurface(m.stream->width(), m.stream->height(), PixelFormatFor(PixelLayout::Xrgb8888));
    if (!m.sample) return 0;
    m.sampleRect = Rect{0, 0, m.stream->width(), m.stream->height()};
    StartClock(m, m.rememberedTime / 10);
    return 1;
}

// Returns 1 when nothing is open or the movie is at its end, even if it has just been rewound;
// otherwise 0, including when there is no destination.
int32_t UpdateMovie(MovieState& m, Surface* dest, const Rect& destRect, int32_t noRewind) {
    if (!m.stream || !m.sample) return 1;
    MovieDecoder::Result r = m.stream->Advance(MovieClockUs(m), kAudioAheadUs);
    if (r == MovieDecoder::Result::kEnd) {
        if (IsSceneMovie(m.playMode)) {
            if (!noRewind && m.stream->Seek(0)) {
                m.rememberedTime = 0;
                StartClock(m, 0);
                // Fills the sample with the opening frame now, so the next call has it to draw
                // even if no newer frame is due.
                if (m.stream->Advance(0, kAudioAheadUs) == MovieDecoder::Result::kNewFrame) FillSample(m);
            }
        } else if (IsFullScreenMovie(m.playMode)) {
            StopMovie(m);
        }
        return 1;
    }
    // Tested after Advance, so the movie keeps moving while there is nowhere to draw.
    if (!dest) return 0;
    if (dest->format.depth != m.sample->format.depth || dest->format.redMask != m.sample->format.redMask ||
        dest->format.greenMask != m.sample->format.greenMask) {
        auto sample = CreateSurface(m.sample->width, m.sample->height, dest->format);
        if (!sample) return 0;
        m.sample = std::move(sample);
        // The replacement surface has no picture yet, so it is filled from the decoder's current
        // frame even if no new one arrived.
        r = MovieDecoder::Result::kNewFrame;
    }
    if (r == MovieDecoder::Result::kNewFrame) FillSample(m);

    if (destRect.Width() == m.sampleRect.Width() && destRect.Height() == m.sampleRect.Height()) {
        // Same size: a plain copy, cut at the destination's edges.
        Rect src = m.sampleRect;
        int32_t x = destRect.left, y = destRect.top;
        // At x = -10 the source starts 10 pixels in and the copy lands at 0.
        if (x < 0) { src.left -= x; x = 0; }
        if (y < 0) { src.top -= y; y = 0; }
        src.right = std::min(src.right, src.left + dest->width - x);
        src.bottom = std::min(src.bottom, src.top + dest->height - y);
        if (!src.Empty()) CopySurfaceRect(*dest, x, y, *m.sample, src, false);
    } else {
        ScaleBlit(m.sampleRect, dest, m.sample.get(), destRect, nullptr, nullptr,
                  g_settings.values[kUseFilt] != 0 ? 1 : 0, 1);
    }
    return 0;
}

void PauseMovie(MovieState& m) {
    if (!m.stream) return;
    // The clock is read before running is cleared, since a stopped clock only reports the
    // remembered time. Pausing twice therefore keeps the first position.
    if (m.running) m.rememberedTime = MovieClockUs(m) * 10;
    m.running = false;
    if (m.soundMixer) m.soundMixer->movie().SetPaused(true);
}

// Frees the decoder, sample and channel as well; playing on takes OpenMovie with resume set, then
// StartMovie.
void SuspendMovie(MovieState& m) {
    PauseMovie(m);
    const std::string name = m.rememberedName;
    const int64_t time = m.rememberedTime;
    ReleaseMovie(m);
    m.rememberedName = name;
    m.rememberedTime = time;
}

// Works only while the decoder is still open, so it does nothing after SuspendMovie.
void ResumeMovie(MovieState& m) {
    if (!m.stream) return;
    m.stream->Seek(m.rememberedTime / 10);
    StartClock(m, m.rememberedTime / 10);
}

void PauseMovieForClock(MovieState& m) {
    if (IsSceneMovie(m.playMode)) PauseMovie(m);
}

void ResumeMovieForClock(MovieState& m) {
    if (IsSceneMovie(m.playMode)) ResumeMovie(m);
}

void StopMovie(MovieState& m) {
    if (m.stream && m.running) m.rememberedTime = MovieClockUs(m) * 10;
    ReleaseMovie(m);
}

void EndMovie(MovieState& m) {
    StopMovie(m);
    m.playMode = kMovieStopped;
}

void StopMovieForDeviceChange(MovieState& m) {
    // Asked before the stop, which releases the stream.
    m.toReopen = MovieOpen(m);
    StopMovie(m);
}

void SuspendMovieForDeviceChange(MovieState& m) {
    m.toReopen = MovieOpen(m);
    SuspendMovie(m);
}

void ReopenRememberedMovie(MovieState& m) {
    if (!m.toReopen) return;
    // Cleared before the attempt, so a failed reopen isn't repeated on the next call.
    m.toReopen = false;
    if (!OpenMovie(m, nullptr, nullptr, 1) || !StartMovie(m)) StopMovie(m);
}

}  // namespace hs
