// The frame overlay and the crosshairs over a memory device: the overlay's
// fade armed by a change and run by the next transition, the framing
// pictures through their masks, the crosshairs' lines, rings and glide, the
// pen they are drawn with, and the crosshairs as saves hold them.
#include "tests/scene_fixture.h"

#include <cmath>
#include <vector>

#include "platform/pen_drawing.h"
#include "scene/frame_overlays.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

constexpr int32_t kScreen = slot::kScreenImage;
constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlack{0, 0, 0};
// 225 is 0xE1, so this equals the 0x00E100 handed to the pen calls further down.
constexpr Colour kGreen{0, 225, 0};

// A gradient, so a pixel copied from the wrong place shows up as well as one painted over. Red and
// green run from 40 to 239 and blue is fixed at 90, so no untouched pixel can equal kBlack, kRed
// or kGreen. Grey(10, 50) is {50, 90, 90}.
Colour Grey(int32_t x, int32_t y) { return Colour{uint8_t(40 + x % 200), uint8_t(40 + y % 200), 90}; }

class FrameOverlayTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // loop below would go on to use a surface that may not exist.
        if (HasFatalFailure()) return;
        g_frameOverlays.Reset();
        Surface* s = SlotSurface(kScreen);
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) {
                const Colour c = Grey(x, y);
                s->SetPixel(x, y, uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
            }
        grey_ = s->pixels;
    }
    // The transition, the overlay and the crosshairs are global, so a fade left running here would
    // carry over into the next test. They are cleared before the base fixture is taken down.
    void TearDown() override {
        CancelTransition();
        ReleaseFrameOverlay();
        g_frameOverlays.Reset();
        SceneTest::TearDown();
    }
    // One frame of `elapsed` ms over a fresh screen; what DrawFrameOverlay said.
    int32_t Frame(uint32_t elapsed) {
        // The overlay blends over whatever the screen holds. Without the fresh copy a second frame
        // would darken the result of the first, and the expected colours, which start from Grey,
        // would no longer match.
        SlotSurface(kScreen)->pixels = grey_;
        return DrawFrameOverlay(elapsed);
    }
    Colour Screen(int32_t x, int32_t y) { return At(kScreen, x, y); }
    FrameOverlay& overlay() { return g_frameOverlays.overlay; }
    // The bars' colour at fade alpha b.
    Colour Bar(int32_t x, int32_t y, uint32_t b) { return BlendColour(Grey(x, y), kBlack, b); }

    std::vector<uint8_t> grey_;
};

// SetFrameOverlay only arms the fade and StartTransition gives it its length. After 100 of 1000 ms
// the alpha is 255 * 100 / 1000 = 25, after 200 ms it is 51.
TEST_F(FrameOverlayTest, BarsSetWithATransitionFadeInWithItAndStayAfter) {
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    StartTransition(25, 1000);
    EXPECT_EQ(Frame(100), 1);
    EXPECT_EQ(Screen(10, 50), Bar(10, 50, 25)) << "100 of 1000 ms";
    EXPECT_EQ(Screen(10, 550), Bar(10, 550, 25));
    EXPECT_EQ(Screen(10, 300), Grey(10, 300)) << "between the bars";
    EXPECT_EQ(Frame(100), 1);
    // Row 86 is the last of the upper bar and row 87 the first clear one. The lower bar starts at
    // row 513, so both are 87 rows high and rows 87 to 512 stay free.
    EXPECT_EQ(Screen(10, 86), Bar(10, 86, 51));
    EXPECT_EQ(Screen(10, 87), Grey(10, 87));
    // These seven frames bring the counter to 900 ms. The next one reaches 1000 and clears the
    // fading flag, yet still returns 1 because its picture changed; only the frame after that
    // returns 0.
    for (int i = 0; i < 7; ++i) Frame(100);
    EXPECT_EQ(Frame(100), 1) << "the last frame of the fade still asks for the window";
    EXPECT_EQ(overlay().fading, 0);
    EXPECT_EQ(Frame(15), 0);
    EXPECT_EQ(Screen(400, 0), kBlack);
    EXPECT_EQ(Screen(400, 599), kBlack);
    EXPECT_EQ(Screen(400, 513), kBlack);
    EXPECT_EQ(Screen(400, 512), Grey(400, 512));
}

