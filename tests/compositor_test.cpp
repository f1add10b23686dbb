// The scene compositor over a memory device: the background's clamping and
// fades, cross-fades, the screen zoom and colour effects, the thumbnail's
// censor, animated cels, and the screen masks and backdrop.
#include "tests/scene_fixture.h"

#include <climits>
#include <span>

#include "platform/blend.h"
#include "platform/image_ops.h"
#include "platform/settings.h"

namespace hs::testing {
namespace {

// Drives the compositor with pictures built in memory and checks single pixels of the result. A
// test adds archive entries, calls Flush, loads them into layers, sets up script variables, moves
// or the clock, then calls ComposeScene and reads the composed page through Back, or another slot
// through At. Layers, variables, slots and the shown and back pages are shared state, so a
// composition can change what the next one in the same test starts from. Expected colours mostly
// come from BlendColour and the slot operations themselves, so the tests check what is combined
// and by how much, not the blending arithmetic.
constexpr Colour kRed{255, 0, 0};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};

// Blocks of 100 x 100 pixels, each of its own colour.
Colour BlockColour(int32_t x, int32_t y) { return Colour{uint8_t(x / 100 * 30), uint8_t(y / 100 * 40), 77}; }

// Adds the plain blue background on which a misplaced or wrongly blended pixel of another colour
// shows up at once.
class CompositorTest : public SceneTest {
protected:
    void LoadBlueBackground(int32_t scrollX = 0, int32_t scrollY = 0) {
        AddBackground("bgblue", {SolidFrame(800, 600, kBlue)});
        Flush();
        ASSERT_TRUE(LoadBackground("bgblue", 0, scrollX, scrollY).ok());
    }
    // Reads the fixture's clock anew at each call, so a value taken before clock_.Advance is older
    // than one taken after it.
    uint32_t now() { return clock_.NowMs(); }
};

// A scroll of -100 starts the 800 wide picture at page x 100. Only source columns 0 to 699 fit,
// and the compositor writes that clamp back into the layer's rectangles.
TEST_F(CompositorTest, ScrolledPastThePictureShowsBlackAndKeepsTheClamp) {
    LoadBlueBackground(-100, 0);
    ComposeScene(0);
    EXPECT_EQ(Back(0, 10), kBlack);
    EXPECT_EQ(Back(99, 10), kBlack);
    EXPECT_EQ(Back(100, 10), kBlue);
    EXPECT_EQ(Back(799, 599), kBlue);
    const LayerRecord& bg = Layer(0);
    EXPECT_EQ(bg.srcRect.left, 0);
    EXPECT_EQ(bg.srcRect.right, 700);
    EXPECT_EQ(bg.dstRect.left, 100);

    // Past the bottom, during a fade to white: the band is white.
    SetBackgroundScroll(0, 50);
    // The first composition left the clamped rectangle in the layer, with its left edge at 100.
    // The whole page is put back so the second case starts unclamped.
    Layer(0).dstRect = Rect{0, 0, 800, 600};
    // The fade kind picks the colour of the uncovered band. With a scroll of 50 the picture ends
    // at row 600 - 50 = 550, so row 549 is the last blue one.
    Layer(0).moveFade = -2;
    ComposeScene(0);
    EXPECT_EQ(Back(10, 549), kBlue);
    EXPECT_EQ(Back(10, 550), kWhite);
    EXPECT_EQ(Layer(0).dstRect.bottom, 550);
}

TEST_F(CompositorTest, HiddenBackgroundFillsWithItsColour) {
    LoadBlueBackground();
    Layer(0).visible = 0;
    Layer(0).fillColour = kFillWhite;
    ComposeScene(0);
    EXPECT_EQ(Back(400, 300), kWhite);
}

// The sixth argument of SetLayerMove is the fade's own time, separate from the move's 1000 ms. At
// 0 the fade counts as finished, with full weight 255 on the new picture.
TEST_F(CompositorTest, BackgroundFadeOfNoDurationHasArrived) {
    LoadBlueBackground();
    Fill(slot::kFadeSource, kRed);
    ASSERT_TRUE(SetLayerMove(0, 0, 0, 1000, 1, 0, 0));
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, now());
    // Filled again after the commit, so the fade starts from red whatever the commit did to this
    // slot.
    Fill(slot::kFadeSource, kRed);
    clock_.Advance(10);
    ComposeScene(0);
    EXPECT_EQ(Back(5, 5), BlendColour(kRed, kBlue, 255));
    // Given a real duration, the same running fade is now 10 + 490 = 500 ms old out of 1000, and
    // 500 * 255 / 1000 rounds down to 127.
    Layer(0).fadeDuration = 1000;
    clock_.Advance(490);
    ComposeScene(0);
    EXPECT_EQ(Back(5, 5), BlendColour(kRed, kBlue, 127));
}

