// The effect-animation player on the fake clock: loops, the hold and the
// fades of the first and last frames, a start delay, a fade-out on request,
// what each draw lays on the screen image, the pause of the game clock, the
// ".mat" files and saved blocks it refuses or holds to range, and the script
// instructions that drive it.
#include "tests/scene_script_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/alpha_plane.h"
#include "platform/string_table.h"
#include "scene/effect_anim.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "tools/writers/mat_writer.h"

#include <tuple>

namespace hs::testing {
namespace {

// A rectangle's edges, to compare and print.
std::tuple<int32_t, int32_t, int32_t, int32_t> Edges(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The three channels differ, so a swap of red and blue in a fill, a blend or a read-back shows up
// as a wrong colour.
constexpr Colour kGround{20, 40, 60};

// Neighbouring images differ in red and blue: image 0 is 60, 200, 250 and image 1 is 100, 200,
// 210. From image 5 on the red sum passes 255 and wraps in the cast, so colours of high image
// numbers are valid but follow no order.
Colour ImageColour(int k) { return Colour{uint8_t(60 + 40 * k), 200, uint8_t(250 - 40 * k)}; }
// Image k laid over the ground at full alpha, 255 of 256 parts.
Colour Shown(int k) { return BlendColour(kGround, ImageColour(k), 255); }

// Goes through the text writer, so it can only make files the writer accepts. A text it refuses
// fails the test with the writer's error but does not stop it, and the bytes come back as the
// writer left them.
std::vector<uint8_t> MatBytes(const std::string& text) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(MatFromText(text, &out, &error)) << error;
    return out;
}

// Writes the header's fields straight to bytes without the text writer's checks, which is how the
// refusal tests get files with a negative count or an image number out of range.
std::vector<uint8_t> MatBytes(const MatHeader& h) {
    ByteWriter w;
    WriteMatHeader(w, h);
    return w.buffer();
}

// Images of 20 x 10 pixels, image k of its own colour.
std::vector<YipSourceFrame> Images(int n, int32_t placeX = 0, int32_t placeY = 0) {
    std::vector<YipSourceFrame> frames;
    for (int k = 0; k < n; ++k) frames.push_back(SolidFrame(20, 10, ImageColour(k), placeX, placeY));
    return frames;
}

// Masks of 20 x 10: the left half 0, the right half 255.
std::vector<YipSourceFrame> HalfMasks(int n) {
    std::vector<YipSourceFrame> frames;
    // The hard edge at x = 10 gives one column range where nothing of the image may show and one
    // where it must cover fully, so a single draw tests both ends of the mask.
    for (int k = 0; k < n; ++k) frames.push_back(MaskFrame(20, 10, [](int32_t x, int32_t) { return x < 10 ? 0 : 255; }));
    return frames;
}

class EffectAnimTest : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so this check keeps the
        // player from being created on a half-built fixture.
        if (HasFatalFailure()) return;
        CreateEffectAnimPlayer();
        ASSERT_NE(g_effectAnimPlayer, nullptr);
        Fill(slot::kScreenImage, kGround);
    }
    void TearDown() override {
        // The player goes first, while the fixture it was created on still stands; this is the
        // reverse of the order in SetUp.
        DestroyEffectAnimPlayer();
        SceneScriptTest::TearDown();
    }

    // effect.arc with each animation's ".mat", ".yip" and (when given) ".msk".
    struct Anim {
        std::string name;
        std::vector<uint8_t> mat;
        std::vector<YipSourceFrame> images;
        std::vector<YipSourceFrame> masks;
    };
    void WriteEffects(const std::vector<Anim>& anims) {
        std::vector<ArchiveSourceMember> members;
        for (const Anim& a : anims) {
            // An empty vector leaves its member out of the archive altogether, so a case can
            // describe an animation without pictures or without masks by passing an empty list.
            if (!a.mat.empty()) members.push_back({a.name + ".mat", a.mat});
            if (!a.images.empty()) members.push_back({a.name + ".yip", Picture24(a.images)});
            if (!a.masks.empty()) members.push_back({a.name + ".msk", Mask8(a.masks)});
        }
        WriteArc("effect.arc", members);
    }
    void WriteOne(const std::string& mat, int images = 2) { WriteEffects({{"fx", MatBytes(mat), Images(images), {}}}); }

