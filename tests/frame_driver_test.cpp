// The frame driver: its step counts, composing only when the scene changed,
// and the return from a system screen running the game path in one frame.
#include "tests/scene_fixture.h"

#include "screens/screen_frame.h"
#include "script/frame_driver.h"

namespace hs::testing {
namespace {

constexpr Colour kBlue{0, 0, 255};
constexpr Colour kRed{255, 0, 0};

TEST(FrameSteps, FollowElapsedTime) {
    const struct {
        uint32_t elapsed;
        int32_t steps, capped;
    } rows[] = {{0, 1, 1}, {29, 1, 1}, {30, 2, 2}, {120, 8, 8}, {500, 33, 8}};
    for (const auto& r : rows) {
        const FrameSteps fs = ComputeFrameSteps(r.elapsed);
        EXPECT_EQ(fs.steps, r.steps) << r.elapsed;
        EXPECT_EQ(fs.cappedSteps, r.capped) << r.elapsed;
    }
}

class FrameDriverTest : public SceneTest {
protected:
    void LoadBlueBackground() {
        AddBackground("bgblue", {SolidFrame(800, 600, kBlue)});
        AddLayerPicture("pr", {SolidFrame(100, 100, kRed)}, FlatMask(100, 100, 255));
        Flush();
        ASSERT_TRUE(LoadBackground("bgblue", 0, 0, 0).ok());
        ASSERT_TRUE(LoadPictureLayer(0, "pr", 0, 0, 0, 0).ok());
    }
    // Runs a frame 15 ms on; true when the pages flipped.
    bool Frame() {
        clock_.Advance(15);
        const int32_t shown = g_transitionState.shownPage;
        UpdateAndComposeFrame(15, clock_.NowMs(), 0);
        return g_transitionState.shownPage != shown;
    }
};

TEST_F(FrameDriverTest, AStaticSceneIsComposedOnceInTenFrames) {
    LoadBlueBackground();
    Animation(0).dirty = 1;  // one change
    int flips = 0;
    for (int i = 0; i < 10; ++i) {
        flips += Frame();
        EXPECT_EQ(At(slot::kScreenImage, 400, 300), At(g_transitionState.shownPage, 400, 300));
    }
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(At(slot::kScreenImage, 400, 300), kBlue);
    EXPECT_EQ(At(slot::kScreenImage, 50, 50), kRed);
}

TEST_F(FrameDriverTest, ANewCelRebuildsOnlyItsOwnLayersZoom) {
    LoadBlueBackground();
    AddLayerPicture("pr2", {SolidFrame(100, 100, kRed)}, FlatMask(100, 100, 255));
    Flush();
    ASSERT_TRUE(LoadPictureLayer(1, "pr2", 0, 300, 0, 0).ok());
    ZoomPictureLayerNow(0, 2.0, 2.0, 0.0);
    ZoomPictureLayerNow(1, 2.0, 2.0, 0.0);
    Animation(1).dirty = 1;
    Frame();
    // A mark in each zoomed picture: a rebuilt one loses it.
    const uint32_t mark = 0x00FF00;
    for (int k : {0, 1}) {
        Surface* zoomed = SlotSurface(slot::kLayerZoomWork + k);
        ASSERT_NE(zoomed, nullptr);
        zoomed->SetPixel(0, 0, mark);
    }
    Animation(2).dirty = 1;  // picture layer 1's cel
    EXPECT_TRUE(Frame());
    EXPECT_EQ(SlotSurface(slot::kLayerZoomWork + 0)->GetPixel(0, 0), mark) << "picture layer 0 kept its zoom";
    EXPECT_NE(SlotSurface(slot::kLayerZoomWork + 1)->GetPixel(0, 0), mark) << "picture layer 1 was built again";
}

TEST_F(FrameDriverTest, ARunningTweenRecomposesEveryFrameUntilItEnds) {
    LoadBlueBackground();
    ASSERT_TRUE(SetLayerMove(1, 150, 0, 60, 0, 0, 0));
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, clock_.NowMs());
    int flips = 0;
    for (int i = 0; i < 8; ++i) flips += Frame();
    EXPECT_EQ(flips, 4);  // 15, 30, 45 and the end at 60
    EXPECT_EQ(At(slot::kScreenImage, 200, 50), kRed);
    EXPECT_EQ(At(slot::kScreenImage, 50, 50), kBlue);
}

TEST_F(FrameDriverTest, ReturningFromAScreenRunsTheGamePathInTheSameFrame) {
    LoadBlueBackground();
    ASSERT_TRUE(SetLayerMove(1, 100, 0, 1000, 0, 0, 0));
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, clock_.NowMs());
    clock_.Advance(500);
    PauseGameClock();
    clock_.Advance(5000);
    g_compositor.ScreenReturning = 1;
    const int32_t shown = g_transitionState.shownPage;
    UpdateAndComposeFrame(15, clock_.NowMs(), 0);
    EXPECT_EQ(g_compositor.ScreenReturning, 0);
    EXPECT_EQ(g_compositor.paused, 0);
    // Composed and flipped twice: once for the return, once by the tween that
    // went on where it stood (500 ms of 1000, the pause of 5000 ms left out).
    EXPECT_EQ(g_transitionState.shownPage, shown);
    EXPECT_EQ(PictureLayer(0).dstRect.left, 50);
    EXPECT_EQ(At(slot::kScreenImage, 60, 50), kRed);
    EXPECT_EQ(At(slot::kScreenImage, 40, 50), kBlue);
}

}  // namespace
}  // namespace hs::testing
