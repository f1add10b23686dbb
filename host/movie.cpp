/*
 * Plays a movie by pulling: after Open has set up demuxer, decoders and resampler, packets are
 * read just inside Advance, until the picture for the asked time is settled and enough sound has
 * gone out. ReadOnePacket routes each packet to ReceiveVideo, which queues frames stamped in movie
 * time, or to ReceiveAudio, which resamples and calls the sink at once. Advance then picks one
 * queued frame and Convert turns it into pixels. Three end flags and the audio mark steer that
 * loop, and Seek must reset them together with the decoders. Nothing is locked, so the calls must
 * not overlap.
 */
#include "host/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <deque>

namespace hs {

namespace {

constexpr int kOutRate = 44100;
// Bounds the memory when sound lies far behind the picture in the file: 64 frames of 1920x1080 in
// 4:2:0 take about 199 MB. It is checked between packets, so one packet or the final drain may
// carry the queue a little past it.
constexpr size_t kMaxQueuedFrames = 64;

class FfmpegMovieDecoder : public MovieDecoder {
public:
    // Each of these calls accepts null, so a decoder whose Init stopped halfway is torn down the
    // same way.
    ~FfmpegMovieDecoder() override {
        ClearQueue();
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        sws_freeContext(sws_);
        swr_free(&swr_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        avformat_close_input(&format_);
    }

    // Returns at the first failure and leaves what was already opened to the destructor. Trouble
    // with the sound is no failure: the movie then plays silent.
    bool Init(const std::string& path, AudioSink sink, std::string* error) {
        auto fail = [&](const std::string& why) {
            if (error) *error = why;
            return false;
        };
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) return fail("cannot open " + path);
        if (avformat_find_stream_info(format_, nullptr) < 0) return fail("no stream information");
        videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex_ < 0) return fail("no video stream");
        if (!OpenCodec(videoIndex_, &video_)) return fail("no decoder for the video");
        // The limit keeps the sizes in Convert small: 8192 x 8192 pixels of 4 bytes are 256 MiB,
        // and a line of w * 4 bytes fits an int.
        if (video_->width <= 0 || video_->height <= 0 || video_->width > 8192 || video_->height > 8192)
            return fail("bad picture size");
        if (sink) {
            audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
            if (audioIndex_ >= 0 && OpenCodec(audioIndex_, &audio_) && InitResampler()) {
                sink_ = std::move(sink);
            } else {
                // OpenCodec may have left a context behind. Null in audio_ is what the other
                // methods take as "no sound", so it has to be freed and cleared here.
                avcodec_free_context(&audio_);
                audioIndex_ = -1;
            }
        }
        // Files may start at a time other than 0. PtsUs subtracts this and Seek adds it back: with
        // a start of 1400000, a frame stamped 1440000 is shown at 40000.
        startUs_ = format_->start_time == AV_NOPTS_VALUE ? 0 : format_->start_time;
        const AVRational rate = av_guess_frame_rate(format_, format_->streams[videoIndex_], nullptr);
        // The inverse of the rate is one frame's time: 25/1 gives 1/25 s, so 40000; 30000/1001
        // gives 33367.
        if (rate.num > 0 && rate.den > 0) frameUs_ = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
        if (frameUs_ <= 0) frameUs_ = 40000;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) return fail("out of memory");
        return true;
    }

    // Reads video_ unchecked: Open hands out a decoder only once Init has succeeded.
    int width() const override { return video_->width; }
    int height() const override { return video_->height; }
    bool hasAudio() const override { return audio_ != nullptr; }
    int64_t frameDurationUs() const override { return frameUs_; }
    const std::vector<uint32_t>& frame() const override { return current_; }
    int64_t framePtsUs() const override { return currentPts_; }
    // Speaks of the decoders alone; frames may still wait in queue_ to be shown.
    bool drained() const override { return videoEof_ && (!audio_ || audioEof_); }

