// The runaway guard of the interpreter step: a script that loads again and
// again without yielding ends with the script error once the step's work is
// spent, counted by what the loads read, decode and make (never by the
// clock), while a scene's whole set-up in one step stays far inside it.
#include "tests/scene_script_fixture.h"

#include "platform/string_table.h"
#include "platform/work_meter.h"
#include "script/image_map.h"
#include "text/message_window.h"
#include "tools/writers/small_data_writer.h"

namespace hs::testing {
namespace {

constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};

class StepBudgetTest : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<uint8_t> tbl;
        std::string error;
        ASSERT_TRUE(ImageMapFromText("mask mapid\nid 1 200\nrow 0: 1\n", &tbl, &error)) << error;
        WriteArc("CHIP.ARC", {{"sea.yip", Picture24({SolidFrame(800, 600, kBlue)})},
                              {"sky.yip", Picture24({SolidFrame(800, 600, kRed)})},
                              {"rule.msk", Mask8({FlatMask(800, 600, 128)})},
                              {"face.yip", Picture24({SolidFrame(172, 172, kRed)})},
                              {"face.msk", Mask8({FlatMask(172, 172, 255)})},
                              {"map.tbl", tbl},
                              {"mapid.msk", Mask8({FlatMask(800, 600, 1)})},
                              {"spa.yip", Picture24({SolidFrame(100, 100, kRed)})},
                              {"spa.msk", Mask8({FlatMask(100, 100, 255)})},
                              {"spb.yip", Picture24({SolidFrame(100, 100, kBlue)})},
                              {"spb.msk", Mask8({FlatMask(100, 100, 255)})}});
        WriteArc("Chip_p.arc", {{"pa.yip", Picture24({SolidFrame(200, 300, kRed)})},
                                {"pa.msk", Mask8({FlatMask(200, 300, 255)})},
                                {"pb.yip", Picture24({SolidFrame(200, 300, kBlue)})},
                                {"pb.msk", Mask8({FlatMask(200, 300, 255)})}});
        WriteArc("Chip_c.arc", {{"cel.yip", Picture24({SolidFrame(200, 200, kRed), SolidFrame(50, 50, kBlue)})},
                                {"cel.msk", Mask8({FlatMask(200, 200, 255)})},
                                {"cel.anm", AnmBytes("name cel\nsequence 0 loop\nstep 1 100\n")}});
    }
};

// A loop body and what one pass of it must at least cost: the bytes its
// pictures and masks are decoded into and the planes and surfaces they fill.
struct RunawayCase {
    const char* name;
    const char* body;
    uint64_t leastWorkPerPass;
};

TEST_F(StepBudgetTest, ALoopOverLoadsEndsWithTheScriptErrorOnceItsWorkIsSpent) {
    constexpr uint64_t kScreen = 800 * 600;
    const RunawayCase cases[] = {
        {"rule image", "LoadRuleImage \"rule\"\n", 2 * kScreen},
        {"face", "LoadFace \"face\"\nUnloadFace\n", 172 * 172 * (3 + 4 + 2)},
        {"image map", "LoadImageMapChoice \"map\"\n", 2 * kScreen},
        {"background", "LoadBackgroundScript 0, 0, 0, 0, \"sea\"\nLoadBackgroundScript 0, 0, 0, 0, \"sky\"\n",
         2 * kScreen * (3 + 4)},
        {"picture layer",
         "LoadPictureLayerScript 0, 0, 0, 0, 0, 0, \"pa\"\nLoadPictureLayerScript 0, 0, 0, 0, 0, 0, \"pb\"\n",
         2 * 200 * 300 * (3 + 4 + 2)},
        {"sprite overlay", "ShowSpriteOverlay 0, 0, 0, \"spa\"\nShowSpriteOverlay 0, 0, 0, \"spb\"\n",
         2 * 100 * 100 * (3 + 4 + 2)},
        {"layer animation", "LoadLayerAnimationScript 2, 0, 0, 0, \"cel\"\n", kAnmFileSize + 200 * 200 * (3 + 4 + 2)},
        {"message box", "ZoomBackgroundNow 50, 50, 400, 300\n", kMessageBoxWork},
    };
    for (const RunawayCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInterpreter();
        ResetSceneRecords();
        boxes_.clear();
        const int quitsBefore = QuitCount();
        // v1 counts the passes the step made.
        Start(std::string("SetVariable 1, v1, 0, 0\ntop:\nSetVariable 2, v1, 0, 1\n") + c.body + "Jump top\n");
        EXPECT_EQ(Run(clock_.NowMs()), 0);
        EXPECT_GE(V(1), 1);
        EXPECT_LE(uint64_t(V(1)), kStepWorkBudget / c.leastWorkPerPass + 1);
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_.back().text, std::string(GetResourceText(kTextUnknownError)) + "\r\n");
        EXPECT_EQ(QuitCount(), quitsBefore + 1);
        EXPECT_EQ(g_shell.quitRequested, 1);
    }
}

TEST_F(StepBudgetTest, ASceneSetUpInOneStepRunsThrough) {
    Start(
        "LoadBackgroundScript 0, 0, 0, 0, \"sea\"\n"
        "LoadPictureLayerScript 0, 0, 0, 0, 0, 0, \"pa\"\n"
        "LoadPictureLayerScript 1, 0, 0, 0, 0, 0, \"pb\"\n"
        "LoadPictureLayerScript 2, 0, 0, 0, 0, 0, \"pa\"\n"
        "LoadPictureLayerScript 3, 0, 0, 0, 0, 0, \"pb\"\n"
        "LoadPictureLayerScript 4, 0, 0, 0, 0, 0, \"pa\"\n"
        "LoadLayerAnimationScript 6, 0, 0, 0, \"cel\"\n"
        "ShowSpriteOverlay 0, 0, 0, \"spa\"\n"
        "LoadFace \"face\"\n"
        "LoadRuleImage \"rule\"\n"
        "LoadImageMapChoice \"map\"\n"
        "YieldFrame\n"
        "SetVariable 1, v2, 0, 1\n"
        "YieldFrame\n");
    const uint64_t before = WorkDone();
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    // Far inside the budget: a heavier scene still has room.
    EXPECT_LT(WorkDone() - before, kStepWorkBudget / 4);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(g_imageMap.loaded, 1);
    EXPECT_EQ(g_messageWindow.face.loaded, 1);
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    EXPECT_EQ(V(2), 1);
    EXPECT_EQ(QuitCount(), 0);
}

}  // namespace
}  // namespace hs::testing
