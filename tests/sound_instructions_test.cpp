// The script's sound, voice and movie instructions over the real sound
// manager and mixer: music on two tracks, effects on five channels with their
// waits, voices in two banks with pan, mute and lip movement, movies in their
// modes, and the script errors of operands out of range. The decoder plays a
// constant level named by each archive member, so what plays in which slot at
// which volume and pan is read back from the manager and the mixer.
#include "tests/sound_fixture.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/cp932.h"
#include "host/tools/movie_writer.h"
#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/small_data.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "platform/string_table.h"
#include "script/frame_tick.h"
#include "script/game.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

// ---- Music -----------------------------------------------------------------

TEST_F(SoundScriptTest, MusicPlaysOnTwoTracksByItsBalance) {
    g_settings.values[kVolume + kMusicGroup] = 800;
    Start("PlayMusic 0, 0, 7, -1, 0, \"m1\"\nYield\n");
    // RunNow gives 1 when the frame ends in the ordinary way, here at Yield. The movie and fault
    // tests further down expect 0 where an instruction fails.
    EXPECT_EQ(RunNow(), 1);
    const MusicRecord& m = g_scriptSound.music;
    EXPECT_EQ(m.playing, 1);
    EXPECT_STREQ(m.name, "m1.ogg");
    EXPECT_EQ(m.balance, 7);
    EXPECT_EQ(m.loopCount, -1);
    // The first music goes into the second slot of each track's pair.
    EXPECT_EQ(LevelIn(21), 1000);
    EXPECT_EQ(LevelIn(23), 2000) << "track 1 plays the \".sub\" file";
    ASSERT_NE(Slot(21), nullptr);
    EXPECT_EQ(Slot(21)->volume.load(), 560);  // 7 x 800 x 0.1
    EXPECT_EQ(Slot(23)->volume.load(), 240);  // 3 x 800 x 0.1
    EXPECT_EQ(Slot(21)->loopsLeft.load(), -1);
    // Both streams are summed in the mix, so the sample heard must equal the two scaled levels
    // added together. The tolerance of 2 leaves room for rounding in the mixer's arithmetic.
    const auto heard = Pump(64);
    EXPECT_NEAR(heard.first, Heard(1000, 560, 0, true) + Heard(2000, 240, 0, true), 2);
    EXPECT_EQ(g_soundManager->IsBgmPlaying(), 1);
}

// A PlayMusic naming the music already playing must not restart it, and the comparison ignores
// letter case: "M1" matches "m1". The record still takes the new loop count and balance. With the
// default group volume of 1000, balance 3 gives 3 x 1000 x 0.1 = 300 and 700 on the two tracks.
TEST_F(SoundScriptTest, TheSameMusicAgainOnlyChangesTheVolumes) {
    Start("PlayMusic 0, 0, 7, 0, 0, \"m1\"\nYield\nPlayMusic 1, 500, 3, 4, 0, \"M1\"\nYield\n"
          "PlayMusic 1, 500, 5, 0, 0, \"m2\"\nYield\n");
    RunNow();
    Pump(32);
    // The stream pointers are kept so that later comparisons can tell a volume change from a
    // restart, which would put another stream object into the other slot of the pair.
    SoundStream* track0 = Slot(21);
    SoundStream* track1 = Slot(23);
    ASSERT_TRUE(track0 && track1);
    RunNow();
    EXPECT_EQ(Slot(21), track0) << "not restarted";
    EXPECT_EQ(Slot(23), track1);
    EXPECT_EQ(Slot(20), nullptr);
    EXPECT_EQ(g_scriptSound.music.loopCount, 4);
    EXPECT_EQ(g_scriptSound.music.balance, 3);
    // The 500 ms operand does not stretch the volume change: after one pump of 32 ms both tracks
    // are already at their new volumes.
    Pump(32);
    EXPECT_EQ(track0->volume.load(), 300) << "slid at once";
    EXPECT_EQ(track1->volume.load(), 700);

    // Another name replaces it (a crossfade into the pair's other slot).
    RunNow();
    EXPECT_EQ(LevelIn(20), 1500);
    EXPECT_EQ(LevelIn(22), 2500);
    EXPECT_EQ(track0->fade.load(), -1) << "the old music fades out";
}

TEST_F(SoundScriptTest, ACrossfadeLastsItsWholeTimeOnBothTracks) {
    // Balance 10: track 0 at full volume, the ".sub" track silent but fading alike.
    Start("PlayMusic 0, 0, 10, -1, 0, \"m1\"\nYield\nPlayMusic 1, 1000, 10, -1, 0, \"m2\"\nYield\n");
    RunNow();
    Pump(64);
    SoundStream* oldMain = Slot(21);
    SoundStream* oldSub = Slot(23);
    ASSERT_TRUE(oldMain && oldSub);
    RunNow();
    SoundStream* newMain = Slot(20);
    SoundStream* newSub = Slot(22);
    ASSERT_TRUE(newMain && newSub);
    // Old and new streams must carry the same fade time, otherwise the sum of their volumes would
    // not stay at the full 1000 during the crossfade.
    EXPECT_EQ(newMain->fadeTime.load(), 1000u);
    EXPECT_EQ(oldMain->fadeTime.load(), 1000u);
    // Each pump of 16 ms steps the streams, then mixes: the frame heard last
    // has the volumes of `ms` - 16 ms into the fade, over which the volumes
    // move a thousandth a millisecond.
    const auto heardAt = [](int32_t elapsed) {
        return Heard(1000, 1000 - elapsed, 0, true) + Heard(1500, elapsed, 0, true);
    };
    EXPECT_NEAR(Pump(512).first, heardAt(496), 2) << "half way: both at half volume";
    // The pumps so far add up to 512 + 496 = 1008 ms, and the last frame heard is 16 ms behind, at
    // 992. The old music has a volume of 8 left there, so neither fade may have ended yet.
    auto heard = Pump(992 - 496);
    EXPECT_NEAR(heard.first, heardAt(992), 2) << "8 ms before the end";
    for (SoundStream* s : {oldMain, oldSub}) {
        EXPECT_EQ(s->fade.load(), -1) << "the old music still fades out";
        EXPECT_NE(s->state.load(), kStreamStopped);
    }
    for (SoundStream* s : {newMain, newSub}) EXPECT_EQ(s->fade.load(), 1) << "the new music still fades in";
    // The total is now 1024 ms and the frame heard is at 1008, past the 1000 ms of the fade. Both
    // old streams must have stopped by themselves, and the new ones must have dropped their fade
    // direction to 0.
    heard = Pump(16);
    EXPECT_NEAR(heard.first, Heard(1500, 1000, 0, true), 2) << "8 ms after it: only the new music, whole";
    for (SoundStream* s : {oldMain, oldSub}) EXPECT_EQ(s->state.load(), kStreamStopped);
    for (SoundStream* s : {newMain, newSub}) EXPECT_EQ(s->fade.load(), 0);
}

// The music record is kept even when the group is muted, and SetMusicBalance has to work on that
// record alone, with no stream to adjust. All four music slots are checked, since either half of a
// pair could have been used.
TEST_F(SoundScriptTest, MutedMusicIsMarkedPlayingWithoutAStream) {
    g_settings.values[kMute + kMusicGroup] = 1;
    Start("PlayMusic 0, 0, 5, -1, 0, \"m1\"\nSetMusicBalance 2, 100\nYield\n");
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(g_scriptSound.music.playing, 1);
    EXPECT_STREQ(g_scriptSound.music.name, "m1.ogg");
    EXPECT_EQ(g_scriptSound.music.balance, 2);
    for (int slot = 20; slot < 24; ++slot) EXPECT_EQ(Slot(slot), nullptr) << slot;
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SoundScriptTest, MusicPosition) {
    Start("GetMusicPosition v10, v11, v12\nPlayMusic 0, 0, 5, -1, 0, \"m1\"\nYield\n"
          "GetMusicPosition v20, v21, v22\nYield\n");
    // Before music has started, the three results are all -1, which a script can tell apart from
    // position zero.
    RunNow();
    EXPECT_EQ(V(10), -1);
    EXPECT_EQ(V(11), -1);
    EXPECT_EQ(V(12), -1);
    Pump(48);
    // 125.5 s of stereo 16-bit at 44.1 kHz played.
    Slot(21)->playedBytes.store(int32_t(125.5 * 44100 * 4));
    RunNow();
    EXPECT_EQ(V(20), 2);
    EXPECT_EQ(V(21), 5);
    EXPECT_EQ(V(22), 500);
}

