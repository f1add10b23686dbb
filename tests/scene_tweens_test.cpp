// Layer tweens: moves, shakes, zooms, hurrying, finishing on a click, the
// picture view and the pause shift of every scene timer.
#include "tests/scene_fixture.h"

#include <limits>

#include "script/frame_tick.h"
#include "state/wait_flags.h"

namespace hs::testing {
namespace {

// Drives the layer tween code with hand-picked times and compares rectangles, flags and fill
// colours with numbers worked out beforehand. A test usually registers a move or zoom on a layer,
// commits the group with a start time, then calls the update with later times. The layers, the
// tween groups in g_sceneTweens and the picture view are globals, so the fixture sets them up
// before each test. Later tests check the timer shift around a pause and which picture view
// records a save may bring back.
constexpr Colour kRed{255, 0, 0};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};

// Gives the picture layers the same 100 by 100 square at the origin, so the left and top a test
// expects equal the distance moved.
class TweenTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the loop would run on a scene that was not built.
        if (HasFatalFailure()) return;
        for (int k = 0; k < kPictureLayerCount; ++k) {
            PictureLayer(k).srcRect = Rect{0, 0, 100, 100};
            PictureLayer(k).dstRect = Rect{0, 0, 100, 100};
            PictureLayer(k).visible = 1;
        }
    }
    // The fake clock stands still until a test advances it, so repeated calls within a test give
    // the same time and now() + 500 is exactly 500 ms after a start taken from now().
    uint32_t now() { return clock_.NowMs(); }
};

TEST_F(TweenTest, MoveFollowsItsDelaysAndEasingAndEndsExactly) {
    LayerRecord& l = PictureLayer(0);
    l.visible = 0;  // shown when the common delay passes
    // Code 1 addresses PictureLayer(0), and code 0 is Layer(0). The move is 100 right and 40 up
    // over 200 ms, after a delay of its own of 50 ms that runs on top of the common delay given at
    // the commit.
    ASSERT_TRUE(SetLayerMove(1, 100, -40, 200, 0, 0, 50));
    const uint32_t t0 = now();
    CommitLayerTweens(kTweenMove, 100, 0, 1, 0, false, t0);
    EXPECT_EQ(UpdateLayerTweens(t0 + 99), 0);
    EXPECT_EQ(l.visible, 0);
    EXPECT_EQ(UpdateLayerTweens(t0 + 120), 1);
    EXPECT_EQ(l.visible, 1);
    EXPECT_EQ(l.dstRect.left, 0);  // its own delay of 50 has not passed
    UpdateLayerTweens(t0 + 250);   // 150 after the delay: p 0.5, eased out 0.75
    EXPECT_EQ(l.dstRect.left, 75);
    EXPECT_EQ(l.dstRect.top, -30);
    EXPECT_EQ(g_sceneTweens.move.active, 1);
    // The move ends at 100 + 50 + 200 = 350 ms. An update after that must land on the exact target
    // instead of running past it, and it clears both the layer's flag and the group's.
    UpdateLayerTweens(t0 + 400);
    EXPECT_EQ(l.dstRect.left, 100);
    EXPECT_EQ(l.dstRect.right, 200);
    EXPECT_EQ(l.dstRect.top, -40);
    EXPECT_EQ(l.moving, 0);
    EXPECT_EQ(g_sceneTweens.move.active, 0);
}

TEST_F(TweenTest, DurationZeroNeverMovesAndUnknownCodesStoreNothing) {
    // A duration of zero is accepted, as the true result shows, but the layer does not become a
    // participant. The codes below are refused outright.
    ASSERT_TRUE(SetLayerMove(2, 10, 10, 0, 1, 100, 0));
    EXPECT_EQ(PictureLayer(1).moving, 0);
    EXPECT_FALSE(SetLayerMove(7, 10, 10, 100, 0, 0, 0));
    EXPECT_FALSE(SetLayerMove(100, 10, 10, 100, 0, 0, 0));
    EXPECT_FALSE(SetLayerMove(-1, 10, 10, 100, 0, 0, 0));
    for (const LayerRecord& l : g_sceneLayers.layers) EXPECT_EQ(l.moving, 0);
}

