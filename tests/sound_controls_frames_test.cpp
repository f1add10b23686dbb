// The script's controls of music, voices, sound effects and movies run by
// the whole program frame by frame on the demo's sounds: what the channels
// do after each, and what the mixer puts out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "scene/layers.h"
#include "scene/tweens.h"
#include "script/sound_instructions.h"
#include "state/script_sound.h"
#include "state/sound_channels.h"
#include "state/script_variables.h"
#include "tests/support/frame_harness.h"

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }
// Lets a test release a script that waits on a variable; the script sees the new value when it
// next runs.
void SetV(int i, int16_t value) { g_scriptVariables.values[i] = value; }

// Root mean square of the left channel over [fromMs, toMs) of the recording.
double Rms(const std::vector<int16_t>& heard, uint32_t fromMs, uint32_t toMs) {
    // The recording is interleaved stereo at 44100 Hz, so a millisecond is 44.1 pairs of samples:
    // 150 ms is pair 6615. The end is held to what was recorded.
    const size_t from = size_t(fromMs) * 441 / 10, to = std::min(size_t(toMs) * 441 / 10, heard.size() / 2);
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to; ++i, ++n) sum += double(heard[2 * i]) * heard[2 * i];
    // An empty range gives 0.0, the same as silence, so a check for silence needs a recording that
    // reaches past fromMs.
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The inverse of the conversion in Rms, rounded down: 26460 pairs are 600 ms.
uint32_t HeardMs(const FrameHarness& h) { return uint32_t(h.heard.size() / 2 * 10 / 441); }

// Counts a missing sound manager as a slot that does not play.
bool SlotPlaying(int slot) { return g_soundManager && g_soundManager->IsSlotPlaying(slot) != 0; }

// The music played; v20 lets it on to the balance, then to the stop.
const char* const kMusicSteps = R"(
    GetMusicPosition v10, v11, v12
    SetVariable 1, v13, 1, 10
    PlayMusic 0, 0, 10, -1, 0, "bgm01"
t1: GetMusicPosition v10, v11, v12
    If v20 < 1 else s2
    Yield
    Jump t1
s2: SetMusicBalance 3, 0
t2: If v20 < 2 else s3
    Yield
    Jump t2
s3: STOP
    GetMusicPosition v10, v11, v12
    SetVariable 1, v21, 0, 1
idle:
    Yield
    Jump idle
)";

