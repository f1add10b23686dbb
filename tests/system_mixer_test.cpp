// The system mixer's percent arithmetic, lazy control lookup, the "no mixer"
// results and change notification, over a fake mixer.
#include <gtest/gtest.h>

#include "platform/system_mixer.h"

namespace hs {
namespace {

// Stands in for a device with one volume and one mute control, held in raw units between lo and
// hi. The switches make a lookup or a write fail, and the counters show how often the mixer code
// asks for a control.
struct FakeMixer : SystemMixerBackend {
    int64_t lo = 0, hi = 65535, value = 0;
    int32_t muted = 0;
    bool haveVolume = true, haveMute = true, failSet = false;
    int volumeLookups = 0, muteLookups = 0;
    bool changed = false;
    bool FindVolumeControl(int64_t* minimum, int64_t* maximum) override {
        ++volumeLookups;
        // A missing control leaves the range outputs untouched, though the attempt has already
        // been counted.
        if (!haveVolume) return false;
        *minimum = lo;
        *maximum = hi;
        return true;
    }
    bool FindMuteControl() override {
        ++muteLookups;
        return haveMute;
    }
    bool GetVolume(int64_t* v) override {
        *v = value;
        return true;
    }
    bool SetVolume(int64_t v) override {
        // Fails before touching the value or the change flag, so a refused write leaves the old
        // volume and raises no notice.
        if (failSet) return false;
        value = v;
        changed = true;
        return true;
    }
    bool GetMute(int32_t* m) override {
        *m = muted;
        return true;
    }
    bool SetMute(int32_t m) override {
        muted = m;
        changed = true;
        return true;
    }
    bool PollChanged() override {
        // Reading the flag clears it, so several writes between two polls are reported as one
        // change.
        const bool c = changed;
        changed = false;
        return c;
    }
};

TEST(SystemMixer, EveryPercentRoundTripsOverManyRanges) {
    // Only spans of at least 100 have room for 101 distinct percents; for 87, 20 and 1 the test
    // asks just that the conversion succeeds. The span of 2^40 needs 64-bit arithmetic, as do its
    // products with a percent.
    const std::pair<int64_t, int64_t> ranges[] = {{0, 65535}, {0, 87}, {-10, 10}, {0, 1}, {0, int64_t(1) << 40}};
    for (auto [lo, hi] : ranges) {
        for (int32_t p = 0; p <= 100; ++p) {
            int32_t back = -1;
            ASSERT_TRUE(MixerValueToPercent(MixerPercentToValue(p, lo, hi), lo, hi, &back));
            if (hi - lo >= 100) {
                EXPECT_EQ(back, p) << lo << ".." << hi;
            }
        }
    }
    // Half of 65535 is 32767.5 and is cut down to 32767. On the way back that is 49.999 percent,
    // so the reverse conversion has to round, or 50 would read as 49.
    EXPECT_EQ(MixerPercentToValue(50, 0, 65535), 32767);
    EXPECT_EQ(MixerPercentToValue(150, 0, 100), 100) << "out-of-range percents are clamped";
    EXPECT_EQ(MixerPercentToValue(-5, 0, 100), 0);
    int32_t p = -1;
    EXPECT_FALSE(MixerValueToPercent(5, 5, 5, &p)) << "an empty range is no volume";
}

TEST(SystemMixer, ReadsAndWritesThroughTheControls) {
    SystemMixer m;
    auto fake = std::make_unique<FakeMixer>();
    // Ownership moves into the mixer on the next line; this raw pointer lets the test watch and
    // steer the fake afterwards, as long as m keeps it.
    FakeMixer* f = fake.get();
    OpenSystemMixerWith(m, std::move(fake));
    EXPECT_EQ(SetMasterVolume(m, 50), 1);
    int32_t percent = -1;
    EXPECT_EQ(GetMasterVolume(m, &percent), 1);
    EXPECT_EQ(percent, 50);
    EXPECT_EQ(f->volumeLookups, 1) << "looked up once";
    EXPECT_EQ(SetMasterMute(m, 1), 1);
    int32_t state = -1;
    EXPECT_EQ(GetMasterMute(m, &state), 1);
    EXPECT_EQ(state, 1);
    // The volume and the mute write both raised the same flag, hence a single notice for the two.
    EXPECT_EQ(PollSystemMixer(m), 1);
    EXPECT_EQ(PollSystemMixer(m), 0) << "one change, one notice";
    f->failSet = true;
    EXPECT_EQ(SetMasterVolume(m, 20), 0);
    EXPECT_EQ(GetMasterVolume(m, &percent), 1);
    EXPECT_EQ(percent, 50) << "a failed write changes nothing";
}

// A failed lookup is not remembered: two reads cost two lookups, and the first read after the
// control turns up succeeds. A control that was found is kept, as the test before this one shows.
// Failed reads leave the caller's 77 in place.
TEST(SystemMixer, MissingControlsAreLookedUpAgain) {
    SystemMixer m;
    auto fake = std::make_unique<FakeMixer>();
    FakeMixer* f = fake.get();
    f->haveVolume = false;
    f->haveMute = false;
    OpenSystemMixerWith(m, std::move(fake));
    int32_t v = 77;
    EXPECT_EQ(GetMasterVolume(m, &v), 0);
    EXPECT_EQ(GetMasterVolume(m, &v), 0);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(f->volumeLookups, 2);
    EXPECT_EQ(GetMasterMute(m, &v), 0);
    f->haveVolume = true;
    EXPECT_EQ(GetMasterVolume(m, &v), 1);

    // A separate mixer, so that its first lookup meets the flat range; m has already found a
    // control with a usable one.
    SystemMixer empty;
    auto flat = std::make_unique<FakeMixer>();
    flat->lo = flat->hi = 5;
    OpenSystemMixerWith(empty, std::move(flat));
    EXPECT_EQ(GetMasterVolume(empty, &v), 0) << "no division by an empty range";
    EXPECT_EQ(SetMasterVolume(empty, 10), 0);
}

TEST(SystemMixer, NoMixerDeviceReturnsZero) {
    SystemMixer m;
    // A null backend is a valid way to open: every operation answers 0, and the reads leave the 9
    // in v untouched.
    OpenSystemMixerWith(m, nullptr);
    int32_t v = 9;
    EXPECT_EQ(GetMasterVolume(m, &v), 0);
    EXPECT_EQ(SetMasterVolume(m, 50), 0);
    EXPECT_EQ(GetMasterMute(m, &v), 0);
    EXPECT_EQ(SetMasterMute(m, 1), 0);
    EXPECT_EQ(PollSystemMixer(m), 0);
    EXPECT_EQ(v, 9);
}

// The machine's own mixer, whatever it is: with a card, what is written reads
// back (and the player's values are put back); without one, every operation
// gives the "no mixer" answer.
TEST(SystemMixer, TheMachinesMixerAnswersConsistently) {
    SystemMixer m;
    OpenSystemMixer(m, nullptr);
    int32_t before = -1;
    // The volume is read only if there is a mixer, and a device whose volume cannot be read takes
    // the same branch as no device. That branch closes the mixer itself because it returns early.
    if (!m.mixer || !GetMasterVolume(m, &before)) {
        int32_t v = 9;
        EXPECT_EQ(GetMasterVolume(m, &v), 0);
        EXPECT_EQ(v, 9) << "a failed read leaves the value alone";
        EXPECT_EQ(PollSystemMixer(m), 0);
        CloseSystemMixer(m);
        return;
    }
    EXPECT_GE(before, 0);
    EXPECT_LE(before, 100);
    // Picks a target that differs from the current volume, so the write has to change something:
    // 50 becomes 40, anything else becomes 50.
    const int32_t other = before == 50 ? 40 : 50;
    ASSERT_EQ(SetMasterVolume(m, other), 1);
    int32_t now = -1;
    ASSERT_EQ(GetMasterVolume(m, &now), 1);
    // Cards have fewer steps than percent: the reading may round by one step.
    EXPECT_NEAR(now, other, 3);
    EXPECT_EQ(SetMasterVolume(m, before), 1);
    int32_t mute = -1;
    if (GetMasterMute(m, &mute)) {
        EXPECT_TRUE(mute == 0 || mute == 1);
        // Writes back the state just read, which exercises the write without changing what the
        // user hears.
        EXPECT_EQ(SetMasterMute(m, mute), 1);
    }
    CloseSystemMixer(m);
}

}  // namespace
}  // namespace hs