// The record is marked as not playing as soon as StopMusic runs, even though the streams may go on
// sounding through their fade. Code that needs to know about audible sound must therefore look at
// the slots, not at the record.
TEST_F(SoundScriptTest, StopMusicFadesOrStopsAtOnce) {
    Start("PlayMusic 0, 0, 5, 0, 0, \"m1\"\nStopMusic 1, 400\nYield\n"
          "PlayMusic 0, 0, 5, 0, 0, \"m2\"\nStopMusic 1, 0\nYield\n");
    RunNow();
    EXPECT_EQ(g_scriptSound.music.playing, 0);
    EXPECT_EQ(Slot(21)->fade.load(), -1);
    EXPECT_EQ(Slot(21)->fadeTime.load(), 400u);
    EXPECT_EQ(Slot(23)->fade.load(), -1);
    // The second "m2" starts and is stopped within one frame, without a pump between. A fade
    // request of 0 ms must leave no stream behind to fade.
    RunNow();
    EXPECT_EQ(g_scriptSound.music.playing, 0);
    for (int slot : {20, 22}) EXPECT_EQ(Slot(slot), nullptr) << "fade 1 with 0 ms stops at once";
}

TEST_F(SoundScriptTest, MissingSoundsShowTheirMessageAndTheScriptGoesOn) {
    Start("PlayMusic 0, 0, 5, 0, 0, \"none\"\nPlaySoundEffect 0, 0, 0, 0, 0, 10, 0, 0, 0, \"nofx\"\n"
          "PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_999\"\nSetVariable 1, v5, 0, 1\nYield\n");
    // A missing file is not a fatal script error: each of the three instructions shows its own box
    // and the script reaches Yield in the same frame. The boxes therefore come in script order:
    // music, effect, voice.
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 1) << "the script went on";
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(BoxText(0), FileMessage("none.ogg"));
    EXPECT_EQ(BoxText(1), FileMessage("nofx.ogg"));
    EXPECT_EQ(BoxText(2), FileMessage("va_999.ogg"));
    EXPECT_EQ(boxes_[0].type, MB_ICONHAND);
    EXPECT_EQ(LastBoxCaption(), Cp932ToUtf8(GetResourceText(kTextScriptErrorCaption)));
    // The records of sounds that failed to open must not claim to be playing, or a later wait or
    // lip movement would follow a stream that does not exist.
    EXPECT_EQ(g_scriptSound.music.playing, 0);
    EXPECT_EQ(g_soundChannels.voices[0].started, 0);
    EXPECT_EQ(QuitCount(), 0);

    // While quitting there is no message.
    ResetInterpreter();
    boxes_.clear();
    // This is the same missing file as above, so the quit request alone accounts for the absent
    // box.
    g_shell.quitRequested = 1;
    Start("PlayMusic 0, 0, 5, 0, 0, \"none\"\nYield\n");
    RunNow();
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SoundScriptTest, WithoutASoundDeviceNothingPlaysAndNothingIsSaid) {
    // The fixture's manager is replaced by one made on a null device. The play instructions must
    // then behave as if they had succeeded silently, so the files' absence from the slots raises
    // no message either.
    DestroySoundManager(g_soundManager);
    g_soundManager = CreateSoundManagerOn(nullptr, 1, false);
    Start("PlayMusic 0, 0, 5, 0, 0, \"m1\"\nPlaySoundEffect 0, 0, 1, 0, 0, 10, 0, 0, 0, \"e1\"\n"
          "PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_001\"\nSetVariable 1, v5, 0, 1\nYield\n");
    // The wait operand of PlaySoundEffect ends the frame before anything is known about the
    // stream. The next frame finds no stream to wait for and goes on to set v5.
    EXPECT_EQ(RunNow(), 1);  // the effect's wait
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 1) << "the wait ends at once";
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(g_scriptSound.music.playing, 1) << "as with muted music, a later start can play it";
}

// ---- Sound effects ---------------------------------------------------------

TEST_F(SoundScriptTest, LoopCountsOfTheRepeatOperand) {
    struct Case {
        int repeat;
        int32_t loops;
        int32_t loopForever;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {3, 2, 0}, {-1, -1, 1}, {-2, -2, 0}};
    for (const Case& c : cases) {
        ResetInterpreter();
        Start("PlaySoundEffect 2, " + std::to_string(c.repeat) + ", 0, 0, 0, 10, 0, 0, 0, \"e1\"\nYield\n");
        RunNow();
        ASSERT_NE(Slot(2), nullptr) << c.repeat;
        EXPECT_EQ(Slot(2)->loopsLeft.load(), c.loops) << c.repeat;
        EXPECT_EQ(g_soundChannels.effects[2].loopForever, c.loopForever) << c.repeat;
    }
}

TEST_F(SoundScriptTest, EffectVolumePanFadeInAndSkip) {
    g_settings.values[kVolume + kEffectGroup] = 800;
    // The operands after the name of the instruction are channel, repeat, wait, fade-in flag, fade
    // time, volume, start delay, pan, reverb and file name. Volume 5 of 10 in a group at 800 gives
    // 5 x 800 / 10 = 400, and pan -5 is stored as -50.
    Start("PlaySoundEffect 1, 0, 0, 1, 300, 5, 200, -5, 3, \"e2\"\nYield\n");
    RunNow();
    const SoundEffectChannel& e = g_soundChannels.effects[1];
    EXPECT_EQ(e.playing, 1);
    EXPECT_STREQ(e.name, "e2.ogg");
    EXPECT_EQ(e.volume, 5);
    EXPECT_EQ(e.pan, -50);
    EXPECT_EQ(e.startDelay, 200);
    EXPECT_EQ(e.reverb, 3);
    SoundStream* s = Slot(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->volume.load(), 400);
    EXPECT_EQ(s->pan.load(), -50);
    EXPECT_EQ(s->startDelay, 200);
    EXPECT_EQ(s->reverbPreset, 3);
    // The delay takes 200 ms of this pump, which leaves about 40 ms of the 300 ms fade-in. The
    // fade direction must still be 1 here.
    Pump(240);  // past the delay: the fade-in runs
    EXPECT_EQ(s->fade.load(), 1);
    ASSERT_TRUE(s->buffer());
    // The stream holds the pan in the manager's own units, while the device buffer takes
    // millibels. Both are checked, because a pan that reached only the stream would not be heard.
    EXPECT_EQ(s->buffer()->pan(), PanToMillibels(-50));

    // DisablePan keeps the record's pan but plays in the middle.
    ResetInterpreter();
    g_settings.values[kDisablePan] = 1;
    Start("PlaySoundEffect 1, 0, 0, 0, 0, 5, 0, 7, 0, \"e2\"\nYield\n");
    RunNow();
    // The record keeps 7 x 10 = 70 although the stream is centred, so the setting changes what is
    // heard without losing the script's value.
    EXPECT_EQ(g_soundChannels.effects[1].pan, 70);
    EXPECT_EQ(Slot(1)->pan.load(), 0);

    // While skipping only looping effects play.
    ResetInterpreter();
    g_messageRecord.skipMode = 1;
    Start("PlaySoundEffect 3, 0, 0, 0, 0, 5, 0, 0, 0, \"e1\"\nPlaySoundEffect 4, -1, 0, 0, 0, 5, 0, 0, 0, \"e1\"\n"
          "Yield\n");
    RunNow();
    EXPECT_EQ(Slot(3), nullptr);
    // The skipped effect is still recorded as playing, though slot 3 is empty. Records say what
    // the script asked for, not what sounds.
    EXPECT_EQ(g_soundChannels.effects[3].playing, 1);
    EXPECT_NE(Slot(4), nullptr);
    g_messageRecord.skipMode = 0;

    // Muted effects only keep their records.
    ResetInterpreter();
    // The effect below asks for a wait, but with the group muted no stream would ever end it. The
    // wait flag therefore must not be set, or the script could hang on the channel.
    g_settings.values[kMute + kEffectGroup] = 1;
    Start("PlaySoundEffect 0, 0, 1, 0, 0, 5, 0, 0, 0, \"e1\"\nSetVariable 1, v5, 0, 1\nYield\n");
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 1) << "no wait on a muted effect";
    EXPECT_EQ(Slot(0), nullptr);
    EXPECT_EQ(g_soundChannels.effects[0].waitForEnd, 0);
}