TEST_F(TweenTest, ShakeStaysWithinItsAmplitudeAndReturnsHome) {
    // Code 103 shakes PictureLayer(2) instead of moving it. An amplitude of 10 is the whole width
    // of the swing, so the left edge stays between -5 and 5.
    ASSERT_TRUE(SetLayerMove(103, 10, -1, 1000, 0, 0, 0));  // a negative amplitude is taken by its size
    const uint32_t t0 = now();
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, t0);
    LayerRecord& l = PictureLayer(2);
    // Steps of 37 ms sample the shake at uneven points, the last at 963 ms, so the end at 1000 ms
    // is tested apart. The positions are checked as ranges, not as exact values.
    for (uint32_t t = 1; t < 1000; t += 37) {
        UpdateLayerTweens(t0 + t);
        EXPECT_GE(l.dstRect.left, -5);
        EXPECT_LE(l.dstRect.left, 5);
        EXPECT_EQ(l.dstRect.right - l.dstRect.left, 100);
        EXPECT_GE(l.dstRect.top, 0);
        EXPECT_LE(l.dstRect.top, 1);
    }
    UpdateLayerTweens(t0 + 1000);
    EXPECT_EQ(l.dstRect.left, 0);
    EXPECT_EQ(l.dstRect.top, 0);
}

TEST_F(TweenTest, FadeOutsHideTheLayerAndForgetItsPicture) {
    std::strcpy(PictureLayer(0).name, "gone");
    // A fade of -2 leaves the layer with a white fill and -1 with a fill of 0. Both moves have no
    // distance, so only the fade's ending changes the layers.
    ASSERT_TRUE(SetLayerMove(1, 0, 0, 100, -2, 100, 0));
    ASSERT_TRUE(SetLayerMove(0, 0, 0, 100, -1, 100, 0));
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, now());
    UpdateLayerTweens(now() + 100);
    EXPECT_EQ(PictureLayer(0).visible, 0);
    EXPECT_EQ(PictureLayer(0).fillColour, kFillWhite);
    EXPECT_EQ(PictureLayer(0).name[0], '\0');
    EXPECT_EQ(Layer(0).visible, 0);
    EXPECT_EQ(Layer(0).fillColour, 0u);
}

TEST_F(TweenTest, HurryModesShortenOrEndTheTween) {
    ASSERT_TRUE(SetLayerMove(1, 90, 0, 900, 1, 600, 270));
    CommitLayerTweens(kTweenMove, 810, 0, 0, 0, false, now());
    // Mode 0 cuts the remaining times to a third on each call. Two calls divide by nine: 810
    // becomes 90, 270 becomes 30 and 900 becomes 100.
    HurryLayerTweens(0, kTweenMove);
    HurryLayerTweens(0, kTweenMove);
    EXPECT_EQ(g_sceneTweens.move.delay, 90u);
    EXPECT_EQ(PictureLayer(0).moveDelay, 30u);
    EXPECT_EQ(PictureLayer(0).moveDuration, 100u);
    EXPECT_EQ(PictureLayer(0).fadeDuration, 600u);  // fades keep their time

    PictureLayer(1).visible = 0;
    ASSERT_TRUE(SetLayerMove(2, 0, 50, 5000, 0, 0, 0));  // waits hidden for the delayed show
    const uint32_t t0 = now();
    // PictureLayer(0) is still moving from the first commit, so it takes part in this one too.
    // Mode 2 drops the common delay of 3000 and puts the visible layer at its target of 90, while
    // the hidden layer leaves the tween without being shown or moved.
    CommitLayerTweens(kTweenMove, 3000, 0, 0, 2, true, t0);  // hurried: mode 2 at once
    EXPECT_EQ(PictureLayer(1).moving, 0);
    EXPECT_EQ(g_sceneTweens.move.delayPending, 0);
    UpdateLayerTweens(t0 + 100);
    EXPECT_EQ(g_sceneTweens.move.active, 0);
    EXPECT_EQ(PictureLayer(0).dstRect.left, 90);
    EXPECT_EQ(PictureLayer(1).visible, 0);
    EXPECT_EQ(PictureLayer(1).dstRect.top, 0);
}

