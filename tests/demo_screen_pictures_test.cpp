// The demo's pictures of the system screens, as the screens take them from
// the demo data: the mark of new things holds both the save screen's badge
// and the keyword list's tag.
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "state/system_planes.h"
#include "tests/support/frame_harness.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace hs::testing {
namespace {

// The save screen takes the 44 x 25 piece at (0, 0) of the new mark, the
// keyword list the 18 x 15 piece at (0, 18): each lies within the picture and
// its mask, and every row of each is marked somewhere.
TEST(DemoScreenPictures, TheNewMarkHoldsTheBadgeAndTheTagWhole) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    constexpr int32_t kNewMarkSlot = 2027;
    int32_t width = 0, height = 0;
    ASSERT_NE(GetSlotSize(kNewMarkSlot, &width, &height), 0);
    const MaskPlane& mask = g_systemPlanes.newMark;
    ASSERT_TRUE(mask);
    struct Piece {
        const char* user;
        Rect rect;
    };
    for (const Piece& piece : {Piece{"the save screen's badge", {0, 0, 44, 25}},
                               Piece{"the keyword list's tag", {0, 18, 18, 33}}}) {
        const Rect& r = piece.rect;
        EXPECT_GE(width, r.right) << piece.user;
        EXPECT_GE(height, r.bottom) << piece.user;
        ASSERT_GE(mask.width, r.right) << piece.user;
        ASSERT_GE(mask.height, r.bottom) << piece.user;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            int32_t marked = 0;
            for (int32_t x = r.left; x < r.right; ++x) marked += mask.plane[size_t(y) * mask.width + x] != 0;
            EXPECT_GT(marked, 0) << piece.user << ": row " << y << " is empty";
        }
    }
    EXPECT_EQ(h.Close(), 0);
}

}  // namespace
}  // namespace hs::testing
