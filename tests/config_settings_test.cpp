// What the configuration screen's controls change and the reset to the
// defaults, over the real sound manager and mixer, the computer's mixer on a
// fake backend, and the real settings record and file: each control's
// setting and what it sets off at once, the sliders' values under the mouse,
// the keys' steps, the controls refused while their value is in force, and
// the defaults restored in their order.
#include "tests/sound_fixture.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "platform/string_table.h"
#include "platform/system_mixer.h"
#include "screens/config_settings.h"
#include "screens/settings_defaults.h"
#include "state/config_screen.h"
#include "state/screen_modes.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "state/save_requests.h"
#include "state/script_variables.h"
#include "state/wait_flags.h"
#include "text/font_faces.h"

namespace hs::testing {
namespace {

// Stands in for the computer's volume control with plain memory, so tests can set `value` and
// `muted` directly and read back what the code under test wrote. Its range is 0..100, so a raw
// volume equals the percentage: `value` 50 is 50 percent. It reports both controls as present and
// never announces a change from outside.
struct FakeSystemMixer : SystemMixerBackend {
    int64_t value = 0;
    int32_t muted = 0;
    bool FindVolumeControl(int64_t* minimum, int64_t* maximum) override {
        *minimum = 0;
        *maximum = 100;
        return true;
    }
    bool FindMuteControl() override { return true; }
    bool GetVolume(int64_t* v) override {
        *v = value;
        return true;
    }
    bool SetVolume(int64_t v) override {
        value = v;
        return true;
    }
    bool GetMute(int32_t* m) override {
        *m = muted;
        return true;
    }
    bool SetMute(int32_t m) override {
        muted = m;
        return true;
    }
    bool PollChanged() override { return false; }
};

// Adds a fake computer mixer to the sound fixture. Tests act through CarryOutConfigControl and
// then look at three places: the settings record, the sound manager's slots and the fake backend.
// Everything goes through globals, so a value set in one step stays in force for the following
// steps of the same test.
class ConfigSettingsTest : public SoundScriptTest {
protected:
    void SetUp() override {
        SoundScriptTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before anything is built on a half-made fixture.
        if (HasFatalFailure()) return;
        g_configScreen.Reset();
        auto backend = std::make_unique<FakeSystemMixer>();
        // The raw pointer is taken before the move, because afterwards `backend` is empty and the
        // mixer holds the object. It does not own anything; it only lets tests reach the fake.
        systemMixerBackend_ = backend.get();
        OpenSystemMixerWith(systemMixer_, std::move(backend));
        g_systemMixer = &systemMixer_;
    }
    void TearDown() override {
        // The global is cleared before the mixer is closed, so nothing can reach a closed mixer
        // through it. GoogleTest also runs TearDown after SetUp returned early, so this code has
        // to cope with a mixer that was never opened.
        g_systemMixer = nullptr;
        CloseSystemMixer(systemMixer_);
        // Some tests end with the input lock still set, and the lock changes which options count
        // as in force, so it must not leak into the next test.
        g_waitFlags.inputLock = 0;
        SoundScriptTest::TearDown();
    }
    int32_t& Value(int index) { return g_settings.values[index]; }
    // Volumes and mutes are two runs inside the same `values` array, indexed by sound group. For
    // the characters' voices the group is the character's number plus one: character 2 uses group
    // 3.
    int32_t& Volume(int group) { return g_settings.values[kVolume + group]; }
    int32_t& Mute(int group) { return g_settings.values[kMute + group]; }
    // The volume a slot's stream settles at once its slides are taken.
    int32_t SettledVolume(int slot) {
        // A volume change is only a slide target until the mixer has run, so audio is pumped
        // before the stream is read. An empty slot gives -1, which no expected volume equals.
        Pump(32);
        SoundStream* s = Slot(slot);
        return s ? s->volume.load() : -1;
    }