// Lays red and green on the same spot and blue apart from them at x 200, over a hidden background.
// Picture layers count from 0 but SetLayerMove counts the background as layer 0, so picture layer
// 1 is moved as layer 2.
class CrossFadeTest : public CompositorTest {
protected:
    void SetUp() override {
        CompositorTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the loads below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        AddLayerPicture("xr", {SolidFrame(100, 100, kRed)}, FlatMask(100, 100, 255));
        AddLayerPicture("xg", {SolidFrame(100, 100, kGreen)}, FlatMask(100, 100, 255));
        AddLayerPicture("xb", {SolidFrame(100, 100, kBlue)}, FlatMask(100, 100, 255));
        Flush();
        Layer(0).visible = 0;
        ASSERT_TRUE(LoadPictureLayer(1, "xr", 0, 0, 0, 0).ok());
        ASSERT_TRUE(LoadPictureLayer(2, "xg", 0, 0, 0, 0).ok());
        ASSERT_TRUE(LoadPictureLayer(3, "xb", 0, 200, 0, 0).ok());
    }
};

TEST_F(CrossFadeTest, HalfTimeMixesOldAndNewAndLeavesMovingLayersWhole) {
    // Both kinds of fade-out must give the same mix when another layer fades in: the old picture
    // goes straight over into the new one, without passing through a fade colour.
    for (int32_t outFade : {-1, -2}) {
        ASSERT_TRUE(SetLayerMove(2, 0, 0, 2000, 1, 1000, 0));        // red fades in
        ASSERT_TRUE(SetLayerMove(3, 0, 0, 2000, outFade, 1000, 0));  // green fades out
        ASSERT_TRUE(SetLayerMove(4, 50, 0, 2000, 0, 0, 0));          // blue only moves
        CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, now());
        clock_.Advance(500);
        UpdateLayerTweens(now());
        ComposeScene(0);
        EXPECT_EQ(Back(50, 50), BlendColour(kGreen, kRed, 127)) << outFade;
        EXPECT_EQ(Back(230, 50), kBlue) << outFade;  // moved by 12 and drawn unblended
        // The page used for mixing must be released again by the end of the composition.
        EXPECT_EQ(SlotSurface(slot::kCrossFadePage), nullptr);
    }
}

TEST_F(CrossFadeTest, ALayerFadingOutAloneFadesByItsOwnTime) {
    ASSERT_TRUE(SetLayerMove(4, 0, 0, 2000, -1, 1000, 0));  // blue fades out; picture layer 0 has no fade time
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, now());
    clock_.Advance(500);
    ComposeScene(0);
    // No layer fades in here, so blue blends towards what lies beneath it, the black of the hidden
    // background, by 500 of its 1000 ms.
    EXPECT_EQ(Back(250, 50), BlendColour(kBlue, kBlack, 127));
    // Red and green both lie here at full strength; the lower-numbered picture layer is the one on
    // top.
    EXPECT_EQ(Back(50, 50), kRed);
}

TEST_F(CompositorTest, ScreenZoomMagnifiesAboutItsCentreInsideThePage) {
    AddBackground("bgblocks", {PictureFrame(800, 600, BlockColour)});
    Flush();
    ASSERT_TRUE(LoadBackground("bgblocks", 0, 0, 0).ok());
    g_scriptVariables.values[kVarScreenZoom] = 1000;
    ComposeScene(0);
    EXPECT_EQ(Back(0, 0), BlockColour(0, 0));  // 1000 and below: nothing
    // The zoom is in thousandths, so 2000 doubles. Around (400, 300) the page shows x 200 to 600
    // and y 150 to 450, and page point (20, 20) comes from (200 + 10, 150 + 10).
    g_scriptVariables.values[kVarScreenZoom] = 2000;
    g_scriptVariables.values[kVarScreenZoomX] = 400;
    g_scriptVariables.values[kVarScreenZoomY] = 300;
    ComposeScene(0);
    EXPECT_EQ(Back(20, 20), BlockColour(210, 160));
    EXPECT_EQ(Back(380, 280), BlockColour(390, 290));
    EXPECT_EQ(Back(420, 320), BlockColour(410, 310));
    // Centred near a corner: kept inside the page.
    g_scriptVariables.values[kVarScreenZoomX] = 790;
    // Around (790, 10) the view would run from x 590 to 990 and y -140 to 160. It is shifted, not
    // shrunk, to x 400 to 800 and y 0 to 300, so (20, 20) comes from (410, 10).
    g_scriptVariables.values[kVarScreenZoomY] = 10;
    ComposeScene(0);
    EXPECT_EQ(Back(20, 20), BlockColour(410, 10));
    EXPECT_EQ(Back(780, 580), BlockColour(790, 290));
    EXPECT_EQ(SlotSurface(slot::kEffectScratch), nullptr);
}