// A change of kind leaves the overlay armed until some transition picks it up. Until then the bars
// are drawn whole and each frame returns 1. The late transition starts from zero: 50 of 500 ms is
// again alpha 25.
TEST_F(FrameOverlayTest, BarsSetWithoutATransitionShowAtOnceAndALaterOneFadesThemInAgain) {
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    EXPECT_EQ(Frame(15), 1) << "armed: the window is laid again every frame";
    EXPECT_EQ(Screen(10, 50), kBlack);
    EXPECT_EQ(Frame(15), 1);
    StartTransition(25, 500);
    EXPECT_EQ(Frame(50), 1);
    EXPECT_EQ(Screen(10, 50), Bar(10, 50, 25)) << "from nothing again";

    // The kind already shown: the fade stops and the bars stand whole.
    EXPECT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    EXPECT_EQ(Frame(50), 0);
    EXPECT_EQ(Screen(10, 50), kBlack);
}

TEST_F(FrameOverlayTest, BarsTakenAwayFadeOutWithATransitionOrGoAtTheNextFrame) {
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    // Asking for the kind already shown drops the armed fade, which is how these tests get
    // standing bars without running a transition.
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);  // standing
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayNone), 1);
    StartTransition(25, 1000);
    EXPECT_EQ(Frame(100), 1);
    EXPECT_EQ(Screen(10, 50), Bar(10, 50, 255 - 25)) << "the previous kind, fading out";
    // The first frame stood at 100 ms, so nine more end the fade at 1000 and the tenth call below
    // finds nothing left to draw.
    for (int i = 0; i < 9; ++i) Frame(100);
    EXPECT_EQ(Frame(15), 0);
    EXPECT_EQ(Screen(10, 50), Grey(10, 50));

    // Without a transition they are gone at once.
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    Frame(15);
    // The removal is armed too, but with no transition running the next frame drops the old bars
    // instead of holding them, and returns 0. This differs from bars being set, which stay armed.
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayNone), 1);
    EXPECT_EQ(Frame(15), 0);
    EXPECT_EQ(Screen(10, 50), Grey(10, 50));
    EXPECT_EQ(overlay().fading, 0);
}

// The counter gains elapsed % 120: 130 ms adds 10, and 120 ms or 0 adds nothing. For this reason
// the other fades here are stepped by 100 ms or less, where the whole frame counts.
TEST_F(FrameOverlayTest, AFrameTakesOnlyItsTimePastAMultipleOf120Ms) {
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    StartTransition(25, 1000);
    Frame(130);
    EXPECT_EQ(overlay().fadeCounter.position, 10u);
    Frame(120);
    EXPECT_EQ(overlay().fadeCounter.position, 10u);
    Frame(0);  // the screen composer's draw
    EXPECT_EQ(overlay().fadeCounter.position, 10u);
}

TEST_F(FrameOverlayTest, AFadeWhoseTransitionIsCutToNothingEndsAtOnce) {
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    StartFrameOverlayFade(1000);
    Frame(15);
    // The effect skip cut the transition while the fade ran.
    SetFrameOverlayFadeDuration(0);
    // 120 ms adds no time to the counter, so it is the duration of 0 alone that ends the fade
    // here. The closing frame still returns 1 and shows the bars whole.
    EXPECT_EQ(Frame(120), 1);
    EXPECT_EQ(Screen(10, 50), kBlack);
    EXPECT_EQ(overlay().fading, 0);
    EXPECT_EQ(Frame(15), 0);

    // A transition of no length never starts the fade: it stays armed.
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayNone), 1);
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    StartFrameOverlayFade(0);
    EXPECT_EQ(overlay().fadeCounter.running, 0);
    EXPECT_EQ(Frame(15), 1);
}

TEST_F(FrameOverlayTest, KindsOutsideTheTableAreNone) {
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayLetterbox), 1);
    for (int32_t kind : {4, -1, 991, 32767}) {
        ASSERT_EQ(SetFrameOverlay(kind), 1);
        EXPECT_EQ(overlay().current, kFrameOverlayNone) << kind;
        // Puts the bars back so that the next kind has something to remove; otherwise an ignored
        // call would leave the overlay at none and pass unnoticed.
        SetFrameOverlay(kFrameOverlayLetterbox);
    }
}

