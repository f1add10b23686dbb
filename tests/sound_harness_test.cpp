// Sound, voices and movies of the real program, frame by frame through the
// frame harness on the demo's data: what the mixer puts out is recorded and
// measured as a player would hear it.
#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "scene/layers.h"
#include "script/frame_tick.h"
#include "script/interpreter.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "state/wait_flags.h"
#include "tests/support/frame_harness.h"
#include "tests/support/title_menu.h"
#include "state/message_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }

// Root mean square of one channel over [fromMs, toMs) of the recording.
double Rms(const std::vector<int16_t>& heard, uint32_t fromMs, uint32_t toMs, int channel) {
    const size_t from = size_t(fromMs) * 441 / 10, to = std::min(size_t(toMs) * 441 / 10, heard.size() / 2);
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to; ++i, ++n) sum += double(heard[2 * i + channel]) * heard[2 * i + channel];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The gain a stream at `volume` (0..1000) gets.
double Gain(int32_t volume) { return audio::GainFromMillibels(VolumeToMillibels(volume)); }

// A tone written by "hstool ogg --tone" (amplitude 12000) has this RMS.
constexpr double kToneRms = 12000 / 1.41421356;

// Frames of 45 ms: the demo's scene is costly to compose, and the game takes
// slow frames in its stride.
constexpr uint32_t kSlowFrame = 45;

TEST(SoundHarness, TheDemosMusicIsHeardAfterItsDelayAtItsBalance) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    // The story starts its music in the frame the title's new game is
    // picked, one frame (15 ms) before the recording begins; the pick's
    // decide sound (0.12 s) is heard first.
    ASSERT_TRUE(StartNewGame(h));
    h.RecordSound(true);
    h.RunFrames(32, kSlowFrame);  // 1.44 s
    EXPECT_EQ(Rms(h.heard, 200, 1440, 0), 0.0) << "nothing before the music's delay";
    h.RunFrames(22, kSlowFrame);  // to 2.43 s
    const int32_t volume = g_settings.values[kVolume + kMusicGroup];
    ASSERT_NE(g_soundManager->slot(21), nullptr);
    ASSERT_NE(g_soundManager->slot(23), nullptr) << "the .sub track";
    EXPECT_EQ(g_soundManager->slot(21)->volume.load(), 7 * volume / 10);
    EXPECT_EQ(g_soundManager->slot(23)->volume.load(), 3 * volume / 10);
    const double expected = kToneRms * std::hypot(Gain(7 * volume / 10), Gain(3 * volume / 10));
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_NEAR(Rms(h.heard, 1600, 2400, channel), expected, expected * 0.05) << channel;
        EXPECT_GT(Rms(h.heard, 1500, 1600, channel), 0.0) << "it starts when its delay is over";
        EXPECT_EQ(Rms(h.heard, 200, 1475, channel), 0.0);
    }
    // Two seconds on, past the file's first second and a half, it keeps
    // going round its loop.
    h.RunFrames(40, kSlowFrame);
    EXPECT_EQ(g_soundManager->IsBgmPlaying(), 1);
    const double p = g_soundManager->GetBgmPosition();
    EXPECT_GE(p, 0.5);
    EXPECT_LT(p, 1.5);
    EXPECT_NEAR(Rms(h.heard, 3400, 4200, 0), expected, expected * 0.05);
    EXPECT_EQ(h.Close(), 0);
}