    // FillSlot takes red in the lowest byte, while GetPixel in Screen below gives red in bits 16
    // to 23. The ground 20, 40, 60 goes in as 0x3C2814 and reads back as 0x14283C in the low 24
    // bits, so the two helpers must not share one packing.
    void Fill(int32_t slotNo, Colour c) { FillSlot(slotNo, uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16); }
    Colour Screen(int32_t x, int32_t y) {
        const uint32_t p = SlotSurface(slot::kScreenImage)->GetPixel(x, y);
        return Colour{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }

    // Returns a reference into the live player's state, so it needs a player and an index from 0
    // to 15; neither is checked here.
    EffectAnimInstance& Instance(int i) { return g_effectAnimPlayer->state.instances[i]; }

    // One draw at `ms` after the start (t0) over a fresh ground; the bits it
    // reports for the whole screen.
    int32_t DrawAt(uint32_t ms) {
        // The clock is set as well as the time passed to the draw, so code that reads the clock
        // itself sees the same moment.
        clock_.Set(t0 + ms);
        // Without a fresh ground a half-transparent image would be blended over its own earlier
        // draw, and the expected colours, worked out over kGround, would no longer hold.
        Fill(slot::kScreenImage, kGround);
        // Only the first area has a size, so the result here is 1 when something touched the
        // screen and 0 when nothing did.
        const Rect areas[3] = {Rect{0, 0, 800, 600}, Rect{}, Rect{}};
        return DrawEffectAnims(areas, clock_.NowMs());
    }

    // The time that DrawAt counts from. It is a member and not a constant because the saved-block
    // test moves it to match a new clock.
    uint32_t t0 = 1000;
};

TEST_F(EffectAnimTest, ThreeLoopsOfTwoFramesPlaySixFramesThenReportTheLastRectangleOnce) {
    // The cycle is 100 + 100 ms and runs three times, so the animation is due to end at 600 ms.
    WriteOne("loops 3\nframe 0 100\nframe 1 100\n");
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 100, 50, 0, 0, t0));
    std::vector<int32_t> shown;
    uint32_t ms = 0;
    for (; ms < 1000 && Instance(0).active; ms += 10) {
        DrawAt(ms);
        // Leaving here, before the loop's step, keeps ms at the time of the draw that ended the
        // instance: 600 and not 610.
        if (!Instance(0).active) break;
        // Records a frame only when it differs from the last one noted, so the ten draws within
        // each 100 ms become one entry and the list shows the order of frames.
        if (shown.empty() || shown.back() != Instance(0).frame) shown.push_back(Instance(0).frame);
        EXPECT_EQ(Screen(110, 55), Shown(Instance(0).frame)) << ms;
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(ms, 600u);
    EXPECT_EQ(Instance(0).finished, 1);
    EXPECT_EQ(Screen(110, 55), kGround);
    // The caller redraws under its last rectangle once.
    EXPECT_EQ(DrawAt(610), 1);
    EXPECT_EQ(DrawAt(620), 0);
    // The rectangle can still be read after its one report: the 20 x 10 image at 100, 50 ends at
    // 120, 60.
    EXPECT_EQ(Edges(g_effectAnimPlayer->state.dirty[0]), Edges(Rect{100, 50, 120, 60}));
}

TEST_F(EffectAnimTest, HoldEndModeKeepsTheLastFrameUntilStopped) {
    WriteOne("loops 2\nend hold\nframe 0 100\nframe 1 100\n");
    ASSERT_EQ(LoadEffectAnim(1, "fx"), 1);
    // Instance 3 plays resource 1, so code that used one number in place of the other would fail
    // here.
    ASSERT_TRUE(PlayEffectAnim(3, 1, 0, 0, 0, 0, t0));
    // The last of these draws is at 390 ms, just before the two cycles end at 400. The hold is
    // therefore first reached by the jump to 5000, which must land on the last frame and not on
    // one worked out from the late time.
    for (uint32_t ms = 0; ms <= 400; ms += 15) DrawAt(ms);
    DrawAt(5000);
    EXPECT_EQ(Instance(3).active, 1);
    EXPECT_EQ(Instance(3).holding, 1);
    EXPECT_EQ(Instance(3).frame, 1);
    EXPECT_EQ(Instance(3).alpha, 1.0);
    EXPECT_EQ(Screen(5, 5), Shown(1));
    // The third argument asks for a fade; with 0 the instance ends without one, so the draw 15 ms
    // later shows bare ground.
    StopEffectAnim(3, 0, 0, clock_.NowMs());
    DrawAt(5015);
    EXPECT_EQ(Instance(3).active, 0);
    EXPECT_EQ(Screen(5, 5), kGround);
}

TEST_F(EffectAnimTest, OnlyTheFirstCycleOfTheResourceFadesIn) {
    WriteOne("loops -1\nfadein\nframe 0 100\nframe 1 100\n");
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 0, 0, 0, 0, t0));
    // Halfway through the first frame's 100 ms the alpha is 50 / 100 = 0.5.
    DrawAt(50);
    EXPECT_DOUBLE_EQ(Instance(0).alpha, 0.5);
    // trunc(0.5 x 255) of the image over the ground.
    EXPECT_EQ(Screen(5, 5), BlendColour(kGround, ImageColour(0), 127));
    // These draws carry the player over the end of the first cycle at 200 ms. The draw at 250 is
    // then 50 ms into frame 0 again, the same point that gave 0.5 in the first cycle.
    for (uint32_t ms = 60; ms <= 200; ms += 10) DrawAt(ms);
    DrawAt(250);
    EXPECT_EQ(Instance(0).frame, 0);
    EXPECT_EQ(Instance(0).alpha, 1.0);
    // A second instance of the resource started later does not fade in either.
    ASSERT_TRUE(PlayEffectAnim(1, 0, 100, 0, 0, 0, t0 + 250));
    // Instance 1 is 50 ms into its own first frame here, so a fade-in counted per instance would
    // give 0.5; the 1.0 shows that it belongs to the resource.
    DrawAt(300);
    EXPECT_EQ(Instance(1).frame, 0);
    EXPECT_EQ(Instance(1).alpha, 1.0);
    // Loaded anew, the resource fades in again.
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    // Started at 300, this instance is 25 ms into its 100 ms frame at the draw at 325, hence 0.25.
    ASSERT_TRUE(PlayEffectAnim(2, 0, 0, 0, 0, 0, t0 + 300));
    DrawAt(325);
    EXPECT_DOUBLE_EQ(Instance(2).alpha, 0.25);
}