TEST_F(TweenTest, AClickPutsFinishableTweensAtTheirEnd) {
    ASSERT_TRUE(SetLayerMove(1, 40, 0, 5000, 0, 0, 0));
    const uint32_t t0 = now();
    // The 1 after the delay lets the script run during the tween. That is why a click with a
    // message up, passed as 1 below, is not used to finish it.
    CommitLayerTweens(kTweenMove, 0, 1, 0, 0, false, t0);
    EXPECT_FALSE(FinishTweensOnClick(1));  // the script runs on and a message is up
    EXPECT_TRUE(TweenLetsScriptRun());
    EXPECT_FALSE(TweenHoldsScript());
    EXPECT_TRUE(FinishTweensOnClick(0));
    // Only 15 of 5000 ms have passed, which would move the layer by less than one pixel. Standing
    // at 40 therefore proves that the click ended the tween.
    UpdateLayerTweens(t0 + 15);
    EXPECT_EQ(PictureLayer(0).dstRect.left, 40);
    EXPECT_EQ(g_sceneTweens.move.active, 0);
}

TEST_F(TweenTest, ZoomTurnsAndSwitchesOffAtAWholeTurn) {
    LayerRecord& l = PictureLayer(0);
    l.dstRect = Rect{300, 200, 400, 300};
    // The scale stays at 1.0 while the angle runs to 360 in 1000 ms, so a quarter of the time
    // gives 90 degrees.
    SetLayerZoom(1, 1.0, 1.0, 1, 360.0, 1000, 0, 0, 0);
    const uint32_t t0 = now();
    CommitLayerTweens(kTweenZoom, 0, 0, 0, 0, false, t0);
    UpdateLayerZooms(t0 + 250);
    EXPECT_DOUBLE_EQ(l.angle, 90.0);
    EXPECT_EQ(l.zoomed, 1);
    EXPECT_EQ(l.rebuild, 1);
    UpdateLayerZooms(t0 + 1000);
    EXPECT_DOUBLE_EQ(l.angle, 360.0);
    // A whole turn at scale 1 looks the same as no zoom, so the layer goes back to plain drawing.
    // The background test below ends at scale 2 and keeps zoomed set.
    EXPECT_EQ(l.zoomed, 0);
    EXPECT_EQ(l.zooming, 0);
    EXPECT_EQ(g_sceneTweens.zoom.active, 0);
}

TEST_F(TweenTest, BackgroundZoomCentreGlidesToItsTarget) {
    ASSERT_EQ(CreateSlotSurface(slot::kBackgroundPicture, 1600, 1200), 1);
    LayerRecord& bg = Layer(0);
    // The view's centre starts at x 400, the middle of this rectangle, and has to reach the
    // target's 200.
    bg.srcRect = Rect{0, 0, 800, 600};
    g_sceneLayers.anchors.backgroundZoomTarget = Point{200, 100};
    SetLayerZoom(0, 2.0, 2.0, 0, 0, 1000, 0, 0, 0);
    const uint32_t t0 = now();
    CommitLayerTweens(kTweenZoom, 0, 0, 0, 0, false, t0);
    UpdateLayerZooms(t0 + 500);
    EXPECT_DOUBLE_EQ(bg.scaleX, 1.5);
    // Moves by p * (target - from) * toScale / scale: 0.5 * -200 * 2 / 1.5.
    EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomCentre.x, int32_t(400 + 0.5 * -200 * 2.0 / 1.5));
    UpdateLayerZooms(t0 + 1000);
    EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomCentre.x, 200);
    EXPECT_EQ(bg.zoomed, 1);
    EXPECT_EQ(bg.zoomSrcRect.left, 0);  // 200 - 200, kept inside
}