TEST(SoundHarness, AVoiceIsHeardFromWhereItsSpeakerStands) {
    FrameHarness h(WithStart("LoadPictureLayerScript 0, 100, 240, 0, 0, 0, \"chara_a\"\n"
                             "PlayVoiceA 0, -1, 0, 0, 101, 0, \"va_001\"\ntop:\nYield\nJump top\n"));
    ASSERT_TRUE(h.started());
    h.RecordSound(true);
    h.RunFrames(60);
    const LayerRecord& a = PictureLayer(0);
    const int32_t pan = int32_t(std::trunc(double(a.dstRect.left - 400) / (a.srcRect.Width() / 2 + 400) * 1000));
    ASSERT_LT(pan, 0);
    SoundStream* s = g_soundManager->slot(VoiceSoundSlot(0, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pan.load(), pan);
    const double left = Rms(h.heard, 200, 800, 0), right = Rms(h.heard, 200, 800, 1);
    float l = 0, r = 0;
    audio::PanGains(PanToMillibels(pan), &l, &r);
    EXPECT_NEAR(left, kToneRms, kToneRms * 0.05);
    EXPECT_NEAR(right / left, r, 0.01) << "the right side is turned down by the pan";
    h.Close();
}

TEST(SoundHarness, TheAutoModeLetsAVoicedLineGoOnlyWhenTheVoiceEnds) {
    // Four bytes at 7 ms a byte: the wait is long over while the voice of 1.2 s plays.
    FrameHarness h(WithStart("PlayVoiceA 0, -1, 0, 0, 101, 0, \"va_001\"\nShowMessage 1, 0, 0, \"abcd%K\"\n"
                             "SetVariable 1, v5, 0, 1\ntop:\nYield\nJump top\n",
                             {{"AutoMsg", 1}}));
    ASSERT_TRUE(h.started());
    const uint32_t start = h.now();
    const MessageState& m = g_messageState;
    for (int i = 0; i < 100 && !(m.messageActive && m.revealComplete); ++i) h.RunFrames(1);
    ASSERT_TRUE(m.messageActive && m.revealComplete);
    h.Tap(kKeyF6);  // the auto mode, its wait starting on the line shown whole
    ASSERT_EQ(g_frameTick.autoMode.autoOn, 1);
    ASSERT_EQ(IsVoicePlaying(), 1);
    // Each frame's tick sees the voice as the frame before left it.
    bool voiceBefore = true;
    uint32_t voiceEnd = 0;
    int releasedAt = 0, lastVoiceFrame = 0;
    for (int frame = 1; frame <= 200 && !releasedAt; ++frame) {
        h.RunFrames(1);
        const bool released = V(5) == 1;
        if (voiceBefore) {
            EXPECT_FALSE(released) << "frame " << frame << ": let go while the voice plays";
            lastVoiceFrame = frame;
        }
        if (released) releasedAt = frame;
        voiceBefore = IsVoicePlaying() != 0;
        if (!voiceBefore && !voiceEnd) voiceEnd = h.now();
    }
    EXPECT_GE(voiceEnd - start, 1150u) << "the voice played its length";
    ASSERT_GT(releasedAt, 0);
    EXPECT_EQ(releasedAt, lastVoiceFrame + 1) << "let go in the first frame after the voice";
    h.Close();
}

TEST(SoundHarness, AnEffectsWaitReleasesTheScriptWhenItEnds) {
    FrameHarness h(WithStart("PlaySoundEffect 0, 0, 1, 0, 0, 10, 0, 0, 0, \"se01\"\nSetVariable 1, v5, 0, 1\n"
                             "top:\nYield\nJump top\n"));
    ASSERT_TRUE(h.started());
    h.RecordSound(true);
    int releasedAt = 0;
    for (int frame = 1; frame <= 100 && !releasedAt; ++frame) {
        h.RunFrames(1);
        if (V(5) == 1) releasedAt = frame;
    }
    // The effect is a quarter of a second long.
    EXPECT_GE(releasedAt * 15, 250);
    EXPECT_LE(releasedAt * 15, 400);
    EXPECT_GT(Rms(h.heard, 20, 230, 0), kToneRms * 0.9) << "heard while the script waited";
    h.RunFrames(10);
    EXPECT_EQ(Rms(h.heard, 300, uint32_t(h.heard.size() / 2 * 10 / 441), 0), 0.0) << "ended when released";
    EXPECT_EQ(g_soundChannels.effects[0].waitForEnd, 0);
    h.Close();
}

TEST(SoundHarness, SoundsPauseWhileTheWindowIsAwayAsDeactivePlaySays) {
    struct Row {
        const char* what;
        int32_t deactivePlay;
        int32_t inputLock;
        bool heardAway;
    } rows[] = {
        {"DeactivePlay off", 0, 0, false},
        {"DeactivePlay on", 1, 0, true},
        {"DeactivePlay on under the input lock", 1, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FrameHarness h(WithStart("PlayMusic 0, 0, 10, -1, 0, \"bgm01\"\ntop:\nYield\nJump top\n",
                                 {{"DeactivePlay", r.deactivePlay}}));
        ASSERT_TRUE(h.started());
        g_waitFlags.inputLock = r.inputLock;
        h.RecordSound(true);
        h.RunFrames(40);
        EXPECT_GT(Rms(h.heard, 300, 600, 0), 1000.0);
        h.Post({WindowMessageKind::kActivate, 0, 0});
        h.RunFrames(1);
        const double awayAt = g_soundManager->GetBgmPosition();
        h.RecordSound(true);
        h.RunFrames(40);
        if (r.heardAway) {
            EXPECT_GT(Rms(h.heard, 0, 600, 0), 1000.0);
        } else {
            EXPECT_EQ(Rms(h.heard, 0, 600, 0), 0.0);
            EXPECT_NEAR(g_soundManager->GetBgmPosition(), awayAt, 0.02) << "it stands still";
        }
        h.Post({WindowMessageKind::kActivate, 1, 0});
        h.RunFrames(1);
        h.RecordSound(true);
        h.RunFrames(20);
        EXPECT_GT(Rms(h.heard, 0, 300, 0), 1000.0) << "heard again once back";
        if (!r.heardAway) {
            EXPECT_NEAR(g_soundManager->GetBgmPosition(), awayAt + 0.3, 0.05) << "from where it stood";
        }
        h.Close();
    }
}

TEST(SoundHarness, TheDemosMovieFillsTheScreenAndTheScriptGoesOnAfterIt) {
    FrameHarness h(WithStart("PlayMovie 1, \"demo.mpg\"\nSetVariable 1, v5, 0, 1\ntop:\nYield\nJump top\n"));
    ASSERT_TRUE(h.started());
    h.RecordSound(true);
    h.RunFrames(5);
    ASSERT_EQ(g_movie.playMode, 2);
    EXPECT_TRUE(IsMovieSkippable());
    // Its first frames: night blue over the whole screen.
    for (auto [x, y] : {std::pair{10, 10}, {400, 300}, {790, 590}}) {
        const uint32_t p = h.Screen().GetPixel(x, y);
        EXPECT_NEAR(int((p >> 16) & 0xFF), 0x10, 12) << x << "," << y;
        EXPECT_NEAR(int((p >> 8) & 0xFF), 0x18, 12) << x << "," << y;
        EXPECT_NEAR(int(p & 0xFF), 0x30, 12) << x << "," << y;
    }
    uint32_t played = 5 * 15;
    while (played < 3000 && g_movie.playMode != 0) {
        EXPECT_EQ(V(5), 0) << "the script waits for the movie";
        h.RunFrames(1, kSlowFrame);
        played += kSlowFrame;
    }
    EXPECT_EQ(g_movie.playMode, 0);
    EXPECT_NEAR(played, 2000, 150) << "two seconds of movie";
    EXPECT_FALSE(MovieOpen(g_movie));
    EXPECT_GT(Rms(h.heard, 100, 1500, 0), 1000.0) << "its tone";
    h.RunFrames(1);
    EXPECT_EQ(V(5), 1) << "the script went on";
    h.Close();
}

}  // namespace
}  // namespace hs::testing
