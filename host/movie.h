// Movie files decoded with FFmpeg: video frames as 32-bit XRGB pixels, sound
// resampled to 44.1 kHz stereo 16-bit and handed to a sink (the mixer's movie
// channel). No FFmpeg types here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hs {

class MovieDecoder {
public:
    using AudioSink = std::function<void(const int16_t* frames, size_t count)>;

    // Opens the file; with `audioSink` also its first audio stream (when it has
    // one). Null with a reason when the file or its video cannot be decoded.
    static std::unique_ptr<MovieDecoder> Open(const std::string& utf8Path, AudioSink audioSink,
                                              std::string* error);
    virtual ~MovieDecoder() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual bool hasAudio() const = 0;
    // Microseconds of one frame (from the frame rate; 40 ms when unknown).
    virtual int64_t frameDurationUs() const = 0;

    enum class Result { kNewFrame, kSameFrame, kEnd };
    // Makes the newest frame at or before `timeUs` (movie time from 0) the
    // current one, decoding ahead as needed and feeding the audio sink up to
    // about `audioAheadUs` past `timeUs`. kEnd once every frame has been shown
    // and `timeUs` has passed the last one's display time.
    virtual Result Advance(int64_t timeUs, int64_t audioAheadUs) = 0;
    // The current frame: width * height XRGB pixels (empty before the first).
    virtual const std::vector<uint32_t>& frame() const = 0;
    virtual int64_t framePtsUs() const = 0;
    // True once the file is read to its end and every decoder drained.
    virtual bool drained() const = 0;

    // Goes to `timeUs`: the next Advance decodes from there, dropping frames
    // and sound before it.
    virtual bool Seek(int64_t timeUs) = 0;
};

}  // namespace hs