TEST_F(SoundScriptTest, WaitResults) {
    // Each row gives the stream's condition, then the record's flags, then the expected result and
    // the flags left afterwards. IsWaitingForSoundEffect changes the record as well as answering,
    // so the flags after the call matter as much as the result.
    struct Case {
        bool stream;
        int32_t state, playedOut, fade;
        int32_t waitEnd, waitFade, loop;
        int32_t result, waitEndAfter, waitFadeAfter, loopAfter;
    };
    // An end wait is over when there is no stream, when it stopped or failed, or when it is
    // playing out with all its data played; finishing also clears the loop flag. A fade wait lasts
    // while the stream is alive with a nonzero fade, in either direction. For instance, playing
    // out with playedOut 0 still holds, and with 1 it releases.
    const Case cases[] = {
        // end waits
        {false, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0},
        {true, kStreamStarting, 0, 0, 1, 0, 1, 1, 1, 0, 1},
        {true, kStreamDecoding, 0, 0, 1, 0, 1, 1, 1, 0, 1},
        {true, kStreamPlayingOut, 0, 0, 1, 0, 0, 1, 1, 0, 0},
        {true, kStreamPlayingOut, 1, 0, 1, 0, 0, 0, 0, 0, 0},
        {true, kStreamStopped, 0, 0, 1, 0, 1, 0, 0, 0, 0},
        {true, kStreamFailed, 0, 0, 1, 0, 0, 0, 0, 0, 0},
        // fade waits
        {true, kStreamDecoding, 0, 1, 0, 1, 0, 1, 0, 1, 0},
        {true, kStreamDecoding, 0, -1, 0, 1, 0, 1, 0, 1, 0},
        {true, kStreamDecoding, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {true, kStreamPlayingOut, 1, 1, 0, 1, 0, 0, 0, 0, 0},
        {true, kStreamStopped, 0, -1, 0, 1, 0, 0, 0, 0, 0},
        {false, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        // no wait: a looping record stays as it is
        {true, kStreamStopped, 0, 0, 0, 0, 1, 0, 0, 0, 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        g_soundManager->StopSlot(2);
        if (c.stream) {
            // A real clip is started so that the slot owns a genuine stream. Its state, played-out
            // mark and fade are then overwritten, which reaches combinations that are hard to time
            // by pumping.
            ASSERT_EQ(g_soundManager->PlaySoundClip(2, "e1.ogg", 0, 1000, 0, 0, 0, 0, 0, 0), 1);
            Pump(16);
            Slot(2)->state.store(c.state);
            Slot(2)->playedOut.store(c.playedOut);
            Slot(2)->fade.store(c.fade);
        }
        SoundEffectChannel& e = g_soundChannels.effects[2];
        // The record is rebuilt from defaults for each row, because the call under test clears
        // flags and would otherwise carry the last row's outcome into this one.
        e = SoundEffectChannel{};
        e.playing = 1;
        e.waitForEnd = c.waitEnd;
        e.waitForFade = c.waitFade;
        e.loopForever = c.loop;
        EXPECT_EQ(IsWaitingForSoundEffect(), c.result) << "row " << row;
        EXPECT_EQ(e.waitForEnd, c.waitEndAfter) << "row " << row;
        EXPECT_EQ(e.waitForFade, c.waitFadeAfter) << "row " << row;
        EXPECT_EQ(e.loopForever, c.loopAfter) << "row " << row;
        // This has to come after IsWaitingForSoundEffect: busy follows the wait flags that call
        // leaves behind. A row whose wait has just ended must report the channel as free.
        EXPECT_EQ(IsSoundEffectChannelBusy(), c.waitEndAfter || c.waitFadeAfter) << "row " << row;
        if (c.stream) Slot(2)->state.store(kStreamStopped);  // lets the stream go
    }
}

TEST_F(SoundScriptTest, EffectWaitsHoldTheScriptUntilTheEffectEnds) {
    // The script has three holds in a row: the wait operand of the first effect, a fade wait on
    // the second, and an end wait on the same second effect. The variables v5, v6 and v7 mark how
    // far the script got past each.
    Start("PlaySoundEffect 0, 0, 1, 0, 0, 10, 0, 0, 0, \"e1\"\nSetVariable 1, v5, 0, 1\n"
          "PlaySoundEffect 1, -1, 0, 1, 500, 10, 0, 0, 0, \"e2\"\nWaitSoundEffectFade 1\nSetVariable 1, v6, 0, 1\n"
          "WaitSoundEffectEnd 1\nSetVariable 1, v7, 0, 1\nYield\n");
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(g_soundChannels.effects[0].waitForEnd, 1);
    Pump(32);
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 0) << "held while the effect plays";
    // It plays out: the worker saw all its data played.
    Slot(0)->state.store(kStreamPlayingOut);
    Slot(0)->playedOut.store(1);
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 1);
    EXPECT_EQ(g_soundChannels.effects[1].waitForFade, 1) << "its fade-in runs";
    // The fade-in takes 500 ms. After 200 ms the script must still be held; the 320 ms pumped next
    // bring the total to 520 ms and release it.
    Pump(200);
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(6), 0);
    Pump(320);  // the fade-in is over
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(6), 1);
    EXPECT_EQ(g_soundChannels.effects[1].waitForEnd, 1) << "a looping effect holds the script";
    // A looping effect never ends by itself, so a full second of playing changes nothing for the
    // end wait.
    Pump(1000);
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(7), 0);
    // The manager is called directly, leaving the record's wait flag set. The next frame must
    // notice that the slot no longer plays and let go of the script.
    g_soundManager->StopSoundEffect(1);
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(7), 1) << "until it is stopped";
}

// The three ways to end or change an effect differ in timing: a slide keeps the record and moves
// the volume over time, a fade-out clears the record at once while the stream fades, and a stop
// also empties the slot at once.
TEST_F(SoundScriptTest, SlideFadeAndStopEffects) {
    g_settings.values[kVolume + kEffectGroup] = 500;
    Start("PlaySoundEffect 0, -1, 0, 0, 0, 10, 0, 0, 0, \"e1\"\nPlaySoundEffect 1, -1, 0, 0, 0, 10, 0, 0, 0, \"e2\"\n"
          "PlaySoundEffect 2, -1, 0, 0, 0, 10, 0, 0, 0, \"e2\"\nYield\n"
          "SlideSoundEffectVolume 0, 4, 100\nFadeOutSoundEffect 1, 250\nStopSoundEffect 2\nYield\n"
          "StopSoundEffect -1\nYield\n");
    RunNow();
    Pump(32);
    RunNow();
    EXPECT_EQ(g_soundChannels.effects[0].volume, 4);
    // The slide target is computed like a starting volume: 4 x 500 / 10 = 200. The record holds
    // the script's 4, not the scaled value.
    EXPECT_EQ(Slot(0)->slideTarget.load(), 200);
    EXPECT_EQ(Slot(0)->slideTime.load(), 100u);
    EXPECT_EQ(Slot(1)->fade.load(), -1);
    EXPECT_EQ(Slot(1)->fadeTime.load(), 250u);
    EXPECT_EQ(g_soundChannels.effects[1].playing, 0);
    EXPECT_EQ(g_soundChannels.effects[1].loopForever, 0);
    EXPECT_EQ(Slot(2), nullptr);
    EXPECT_EQ(g_soundChannels.effects[2].playing, 0);
    // The 100 ms slide is complete after 128 ms, but the 250 ms fade of slot 1 is not. The stop
    // with -1 that follows must therefore also end a stream whose record is already cleared.
    Pump(128);
    EXPECT_EQ(Slot(0)->volume.load(), 200);
    RunNow();
    EXPECT_EQ(Slot(0), nullptr);
    EXPECT_EQ(Slot(1), nullptr);
    for (const SoundEffectChannel& e : g_soundChannels.effects) EXPECT_EQ(e.playing, 0);
}

