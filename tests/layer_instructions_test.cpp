// The layer and tween instructions run by the interpreter: their effects on
// the scene, their yields, and the script errors of operands out of range.
#include "tests/scene_script_fixture.h"

#include "host/cp932.h"
#include "platform/string_table.h"
#include "script/layer_instructions.h"

namespace hs::testing {
namespace {

// Runs short scripts through the interpreter and checks the scene state, message boxes and quit
// count they leave. The fixture first writes small archives of flat-coloured pictures, then a test
// starts a script with Start and carries it on with Run. Run gives 1 where a script yields and 0
// where an error stops it, so the checks after it see the state at that exact instruction. A
// second Run resumes after the yield, which is how effects on either side of it are told apart.
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kRed{255, 0, 0};

// Supplies one opaque background the size of the screen and one opaque red picture. The picture
// goes in Chip_p.arc because pictures are looked up in the archive of their first letter.
class LayerInstructionTest : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the archives would be written into a half-built fixture.
        if (HasFatalFailure()) return;
        WriteArc("CHIP.ARC", {{"bgblue.yip", Picture24({SolidFrame(800, 600, kBlue)})}});
        WriteArc("Chip_p.arc", {{"pr.yip", Picture24({SolidFrame(100, 100, kRed)})},
                                {"pr.msk", Mask8({FlatMask(100, 100, 255)})}});
    }
};