TEST(SoundControlsFrames, TheMusicsPositionBalanceAndStopAreTheScripts) {
    struct Row {
        const char* stop;
        bool fades;
    } rows[] = {{"    StopMusic 0, 0", false}, {"    StopMusic 1, 0", false}, {"    StopMusic 1, 300", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stop);
        // A fresh copy for each row, because the replacement uses up the STOP placeholder.
        std::string source = kMusicSteps;
        source.replace(source.find("STOP"), 4, r.stop);
        FrameHarness h(WithStart(source));
        ASSERT_TRUE(h.started());
        h.RunFrames(70);  // 1.05 s
        // The script copied v10 to v13 after its first query, before PlayMusic; the later queries
        // overwrite v10 itself.
        EXPECT_EQ(V(13), -1) << "no position before the music plays";
        ASSERT_EQ(g_soundManager->IsBgmPlaying(), 1);
        // Where the last frame's script saw it, to the millisecond.
        const double seen = V(10) * 60 + V(11) + V(12) / 1000.0;
        // The position comes as minutes, seconds and milliseconds in v10, v11 and v12, so after
        // one second the minutes are 0.
        EXPECT_EQ(V(10), 0);
        EXPECT_GE(V(12), 0);
        EXPECT_LT(V(12), 1000);
        EXPECT_NEAR(seen, g_soundManager->GetBgmPosition(), 0.05);
        EXPECT_GT(seen, 0.5) << "it went on playing";

        const int32_t volume = g_settings.values[kVolume + kMusicGroup];
        // The music runs as two streams, in slots 21 and 23. Until a balance is set, the first has
        // the whole volume and the second is silent, though it exists.
        SoundStream* first = g_soundManager->slot(21);
        SoundStream* second = g_soundManager->slot(23);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->volume.load(), volume);
        EXPECT_EQ(second->volume.load(), 0);
        // Lets the script out of its first loop; a few frames give it time to run SetMusicBalance.
        SetV(20, 1);
        h.RunFrames(3);
        // A balance of 3 gives the first stream level 3 and the second the rest of ten, 7.
        EXPECT_EQ(first->volume.load(), ScriptVolume(3, kMusicGroup));
        EXPECT_EQ(second->volume.load(), ScriptVolume(7, kMusicGroup));
        EXPECT_EQ(g_scriptSound.music.balance, 3);

        SetV(20, 2);
        // Recording starts before the script stops the music, so the times below count from about
        // the stop.
        h.RecordSound(true);
        // v21 becomes 1 right after the stop instruction, so the checks that follow can't run too
        // early.
        ASSERT_TRUE(h.RunUntil([] { return V(21) == 1; }, 5));
        // The script's record is cleared at once, even in the row where the streams are still
        // fading.
        EXPECT_EQ(g_scriptSound.music.playing, 0);
        h.RunFrames(40);  // 0.6 s
        EXPECT_EQ(g_soundManager->IsBgmPlaying(), 0);
        // By 450 ms the longest fade, 300 ms, is over, and the 40 frames recorded reach past that
        // point.
        EXPECT_EQ(Rms(h.heard, 450, HeardMs(h)), 0.0) << "silent after the stop";
        if (r.fades) {
            EXPECT_GT(Rms(h.heard, 30, 120), 500.0) << "heard while it fades";
            // Both windows lie inside the 300 ms fade, so the later one must be quieter but need
            // not be silent.
            EXPECT_LT(Rms(h.heard, 200, 290), Rms(h.heard, 30, 120)) << "fading";
        } else {
            // The first 30 ms, two frames, are left out because the music may still sound until
            // the stop has taken effect.
            EXPECT_EQ(Rms(h.heard, 30, HeardMs(h)), 0.0) << "stopped at once";
        }
        h.Close();
    }
}

TEST(SoundControlsFrames, EachVoiceSlotPlaysOnItsOwnChannelAndStopVoicesSilencesIt) {
    struct Row {
        const char* play;
        int r;  // the voice slot: 0 A, 1 B
        const char* name;
    } rows[] = {
        {"    PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_001\"", 0, "va_001.ogg"},
        {"    PlayVoiceB 0, -1, 0, 0, 0, 0, \"vb_001\"", 1, "vb_001.ogg"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.play);
        // The voice plays while the script loops on v20, so the test decides when StopVoices runs,
        // and v21 reports that it has.
        FrameHarness h(WithStart(std::string(r.play) +
                                 "\nw1:\n    If v20 < 1 else s2\n    Yield\n    Jump w1\ns2:\n    StopVoices\n"
                                 "    SetVariable 1, v21, 0, 1\nidle:\n    Yield\n    Jump idle\n"));
        ASSERT_TRUE(h.started());
        h.RunFrames(10);
        const int slot = VoiceSoundSlot(r.r, 0);
        EXPECT_TRUE(SlotPlaying(slot));
        EXPECT_FALSE(SlotPlaying(VoiceSoundSlot(1 - r.r, 0))) << "the other slot's channel stays free";
        EXPECT_EQ(g_soundChannels.voices[r.r].started, 1);
        // The script names the voice without an extension; the record keeps the name of the file.
        EXPECT_EQ(g_scriptSound.lastVoiceName, r.name);
        EXPECT_EQ(IsVoicePlaying(), 1);
        h.RecordSound(true);
        h.RunFrames(10);
        // Ten frames of 15 ms fill the 150 ms measured.
        EXPECT_GT(Rms(h.heard, 0, 150), 1000.0);
        g_scriptVariables.values[20] = 1;
        ASSERT_TRUE(h.RunUntil([] { return V(21) == 1; }, 5));
        // StopVoices does not cut the stream off: a fade of -1 marks it as fading out, and it has
        // to be run on before the slot is free.
        EXPECT_EQ(g_soundManager->slot(slot)->fade.load(), -1) << "it fades out";
        // Eight frames are 120 ms.
        h.RunFrames(8);  // past the 75 ms fade
        EXPECT_FALSE(SlotPlaying(slot));
        EXPECT_EQ(IsVoicePlaying(), 0);
        // Starts an empty recording; otherwise the voice heard earlier would be measured as well.
        h.RecordSound(true);
        h.RunFrames(10);
        EXPECT_EQ(Rms(h.heard, 0, HeardMs(h)), 0.0);
        h.Close();
    }
}

