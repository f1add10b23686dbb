// The effect, flash, overlay-picture and crosshair instructions run by the
// interpreter: what they start, when they yield and hold the script, what
// skipping does to them, and the script errors of operands out of range.
#include "tests/scene_script_fixture.h"

#include "platform/settings.h"
#include "platform/string_table.h"
#include "scene/frame_overlays.h"
#include "scene/screen_effects.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

// Checks script instructions by their marks on global state. Each test hands a short script to
// Start, then calls Run, which returns 1 when the script reaches a yield or is held, and 0 on a
// script error. Between passes the test reads g_screenEffects, g_frameOverlays, g_settings and the
// script variables. Nothing here moves an effect forward but a direct call of UpdateScreenEffect,
// so a test decides how far an effect has got when the script resumes. The fixture resets the
// shared globals before and after each test.
constexpr Colour kRed{255, 0, 0};

class EffectInstructionTest : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this check keeps
        // the rest from running on a half-built fixture.
        if (HasFatalFailure()) return;
        g_screenEffects.Reset();
        g_frameOverlays.Reset();
        // With the effect skip on, counted effects and flashes would not start, so tests that need
        // it turn it on themselves.
        g_settings.values[kEffectSkip] = 0;
        // Scripts name the overlay "ovl" without an extension; the picture and its mask are
        // separate entries of the same size, and 255 makes the mask opaque throughout.
        WriteArc("CHIP.ARC", {{"ovl.yip", Picture24({SolidFrame(40, 30, kRed)})},
                              {"ovl.msk", Mask8({FlatMask(40, 30, 255)})}});
    }
    void TearDown() override {
        ReleaseOverlayPicture();
        ReleaseFrameOverlay();
        g_screenEffects.Reset();
        g_frameOverlays.Reset();
        g_settings.values[kEffectSkip] = 0;
        SceneScriptTest::TearDown();
    }
    ScreenEffectState& effect() { return g_screenEffects.effect; }
    // The effect run to its end, one frame at a time.
    void RunEffectOut() {
        // The cap keeps an effect that never ends from hanging the test; the loop then just stops,
        // and the caller's next checks must notice.
        for (int i = 0; i < 10000 && IsScreenEffectRunning(); ++i) UpdateScreenEffect(8);
    }
};

TEST_F(EffectInstructionTest, ACountedEffectYieldsAndHoldsTheScriptUntilItEnds) {
    // v5 is the marker: it stays 0 until the script gets past the effect instruction.
    Start("StartScreenEffect 4, 1, 0, 0, 0, 0, 0\n"
          "SetVariable 1, v5, 0, 1\n"
          "Yield\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(effect().type, 4);
    EXPECT_EQ(V(5), 0) << "it yielded";
    // No update came between the two passes, so the effect is still running and the script stays
    // where it was.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(5), 0) << "held while the count runs";
    RunEffectOut();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(5), 1);
}

TEST_F(EffectInstructionTest, WithoutWaitingOrEndlessTheScriptGoesOn) {
    Start("StartScreenEffect 2, 2, 16, 0, 1, 0, 0\n"  // noWait
          "SetVariable 1, v5, 0, 1\n"
          "Yield\n"
          "StartScreenEffect 4, -1, 0, 0, 0, 0, 0\n"  // endless
          "SetVariable 1, v6, 0, 1\n"
          "Yield\n"
          "Yield\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(5), 1);
    EXPECT_EQ(effect().type, 2);
    EXPECT_TRUE(ScreenEffectRepeating());
    // The script is now stopped at its first Yield; ending the counted effect here means the
    // endless one starts with nothing else running.
    RunEffectOut();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(6), 1);
    EXPECT_EQ(effect().type, 4);
    EXPECT_EQ(effect().repeat, -1);
    EXPECT_EQ(Run(), 1) << "an endless effect does not hold the script";

    // A single jitter waits for its frame.
    Start("StartScreenEffect 5, -2, 0, 0, 0, 0, 0\nSetVariable 1, v7, 0, 1\nYield\n");
    // A repeat of -2 yields once, but the next pass goes on without any UpdateScreenEffect in
    // between, unlike a counted effect.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(7), 0);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(7), 1);
}