TEST_F(EffectAnimTest, LastFrameFadesOutAndASingleFrameFadesIn) {
    // Neither file asks for a fade-in, only for a fade at the end. With one frame, which is both
    // first and last, the alpha rises instead of falling.
    WriteEffects({{"two", MatBytes("end fade\nframe 0 100\nframe 1 200\n"), Images(2), {}},
                  {"one", MatBytes("end fade\nframe 0 200\n"), Images(1), {}}});
    ASSERT_EQ(LoadEffectAnim(0, "two"), 1);
    ASSERT_EQ(LoadEffectAnim(1, "one"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 0, 0, 0, 0, t0));
    ASSERT_TRUE(PlayEffectAnim(1, 1, 100, 0, 0, 0, t0));
    DrawAt(50);
    EXPECT_EQ(Instance(0).alpha, 1.0);
    EXPECT_DOUBLE_EQ(Instance(1).alpha, 0.25);
    // The two-frame animation is 50 ms into its 200 ms last frame, so 1 - 50 / 200 = 0.75 is left.
    // The single frame has risen to 150 / 200 = 0.75; a fade-out would stand at 0.25 by now.
    DrawAt(150);
    EXPECT_EQ(Instance(0).frame, 1);
    EXPECT_DOUBLE_EQ(Instance(0).alpha, 0.75);
    EXPECT_DOUBLE_EQ(Instance(1).alpha, 0.75);
    // The single frame was due to end at 200 ms and the pair at 300, so the end time itself
    // already counts as over.
    DrawAt(300);
    EXPECT_EQ(Instance(0).active, 0);
    EXPECT_EQ(Instance(1).active, 0);
}

TEST_F(EffectAnimTest, AStartDelayDrawsNothingThenStartsAtTheFirstFrame) {
    WriteOne("frame 0 100\nframe 1 100\n");
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 0, 0, 500, 0, t0));
    // The last draw of this loop is at 495 ms, the last step before the delay runs out.
    for (uint32_t ms = 0; ms < 500; ms += 15) {
        DrawAt(ms);
        ASSERT_EQ(Screen(5, 5), kGround) << ms;
    }
    DrawAt(500);
    EXPECT_EQ(Instance(0).delayPending, 0);
    EXPECT_EQ(Instance(0).frame, 0);
    EXPECT_EQ(Screen(5, 5), Shown(0));
    // The cycle counts from the end of the delay, not from the call: frame 0 covers 500 to 599,
    // frame 1 starts at 600 and the animation is over at 700.
    DrawAt(599);
    EXPECT_EQ(Instance(0).frame, 0);
    DrawAt(600);
    EXPECT_EQ(Instance(0).frame, 1);
    DrawAt(700);
    EXPECT_EQ(Instance(0).active, 0);
}

TEST_F(EffectAnimTest, StoppingWithAFadeFreezesTheFrameAndFadesItOut) {
    WriteOne("loops -1\nframe 0 100\nframe 1 100\n");
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 0, 0, 0, 0, t0));
    DrawAt(150);
    // The fade runs from 150 to 450 ms, so the draw at 300 is halfway through it and has alpha
    // 0.5.
    StopEffectAnim(0, 300, 1, t0 + 150);
    DrawAt(300);
    EXPECT_EQ(Instance(0).frame, 1);
    EXPECT_DOUBLE_EQ(Instance(0).alpha, 0.5);
    EXPECT_EQ(Screen(5, 5), BlendColour(kGround, ImageColour(1), 127));
    DrawAt(449);
    EXPECT_EQ(Instance(0).active, 1);
    // This is the check that proves the freeze. Left running, the 200 ms loop would be 49 ms into
    // a new cycle at 449 and show frame 0; at 300 it would have shown frame 1 anyway.
    EXPECT_EQ(Instance(0).frame, 1);
    DrawAt(450);
    EXPECT_EQ(Instance(0).active, 0);
    EXPECT_EQ(Instance(0).finished, 1);
    // A fade of no time ends at the next draw, without a division by it.
    ASSERT_TRUE(PlayEffectAnim(1, 0, 0, 0, 0, 0, t0 + 450));
    StopEffectAnim(1, 0, 1, t0 + 460);
    DrawAt(460);
    EXPECT_EQ(Instance(1).active, 0);
}

