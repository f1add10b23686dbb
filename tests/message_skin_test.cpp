// The message window's skin and the face picture from bad files: too many
// frames, masks of the wrong size, names the record cannot keep.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/slot_numbers.h"

#include "tests/scene_fixture.h"
#include "text/message_window.h"

namespace hs::testing {
namespace {

// ---- The skin and face loaders on bad files ---------------------------------------------

class SkinLoadTest : public SceneTest {
protected:
    void TearDown() override {
        ReleaseMessageWindowSkin();
        UnloadFaceImage();
        SceneTest::TearDown();
    }
    // `placeOf` gives frame k's place (from frame 1 on; (5, 5) without it).
    void AddSkin(int frames, int hitW = 800, int hitH = 222, int maskOf = -1,
                 std::function<Point(int)> placeOf = nullptr) {
        std::vector<YipSourceFrame> pics, masks;
        for (int k = 0; k < frames; ++k) {
            const int w = k == 0 ? 800 : 20, h = k == 0 ? 222 : 10;
            const Point at = k == 0 ? Point{0, 0} : placeOf ? placeOf(k) : Point{5, 5};
            pics.push_back(SolidFrame(w, h, Colour{10, 20, 30}, at.x, at.y));
            masks.push_back(k == maskOf ? FlatMask(w + 1, h, 200) : FlatMask(w, h, 200));
        }
        Add("CHIP.ARC", "WinBase0.yip", Picture24(pics));
        Add("CHIP.ARC", "WinBase0.msk", Mask8(masks));
        Add("CHIP.ARC", "Winip0.msk", Mask8({FlatMask(hitW, hitH, 1)}));
        for (int i = 0; i < 3; ++i) {
            Add("CHIP.ARC", "SelWnd0" + std::to_string(i) + ".yip", Picture24({SolidFrame(40, 20, Colour{1, 2, 3})}));
            Add("CHIP.ARC", "SelWnd0" + std::to_string(i) + ".msk", Mask8({FlatMask(40, 20, 100)}));
        }
        Flush();
    }
};

TEST_F(SkinLoadTest, ASkinWithTooManyFramesFillsOnlyTheSkinSlots) {
    AddSkin(60);
    ASSERT_EQ(LoadMessageWindowSkin(0), 1);
    EXPECT_EQ(g_windowSkin.frameCount, kSkinFrameCount);
    EXPECT_EQ(SlotSurface(kSkinFirstSlot + 44) != nullptr, true);
    for (int32_t s = kSkinFirstSlot + 45; s < kSkinFirstSlot + 60; ++s) EXPECT_EQ(SlotSurface(s), nullptr) << s;
    EXPECT_EQ(LoadMessageWindowSkin(0), 1) << "already loaded";
}

TEST_F(SkinLoadTest, AHitMaskOfTheWrongSizeFailsTheLoadAndReleasesEverything) {
    AddSkin(45, 400, 222);
    EXPECT_EQ(LoadMessageWindowSkin(0), 0);
    EXPECT_EQ(g_windowSkin.style, -1);
    EXPECT_EQ(SlotSurface(kSkinFirstSlot), nullptr);
    EXPECT_EQ(HitTestMessageWindow(10, 500), -1);
}

TEST_F(SkinLoadTest, AFrameMaskOfAnotherSizeFailsTheLoad) {
    AddSkin(45, 800, 222, 12);
    EXPECT_EQ(LoadMessageWindowSkin(0), 0);
    EXPECT_EQ(g_windowSkin.frameCount, 0);
}

// The buttons far to the left of a window the settings put far to the left,
// the overlay at the right end of the range: nothing lands in the window.
TEST_F(SkinLoadTest, FramesPlacedAtTheEndsOfTheRangeStayOutsideTheWindow) {
    AddSkin(45, 800, 222, -1, [](int k) {
        return k == kFrameOverlay ? Point{INT32_MAX - 5, 5} : Point{INT32_MIN + 5, INT32_MIN + 5};
    });
    ASSERT_EQ(LoadMessageWindowSkin(0), 1);
    const Rect& overlay = g_windowSkin.frameRect[kFrameOverlay];
    EXPECT_GE(overlay.left, 800);
    EXPECT_GE(overlay.Width(), 0);
    const Rect& button = g_windowSkin.frameRect[kFrameButtonNormal];
    EXPECT_LE(button.right, 0);
    EXPECT_LE(button.bottom, 0);

    const int32_t savedPos[2] = {g_settings.MsgPos[0], g_settings.MsgPos[1]};
    g_settings.MsgPos[0] = INT32_MIN + 10;
    g_settings.MsgPos[1] = INT32_MIN + 10;
    ASSERT_EQ(CreateSlotSurface(slot::kMessageWindow, 800, 222), 1);
    ASSERT_EQ(CreateSlotSurface(slot::kUnderMessageWindow, 800, 222), 1);
    Fill(slot::kScreenImage, Colour{200, 0, 0});
    Fill(slot::kUnderMessageWindow, Colour{0, 0, 0});
    UpdateWindowButtons();
    RebuildWindowImageForEntry(0);
    g_settings.MsgPos[0] = savedPos[0];
    g_settings.MsgPos[1] = savedPos[1];
    EXPECT_EQ(At(slot::kScreenImage, 0, 0), (Colour{200, 0, 0}));
    EXPECT_EQ(At(slot::kScreenImage, 799, 599), (Colour{200, 0, 0}));
    // The base alone over the backdrop; the overlay is not in the window.
    const Colour base = At(slot::kUnderMessageWindow, 400, 100);
    for (int32_t x : {0, 10, 790, 799}) EXPECT_EQ(At(slot::kUnderMessageWindow, x, 5), base) << x;
}

TEST_F(SkinLoadTest, FaceNamesFromSavesAndScriptsStayInsideTheRecord) {
    // A saved record whose name fills all sixteen bytes comes back ended.
    std::vector<uint8_t> bytes(SyncedSize<FacePicture>());
    bytes[0] = 1;
    std::memset(bytes.data() + 16, 'x', 16);
    FacePicture f;
    ASSERT_TRUE(ReadRecord(bytes.data(), bytes.size(), f));
    EXPECT_EQ(strnlen(f.name, sizeof f.name), 15u);
    EXPECT_FALSE(ReadRecord(bytes.data(), 31, f));
    std::vector<uint8_t> out;
    WriteRecord(out, f);
    EXPECT_EQ(out.size(), SyncedSize<FacePicture>());
    // A name the record cannot keep is refused; so is a face whose mask does not fit.
    EXPECT_EQ(LoadFaceImage("a_name_of_sixteen"), 0);
    Add("CHIP.ARC", "fc.yip", Picture24({SolidFrame(172, 172, Colour{9, 9, 9})}));
    Add("CHIP.ARC", "fc.msk", Mask8({FlatMask(100, 172, 255)}));
    Flush();
    EXPECT_EQ(LoadFaceImage("fc"), 0);
    EXPECT_EQ(g_messageWindow.face.loaded, 0);
}

}  // namespace
}  // namespace hs::testing