TEST_F(CompositorTest, ZoomedBackgroundShowsItsViewportOfTheScrolledPicture) {
    // The picture is larger than the page, to leave room for scrolling. Block colours beyond 255
    // wrap, as in column 11 where 330 becomes 74, but the columns and the rows stay distinct.
    AddBackground("bgblocks", {PictureFrame(1200, 900, BlockColour)});
    Flush();
    ASSERT_TRUE(LoadBackground("bgblocks", 0, 100, 50).ok());
    // The zoom's centre is a page position: the view of 200 to 600 by 150 to 450 is then moved by
    // the scroll of (100, 50).
    ZoomBackgroundNow(2.0, 2.0, 400, 300);
    ComposeScene(0);
    EXPECT_EQ(Back(20, 20), BlockColour(310, 210));  // viewport (300, 200) - (700, 500)
    EXPECT_EQ(Back(780, 580), BlockColour(690, 490));
    EXPECT_EQ(Layer(0).rebuild, 0);
    // Scrolled past the picture's right edge: the viewport is moved back inside it.
    SetBackgroundScroll(600, 50);
    Layer(0).dstRect = Rect{0, 0, 800, 600};
    // Here the view is x 400 to 800 on the page, or 1000 to 1400 in the picture, which is only
    // 1200 wide. It therefore moves left by 200.
    ZoomBackgroundNow(2.0, 2.0, 600, 300);
    ComposeScene(0);
    EXPECT_EQ(Back(20, 20), BlockColour(810, 210));  // viewport (800, 200) - (1200, 500)
    EXPECT_EQ(Back(790, 300), BlockColour(1195, 350));
}

TEST_F(CompositorTest, ColourEffectsFollowVariable999) {
    AddBackground("bgblocks", {PictureFrame(800, 600, BlockColour)});
    Flush();
    ASSERT_TRUE(LoadBackground("bgblocks", 0, 0, 0).ok());
    ASSERT_EQ(CreateSlotSurface(slot::kEffectScratch, 800, 600), 1);
    // Computes what an effect should give: a fresh copy of the background goes into the scratch
    // slot, the operation runs on it, and one pixel is read. The empty second entry ends the blit
    // list.
    auto reference = [&](auto op) {
        const Rect whole{0, 0, 800, 600};
        const BlitListEntry list[2] = {{slot::kEffectScratch, slot::kBackgroundPicture, &whole, &whole, 0}, {}};
        RunBlitList(list);
        op();
        return At(slot::kEffectScratch, 250, 150);
    };
    g_scriptVariables.values[kVarColorEffectAlpha] = 9;
    g_scriptVariables.values[kVarColorEffectAlpha + 1] = 15;
    g_scriptVariables.values[kVarColorEffectAlpha + 2] = 99;  // past 4 bits: the most
    g_scriptVariables.values[kVarColorEffectAlpha + 3] = 1;
    Rect r{0, 0, 800, 600};
    // Indexed by the value of the effect variable, with 0 meaning no effect. Array initialisers
    // run in order, so each reference starts from its own fresh copy.
    const Colour expected[] = {
        BlockColour(250, 150),
        reference([&] { InvertSlotRect(r, slot::kEffectScratch); }),
        reference([&] { ToneSlotRect(slot::kEffectScratch, r, kToneGrey); }),
        reference([&] { ToneSlotRect(slot::kEffectScratch, r, kToneSepia); }),
        reference([&] { FillTranslucentRect(r, 2, slot::kEffectScratch, 0, 0, 0); }),
        reference([&] { FillTranslucentRect(r, 9, slot::kEffectScratch, 15, 15, 1); }),
    };
    FreeSlotSurface(slot::kEffectScratch);
    for (int v = 0; v <= 5; ++v) {
        g_scriptVariables.values[kVarColorEffect] = int16_t(v);
        ComposeScene(0);
        EXPECT_EQ(Back(250, 150), expected[v]) << v;
    }
    // Guards against an operation that does nothing, which would make the reference and the
    // composed page agree without proving anything.
    for (int v : {1, 2, 3}) EXPECT_NE(expected[v], expected[0]) << v;
}