TEST_F(SoundScriptTest, EffectSlotsFiveToNinePlayWithoutARecord) {
    g_settings.values[kVolume + kEffectGroup] = 500;
    // Slots 5 to 9 accept the same instructions as the five recorded channels, but have no record
    // to hold a wait flag, a volume or a name. What each instruction can still do must go through
    // the stream alone.
    Start("PlaySoundEffect 7, 0, 1, 0, 0, 10, 0, 3, 0, \"e1\"\nSetVariable 1, v5, 0, 1\n"
          "WaitSoundEffectEnd 7\nSetVariable 1, v6, 0, 1\n"
          "PlaySoundEffect 9, -1, 0, 0, 0, 10, 0, 0, 0, \"e2\"\n"
          "SlideSoundEffectVolume 7, 4, 100\nFadeOutSoundEffect 9, 250\nYield\n"
          "PlaySoundEffect 8, -1, 0, 0, 0, 10, 0, 0, 0, \"e2\"\nPlaySoundEffect 6, -1, 0, 0, 0, 10, 0, 0, 0, \"e2\"\n"
          "StopSoundEffect 8\nStopSoundEffect -1\nYield\n");
    // The slot plays as a channel's would: volume, pan, and the wait yields.
    EXPECT_EQ(RunNow(), 1);
    ASSERT_NE(Slot(7), nullptr);
    EXPECT_EQ(LevelIn(7), 300);
    EXPECT_EQ(Slot(7)->volume.load(), 500);
    EXPECT_EQ(Slot(7)->pan.load(), 30);
    Pump(32);
    EXPECT_EQ(V(5), 0);
    // Nothing keeps it, so nothing waits on it while it plays.
    ASSERT_TRUE(g_soundManager->IsSlotPlaying(7));
    // On a recorded channel this frame would be held until the effect ends. Here it passes the
    // play instruction, sets v5, and stops only because WaitSoundEffectEnd itself ends a frame.
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 1);
    EXPECT_EQ(V(6), 0) << "the wait instruction ends the frame";
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(6), 1);
    EXPECT_EQ(IsWaitingForSoundEffect(), 0);
    ASSERT_NE(Slot(7), nullptr);
    // Without a record the slide still scales its operand by the group volume: 4 x 500 / 10 = 200.
    EXPECT_EQ(Slot(7)->slideTarget.load(), 200);
    ASSERT_NE(Slot(9), nullptr);
    EXPECT_EQ(Slot(9)->fade.load(), -1);
    // A stop names its slot; the stop of all five leaves the slots above them.
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(Slot(8), nullptr);
    EXPECT_NE(Slot(6), nullptr);
    // The five records, the ones slot saves keep, never heard of any of it.
    for (const SoundEffectChannel& e : g_soundChannels.effects) {
        EXPECT_EQ(e.playing, 0);
        EXPECT_EQ(e.volume, 0);
        EXPECT_EQ(e.name[0], '\0');
    }

    // While skipping only a looping effect plays there too.
    ResetInterpreter();
    g_messageRecord.skipMode = 1;
    Start("PlaySoundEffect 5, 0, 0, 0, 0, 5, 0, 0, 0, \"e1\"\nPlaySoundEffect 6, -1, 0, 0, 0, 5, 0, 0, 0, \"e1\"\n"
          "Yield\n");
    RunNow();
    EXPECT_EQ(Slot(5), nullptr);
    EXPECT_NE(Slot(6), nullptr);
    g_messageRecord.skipMode = 0;
}

// ---- Voices ----------------------------------------------------------------

TEST_F(SoundScriptTest, TwoVoicesInARowOnSlotAAlternateBanks) {
    // Each voice stops the one before it, which swaps the bank first.
    Start("StopVoices\nPlayVoiceA 0, -1, 0, 0, 0, 0, \"va_001\"\nYield\nPlayVoiceA 0, -1, 0, 0, 0, 0, \"va_002\"\n"
          "Yield\nPlayVoiceA 0, -1, 0, 1, 0, 0, \"va_001\"\nPlayVoiceB 0, -1, 0, 1, 0, 0, \"vb_001\"\nYield\n");
    RunNow();
    EXPECT_EQ(LevelIn(10), 101);
    EXPECT_EQ(g_soundChannels.voices[0].started, 1);
    EXPECT_EQ(g_soundChannels.activeVoiceBank, 0);
    EXPECT_EQ(IsVoicePlaying(), 1);
    Pump(32);
    RunNow();
    EXPECT_EQ(LevelIn(14), 102);
    // Swapping banks is what lets the old voice fade in its own slot while the new one already
    // plays in another.
    EXPECT_EQ(Slot(10)->fade.load(), -1) << "the first voice fades out";
    EXPECT_EQ(Slot(10)->fadeTime.load(), kVoiceStopFadeMs);
    EXPECT_EQ(g_soundChannels.activeVoiceBank, 1);
    EXPECT_EQ(g_scriptSound.lastVoiceName, "va_002.ogg");
    RunNow();
    // Kind 1 of slot A in bank 0 (channel 2); slot B's own stop moved it to bank 1 (channel 7).
    EXPECT_EQ(LevelIn(12), 101);
    EXPECT_EQ(LevelIn(17), 201);
    EXPECT_EQ(Slot(14)->fade.load(), -1);
    EXPECT_EQ(g_scriptSound.lastVoiceName, "vb_001.ogg");
}