TEST_F(TweenTest, CommitPreparesTheFadeSource) {
    struct Row {
        uint32_t bits;
        int32_t moveFade, zoomFade;
        Colour expected;
    };
    // A commit reads the fade of the kind it starts, and when both kinds start the zoom's fade
    // decides: -2 for the move with -1 for the zoom gives black. A fade of 0 still fills the slot,
    // black in the move row and white in the zoom row.
    const Row rows[] = {
        {kTweenMove, -2, 0, kWhite}, {kTweenMove, -1, 0, kBlack}, {kTweenMove, 0, -2, kBlack},
        {kTweenZoom, 0, -1, kBlack}, {kTweenZoom, 0, -2, kWhite}, {kTweenZoom, -1, 0, kWhite},
        {kTweenMove | kTweenZoom, -2, -1, kBlack}, {kTweenMove | kTweenZoom, -2, -2, kWhite},
        {kTweenMove, 1, 0, kRed},  // a fade in starts from the shown page
    };
    Fill(g_transitionState.shownPage, kRed);
    for (const Row& r : rows) {
        Layer(0).moveFade = r.moveFade;
        Layer(0).zoomFade = r.zoomFade;
        // No row expects this colour, so a commit that left the slot untouched would fail instead
        // of passing on the result of the row before.
        Fill(slot::kFadeSource, Colour{1, 2, 3});
        CommitLayerTweens(r.bits, 0, 0, 0, 0, false, now());
        EXPECT_EQ(At(slot::kFadeSource, 5, 5), r.expected) << r.bits << " " << r.moveFade << " " << r.zoomFade;
    }
    PictureLayer(0).changed = 1;
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, now());
    EXPECT_EQ(PictureLayer(0).changed, 0);
}

TEST_F(TweenTest, TextTriggerStartsWaitingParticipants) {
    g_scriptVariables.values[kVarTweenEasing] = 2;
    g_scriptVariables.values[kVarTweenMode] = 0;
    // The move is registered but not committed. It waits until the text trigger starts it with the
    // easing and hurry mode held in the script variables.
    ASSERT_TRUE(SetLayerMove(1, 30, 0, 300, 0, 0, 0));
    StartTweensOnTextTrigger(now());
    EXPECT_EQ(g_sceneTweens.move.active, 1);
    EXPECT_EQ(g_sceneTweens.move.easing, 2);
    EXPECT_EQ(g_sceneTweens.move.scriptMayRun, 1);
    EXPECT_EQ(PictureLayer(0).moveDuration, 100u);  // hurry mode 0: a third
    EXPECT_EQ(g_sceneTweens.zoom.active, 0);
}

TEST_F(TweenTest, PictureViewGlidesAndHidesAfterAFadeOut) {
    PictureView& v = g_sceneTweens.view;
    v.shown = 1;
    v.srcRect = Rect{0, 0, 50, 40};
    v.dstRect = Rect{0, 0, 50, 40};
    v.dstMoving = 1;
    v.dstStartX = 100;
    v.dstStartY = 0;
    v.dstDx = 200;
    v.dstDuration = 1000;
    // Source and destination glide on separate timers. At 500 ms the destination is half way, 100
    // + 0.5 * 200 = 200, while the source finished its 100 ms long before and rests at 10.
    v.dstStart = now();
    v.fadeDirection = -1;
    v.srcMoving = 1;
    v.srcDx = 10;
    v.srcDuration = 100;
    v.srcStart = now();
    UpdatePictureView(now() + 500);
    EXPECT_EQ(v.dstRect.left, 200);
    EXPECT_EQ(v.dstRect.right, 250);
    EXPECT_EQ(v.srcRect.left, 10);
    EXPECT_EQ(v.srcMoving, 0);
    EXPECT_TRUE(PictureViewMoving());
    UpdatePictureView(now() + 1000);
    EXPECT_EQ(v.dstRect.left, 300);
    // The negative fade direction makes the view hide itself once its glide is over.
    EXPECT_EQ(v.shown, 0);
}

