// The screen, quit and save instructions and the picture view's, run by the
// interpreter: where each leaves the program counter, the quit request, the
// save lock and the autosave request with their variables, the quick save
// refused under the lock, and the picture view's load, source and glides.
#include "tests/scene_script_fixture.h"

#include "host/cp932.h"
#include "platform/settings.h"
#include "scene/tweens.h"
#include "state/save_requests.h"

#include <tuple>

namespace hs::testing {
namespace {

// A rectangle's edges, to compare and print.
std::tuple<int32_t, int32_t, int32_t, int32_t> Edges(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

constexpr Colour kRed{255, 0, 0};
constexpr Colour kGreen{0, 200, 0};

class SystemInstructionTest : public SceneScriptTest {
protected:
    // Packs red into the low byte and blue into the third, the order FillSlot takes, while At
    // reads red from the third byte. kRed goes in as 0x0000FF and comes back from GetPixel as
    // 0xFF0000; mixing up the two orders would swap red and blue.
    void Fill(int32_t slotNo, Colour c) { FillSlot(slotNo, uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16); }
    Colour At(int32_t slotNo, int32_t x, int32_t y) {
        const uint32_t p = SlotSurface(slotNo)->GetPixel(x, y);
        return Colour{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }
};

// With the variable at 0 the instruction requests the quit itself and leaves the program counter
// on its own line, so a later Run executes Quit again. The SetVariable behind it is a probe: v5
// staying 0 shows that the script did not get past the quit.
TEST_F(SystemInstructionTest, QuitWithoutTheQuestionAsksToQuitAndIsMetAgain) {
    V(kVarAskBeforeQuit) = 0;
    Start("Quit\nSetVariable 1, v5, 0, 1\n");
    EXPECT_EQ(Run(1000), 1);
    EXPECT_EQ(QuitCount(), 1);
    EXPECT_EQ(g_scriptState.pc, 0u);
    EXPECT_EQ(V(5), 0);
    // Refused, the quit is asked for again.
    EXPECT_EQ(Run(1015), 1);
    EXPECT_EQ(QuitCount(), 2);
    EXPECT_EQ(g_scriptState.pc, 0u);
}

// With the variable at 1 the instruction makes no quit request of its own. It ends the frame with
// the counter already on the next line, so v5 is still 0 after the first Run and becomes 1 in the
// second.
TEST_F(SystemInstructionTest, QuitWithTheQuestionGoesOnAfterIt) {
    V(kVarAskBeforeQuit) = 1;
    Start("Quit\nSetVariable 1, v5, 0, 1\nYieldFrame\n");
    EXPECT_EQ(Run(1000), 1);
    EXPECT_EQ(QuitCount(), 0);
    EXPECT_EQ(g_scriptState.pc, 1u);
    EXPECT_EQ(V(5), 0);
    EXPECT_EQ(Run(1015), 1);
    EXPECT_EQ(V(5), 1);
}

TEST_F(SystemInstructionTest, ScreensTheQuestionAndTheQuickLoadYieldAfterThemselves) {
    for (const char* source : {"OpenLoadScreen\n", "OpenSaveScreen\n", "OpenBacklogScript\n", "OpenConfigScript\n",
                               "AskQuit\n", "QuickLoad\n"}) {
        // Each source starts from a fresh interpreter, and v5 is zeroed by hand, so a value left
        // by the previous round cannot pass for the probe's.
        ResetInterpreter();
        V(5) = 0;
        Start(std::string(source) + "SetVariable 1, v5, 0, 1\n");
        EXPECT_EQ(Run(1000), 1) << source;
        EXPECT_EQ(V(5), 0) << source;
        EXPECT_EQ(g_scriptState.pc, 2u) << source;
        EXPECT_EQ(QuitCount(), 0) << source;
    }
}

TEST_F(SystemInstructionTest, SaveLockAndAutosaveRequest) {
    // The variable is read when RequestAutosave runs: at 1 it suppresses the request, and once
    // cleared between the two frames the same instruction goes through. The YieldFrame lines split
    // the script so that the test can change it in between.
    V(kVarNoAutosave) = 1;
    Start("SetSaveLock 1\nRequestAutosave\nYieldFrame\nSetSaveLock 0\nRequestAutosave\nYieldFrame\n");
    EXPECT_EQ(Run(1000), 1);
    EXPECT_EQ(g_saveRequests.saveLock, 1);
    EXPECT_EQ(g_saveRequests.autosaveRequested, 0);
    V(kVarNoAutosave) = 0;
    EXPECT_EQ(Run(1015), 1);
    EXPECT_EQ(g_saveRequests.saveLock, 0);
    EXPECT_EQ(g_saveRequests.autosaveRequested, 1);
    // The return to the title clears both.
    g_saveRequests.saveLock = 1;
    // The request is still 1 from the second frame and the lock has just been set by hand, so both
    // zeros below have to come from this reset.
    ResetInterpreter();
    EXPECT_EQ(g_saveRequests.saveLock, 0);
    EXPECT_EQ(g_saveRequests.autosaveRequested, 0);
}

TEST_F(SystemInstructionTest, TheSaveLockTravelsAsOneWord) {
    // Any nonzero lock comes back as 1: 7 and -1 are both normalised on the way through the
    // four-byte record, so the raw number does not survive a save.
    for (const int32_t lock : {0, 1, -1, 7}) {
        SaveRequests r;
        r.saveLock = lock;
        ByteWriter w;
        WriteRecord(w, r);
        ASSERT_EQ(w.size(), 4u);
        SaveRequests back;
        ByteReader in(w.buffer());
        ASSERT_TRUE(ReadRecord(in, back));
        EXPECT_EQ(back.saveLock, lock != 0 ? 1 : 0);
    }
    SaveRequests r;
    // An empty buffer cannot supply the word, and the read has to report that instead of returning
    // a default lock.
    ByteReader cut(nullptr, 0);
    EXPECT_FALSE(ReadRecord(cut, r));
}

// The refused save does not yield: v5 is set within the same Run. The red fill is the witness for
// the screen image, since any composition into that slot would replace it.
TEST_F(SystemInstructionTest, AQuickSaveUnderTheLockLeavesTheScreenAndGoesOn) {
    g_saveRequests.saveLock = 1;
    Fill(slot::kScreenImage, kRed);
    Start("QuickSave\nSetVariable 1, v5, 0, 1\nYieldFrame\n");
    EXPECT_EQ(Run(1000), 1);
    EXPECT_EQ(V(5), 1);
    EXPECT_EQ(At(slot::kScreenImage, 10, 10), kRed);
    // Unlocked, the thumbnail's compositions redraw the screen image.
    g_saveRequests.saveLock = 0;
    ResetInterpreter();
    Fill(slot::kScreenImage, kRed);
    // Writes 2 where the first script wrote 1, so a leftover v5 cannot satisfy the check.
    Start("QuickSave\nSetVariable 1, v5, 0, 2\nYieldFrame\n");
    EXPECT_EQ(Run(1000), 1);
    EXPECT_EQ(V(5), 2);
    EXPECT_NE(At(slot::kScreenImage, 10, 10), kRed);
}

class PictureViewInstructionTest : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the archive would be written on a half-built fixture.
        if (HasFatalFailure()) return;
        // Each picture is paired with a mask of the same base name. The pv pair agrees at 120 by
        // 80, while odd has a mask 60 wide for a picture 120 wide, which is what makes its load
        // fail.
        WriteArc("CHIP.ARC", {{"pv.yip", Picture24({SolidFrame(120, 80, kGreen)})},
                              {"pv.msk", Mask8({FlatMask(120, 80, 255)})},
                              {"odd.yip", Picture24({SolidFrame(120, 80, kGreen)})},
                              {"odd.msk", Mask8({FlatMask(60, 80, 255)})}});
    }
    // Refers to the global view that the instructions and UpdatePictureView work on, so a
    // reference taken once shows later changes.
    PictureView& View() { return g_sceneTweens.view; }
};

// The final 2 makes the second operand a variable number, so y is 33 and not 20. The destination
// takes the picture's size from there: 10 + 120 = 130 and 33 + 80 = 113.
TEST_F(PictureViewInstructionTest, LoadShowsThePictureAtItsPlace) {
    V(20) = 33;
    Start("LoadPictureView 10, 20, 0, 2, \"pv\"\nYieldFrame\n");  // y from variable 20
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    const PictureView& v = View();
    EXPECT_EQ(v.shown, 1);
    EXPECT_EQ(Edges(v.pictureRect), Edges(Rect{0, 0, 120, 80}));
    EXPECT_EQ(Edges(v.srcRect), Edges(Rect{0, 0, 120, 80}));
    EXPECT_EQ(Edges(v.dstRect), Edges(Rect{10, 33, 130, 113}));
    EXPECT_STREQ(v.name, "pv");
    EXPECT_EQ(v.frameMask, 0u);
    EXPECT_TRUE(bool(v.mask));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(PictureViewInstructionTest, AMissingPictureOrAMaskOfAnotherSizeTakesTheMissingFilePath) {
    for (const char* source : {"LoadPictureView 0, 0, 0, 0, \"nopv\"\n", "LoadPictureView 0, 0, 0, 0, \"odd\"\n"}) {
        ResetInterpreter();
        boxes_.clear();
        // The quit count keeps running across the two sources, so each round compares with its own
        // starting value, while the boxes are simply cleared.
        const int quits = QuitCount();
        Start(source);
        EXPECT_EQ(Run(clock_.NowMs()), 0) << source;
        EXPECT_EQ(boxes_.size(), 1u) << source;
        EXPECT_EQ(QuitCount(), quits + 1) << source;
        EXPECT_EQ(View().name[0], '\0') << source;
    }
}

// The operands are left, top, width and height. 20, 10, 50, 40 gives the source 20..70 by 10..50,
// and the destination keeps its corner but takes the new size, ending at 150, 140. The second
// source would end at 100 + 30 = 130, beyond the width of 120, so the view is hidden and one
// message box appears; the script still runs on to its next yield.
TEST_F(PictureViewInstructionTest, SourceBeyondThePictureIsRefusedWithItsMessage) {
    Start("LoadPictureView 100, 100, 0, 0, \"pv\"\n"
          "SetPictureViewSource 20, 10, 50, 40\n"
          "YieldFrame\n"
          "SetPictureViewSource 100, 0, 30, 40\n"
          "YieldFrame\n");
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    EXPECT_EQ(Edges(View().srcRect), Edges(Rect{20, 10, 70, 50}));
    EXPECT_EQ(Edges(View().dstRect), Edges(Rect{100, 100, 150, 140}));
    EXPECT_EQ(View().shown, 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Run(clock_.NowMs()), 1);
    EXPECT_EQ(View().shown, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(LastBoxText(), "[T]小コマのフレームサイズが不正です");
}

// The same first operand means different things to the two moves. The destination adds 50 to its
// left edge, 100 to 150, while the source travels to 50, so from 10 its distance is 40.
TEST_F(PictureViewInstructionTest, DestinationMovesByItsOffsetAndSourceMovesToItsPlace) {
    Start("LoadPictureView 100, 100, 0, 0, \"pv\"\n"
          "SetPictureViewSource 10, 0, 60, 80\n"
          "MovePictureViewDestination 50, 0, 300, 0, 0, 0, 0\n"
          "MovePictureViewSource 50, 0, 200\n"
          "YieldFrame\n");
    const uint32_t start = clock_.NowMs();
    EXPECT_EQ(Run(start), 1);  // the destination's glide yields
    PictureView& v = View();
    EXPECT_EQ(v.dstMoving, 1);
    EXPECT_EQ(v.dstStartX, 100);
    EXPECT_EQ(v.dstDx, 50);
    clock_.Set(start + 150);
    // Halfway through the 300 ms glide the offset is half done: 100 + 50 * 150 / 300 = 125.
    UpdatePictureView(clock_.NowMs());
    EXPECT_EQ(v.dstRect.left, 125);
    clock_.Set(start + 300);
    UpdatePictureView(clock_.NowMs());
    EXPECT_EQ(v.dstRect.left, 150);
    EXPECT_EQ(v.dstMoving, 0);
    EXPECT_EQ(Run(clock_.NowMs()), 1);  // the source's glide yields too
    EXPECT_EQ(v.srcMoving, 1);
    EXPECT_EQ(v.srcStartX, 10);
    EXPECT_EQ(v.srcDx, 40);
    // The source's glide began at start + 300, when the second Run reached it, and lasts 200 ms.
    clock_.Set(start + 500);
    UpdatePictureView(clock_.NowMs());
    EXPECT_EQ(v.srcRect.left, 50);
    EXPECT_EQ(v.srcMoving, 0);
}

// The fifth operand chooses how a glide reacts to the effect skip setting: 0 cuts 300 ms to 100, 2
// makes it 0, and 1 keeps 300. Each move yields, the zero-length one included, so one Run covers
// one move.
TEST_F(PictureViewInstructionTest, HurriedDestinationGlidesAreShortenedOrDoneAtOnce) {
    Start("LoadPictureView 0, 0, 0, 0, \"pv\"\n"
          "MovePictureViewDestination 10, 0, 300, 0, 0, 0, 0\n"
          "MovePictureViewDestination 10, 0, 300, 0, 2, 0, 0\n"
          "MovePictureViewDestination 10, 0, 300, 0, 1, 0, 0\n");
    g_settings.values[kEffectSkip] = 1;
    const uint32_t expected[] = {100, 0, 300};  // a third, at once, as set
    for (const uint32_t duration : expected) {
        EXPECT_EQ(Run(clock_.NowMs()), 1);
        EXPECT_EQ(View().dstDuration, duration);
        // The glide ends before the script goes on.
        clock_.Advance(400);
        UpdatePictureView(clock_.NowMs());
        EXPECT_EQ(View().dstMoving, 0);
    }
    // The settings are global, so the skip is switched off again before other tests run.
    g_settings.values[kEffectSkip] = 0;
}

}  // namespace
}  // namespace hs::testing
