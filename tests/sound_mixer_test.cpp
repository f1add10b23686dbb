// The host mixer heard sample by sample: gains, pans, focus, looping,
// resampling, reverb bypass and the movie channel.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/audio.h"

namespace hs::audio {
namespace {

// Two channels of two bytes make frames * 4 bytes. The buffer loops, so a mix of any length holds
// one steady level that every sample can be compared with.
std::shared_ptr<VirtualBuffer> ConstantBuffer(Mixer& mixer, int16_t left, int16_t right, uint32_t frames = 4410,
                                              bool globalFocus = false) {
    auto buf = mixer.CreateBuffer(2, kOutputRate, frames * 4, globalFocus);
    std::vector<int16_t> pcm(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        pcm[i * 2] = left;
        pcm[i * 2 + 1] = right;
    }
    buf->Write(0, pcm.data(), frames * 4);
    buf->Play(true);
    return buf;
}

std::vector<int16_t> MixFrames(Mixer& mixer, int frames) {
    // The 12345 fill exposes any sample that Mix leaves unwritten; silence has to be written out
    // as zeros.
    std::vector<int16_t> out(size_t(frames) * 2, 12345);
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(HostMixer, GainCurveIsExact) {
    struct Case {
        int32_t mB;
        double expected;  // gain
    };
    // Gain is 10^(mB / 2000), but exactly 0 from -10000 down and held at 1 above 0, so 500 does
    // not amplify.
    const Case cases[] = {{0, 1.0}, {-999, std::pow(10.0, -999 / 2000.0)}, {-3320, std::pow(10.0, -3320 / 2000.0)},
                          {-9960, std::pow(10.0, -9960 / 2000.0)}, {-10000, 0.0}, {-20000, 0.0}, {500, 1.0}};
    for (const Case& c : cases) {
        Mixer mixer;
        auto buf = ConstantBuffer(mixer, 20000, -20000);
        buf->SetVolume(c.mB);
        auto out = MixFrames(mixer, 64);
        const double want = 20000.0 * c.expected;
        for (int i = 0; i < 64; ++i) {
            // Half a unit of tolerance demands rounding to the nearest value: at -3320 the target
            // is 437.55, so 438 passes and 437 does not.
            EXPECT_NEAR(out[i * 2], want, 0.5) << c.mB;
            EXPECT_NEAR(out[i * 2 + 1], -want, 0.5) << c.mB;
        }
        if (c.mB <= -10000) {
            EXPECT_EQ(out[0], 0) << "silence must be exactly zero";
        }
        if (c.mB >= 0) {
            EXPECT_EQ(out[0], 20000) << "full volume passes samples unchanged";
        }
    }
}

TEST(HostMixer, PanSilencesOneSideAtTheLimits) {
    struct Case {
        int32_t pan;
        double left, right;
    };
    // Negative pan cuts the right side and positive pan the left, on the same curve as volume,
    // while the other side stays at full. At 999 the left falls from 16000 to about 5065.
    const Case cases[] = {{0, 1, 1},
                          {-10000, 1, 0},
                          {10000, 0, 1},
                          {-999, 1, std::pow(10.0, -999 / 2000.0)},
                          {999, std::pow(10.0, -999 / 2000.0), 1}};
    for (const Case& c : cases) {
        Mixer mixer;
        auto buf = ConstantBuffer(mixer, 16000, 16000);
        buf->SetPan(c.pan);
        auto out = MixFrames(mixer, 32);
        for (int i = 0; i < 32; ++i) {
            EXPECT_NEAR(out[i * 2], 16000 * c.left, 0.5) << c.pan;
            EXPECT_NEAR(out[i * 2 + 1], 16000 * c.right, 0.5) << c.pan;
        }
        if (c.right == 0) {
            EXPECT_EQ(out[1], 0);
        }
        if (c.left == 0) {
            EXPECT_EQ(out[0], 0);
        }
    }
}

TEST(HostMixer, LoopingBufferWrapsAndOneShotStops) {
    Mixer mixer;
    auto buf = mixer.CreateBuffer(1, kOutputRate, 8, false);  // four mono frames
    const int16_t pcm[4] = {1, 2, 3, 4};
    buf->Write(0, pcm, 8);
    buf->Play(true);
    auto out = MixFrames(mixer, 10);
    const int16_t want[10] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(out[i * 2], want[i]);
        EXPECT_EQ(out[i * 2 + 1], want[i]) << "mono goes to both sides";
    }
    // The cursor counts bytes: ten frames are two rounds of four plus two more, and two mono
    // frames take 4 bytes.
    EXPECT_EQ(buf->PlayCursor(), 4u);

    buf->SetPlayCursor(0);
    buf->Play(false);
    out = MixFrames(mixer, 6);
    // The output is stereo pairs, so index 6 is the fourth frame and index 8 the fifth. A one-shot
    // plays its last sample, gives zeros after it and stops by itself.
    EXPECT_EQ(out[6], 4);
    EXPECT_EQ(out[8], 0);
    EXPECT_FALSE(buf->playing());
}

TEST(HostMixer, WriteWrapsRoundTheRing) {
    Mixer mixer;
    auto buf = mixer.CreateBuffer(1, kOutputRate, 8, false);
    const int16_t pcm[3] = {7, 8, 9};
    buf->Write(6, pcm, 6);  // frame 3, then frames 0 and 1
    buf->Play(true);
    auto out = MixFrames(mixer, 4);
    EXPECT_EQ(out[0], 8);
    EXPECT_EQ(out[2], 9);
    // The write did not reach frame 2, which still holds the zero it had from creation.
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[6], 7);
}

TEST(HostMixer, HalfRateIsInterpolated) {
    Mixer mixer;
    auto buf = mixer.CreateBuffer(1, kOutputRate / 2, 8, false);
    const int16_t pcm[4] = {0, 100, 200, 300};
    buf->Write(0, pcm, 8);
    buf->Play(true);
    auto out = MixFrames(mixer, 6);
    // Output frame n reads source position n / 2, so odd frames lie midway between two samples:
    // frame 1 is (0 + 100) / 2 = 50. Six output frames use up three source frames, or 6 bytes.
    const int16_t want[6] = {0, 50, 100, 150, 200, 250};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i * 2], want[i]);
    EXPECT_EQ(buf->PlayCursor(), 6u);
}