    Result Advance(int64_t timeUs, int64_t audioAheadUs) override {
        for (;;) {
            // Only a queued frame later than timeUs proves that the newest one due has been
            // decoded. A full queue ends the wait too, for picture and sound alike, since reading
            // on for sound would queue more pictures.
            const bool videoOk = videoEof_ || (!queue_.empty() && queue_.back().pts > timeUs) ||
                                 queue_.size() >= kMaxQueuedFrames;
            const bool audioOk = !audio_ || audioEof_ || audioPushedUs_ >= timeUs + audioAheadUs ||
                                 queue_.size() >= kMaxQueuedFrames;
            if ((videoOk && audioOk) || (videoEof_ && audioEof_)) break;
            ReadOnePacket();
        }
        Result result = Result::kSameFrame;
        AVFrame* chosen = nullptr;
        int64_t chosenPts = 0;
        // Passes over frames that are already late: with 0, 40000 and 80000 queued and timeUs
        // 50000, 0 is freed, 40000 chosen and 80000 kept. With no current frame yet, after opening
        // or a seek, the first one is taken even if it lies ahead.
        while (!queue_.empty() && (queue_.front().pts <= timeUs || (!haveCurrent_ && !chosen))) {
            if (chosen) av_frame_free(&chosen);
            chosen = queue_.front().frame;
            chosenPts = queue_.front().pts;
            queue_.pop_front();
        }
        if (chosen) {
            Convert(chosen);
            av_frame_free(&chosen);
            currentPts_ = chosenPts;
            haveCurrent_ = true;
            result = Result::kNewFrame;
        }
        // Past the last frame's display time: the end, even when that frame
        // was only just decoded.
        if (videoEof_ && queue_.empty() && (!haveCurrent_ || timeUs >= currentPts_ + frameUs_))
            result = Result::kEnd;
        return result;
    }

    // A failed seek returns before any decoder state is touched, so playing can go on from where
    // it was.
    bool Seek(int64_t timeUs) override {
        timeUs = std::max<int64_t>(timeUs, 0);
        int r = -1;
        // Stream -1 means the time is in microseconds. Seeking backward lands at or before the
        // target, so that decoding can begin at a key frame.
        if (timeUs > 0) r = av_seek_frame(format_, -1, startUs_ + timeUs, AVSEEK_FLAG_BACKWARD);
        // For time 0, or when seeking by time fails, goes back to the first byte of the file.
        if (r < 0) r = av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE);
        if (r < 0) return false;
        // A decoder that was drained takes no packets again until it is flushed.
        avcodec_flush_buffers(video_);
        if (audio_) {
            avcodec_flush_buffers(audio_);
            // Made anew to discard samples held from before the jump. If this fails, swr_ is null
            // and ResamplerTakes tries again at the next frame.
            InitResampler();
        }
        ClearQueue();
        haveCurrent_ = false;
        demuxEof_ = videoEof_ = audioEof_ = false;
        // Applies to sound only; pictures before the target are passed over by Advance as older
        // than its timeUs.
        dropBeforeUs_ = timeUs;
        // After a jump back from 60 s to 10 s, the old mark would make Advance believe that enough
        // sound had been pushed for the next 50 s.
        audioPushedUs_ = timeUs;
        return true;
    }

