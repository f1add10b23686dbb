// The return to the title through a running play-through: what it stops,
// fades and clears, what survives it, and a title that cannot be loaded.
#include "tests/sound_fixture.h"

#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/frame_tick.h"
#include "script/return_to_title.h"
#include "state/save_requests.h"
#include "script/script_file.h"
#include "state/wait_flags.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "text/message_window.h"

namespace hs::testing {
namespace {

// Puts music, pictures, variables and script records into a live state, calls ReturnToTitle on it,
// then compares the shared globals and the mixed sound with what should be left. The fixture packs
// the pictures, and PlayUntilTheMiddle runs a script that uses them before setting further records
// by hand, so that a later check for zero has something to clear. Both tests begin from that
// state, and the second deletes the title script first. Sound checks depend on order: the slots
// are read before more sound is pumped, because pumping moves the fade on.
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kRed{255, 0, 0};

class ReturnToTitleTest : public SoundScriptTest {
protected:
    void SetUp() override {
        SoundScriptTest::SetUp();
        // A fatal assertion leaves only the function it is in, so a failed base setup would
        // otherwise carry on into writing the archives.
        if (HasFatalFailure()) return;
        WriteArc("CHIP.ARC", {{"bgblue.yip", Picture24({SolidFrame(800, 600, kBlue)})}});
        WriteArc("Chip_p.arc", {{"pr.yip", Picture24({SolidFrame(100, 100, kRed)})},
                                {"pr.msk", Mask8({FlatMask(100, 100, 255)})}});
    }