TEST(HostMixer, UnfocusedBuffersAreMutedButAdvance) {
    Mixer mixer;
    auto local = ConstantBuffer(mixer, 1000, 1000, 100, false);
    auto global = ConstantBuffer(mixer, 10, 10, 100, true);
    mixer.SetFocused(false);
    auto out = MixFrames(mixer, 30);
    EXPECT_EQ(out[0], 10);
    // A muted buffer keeps time: 30 frames of 4 bytes pass unheard, so on regaining focus it is
    // where it would have been anyway.
    EXPECT_EQ(local->PlayCursor(), 30u * 4);
    mixer.SetFocused(true);
    out = MixFrames(mixer, 1);
    EXPECT_EQ(out[0], 1010);
}

TEST(HostMixer, SumsAndClamps) {
    Mixer mixer;
    auto a = ConstantBuffer(mixer, 30000, -30000);
    auto b = ConstantBuffer(mixer, 30000, -30000);
    auto out = MixFrames(mixer, 2);
    // The sum of 60000 exceeds 16 bits and must be held at the limit; wrapping round would turn it
    // negative.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    // Release takes the buffer out of the mix although the test still holds a pointer to it.
    mixer.ReleaseBuffer(a);
    out = MixFrames(mixer, 2);
    EXPECT_EQ(out[0], 30000);
    EXPECT_EQ(mixer.bufferCount(), 1u);
}

TEST(HostMixer, ReverbPresetZeroIsExactBypassAndOthersAddARoom) {
    std::vector<int16_t> impulse(44100 * 2, 0);
    impulse[0] = impulse[1] = 20000;
    std::vector<int16_t> dry, wet;
    for (int preset : {0, 8}) {
        Mixer mixer;
        auto buf = mixer.CreateBuffer(2, kOutputRate, uint32_t(impulse.size() * 2), false);
        buf->Write(0, impulse.data(), uint32_t(impulse.size() * 2));
        ASSERT_TRUE(buf->SetReverbPreset(8));
        // Preset 0 is set after preset 8, so it must switch off a room already chosen, not merely
        // leave a new buffer dry.
        ASSERT_TRUE(buf->SetReverbPreset(preset));
        buf->Play(false);
        (preset == 0 ? dry : wet) = MixFrames(mixer, 44100);
    }
    EXPECT_EQ(dry, impulse) << "preset 0 leaves every sample as it was";
    EXPECT_EQ(wet[0], 20000) << "the dry signal still passes";
    int tail = 0;
    // Index 2000 is frame 1000, about 23 ms after the impulse in frame 0. The input is zero there,
    // so each nonzero sample comes from the reverb.
    for (size_t i = 2000; i < wet.size(); ++i) tail += wet[i] != 0;
    EXPECT_GT(tail, 1000) << "a concert hall rings on";

    Mixer mixer;
    auto buf = mixer.CreateBuffer(2, kOutputRate, 64, false);
    EXPECT_FALSE(buf->SetReverbPreset(30));
    EXPECT_FALSE(buf->SetReverbPreset(-1));
}

TEST(HostMixer, MovieChannelIsAFifoAndTheClock) {
    Mixer mixer;
    MovieChannel& movie = mixer.movie();
    const int16_t pcm[8] = {1, -1, 2, -2, 3, -3, 4, -4};
    // The count is in frames, so eight samples are four. Frames pushed while the channel is
    // inactive stay queued and are the first heard once it is active.
    movie.Push(pcm, 4);
    auto out = MixFrames(mixer, 2);
    EXPECT_EQ(out[0], 0) << "an inactive channel is not heard";
    EXPECT_EQ(movie.played(), 0u);

    movie.SetActive(true);
    out = MixFrames(mixer, 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[5], -3);
    EXPECT_EQ(movie.played(), 3u);

    movie.SetPaused(true);
    MixFrames(mixer, 3);
    // Three of the four frames are spent and a pause takes none, so one frame is left to play on
    // resuming.
    EXPECT_EQ(movie.played(), 3u);
    movie.SetPaused(false);
    out = MixFrames(mixer, 3);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[2], 0) << "an empty queue is silence";
    EXPECT_EQ(movie.played(), 4u) << "the clock stops when the queue runs dry";

    movie.Push(pcm, 4);
    movie.Clear();
    EXPECT_EQ(movie.queued(), 0u);
}

}  // namespace
}  // namespace hs::audio
