/*
 * Encodes 16-bit PCM to an Ogg Vorbis file held in memory, and makes sine tones to feed it. After
 * the options are checked, samples pass through libvorbis in blocks, the finished packets go into
 * an Ogg stream, and each page that stream gives up is appended to the result. The caller's vector
 * is replaced only on success.
 */
#include "tools/writers/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace hs {

namespace {

void AppendPage(const ogg_page& page, std::vector<uint8_t>* out) {
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

bool EncodeOggVorbis(const int16_t* pcm, size_t frames, const OggEncodeOptions& o, std::vector<uint8_t>* out,
                     std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (o.channels < 1 || o.channels > 2) return fail("channels must be 1 or 2");
    if (o.rate < 8000 || o.rate > 192000) return fail("rate must be 8000..192000 Hz");
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(o.quality >= -0.1f && o.quality <= 1.0f)) return fail("quality must be -0.1..1.0");
    if (frames > 0 && !pcm) return fail("no samples");

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, o.channels, o.rate, o.quality) != 0) {
        vorbis_info_clear(&vi);
        return fail("the encoder refused the format");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "hstool");
    if (o.loopStart >= 0) vorbis_comment_add_tag(&vc, "LOOPSTART", std::to_string(o.loopStart).c_str());
    if (o.loopLength >= 0) vorbis_comment_add_tag(&vc, "LOOPLENGTH", std::to_string(o.loopLength).c_str());

    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, int(o.serial));

    std::vector<uint8_t> result;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
    // The three header packets must come first and in this order. Flushing them forces a page
    // break, since Vorbis requires the audio to start on a fresh page.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComment);
    ogg_stream_packetin(&os, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(page, &result);

    const size_t kBlock = 1024;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452; the next pass finds n == 0 and tells the
        // encoder that the input has ended. With no frames at all that happens on the first pass.
        const size_t n = std::min(kBlock, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            // De-interleaves and scales to -1.0 up to just under 1.0: in stereo, frame 3 of
            // channel 1 is pcm[7].
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < o.channels; ++c)
                    buffer[c][i] = float(pcm[(done + i) * size_t(o.channels) + size_t(c)]) / 32768.0f;
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        // One write can complete several blocks or none, so the encoder is drained before more
        // samples go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    AppendPage(page, &result);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) AppendPage(page, &result);
            eos = true;
        }
    }
    // The DSP state refers to `vi`, so the info is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    *out = std::move(result);
    return true;
}

std::vector<int16_t> MakeTone(double frequency, int amplitude, size_t frames, int channels, int rate) {
    std::vector<int16_t> pcm(frames * size_t(channels));
    const double step = 2.0 * 3.14159265358979323846 * frequency / rate;
    for (size_t i = 0; i < frames; ++i) {
        // The phase is computed from i rather than accumulated, so rounding errors do not build
        // up. At 441 Hz and a rate of 44100 a cycle takes 100 frames, and frame 25 holds the peak.
        const auto v = int16_t(std::lrint(amplitude * std::sin(step * double(i))));
        for (int c = 0; c < channels; ++c) pcm[i * size_t(channels) + size_t(c)] = v;
    }
    return pcm;
}

}  // namespace hs