TEST_F(SoundScriptTest, StopVoiceOfSlotALeavesSlotBAndSwapsTheBank) {
    // With 1 as the third argument, PlaySoundClip counts its channel from the first voice slot:
    // channels 0 and 1 are slots 10 and 11. The system voice has slot 18, outside both banks.
    ASSERT_EQ(g_soundManager->PlaySoundClip(0, "va_001.ogg", 1, 1000, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(g_soundManager->PlaySoundClip(1, "vb_001.ogg", 1, 1000, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(g_soundManager->PlayVoiceInSlot(kSystemVoiceSlot, "vf_001.ogg", 1000, 0, 0, 0, 0, 0, 0), 1);
    Pump(32);
    EXPECT_EQ(IsVoicePlaying(), 1);
    StopVoice(0);
    EXPECT_EQ(Slot(10)->fade.load(), -1);
    EXPECT_EQ(Slot(11)->fade.load(), 0) << "slot B plays on";
    EXPECT_EQ(Slot(18)->fade.load(), -1) << "the system voice goes with any stop";
    EXPECT_EQ(g_soundChannels.activeVoiceBank, 1);
    // IsVoicePlaying looks at the active bank only. Slot B still sounds in bank 0, but the swap
    // made the empty bank 1 active, so the answer is no.
    EXPECT_EQ(IsVoicePlaying(), 0);
    StopVoice(-1);  // bank 1's channels: nothing of them plays
    EXPECT_EQ(g_soundChannels.activeVoiceBank, 0);
    EXPECT_EQ(Slot(11)->fade.load(), 0);
    EXPECT_EQ(IsVoicePlaying(), 1) << "slot B's voice is in the active bank again";
    // Bank 0 is active again at this point, so a stop of all voices now reaches slot B's voice,
    // which the previous stop had missed.
    StopVoice(-1);
    EXPECT_EQ(Slot(11)->fade.load(), -1);
    Pump(128);
    EXPECT_EQ(IsVoicePlaying(), 0);
    StopVoice(-1);
    EXPECT_EQ(IsVoicePlaying(), 0) << "faded out";
}

TEST_F(SoundScriptTest, VoiceVolumeAndMuteByGroupAndKind) {
    // A voice takes its volume from the group of its file name prefix, but kind 1 takes the volume
    // of a separate group, whatever the name. Each play instruction also swaps the bank, which
    // decides the slot checked below.
    g_settings.values[kVolume + 1] = 600;  // the group of "va_"
    g_settings.values[kVolume + kVoiceOtherGroup] = 300;
    g_settings.values[kVolume + kVoiceKind1Group] = 450;
    Start("PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_001\"\nYield\nPlayVoiceB 0, -1, 0, 0, 0, 0, \"zz_001\"\nYield\n"
          "PlayVoiceA 0, -1, 0, 1, 0, 0, \"va_001\"\nYield\n"
          "PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_002\"\nYield\nPlayVoiceA 0, -1, 0, 1, 0, 0, \"va_002\"\nYield\n");
    RunNow();  // bank 1, channel 4
    ASSERT_NE(Slot(14), nullptr);
    EXPECT_EQ(Slot(14)->volume.load(), 600);
    EXPECT_EQ(g_soundChannels.voices[0].voiceGroup, 1);
    RunNow();  // bank 0, channel 1
    ASSERT_NE(Slot(11), nullptr);
    EXPECT_EQ(Slot(11)->volume.load(), 300);
    EXPECT_EQ(g_soundChannels.voices[1].voiceGroup, kVoiceOtherGroup);
    RunNow();  // bank 1, channel 6
    ASSERT_NE(Slot(16), nullptr);
    EXPECT_EQ(Slot(16)->volume.load(), 450) << "kind 1 follows its own volume";
    // The mute is set while earlier voices have already been played, and it is applied when the
    // next voice starts: a muted group leaves the slot empty but still fills in the record's
    // group.
    g_settings.values[kMute + 1] = 1;
    RunNow();  // bank 0, channel 0: muted
    EXPECT_EQ(Slot(10), nullptr) << "the group is muted";
    EXPECT_EQ(g_soundChannels.voices[0].voiceGroup, 1);
    RunNow();  // bank 1, channel 6
    EXPECT_EQ(LevelIn(16), 102) << "kind 1 is not muted by its group";
    EXPECT_TRUE(boxes_.empty());

    g_settings.values[kMute + kVoiceKind1Group] = 1;
    g_settings.values[kMute + 1] = 0;
    // The first argument is the kind. Kind 1 answers to its own mute entry, kind 0 to the group's,
    // which has just been cleared, and an unknown kind 2 counts as not muted.
    EXPECT_EQ(IsVoiceMuted(1, 1), 1);
    EXPECT_EQ(IsVoiceMuted(0, 1), 0);
    EXPECT_EQ(IsVoiceMuted(2, 1), 0);
    // Here the first argument is a channel. There are eight, so 9 gives 0; channel 4 is kind 0 and
    // follows group 1 at 600; channel 7 is kind 1 and follows the kind's own 450.
    EXPECT_EQ(GetVoiceVolume(9, 1), 0);
    EXPECT_EQ(GetVoiceVolume(4, 1), 600);
    EXPECT_EQ(GetVoiceVolume(7, 1), 450);
}

TEST_F(SoundScriptTest, VoiceGroupsByPrefix) {
    // Matching ignores case and looks only at the start of the name. Some prefixes share a group,
    // such as "vk_" with "vp_". A name that is too short, empty or has the prefix further in falls
    // to group 13.
    const std::pair<const char*, int32_t> cases[] = {{"va_001", 1},  {"VB_002.ogg", 2}, {"vj_1", 10},
                                                     {"vk_x", 11},   {"vp_x", 11},      {"vq_x", 12},
                                                     {"vr_x", 12},   {"vs_x", 13},      {"va", 13},
                                                     {"", 13},       {"xva_", 13}};
    for (auto [name, group] : cases) EXPECT_EQ(GetVoiceGroup(name), group) << name;
    int prefixes = 0;
    for (const VoiceGroupPrefix& p : VoiceGroupPrefixes) {
        // A prefix is two letters and the underscore. The bare "va" therefore must not match, as
        // the table above expects.
        EXPECT_EQ(std::strlen(p.prefix), 3u);
        ++prefixes;
    }
    EXPECT_EQ(prefixes, 18);
}

TEST_F(SoundScriptTest, AutomaticPanFollowsTheSpeakersLayer) {
    PanTable table;
    table.count = 2;
    // Each record ties a reference position and a picture name to a voice prefix. The lookup goes
    // from the voice's prefix to the picture, and from there to the visible layer that shows it.
    table.records = {{400, "chara_a", "va_"}, {300, "chara_b", "vb_"}};
    g_panTable = &table;
    LayerRecord& a = PictureLayer(0);
    a.visible = 1;
    std::strcpy(a.name, "chara_a");
    a.srcRect = Rect{0, 0, 200, 400};
    a.dstRect = Rect{100, 0, 300, 400};
    // A pan operand of 101 asks for automatic pan. Voice A finds its picture on a visible layer.
    // Voice B does not, so it must fall back to the middle with its automatic flag off.
    Start("PlayVoiceA 0, -1, 0, 0, 101, 0, \"va_001\"\nPlayVoiceB 0, -1, 0, 0, 101, 0, \"vb_001\"\nYield\n"
          "PlayVoiceA 0, -1, 0, 0, -30, 0, \"va_001\"\nYield\n");
    RunNow();
    const VoiceRecord& v = g_soundChannels.voices[0];
    EXPECT_EQ(v.autoPan, 1);
    EXPECT_EQ(v.panLayer, 1);
    EXPECT_EQ(v.panRef, 400);
    EXPECT_EQ(v.panOperand, 101);
    // A in bank 1 at (100 - 400) / (200 / 2 + 400) x 1000; B, whose picture
    // no layer shows, in bank 0 in the middle.
    ASSERT_NE(Slot(14), nullptr);
    EXPECT_EQ(Slot(14)->pan.load(), -600);
    ASSERT_NE(Slot(11), nullptr);
    EXPECT_EQ(Slot(11)->pan.load(), 0);
    EXPECT_EQ(g_soundChannels.voices[1].autoPan, 0);
    Pump(32);
    EXPECT_EQ(Slot(14)->buffer()->pan(), PanToMillibels(-600));

    // The voices of the active bank follow their layer when it moves.
    g_soundChannels.voices[1] = v;  // B's record now follows chara_a
    a.dstRect = Rect{650, 0, 850, 400};
    // The layer's new left edge gives (650 - 400) / (200 / 2 + 400) x 1000 = 500, to the right of
    // the middle. CurrentVoicePan only computes this; ApplyVoicePan then hands it to the stream.
    EXPECT_EQ(CurrentVoicePan(1), 500);
    ApplyVoicePan();
    EXPECT_EQ(Slot(11)->pan.load(), 500);
    EXPECT_EQ(Slot(14)->pan.load(), -600) << "bank 1 is not the active bank";
    Pump(32);
    EXPECT_EQ(Slot(11)->buffer()->pan(), PanToMillibels(500));
    g_settings.values[kDisablePan] = 1;
    EXPECT_EQ(CurrentVoicePan(1), 0);
    ApplyVoicePan();
    EXPECT_EQ(Slot(11)->pan.load(), 0);
    g_settings.values[kDisablePan] = 0;

    // An operand pan: ten times the operand.
    RunNow();
    EXPECT_EQ(g_soundChannels.voices[0].autoPan, 0);
    EXPECT_EQ(Slot(VoiceSoundSlot(0, 0))->pan.load(), -300);
    EXPECT_EQ(CurrentVoicePan(0), -300);
}

TEST_F(SoundScriptTest, LipMovementRunsWithTheVoiceAndStopsAfterIt) {
    // The first operand 2 makes the lip sequence come from a variable: operand 30 is read as v30,
    // giving sequence 3. The second voice passes 0 there, so its 5 is the sequence itself.
    V(30) = 3;
    host_.clock.Set(70000);
    Start("PlayVoiceA 2, 4, 30, 0, 0, 0, \"va_001\"\nYield\nPlayVoiceA 0, 4, 5, 0, 0, 0, \"va_002\"\nYield\n"
          "StopVoices\nYield\nYield\n");
    RunNow();
    // The reference stays on the first voice's animation state, so that its stop request can still
    // be seen after the voice record has moved on to the second sequence.
    const AnimSequenceState& first = Animation(4).states[3];
    EXPECT_EQ(first.running, 1);
    EXPECT_EQ(first.startTime, 70000u);
    EXPECT_EQ(first.stopRequested, 0);
    const VoiceRecord& v = g_soundChannels.voices[0];
    EXPECT_EQ(v.lipLayer, 4);
    EXPECT_EQ(v.lipSequence, 3);
    EXPECT_EQ(v.lipActive, 1);
    EXPECT_EQ(v.started, 1);
    Pump(32);
    RunNow();  // the next voice stops the last one's lip movement first
    EXPECT_EQ(first.stopRequested, 1);
    const AnimSequenceState& second = Animation(4).states[5];
    EXPECT_EQ(second.running, 1);
    EXPECT_EQ(second.stopRequested, 0);
    Pump(32);
    RunNow();  // the stop: the voice fades out
    // StopVoices alone does not end the lip movement. The stop request comes in a later frame,
    // once the fade is over and the step finds no voice in the active bank.
    EXPECT_EQ(second.stopRequested, 0);
    Pump(128);
    RunNow();  // a step with no voice left in the active bank
    EXPECT_EQ(second.stopRequested, 1);
}

TEST_F(SoundScriptTest, VoicesWhileSkippingAreNotedButNotPlayed) {
    // Here the read-skip flag causes the skipping. The voice is not started and no older voice is
    // stopped, but group, pan operand and last voice name are still written down.
    g_messageRecord.readSkip = 1;
    Start("PlayVoiceA 0, 2, 1, 0, 3, 0, \"va_001\"\nYield\n");
    RunNow();
    for (int slot = 10; slot < 18; ++slot) EXPECT_EQ(Slot(slot), nullptr);
    EXPECT_EQ(g_soundChannels.activeVoiceBank, 0) << "no stop while skipping";
    EXPECT_EQ(g_soundChannels.voices[0].voiceGroup, 1);
    EXPECT_EQ(g_soundChannels.voices[0].panOperand, 3);
    EXPECT_EQ(Animation(2).states[1].running, 0) << "the lip movement is not started";
    EXPECT_EQ(g_scriptSound.lastVoiceName, "va_001.ogg");
    g_messageRecord.readSkip = 0;
}

TEST_F(SoundScriptTest, MuteSets) {
    // A mute set covers a fixed list of groups. A playing voice is faded if the group in its
    // record belongs to the set, which links the two lists of each row.
    struct Case {
        int32_t set;
        std::vector<int> muted;   // settings mute groups set to 1
        std::vector<int> faded;   // sound slots that fade out
    };
    // Records: A's group 6 (flagged), B's group 2, the system voice's group 11.
    const Case cases[] = {
        {0, {6, 7, 8, 11, 14}, {10, 14, 18}},
        {1, {1, 2, 3, 4, 5, 9, 10, 12, 15}, {11, 15}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {10, 11, 14, 15, 18}},
    };
    for (const Case& c : cases) {
        for (int g = 0; g < kVolumeCount; ++g) g_settings.values[kMute + g] = 0;
        // All nine voice slots are filled, so a fade in a slot the set should not touch would be
        // seen. The names do not matter here, as the groups are written into the records below.
        for (int slot : {10, 11, 12, 13, 14, 15, 16, 17, 18}) {
            ASSERT_EQ(g_soundManager->PlayVoiceInSlot(slot, "va_001.ogg", 1000, 0, 0, 0, 0, 0, 0), 1);
        }
        Pump(16);
        g_soundChannels.voices[0].voiceGroup = 6;
        g_soundChannels.voices[1].voiceGroup = 2;
        g_soundChannels.systemVoiceGroup = 11;
        // The second argument is the state asked about, not a default. With everything unmuted,
        // the question for state 1 gives 0 and the question for state 0 gives 1.
        EXPECT_EQ(AreVoiceGroupsMuted(c.set, 1), 0) << c.set;
        EXPECT_EQ(AreVoiceGroupsMuted(c.set, 0), 1) << c.set;
        SetVoiceGroupsMuted(c.set, 1);
        for (int g = 0; g < kVolumeCount; ++g) {
            const bool want = std::find(c.muted.begin(), c.muted.end(), g) != c.muted.end();
            EXPECT_EQ(g_settings.values[kMute + g], want ? 1 : 0) << "set " << c.set << " group " << g;
        }
        for (int slot = 10; slot <= 18; ++slot) {
            const bool want = std::find(c.faded.begin(), c.faded.end(), slot) != c.faded.end();
            EXPECT_EQ(Slot(slot)->fade.load(), want ? -1 : 0) << "set " << c.set << " slot " << slot;
        }
        EXPECT_EQ(AreVoiceGroupsMuted(c.set, 1), 1) << c.set;
        EXPECT_EQ(AreVoiceGroupsMuted(c.set, 7), 1) << "any nonzero state counts as muted";
        // Unmuting fades nothing more and clears the same entries.
        for (int slot = 10; slot <= 18; ++slot) g_soundManager->StopSlot(slot);
        SetVoiceGroupsMuted(c.set, 0);
        for (int g : c.muted) EXPECT_EQ(g_settings.values[kMute + g], 0) << "set " << c.set << " group " << g;
    }
    // There is no set 3, so the answer is 0 even when asking for the unmuted state, in which the
    // last case left its entries.
    EXPECT_EQ(AreVoiceGroupsMuted(3, 0), 0);
}

TEST_F(SoundScriptTest, AllVoiceVolumesReachThePlayingVoices) {
    for (int slot : {10, 11, 14, 18}) {
        ASSERT_EQ(g_soundManager->PlayVoiceInSlot(slot, "va_001.ogg", 1000, 0, 0, 0, 0, 0, 0), 1);
    }
    g_soundChannels.voices[0].voiceGroup = 3;
    g_soundChannels.voices[1].voiceGroup = 13;
    g_soundChannels.systemVoiceGroup = 0;
    Pump(16);
    // Setting all voice volumes writes groups 0 to 14 and reaches the streams through the groups
    // in the records. Voice A covers slots 10 and 14, and voice B covers slot 11.
    SetAllVoiceVolumes(250);
    for (int g = 0; g <= 14; ++g) EXPECT_EQ(g_settings.values[kVolume + g], 250) << g;
    EXPECT_EQ(g_settings.values[kVolume + 15], 1000);
    Pump(16);
    for (int slot : {10, 11, 14}) EXPECT_EQ(Slot(slot)->volume.load(), 250) << slot;
    // The system voice keeps its volume although the setting of group 0 was changed as well. A
    // voice with that group is left out when the new volume is passed on to the streams.
    EXPECT_EQ(Slot(18)->volume.load(), 1000) << "group 0 is no voice group";
}

TEST_F(SoundScriptTest, TheSystemVoiceFollowsItsGroup) {
    g_settings.values[kVolume + 6] = 700;
    // The prefix "vf_" belongs to group 6, so the system voice plays at that group's 700. The
    // group is remembered in its own field, since the system voice has no voice record.
    EXPECT_EQ(PlaySystemVoice("vf_001.ogg"), 1);
    EXPECT_EQ(LevelIn(18), 601);
    EXPECT_EQ(Slot(18)->volume.load(), 700);
    EXPECT_EQ(g_soundChannels.systemVoiceGroup, 6);
    Start("GetSystemState\nYield\n");
    RunNow();
    EXPECT_EQ(V(kVarSystemVoicePlaying), 1);
    g_settings.values[kMute + 6] = 1;
    // A muted system voice is refused with 0, which the caller can tell from the 1 of a started
    // one.
    EXPECT_EQ(PlaySystemVoice("vf_001.ogg"), 0);
}

// ---- Movies ----------------------------------------------------------------

class MovieScriptTest : public SoundScriptTest {
protected:
    void SetUp() override {
        SoundScriptTest::SetUp();
        // A fatal assertion inside the base SetUp only leaves that function. Without this check
        // the code below would go on with a fixture that is only half built.
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(WriteTestMovie(Path("clip.mpg"), 64, 48, 25, std::vector<uint32_t>(10, 0x2040C0), 0.0, &error))
            << error;
        WriteArc("CHIP.ARC", {{"clip.msk", Mask8({FlatMask(64, 48, 255)})}});
    }
};

TEST_F(MovieScriptTest, AMovieThatCannotBeOpenedShowsItsMessageAndTheScriptGoesOn) {
    Start("PlayMovie 0, \"nomovie.mpg\"\nSetVariable 1, v5, 0, 1\nYield\n");
    // A movie that cannot be opened ends the frame with 0, but unlike an operand error it requests
    // no quit and leaves the script past the instruction, so the next frame goes on.
    EXPECT_EQ(RunNow(), 0) << "the frame ends";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].type, MB_ICONHAND);
    EXPECT_EQ(LastBoxText(), FileMessage(std::string(g_settings.InstallDir) + "\\nomovie.mpg"));
    EXPECT_EQ(V(5), 0);
    EXPECT_EQ(g_movie.playMode, 0);
    EXPECT_EQ(QuitCount(), 0);
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 1) << "the next frame goes on after the instruction";
    EXPECT_EQ(g_shell.quitRequested, 0);
}

TEST_F(MovieScriptTest, AFullScreenMovieHoldsTheScript) {
    g_messageRecord.skipMode = 1;
    // Auto mode is switched on beforehand to show that starting a full-screen movie turns it off.
    g_frameTick.autoMode.autoOn = 1;
    Start("PlayMovie 1, \"clip.mpg\"\nSetVariable 1, v5, 0, 1\nYield\n");
    EXPECT_EQ(RunNow(), 1);
    // The player's mode is the script's operand plus one, because 0 means that no movie is
    // playing. The operand itself is kept in the script's sound state, so operand 1 gives 2 here
    // and 1 below.
    EXPECT_EQ(g_movie.playMode, 2);
    EXPECT_EQ(g_scriptSound.movieMode, 1);
    EXPECT_TRUE(IsFullScreenMovie(g_movie.playMode));
    EXPECT_TRUE(IsMovieSkippable());
    EXPECT_EQ(g_messageState.skipMode, 0);
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 0);
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 0) << "held while it plays";
    // Skipping closes the movie right away. The script is released only when the next frame finds
    // that the play mode has gone back to 0.
    SkipMovie();
    EXPECT_EQ(g_movie.playMode, 0);
    EXPECT_FALSE(MovieOpen(g_movie));
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 1);

    ResetInterpreter();
    Start("PlayMovie 0, \"clip.mpg\"\nYield\n");
    RunNow();
    EXPECT_EQ(g_movie.playMode, 1);
    EXPECT_FALSE(IsMovieSkippable()) << "mode 0 plays to its end";
}