// An effect that loops on channel 0 (and channel 1 for the stop of all),
// and the control v20 lets on to.
std::string EffectScript(const std::string& control) {
    // The second argument is the repeat: -1 loops, 0 plays once. Both channels play the same
    // sound, so the one not named in the control shows whether the control reached too far.
    return "    PlaySoundEffect 0, -1, 0, 0, 0, 10, 0, 0, 0, \"se01\"\n"
           "    PlaySoundEffect 1, -1, 0, 0, 0, 10, 0, 0, 0, \"se01\"\n"
           "w1:\n    If v20 < 1 else s2\n    Yield\n    Jump w1\ns2:\n" +
           control + "\n    SetVariable 1, v21, 0, 1\nidle:\n    Yield\n    Jump idle\n";
}

TEST(SoundControlsFrames, AnEffectIsStoppedFadedOrTurnedDownByTheScript) {
    struct Row {
        const char* control;
        bool zeroPlays, onePlays;  // after a third of a second
        int32_t zeroVolume;        // the level channel 0's record keeps (-1: cleared)
    } rows[] = {
        {"    StopSoundEffect 0", false, true, -1},
        {"    StopSoundEffect -1", false, false, -1},
        {"    FadeOutSoundEffect 0, 200", false, true, -1},
        {"    SlideSoundEffectVolume 0, 3, 0", true, true, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        FrameHarness h(WithStart(EffectScript(r.control)));
        ASSERT_TRUE(h.started());
        // Thirty frames are 450 ms and the sound lasts 250 ms, so a slot still playing proves the
        // loop.
        h.RunFrames(30);  // past the first play of the quarter second: it loops
        ASSERT_TRUE(SlotPlaying(0));
        ASSERT_TRUE(SlotPlaying(1));
        SetV(20, 1);
        ASSERT_TRUE(h.RunUntil([] { return V(21) == 1; }, 5));
        const SoundEffectChannel& zero = g_soundChannels.effects[0];
        // The script's record and the stream are separate: a stop or fade-out clears the record at
        // once, while the stream may still sound.
        if (r.zeroVolume < 0) {
            EXPECT_EQ(zero.playing, 0) << "the record forgets it at once";
        } else {
            EXPECT_EQ(zero.playing, 1);
            EXPECT_EQ(zero.volume, r.zeroVolume);
        }
        // Only the fade-out row must still be heard here; for the plain stops the slot is checked
        // after the wait below.
        if (std::string(r.control).find("FadeOut") != std::string::npos) {
            EXPECT_TRUE(SlotPlaying(0)) << "still heard while it fades";
            EXPECT_EQ(g_soundManager->slot(0)->fade.load(), -1);
        }
        // Long enough for the 200 ms fade to end.
        h.RunFrames(22);  // 0.33 s
        EXPECT_EQ(SlotPlaying(0), r.zeroPlays);
        EXPECT_EQ(SlotPlaying(1), r.onePlays);
        if (r.zeroPlays) {
            // The record keeps the script's level, 3; the stream has that level scaled by the
            // effect group's volume setting.
            EXPECT_EQ(g_soundManager->slot(0)->volume.load(), ScriptVolume(3, kEffectGroup));
        }
        h.Close();
    }
}

TEST(SoundControlsFrames, TheScriptWaitsForAnEffectsEndOrItsFade) {
    struct Row {
        const char* play;
        const char* wait;
        // The lower bound is the length of the sound or fade, the upper one 90 ms more, which is
        // six frames for the start and the script's next turn.
        uint32_t releasedFrom, releasedTo;  // ms after the start
        bool playsAfter;
    } rows[] = {
        // A quarter second played once.
        {"    PlaySoundEffect 0, 0, 0, 0, 0, 10, 0, 0, 0, \"se01\"", "    WaitSoundEffectEnd 0", 250, 340, false},
        // A loop fading in over 0.4 s: the wait ends with the fade, the loop plays on.
        {"    PlaySoundEffect 0, -1, 0, 1, 400, 10, 0, 0, 0, \"se01\"", "    WaitSoundEffectFade 0", 400, 490, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.wait);
        FrameHarness h(WithStart(std::string(r.play) + "\n" + r.wait +
                                 "\n    SetVariable 1, v21, 0, 1\nidle:\n    Yield\n    Jump idle\n"));
        ASSERT_TRUE(h.started());
        // Taken before the sound is seen to play, so the time measured includes the delay of its
        // start.
        const uint32_t start = h.now();
        ASSERT_TRUE(h.RunUntil([] { return SlotPlaying(0); }, 5));
        uint32_t released = 0;
        // One frame at a time, so the release is timed to within 15 ms. If it never comes,
        // released stays 0 after 100 frames and fails the lower bound.
        for (int i = 0; i < 100 && !released; ++i) {
            h.RunFrames(1);
            if (V(21) == 1) released = h.now() - start;
        }
        EXPECT_GE(released, r.releasedFrom);
        EXPECT_LE(released, r.releasedTo);
        // Tells the two waits apart: the first ends because the sound is over, the second while
        // the loop goes on.
        EXPECT_EQ(SlotPlaying(0), r.playsAfter);
        h.Close();
    }
}

TEST(SoundControlsFrames, AMovieInTheSceneStopsWhenTheScriptSays) {
    struct Row {
        // The mode is the script's argument and playMode the value the player keeps for it: 2
        // becomes 3, and 3 becomes 4. A playMode of 0 means that no movie plays.
        int mode;
        int playMode;
        int32_t x, y;  // inside the movie's picture
    } rows[] = {{2, 3, 400, 300}, {3, 4, 160, 120}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode == 2 ? "as the background" : "in the picture view");
        FrameHarness h(WithStart("    PlayMovie " + std::to_string(r.mode) +
                                 ", \"demo.mpg\"\nw1:\n    If v20 < 1 else s2\n    Yield\n    Jump w1\n"
                                 "s2:\n    StopMovie\n"
                                 "    SetVariable 1, v21, 0, 1\nidle:\n    Yield\n    Jump idle\n"));
        ASSERT_TRUE(h.started());
        // Five frames are 75 ms, early enough for the movie's opening colour to be on the screen.
        h.RunFrames(5);
        ASSERT_EQ(g_movie.playMode, r.playMode);
        // A background movie is shown through layer 0, the other one through the picture view, so
        // each mode has its own sign of being visible.
        if (r.mode == 2)
            EXPECT_EQ(Layer(0).visible, 1);
        else
            EXPECT_EQ(g_sceneTweens.view.shown, 1);
        // The night blue of its first frames.
        const uint32_t p = h.Screen().GetPixel(r.x, r.y);
        // The low byte of the pixel is blue; the tolerance accepts 36 to 60 around 48, since
        // decoded video does not keep colours exactly.
        EXPECT_NEAR(int(p & 0xFF), 0x30, 12);
        SetV(20, 1);
        ASSERT_TRUE(h.RunUntil([] { return V(21) == 1; }, 5));
        EXPECT_EQ(g_movie.playMode, 0);
        EXPECT_FALSE(MovieOpen(g_movie));
        // Layer 0 is held to 0 only in the background mode, where it carried the movie.
        EXPECT_EQ(Layer(0).visible, r.mode == 2 ? 0 : Layer(0).visible);
        EXPECT_EQ(g_sceneTweens.view.shown, 0);
        h.Close();
    }
}

}  // namespace
}  // namespace hs::testing