TEST_F(EffectAnimTest, ImagesAreLaidAtTheirPlaceAdditivelyOrThroughTheirMasks) {
    WriteEffects({{"add", MatBytes("loops -1\nblend additive\nframe 0 100\n"), Images(1, 30, 20), {}},
                  {"msk", MatBytes("blend masked\nfadein\nframe 0 100\nframe 0 100\n"), Images(1), HalfMasks(1)}});
    ASSERT_EQ(LoadEffectAnim(0, "add"), 1);
    ASSERT_EQ(LoadEffectAnim(2, "msk"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 100, 100, 0, 0, t0));
    ASSERT_TRUE(PlayEffectAnim(1, 2, 300, 100, 0, 0, t0));
    // The mask plane is read directly, 20 x 10 = 200 bytes, and copied before any draw so that the
    // end of the test can tell whether drawing left it changed.
    const EffectAnimResource& masked = *g_effectAnimPlayer->resources[2];
    const std::vector<uint8_t> maskBefore(masked.masks[0].plane, masked.masks[0].plane + 200);
    // At 150 ms the masked animation is in its second frame, past the fade-in, so its mask works
    // at full strength. Its 200 ms cycle has not ended, so the later draw back at 50 ms still
    // finds the first frame half faded in.
    DrawAt(150);
    // The frame's place word moves it; its colour is added with saturation.
    const Colour c = ImageColour(0);
    // The image adds 255 of 256 parts, rounded down, and stops at 255. Over the ground, image 0
    // gives red 20 + 59 = 79, green 40 + 199 = 239 and blue 60 + 249 = 309, held to 255, so one
    // channel saturates and two do not.
    auto add = [](uint8_t a, uint8_t b) { return uint8_t(std::min(255, a + (b * 255 >> 8))); };
    const Colour sum{add(kGround.r, c.r), add(kGround.g, c.g), add(kGround.b, c.b)};
    EXPECT_EQ(Screen(135, 125), sum);
    // The left edge is 100 + 30 = 130, so column 129 is the last one the image must leave alone.
    EXPECT_EQ(Screen(129, 125), kGround);
    EXPECT_EQ(Edges(g_effectAnimPlayer->state.dirty[0]), Edges(Rect{130, 120, 150, 130}));
    // Where the mask is 0 the ground stays; where it is 255 the image covers it.
    EXPECT_EQ(Screen(305, 105), kGround);
    // Full mask gives the exact image colour, not the 255-of-256 mix that Shown stands for.
    EXPECT_EQ(Screen(315, 105), c);
    // Fading in, the mask is scaled for the draw and put back after it.
    DrawAt(50);
    // Only a value between the two ends is asked for, so the rounding of the scaled mask is not
    // fixed by this test.
    const Colour half = Screen(315, 105);
    EXPECT_NE(half, c);
    EXPECT_NE(half, kGround);
    EXPECT_EQ(Screen(305, 105), kGround);
    EXPECT_EQ(std::vector<uint8_t>(masked.masks[0].plane, masked.masks[0].plane + 200), maskBefore);
}

TEST_F(EffectAnimTest, RectanglesTouchedReportTheirBits) {
    WriteOne("loops -1\nframe 0 100\n", 1);
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 100, 100, 0, 0, t0));
    // The image covers 100, 100 to 120, 110. The first area lies clear of it, the second overlaps
    // its lower right part and the third is just its last pixel. Area n sets bit n, so the result
    // is 2 + 4 = 6.
    const Rect areas[3] = {Rect{0, 0, 50, 50}, Rect{110, 105, 200, 200}, Rect{119, 109, 120, 110}};
    EXPECT_EQ(DrawEffectAnims(areas, t0 + 10), 6);
    // Unloading its resource stops it: its last rectangle is reported once.
    UnloadEffectAnim(0);
    EXPECT_EQ(Instance(0).active, 0);
    EXPECT_EQ(DrawEffectAnims(areas, t0 + 20), 6);
    EXPECT_EQ(DrawEffectAnims(areas, t0 + 30), 0);
    // The resource slot is empty after the unload, so a play from it is refused.
    EXPECT_FALSE(PlayEffectAnim(0, 0, 0, 0, 0, 0, t0));
}

TEST_F(EffectAnimTest, ThePausedGameClockFreezesEveryInstanceAndTheResumeShiftsThem) {
    WriteOne("frame 0 100\nframe 1 100\n");
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 0, 0, 0, 0, t0));
    ASSERT_TRUE(PlayEffectAnim(1, 0, 50, 0, 300, 0, t0));
    DrawAt(50);
    // Fixes the moment of the pause at 50 ms; all the times after the resume are worked out from
    // it.
    clock_.Set(t0 + 50);
    PauseGameClock();
    // The clock runs on to 5000 while the game clock stands. Without the freeze the 200 ms
    // animation would be long over and the other one's 300 ms delay past.
    DrawAt(5000);
    EXPECT_EQ(Instance(0).active, 1);
    EXPECT_EQ(Instance(0).frame, 0);
    EXPECT_EQ(Screen(5, 5), Shown(0));
    EXPECT_EQ(Screen(55, 5), kGround);  // its delay has not passed
    ResumeGameClock(0);
    // 4,950 ms stood still: the first is 60 ms into its cycle, the second
    // still waits 240 ms.
    DrawAt(5010);
    EXPECT_EQ(Instance(0).elapsed, 60u);
    EXPECT_EQ(Instance(0).frame, 0);
    // 5060 - 4950 = 110 ms of running time puts the first instance in its second frame, while the
    // second still has 190 ms to wait.
    DrawAt(5060);
    EXPECT_EQ(Instance(0).frame, 1);
    EXPECT_EQ(Instance(1).delayPending, 1);
    // 5250 - 4950 = 300 ms, exactly the second instance's delay.
    DrawAt(5250);
    EXPECT_EQ(Instance(1).delayPending, 0);
    EXPECT_EQ(Instance(1).frame, 0);
}