TEST_F(MovieScriptTest, BackgroundAndPictureViewMovies) {
    // The background layer is given a zoom, a scale and a picture name first, so the checks can
    // show that the movie resets each of them instead of inheriting them.
    Layer(0).zoomed = 1;
    Layer(0).scaleX = 2.0;
    std::strcpy(Layer(0).name, "sky");
    Start("PlayMovie 2, \"clip.mpg\"\nSetVariable 1, v5, 0, 1\nYield\nStopMovie\nYield\n");
    EXPECT_EQ(RunNow(), 1);
    EXPECT_EQ(V(5), 1) << "a background movie does not hold the script";
    EXPECT_EQ(g_movie.playMode, 3);
    const LayerRecord& bg = Layer(0);
    EXPECT_EQ(bg.visible, 1);
    EXPECT_EQ(bg.zoomed, 0);
    EXPECT_EQ(bg.scaleX, 1.0);
    EXPECT_STREQ(bg.name, "");
    // The movie is only 64 x 48, but the background always covers the whole 800 x 600 screen, so
    // both rectangles and the picture slot take the screen's size.
    EXPECT_EQ(Sides(bg.srcRect), (std::vector<int32_t>{0, 0, 800, 600}));
    EXPECT_EQ(Sides(bg.dstRect), (std::vector<int32_t>{0, 0, 800, 600}));
    EXPECT_STREQ(g_scriptSound.movieName, "clip.mpg");
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetSlotSize(slot::kBackgroundPicture, &w, &h));
    EXPECT_EQ(w, 800);
    // Stopping must do more than close the player: the background layer that showed the movie has
    // to be hidden too.
    RunNow();
    EXPECT_EQ(g_movie.playMode, 0);
    EXPECT_FALSE(MovieOpen(g_movie));
    EXPECT_EQ(Layer(0).visible, 0);

    ResetInterpreter();
    // The view's position comes from two script variables and its size from the movie: 100 + 64 =
    // 164 and 50 + 48 = 98 for the right and bottom edges.
    V(kVarMovieViewX) = 100;
    V(kVarMovieViewY) = 50;
    Start("PlayMovie 3, \"clip.mpg\"\nYield\nStopMovie\nYield\n");
    RunNow();
    EXPECT_EQ(g_movie.playMode, 4);
    // The reference stays on the live view, so the checks after StopMovie see that the view was
    // hidden and its mask released.
    const PictureView& v = g_sceneTweens.view;
    EXPECT_EQ(v.shown, 1);
    EXPECT_EQ(Sides(v.srcRect), (std::vector<int32_t>{0, 0, 64, 48}));
    EXPECT_EQ(Sides(v.dstRect), (std::vector<int32_t>{100, 50, 164, 98}));
    EXPECT_TRUE(v.mask) << "clip.msk";
    EXPECT_EQ(v.mask.width, 64);
    RunNow();
    EXPECT_EQ(g_movie.playMode, 0);
    EXPECT_EQ(v.shown, 0);
    EXPECT_FALSE(v.mask);
}