class FramingPictureTest : public FrameOverlayTest {
protected:
    // The picture is always 800 by 600 while the mask size is the caller's, which lets a test
    // build a pair that does not fit together.
    void AddFrame(const std::string& name, int32_t maskW, int32_t maskH) {
        Add("CHIP.ARC", name + ".yip", Picture24({SolidFrame(800, 600, kRed)}));
        // A border of 50 pixels, clear inside.
        Add("CHIP.ARC", name + ".msk", Mask8({MaskFrame(maskW, maskH, [](int32_t x, int32_t y) {
                return uint8_t(x < 50 || y < 50 || x >= 750 || y >= 550 ? 255 : 0);
            })}));
    }
};

TEST_F(FramingPictureTest, TheFullFrameFadesThroughItsScaledMaskAndLeavesTheMaskAsItWas) {
    AddFrame("sepfrm", 800, 600);
    Flush();
    ASSERT_EQ(SetFrameOverlay(kFrameOverlaySepia), 1);
    // A copy taken before the fade, since the frame scales the mask bytes by the alpha to draw.
    // Scaling that was not undone would add up from frame to frame and the border would fade away.
    const std::vector<uint8_t> mask(overlay().mask.plane, overlay().mask.plane + 800 * 600);
    StartFrameOverlayFade(100);
    EXPECT_EQ(Frame(50), 1);
    // b = 127: the mask byte 255 becomes 126, a blend factor of 127.
    EXPECT_EQ(Screen(10, 10), BlendColour(Grey(10, 10), kRed, 127));
    EXPECT_EQ(Screen(400, 300), Grey(400, 300));
    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), overlay().mask.plane)) << "the mask is put back";
    Frame(50);
    EXPECT_EQ(Frame(15), 0);
    EXPECT_EQ(Screen(10, 10), kRed);
    EXPECT_EQ(Screen(799, 599), kRed);
    EXPECT_EQ(Screen(400, 300), Grey(400, 300));
}

TEST_F(FramingPictureTest, TheTvFrameIsDrawnOnlyInItsFourBands) {
    Add("CHIP.ARC", "tvfrm.yip", Picture24({SolidFrame(800, 600, kRed)}));
    // The mask is solid, so a pixel left grey can only come from the bands the drawing is limited
    // to. The upper band covers rows 0 to 37, the side bands columns 0 to 17 and 782 to 799.
    Add("CHIP.ARC", "tvfrm.msk", Mask8({FlatMask(800, 600, 255)}));
    Flush();
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayTv), 1);
    ASSERT_EQ(SetFrameOverlay(kFrameOverlayTv), 1);  // standing, no fade
    EXPECT_EQ(Frame(15), 0);
    EXPECT_EQ(Screen(400, 10), kRed);
    EXPECT_EQ(Screen(400, 37), kRed);
    EXPECT_EQ(Screen(400, 38), Grey(400, 38));
    EXPECT_EQ(Screen(400, 528), kRed);
    EXPECT_EQ(Screen(17, 300), kRed);
    EXPECT_EQ(Screen(18, 300), Grey(18, 300));
    EXPECT_EQ(Screen(782, 300), kRed);
    EXPECT_EQ(Screen(781, 300), Grey(781, 300));
}

TEST_F(FramingPictureTest, AFramingPictureThatCannotBeLoadedLeavesNoOverlay) {
    EXPECT_EQ(SetFrameOverlay(kFrameOverlaySepia), 0) << "no picture";
    EXPECT_EQ(overlay().current, kFrameOverlayNone);
    // The pair is found this time, but the mask covers half the picture's width. The load has to
    // fail as a whole: no kind set, no mask kept, and a frame that draws nothing.
    AddFrame("tvfrm", 400, 600);  // a mask narrower than its picture
    Flush();
    EXPECT_EQ(SetFrameOverlay(kFrameOverlayTv), 0);
    EXPECT_EQ(overlay().current, kFrameOverlayNone);
    EXPECT_FALSE(overlay().mask);
    EXPECT_EQ(Frame(15), 0);
    EXPECT_EQ(Screen(10, 10), Grey(10, 10));
}