TEST_F(EffectAnimTest, FilesThatDescribeMoreThanTheyHoldAreRefused) {
    // A valid header to start from: two frames, 100 ms each, showing images 0 and 1.
    MatHeader ok;
    ok.frameCount = 2;
    ok.frameMs[0] = ok.frameMs[1] = 100;
    ok.frameImage[1] = 1;
    // Each call copies the valid header and changes only what its case names, so a refusal can be
    // traced to that change.
    auto with = [&](auto change) {
        MatHeader h = ok;
        change(h);
        return MatBytes(h);
    };
    std::vector<uint8_t> shortMat = MatBytes(ok);
    // One byte short of the full file size, with every value in the remaining bytes still valid.
    shortMat.pop_back();
    // Each case breaks one limit: image numbers must exist in the picture, 1 to 100 frames, at
    // most 30 images, and for the masked blend one mask of equal size per image. The two times of
    // 0x80000000 add up to 2 to the power 32, which a 32-bit sum would wrap to 0 and let through.
    const struct {
        const char* what;
        Anim anim;
    } cases[] = {
        {"a frame naming image 40 of 10", {"fx", with([](MatHeader& h) { h.frameImage[1] = 40; }), Images(10), {}}},
        {"a frame naming image 2 of 2", {"fx", with([](MatHeader& h) { h.frameImage[1] = 2; }), Images(2), {}}},
        {"a negative image", {"fx", with([](MatHeader& h) { h.frameImage[0] = -1; }), Images(2), {}}},
        {"no frame", {"fx", with([](MatHeader& h) { h.frameCount = 0; }), Images(2), {}}},
        {"a negative frame count", {"fx", with([](MatHeader& h) { h.frameCount = -5; }), Images(2), {}}},
        {"101 frames", {"fx", with([](MatHeader& h) { h.frameCount = 101; }), Images(2), {}}},
        {"frame times past 31 bits",
         {"fx", with([](MatHeader& h) { h.frameMs[0] = h.frameMs[1] = 0x80000000u; }), Images(2), {}}},
        {"819 bytes", {"fx", shortMat, Images(2), {}}},
        {"31 images", {"fx", MatBytes(ok), Images(31), {}}},
        {"no images", {"fx", MatBytes(ok), {}, {}}},
        {"no masks", {"fx", with([](MatHeader& h) { h.blendMode = kMatBlendMasked; }), Images(2), {}}},
        {"one mask of two",
         {"fx", with([](MatHeader& h) { h.blendMode = kMatBlendMasked; }), Images(2), HalfMasks(1)}},
        {"a mask of another size",
         {"fx", with([](MatHeader& h) { h.blendMode = kMatBlendMasked; }), Images(2),
          {FlatMask(20, 10, 255), FlatMask(40, 10, 255)}}},
    };
    for (const auto& c : cases) {
        WriteEffects({c.anim});
        // The slot held a good animation: a failed load leaves it empty.
        WriteEffects({c.anim, {"good", MatBytes(ok), Images(2), {}}});
        ASSERT_EQ(LoadEffectAnim(1, "good"), 1) << c.what;
        EXPECT_EQ(LoadEffectAnim(1, c.anim.name.c_str()), 0) << c.what;
        EXPECT_EQ(g_effectAnimPlayer->resources[1], nullptr) << c.what;
        EXPECT_FALSE(PlayEffectAnim(0, 1, 0, 0, 0, 0, t0)) << c.what;
        // Nothing of it stays in the slots of its images.
        EXPECT_EQ(SlotSurface(kEffectAnimFirstSlot + 30), nullptr) << c.what;
    }
    // A valid archive again, so that the refusals below come from the slot number or the name
    // alone.
    WriteEffects({{"fx", MatBytes(ok), Images(2), {}}});
    EXPECT_EQ(LoadEffectAnim(3, "fx"), 0);
    EXPECT_EQ(LoadEffectAnim(-1, "fx"), 0);
    EXPECT_EQ(LoadEffectAnim(0, "missing"), 0);
    // A name longer than an archive member's and a save's 12 bytes.
    EXPECT_EQ(LoadEffectAnim(0, "abcdefghijklm"), 0);
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    EXPECT_FALSE(PlayEffectAnim(16, 0, 0, 0, 0, 0, t0));
    EXPECT_FALSE(PlayEffectAnim(-1, 0, 0, 0, 0, 0, t0));
    EXPECT_FALSE(PlayEffectAnim(0, 3, 0, 0, 0, 0, t0));
    // These calls return nothing to check; the test asks only that numbers outside the tables are
    // ignored without touching memory beyond them.
    StopEffectAnim(16, 100, 1, t0);
    StopEffectAnim(-1, 100, 0, t0);
    EndEffectAnim(99);
    UnloadEffectAnim(7);
}