TEST_F(EffectInstructionTest, WhileHurriedOnlyEndlessEffectsStartAndAnyOtherStopsWhatRuns) {
    // Sets the window away from its base of 378, so that finding 378 later proves it was put back.
    g_settings.MsgPos[1] = 123;
    MsgPosBase[1] = 378;
    // All of this runs in one pass: type 7 starts, the counted type 2 only stops it, v5 is set,
    // then type 3 starts.
    Start("StartScreenEffect 7, -1, 0, 0, 0, 0, 0\n"
          "StartScreenEffect 2, 3, 40, 0, 0, 0, 0\n"
          "SetVariable 1, v5, 0, 1\n"
          "StartScreenEffect 3, -1, 40, 0, 0, 0, 0\n"
          "Yield\n");
    g_messageRecord.skipMode = 1;
    g_messageRecord.clearRequest = 0;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(5), 1) << "the counted effect neither started nor yielded";
    EXPECT_EQ(effect().type, 3) << "the endless one started after it";
    EXPECT_EQ(g_settings.MsgPos[1], 378);
    EXPECT_EQ(g_messageState.clearRequest, 1);

    // The effect skip hurries too, unless the input lock is on.
    g_messageRecord.skipMode = 0;
    g_settings.values[kEffectSkip] = 1;
    Start("StartScreenEffect 4, 2, 0, 0, 0, 0, 0\nYield\n");
    EXPECT_EQ(Run(), 1);
    // Type 0 means that no effect is running.
    EXPECT_EQ(effect().type, 0);
    g_waitFlags.inputLock = 1;
    Start("StartScreenEffect 4, 2, 0, 0, 0, 0, 0\nYield\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(effect().type, 4);
    // The fixture's own TearDown does not touch g_waitFlags, so the test clears the lock itself.
    g_waitFlags.inputLock = 0;
}

TEST_F(EffectInstructionTest, EndScreenEffectStopsItAndPutsTheWindowBack) {
    MsgPosBase[1] = 378;
    Start("StartScreenEffect 7, -1, 0, 0, 0, 0, 0\nYield\nEndScreenEffect\nYield\n");
    EXPECT_EQ(Run(), 1);
    UpdateScreenEffect(1);
    EXPECT_NE(g_settings.MsgPos[1], 378 + 16) << "shaken";
    g_messageRecord.clearRequest = 0;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(effect().type, 0);
    EXPECT_EQ(g_settings.MsgPos[1], 378);
    EXPECT_EQ(g_messageState.clearRequest, 1);
}