class CrosshairTest : public FrameOverlayTest {
protected:
    bool IsGreen(int32_t x, int32_t y) { return Screen(x, y) == kGreen; }
    // The distances from the centre at which a ray at `degrees` meets green,
    // from `from` to `to` pixels out.
    std::vector<int32_t> GreenAlong(Point centre, double degrees, int32_t from, int32_t to) {
        std::vector<int32_t> out;
        const double a = degrees * 3.14159265358979323846 / 180.0;
        for (int32_t d = from; d <= to; ++d) {
            const int32_t x = centre.x + int32_t(std::lround(d * std::cos(a)));
            const int32_t y = centre.y - int32_t(std::lround(d * std::sin(a)));
            if (IsGreen(x, y)) out.push_back(d);
        }
        return out;
    }
    void Draw(int32_t n = 0) {
        SlotSurface(kScreen)->pixels = grey_;
        DrawCrosshair(n);
    }
};

TEST_F(CrosshairTest, AShownCrosshairDrawsTwoGreenLinesThroughItsCentre) {
    EXPECT_EQ(DrawCrosshair(0), 0) << "hidden at start";
    ShowCrosshair(0, 300, 200);
    SlotSurface(kScreen)->pixels = grey_;
    EXPECT_EQ(DrawCrosshair(0), 1);
    for (int32_t x : {0, 10, 500, 799}) {
        EXPECT_TRUE(IsGreen(x, 200)) << x;
        // The two-pixel pen covers rows 199 and 200 for a centre at 200, so row 202 must be
        // untouched.
        EXPECT_TRUE(IsGreen(x, 199)) << x;
        EXPECT_EQ(Screen(x, 202), Grey(x, 202)) << x;
    }
    for (int32_t y : {0, 100, 599}) EXPECT_TRUE(IsGreen(300, y)) << y;
    EXPECT_EQ(Screen(302, 100), Grey(302, 100));
    EXPECT_TRUE(GreenAlong(Point{300, 200}, 20, 20, 250).empty()) << "no ring without the ring";

    HideCrosshair(0);
    EXPECT_EQ(g_messageState.clearRequest, 1);
    EXPECT_EQ(DrawCrosshair(0), 0);
}

TEST_F(CrosshairTest, TheRingClosesInOnTheTargetWhileTheLinesGlideThenTheOuterRingAndTicksAppear) {
    ShowCrosshair(1, 200, 300);
    MoveCrosshairWithRing(1, Point{400, 300});
    // A glide takes 200 ms. The lines travel from x 200 to 400 and stand at 300 now, while the
    // ring is centred on the target from the start and shrinks from 220 to 110, so its radius is
    // 220 - 110 * 0.5 = 165.
    AdvanceCrosshair(1, 100);  // half way: q = 0.5
    Draw(1);
    EXPECT_TRUE(IsGreen(300, 50)) << "the lines half way";
    EXPECT_EQ(Screen(400, 50), Grey(400, 50));
    for (int32_t d : GreenAlong(Point{400, 300}, 20, 20, 250)) EXPECT_NEAR(d, 165, 2) << "one ring of 220 - 55";
    EXPECT_FALSE(GreenAlong(Point{400, 300}, 20, 20, 250).empty());
    // The range stops short of the ring at 165 but spans the 94 to 126 pixels a tick would fill.
    EXPECT_TRUE(GreenAlong(Point{400, 300}, 45, 60, 140).size() <= 1u) << "no ticks while gliding";

    AdvanceCrosshair(1, 100);
    Draw(1);
    EXPECT_TRUE(IsGreen(50, 300));
    EXPECT_TRUE(IsGreen(400, 50)) << "the lines on the target";
    bool inner = false, outer = false;
    for (int32_t d : GreenAlong(Point{400, 300}, 20, 20, 250)) {
        EXPECT_TRUE(std::abs(d - 110) <= 2 || std::abs(d - 117) <= 2) << d;
        inner |= std::abs(d - 110) <= 2;
        outer |= std::abs(d - 117) <= 2;
    }
    EXPECT_TRUE(inner && outer) << "the ring and the outer ring";
    // A tick at 45 degrees from 0.85 r to 1.15 r (x by the sine, y by the cosine).
    const std::vector<int32_t> tick = GreenAlong(Point{400, 300}, -45, 60, 160);
    ASSERT_FALSE(tick.empty());
    EXPECT_NEAR(tick.front(), 94, 2);
    EXPECT_NEAR(tick.back(), 126, 2);

    // A glide without the ring keeps the ring as it was; hiding stops it.
    MoveCrosshair(1, Point{100, 100});
    EXPECT_EQ(g_frameOverlays.crosshairs.items[1].ringOn, 1);
    HideCrosshair(1);
    EXPECT_EQ(g_frameOverlays.crosshairs.items[1].ringOn, 0);
    EXPECT_EQ(g_frameOverlays.crosshairs.items[1].moveCounter.running, 0);
}