TEST_F(CompositorTest, NoiseEffectCoversEveryRowOnce) {
    LoadBlueBackground();
    ASSERT_EQ(CreateSlotSurface(slot::kNoisePicture, 800, 600), 1);
    // With a flat white noise picture it doesn't matter which part of it lands where; only the
    // number of times a row is covered changes the colour. A second pass at weight 64 would raise
    // red from about 64 to about 111.
    Fill(slot::kNoisePicture, kWhite);
    g_scriptVariables.values[kVarColorEffect] = 7;
    ComposeScene(0);
    const Colour once = BlendColour(kBlue, kWhite, 64);
    EXPECT_EQ(Back(0, 0), once);
    EXPECT_EQ(Back(799, 599), once);
    for (int32_t y = 0; y < 600; y += 7) ASSERT_EQ(Back(400, y), once) << y;
}

TEST_F(CompositorTest, SoftFocusFollowsTheFalseColour) {
    LoadBlueBackground();
    g_scriptVariables.values[kVarColorEffect] = 6;
    ComposeScene(0);
    ASSERT_EQ(CreateSlotSurface(slot::kEffectScratch, 800, 600), 1);
    Fill(slot::kEffectScratch, kBlue);
    Rect r{0, 0, 800, 600};
    ToneSlotRect(slot::kEffectScratch, r, kToneFalseColour);
    const Colour toned = At(slot::kEffectScratch, 400, 300);
    // A flat page blurred and laid over itself at half strength keeps its colour.
    EXPECT_EQ(Back(400, 300), BlendColour(toned, toned, 128));
}

TEST_F(CompositorTest, ThumbnailWhitensTheCensoredPartOnlyInThatPass) {
    AddBackground("bgmos", {SolidFrame(800, 600, kBlue)});
    // The mask shares the background's name and marks the left half. ComposeScene(1) is the
    // thumbnail pass that applies it, ComposeScene(0) the normal one.
    Add("CHIP.ARC", "bgmos.mos", Mask8({MaskFrame(800, 600, [](int32_t x, int32_t) { return uint8_t(x < 400 ? 255 : 0); })}));
    Flush();
    ASSERT_TRUE(LoadBackground("bgmos", 0, 0, 0).ok());
    ComposeScene(1);
    EXPECT_EQ(Back(10, 10), kWhite);
    EXPECT_EQ(Back(410, 10), kBlue);
    EXPECT_EQ(SlotSurface(slot::kCrossFadePage), nullptr);
    ComposeScene(0);
    EXPECT_EQ(Back(10, 10), kBlue);

    // Zoomed: whitened in the thumbnail, clean again in the next normal pass.
    ZoomBackgroundNow(2.0, 2.0, 400, 300);
    ComposeScene(0);
    EXPECT_EQ(Back(10, 10), kBlue);
    ComposeScene(1);
    EXPECT_EQ(Back(10, 10), kWhite);  // viewport (200, 150): x 200 of the picture
    EXPECT_EQ(Back(790, 10), kBlue);
    // The zoomed picture was whitened for the thumbnail, so it is marked for rebuilding; otherwise
    // the white would stay in the next normal pass.
    EXPECT_EQ(Layer(0).rebuild, 1);
    ComposeScene(0);
    EXPECT_EQ(Back(10, 10), kBlue);
}

TEST_F(CompositorTest, ThumbnailMaskOfAnotherSizeIsIgnored) {
    AddBackground("bgmos", {SolidFrame(800, 600, kBlue)});
    Add("CHIP.ARC", "bgmos.mos", Mask8({FlatMask(100, 100, 255)}));
    Flush();
    ASSERT_TRUE(LoadBackground("bgmos", 0, 0, 0).ok());
    ComposeScene(1);
    EXPECT_EQ(Back(10, 10), kBlue);
}

