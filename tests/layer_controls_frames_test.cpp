// The script's controls of the layers, their animations, zooms, the picture
// view and the overlays, run by the whole program frame by frame on the
// demo's pictures. Most are seen by what the player sees: the screen one
// instruction leaves matches the screen another road to the same scene
// leaves, or differs from the scene without it where it should.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "host/paths.h"
#include "platform/archive.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "state/frame_overlay_records.h"
#include "state/scene_layers.h"
#include "state/scene_tweens.h"
#include "state/script_variables.h"
#include "tests/support/frame_harness.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/archive_writer.h"

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }

// A scene set up, composed once by a move of the background by nothing,
// then a script that waits for ever.
// `moved` names the layer moved (a move shows the background).
std::string Scene(const std::string& setup, int moved = 0) {
    return setup + "    SetLayerMove " + std::to_string(moved) + ", 0, 0, 15, 0, 0, 0\n"
           "    RunMoveTween 0, 0, 0, 0\n"
           "rest:\n"
           "    YieldFrame\n"
           "    Jump rest\n";
}

struct Screen {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFF000000;
        return px[size_t(y) * size_t(width) + size_t(x)];
    }
    int channel(int32_t x, int32_t y, int shift) const { return int((at(x, y) >> shift) & 0xFF); }
    bool operator==(const Screen& o) const = default;
};

Screen Grab(const FrameHarness& h) {
    const Surface& s = h.Screen();
    Screen out{s.width, s.height, {}};
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) out.px.push_back(s.GetPixel(x, y) & 0xFFFFFF);
    return out;
}

// The screen once the scene stands still.
Screen Shot(const std::string& setup, int frames = 4, int moved = 0, const std::string& dataDir = "") {
    HarnessOptions options = WithStart(Scene(setup, moved));
    options.dataDir = dataDir;
    FrameHarness h(options);
    EXPECT_TRUE(h.started());
    if (!h.started()) return {};
    EXPECT_TRUE(h.RunUntil([] { return !IsTransitionActive() && !g_sceneTweens.move.active; }, 200));
    h.RunFrames(frames);
    for (const MessageBoxRecord& box : h.host.boxes.records) ADD_FAILURE() << "a message box: " << Cp932ToUtf8(box.text);
    Screen s = Grab(h);
    h.Close();
    return s;
}

