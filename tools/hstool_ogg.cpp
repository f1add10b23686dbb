// hstool ogg: encodes a WAV file, raw PCM or a generated tone as Ogg Vorbis,
// with the loop comments the sound streams honour.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/paths.h"
#include "tools/writers/ogg_writer.h"
#include "tools/command.h"

namespace hstool {
namespace {

// Turns one of three sources into interleaved 16-bit samples and encodes them as Ogg Vorbis.
// RunOgg collects the options first and loads the source afterwards, so the order of arguments
// does not matter. A WAV file sets the rate and channel count itself through ReadWav, while raw
// PCM and tones use the values in the options. The three paths then meet at one channel check, the
// encoder and the file write.
const char kUsage[] =
    "usage: hstool ogg OUT.ogg (--wav IN.wav | --pcm IN.raw | --tone HZ SECONDS) [--rate HZ] [--channels N]"
    " [--quality Q] [--loop-start FRAMES] [--loop-length FRAMES]";

// A RIFF WAVE file of 16-bit PCM.
bool ReadWav(const std::vector<uint8_t>& file, std::vector<int16_t>* pcm, int* channels, int* rate,
             std::string* error) {
    hs::ByteReader r(file);
    char riff[4], wave[4];
    r.bytes(riff, 4);
    // The RIFF size is read past and not used; the chunk loop goes by the real length of the file.
    r.u32();
    r.bytes(wave, 4);
    if (!r.ok() || std::memcmp(riff, "RIFF", 4) || std::memcmp(wave, "WAVE", 4)) {
        *error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    while (r.remaining() >= 8) {
        char id[4];
        r.bytes(id, 4);
        const uint32_t size = r.u32();
        // Checked before next is computed, so a huge size cannot carry the position past the end
        // of the file.
        if (size > r.remaining()) {
            *error = "a chunk runs past the end of the file";
            return false;
        }
        // RIFF chunks are padded to an even length: a size of 5 takes up 6 bytes. Taking the
        // position before the fields are read also skips any extra bytes in a longer format chunk.
        const size_t next = r.pos() + size + (size & 1);
        if (!std::memcmp(id, "fmt ", 4)) {
            const uint16_t tag = r.u16();
            *channels = r.u16();
            *rate = int(r.u32());
            // Byte rate and block size are read only to reach the bit depth behind them.
            r.u32();
            r.u16();
            const uint16_t bits = r.u16();
            if (tag != 1 || bits != 16) {
                *error = "only 16-bit PCM WAVE files are read";
                return false;
            }
            haveFormat = true;
        } else if (!std::memcmp(id, "data", 4)) {
            if (!haveFormat) {
                *error = "data before the format chunk";
                return false;
            }
            // An odd last byte is dropped: 7 bytes give 3 samples. Reading ends with this chunk,
            // so later ones are ignored.
            pcm->resize(size / 2);
            for (auto& s : *pcm) s = r.i16();
            return r.ok();
        }
        // The padding byte may be missing after the last chunk, which would put next one byte past
        // the end.
        if (!r.seek(std::min(next, r.size()))) break;
    }
    *error = "no data chunk";
    return false;
}

bool ParseInt(const std::string& s, long long lo, long long hi, long long* out) {
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

int RunOgg(const Args& args) {
    if (args.size() < 2) return Fail(kUsage);
    const std::string out = args[0];
    hs::OggEncodeOptions options;
    std::string wav, raw;
    double toneHz = 0, toneSeconds = 0;
    bool rateGiven = false, channelsGiven = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // True if count more arguments follow the option. Otherwise its branch is passed over and
        // the option ends up as a bad argument.
        auto value = [&](size_t count) { return i + count < args.size(); };
        long long v = 0;
        if (a == "--wav" && value(1)) {
            wav = args[++i];
        } else if (a == "--pcm" && value(1)) {
            raw = args[++i];
        } else if (a == "--tone" && value(2)) {
            toneHz = std::atof(args[++i].c_str());
            toneSeconds = std::atof(args[++i].c_str());
            // The negated ranges also refuse NaN, which atof can return.
            if (!(toneHz > 0 && toneHz < 20000) || !(toneSeconds > 0 && toneSeconds <= 600))
                return Fail("--tone needs a frequency below 20000 Hz and 0..600 seconds");
        } else if (a == "--rate" && value(1) && ParseInt(args[i + 1], 8000, 192000, &v)) {
            options.rate = int(v);
            rateGiven = true;
            ++i;
        } else if (a == "--channels" && value(1) && ParseInt(args[i + 1], 1, 2, &v)) {
            options.channels = int(v);
            channelsGiven = true;
            ++i;
        } else if (a == "--quality" && value(1)) {
            options.quality = float(std::atof(args[++i].c_str()));
        } else if (a == "--loop-start" && value(1) && ParseInt(args[i + 1], 0, INT32_MAX, &v)) {
            options.loopStart = v;
            ++i;
        } else if (a == "--loop-length" && value(1) && ParseInt(args[i + 1], 0, INT32_MAX, &v)) {
            options.loopLength = v;
            ++i;
        } else {
            return Fail(std::string("bad argument ") + a + "\n" + kUsage);
        }
    }
    // The three tests add up as 0 or 1, so exactly one source must be given.
    if ((!wav.empty()) + (!raw.empty()) + (toneHz > 0) != 1) return Fail(kUsage);

    std::vector<int16_t> pcm;
    std::string error;
    if (!wav.empty() || !raw.empty()) {
        std::vector<uint8_t> bytes;
        if (!hs::ReadWholeFile(wav.empty() ? raw : wav, bytes, size_t(1) << 30))
            return Fail("cannot read " + (wav.empty() ? raw : wav));
        if (!wav.empty()) {
            int channels = 0, rate = 0;
            if (!ReadWav(bytes, &pcm, &channels, &rate, &error)) return Fail(wav + ": " + error);
            // Compared only when the user gave a value; otherwise the defaults in options would
            // turn away files that differ from them.
            if ((rateGiven && rate != options.rate) || (channelsGiven && channels != options.channels))
                return Fail("--rate and --channels must match the WAVE file");
            options.channels = channels;
            options.rate = rate;
        } else {
            pcm.resize(bytes.size() / 2);
            hs::ByteReader r(bytes);
            for (auto& s : pcm) s = r.i16();
        }
    } else {
        // The length is in frames, not samples: 2.5 seconds at 44100 Hz make 110250 frames,
        // whatever the channel count.
        pcm = hs::MakeTone(toneHz, 12000, size_t(toneSeconds * options.rate), options.channels, options.rate);
    }
    // A WAV file brings its own channel count, which ReadWav does not limit. The check must come
    // before the division below, where 0 channels would be fatal.
    if (options.channels < 1 || options.channels > 2) return Fail("only mono and stereo are written");
    // An incomplete last frame is dropped by the division: 7 stereo samples make 3 frames.
    const size_t frames = pcm.size() / size_t(options.channels);
    std::vector<uint8_t> ogg;
    if (!hs::EncodeOggVorbis(pcm.data(), frames, options, &ogg, &error)) return Fail(error);
    if (!hs::WriteFileAtomic(out, ogg, &error)) return Fail("cannot write " + out + ": " + error);
    return 0;
}

}  // namespace

HSTOOL_COMMAND(ogg, "encode WAV, raw PCM or a tone as Ogg Vorbis with loop comments", RunOgg);

}  // namespace hstool