// Each timer gets a different start value, so a shift applied to the wrong one shows in the
// numbers.
TEST_F(TweenTest, PauseShiftMovesEveryRunningTimerAndNothingIdle) {
    g_waitFlags.Reset();
    g_waitFlags.timerArmed = 1;
    g_waitFlags.timerStart = 1000;
    g_waitFlags.timerEnd = 1500;
    g_sceneTweens.move.active = 1;
    g_sceneTweens.move.start = 2000;
    g_sceneTweens.zoom.active = 0;
    g_sceneTweens.zoom.start = 3000;
    g_sceneTweens.view.dstMoving = 1;
    g_sceneTweens.view.dstStart = 4000;
    // srcMoving is not set, so this start must stay as it is even though the other half of the
    // same view is shifted.
    g_sceneTweens.view.srcStart = 4100;
    g_frameTick.autoMode.autoTimerRunning = 1;
    g_frameTick.autoMode.autoStart = 5000;
    Layer(3).visible = 1;
    Animation(3).states[2].running = 1;
    Animation(3).states[2].startTime = 6000;
    Layer(4).visible = 0;
    Animation(4).states[0].running = 1;
    Animation(4).states[0].startTime = 7000;
    // The two arguments add up to the shift, 900 + 100 = 1000 ms, which each running timer gains.
    ShiftSceneTimers(900, 100);
    EXPECT_EQ(g_waitFlags.timerStart, 2000u);
    EXPECT_EQ(g_waitFlags.timerEnd, 2500u);
    EXPECT_EQ(g_sceneTweens.move.start, 3000u);
    EXPECT_EQ(g_sceneTweens.zoom.start, 3000u);
    EXPECT_EQ(g_sceneTweens.view.dstStart, 5000u);
    EXPECT_EQ(g_sceneTweens.view.srcStart, 4100u);
    EXPECT_EQ(g_frameTick.autoMode.autoStart, 6000u);
    EXPECT_EQ(Animation(3).states[2].startTime, 7000u);
    EXPECT_EQ(Animation(4).states[0].startTime, 7000u);  // hidden layers are not shifted
    // The wait flags and the auto mode are globals outside the tween records, so they are put back
    // here to keep a later test from starting with an armed timer.
    g_waitFlags.Reset();
    g_frameTick.autoMode = AutoMode{};
}

TEST_F(TweenTest, TweenPausedAndResumedGoesOnWhereItStood) {
    ASSERT_TRUE(SetLayerMove(1, 100, 0, 1000, 0, 0, 0));
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, now());
    clock_.Advance(500);
    UpdateLayerTweens(now());
    EXPECT_EQ(PictureLayer(0).dstRect.left, 50);
    PauseGameClock();
    PauseGameClock();  // twice paused, once resumed
    clock_.Advance(5000);
    // Pausing sets a state and does not count, so one resume is enough after two pauses. The 5000
    // ms spent paused are added to the tween's start, which leaves its progress at one half.
    ResumeGameClock(0);
    EXPECT_EQ(g_compositor.paused, 0);
    UpdateLayerTweens(now());
    EXPECT_EQ(PictureLayer(0).dstRect.left, 50);
    clock_.Advance(250);
    UpdateLayerTweens(now());
    EXPECT_EQ(PictureLayer(0).dstRect.left, 75);
    const uint32_t start = g_sceneTweens.move.start;
    // Even with an argument other than zero, a resume without a pause must leave the start alone,
    // or the tween would jump back.
    ResumeGameClock(1000);  // not paused: nothing moves
    EXPECT_EQ(g_sceneTweens.move.start, start);
}