// How many of the screen's pixels differ between two shots.
int Differences(const Screen& a, const Screen& b) {
    if (a.px.size() != b.px.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
    return n;
}

const std::string kSky = "    LoadBackgroundScript 0, 0, 0, 0, \"sky\"\n";
// chara_a (200 x 360) with its head's middle 70 below its top, its body's
// middle 250 below.
const std::string kCharaA = kSky + "    LoadPictureLayerScript 0, 100, 100, 0, 0, 0, \"chara_a\"\n";

TEST(LayerControlsFrames, TheBackgroundIsHiddenShownAndScrolled) {
    const Screen sky = Shot(kSky);
    ASSERT_FALSE(sky.px.empty());
    ASSERT_NE(sky.at(10, 10), 0u);
    // Hidden and shown again behind a picture layer.
    const Screen a = Shot(kCharaA, 4, 1);
    const Screen hidden = Shot(kCharaA + "    SetBackgroundVisible 0\n", 4, 1);
    EXPECT_EQ(hidden.at(10, 10), 0u) << "black without the background";
    EXPECT_EQ(hidden.at(700, 500), 0u);
    EXPECT_EQ(hidden.at(200, 170), a.at(200, 170)) << "the face stays";
    EXPECT_EQ(Shot(kCharaA + "    SetBackgroundVisible 0\n    SetBackgroundVisible 1\n", 4, 1), a);
    // Scrolled by (100, 50): each point shows what lay 100 right and 50 down.
    const Screen scrolled = Shot(kSky + "    SetBackgroundScrollScript 100, 50, 0\n");
    for (auto [x, y] : {std::pair{0, 0}, {300, 200}, {650, 500}, {123, 77}})
        EXPECT_EQ(scrolled.at(x, y), sky.at(x + 100, y + 50)) << x << "," << y;
}

TEST(LayerControlsFrames, APictureLayerMovesSwapsAndAddsAsTheScriptSays) {
    const Screen a = Shot(kCharaA);
    ASSERT_FALSE(a.px.empty());
    const Screen sky = Shot(kSky);
    EXPECT_NE(a.at(200, 170), sky.at(200, 170)) << "the head is there";

    // Put in place by the instruction, or loaded there: the same screen.
    EXPECT_EQ(Shot(kCharaA + "    SetPictureLayerPosition 0, 400, 150, 0\n"),
              Shot(kSky + "    LoadPictureLayerScript 0, 400, 150, 0, 0, 0, \"chara_a\"\n"));

    // Swapped: chara_a comes to layer 1 in front of chara_b, as if loaded so.
    EXPECT_EQ(Shot(kCharaA + "    LoadPictureLayerScript 1, 160, 100, 0, 0, 0, \"chara_b\"\n"
                             "    SwapPictureLayers 0, 1\n"),
              Shot(kSky + "    LoadPictureLayerScript 0, 160, 100, 0, 0, 0, \"chara_b\"\n"
                          "    LoadPictureLayerScript 1, 100, 100, 0, 0, 0, \"chara_a\"\n"));
    EXPECT_NE(Shot(kCharaA + "    LoadPictureLayerScript 1, 160, 100, 0, 0, 0, \"chara_b\"\n"),
              Shot(kSky + "    LoadPictureLayerScript 0, 160, 100, 0, 0, 0, \"chara_b\"\n"
                          "    LoadPictureLayerScript 1, 100, 100, 0, 0, 0, \"chara_a\"\n"))
        << "which one stands in front shows";

    // Added to the sky: brighter in every channel where the body is, the sky
    // beside it unchanged; taken back, the plain blend again.
    const Screen added = Shot(kCharaA + "    SetPictureLayerAdditive 0, 1\n");
    for (auto [x, y] : {std::pair{200, 350}, {200, 170}}) {
        for (int shift : {0, 8, 16}) {
            const int want = std::min(255, sky.channel(x, y, shift) + a.channel(x, y, shift));
            EXPECT_NEAR(added.channel(x, y, shift), want, 2) << x << "," << y << " bits " << shift;
        }
    }
    EXPECT_EQ(added.at(20, 20), a.at(20, 20));
    EXPECT_EQ(Shot(kCharaA + "    SetPictureLayerAdditive 0, 1\n    SetPictureLayerAdditive 0, 0\n"), a);
}

TEST(LayerControlsFrames, ADefaultToneColoursTheNextPictureOfItsLayerUnlessTheLoadRefusesIt) {
    const Screen a = Shot(kCharaA);
    ASSERT_FALSE(a.px.empty());
    const Screen toned = Shot(kSky + "    SetLayerDefaultTone 0, 1\n"
                                     "    LoadPictureLayerScript 0, 100, 100, 0, 0, 0, \"chara_a\"\n");
    EXPECT_NE(toned.at(200, 350), a.at(200, 350)) << "the body in another tone";
    EXPECT_EQ(toned.at(20, 20), a.at(20, 20)) << "the background keeps its own";
    EXPECT_EQ(Shot(kSky + "    SetLayerDefaultTone 0, 1\n"
                          "    LoadPictureLayerScript 0, 100, 100, 0, 0, 1, \"chara_a\"\n"),
              a);
    EXPECT_EQ(Shot(kSky + "    SetLayerDefaultTone 1, 1\n"
                          "    LoadPictureLayerScript 0, 100, 100, 0, 0, 0, \"chara_a\"\n"),
              a)
        << "another layer's tone";
}

TEST(LayerControlsFrames, AFilterBlursOrSharpensItsLayerOnly) {
    const Screen a = Shot(kCharaA);
    ASSERT_FALSE(a.px.empty());
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "sharpen" : "blur");
        const Screen filtered = Shot(kCharaA + "    FilterLayer 1, " + std::to_string(kind) + ", 3\n");
        int inside = 0, outside = 0;
        for (int32_t y = 0; y < a.height; ++y)
            for (int32_t x = 0; x < a.width; ++x) {
                if (filtered.at(x, y) == a.at(x, y)) continue;
                (x >= 100 && x < 300 && y >= 100 && y < 460 ? inside : outside)++;
            }
        EXPECT_GT(inside, 100) << "the character's picture changed";
        EXPECT_EQ(outside, 0) << "nothing beside it";
    }
}