TEST_F(EffectAnimTest, TheWriterRefusesWhatThePlayerWould) {
    std::vector<uint8_t> out;
    std::string error;
    // In turn: no frame, again no frame, an image past 29, a negative image, a negative time, a
    // frame without a time, an unknown end mode, an unknown blend, an unknown word, and times
    // whose sum does not fit.
    for (const char* text : {"", "loops 1\n", "frame 30 100\n", "frame -1 100\n", "frame 0 -5\n", "frame 0\n",
                             "end never\nframe 0 10\n", "blend soft\nframe 0 10\n", "colour 3\nframe 0 10\n",
                             "frame 0 4294967295\nframe 0 4294967295\n"})
        EXPECT_FALSE(MatFromText(text, &out, &error)) << text;
    std::string many;
    // One frame more than the 100 that a file can hold.
    for (int i = 0; i < 101; ++i) many += "frame 0 1\n";
    EXPECT_FALSE(MatFromText(many, &out, &error));
    ASSERT_TRUE(MatFromText("loops -1 ; for ever\nblend masked\nfadein\nend hold\nframe 3 40\nframe 29 60\n", &out,
                            &error))
        << error;
    ASSERT_EQ(out.size(), kMatFileSize);
    MatHeader h;
    // Reading the bytes back with the player's own parser checks that writer and reader agree on
    // where each field lies.
    ASSERT_TRUE(ParseMatHeader(out.data(), out.size(), h));
    EXPECT_EQ(h.loops, -1);
    EXPECT_EQ(h.blendMode, kMatBlendMasked);
    EXPECT_EQ(h.frameCount, 2);
    EXPECT_EQ(h.fadeIn, 1);
    EXPECT_EQ(h.endMode, kMatEndHold);
    EXPECT_EQ(h.frameImage[1], 29);
    EXPECT_EQ(h.frameMs[0], 40u);
    EXPECT_EQ(MatTotalMs(h), 100u);
}

TEST_F(EffectAnimTest, ASavedBlockResumesEachInstanceAtItsPointOfTheCycle) {
    WriteEffects({{"fx", MatBytes("loops -1\nframe 0 100\nframe 1 100\n"), Images(2), {}},
                  {"abcdefghijkl", MatBytes("frame 0 100\n"), Images(1), {}}});
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_EQ(LoadEffectAnim(2, "abcdefghijkl"), 1);
    ASSERT_TRUE(PlayEffectAnim(5, 0, 40, 30, 0, 0, t0));
    // The 1 before the time asks for a hold. Without it this 100 ms animation would be over by the
    // draw at 150, and there would be nothing to save.
    ASSERT_TRUE(PlayEffectAnim(6, 2, 0, 0, 0, 1, t0));
    DrawAt(150);
    ByteWriter w;
    SaveEffectAnimState(w);
    ASSERT_EQ(w.size(), SyncedSize<EffectAnimBlock>());
    // Emptied first, so that whatever is found after the load can only have come from the block.
    ClearEffectAnims();
    EXPECT_EQ(Instance(5).active, 0);

    // A clock unrelated to the one at the save, as after a restart of the program; start times
    // taken over as they were would be wrong here.
    clock_.Set(50000);
    ByteReader r(w.buffer());
    ASSERT_TRUE(LoadEffectAnimState(r, clock_.NowMs()));
    EXPECT_EQ(r.pos(), SyncedSize<EffectAnimBlock>());
    ASSERT_NE(g_effectAnimPlayer->resources[0], nullptr);
    EXPECT_STREQ(g_effectAnimPlayer->resources[2]->name, "abcdefghijkl");
    EXPECT_EQ(g_effectAnimPlayer->resources[1], nullptr);
    EXPECT_EQ(Instance(5).active, 1);
    EXPECT_EQ(Instance(5).x, 40);
    EXPECT_EQ(Instance(6).holding, 1);
    // The instance was 150 ms into its cycle when saved, so its start on the new clock is 49850.
    // With t0 there, DrawAt(160) means 160 ms into the cycle.
    t0 = 50000 - 150;
    DrawAt(160);
    EXPECT_EQ(Instance(5).frame, 1);
    EXPECT_EQ(Instance(5).elapsed, 160u);
    EXPECT_EQ(Screen(45, 35), Shown(1));
    DrawAt(210);  // the cycle starts again
    DrawAt(230);
    EXPECT_EQ(Instance(5).frame, 0);
    ByteWriter again;
    SaveEffectAnimState(again);
    EXPECT_EQ(again.size(), SyncedSize<EffectAnimBlock>());
}

// Loading and saving again at once writes the same block: idle instances
// keep the cycle length they were saved with (here 0, never started) while a
// running one takes its resource's.
TEST_F(EffectAnimTest, ABlockLoadedAndSavedAgainIsTheSame) {
    WriteOne("loops -1\nframe 0 100\nframe 1 100\n");
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_TRUE(PlayEffectAnim(4, 0, 10, 20, 0, 0, t0));
    DrawAt(120);
    ByteWriter first;
    SaveEffectAnimState(first);
    ClearEffectAnims();
    ByteReader r(first.buffer());
    // Loading at a much later time than the save makes the comparison strict: a start time stored
    // as a clock value would come back different in the second block.
    ASSERT_TRUE(LoadEffectAnimState(r, t0 + 5000));
    EXPECT_EQ(Instance(4).totalMs, 200u);
    EXPECT_EQ(Instance(3).totalMs, 0u);
    ByteWriter second;
    SaveEffectAnimState(second);
    EXPECT_EQ(second.buffer(), first.buffer());
}