// The view's mask is named after the movie's file title, which a character
// whose second byte is 0x5C (表) does not cut.
TEST_F(MovieScriptTest, APictureViewMovieNamedWithADoubleByteCharacterFindsItsMask) {
    std::filesystem::create_directories(Path("mv"));
    std::string error;
    ASSERT_TRUE(WriteTestMovie(Path("mv/表.mpg"), 32, 24, 25, std::vector<uint32_t>(10, 0x2040C0), 0.0, &error))
        << error;
    // The member name is written as its two CP932 bytes, 0x95 and 0x5C. The second equals a
    // backslash, so a search for the last backslash byte by byte would cut the title in the middle
    // of the character.
    WriteArc("CHIP.ARC", {{"\x95\x5C.msk", Mask8({FlatMask(32, 24, 255)})}});
    Start("PlayMovie 3, \"mv\\表.mpg\"\nYield\n");
    RunNow();
    ASSERT_EQ(g_movie.playMode, 4);
    const PictureView& v = g_sceneTweens.view;
    EXPECT_TRUE(v.mask) << "表.msk";
    // This movie is 32 wide where the fixture's is 64, so the width shows that the mask found is
    // the one written here.
    EXPECT_EQ(v.mask.width, 32);
}

// ---- Faults ----------------------------------------------------------------

TEST_F(SoundScriptTest, OperandsOutOfRangeAreScriptErrors) {
    // The limits tested are effect slots 0 to 9, with -1 allowed only for the stop of all, voice
    // kinds 0 and 1, lip layers below 7, lip sequences below 100, and movie modes 0 to 3. Most
    // rows sit just outside a limit.
    const char* scripts[] = {
        "PlaySoundEffect 10, 0, 0, 0, 0, 10, 0, 0, 0, \"e1\"\n",
        "PlaySoundEffect -1, 0, 0, 0, 0, 10, 0, 0, 0, \"e1\"\n",
        "StopSoundEffect 10\n",
        "StopSoundEffect -2\n",
        "SlideSoundEffectVolume 10, 5, 100\n",
        "SlideSoundEffectVolume -1, 5, 100\n",
        "FadeOutSoundEffect 12, 100\n",
        "WaitSoundEffectEnd 10\n",
        "WaitSoundEffectFade -3\n",
        "PlayVoiceA 0, -1, 0, 2, 0, 0, \"va_001\"\n",
        "PlayVoiceB 0, -1, 0, -1, 0, 0, \"va_001\"\n",
        "PlayVoiceA 0, 7, 0, 0, 0, 0, \"va_001\"\n",
        "PlayVoiceA 0, 1, 100, 0, 0, 0, \"va_001\"\n",
        "PlayVoiceA 1, 3000, 0, 0, 0, 0, \"va_001\"\n",
        "PlayMovie 4, \"clip.mpg\"\n",
    };
    for (const char* source : scripts) {
        ResetInterpreter();
        boxes_.clear();
        const int quitsBefore = QuitCount();
        Start(source);
        EXPECT_EQ(RunNow(), 0) << source;
        ASSERT_EQ(boxes_.size(), 1u) << source;
        EXPECT_EQ(LastBoxText(), Cp932ToUtf8(GetResourceText(kTextUnknownError))) << source;
        // An operand error asks to quit exactly once. The count is compared with its value before
        // the script, since it adds up over the loop.
        EXPECT_EQ(QuitCount(), quitsBefore + 1) << source;
        // The program counter stays on the faulty instruction. The empty slots and unchanged bank
        // show that operands are checked before anything starts or the previous voice is stopped.
        EXPECT_EQ(g_scriptState.pc, 0u) << source;
        for (int slot = 0; slot < 24; ++slot) EXPECT_EQ(Slot(slot), nullptr) << source;
        EXPECT_EQ(g_soundChannels.activeVoiceBank, 0) << source;
    }
}

TEST_F(SoundScriptTest, OverlongNamesPlayNothing) {
    // The names are far too long for the music field and just too long for the effect field. Each
    // must be refused as a whole with a message, not cut short, since a cut name could match
    // another file.
    const std::string longMusic(300, 'm');
    const std::string longEffect(16, 'e');  // 20 bytes with ".ogg"
    Start("PlayMusic 0, 0, 5, 0, 0, \"m1\"\nYield\nPlayMusic 0, 0, 5, 0, 0, \"" + longMusic +
          "\"\nPlaySoundEffect 0, -1, 1, 0, 0, 10, 0, 0, 0, \"" + longEffect +
          "\"\nPlayVoiceA 0, -1, 0, 0, 0, 0, \"va_" + longMusic + "\"\nSetVariable 1, v5, 0, 1\nYield\n");
    RunNow();
    RunNow();
    EXPECT_EQ(V(5), 1) << "the script went on";
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(g_scriptSound.music.playing, 0);
    EXPECT_STREQ(g_scriptSound.music.name, "m1.ogg") << "the record keeps the name it holds";
    for (int slot = 20; slot < 24; ++slot) EXPECT_EQ(Slot(slot), nullptr) << "the old music stops";
    EXPECT_EQ(g_soundChannels.effects[0].playing, 0);
    // The effect asked for a wait, but nothing started, so the flag must stay 0 or the script
    // would not reach the instructions after it.
    EXPECT_EQ(g_soundChannels.effects[0].waitForEnd, 0);
    EXPECT_EQ(Slot(0), nullptr);
    // The last voice name has no fixed length, so it is kept whole even though the voice could not
    // be played.
    EXPECT_EQ(g_scriptSound.lastVoiceName, "va_" + longMusic + ".ogg");

    // The longest name an archive holds is kept whole.
    ResetInterpreter();
    // The member's text is the level that the decoder plays, so reading 5 back from the slot shows
    // that this very member was opened. Its name is 12 + 4 = 16 bytes long.
    WriteArc("se.arc", {{"abcdefghijkl.ogg", Text("5")}});
    Start("PlaySoundEffect 0, 0, 0, 0, 0, 10, 0, 0, 0, \"abcdefghijkl\"\nYield\n");
    RunNow();
    EXPECT_STREQ(g_soundChannels.effects[0].name, "abcdefghijkl.ogg");
    EXPECT_EQ(LevelIn(0), 5);
}