// The demo keeps its framing pictures in the picture archive, for the frame
// overlay; a frame picture the script shows is looked for in the letter
// archive of its first letter. The demo's data with "Chip_s.arc" holding
// "sepfrm" beside it.
bool DataWithFramePicture(TempDir& dir) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(DemoDataDir()))
        fs::create_symlink(e.path(), fs::path(dir.str()) / e.path().filename());
    std::vector<ArchiveSourceMember> members;
    for (const char* name : {"sepfrm.msk", "sepfrm.yip"}) {
        ScopedArchiveFile f(OpenArchiveFileAt(DemoDataDir() + "/CHIP.ARC", name));
        ArchiveSourceMember m{name, {}};
        if (!f || !ReadArchiveMember(*f, m.data)) return false;
        members.push_back(std::move(m));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    return BuildArchive(members, &bytes, &error) && WriteFileAtomic(dir.Path("Chip_s.arc"), bytes);
}

TEST(LayerControlsFrames, TheFramePictureStandsInFrontOfItsLayerUntilHidden) {
    TempDir dir("hs_frame_data");
    ASSERT_TRUE(DataWithFramePicture(dir));
    const Screen a = Shot(kCharaA, 4, 0, dir.str());
    ASSERT_FALSE(a.px.empty());
    const Screen framed = Shot(kCharaA + "    ShowFramePictureScript 0, \"sepfrm\"\n", 4, 0, dir.str());
    // The frame's inner line, 10 from the edge, in its own colour, and over
    // the character's head.
    EXPECT_EQ(framed.at(300, 11), 0xC8AA6Eu);
    EXPECT_EQ(framed.at(11, 300), 0xC8AA6Eu);
    EXPECT_EQ(framed.at(400, 300), a.at(400, 300)) << "the middle shows through";
    EXPECT_EQ(Shot(kCharaA + "    ShowFramePictureScript 0, \"sepfrm\"\n    HideFramePictureScript\n", 4, 0,
                   dir.str()),
              a);
}

TEST(LayerControlsFrames, AZoomTweenScalesAboutTheCentreTheScriptNames) {
    // chara_a at (300, 100) halved over 300 ms, the script going on while it runs.
    const std::string zoom = kSky + "    LoadPictureLayerScript 0, 300, 100, 0, 0, 0, \"chara_a\"\n";
    const std::string run =
        "    SetLayerZoomTween 1, 50, 50, 0, 0, 300, 0, 0, 0\n"
        "    RunZoomTween 1, 0, 0, 0\n"
        "tw: GetTweenState\n"
        "    SetVariable 1, v10, 1, 957\n"
        "    SetVariable 1, v11, 1, 956\n"
        "    If v957 == 1 else done\n"
        "    Yield\n"
        "    Jump tw\n"
        "done:\n";
    struct Row {
        const char* what;
        const char* anchors;
        int32_t headX, headY;  // the halved head's middle
    } rows[] = {
        // Kept centred on its own middle, its top where it was.
        {"about its own middle", "", 400, 135},
        // Drawn towards (0, 0): its corner halves its distance from there.
        {"towards a named centre", "    SetLayerZoomAnchorMode 1\n    SetLayerZoomCentreScript 0, 0\n", 200, 85},
    };
    const Screen sky = Shot(kSky);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FrameHarness h(WithStart(Scene(zoom + r.anchors + run)));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] { return g_sceneTweens.zoom.active; }, 50));
        h.RunFrames(2);
        EXPECT_EQ(V(10), 1) << "the script saw the zoom run";
        EXPECT_EQ(V(11), 0) << "and no move";
        ASSERT_TRUE(h.RunUntil([] { return V(10) == 0; }, 60));
        ASSERT_TRUE(h.RunUntil([] { return !g_sceneTweens.move.active; }, 60));
        h.RunFrames(3);
        const Screen s = Grab(h);
        EXPECT_EQ(s.at(r.headX, r.headY), 0xFADCBEu) << "the face";
        EXPECT_EQ(s.at(400, 400), sky.at(400, 400)) << "where the unhalved body stood";
        h.Close();
    }
}