    // A play-through in full swing: music, a looping effect, a voice, a
    // scene with a tween, variables of both kinds, a message, a choice menu
    // and a backlog entry, a wait and the script's save flags.
    void PlayUntilTheMiddle() {
        // The title is a loose file rather than an archive member, so the second test can take it
        // away by deleting title.ysc.
        WriteLoose("title", "Yield\n");
        Start("PlayMusic 0, 0, 7, -1, 0, \"m1\"\n"
              "PlaySoundEffect 4, -1, 0, 0, 0, 5, 0, 0, 0, \"e1\"\n"
              "PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_001\"\n"
              "LoadBackgroundScript 0, 0, 0, 0, \"bgblue\"\n"
              "LoadPictureLayerScript 1, 10, 20, 0, 0, 0, \"pr\"\n"
              "SetLayerMove 102, 8, 0, 500, 0, 0, 0\n"
              "SetVariable 1, v5, 0, 7\n"
              "SetVariable 1, v993, 0, 500\n"
              "SetVariable 1, v999, 0, 3\n"
              "SetVariable 1, v1500, 0, 9\n"
              "RunMoveAndZoomTween 1, 1, 0, 0\n"
              "Yield\n");
        ASSERT_EQ(RunNow(), 1);
        Pump(64);
        // These assertions keep the later checks from passing on nothing: slot 21 holds the music
        // and slot 4 the effect, and both must exist before their end can be tested.
        ASSERT_NE(Slot(21), nullptr);
        ASSERT_NE(Slot(4), nullptr);
        ASSERT_EQ(PictureLayer(1).visible, 1);
        ASSERT_TRUE(bool(PictureLayer(1).mask));
        // From here on the records are written directly, without script commands, using values
        // that differ from those expected after the return.
        g_callStack.depth = 1;
        g_messageRecord.messageActive = 1;
        g_messageRecord.waitingForClick = 1;
        g_messageRecord.skipMode = 1;
        g_messageRecord.sizePercent = 150;
        g_choiceMenu.open = 1;
        g_choiceMenu.count = 2;
        g_backlog.count = 1;
        g_backlog.writeIndex = 1;
        g_waitFlags.clickWait = 1;
        g_waitFlags.timerArmed = 1;
        g_frameTick.autoMode.autoOn = 1;
        g_saveRequests.autosaveRequested = 1;
        g_saveRequests.saveLock = 1;
        g_sceneLayers.defaultTone.tone[2] = 5;
        g_sceneLayers.anchors.layerZoomAnchorMode = 1;
        g_sceneLayers.anchors.layerZoomCentre = Point{10, 10};
    }
};

TEST_F(ReturnToTitleTest, WindsThePlayThroughDownAndStartsTheTitle) {
    PlayUntilTheMiddle();
    // An assertion that fails inside PlayUntilTheMiddle returns only from that helper, so the test
    // has to stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    // Proves the mix is audible now, which gives the silence checked at the end of the fade its
    // meaning.
    const int16_t heardBefore = Pump(32).first;
    ASSERT_NE(heardBefore, 0);

    EXPECT_EQ(ReturnToTitle(0), 1);

    EXPECT_STREQ(g_scriptState.name, "title");
    EXPECT_EQ(g_scriptState.pc, 0u);
    EXPECT_EQ(g_transitionState.kind, kTitleTransitionKind);
    EXPECT_EQ(g_transitionState.duration, kTitleTransitionMs);
    // The effect stops at once; the music fades over a second.
    EXPECT_EQ(Slot(4), nullptr);
    ASSERT_NE(Slot(21), nullptr);
    EXPECT_EQ(Slot(21)->fade.load(), -1);
    EXPECT_EQ(Slot(21)->fadeTime.load(), kTitleMusicFadeMs);
    // The script's record of the music is cleared at once, although slot 21 stays occupied and
    // sounds until the fade is over.
    EXPECT_EQ(g_scriptSound.music.playing, 0);
    EXPECT_NE(Pump(480).first, 0) << "half way through the fade the music still sounds";
    // Together with the 480 before it this makes 1120 ms, past the end of the one-second fade.
    Pump(640);
    EXPECT_EQ(Pump(32).first, 0) << "a second after the return the music is gone";

    // The scene and its records.
    EXPECT_EQ(Layer(0).visible, 0);
    for (int k = 0; k < kPictureLayerCount; ++k) {
        EXPECT_EQ(PictureLayer(k).visible, 0) << k;
        EXPECT_STREQ(PictureLayer(k).name, "") << k;
        EXPECT_FALSE(bool(PictureLayer(k).mask)) << k;
        EXPECT_EQ(PictureLayer(k).moving, 0) << k;
    }
    EXPECT_EQ(g_sceneTweens.move.active, 0);
    EXPECT_EQ(g_sceneLayers.defaultTone.tone[2], 0);
    EXPECT_EQ(g_sceneLayers.anchors.layerZoomAnchorMode, 0);
    // The zoom centre goes back to the middle of the 800 by 600 screen, not to zero: from 10, 10
    // to 400, 300.
    EXPECT_EQ(g_sceneLayers.anchors.layerZoomCentre.x, 400);
    EXPECT_EQ(g_sceneLayers.anchors.layerZoomCentre.y, 300);

    // The play-through's records.
    EXPECT_EQ(g_callStack.depth, 0u);
    EXPECT_EQ(g_messageState.messageActive, 0);
    EXPECT_EQ(g_messageState.waitingForClick, 0);
    EXPECT_EQ(g_messageState.skipMode, 0);
    // The neutral size is 100 percent, so this field is reset from 150 to 100 rather than zeroed.
    EXPECT_EQ(g_messageState.sizePercent, 100);
    EXPECT_EQ(g_choiceMenu.open, 0);
    EXPECT_EQ(g_choiceMenu.count, 0);
    EXPECT_EQ(g_backlog.count, 0);
    EXPECT_EQ(g_backlog.writeIndex, 0);
    EXPECT_EQ(g_waitFlags.clickWait, 0);
    EXPECT_EQ(g_waitFlags.timerArmed, 0);
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 0);
    EXPECT_EQ(g_saveRequests.autosaveRequested, 0);
    EXPECT_EQ(g_saveRequests.saveLock, 0);
    EXPECT_EQ(g_messageWindow.shown, 0);

    // The variables survive, all but the timed reveal and the colour effect.
    EXPECT_EQ(V(5), 7);
    EXPECT_EQ(V(1500), 9);
    EXPECT_EQ(V(993), 0);
    EXPECT_EQ(V(999), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ReturnToTitleTest, WithoutATitleThePlayThroughIsStillWoundDown) {
    PlayUntilTheMiddle();
    ASSERT_FALSE(HasFatalFailure());
    // remove returns true only if the file was there, so the failure below comes from its absence
    // and not from a title that was never written.
    ASSERT_TRUE(std::filesystem::remove(Path("title.ysc")));

    // The result tells whether the title was started; 0 does not mean that nothing changed, as the
    // checks below show.
    EXPECT_EQ(ReturnToTitle(1), 0);

    EXPECT_STREQ(g_scriptState.name, "T") << "the running script stays where it was";
    EXPECT_NE(g_transitionState.kind, kTitleTransitionKind);
    EXPECT_EQ(Slot(4), nullptr);
    EXPECT_EQ(g_scriptSound.music.playing, 0);
    EXPECT_EQ(g_backlog.count, 0);
    EXPECT_EQ(g_choiceMenu.open, 0);
    EXPECT_STREQ(PictureLayer(1).name, "");
    EXPECT_FALSE(bool(PictureLayer(1).mask));
    EXPECT_EQ(V(993), 0);
}

}  // namespace
}  // namespace hs::testing