TEST_F(EffectAnimTest, SavedValuesOutsideTheirRangeAreHeldOrLeaveTheInstanceIdle) {
    WriteOne("loops -1\nframe 0 100\nframe 1 100\n");
    ASSERT_EQ(LoadEffectAnim(0, "fx"), 1);
    ASSERT_TRUE(PlayEffectAnim(0, 0, 0, 0, 0, 0, t0));
    ASSERT_TRUE(PlayEffectAnim(1, 0, 0, 0, 0, 0, t0));
    ASSERT_TRUE(PlayEffectAnim(2, 0, 0, 0, 0, 0, t0));
    ASSERT_TRUE(PlayEffectAnim(3, 0, 0, 0, 0, 1, t0));
    ByteWriter w;
    SaveEffectAnimState(w);
    std::vector<uint8_t> block = w.buffer();
    // Overwrites four bytes, lowest first, the byte order of the block.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) block[at + i] = uint8_t(v >> (8 * i));
    };
    // The three resource entries come first in the block and the instances follow. Within an
    // instance the resource number is at byte 0, the frame at 32 and the alpha, a double, at 36.
    const size_t instances = 3 * SyncedSize<EffectAnimResourceEntry>();
    put32(instances + 0 * SyncedSize<EffectAnimInstance>() + 0, 7);          // resource 7
    put32(instances + 1 * SyncedSize<EffectAnimInstance>() + 32, 500);       // frame 500
    // NaN compares false with every number, so a range check written as two plain comparisons
    // would let it pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(&block[instances + 2 * SyncedSize<EffectAnimInstance>() + 36], &nan, 8);
    const double big = 9.5;
    std::memcpy(&block[instances + 3 * SyncedSize<EffectAnimInstance>() + 36], &big, 8);
    put32(instances + 3 * SyncedSize<EffectAnimInstance>() + 32, 99);        // a frame past this resource's two
    // Resource 1: present, its name filling all 13 bytes without an end.
    put32(SyncedSize<EffectAnimResourceEntry>(), 1);
    // The name field starts after the entry's four-byte flag; filling it whole leaves no
    // terminating zero for string functions to stop at.
    std::memset(&block[SyncedSize<EffectAnimResourceEntry>() + 4], 'q', kEffectAnimNameField);
    ByteReader r(block);
    // Bad values inside a block of the right length do not fail the load; each is dealt with in
    // its own instance.
    ASSERT_TRUE(LoadEffectAnimState(r, t0));
    EXPECT_EQ(Instance(0).active, 0);
    EXPECT_EQ(Instance(0).resource, 0);
    // Frame 500 is outside what any file can hold, so the instance goes idle. Frame 99 in instance
    // 3 is within the table but past its resource's two, so that instance stays active and is held
    // to the last frame, 1.
    EXPECT_EQ(Instance(1).active, 0);
    EXPECT_EQ(Instance(1).frame, 0);
    EXPECT_EQ(Instance(2).alpha, 0.0);
    EXPECT_EQ(Instance(3).alpha, 1.0);
    EXPECT_EQ(Instance(3).frame, 1);
    // The name that did not end is cut to the field and found nowhere: the
    // slot keeps its error and its instances draw nothing.
    ASSERT_NE(g_effectAnimPlayer->resources[1], nullptr);
    EXPECT_EQ(g_effectAnimPlayer->resources[1]->error, -1);
    EXPECT_EQ(std::strlen(g_effectAnimPlayer->resources[1]->name), kEffectAnimNameField - 1);
    DrawAt(10);
    // A short block is refused and changes nothing.
    ByteReader cut(block.data(), block.size() - 1);
    EXPECT_FALSE(LoadEffectAnimState(cut, t0));
    // Still running from the load before: the length is checked ahead of any change to the state.
    EXPECT_EQ(Instance(3).active, 1);
}