TEST(LayerControlsFrames, TheBackgroundsZoomGoesToTheTargetTheScriptSet) {
    FrameHarness h(WithStart(Scene(kSky + "    SetBackgroundZoomTarget 200, 150\n"
                                          "    SetLayerZoomTween 0, 200, 200, 0, 0, 300, 0, 0, 0\n"
                                          "    RunZoomTween 0, 0, 0, 0\n")));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_sceneTweens.zoom.active != 0; }, 50));
    ASSERT_TRUE(h.RunUntil([] { return !g_sceneTweens.zoom.active && !g_sceneTweens.move.active; }, 100));
    h.RunFrames(3);
    EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomCentre.x, 200);
    EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomCentre.y, 150);
    EXPECT_EQ(Layer(0).scaleX, 2.0);
    // Twice as large about (200, 150): the screen's middle shows the sky's
    // point (200, 150), its corner the sky's (0, 0) region.
    const Screen zoomed = Grab(h);
    h.Close();
    const Screen sky = Shot(kSky);
    for (auto [x, y] : {std::pair{400, 300}, {120, 100}, {600, 500}})
        EXPECT_EQ(zoomed.at(x, y), sky.at(200 + (x - 400) / 2, 150 + (y - 300) / 2)) << x << "," << y;
}

// The lantern, its flame running; v20 lets the script on to the control.
std::string Lantern(const std::string& control) {
    return kSky +
           "    LoadLayerAnimationScript 4, 340, 300, 0, \"lamp\"\n"
           "    StartAnimationSequence 4, 0, 0\n"
           "w1: If v20 < 1 else s2\n"
           "    Yield\n"
           "    Jump w1\n"
           "s2: " +
           control + "\n";
}

TEST(LayerControlsFrames, AnAnimationsSequenceIsStoppedEndedOrItsCelMoved) {
    const Screen still = Shot(kSky + "    LoadLayerAnimationScript 4, 340, 300, 0, \"lamp\"\n");
    ASSERT_FALSE(still.px.empty());
    enum After { kNoFlame, kLastCelHeld, kFlameMoved };
    struct Row {
        const char* control;
        After after;
    } rows[] = {
        // Stopped at once: no cel.
        {"    StopAnimationSequence 4, 0, 0", kNoFlame},
        // Ended: the loop runs to its last step, whose cel stays.
        {"    EndAnimationSequence 4, 0, 0", kLastCelHeld},
        // Every flame cel laid at the lantern's corner, the loop running on.
        {"    SetAnimationFramePosition 4, 1, 0, 0, 0\n    SetAnimationFramePosition 4, 2, 0, 0, 0\n"
         "    SetAnimationFramePosition 4, 3, 0, 0, 0",
         kFlameMoved},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control);
        FrameHarness h(WithStart(Scene(Lantern(r.control))));
        ASSERT_TRUE(h.started());
        h.RunFrames(20);
        const LayerAnimation& anim = Animation(4);
        ASSERT_EQ(anim.states[0].running, 1);
        const Screen burning = Grab(h);
        EXPECT_GT(Differences(burning, still), 100) << "the flame shows";
        g_scriptVariables.values[20] = 1;
        // The whole loop is 430 ms long.
        h.RunFrames(40);
        const Screen after = Grab(h);
        h.RunFrames(9);  // a flame cel's time and more
        const Screen later = Grab(h);
        switch (r.after) {
        case kNoFlame:
            EXPECT_EQ(anim.states[0].running, 0);
            EXPECT_EQ(after, still) << "the lantern without its flame";
            break;
        case kLastCelHeld:
            EXPECT_EQ(anim.states[0].running, 0);
            EXPECT_GT(Differences(after, still), 100) << "a flame stays";
            EXPECT_EQ(later, after) << "and no longer flickers";
            break;
        case kFlameMoved:
            EXPECT_EQ(anim.states[0].running, 1);
            // The cels at the lantern's corner: its top left, plain body
            // colour before, shows flame colours now and then.
            EXPECT_TRUE(after.at(362, 330) != still.at(362, 330) || later.at(362, 330) != still.at(362, 330));
            break;
        }
        h.Close();
    }
}