    SystemMixer systemMixer_;
    FakeSystemMixer* systemMixerBackend_ = nullptr;
};

// ---- Sliders ---------------------------------------------------------------------

struct SliderProbe {
    int32_t page, id;
    int32_t dx;  // from the origin
    int32_t dy;
    // -1 means the point is not on the slider, or the id is no slider on that page.
    int32_t value;
};

// All the probes fit one rule: step = floor((pixels along the track + 10) / 15.5), held within
// 0..10. At 5 pixels that is 15 / 15.5, step 0; at 6 it is 16 / 15.5, step 1; at 145 it is 155 /
// 15.5, step 10. Left and right of the track the value is clamped, but above or below its 20 rows
// the answer is -1.
TEST_F(ConfigSettingsTest, SliderValuesAtTheTrackBoundaries) {
    const SliderOrigin o{200, 300};
    const SliderProbe probes[] = {
        // MsgAlpha: the first pixel of the track is 1, every 15.5 pixels one more.
        {1, 6, 0, 0, 1}, {1, 6, 1, 5, 1}, {1, 6, 5, 19, 1}, {1, 6, 6, 0, 2}, {1, 6, 144, 0, 10},
        {1, 6, 145, 0, 11}, {1, 6, 146, 0, 11}, {1, 6, -40, 0, 1}, {1, 6, 10, 20, -1}, {1, 6, 10, -1, -1},
        // AutoMsg: 263 pixels on and 164 down.
        {1, 13, 263, 164, 1}, {1, 13, 264, 164, 1}, {1, 13, 269, 170, 2}, {1, 13, 408, 183, 11},
        {1, 13, 409, 164, 11}, {1, 13, 300, 163, -1}, {1, 13, 300, 184, -1},
        // The mixer: 0..100 in tens from 130 pixels on.
        {2, 3, 130, 0, 0}, {2, 3, 131, 0, 0}, {2, 3, 136, 0, 10}, {2, 3, 259, 0, 80}, {2, 3, 260, 0, 90},
        {2, 3, 274, 0, 90}, {2, 3, 275, 0, 100}, {2, 3, 276, 0, 100}, {2, 3, 200, 20, -1},
        // Volume rows 0..3, 27 pixels apart from 33 down.
        {2, 6, 0, 33, 0}, {2, 6, 1, 33, 0}, {2, 6, 5, 33, 0}, {2, 6, 6, 33, 100}, {2, 6, 129, 33, 800},
        {2, 6, 130, 33, 900}, {2, 6, 144, 52, 900}, {2, 6, 145, 52, 1000}, {2, 6, 300, 40, 1000},
        {2, 9, 130, 60, 900}, {2, 12, 130, 87, 900}, {2, 15, 130, 114, 900}, {2, 15, 130, 113, -1},
        {2, 6, 50, 32, -1}, {2, 6, 50, 53, -1},
        // The selected character's volume: 158 pixels on and 286 down.
        {2, 37, 158, 286, 0}, {2, 37, 164, 286, 100}, {2, 37, 288, 305, 900}, {2, 37, 303, 286, 1000},
        {2, 37, 304, 286, 1000}, {2, 37, 200, 306, -1},
        // Not a slider.
        {2, 4, 0, 0, -1}, {0, 6, 0, 0, -1},
    };
    for (const SliderProbe& p : probes)
        EXPECT_EQ(ConfigSliderValueAt(p.page, p.id, o, o.x + p.dx, o.y + p.dy), p.value)
            << "page " << p.page << " id " << p.id << " at +" << p.dx << ",+" << p.dy;
}

// Sweeping the mouse along each track reaches every step of the slider,
// the ninth of the sound sliders too, in order and without a gap.
TEST_F(ConfigSettingsTest, EverySliderStepIsReachableWithTheMouse) {
    const SliderOrigin o{37, 91};
    struct Track {
        int32_t page, id, dy;
        std::vector<int32_t> steps;
    };
    // The three scales all have eleven steps: the text sliders run 1..11, the computer's mixer
    // 0..100 in tens and the sound volumes 0..1000 in hundreds.
    std::vector<int32_t> text, percent, volume;
    for (int32_t v = 1; v <= 11; ++v) text.push_back(v);
    for (int32_t v = 0; v <= 100; v += 10) percent.push_back(v);
    for (int32_t v = 0; v <= 1000; v += 100) volume.push_back(v);
    const Track tracks[] = {{1, 6, 0, text},     {1, 13, 164, text},  {2, 3, 0, percent},  {2, 6, 33, volume},
                            {2, 9, 60, volume},  {2, 12, 87, volume}, {2, 15, 114, volume}, {2, 37, 286, volume}};
    for (const Track& t : tracks) {
        std::vector<int32_t> seen;
        // The sweep starts left of the track and runs well past the furthest one, which reaches
        // its last step 263 + 145 = 408 pixels from the origin.
        for (int32_t x = o.x - 20; x < o.x + 480; ++x) {
            // Ten pixels down is the middle of the 20 pixel high track, so only the horizontal
            // position decides the value.
            const int32_t v = ConfigSliderValueAt(t.page, t.id, o, x, o.y + t.dy + 10);
            ASSERT_GE(v, 0);
            // Only changes are recorded, so a skipped step, a repeated one or a step backwards
            // would each make the list differ from the expected steps.
            if (seen.empty() || seen.back() != v) seen.push_back(v);
        }
        EXPECT_EQ(seen, t.steps) << "page " << t.page << " id " << t.id;
    }
}

// A knob's place follows from the stored value, 15.5 pixels for each step, so each check sets the
// value first and then probes near the place computed from it.
TEST_F(ConfigSettingsTest, KnobsAreHitWhereTheyStandForTheValue) {
    const SliderOrigin o{100, 100};
    // Value 1 is step 0, and the knob is 20 pixels wide, starting 11 left of that point: with the
    // origin at 100 it covers x 89..108 and y 100..119. The four probes are the pixels just inside
    // and just outside.
    Value(kMsgAlpha) = 1;
    EXPECT_TRUE(HitTestMsgAlphaKnob(o, 89, 100));
    EXPECT_FALSE(HitTestMsgAlphaKnob(o, 88, 100));
    EXPECT_TRUE(HitTestMsgAlphaKnob(o, 108, 119));
    EXPECT_FALSE(HitTestMsgAlphaKnob(o, 109, 100));
    Value(kMsgAlpha) = 3;  // 31 pixels on
    EXPECT_TRUE(HitTestMsgAlphaKnob(o, 120, 110));
    EXPECT_FALSE(HitTestMsgAlphaKnob(o, 100, 110));
    // Value 11 is ten steps, 10 * 15.5 = 155 pixels. The 252 is the track's start at 263 less the
    // 11 pixels the knob reaches to its left.
    Value(kAutoMsg) = 11;  // 155 + 252 on, 164 down
    EXPECT_TRUE(HitTestAutoMsgKnob(o, 507, 264));
    EXPECT_FALSE(HitTestAutoMsgKnob(o, 507, 263));
    // Row 1 starts at 33 + 27 = 60, so y 160 lies on it, while row 0 ends at y 152. Row 4 does not
    // exist and must answer false.
    Volume(kEffectGroup) = 1000;  // 155 on, row 1
    EXPECT_TRUE(HitTestVolumeKnob(o, 1, 255, 160));
    EXPECT_FALSE(HitTestVolumeKnob(o, 0, 255, 160));
    EXPECT_FALSE(HitTestVolumeKnob(o, 4, 255, 160));
    // The sum is 196.5, which puts the left edge at 296.5; the half pixel is dropped, so 296 is
    // the first pixel that hits.
    systemMixerBackend_->value = 50;  // 130 + 77.5 - 11 on
    EXPECT_TRUE(HitTestMasterVolumeKnob(o, 296, 100));
    EXPECT_FALSE(HitTestMasterVolumeKnob(o, 295, 100));
    // Character 2 speaks in group 3. At volume 0 the knob stands at the start of the track; at
    // 1000 it has moved 155 pixels to the right, away from the probed point.
    g_configScreen.selectedCharacter = 2;
    Volume(3) = 0;
    EXPECT_TRUE(HitTestCharacterVolumeKnob(o, 258, 386));
    Volume(3) = 1000;
    EXPECT_FALSE(HitTestCharacterVolumeKnob(o, 258, 386));
}

// ---- The keys' steps ----------------------------------------------------------------

TEST_F(ConfigSettingsTest, KeysStepEachSliderAndWrap) {
    // 95 is not a multiple of ten: the first step ends at 100 and not beyond it, the second wraps
    // to 0 and the third gives 10.
    systemMixerBackend_->value = 95;
    systemMixerBackend_->muted = 1;
    std::vector<int32_t> mixer;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(CarryOutConfigControl(kConfigPageSound, 3, kConfigStepByKeys));
        mixer.push_back(MixerPercent());
    }
    EXPECT_EQ(mixer, (std::vector<int32_t>{100, 0, 10}));
    EXPECT_EQ(systemMixerBackend_->muted, 0) << "the mixer slider unmutes first";