TEST(SoundRecords, SavedLayoutAndNamesWithoutAnEnd) {
    // Each field gets a different value, so two fields exchanged in the saved order would be
    // noticed in the round trip.
    SoundEffectChannel e;
    e.playing = 1;
    e.startDelay = 2;
    e.loopForever = 3;
    e.waitForEnd = 4;
    e.waitForFade = 5;
    e.volume = 6;
    e.pan = -700;
    e.reverb = 8;
    std::strcpy(e.name, "se_abc.ogg");
    ByteWriter out;
    WriteRecord(out, e);
    ASSERT_EQ(out.size(), SyncedSize<SoundEffectChannel>());
    // Seven 32-bit values precede or include the pan, which puts it at byte 24, and the name
    // follows the eighth at byte 32. The negative pan is saved as its two's complement bits.
    EXPECT_EQ(LoadU32(out.buffer().data() + 24), uint32_t(-700));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.buffer().data() + 32)), "se_abc.ogg");
    SoundEffectChannel back;
    ByteReader in(out.buffer());
    ASSERT_TRUE(ReadRecord(in, back));
    // The whole record is compared, including the bytes behind the end of the name, so those must
    // be saved and restored as well.
    EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);

    MusicRecord m;
    m.playing = 1;
    m.loopCount = -1;
    m.balance = 7;
    std::strcpy(m.name, "bgm01.ogg");
    ByteWriter mo;
    WriteRecord(mo, m);
    ASSERT_EQ(mo.size(), SyncedSize<MusicRecord>());
    EXPECT_EQ(LoadU32(mo.buffer().data() + 8), 7u);
    MusicRecord mb;
    ByteReader mi(mo.buffer());
    ASSERT_TRUE(ReadRecord(mi, mb));
    EXPECT_STREQ(mb.name, "bgm01.ogg");
    EXPECT_EQ(mb.loopCount, -1);

    // Names from a damaged save fill their fields: they end inside them.
    std::vector<uint8_t> bytes(SyncedSize<SoundEffectChannel>(), 'x');
    ByteReader raw(bytes);
    ASSERT_TRUE(ReadRecord(raw, back));
    EXPECT_EQ(std::strlen(back.name), size_t(kEffectNameBytes - 1));
    std::vector<uint8_t> music(SyncedSize<MusicRecord>(), 'y');
    ByteReader rawMusic(music);
    ASSERT_TRUE(ReadRecord(rawMusic, mb));
    EXPECT_EQ(std::strlen(mb.name), size_t(kMusicNameBytes - 1));
    // A record cut short is refused and leaves the old one.
    std::vector<uint8_t> shortBytes(SyncedSize<SoundEffectChannel>() - 1, 0);
    ByteReader cut(shortBytes);
    EXPECT_FALSE(ReadRecord(cut, back));
    // The short input consists of zeros. If any of it had been copied, the name would have become
    // empty instead of keeping its full length.
    EXPECT_EQ(std::strlen(back.name), size_t(kEffectNameBytes - 1));
}

TEST(SoundRecords, VoiceRecordsRoundTripAndComeBackInRange) {
    VoiceRecord v;
    v.lipLayer = 4;
    v.panOperand = -35;
    v.lipSequence = 99;
    v.voiceGroup = 13;
    v.started = 1;
    v.lipActive = 1;
    v.autoPan = 1;
    v.panLayer = 6;
    v.panRef = -123456;
    ByteWriter out;
    WriteRecord(out, v);
    ASSERT_EQ(out.size(), SyncedSize<VoiceRecord>());
    const uint8_t* b = out.buffer().data();
    EXPECT_EQ(LoadU32(b + 0), 4u);
    EXPECT_EQ(LoadU32(b + 4), uint32_t(-35));
    EXPECT_EQ(LoadU32(b + 8), 99u);
    EXPECT_EQ(LoadU32(b + 12), 13u);
    EXPECT_EQ(LoadU32(b + 20), 1u);
    EXPECT_EQ(LoadU32(b + 28), 6u);
    EXPECT_EQ(LoadU32(b + 32), uint32_t(-123456));
    VoiceRecord back;
    ByteReader in(out.buffer());
    ASSERT_TRUE(ReadRecord(in, back));
    EXPECT_EQ(in.pos(), SyncedSize<VoiceRecord>());
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
    // The marker for automatic pan has to survive loading unchanged, although the reader limits
    // other pan operands: the table below turns 127 into 100.
    v.panOperand = kAutomaticVoicePan;
    out = ByteWriter();
    WriteRecord(out, v);
    ByteReader automatic(out.buffer());
    ASSERT_TRUE(ReadRecord(automatic, back));
    EXPECT_EQ(back.panOperand, kAutomaticVoicePan);

    // A damaged record: each field as a record can hold it.
    const struct {
        const char* what;
        size_t at;
        int32_t value;
        int32_t VoiceRecord::*field;
        int32_t expected;
    } cases[] = {
        {"lip layer past the layers", 0, 7, &VoiceRecord::lipLayer, -1},
        {"lip layer below", 0, -2, &VoiceRecord::lipLayer, -1},
        {"lip sequence past the sequences", 8, 100, &VoiceRecord::lipLayer, -1},
        {"lip sequence below", 8, -1, &VoiceRecord::lipActive, 0},
        {"pan operand above", 4, 127, &VoiceRecord::panOperand, 100},
        {"pan operand far above", 4, INT32_MAX, &VoiceRecord::panOperand, 100},
        {"pan operand below", 4, -128, &VoiceRecord::panOperand, -100},
        {"pan operand in range", 4, 100, &VoiceRecord::panOperand, 100},
        {"voice group past 13", 12, 14, &VoiceRecord::voiceGroup, 0},
        {"voice group below", 12, -1, &VoiceRecord::voiceGroup, 0},
        {"started flag", 16, 5, &VoiceRecord::started, 1},
        {"lip flag", 20, -1, &VoiceRecord::lipActive, 1},
        {"automatic pan flag", 24, 2, &VoiceRecord::autoPan, 1},
        {"pan layer past the layers", 28, 7, &VoiceRecord::panLayer, 0},
        {"pan layer below", 28, -5, &VoiceRecord::panLayer, 0},
        {"pan reference, any", 32, INT32_MIN, &VoiceRecord::panRef, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record still holds the automatic pan from the check above. An ordinary operand is
        // put back, so that each row starts from a record valid in every other field.
        v.panOperand = 10;
        out = ByteWriter();
        WriteRecord(out, v);
        std::vector<uint8_t> bytes = out.buffer();
        StoreU32(&bytes[c.at], uint32_t(c.value));
        ByteReader damaged(bytes);
        ASSERT_TRUE(ReadRecord(damaged, back));
        EXPECT_EQ(back.*c.field, c.expected);
        // A bad layer or sequence switches the whole lip movement off: layer -1, sequence 0 and
        // inactive together. A half-valid combination could index an animation that does not
        // exist.
        if (back.lipLayer == -1) {
            EXPECT_EQ(back.lipActive, 0) << "no lip movement without its animation";
            EXPECT_EQ(back.lipSequence, 0);
        }
    }
    // A record cut short is refused and leaves the old one.
    back = v;
    std::vector<uint8_t> shortBytes(SyncedSize<VoiceRecord>() - 1, 0);
    ByteReader cut(shortBytes);
    EXPECT_FALSE(ReadRecord(cut, back));
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
}

}  // namespace
}  // namespace hs::testing