TEST_F(LayerInstructionTest, BuildTheSceneAndCommitATween) {
    // The load's fifth operand, 1, makes its x operand 10 a variable number while y stays literal,
    // so the picture lands at (120, 20).
    V(10) = 120;
    Start(
        "LoadBackgroundScript 0, 0, 0, 0, \"bgblue\"\n"
        "LoadPictureLayerScript 1, 10, 20, 0, 1, 0, \"pr\"\n"   // x from variable 10
        "SetPictureLayerAdditive 1, 1\n"
        "SetLayerMove 102, 8, 0, 500, 0, 0, 0\n"
        "SetLayerZoomTween 0, 200, 200, 0, 0, 1000, 0, 0, 0\n"
        "RunMoveAndZoomTween 1, 2, 0, 250\n"
        "SetLayerZoomAnchorMode 1\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    const LayerRecord& l = PictureLayer(1);
    EXPECT_EQ(l.dstRect.left, 120);
    EXPECT_EQ(l.dstRect.top, 20);
    EXPECT_EQ(l.additive, 1);
    EXPECT_EQ(l.moving, 1);
    // The move names layer 102: the hundred asks for the shake, and the remaining 2 is picture
    // layer 1, since the background counts as layer 0.
    EXPECT_EQ(l.shake, 1);
    EXPECT_EQ(Layer(0).zooming, 1);
    // Zoom operands are percentages, so 200 becomes a factor of 2.0.
    EXPECT_EQ(Layer(0).zoomToX, 2.0);
    EXPECT_EQ(g_sceneTweens.move.active, 1);
    EXPECT_EQ(g_sceneTweens.zoom.delay, 250u);
    EXPECT_EQ(g_sceneTweens.move.scriptMayRun, 1);
    EXPECT_EQ(g_sceneTweens.move.easing, 2);
    EXPECT_EQ(g_sceneLayers.anchors.layerZoomAnchorMode, 0);  // the commit yielded before it
}

TEST_F(LayerInstructionTest, OperandsOutOfRangeAreScriptErrors) {
    const char* scripts[] = {
        "SetPictureLayerVisible 6, 1\n",         "SetPictureLayerVisible -1, 1\n",
        "FilterLayer 7, 0, 1\n",                 "StartAnimationSequence 1, 100, 0\n",
        "StartAnimationSequence 7, 0, 0\n",      "SetAnimationFramePosition 1, 100, 0, 1, 1\n",
        "SetLayerMove 7, 1, 1, 100, 0, 0, 0\n",  "SetLayerDefaultTone 0, 21\n",
        "ShowSpriteOverlay 6, 0, 0, \"x\"\n",    "SwapPictureLayers 0, 6\n",
        "ZoomLayerNow 6, 100, 100, 0\n",         "SetLayerZoomTween 9, 100, 100, 0, 0, 100, 0, 0, 0\n",
    };
    for (const char* source : scripts) {
        // The scripts share one fixture, so the interpreter and the boxes are cleared for each;
        // the quit count keeps growing and is compared with its value beforehand.
        ResetInterpreter();
        boxes_.clear();
        const int quitsBefore = QuitCount();
        Start(source);
        EXPECT_EQ(Run(clock_.NowMs()), 0) << source;
        ASSERT_EQ(boxes_.size(), 1u) << source;
        EXPECT_EQ(boxes_[0].text, std::string(GetResourceText(kTextUnknownError)) + "\r\n") << source;
        EXPECT_EQ(QuitCount(), quitsBefore + 1) << source;
    }
    // A refused operand must be caught before anything is stored, so overlays and default tones
    // are still untouched after the whole table.
    for (const SpriteOverlay& o : g_sceneLayers.overlays) EXPECT_EQ(o.shown, 0);
    for (int32_t t : g_sceneLayers.defaultTone.tone) EXPECT_EQ(t, 0);
}

// The message names the file with its extension, though the script gives the bare name.
TEST_F(LayerInstructionTest, AMissingPictureTakesTheMissingFilePath) {
    Start("LoadPictureLayerScript 2, 0, 0, 0, 0, 0, \"nopic\"\n");
    EXPECT_EQ(Run(clock_.NowMs()), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(LastBoxText().find("nopic.yip"), std::string::npos);
    EXPECT_EQ(QuitCount(), 1);
    EXPECT_EQ(g_scriptState.pc, 0u);  // stays on the instruction
}

TEST_F(LayerInstructionTest, RefusedZoomAndFailedFilterShowTheirMessagesAndGoOn) {
    Start(
        "LoadBackgroundScript 0, 0, 0, 0, \"bgblue\"\n"
        "ZoomBackgroundNow 50, 200, 400, 300\n"
        "FilterLayer 1, 0, 1\n"  // picture layer 0 holds no picture
        "YieldFrame\n");
    // Reaching the yield proves that neither message stopped the script.
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(Cp932ToUtf8(boxes_[0].text), "BG面の縮小はできません。１倍に変更します\r\n");
    EXPECT_EQ(Cp932ToUtf8(boxes_[1].text), "[1]プレーンのフィルタ適用に失敗しました\r\n");
    EXPECT_EQ(Cp932ToUtf8(boxes_[1].caption), Cp932ToUtf8(GetResourceText(kTextScriptErrorCaption)));
    // 1.0 across (the refused factor), 2.0 down: a factor at 1.0 switches it off.
    EXPECT_EQ(Layer(0).zoomed, 0);
    // The 200 asked for downwards is dropped too, because the zoom is off as a whole.
    EXPECT_EQ(Layer(0).scaleY, 1.0);
    EXPECT_EQ(QuitCount(), 0);
}

// Switching off also puts the centre and target back to the middle of the 800 x 600 screen, (400,
// 300).
TEST_F(LayerInstructionTest, BackgroundZoomWithOneFactorAtAHundredIsOff) {
    Start(
        "LoadBackgroundScript 0, 0, 0, 0, \"bgblue\"\n"
        "ZoomBackgroundNow 150, 150, 300, 200\n"
        "YieldFrame\n"
        "ZoomBackgroundNow 150, 100, 300, 200\n"
        "YieldFrame\n"
        "ZoomBackgroundNow 200, 150, 300, 200\n"
        "ZoomBackgroundNow 100, 300, 300, 200\n"
        "YieldFrame\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    EXPECT_EQ(Layer(0).zoomed, 1);
    EXPECT_EQ(Layer(0).scaleX, 1.5);
    EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomCentre.x, 300);
    // The first pass goes from 150, 150 to 150, 100. The second turns the zoom on again with 200,
    // 150 and off with 100, 300 within one run, so the factor at a hundred is tried on both axes,
    // each time from a live zoom.
    for (int step = 0; step < 2; ++step) {
        EXPECT_EQ(Run(clock_.NowMs()), 1);
        EXPECT_EQ(Layer(0).zoomed, 0) << step;
        EXPECT_EQ(Layer(0).scaleX, 1.0) << step;
        EXPECT_EQ(Layer(0).scaleY, 1.0) << step;
        EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomCentre.x, 400) << step;
        EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomTarget.y, 300) << step;
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(LayerInstructionTest, AnimationInstructionsYieldWhenAsked) {
    // The picture holds two frames, so frame 1, which the script moves, is the small blue one.
    WriteArc("Chip_c.arc", {{"cel.yip", Picture24({SolidFrame(100, 100, kRed), SolidFrame(10, 10, kBlue)})},
                            {"cel.msk", Mask8({FlatMask(100, 100, 255)})},
                            {"cel.anm", AnmBytes("name cel\nsequence 3 loop\nstep 1 100\n")}});
    Start(
        "LoadLayerAnimationScript 2, 5, 6, 0, \"cel\"\n"
        "StartAnimationSequence 2, 3, 0\n"
        "SetAnimationFramePosition 2, 1, 1, 40, 50\n"
        "EndAnimationSequence 2, 3, 1\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);  // yields at the frame position
    EXPECT_EQ(Animation(2).states[3].running, 1);
    EXPECT_EQ(Animation(2).frames[1].x, 40);
    // The end instruction has not run yet: the third operand of the frame position, 1, made the
    // script yield before it.
    EXPECT_EQ(Animation(2).states[3].stopRequested, 0);
    EXPECT_EQ(Run(clock_.NowMs()), 1);  // the end with its wait
    EXPECT_EQ(Animation(2).states[3].waitedOn, 1);
}

}  // namespace
}  // namespace hs::testing