    Volume(kEffectGroup) = 1000;
    std::vector<int32_t> volumes;
    for (int i = 0; i < 2; ++i) {
        CarryOutConfigControl(kConfigPageSound, 9, kConfigStepByKeys);
        volumes.push_back(Volume(kEffectGroup));
    }
    EXPECT_EQ(volumes, (std::vector<int32_t>{0, 100}));

    // The text sliders begin at 1, so the step after 11 wraps to 1, where the sound sliders wrap
    // to 0.
    Value(kMsgAlpha) = 10;
    CarryOutConfigControl(kConfigPageText, 6, kConfigStepByKeys);
    EXPECT_EQ(Value(kMsgAlpha), 11);
    CarryOutConfigControl(kConfigPageText, 6, kConfigStepByKeys);
    EXPECT_EQ(Value(kMsgAlpha), 1);
    Value(kAutoMsg) = 4;
    // The third argument is either the step marker or the value itself: 9 is stored directly,
    // whatever stood there before.
    CarryOutConfigControl(kConfigPageText, 13, 9);
    EXPECT_EQ(Value(kAutoMsg), 9) << "the mouse sets the value it points at";
}

// ---- The buttons' settings -------------------------------------------------------------

struct ButtonRow {
    int32_t page, id;
    int index;  // into GameSettings::values
    int32_t value;
};

TEST_F(ConfigSettingsTest, EachButtonSetsItsSetting) {
    const ButtonRow rows[] = {
        {0, 9, kEffectSkip, 0},    {0, 10, kEffectSkip, 1},    {0, 11, kEffectSkip, 2},   {0, 12, kSkipIcon, 1},
        {0, 13, kSkipIcon, 0},     {0, 14, kDisableCursor, 0}, {0, 15, kDisableCursor, 1}, {0, 16, kDialog, 1},
        {0, 17, kDialog, 0},       {0, 18, kCursorHide, 0},    {0, 19, kCursorHide, 1},   {0, 20, kCursorHide, 2},
        {0, 23, kRButtonMode, 0},  {0, 24, kRButtonMode, 1},   {0, 25, kRButtonMode, 2},  {1, 1, kMsgSpeed, 0},
        {1, 3, kMsgSpeed, 2},      {1, 5, kMsgSpeed, 4},       {1, 11, kSkipType, 1},     {1, 12, kSkipType, 0},
        {1, 14, kSelSkip, 1},      {1, 15, kSelSkip, 0},       {1, 16, kSelAuto, 1},      {1, 17, kSelAuto, 0},
        {2, 10, kMute + 20, 0},    {2, 11, kMute + 20, 1},     {2, 16, kVoiceSkip, 0},    {2, 17, kVoiceSkip, 1},
        {2, 19, kDisablePan, 1},   {2, 18, kDisablePan, 0},
    };
    for (const ButtonRow& r : rows) {
        // No button in the table sets 7, so a button that did nothing could not pass by finding
        // its value already there. The redraw flag is cleared for each row for the same reason.
        Value(r.index) = 7;
        g_screenModes.configRedraw = 0;
        ASSERT_TRUE(CarryOutConfigControl(r.page, r.id, kConfigStepByKeys)) << r.page << "/" << r.id;
        EXPECT_EQ(Value(r.index), r.value) << "page " << r.page << " id " << r.id;
        EXPECT_EQ(g_screenModes.configRedraw, 1);
    }
    // An id with no action on its page changes nothing and is reported with false.
    EXPECT_FALSE(CarryOutConfigControl(0, 26, kConfigStepByKeys));
    EXPECT_FALSE(CarryOutConfigControl(1, 18, kConfigStepByKeys));
    EXPECT_FALSE(CarryOutConfigControl(2, 36, kConfigStepByKeys));

    // The wish to skip on after a choice is kept in the message record. SkipType 0 brings it back
    // into the live message state, and SkipType 1 clears the live flag.
    g_messageRecord.skipAfterChoice = 1;
    CarryOutConfigControl(kConfigPageText, 12, kConfigStepByKeys);
    EXPECT_EQ(g_messageState.skipAfterChoice, 1);
    CarryOutConfigControl(kConfigPageText, 11, kConfigStepByKeys);
    EXPECT_EQ(g_messageState.skipAfterChoice, 0) << "skipping to the next choice ends with SkipType 1";

    // The system voice is the selected character's, chosen again it is none.
    g_configScreen.selectedCharacter = 2;
    // SysVoice counts characters from 1 and keeps 0 for none, so character 2 is stored as 3.
    g_settings.SysVoice = 0;
    CarryOutConfigControl(kConfigPageSound, 38, kConfigStepByKeys);
    EXPECT_EQ(g_settings.SysVoice, 3);
    CarryOutConfigControl(kConfigPageSound, 38, kConfigStepByKeys);
    EXPECT_EQ(g_settings.SysVoice, 0);
    // The character buttons start at id 39, so 39 + 7 selects character 7.
    CarryOutConfigControl(kConfigPageSound, 39 + 7, kConfigStepByKeys);
    EXPECT_EQ(g_configScreen.selectedCharacter, 7);
}

// A speed button's id is one more than its speed. Button 3 asks for speed 2, already in force, so
// the sample's 12 shown bytes stay; button 5 changes the speed to 4 and the sample starts again
// from nothing.
TEST_F(ConfigSettingsTest, TheSpeedButtonRestartsTheSampleOnlyWhenTheSpeedChanges) {
    Value(kMsgSpeed) = 2;
    g_configScreen.previewBytes = 12;
    CarryOutConfigControl(kConfigPageText, 3, kConfigStepByKeys);
    EXPECT_EQ(g_configScreen.previewBytes, 12);
    CarryOutConfigControl(kConfigPageText, 5, kConfigStepByKeys);
    EXPECT_EQ(Value(kMsgSpeed), 4);
    EXPECT_EQ(g_configScreen.previewBytes, 0);
}

TEST_F(ConfigSettingsTest, TheAspectButtonsSetTheScreenPicturesMode) {
    // The window is wider than 4:3 so that the two modes differ: 720 * 4 / 3 = 960, which leaves
    // (1280 - 960) / 2 = 160 pixels at each side. Stretched, the picture starts at 0.
    ASSERT_NE(CreateScreenGeometry(0, 1280, 720), nullptr);
    CarryOutConfigControl(kConfigPageScreen, 4, kConfigStepByKeys);
    EXPECT_EQ(GetScreenGeometry()->aspectMode, 1);
    // Kept to 4:3 with bars: 960 wide in the middle.
    EXPECT_NEAR(GetScreenGeometry()->topLeft.x, 160.0f, 0.5f);
    CarryOutConfigControl(kConfigPageScreen, 3, kConfigStepByKeys);
    EXPECT_EQ(GetScreenGeometry()->aspectMode, 0);
    EXPECT_NEAR(GetScreenGeometry()->topLeft.x, 0.0f, 0.5f);
    FreeScreenGeometry();
}

// ---- What is refused -------------------------------------------------------------------

TEST_F(ConfigSettingsTest, OptionsInForceAndControlsWithNothingToDoAreRefused) {
    // A button is refused when the setting already has the value it would store: button 11 stores
    // 2 and button 21 stores 1.
    Value(kEffectSkip) = 2;
    Value(kDeactivePlay) = 1;
    EXPECT_FALSE(IsConfigControlSelectable(0, 11));
    EXPECT_TRUE(IsConfigControlSelectable(0, 9));
    EXPECT_FALSE(IsConfigControlSelectable(0, 21));
    EXPECT_TRUE(IsConfigControlSelectable(0, 22));
    // The lock does not alter the stored settings, only what counts as in force: EffectSkip 2 and
    // DeactivePlay 1 are both treated as 0, so the refused buttons change places.
    g_waitFlags.inputLock = 1;  // both count as off
    EXPECT_FALSE(IsConfigControlSelectable(0, 9));
    EXPECT_TRUE(IsConfigControlSelectable(0, 11));
    EXPECT_FALSE(IsConfigControlSelectable(0, 22));
    EXPECT_TRUE(IsConfigControlSelectable(0, 21));
    // Speed 4 is stored, but 2 counts under the lock, so button 3 is refused and button 5 offered.
    // Lifting the lock turns button 5 into the refused one without a new value being stored.
    Value(kMsgSpeed) = 4;
    EXPECT_FALSE(IsConfigControlSelectable(1, 3)) << "the speed in force is 2 under the lock";
    EXPECT_TRUE(IsConfigControlSelectable(1, 5));
    g_waitFlags.inputLock = 0;
    EXPECT_FALSE(IsConfigControlSelectable(1, 5));

    Value(kUseDefaultFont) = 0;
    EXPECT_FALSE(IsConfigControlSelectable(1, 9));
    EXPECT_FALSE(IsConfigControlSelectable(1, 10));
    Value(kUseDefaultFont) = 1;
    EXPECT_TRUE(IsConfigControlSelectable(1, 9));

    // "All voices on" is refused only while none of the groups 1..13 is muted; muting group 4
    // alone is enough to offer it again.
    for (int g = 1; g <= 13; ++g) Mute(g) = 0;
    EXPECT_FALSE(IsConfigControlSelectable(2, 13)) << "every voice is on";
    EXPECT_TRUE(IsConfigControlSelectable(2, 14));
    Mute(4) = 1;
    EXPECT_TRUE(IsConfigControlSelectable(2, 13));
    // Button 42 is 39 + 3, the character just selected, so it is refused until another one is
    // chosen.
    g_configScreen.selectedCharacter = 3;
    EXPECT_TRUE(IsConfigControlSelectable(2, 38));
    EXPECT_FALSE(IsConfigControlSelectable(2, 42)) << "the character selected";
    g_configScreen.selectedCharacter = 4;
    EXPECT_FALSE(IsConfigControlSelectable(2, 38));
    EXPECT_TRUE(IsConfigControlSelectable(2, 42));
    systemMixerBackend_->muted = 1;
    EXPECT_FALSE(IsConfigControlSelectable(2, 2));
    EXPECT_TRUE(IsConfigControlSelectable(2, 1));

    // The load button asks the save files, not the script's variable, which
    // only the script's own query sets: each is set against the other.
    V(kVarTitleMode) = 1;
    g_saveFacts.anySaveExists = 0;
    V(kVarAnySave) = 1;
    EXPECT_FALSE(IsConfigControlSelectable(2, 104));
    EXPECT_FALSE(IsConfigControlSelectable(0, 105));
    V(kVarTitleMode) = 0;
    g_saveFacts.anySaveExists = 1;
    V(kVarAnySave) = 0;
    EXPECT_TRUE(IsConfigControlSelectable(2, 104));
    EXPECT_TRUE(IsConfigControlSelectable(0, 105));
    // The save facts are global and this fixture's own TearDown does not restore them.
    g_saveFacts.Reset();
}

// ---- Sound ---------------------------------------------------------------------------

TEST_F(ConfigSettingsTest, MusicOffStopsBothTracksAndOnPlaysItAgainByItsBalance) {
    // The balance 7 splits the group's volume in tenths between the two tracks: 800 * 7 / 10 = 560
    // and 800 * 3 / 10 = 240.
    Volume(kMusicGroup) = 800;
    Start("PlayMusic 0, 0, 7, -1, 0, \"m1\"\nYield\n");
    RunNow();
    ASSERT_NE(Slot(21), nullptr);
    CarryOutConfigControl(kConfigPageSound, 5, kConfigStepByKeys);
    EXPECT_EQ(Mute(kMusicGroup), 1);
    Pump(64);
    EXPECT_EQ(g_soundManager->IsBgmPlaying(), 0);
    // Switching the music off stops the streams but keeps the script's record, and that record is
    // what lets the music be started again.
    EXPECT_EQ(g_scriptSound.music.playing, 1) << "the record still says it plays";
    CarryOutConfigControl(kConfigPageSound, 4, kConfigStepByKeys);
    EXPECT_EQ(Mute(kMusicGroup), 0);
    EXPECT_EQ(g_soundManager->IsBgmPlaying(), 1);
    // Each track has a pair of slots, 20 and 21 or 22 and 23, and the toggle tells which one is in
    // use. The toggles are read after the restart, since starting music can move it to the other
    // slot.
    const int a = g_soundManager->bgmToggle[0] + 20, b = g_soundManager->bgmToggle[1] + 22;
    EXPECT_EQ(LevelIn(a), 1000);
    EXPECT_EQ(LevelIn(b), 2000);
    EXPECT_EQ(Slot(a)->volume.load(), 560);
    EXPECT_EQ(Slot(b)->volume.load(), 240);
    EXPECT_EQ(Slot(a)->loopsLeft.load(), -1) << "with the record's loop count";
}

TEST_F(ConfigSettingsTest, TheMusicSliderUnmutesAndLevelsBothTracksAtOnce) {
    Start("PlayMusic 0, 0, 3, 0, 0, \"m1\"\nYield\n");
    RunNow();
    // The music is switched off first, so that the slider has both to unmute the group and to set
    // its level.
    CarryOutConfigControl(kConfigPageSound, 5, kConfigStepByKeys);
    CarryOutConfigControl(kConfigPageSound, 6, 500);
    EXPECT_EQ(Mute(kMusicGroup), 0);
    EXPECT_EQ(Volume(kMusicGroup), 500);
    const int a = g_soundManager->bgmToggle[0] + 20, b = g_soundManager->bgmToggle[1] + 22;
    // Balance 3 of the new volume: 500 * 3 / 10 = 150 for the first track and 500 * 7 / 10 = 350
    // for the second.
    EXPECT_EQ(SettledVolume(a), 150);
    EXPECT_EQ(SettledVolume(b), 350);
    // Also checks the mixed output: the two sources have levels 1000 and 2000, and the tolerance
    // of 2 allows for rounding.
    const auto heard = Pump(32);
    EXPECT_NEAR(heard.first, Heard(1000, 150, 0, true) + Heard(2000, 350, 0, true), 2);
}

TEST_F(ConfigSettingsTest, EffectsOffDeletesTheChannelsAndOnPlaysTheLoopingOnesAgain) {
    Volume(kEffectGroup) = 600;
    // The first effect loops without end (-1) and the second plays once (0), the difference that
    // decides which of them comes back.
    Start("PlaySoundEffect 0, -1, 0, 0, 0, 5, 0, 3, 0, \"e1\"\nPlaySoundEffect 1, 0, 0, 0, 0, 5, 0, 0, 0, \"e2\"\n"
          "Yield\n");
    RunNow();
    ASSERT_NE(Slot(0), nullptr);
    ASSERT_NE(Slot(1), nullptr);
    // Both flags are set by hand to show that they are cleared by the time effects are on again,
    // also for the channel that stays empty.
    g_soundChannels.effects[0].waitForFade = 1;
    g_soundChannels.effects[1].waitForFade = 1;
    CarryOutConfigControl(kConfigPageSound, 8, kConfigStepByKeys);
    EXPECT_EQ(Mute(kEffectGroup), 1);
    EXPECT_EQ(Slot(0), nullptr);
    EXPECT_EQ(Slot(1), nullptr);
    CarryOutConfigControl(kConfigPageSound, 7, kConfigStepByKeys);
    ASSERT_NE(Slot(0), nullptr) << "the looping effect plays again";
    EXPECT_EQ(Slot(1), nullptr) << "an effect played once does not";
    // This 300 is the level of the sample data in "e1", which identifies the sound. The 300 on the
    // stream is its volume, 600 * 5 / 10, and pan 3 becomes 30.
    EXPECT_EQ(LevelIn(0), 300);
    EXPECT_EQ(Slot(0)->volume.load(), 300);
    EXPECT_EQ(Slot(0)->pan.load(), 30);
    EXPECT_EQ(Slot(0)->loopsLeft.load(), -1);
    EXPECT_EQ(g_soundChannels.effects[0].waitForFade, 0);
    EXPECT_EQ(g_soundChannels.effects[1].waitForFade, 0);

    CarryOutConfigControl(kConfigPageSound, 9, 1000);
    EXPECT_EQ(SettledVolume(0), 500) << "the channel's level 5 of the new volume";
}

TEST_F(ConfigSettingsTest, VoiceGroupsAndTheirVolumes) {
    Volume(1) = 600;
    Start("PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_001\"\nYield\n");
    RunNow();
    const int slot = VoiceSoundSlot(0, 0);
    ASSERT_NE(Slot(slot), nullptr);
    // The selected character's volume reaches the voice it speaks now.
    g_configScreen.selectedCharacter = 0;
    // The mute is set directly and not by its button, so the voice keeps playing and the slider's
    // effect on it can be measured.
    Mute(1) = 1;
    CarryOutConfigControl(kConfigPageSound, 37, 300);
    EXPECT_EQ(Mute(1), 0) << "the character's slider turns the voice on";
    EXPECT_EQ(Volume(1), 300);
    EXPECT_EQ(SettledVolume(slot), 300);
    // The voices' master sets every group and the voice playing.
    CarryOutConfigControl(kConfigPageSound, 15, 700);
    EXPECT_EQ(Volume(0), 700);
    EXPECT_EQ(Volume(5), 700);
    EXPECT_EQ(SettledVolume(slot), 700);
    // Toggling the character's group off fades its voice out.
    CarryOutConfigControl(kConfigPageSound, 20, kConfigStepByKeys);
    EXPECT_EQ(Mute(1), 1);
    // Switching the group off does not cut the voice: the stream is still there, fading down over
    // kVoiceStopFadeMs.
    EXPECT_EQ(Slot(slot)->fade.load(), -1);
    EXPECT_EQ(Slot(slot)->fadeTime.load(), kVoiceStopFadeMs);
    CarryOutConfigControl(kConfigPageSound, 20, kConfigStepByKeys);
    EXPECT_EQ(Mute(1), 0);

    // All off mutes the twelve groups and 13, all on clears every voice mute.
    CarryOutConfigControl(kConfigPageSound, 14, kConfigStepByKeys);
    for (int g = 1; g <= 13; ++g) EXPECT_EQ(Mute(g), 1) << g;
    EXPECT_EQ(Mute(0), 1);
    Mute(17) = 1;
    CarryOutConfigControl(kConfigPageSound, 13, kConfigStepByKeys);
    for (int g = 0; g <= 16; ++g) EXPECT_EQ(Mute(g), 0) << g;
    EXPECT_EQ(Mute(17), 1) << "the second kind keeps its own mute";

    // A voice set: all off while all of it is on, else all on.
    CarryOutConfigControl(kConfigPageSound, 35, kConfigStepByKeys);
    // The second argument is the state asked about: 1 whether the whole set is muted, 0 whether
    // the whole set is on.
    EXPECT_EQ(AreVoiceGroupsMuted(2, 1), 1);
    // One group is turned on by hand before the second press, which has to turn the whole set on
    // and not flip each group.
    Mute(3) = 0;
    CarryOutConfigControl(kConfigPageSound, 35, kConfigStepByKeys);
    EXPECT_EQ(AreVoiceGroupsMuted(2, 0), 1);
}

TEST_F(ConfigSettingsTest, DisablePanCentresThePlayingEffectsAndGivesThemTheirPanBack) {
    Start("PlaySoundEffect 2, -1, 0, 0, 0, 5, 0, -4, 0, \"e1\"\nYield\n");
    RunNow();
    ASSERT_NE(Slot(2), nullptr);
    Pump(32);
    // Centring changes only the playing stream. The channel's own pan is kept, so the next button
    // can give back -4 as -40.
    CarryOutConfigControl(kConfigPageSound, 19, kConfigStepByKeys);
    Pump(32);
    EXPECT_EQ(Slot(2)->pan.load(), 0);
    CarryOutConfigControl(kConfigPageSound, 18, kConfigStepByKeys);
    Pump(32);
    EXPECT_EQ(Slot(2)->pan.load(), -40);
}

TEST_F(ConfigSettingsTest, DeactivePlayMakesTheSoundDeviceAgainAndTheMusicGoesOn) {
    Start("PlayMusic 0, 0, 10, -1, 0, \"m1\"\nPlaySoundEffect 0, -1, 0, 0, 0, 10, 0, 0, 0, \"e1\"\nYield\n");
    RunNow();
    Value(kDeactivePlay) = 1;
    CarryOutConfigControl(kConfigPageScreen, 22, kConfigStepByKeys);
    EXPECT_EQ(Value(kDeactivePlay), 0);
    EXPECT_EQ(g_soundManager->device.globalFocus, 0);
    // Making the device again loses its streams, so the music and the looping effect have to be
    // started again from the script's records.
    EXPECT_EQ(g_soundManager->IsBgmPlaying(), 1) << "the music plays on the new device";
    EXPECT_EQ(LevelIn(0), 300) << "and the looping effect";
    CarryOutConfigControl(kConfigPageScreen, 21, kConfigStepByKeys);
    EXPECT_EQ(g_soundManager->device.globalFocus, 1);
    g_waitFlags.inputLock = 1;
    // Set to 0 first, so that the button's change can be seen: the setting is stored even under
    // the lock, while the device stays without global focus.
    Value(kDeactivePlay) = 0;
    CarryOutConfigControl(kConfigPageScreen, 21, kConfigStepByKeys);
    EXPECT_EQ(Value(kDeactivePlay), 1);
    EXPECT_EQ(g_soundManager->device.globalFocus, 0) << "never while the input is locked";
}

TEST_F(ConfigSettingsTest, TheMixerButtonsAndSlider) {
    CarryOutConfigControl(kConfigPageSound, 2, kConfigStepByKeys);
    EXPECT_EQ(systemMixerBackend_->muted, 1);
    EXPECT_TRUE(MixerMuted());
    CarryOutConfigControl(kConfigPageSound, 1, kConfigStepByKeys);
    EXPECT_FALSE(MixerMuted());
    CarryOutConfigControl(kConfigPageSound, 3, 70);
    EXPECT_EQ(MixerPercent(), 70);
    // Only the global is cleared; TearDown still closes the fixture's own mixer. Without a mixer
    // the control still counts as carried out, and the percentage reads 0.
    g_systemMixer = nullptr;
    EXPECT_TRUE(CarryOutConfigControl(kConfigPageSound, 3, 20)) << "nothing to change without a mixer";
    EXPECT_EQ(MixerPercent(), 0);
}

// ---- The reset ----------------------------------------------------------------------------

TEST_F(ConfigSettingsTest, ResetRestoresEveryDefaultAndLeavesTheRest) {
    // 5 is no default, so each value that the reset restores must visibly change, and each value
    // it leaves alone can be recognised.
    for (int i = 0; i < kSettingValueCount; ++i) Value(i) = 5;
    // DeactivePlay and the mutes begin at their defaults instead, which keeps the making of a new
    // device out of this test.
    Value(kDeactivePlay) = 1;
    for (int g = 0; g < kVolumeCount; ++g) Mute(g) = 0;
    g_settings.SysVoice = 3;
    std::strcpy(g_settings.FontName, "Some Face");
    std::strcpy(g_settings.SpecialFontName, "Special");
    systemMixerBackend_->value = 40;
    systemMixerBackend_->muted = 1;
    const GameSettings before = g_settings;
    g_screenModes.configRedraw = 0;
    ResetSettingsToDefaults(nullptr);

    const std::pair<int, int32_t> defaults[] = {
        {kEffectSkip, 0}, {kSimpleWindow, 0}, {kCursorHide, 0}, {kRButtonMode, 0}, {kMsgSpeed, 2},
        {kAutoMsg, 7},    {kSkipType, 1},     {kUseDefaultFont, 0}, {kMsgAlpha, 7}, {kSelSkip, 0},
        {kSelAuto, 0},    {kDeactivePlay, 1}, {kDisablePan, 0},  {kSkipIcon, 1},  {kDialog, 1},
        {kVoiceSkip, 0},  {kDisableCursor, 0}, {kDisableQuick, 0}};
    std::set<int> reset;
    for (auto [index, value] : defaults) {
        EXPECT_EQ(Value(index), value) << "value " << index;
        reset.insert(index);
    }
    for (int g = 0; g < kVolumeCount; ++g) {
        EXPECT_EQ(Mute(g), 0) << g;
        EXPECT_EQ(Volume(g), g == kMusicGroup ? 600 : 1000) << g;
        reset.insert(kMute + g);
        reset.insert(kVolume + g);
    }
    // Every index outside the table must keep its value, so a setting that is added to the reset
    // has to be added to the table too.
    for (int i = 0; i < kSettingValueCount; ++i) {
        if (reset.count(i)) continue;
        EXPECT_EQ(Value(i), before.values[i]) << "value " << i << " is not reset";
    }
    EXPECT_EQ(g_settings.SysVoice, 0);
    EXPECT_STREQ(g_settings.FontName, GetResourceText(1));
    EXPECT_STREQ(g_settings.SpecialFontName, "Special");
    EXPECT_EQ(std::memcmp(g_settings.MsgPos, before.MsgPos, sizeof before.MsgPos), 0);
    EXPECT_EQ(systemMixerBackend_->value, 40) << "the computer's mixer is not the game's";
    EXPECT_EQ(systemMixerBackend_->muted, 1);
    EXPECT_EQ(g_screenModes.configRedraw, 1);
}

TEST_F(ConfigSettingsTest, ResetPlaysMutedMusicAgainAtItsOldVolumeThenTheDefault) {
    Volume(kMusicGroup) = 1000;
    // Muted before the script starts the music, so nothing is heard, but the music is recorded as
    // playing and the reset can start it.
    Mute(kMusicGroup) = 1;
    Start("PlayMusic 0, 0, 7, -1, 0, \"m1\"\nYield\n");
    RunNow();
    EXPECT_EQ(g_soundManager->IsBgmPlaying(), 0);
    ResetSettingsToDefaults(nullptr);
    const int a = g_soundManager->bgmToggle[0] + 20, b = g_soundManager->bgmToggle[1] + 22;
    ASSERT_NE(Slot(a), nullptr);
    // The restart comes before the default volume is stored: 1000 * 7 / 10 = 700. No audio is
    // pumped in between, so the stream still stands at 700 with its slide to 600 * 7 / 10 = 420
    // waiting.
    EXPECT_EQ(Slot(a)->volume.load(), 700) << "started at the volume before the reset";
    EXPECT_EQ(Slot(a)->slideTarget.load(), 420);
    EXPECT_EQ(SettledVolume(a), 420) << "then 600 by the balance";
    EXPECT_EQ(SettledVolume(b), 180);
}

TEST_F(ConfigSettingsTest, ResetPlaysMutedEffectsAgainAndLevelsTheChannels) {
    Volume(kEffectGroup) = 500;
    Start("PlaySoundEffect 0, -1, 0, 0, 0, 4, 0, 0, 0, \"e1\"\nYield\n");
    RunNow();
    CarryOutConfigControl(kConfigPageSound, 8, kConfigStepByKeys);
    ASSERT_EQ(Slot(0), nullptr);
    ResetSettingsToDefaults(nullptr);
    ASSERT_NE(Slot(0), nullptr);
    // The same order as for music: the effect restarts at 500 * 4 / 10 = 200 and then slides to
    // 1000 * 4 / 10 = 400.
    EXPECT_EQ(Slot(0)->volume.load(), 200) << "level 4 of the old volume";
    EXPECT_EQ(SettledVolume(0), 400) << "then level 4 of 1000";
}

TEST_F(ConfigSettingsTest, ResetMakesTheSoundDeviceAgainOnlyWhenItMust) {
    struct Case {
        int32_t deactivePlay, inputLock;
        bool recreated;
        int32_t focus;
    };
    // The device is kept only when DeactivePlay is already 1 and the input is not locked. In the
    // other cases it is made again, with global focus exactly when there is no lock.
    const Case cases[] = {{1, 0, false, 1}, {0, 0, true, 1}, {1, 1, true, 0}, {0, 1, true, 0}};
    for (const Case& c : cases) {
        // Each case gets a new manager, so that neither the mark nor the focus of the case before
        // it can decide the result.
        DestroySoundManager(g_soundManager);
        g_soundManager = CreateSoundManagerOn(&mixer_, 1, false);
        g_soundManager->device.makeSource = MakeLevelSource;
        g_soundManager->bgmToggle[0] = 1;  // a mark a new manager does not have
        Value(kDeactivePlay) = c.deactivePlay;
        g_waitFlags.inputLock = c.inputLock;
        ResetSettingsToDefaults(nullptr);
        EXPECT_EQ(g_soundManager->bgmToggle[0] == 0, c.recreated) << c.deactivePlay << "/" << c.inputLock;
        EXPECT_EQ(g_soundManager->device.globalFocus, c.focus) << c.deactivePlay << "/" << c.inputLock;
        // The source factory must survive the change of device; otherwise sounds started later
        // would no longer come from the test's level sources.
        EXPECT_EQ(g_soundManager->device.makeSource, MakeLevelSource);
    }
}

}  // namespace
}  // namespace hs::testing
