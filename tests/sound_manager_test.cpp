// The sound manager's curves, slot routing, folders and music crossfades.
// Archives are real; the decoder is a fake that plays a constant level named
// by the member's bytes, so every mixed sample can be checked exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/audio.h"
#include "host/clock.h"
#include "tests/support/fake_clock.h"
#include "platform/archive.h"
#include "tools/writers/archive_writer.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "tests/support/level_sound.h"
#include "tests/support/temp_dir.h"

namespace hs {
namespace {

// The values fit 3320 * log10(v / 1000) cut toward zero: 500 gives -999.4 and so -999, 999 gives
// -1.4 and so -1. Volumes of 0 and below are silence at -10000, and volumes above 1000 count as
// 1000.
TEST(SoundCurves, VolumeToMillibels) {
    const std::pair<int32_t, int32_t> cases[] = {{-5, -10000}, {0, -10000}, {1, -9960}, {100, -3320},
                                                 {500, -999},  {999, -1},    {1000, 0},  {1500, 0}};
    for (auto [v, mB] : cases) EXPECT_EQ(VolumeToMillibels(v), mB) << v;
}

// Pan follows the volume curve for the side that is turned down: at 500 that side keeps 1000 - 500
// = 500, a cut of 999 millibels, and the sign says which side it is. Values past 1000 either way
// stay at the 10000 limit.
TEST(SoundCurves, PanToMillibels) {
    const std::pair<int32_t, int32_t> cases[] = {{-1001, -10000}, {-1000, -10000}, {-500, -999}, {0, 0},
                                                 {500, 999},      {1000, 10000},   {1001, 10000}};
    for (auto [p, mB] : cases) EXPECT_EQ(PanToMillibels(p), mB) << p;
}

using testing::ArchiveDir;
using testing::LevelSource;
using testing::MakeLevelSource;

// Joins a manager to a hand-moved clock, a bare mixer, level sources in place of a decoder, and
// two temporary folders for installed and source archives. The clock and g_settings are global, so
// one rig must end before the next begins.
struct ManagerRig {
    FakeClock clock{5000};
    audio::Mixer mixer;
    SoundManager* sm = nullptr;
    ArchiveDir install{"install"};
    ArchiveDir source{"source"};
    // Copied before the constructor body changes the global, so the destructor can give later
    // tests the earlier settings back.
    GameSettings saved = g_settings;