TEST_F(EffectInstructionTest, FlashesStartUpdateAndEndAndTheEffectSkipKeepsThemOff) {
    // The period is in tenths of a second, so 10 gives a counter of 1000 ms and the later 5 gives
    // 500. The colour is decimal: 16711680 is 0xFF0000.
    Start("StartFlash 10, 200, 1, 16711680\nYield\n"
          "UpdateFlash 5, 100, 0, 255\nYield\n"
          "EndFlash\nYield\n");
    EXPECT_EQ(Run(), 1);
    const ScreenFlash& f = g_screenEffects.flash;
    EXPECT_EQ(f.active, 1);
    EXPECT_EQ(f.additive, 1);
    EXPECT_EQ(f.peakAlpha, 200);
    EXPECT_EQ(f.colour, 0xFF0000u);
    EXPECT_EQ(g_screenEffects.flashCounter.duration, 1000u);
    // Loops of -1 keep the flash repeating until EndFlash.
    EXPECT_EQ(g_screenEffects.flashCounter.loops, -1);
    EXPECT_EQ(g_screenEffects.flashCounter.running, 1);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(f.periodTenths, 5);
    EXPECT_EQ(f.additive, 0);
    EXPECT_EQ(g_screenEffects.flashCounter.duration, 500u);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(f.active, 0);
    EXPECT_EQ(g_screenEffects.flashCounter.running, 0);

    g_settings.values[kEffectSkip] = 1;
    Start("StartFlash 10, 200, 0, 255\nYield\nStartFlash 10, 200, 0, 255\nYield\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(f.active, 0);
    // The effect skip is still on; the input lock alone lets the second StartFlash through.
    g_waitFlags.inputLock = 1;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(f.active, 1);
    g_waitFlags.inputLock = 0;
}

TEST_F(EffectInstructionTest, TheOverlayPictureShowsAtVariablePlacesGlidesAndGoes) {
    V(10) = 50;
    V(11) = 60;
    // ShowOverlayPictureScript takes the numbers of variables, so 10 and 11 mean x = 50 and y =
    // 60, while MoveOverlayPicture takes its target as plain values.
    Start("ShowOverlayPictureScript 3, 10, 11, \"ovl\"\n"
          "MoveOverlayPicture 300, -20, 1000\n"
          "Yield\n"
          "HideOverlayPictureScript\n"
          "Yield\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    const OverlayPicture& o = g_screenEffects.overlay;
    EXPECT_EQ(o.shown, 1);
    EXPECT_EQ(o.x, 50);
    EXPECT_EQ(o.y, 60);
    EXPECT_EQ(o.moving, 1);
    EXPECT_EQ(o.toY, -20);
    EXPECT_EQ(o.moveStart, clock_.NowMs());
    // The hide takes effect although the glide of 1000 ms has not finished.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(o.shown, 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(EffectInstructionTest, AMissingOverlayPictureIsToldAndTheScriptGoesOn) {
    Start("ShowOverlayPictureScript 0, 0, 0, \"nope\"\nSetVariable 1, v5, 0, 1\nYield\n");
    EXPECT_EQ(Run(), 1);
    // One message box and no quit: a missing picture is reported, but it is not a script error.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(LastBoxText().find("nope.yip"), std::string::npos);
    EXPECT_EQ(QuitCount(), 0);
    EXPECT_EQ(V(5), 1);
    EXPECT_EQ(g_screenEffects.overlay.shown, 0);
}

TEST_F(EffectInstructionTest, CrosshairsShowGlideAndHide) {
    Start("ShowCrosshair 2, 100, 200\n"
          "MoveCrosshairRing 2, 300, 250\n"
          "MoveCrosshairScript 5, 10, 20\n"
          "Yield\n"
          "HideCrosshair 2\n"
          "Yield\n");
    EXPECT_EQ(Run(), 1);
    const Crosshair& c = g_frameOverlays.crosshairs.items[2];
    EXPECT_EQ(c.enabled, 1);
    EXPECT_EQ(c.ringOn, 1);
    EXPECT_EQ(c.fromX, 100);
    // x holds the destination as soon as the glide starts, and fromX keeps the starting point.
    EXPECT_EQ(c.x, 300);
    EXPECT_EQ(c.moveCounter.duration, 200u);
    EXPECT_EQ(g_frameOverlays.crosshairs.items[5].enabled, 0) << "a glide does not show it";
    EXPECT_EQ(g_frameOverlays.crosshairs.items[5].x, 10);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(c.enabled, 0);
    EXPECT_EQ(c.ringOn, 0);
}

TEST_F(EffectInstructionTest, CrosshairsOutsideTheSixAreScriptErrors) {
    // Valid indexes are 0 to 5, so 6 and -1 lie just outside either end and 100 far beyond.
    for (const char* source : {"ShowCrosshair 6, 0, 0\n", "MoveCrosshairScript -1, 0, 0\n",
                               "MoveCrosshairRing 100, 0, 0\n", "HideCrosshair 6\n"}) {
        ResetInterpreter();
        boxes_.clear();
        // The quit count runs on from case to case, so each is measured against its own start.
        const int quitsBefore = QuitCount();
        Start(source);
        EXPECT_EQ(Run(), 0) << source;
        ASSERT_EQ(boxes_.size(), 1u) << source;
        EXPECT_EQ(boxes_[0].text, std::string(GetResourceText(kTextUnknownError)) + "\r\n") << source;
        EXPECT_EQ(QuitCount(), quitsBefore + 1) << source;
    }
}

TEST_F(EffectInstructionTest, ChangingVariable991ChoosesTheFrameOverlay) {
    Start("SetVariable 1, v991, 0, 1\nYield\nSetVariable 1, v991, 0, 1\nYield\nSetVariable 1, v991, 0, 9\nYield\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(g_frameOverlays.overlay.current, kFrameOverlayLetterbox);
    EXPECT_EQ(g_frameOverlays.overlay.fading, 1);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(g_frameOverlays.overlay.fading, 1) << "the same value is no change";
    EXPECT_EQ(Run(), 1);
    // The 9 is accepted without a script error, as Run still returned 1.
    EXPECT_EQ(g_frameOverlays.overlay.current, kFrameOverlayNone) << "a value outside the kinds is none";
}

}  // namespace
}  // namespace hs::testing