TEST(TweenSaves, RecordsRoundTrip) {
    PictureView v;
    v.shown = 1;
    v.dstRect = Rect{1, 2, 3, 4};
    std::strcpy(v.name, "view");
    v.frame.width = 321;
    v.fadeDuration = 77;
    ByteWriter w;
    WriteRecord(w, v);
    ASSERT_EQ(w.size(), SyncedSize<PictureView>());
    // The values are looked up by byte offset because a round trip alone would also pass if writer
    // and reader moved a field together.
    EXPECT_EQ(LoadU32(&w.buffer()[0x48]), 321u);
    EXPECT_EQ(LoadU32(&w.buffer()[0xA8]), 77u);
    PictureView back;
    ByteReader r(w.buffer());
    ASSERT_TRUE(ReadRecord(r, back));
    EXPECT_STREQ(back.name, "view");
    EXPECT_EQ(back.dstRect.bottom, 4);
}

// A damaged save with the view's moves far off: adding them to the view's
// rectangles each frame overflowed.
TEST(TweenSaves, ViewPlacesAndMovesNoScriptCouldMakeAreRefused) {
    // Builds a view that is accepted as it stands, applies one change and returns whether the
    // record can still be read, so a refusal can only come from that change.
    auto read = [](auto change) {
        PictureView v;
        v.shown = 1;
        v.srcMoving = v.dstMoving = 1;
        v.srcDuration = v.dstDuration = 100;
        change(v);
        ByteWriter w;
        WriteRecord(w, v);
        PictureView back;
        ByteReader r(w.buffer());
        return ReadRecord(r, back);
    };
    // The first value past the limit. The limit itself is allowed in both directions, as the two
    // accepted cases show.
    constexpr int32_t kFar = kMaxSavedCoordinate + 1;
    EXPECT_TRUE(read([](PictureView& v) { v.srcDx = v.dstStartY = kMaxSavedCoordinate; }));
    EXPECT_TRUE(read([](PictureView& v) { v.dstRect = Rect{-kMaxSavedCoordinate, 0, 0, kMaxSavedCoordinate}; }));
    EXPECT_FALSE(read([](PictureView& v) { v.srcDx = kFar; }));
    EXPECT_FALSE(read([](PictureView& v) { v.srcStartY = -kFar; }));
    // The smallest int32_t has no positive counterpart, so a bounds check that negated it would
    // overflow.
    EXPECT_FALSE(read([](PictureView& v) { v.dstDy = std::numeric_limits<int32_t>::min(); }));
    EXPECT_FALSE(read([](PictureView& v) { v.dstStartX = 1330597711; }));
    EXPECT_FALSE(read([](PictureView& v) { v.srcRect.right = kFar; }));
    EXPECT_FALSE(read([](PictureView& v) { v.dstRect.top = -kFar; }));
    EXPECT_FALSE(read([](PictureView& v) { v.pictureRect.bottom = std::numeric_limits<int32_t>::max(); }));
}

TEST_F(TweenTest, ASavedViewAtTheBoundsMovesWithoutOverflow) {
    PictureView& v = g_sceneTweens.view;
    v.shown = 1;
    v.srcMoving = v.dstMoving = 1;
    v.srcStart = v.dstStart = now();
    v.srcDuration = v.dstDuration = 100;
    v.srcStartX = v.dstStartX = kMaxSavedCoordinate;
    v.srcDx = v.dstDx = kMaxSavedCoordinate;
    // The largest case a save can bring in. The left edge ends at start plus distance, twice the
    // limit, and with a width of twice the limit the right edge reaches four times the limit,
    // which still has to fit an int32_t.
    v.dstRect = v.srcRect = Rect{-kMaxSavedCoordinate, 0, kMaxSavedCoordinate, 10};
    clock_.Advance(100);
    UpdatePictureView(now());
    EXPECT_EQ(v.srcRect.left, 2 * kMaxSavedCoordinate);
    EXPECT_EQ(v.dstRect.left, 2 * kMaxSavedCoordinate);
    EXPECT_EQ(v.srcMoving, 0);
}

}  // namespace
}  // namespace hs::testing
