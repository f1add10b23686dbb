// Tiny MPEG-1 movies for tests and the demo, made with libavcodec's own
// encoders: solid-colour frames and an optional sine tone.
#include <algorithm>
#include <cmath>

#include "host/tools/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace hs {

namespace {

// Owns the libav objects of one movie, so a failing return in WriteTestMovie needs no cleanup of
// them. The streams vs and as belong to oc and go with it.
struct Writer {
    AVFormatContext* oc = nullptr;
    AVCodecContext* vc = nullptr;
    AVCodecContext* ac = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    ~Writer() {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&vc);
        avcodec_free_context(&ac);
        if (oc) {
            // avformat_free_context does not close the output file, so pb is closed first. It is
            // null when a failure came before avio_open.
            if (oc->pb) avio_closep(&oc->pb);
            avformat_free_context(oc);
        }
    }
    // Sends one frame, then drains the encoder, since a frame may give no packet or several. A
    // null frame flushes what the encoder still holds.
    bool Encode(AVCodecContext* c, AVStream* st, AVFrame* f) {
        if (avcodec_send_frame(c, f) < 0) return false;
        for (;;) {
            const int r = avcodec_receive_packet(c, pkt);
            // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both are
            // normal ends.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // Packets come in encoder ticks, but the muxer may have chosen another stream time
            // base. With 1/90000, pts 1 at 25 fps becomes 3600.
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            // The call takes over the packet's data and leaves pkt blank, so pkt can be used again
            // without an unref.
            if (av_interleaved_write_frame(oc, pkt) < 0) return false;
        }
    }
};

}  // namespace

