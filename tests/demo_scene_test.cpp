// The demo's first script sets its scene going: run through the interpreter
// and the frame driver over the demo data, the screen shows the scrolled,
// zoomed sky, both characters faded in, the lantern's flame and the mark.
#include "tests/scene_fixture.h"

#include <filesystem>

#include "screens/screen_frame.h"
#include "script/frame_driver.h"
#include "script/layer_instructions.h"
#include "script/script_file.h"
#include "state/wait_flags.h"

namespace hs::testing {
namespace {

namespace fs = std::filesystem;

fs::path DemoData() { return fs::path(HS_HSTOOL).parent_path() / "demo-data"; }

class DemoSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(DemoData() / "Chip_c.arc")) << "demo data not built";
        savedFolder_ = WorkingFolder();
        savedSettings_ = g_settings;
        SetWorkingFolder(DemoData().string());
        g_settings.InstallType = 1;
        std::strncpy(g_settings.InstallDir, DemoData().c_str(), sizeof g_settings.InstallDir - 1);
        OpenSceneDevice();
        if (HasFatalFailure()) return;
        ResetSceneRecords();
        ResetScriptState();
        g_waitFlags.Reset();
        SetClock(&clock_);
    }
    void TearDown() override {
        SetClock(nullptr);
        ResetSceneRecords();
        ResetScriptState();
        ReleaseRenderDevice();
        SetWorkingFolder(savedFolder_);
        g_settings = savedSettings_;
    }
    Colour Screen(int32_t x, int32_t y) {
        const uint32_t p = SlotSurface(slot::kScreenImage)->GetPixel(x, y);
        return Colour{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }

    FakeClock clock_{50000};
    std::string savedFolder_;
    GameSettings savedSettings_;
};

TEST_F(DemoSceneTest, TheStorySetsTheSceneGoing) {
    ASSERT_EQ(LoadScript("story"), 1);
    ASSERT_EQ(RunScript(clock_.NowMs(), 0), 1);  // yields at the tweens' commit
    EXPECT_EQ(g_sceneTweens.move.active, 1);
    EXPECT_EQ(g_sceneTweens.zoom.active, 1);
    EXPECT_EQ(PictureLayer(0).visible, 0);  // shown when the delay has passed
    for (int frame = 0; frame < 400; ++frame) {
        clock_.Advance(15);
        UpdateAndComposeFrame(15, clock_.NowMs(), 0);
    }
    EXPECT_EQ(g_sceneTweens.move.active, 0);
    EXPECT_EQ(g_sceneTweens.zoom.active, 0);
    EXPECT_EQ(Layer(0).srcRect.left, 400);
    EXPECT_EQ(Layer(0).zoomed, 1);
    EXPECT_EQ(PictureLayer(0).visible, 1);
    EXPECT_EQ(PictureLayer(0).dstRect.left, 140);
    EXPECT_EQ(PictureLayer(1).dstRect.left, 480);
    // The characters' bodies and faces, fully faded in, with the mark over the first.
    EXPECT_EQ(Screen(240, 330), (Colour{250, 220, 190}));
    EXPECT_EQ(Screen(540, 480), (Colour{70, 120, 210}));
    EXPECT_EQ(Screen(310, 240), (Colour{255, 230, 90}));
    // The lantern's flame changes with the clock.
    const Colour before = Screen(400, 480);
    bool flickered = false;
    for (int frame = 0; frame < 20 && !flickered; ++frame) {
        clock_.Advance(15);
        UpdateAndComposeFrame(15, clock_.NowMs(), 0);
        flickered = Screen(400, 480) != before;
    }
    EXPECT_TRUE(flickered);
}

}  // namespace
}  // namespace hs::testing