    ManagerRig() {
        SetClock(&clock);
        sm = CreateSoundManagerOn(&mixer, 1, false);
        // Must be in place before the first play, because LevelIn casts a stream's source to
        // LevelSource without a check.
        sm->device.makeSource = MakeLevelSource;
        std::strcpy(g_settings.InstallDir, install.str().c_str());
        std::strcpy(g_settings.InstallSrc, source.str().c_str());
        g_settings.InstallType = 1;
    }
    ~ManagerRig() {
        // The manager goes while its mixer and the fake clock still exist; the members are
        // destroyed after this body has run.
        DestroySoundManager(sm);
        SetClock(nullptr);
        g_settings = saved;
    }
    // Steps every stream and mixes, 16 ms at a time; returns the last frame heard.
    std::pair<int16_t, int16_t> Run(uint32_t ms) {
        // 16 ms at 44100 Hz is 705.6 frames, hence 706. A time that is not a multiple of 16 rounds
        // up to a whole pass: 500 would take 32 passes and move the clock 512 ms.
        std::vector<int16_t> out(706 * 2);
        for (uint32_t t = 0; t < ms; t += 16) {
            // Streams step before the mix, so a fade or start due at this clock time can already
            // be heard in the block that follows.
            for (SoundStream* s : sm->device.slots)
                if (s) s->Step(clock.NowMs());
            mixer.Mix(out.data(), 706);
            clock.Advance(16);
        }
        return {out[out.size() - 2], out[out.size() - 1]};
    }
    int16_t LevelIn(int slot) const {
        SoundStream* s = sm->slot(slot);
        return s ? static_cast<LevelSource*>(s->source.get())->level : 0;
    }
};

TEST(SoundManager, EffectAndVoiceSlots) {
    ManagerRig rig;
    rig.install.Archive("se.arc", {{"hit.ogg", "100"}});
    rig.source.Archive("voice.arc", {{"v1.ogg", "201"}, {"v2.ogg", "202"}});
    rig.source.Archive("voice+.arc", {{"v1.ogg", "301"}});

    // Channel 10 is refused for effects although slot 10 exists, because that slot belongs to
    // voice channel 0.
    EXPECT_EQ(rig.sm->PlaySoundClip(10, "hit.ogg", 0, 1000, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(rig.sm->PlaySoundClip(-1, "hit.ogg", 0, 1000, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(rig.sm->PlaySoundClip(4, "hit.ogg", 0, 1000, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(rig.LevelIn(4), 100);
    EXPECT_EQ(rig.sm->PlaySoundClip(5, "none.ogg", 0, 1000, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(rig.sm->slot(5), nullptr) << "a missing file leaves the slot empty";

    EXPECT_EQ(rig.sm->PlaySoundClip(3, "v1.ogg", 1, 1000, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(rig.LevelIn(13), 301) << "voice channel 3 plays in slot 13, the patch archive first";
    EXPECT_EQ(rig.sm->PlaySoundClip(3, "v2.ogg", 1, 1000, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(rig.LevelIn(13), 202) << "then voice.arc";
    EXPECT_EQ(rig.sm->IsSlotPlaying(13), 1);
    rig.sm->StopSoundEffect(4);
    EXPECT_EQ(rig.sm->slot(4), nullptr);
    EXPECT_EQ(rig.sm->IsSlotPlaying(4), 0);
    EXPECT_EQ(rig.sm->IsSlotPlaying(200), 0);
}

TEST(SoundManager, FoldersFollowTheInstallType) {
    struct Case {
        int installType;
        int16_t effect, voice;
    };
    // Level 1 marks the install folder and 2 the source folder. Type 0 reads both kinds from the
    // source, type 1 takes effects from the install and voices from the source, and type 2 reads
    // both from the install.
    const Case cases[] = {{0, 2, 2}, {1, 1, 2}, {2, 1, 1}};
    for (const Case& c : cases) {
        ManagerRig rig;
        rig.install.Archive("se.arc", {{"e.ogg", "1"}});
        rig.install.Archive("voice.arc", {{"v.ogg", "1"}});
        rig.source.Archive("se.arc", {{"e.ogg", "2"}});
        rig.source.Archive("voice.arc", {{"v.ogg", "2"}});
        // Replaces the rig's value after the manager was created, so the folder has to be chosen
        // no earlier than the first play.
        g_settings.InstallType = c.installType;
        ASSERT_EQ(rig.sm->PlaySoundClip(0, "e.ogg", 0, 1000, 0, 0, 0, 0, 0, 0), 1);
        ASSERT_EQ(rig.sm->PlaySoundClip(0, "v.ogg", 1, 1000, 0, 0, 0, 0, 0, 0), 1);
        EXPECT_EQ(rig.LevelIn(0), c.effect) << c.installType;
        EXPECT_EQ(rig.LevelIn(10), c.voice) << c.installType;
    }
}

TEST(SoundManager, CrossfadeEndsWithOnlyTheNewMusic) {
    ManagerRig rig;
    rig.install.Archive("bgm.arc", {{"a.ogg", "1000"}, {"b.ogg", "3000"}, {"c.ogg", "5000"}, {"c.sub", "7000"}});
    ASSERT_EQ(rig.sm->PlayBgm("a.ogg", 0, 1000, 0, 0, -1, 0), 1);
    // Track 0 has slots 20 and 21. Music started without a crossfade lands in 21 here, and each
    // crossfade takes the other slot of the pair: 20, then 21 again.
    EXPECT_EQ(rig.LevelIn(21), 1000);
    EXPECT_EQ(rig.Run(160), std::make_pair(int16_t(1000), int16_t(1000)));
    EXPECT_EQ(rig.sm->IsBgmPlaying(), 1);
    EXPECT_GT(rig.sm->GetBgmPosition(), 0.0);

    ASSERT_EQ(rig.sm->PlayBgm("b.ogg", 0, 1000, 1, 1000, -1, 0), 1);
    EXPECT_EQ(rig.LevelIn(20), 3000);
    auto mid = rig.Run(496);
    EXPECT_GT(mid.first, 1000);
    EXPECT_LT(mid.first, 3000);
    // 496 + 1024 = 1520 ms is well past the 1000 ms fade. An exact 3000 means the old music adds
    // nothing to the sum any more.
    EXPECT_EQ(rig.Run(1024), std::make_pair(int16_t(3000), int16_t(3000)));
    EXPECT_EQ(rig.sm->slot(21)->state.load(), kStreamStopped);
    EXPECT_EQ(rig.sm->IsSlotPlaying(21), 0);

    // A third crossfade: the new music's slot is the first one's again.
    ASSERT_EQ(rig.sm->PlayBgm("c.ogg", 0, 1000, 1, 500, -1, 0), 1);
    EXPECT_EQ(rig.LevelIn(21), 5000);
    EXPECT_EQ(rig.Run(1024), std::make_pair(int16_t(5000), int16_t(5000)));

    // Track 1 plays the ".sub" file in its own pair.
    ASSERT_EQ(rig.sm->PlayBgm("c.ogg", 1, 1000, 0, 0, -1, 0), 1);
    EXPECT_EQ(rig.LevelIn(23), 7000);
    EXPECT_EQ(rig.sm->PlayBgm("c", 1, 1000, 0, 0, -1, 0), 0) << "too short for an extension";
    EXPECT_EQ(rig.sm->PlayBgm("c.ogg", 2, 1000, 0, 0, -1, 0), 0);
    rig.sm->StopBgm(1);
    EXPECT_EQ(rig.sm->slot(22), nullptr);
    EXPECT_EQ(rig.sm->slot(23), nullptr);
}

TEST(SoundManager, CrossfadeWithoutFadeTimeLeavesNoOldMusic) {
    ManagerRig rig;
    rig.install.Archive("bgm.arc", {{"a.ogg", "1000"}, {"b.ogg", "3000"}});
    ASSERT_EQ(rig.sm->PlayBgm("a.ogg", 0, 1000, 0, 0, -1, 0), 1);
    rig.Run(64);
    ASSERT_EQ(rig.sm->PlayBgm("b.ogg", 0, 1000, 1, 0, -1, 0), 1);
    // With no time to fade over, the old stream is gone as soon as PlayBgm returns, before any
    // step; left playing, it would add to the 3000 expected below.
    EXPECT_EQ(rig.sm->slot(21), nullptr);
    EXPECT_EQ(rig.Run(64), std::make_pair(int16_t(3000), int16_t(3000)));
}

TEST(SoundManager, SlidesPauseAndFadeOutOfMusic) {
    ManagerRig rig;
    rig.install.Archive("bgm.arc", {{"a.ogg", "10000"}});
    ASSERT_EQ(rig.sm->PlayBgm("a.ogg", 0, 1000, 0, 0, -1, 0), 1);
    rig.Run(64);
    rig.sm->SlideBgmVolume(0, 0, 500);
    auto heard = rig.Run(32);
    // Volume 500 is -999 millibels, a gain of about 0.3166, so the level of 10000 is heard as
    // about 3166.
    EXPECT_NEAR(heard.first, 10000 * std::pow(10.0, -999 / 2000.0), 0.5);
    rig.sm->PauseAllSounds(1);
    // Compared again after 64 ms of mixing: a pause must freeze the buffer and not just mute it,
    // or the music would skip ahead on resuming.
    const uint32_t cursor = rig.sm->slot(21)->buffer()->PlayCursor();
    EXPECT_EQ(rig.Run(64).first, 0);
    EXPECT_EQ(rig.sm->slot(21)->buffer()->PlayCursor(), cursor);
    rig.sm->PauseAllSounds(0);
    EXPECT_NE(rig.Run(64).first, 0);
    rig.sm->FadeOutBgm(0, 100);
    rig.Run(160);
    EXPECT_EQ(rig.sm->IsBgmPlaying(), 0);
    EXPECT_EQ(rig.sm->GetBgmPosition(), 0.0);
}

TEST(SoundManager, NoDeviceDoesNothing) {
    SoundManager* sm = CreateSoundManagerOn(nullptr, 0, false);
    // A null mixer still yields an object, marked by error -1, whose play calls return 0. It has
    // to be destroyed like any other manager.
    EXPECT_EQ(sm->error, -1);
    EXPECT_EQ(sm->PlayBgm("a.ogg", 0, 1000, 0, 0, 0, 0), 0);
    EXPECT_EQ(sm->PlaySoundClip(0, "a.ogg", 0, 1000, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(sm->IsBgmPlaying(), 0);
    sm->PauseAllSounds(1);
    DestroySoundManager(sm);
    DestroySoundManager(nullptr);
}

TEST(SoundManager, APauseHoldsAStreamStillInItsStartDelay) {
    // Music whose delay runs out while the game is paused must not start and
    // be heard; it starts once resumed, with the rest of its delay.
    ManagerRig rig;
    rig.install.Archive("bgm.arc", {{"m.ogg", "700"}});
    ASSERT_EQ(rig.sm->StartStreamInSlot(20, "bgm.arc", "m.ogg", rig.install.str().c_str(), 1000, -1, 0, 0, 500, 0,
                                        0),
              1);
    rig.Run(96);  // 96 ms of the 500 ms delay
    rig.sm->PauseAllSounds(1);
    // The clock moves by four times the whole delay, yet the stream must still be starting. In
    // play it gets 96 + 352 = 448 ms, still silent, and then 608 ms, past the 500 ms delay.
    auto heard = rig.Run(2000);
    EXPECT_EQ(heard.first, 0);
    EXPECT_EQ(rig.sm->slot(20)->state.load(), kStreamStarting);
    rig.sm->PauseAllSounds(0);
    heard = rig.Run(352);  // 448 ms of the delay have passed in play
    EXPECT_EQ(heard.first, 0);
    heard = rig.Run(160);
    EXPECT_EQ(heard.first, 700);
}

TEST(SoundManager, RealDeviceOpensHeadless) {
    // With the dummy audio driver the device opens; re-creation keeps it usable.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    SoundManager* sm = CreateSoundManager(nullptr, 0);
    // The dummy driver always opens: a failure here is a fault, not a skip.
    ASSERT_EQ(sm->error, 0);
    EXPECT_TRUE(audio::SdlAudioDevice().IsOpen());
    // Works on the same object, so the caller's pointer stays valid, and the second argument
    // becomes the device's new focus flag.
    RecreateSoundManager(sm, 1);
    EXPECT_EQ(sm->device.globalFocus, 1);
    EXPECT_EQ(sm->error, 0);
    DestroySoundManager(sm);
    EXPECT_FALSE(audio::SdlAudioDevice().IsOpen());
}

}  // namespace
}  // namespace hs