bool WriteTestMovie(const std::string& path, int width, int height, int fps, const std::vector<uint32_t>& colours,
                    double toneHz, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // Sizes must be even because 4:2:0 chroma planes have half the width and height.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || fps <= 0 || colours.empty())
        return fail("bad movie size, rate or frame list");
    av_log_set_level(AV_LOG_ERROR);
    Writer w;
    // The format is named outright, so the path's extension does not choose it.
    if (avformat_alloc_output_context2(&w.oc, nullptr, "mpeg", path.c_str()) < 0 || !w.oc)
        return fail("no MPEG-1 program stream muxer");
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!vcodec) return fail("no mpeg1video encoder");
    w.vs = avformat_new_stream(w.oc, nullptr);
    w.vc = avcodec_alloc_context3(vcodec);
    if (!w.vs || !w.vc) return fail("out of memory");
    w.vc->width = width;
    w.vc->height = height;
    w.vc->time_base = AVRational{1, fps};
    w.vc->framerate = AVRational{fps, 1};
    w.vc->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame about every half second: 12 frames at 25 fps. At 1 fps the division gives 0,
    // which is raised to 1.
    w.vc->gop_size = std::max(1, fps / 2);
    w.vc->max_b_frames = 0;
    w.vc->bit_rate = 800000;
    w.vc->qmax = 4;
    if (avcodec_open2(w.vc, vcodec, nullptr) < 0) return fail("cannot open the video encoder");
    avcodec_parameters_from_context(w.vs->codecpar, w.vc);
    w.vs->time_base = w.vc->time_base;

    // Without a tone w.ac stays null, and the code below takes that to mean a movie without sound.
    if (toneHz > 0) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!acodec) return fail("no mp2 encoder");
        w.as = avformat_new_stream(w.oc, nullptr);
        w.ac = avcodec_alloc_context3(acodec);
        if (!w.as || !w.ac) return fail("out of memory");
        w.ac->sample_fmt = AV_SAMPLE_FMT_S16;
        w.ac->sample_rate = 44100;
        av_channel_layout_default(&w.ac->ch_layout, 2);
        w.ac->bit_rate = 128000;
        w.ac->time_base = AVRational{1, 44100};
        if (avcodec_open2(w.ac, acodec, nullptr) < 0) return fail("cannot open the audio encoder");
        avcodec_parameters_from_context(w.as->codecpar, w.ac);
        w.as->time_base = w.ac->time_base;
    }
    if (avio_open(&w.oc->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot write the file");
    // Both streams must exist by now, and their time bases may change here, which is why Encode
    // rescales.
    if (avformat_write_header(w.oc, nullptr) < 0) return fail("cannot write the header");
    w.frame = av_frame_alloc();
    w.pkt = av_packet_alloc();
    if (!w.frame || !w.pkt) return fail("out of memory");

    const int64_t videoFrames = int64_t(colours.size());
    const int64_t totalSamples = videoFrames * 44100 / fps;
    int64_t v = 0, samples = 0;
    AVFrame* af = nullptr;
    while (v < videoFrames || (w.ac && samples < totalSamples)) {
        // Writes whichever stream is behind, comparing v / fps with samples / 44100 without
        // division. At 25 fps, frame 0 goes first, then audio until samples is 2304: 1 * 44100 <=
        // 2304 * 25, so frame 1 follows.
        const bool videoNext = !w.ac || samples >= totalSamples ||
                               (v < videoFrames && v * 44100 <= samples * fps);
        if (videoNext) {
            AVFrame* f = w.frame;
            // Unref also resets the fields, so format and size are set again. The new buffer
            // leaves alone one the encoder may still reference.
            av_frame_unref(f);
            f->format = AV_PIX_FMT_YUV420P;
            f->width = width;
            f->height = height;
            if (av_frame_get_buffer(f, 0) < 0) return fail("out of memory");
            const uint32_t c = colours[size_t(v)];
            const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            // RGB to limited-range YUV: white gives 235, 128, 128 and pure red 82, 90, 240.
            const auto y = uint8_t(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
            const auto u = uint8_t(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
            const auto vv = uint8_t(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
            // Rows are filled one by one because linesize may exceed the width.
            for (int row = 0; row < height; ++row) std::fill_n(f->data[0] + row * f->linesize[0], width, y);
            for (int row = 0; row < height / 2; ++row) {
                std::fill_n(f->data[1] + row * f->linesize[1], width / 2, u);
                std::fill_n(f->data[2] + row * f->linesize[2], width / 2, vv);
            }
            f->pts = v++;
            if (!w.Encode(w.vc, w.vs, f)) return fail("video encoding failed");
        } else {
            if (!af) af = av_frame_alloc();
            if (!af) return fail("out of memory");
            av_frame_unref(af);
            af->format = AV_SAMPLE_FMT_S16;
            af->sample_rate = 44100;
            av_channel_layout_default(&af->ch_layout, 2);
            af->nb_samples = w.ac->frame_size;
            if (av_frame_get_buffer(af, 0) < 0) {
                av_frame_free(&af);
                return fail("out of memory");
            }
            auto* pcm = reinterpret_cast<int16_t*>(af->data[0]);
            for (int i = 0; i < af->nb_samples; ++i) {
                // The phase comes from the sample's place in the whole movie, so the tone runs on
                // without a click between frames.
                const auto s = int16_t(std::lround(8000 * std::sin(2 * 3.14159265358979 * toneHz * double(samples + i) / 44100)));
                pcm[i * 2] = pcm[i * 2 + 1] = s;
            }
            af->pts = samples;
            // Whole encoder frames are written, so sound may pass totalSamples: for 88200 samples,
            // 77 frames of 1152 make 88704.
            samples += af->nb_samples;
            if (!w.Encode(w.ac, w.as, af)) {
                av_frame_free(&af);
                return fail("audio encoding failed");
            }
        }
    }
    av_frame_free(&af);
    // Both encoders are flushed before the trailer, or their last packets would be missing from
    // the file.
    if (!w.Encode(w.vc, w.vs, nullptr)) return fail("video encoding failed");
    if (w.ac && !w.Encode(w.ac, w.as, nullptr)) return fail("audio encoding failed");
    if (av_write_trailer(w.oc) < 0) return fail("cannot finish the file");
    return true;
}

}  // namespace hs