TEST_F(CrosshairTest, CentresFarOffTheScreenDrawNothingAndTakeNoTime) {
    // Both ends are 2^28 in size, so even the distance between them, 2^29, still fits in an
    // int32_t.
    ShowCrosshair(2, 1 << 28, -(1 << 28));
    MoveCrosshairWithRing(2, Point{-(1 << 28), 1 << 28});
    AdvanceCrosshair(2, 200);
    Draw(2);
    for (int32_t y = 0; y < 600; y += 13)
        for (int32_t x = 0; x < 800; x += 13) ASSERT_EQ(Screen(x, y), Grey(x, y));
    // A line across the whole reach of the places is walked only where it shows.
    SlotSurface(kScreen)->pixels = grey_;
    // The line climbs from 5 to 7 over its whole length and the screen lies almost exactly at its
    // middle, so it passes near row 6 there.
    EXPECT_EQ(DrawPenLine(kScreen, Point{-(1 << 28), 5}, Point{1 << 28, 7}, 2, 0x00E100), 1);
    EXPECT_TRUE(IsGreen(400, 5) || IsGreen(400, 6));
    EXPECT_EQ(DrawPenLine(-5, Point{0, 0}, Point{1, 1}, 2, 0), 0) << "no surface";
    EXPECT_EQ(DrawPenEllipse(kScreen, Rect{10, 10, 10, 40}, 2, 0x00E100), 1) << "an empty box draws nothing";
}

TEST(CrosshairRecords, SavesHoldTheFirstFourWordsOfEachOfTheSix) {
    Crosshairs c;
    for (int i = 0; i < kCrosshairCount; ++i) {
        c.items[i].enabled = i % 2;
        c.items[i].ringOn = 1;
        c.items[i].x = 10 * i;
        c.items[i].y = -i;
        // A running glide gives the check after reading something to catch, should the counter
        // ever be written or restored.
        StartProgressCounter(c.items[i].moveCounter, 0, 200, 0);
    }
    ByteWriter out;
    WriteRecord(out, c);
    ASSERT_EQ(out.size(), SyncedSize<Crosshairs>());
    // Each record is 16 bytes: enabled, ringOn, x, y. Offset 16 * 3 + 8 is therefore x of item 3,
    // which was set to 30.
    EXPECT_EQ(LoadU32(out.buffer().data() + 16 * 3 + 8), 30u);
    std::vector<uint8_t> bytes = out.buffer();
    StoreU32(bytes.data() + 16 * 5, 7);         // a flag of 7 is set
    StoreU32(bytes.data() + 16 * 5 + 8, 0x7FFFFFFF);  // a centre far out
    Crosshairs back;
    ByteReader in(bytes);
    ASSERT_TRUE(ReadRecord(in, back));
    EXPECT_EQ(back.items[3].x, 30);
    EXPECT_EQ(back.items[4].y, -4);
    EXPECT_EQ(back.items[5].enabled, 1);
    EXPECT_LE(back.items[5].x, kFarEdge);
    for (const Crosshair& h : back.items) EXPECT_EQ(h.moveCounter.running, 0) << "the glide is not saved";
    // Six records need 96 bytes. 90 ends inside the last one, and the read must report failure.
    ByteReader shortIn(bytes.data(), 90);
    EXPECT_FALSE(ReadRecord(shortIn, back));
    EXPECT_EQ(back.items[3].x, 30);
}

}  // namespace
}  // namespace hs::testing