// The instructions, run by the interpreter.
TEST_F(EffectAnimTest, InstructionsLoadPlayAndStop) {
    WriteOne("loops -1\nend fade\nframe 0 100\nframe 1 100\n");
    // The script gives a stop as instance, fade flag, time, while StopEffectAnim takes the time
    // before the flag. A play gives resource, instance, x, y, delay and mode.
    Start("LoadEffectAnimation 1, \"fx\"\n"
          "PlayEffectAnimation 1, 4, 200, 100, 0, 0\n"
          "YieldFrame\n"
          "StopEffectAnimation 4, 1, 300\n"
          "YieldFrame\n"
          "UnloadEffectAnimation 1\n"
          "YieldFrame\n");
    // Each Run carries the script to its next YieldFrame and returns 1, so the three runs are
    // three frames 15 ms apart.
    EXPECT_EQ(Run(t0), 1);
    EXPECT_EQ(Instance(4).active, 1);
    EXPECT_EQ(Instance(4).x, 200);
    EXPECT_EQ(g_messageState.clearRequest, 1);
    EXPECT_EQ(Run(t0 + 15), 1);
    EXPECT_EQ(Instance(4).fadingOut, 1);
    EXPECT_EQ(Instance(4).fadeOutMs, 300u);
    EXPECT_EQ(Run(t0 + 30), 1);
    // The fade begun at 15 ms had 285 ms left; unloading the resource ends its instance
    // regardless.
    EXPECT_EQ(Instance(4).active, 0);
    EXPECT_EQ(g_effectAnimPlayer->resources[1], nullptr);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(EffectAnimTest, WhileSkippingModeZeroPlaysNothingModeTwoHoldsAndStopsEndAtOnce) {
    WriteOne("loops -1\nframe 0 100\nframe 1 100\n");
    Start("LoadEffectAnimation 0, \"fx\"\n"
          "PlayEffectAnimation 0, 0, 0, 0, 0, 0\n"
          "PlayEffectAnimation 0, 1, 0, 0, 0, 1\n"
          "PlayEffectAnimation 0, 2, 0, 0, 0, 2\n"
          "StopEffectAnimation 1, 1, 500\n"
          "YieldFrame\n");
    // With skipping on, one script covers all three modes: mode 0 is left out, mode 1 plays until
    // its stop, and mode 2 goes straight to its held last frame.
    g_messageRecord.skipMode = 1;
    EXPECT_EQ(Run(t0), 1);
    EXPECT_EQ(Instance(0).active, 0);
    EXPECT_EQ(Instance(1).active, 0);  // its fade would have held it 500 ms
    EXPECT_EQ(Instance(1).finished, 1);
    EXPECT_EQ(Instance(2).active, 1);
    EXPECT_EQ(Instance(2).holding, 1);
    EXPECT_EQ(Instance(2).frame, 1);
    // Not skipping, mode 2 plays from the first frame.
    g_messageRecord.skipMode = 0;
    // The first script has run, so the interpreter is cleared before another is started; the
    // player and its instances stay as they were.
    ResetInterpreter();
    Start("LoadEffectAnimation 0, \"fx\"\nPlayEffectAnimation 0, 3, 0, 0, 0, 2\nYieldFrame\n");
    EXPECT_EQ(Run(t0), 1);
    EXPECT_EQ(Instance(3).holding, 0);
    EXPECT_EQ(Instance(3).active, 1);
}

TEST_F(EffectAnimTest, SlotsAndInstancesOutsideTheirTablesAreScriptErrors) {
    WriteOne("frame 0 100\n");
    // The numbers lie just outside the tables, 3 resource slots and 16 instances, or below zero.
    for (const char* source : {"LoadEffectAnimation 3, \"fx\"\n", "LoadEffectAnimation -1, \"fx\"\n",
                               "UnloadEffectAnimation 3\n", "PlayEffectAnimation 3, 0, 0, 0, 0, 0\n",
                               "PlayEffectAnimation 0, 16, 0, 0, 0, 0\n", "PlayEffectAnimation 0, -1, 0, 0, 0, 0\n",
                               "StopEffectAnimation 16, 0, 0\n", "StopEffectAnimation -2, 1, 10\n"}) {
        // The script error ends the run with 0, so each source needs a fresh interpreter and an
        // empty list of boxes for its count of one to mean anything.
        ResetInterpreter();
        boxes_.clear();
        Start(source);
        EXPECT_EQ(Run(t0), 0) << source;
        ASSERT_EQ(boxes_.size(), 1u) << source;
        EXPECT_EQ(boxes_[0].text, std::string(GetResourceText(kTextUnknownError)) + "\r\n") << source;
    }
}

TEST_F(EffectAnimTest, AnAnimationThatFailsToLoadTakesTheMissingFilePath) {
    WriteOne("frame 0 100\n");
    // The first load succeeds so that slot 2 is in use; the failed second load must leave it
    // empty, not with the earlier animation.
    Start("LoadEffectAnimation 2, \"fx\"\nLoadEffectAnimation 2, \"nofx\"\n");
    EXPECT_EQ(Run(t0), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(LastBoxText().find("nofx"), std::string::npos);
    EXPECT_EQ(QuitCount(), 1);
    EXPECT_EQ(g_effectAnimPlayer->resources[2], nullptr);
}

TEST_F(EffectAnimTest, WithoutThePlayerTheInstructionsDoNothing) {
    // TearDown destroys the player once more after this, so destroying it when there is none has
    // to be harmless.
    DestroyEffectAnimPlayer();
    WriteOne("frame 0 100\n");
    Start("LoadEffectAnimation 0, \"fx\"\nPlayEffectAnimation 0, 0, 0, 0, 0, 0\n"
          "StopEffectAnimation 0, 1, 10\nUnloadEffectAnimation 0\nYieldFrame\n");
    EXPECT_EQ(Run(t0), 1);
    EXPECT_TRUE(boxes_.empty());
    const Rect areas[3] = {};
    EXPECT_EQ(DrawEffectAnims(areas, t0), 0);
    ByteWriter w;
    SaveEffectAnimState(w);
    // The block is written at its full size even without a player, so that whatever follows it in
    // a save keeps its place, and the reader takes it back without error.
    EXPECT_EQ(w.size(), SyncedSize<EffectAnimBlock>());
    ByteReader r(w.buffer());
    EXPECT_TRUE(LoadEffectAnimState(r, t0));
}

}  // namespace
}  // namespace hs::testing