TEST_F(CompositorTest, AnimatedCelsFollowTheClock) {
    LoadBlueBackground();
    // The first frame is the layer's base picture. The two cels are drawn over it at offset (10,
    // 10), so with the layer at (300, 200) they cover x 310 to 329 and y 210 to 229.
    AddLayerPicture("cel", {SolidFrame(100, 100, kRed), SolidFrame(20, 20, kGreen, 10, 10),
                            SolidFrame(20, 20, kWhite, 10, 10)},
                    FlatMask(100, 100, 255));
    Add("Chip_c.arc", "cel.anm", AnmBytes("name cel\nsequence 0 loop\nstep 1 100\nstep 2 100\n"));
    Flush();
    ASSERT_TRUE(LoadAnimationIntoLayer(1, "cel", 300, 200).ok());
    StartAnimationSequence(1, 0, now());
    const uint32_t t0 = now();
    const struct {
        uint32_t at;
        // The two steps of 100 ms loop every 200 ms: 250 falls at 50 in the second round and 399
        // at 199, the last moment of the white cel.
        Colour cel;
    } frames[] = {{50, kGreen}, {150, kWhite}, {250, kGreen}, {399, kWhite}};
    for (const auto& f : frames) {
        clock_.Set(t0 + f.at);
        AdvanceLayerAnimations(0, now());
        ComposeScene(0);
        EXPECT_EQ(Back(315, 215), f.cel) << f.at;
        EXPECT_EQ(Back(350, 250), kRed) << f.at;
        EXPECT_EQ(Back(295, 250), kBlue) << f.at;
    }
}

TEST_F(CompositorTest, BackgroundCelFadesInByItsBlend) {
    AddBackground("bga", {SolidFrame(800, 600, kBlue), SolidFrame(50, 50, kWhite, 100, 100)});
    // The third number of a step is its blend time. At 25 of 50 ms the weight is 127; at 75 ms the
    // blend is over while the step still runs, so the cel is plain white.
    Add("CHIP.ARC", "bga.anm", AnmBytes("name bga\nsequence 0\nstep 1 100 50\nstep 1 100\n"));
    Flush();
    ASSERT_TRUE(LoadAnimationIntoLayer(0, "bga", 0, 0).ok());
    StartAnimationSequence(0, 0, now());
    clock_.Advance(25);
    EXPECT_EQ(AdvanceLayerAnimations(0, now()), 1);  // the fade keeps the background redrawn
    ComposeScene(0);
    EXPECT_EQ(Back(110, 110), BlendColour(kBlue, kWhite, 127));
    clock_.Advance(50);
    AdvanceLayerAnimations(0, now());
    ComposeScene(0);
    EXPECT_EQ(Back(110, 110), kWhite);
}

TEST_F(CompositorTest, SpriteOverlaysAndThePictureViewComeAfterTheLayers) {
    LoadBlueBackground();
    AddLayerPicture("pr", {SolidFrame(100, 100, kRed)}, FlatMask(100, 100, 255));
    Add("CHIP.ARC", "spr.yip", Picture24({SolidFrame(10, 10, kGreen)}));
    Add("CHIP.ARC", "spr.msk", Mask8({FlatMask(10, 10, 255)}));
    Flush();
    ASSERT_TRUE(LoadPictureLayer(5, "pr", 0, 100, 100, 0).ok());
    ASSERT_TRUE(LoadPictureLayer(0, "pr", 0, 500, 100, 0).ok());
    // The overlay's place is relative to its picture layer: (100, 100) plus (20, 30) puts the 10 x
    // 10 sprite at (120, 130).
    ASSERT_TRUE(ShowSpriteOverlay(5, 20, 30, "spr").ok());
    ComposeScene(0);
    EXPECT_EQ(Back(125, 135), kGreen);
    EXPECT_EQ(Back(150, 150), kRed);
    PictureLayer(5).visible = 0;
    ComposeScene(0);
    EXPECT_EQ(Back(125, 135), kBlue);  // an overlay goes with its layer

    ASSERT_EQ(CreateSlotSurface(slot::kPictureView, 200, 200), 1);
    Fill(slot::kPictureView, kWhite);
    PictureView& v = g_sceneTweens.view;
    v.shown = 1;
    v.srcRect = Rect{0, 0, 50, 50};
    v.dstRect = Rect{600, 400, 650, 450};
    ComposeScene(0);
    EXPECT_EQ(Back(610, 410), kWhite);
    EXPECT_EQ(Back(660, 410), kBlue);
}