// Near a colour 0xRRGGBB, each channel within `tolerance`.
bool Near(uint32_t pixel, uint32_t colour, int tolerance = 8) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

TEST(LayerControlsFrames, ThePictureViewIsLoadedCutMovedAndHidden) {
    const Screen sky = Shot(kSky);
    ASSERT_FALSE(sky.px.empty());
    // The signal (72 x 180) at (100, 100): its red, yellow and green lamps'
    // middles 32, 90 and 148 below its top, 35 right of its left side.
    constexpr uint32_t kRed = 0xE63C32, kGreen = 0x3CD278;
    const std::string view = kSky + "    LoadPictureView 100, 100, 0, 0, \"signal\"\n";
    const Screen shown = Shot(view);
    EXPECT_TRUE(Near(shown.at(135, 132), kRed)) << std::hex << shown.at(135, 132);
    EXPECT_TRUE(Near(shown.at(135, 248), kGreen)) << std::hex << shown.at(135, 248);
    EXPECT_EQ(Shot(view + "    SetPictureViewVisible 0\n"), sky);
    // Its top half only: the red lamp shows, the green not.
    const Screen half = Shot(view + "    SetPictureViewSource 0, 0, 72, 90\n");
    EXPECT_TRUE(Near(half.at(135, 132), kRed));
    EXPECT_EQ(half.at(135, 248), sky.at(135, 248));
    // The half's window slid down the picture by 90: the green lamp comes to
    // stand 58 below the view's top.
    const Screen lower = Shot(view + "    SetPictureViewSource 0, 0, 72, 90\n"
                                     "    MovePictureViewSource 0, 90, 150\n",
                              20);
    EXPECT_TRUE(Near(lower.at(135, 158), kGreen)) << std::hex << lower.at(135, 158);
    EXPECT_EQ(lower.at(135, 248), sky.at(135, 248));
    // The whole view moved 200 right over 150 ms.
    const Screen moved = Shot(view + "    MovePictureViewDestination 200, 0, 150, 0, 0, 0, 0\n", 20);
    EXPECT_TRUE(Near(moved.at(335, 132), kRed)) << std::hex << moved.at(335, 132);
    EXPECT_EQ(moved.at(135, 132), sky.at(135, 132));
}

TEST(LayerControlsFrames, AFlashChangedOnTheWayLooksLikeOneStartedSo) {
    // At the same moment of its period, a red flash turned green matches a
    // green one.
    const Screen updated = Shot(kSky + "    StartFlash 10, 200, 0, 0x0000FF\n"
                                         "    UpdateFlash 10, 200, 0, 0x00FF00\n",
                                  30);
    const Screen green = Shot(kSky + "    StartFlash 10, 200, 0, 0x00FF00\n", 30);
    const Screen red = Shot(kSky + "    StartFlash 10, 200, 0, 0x0000FF\n", 30);
    ASSERT_FALSE(updated.px.empty());
    EXPECT_EQ(updated, green);
    EXPECT_NE(updated, red);
}

TEST(LayerControlsFrames, ACrosshairGlidesToWhereTheScriptSends) {
    const Screen glided = Shot(kSky + "    ShowCrosshair 0, 200, 150\n    MoveCrosshairScript 0, 500, 400\n", 30);
    EXPECT_EQ(glided, Shot(kSky + "    ShowCrosshair 0, 500, 400\n", 30));
    EXPECT_NE(glided, Shot(kSky + "    ShowCrosshair 0, 200, 150\n", 30));
}

}  // namespace
}  // namespace hs::testing
