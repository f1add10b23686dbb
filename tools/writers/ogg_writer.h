// Writes Ogg Vorbis files with libvorbisenc: the fixtures and demo sounds of
// the engine, with the loop comments the sound streams honour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs {

struct OggEncodeOptions {
    int channels = 2;
    int rate = 44100;
    float quality = 0.4f;     // -0.1 .. 1.0
    int64_t loopStart = -1;   // sample frames; negative: no LOOPSTART comment
    int64_t loopLength = -1;  // sample frames; negative: no LOOPLENGTH comment
    uint32_t serial = 1;      // the Ogg stream's serial number
};

// Encodes interleaved 16-bit PCM (`frames` sample frames). False with a
// reason for a bad channel count, rate or quality.
bool EncodeOggVorbis(const int16_t* pcm, size_t frames, const OggEncodeOptions& options,
                     std::vector<uint8_t>* out, std::string* error);

// A sine tone of `frequency` Hz at `amplitude` (0..32767) for `frames`
// frames, the same on every channel; the tool's and tests' test signal.
std::vector<int16_t> MakeTone(double frequency, int amplitude, size_t frames, int channels, int rate);

}  // namespace hs