private:
    struct Queued {
        AVFrame* frame;
        int64_t pts;
    };

    // May leave *ctx allocated when it fails; the caller or the destructor frees it.
    bool OpenCodec(int index, AVCodecContext** ctx) {
        const AVCodecParameters* par = format_->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) return false;
        *ctx = avcodec_alloc_context3(codec);
        if (!*ctx || avcodec_parameters_to_context(*ctx, par) < 0) return false;
        (*ctx)->pkt_timebase = format_->streams[index]->time_base;
        return avcodec_open2(*ctx, codec, nullptr) == 0;
    }

    bool InitResampler() {
        return InitResamplerFor(audio_->ch_layout, audio_->sample_fmt, audio_->sample_rate);
    }

    // The resampler reads as many planes as the layout it was made for says;
    // a damaged stream can decode frames of another layout, format or rate
    // than its header announced, so each frame is checked against it.
    bool InitResamplerFor(const AVChannelLayout& layout, int sampleFormat, int sampleRate) {
        // Freed first, so that after any failure swr_ is null and the next frame prompts a new
        // attempt.
        swr_free(&swr_);
        resamplerChannels_ = 0;
        if (sampleRate <= 0 || sampleFormat < 0 || sampleFormat >= AV_SAMPLE_FMT_NB) return false;
        AVChannelLayout out;
        av_channel_layout_default(&out, 2);
        AVChannelLayout in;
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels == 0)
            av_channel_layout_default(&in, std::max(layout.nb_channels, 1));
        else
            av_channel_layout_copy(&in, &layout);
        // Taken before the uninit below, which clears the layout.
        const int channels = in.nb_channels;
        const int r = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, kOutRate, &in,
                                          AVSampleFormat(sampleFormat), sampleRate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (r < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        resamplerChannels_ = channels;
        resamplerFormat_ = sampleFormat;
        resamplerRate_ = sampleRate;
        return true;
    }

    // Whether the resampler takes this frame as it is, made anew for it when
    // its layout, format or rate changed; a frame it cannot take is dropped.
    bool ResamplerTakes(const AVFrame* f) {
        const int channels = f->ch_layout.nb_channels;
        if (channels <= 0 || f->nb_samples <= 0 || !f->extended_data) return false;
        if (!swr_ || channels != resamplerChannels_ || f->format != resamplerFormat_ ||
            f->sample_rate != resamplerRate_) {
            if (!InitResamplerFor(f->ch_layout, f->format, f->sample_rate)) return false;
        }
        // Planar sound has one pointer per channel, packed sound a single one: stereo is checked
        // for two planes or one.
        const int planes = av_sample_fmt_is_planar(AVSampleFormat(f->format)) ? channels : 1;
        for (int i = 0; i < planes; ++i)
            if (!f->extended_data[i]) return false;
        return true;
    }

    // Movie time of a frame, or -1 when it has no timestamp. A frame stamped before the start also
    // comes out negative, and both callers treat it as having none.
    int64_t PtsUs(const AVFrame* f, int index) const {
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = f->pts;
        if (ts == AV_NOPTS_VALUE) return -1;
        return av_rescale_q(ts, format_->streams[index]->time_base, AV_TIME_BASE_Q) - startUs_;
    }

    void ReceiveVideo() {
        for (;;) {
            const int r = avcodec_receive_frame(video_, frame_);
            if (r == AVERROR_EOF) {
                videoEof_ = true;
                return;
            }
            // Usually the decoder just wants another packet; an error ends the loop in the same
            // way, and reading goes on.
            if (r < 0) return;
            int64_t pts = PtsUs(frame_, videoIndex_);
            // A frame without a time follows its predecessor by one frame's length: after 80000
            // comes 120000 at 25 frames a second.
            if (pts < 0) pts = lastVideoPts_ < 0 ? 0 : lastVideoPts_ + frameUs_;
            lastVideoPts_ = pts;
            // The clone is a new reference to the same picture data, so frame_ can be reused for
            // the next frame while the queue keeps this one.
            if (AVFrame* copy = av_frame_clone(frame_)) queue_.push_back({copy, pts});
            av_frame_unref(frame_);
        }
    }

    void ReceiveAudio() {
        for (;;) {
            const int r = avcodec_receive_frame(audio_, frame_);
            if (r == AVERROR_EOF) {
                audioEof_ = true;
                return;
            }
            if (r < 0) return;
            int64_t pts = PtsUs(frame_, audioIndex_);
            if (pts < 0) pts = audioPushedUs_;
            // Widened before multiplying, to avoid overflow. 1024 samples at 48000 Hz last 21333
            // microseconds.
            const int64_t length = frame_->sample_rate > 0
                                       ? int64_t(frame_->nb_samples) * 1000000 / frame_->sample_rate
                                       : 0;
            // A frame that straddles the seek target is kept whole, so sound may begin slightly
            // before it.
            if (pts + length > dropBeforeUs_) {
                // An upper bound that counts samples the resampler still holds; swr_convert tells
                // how many really came out.
                const int outMax = ResamplerTakes(frame_) ? swr_get_out_samples(swr_, frame_->nb_samples) : 0;
                if (outMax > 0) {
                    pcm_.resize(size_t(outMax) * 2);
                    uint8_t* out = reinterpret_cast<uint8_t*>(pcm_.data());
                    const int n = swr_convert(swr_, &out, outMax, const_cast<const uint8_t**>(frame_->extended_data),
                                              frame_->nb_samples);
                    // The sink runs inside Advance, and pcm_ is overwritten by the next frame, so
                    // it must be done with the samples when it returns.
                    if (n > 0) sink_(pcm_.data(), size_t(n));
                }
                // Moves on even when the frame could not be resampled, so that Advance does not go
                // on waiting for sound that was dropped.
                audioPushedUs_ = pts + length;
            }
            av_frame_unref(frame_);
        }
    }

    void ReadOnePacket() {
        if (demuxEof_) {
            // Everything read: drain the decoders.
            if (!videoEof_) {
                avcodec_send_packet(video_, nullptr);
                ReceiveVideo();
                // Set even if draining stopped on an error; otherwise Advance would loop forever.
                videoEof_ = true;
            }
            if (audio_ && !audioEof_) {
                avcodec_send_packet(audio_, nullptr);
                ReceiveAudio();
                audioEof_ = true;
            }
            audioEof_ = true;
            return;
        }
        if (av_read_frame(format_, packet_) < 0) {
            // A read error counts as the end of the file. The next call drains the decoders.
            demuxEof_ = true;
            return;
        }
        if (packet_->stream_index == videoIndex_) {
            // The result is not checked: a packet the decoder rejects is skipped. ReceiveVideo
            // empties the decoder each time, so it has room for the next packet.
            avcodec_send_packet(video_, packet_);
            ReceiveVideo();
        } else if (audio_ && packet_->stream_index == audioIndex_) {
            avcodec_send_packet(audio_, packet_);
            ReceiveAudio();
        }
        av_packet_unref(packet_);
    }

    void Convert(AVFrame* f) {
        const int w = video_->width, h = video_->height;
        // Zeroed first, so that a frame that cannot be converted shows black.
        current_.assign(size_t(w) * size_t(h), 0);
        // Reuses the scaler while sizes and format stay the same, else replaces it; a frame of
        // another size is scaled to w x h.
        sws_ = sws_getCachedContext(sws_, f->width, f->height, AVPixelFormat(f->format), w, h, AV_PIX_FMT_BGR0,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws_) return;
        uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(current_.data()), nullptr, nullptr, nullptr};
        int lines[4] = {w * 4, 0, 0, 0};
        sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, lines);
        // BGR0 leaves the fourth byte undefined; clearing it gives 0x00RRGGBB on a little-endian
        // machine.
        for (uint32_t& p : current_) p &= 0x00FFFFFFu;
    }

    void ClearQueue() {
        for (auto& q : queue_) av_frame_free(&q.frame);
        queue_.clear();
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
    int resamplerChannels_ = 0;
    int resamplerFormat_ = -1;
    int resamplerRate_ = 0;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AudioSink sink_;
    // Owns its frames, in the order the decoder gave them; whoever pops one must free it.
    std::deque<Queued> queue_;
    std::vector<uint32_t> current_;
    std::vector<int16_t> pcm_;
    int64_t currentPts_ = -1;
    bool haveCurrent_ = false;
    int64_t startUs_ = 0;
    int64_t frameUs_ = 40000;
    int64_t lastVideoPts_ = -1;
    // Movie time up to which sound has been dealt with, in the source's timing rather than in
    // samples sent.
    int64_t audioPushedUs_ = 0;
    int64_t dropBeforeUs_ = 0;
    bool demuxEof_ = false, videoEof_ = false, audioEof_ = false;
};

}  // namespace

std::unique_ptr<MovieDecoder> MovieDecoder::Open(const std::string& utf8Path, AudioSink audioSink,
                                                 std::string* error) {
    // This level holds for the whole process, not just for this decoder.
    av_log_set_level(AV_LOG_ERROR);
    auto decoder = std::make_unique<FfmpegMovieDecoder>();
    if (!decoder->Init(utf8Path, std::move(audioSink), error)) return nullptr;
    return decoder;
}

}  // namespace hs