TEST_F(CompositorTest, ScreenComposerFlipsAndCopiesTheShownPage) {
    LoadBlueBackground();
    // Remembered first, because ComposeScreen swaps the pages and the old back page must turn up
    // as the shown one.
    const int32_t back = g_transitionState.backPage;
    ComposeScreen(0, 1);
    EXPECT_EQ(g_transitionState.shownPage, back);
    EXPECT_EQ(g_transitionState.backPage, OtherPage(back));
    EXPECT_EQ(At(slot::kScreenImage, 400, 300), kBlue);
}

TEST_F(CompositorTest, ScreenMaskPrecomposesTheScreenAndItsElements) {
    ASSERT_EQ(CreateSlotSurface(slot::kSystemScreen, 800, 600), 1);
    ASSERT_EQ(CreateSlotSurface(slot::kSystemScreenElements, 40, 20), 1);
    Fill(slot::kScreenImage, kBlue);
    Fill(slot::kSystemScreen, kWhite);
    Fill(slot::kSystemScreenElements, kRed);
    Add("CHIP.ARC", "scr.msk",
        Mask8({MaskFrame(800, 600, [](int32_t x, int32_t) { return uint8_t(x < 400 ? 255 : 0); }),
               FlatMask(40, 20, 255), FlatMask(8, 8, 255)}));
    Flush();
    // Entry 0 stands for the whole screen; the next gives the first element's size, 40 x 20, and
    // its place, (500, 100). Mask frames are matched to entries in the same order.
    const ScreenElementRect table[] = {{0, 0, 0, 0, {}}, {40, 20, 500, 100, {}}};
    // One element in the table: the third frame has no place and is not read.
    ASSERT_EQ(LoadScreenMask(std::span(table), "scr.msk", 0), 1);
    EXPECT_EQ(At(slot::kSystemScreen, 10, 10), kWhite);
    // Where the mask is 0 the game's screen image shows through; where it is 255 the system
    // screen's own picture stays.
    EXPECT_EQ(At(slot::kSystemScreen, 410, 10), kBlue);
    EXPECT_EQ(At(slot::kSystemScreenElements, 5, 5), kRed);
    EXPECT_EQ(At(slot::kScreenImage, 510, 110), kRed);
    EXPECT_EQ(SlotSurface(slot::kSystemScreenElements + 1), nullptr);
    EXPECT_EQ(LoadScreenMask(std::span(table), "none.msk", 1), 0);
}

TEST_F(CompositorTest, ScreenMasksAreReadOnlyWhereTheyHaveAPlace) {
    ASSERT_EQ(CreateSlotSurface(slot::kSystemScreen, 800, 600), 1);
    for (int32_t e = 0; e < 2; ++e) {
        ASSERT_EQ(CreateSlotSurface(slot::kSystemScreenElements + e, 8, 8), 1);
        Fill(slot::kSystemScreenElements + e, kRed);
    }
    Fill(slot::kScreenImage, kBlue);
    Fill(slot::kSystemScreen, kWhite);
    // Frame 1 smaller than the screen's picture: the whole-screen blend would
    // read past it. The screen is left as it was.
    Add("CHIP.ARC", "small.msk", Mask8({FlatMask(100, 100, 255)}));
    // Three frames and a table of two entries (the screen and one element):
    // the third frame has no place, and slot 925 is not touched.
    Add("CHIP.ARC", "three.msk", Mask8({FlatMask(800, 600, 0), FlatMask(8, 8, 255), FlatMask(8, 8, 255)}));
    Flush();
    const ScreenElementRect table[] = {{0, 0, 0, 0, {}}, {8, 8, 500, 100, {}}};
    for (int32_t firstOnly : {1, 0}) EXPECT_EQ(LoadScreenMask(std::span(table), "small.msk", firstOnly), 0);
    EXPECT_EQ(At(slot::kSystemScreen, 10, 10), kWhite);
    EXPECT_EQ(At(slot::kScreenImage, 10, 10), kBlue);

    // Green marks the second element's slot, so any write by the third frame would show.
    Fill(slot::kSystemScreenElements + 1, kGreen);
    ASSERT_EQ(LoadScreenMask(std::span(table), "three.msk", 0), 1);
    EXPECT_EQ(At(slot::kSystemScreen, 10, 10), kBlue) << "frame 1 of 0 shows the game screen";
    EXPECT_EQ(At(slot::kScreenImage, 504, 104), kRed);
    EXPECT_EQ(At(slot::kSystemScreenElements + 1, 4, 4), kGreen);
    // A table of the screen alone still lays the screen.
    Fill(slot::kSystemScreen, kWhite);
    EXPECT_EQ(LoadScreenMask(std::span(table, 1), "three.msk", 0), 1);
    EXPECT_EQ(At(slot::kSystemScreen, 10, 10), kBlue);
}

// Each offset fits in 32 bits, but adding the layer's position or the scroll to it does not:
// INT32_MIN + 5 less a scroll of 50, or INT32_MAX - 5 plus 100. Such pieces must be dropped rather
// than drawn somewhere on the page.
TEST_F(CompositorTest, CelsAndOverlaysPlacedAtTheEndsOfTheRangeStayOffThePage) {
    // A background cel far to the left of a scrolled background, a layer's
    // cel far to the right, an overlay pushed past the right edge.
    AddBackground("bgf", {SolidFrame(900, 600, kBlue), SolidFrame(50, 50, kWhite, INT32_MIN + 5, 100)});
    Add("CHIP.ARC", "bgf.anm", AnmBytes("name bgf\nsequence 0\nstep 1 100\n"));
    AddLayerPicture("cf", {SolidFrame(100, 100, kRed), SolidFrame(20, 20, kGreen, INT32_MAX - 5, 0)},
                    FlatMask(100, 100, 255));
    Add("Chip_c.arc", "cf.anm", AnmBytes("name cf\nsequence 0\nstep 1 100\n"));
    Add("CHIP.ARC", "spr.yip", Picture24({SolidFrame(10, 10, kGreen)}));
    Add("CHIP.ARC", "spr.msk", Mask8({FlatMask(10, 10, 255)}));
    Flush();
    ASSERT_TRUE(LoadAnimationIntoLayer(0, "bgf", 50, 0).ok());
    ASSERT_TRUE(LoadAnimationIntoLayer(1, "cf", 100, 100).ok());
    ASSERT_TRUE(ShowSpriteOverlay(0, INT32_MAX - 50, INT32_MAX - 50, "spr").ok());
    StartAnimationSequence(0, 0, now());
    StartAnimationSequence(1, 0, now());
    clock_.Advance(10);
    AdvanceLayerAnimations(0, now());
    ComposeScene(0);
    // Samples a grid over the whole page, since a misplaced cel could land anywhere. Only the red
    // base picture at (100, 100) may break the blue.
    for (int32_t y = 0; y < 600; y += 50)
        for (int32_t x = 0; x < 800; x += 50) {
            const bool layer = x >= 100 && x < 200 && y >= 100 && y < 200;
            EXPECT_EQ(Back(x, y), layer ? kRed : kBlue) << x << ", " << y;
        }
}

TEST_F(CompositorTest, RedrawAfterRestoreComposesAndRebuildsZooms) {
    LoadBlueBackground();
    ZoomBackgroundNow(2.0, 2.0, 400, 300);
    Layer(0).rebuild = 0;
    // Set beforehand so that the check below proves that RedrawAfterRestore clears it.
    g_compositor.backdropValid = 1;
    const int32_t shown = g_transitionState.shownPage;
    RedrawAfterRestore();
    EXPECT_EQ(g_compositor.backdropValid, 0);
    EXPECT_NE(g_transitionState.shownPage, shown);
    EXPECT_EQ(At(g_transitionState.shownPage, 400, 300), kBlue);
    EXPECT_EQ(Layer(0).rebuild, 0);  // rebuilt by the composition it asked for
}

// The two pages end up different on purpose: the shown one keeps the screen just left, copied from
// the screen image, while the back one already holds the newly composed scene.
TEST_F(CompositorTest, ReturnFromAScreenKeepsItsPictureOnTheShownPage) {
    LoadBlueBackground();
    Fill(slot::kScreenImage, kRed);
    EXPECT_EQ(ReturnFromOverlayScreen(), 1);
    EXPECT_EQ(g_compositor.ScreenReturning, 1);
    EXPECT_EQ(At(g_transitionState.shownPage, 5, 5), kRed);
    EXPECT_EQ(At(g_transitionState.backPage, 5, 5), kBlue);
}

}  // namespace
}  // namespace hs::testing
