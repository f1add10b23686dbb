// The demo's pictures of the system screens, as the screens take them from
// the demo data: the mark of new things holds both the save screen's badge
// and the keyword list's tag; on every page of the configuration screen each
// control has a place of its own in the button mask, where it is drawn and
// wherever its slider's knob can stand, and none is too small to point at;
// the panel shows the buttons the screen only describes.
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "screens/config_layout.h"
#include "screens/screen_pictures.h"
#include "state/system_planes.h"
#include "tests/support/frame_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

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

// The configuration screen's pictures with the button mask of page 0..2, read
// as the screen reads them.
ScreenPictureNames ConfigPictures(int32_t page) {
    static std::string idMask;
    idMask = "cfg_p" + std::to_string(page + 1) + "m.msk";
    return ScreenPictureNames{.picture = "cfgbg.yip",
                              .mask = "cfgbg.msk",
                              .idMask = idMask.c_str(),
                              .maxFrames = kConfigFrameCount,
                              .firstFrameOnly = true,
                              .frameAlphas = true,
                              .idWidth = 800,
                              .idHeight = 600};
}

// A control's box on the screen, and whether the button mask names the
// control at every pixel of it.
struct Placed {
    int32_t id;
    Rect box;
};
Rect Moved(const Rect& r, const ScreenElementRect& frame) {
    return Rect{r.left + frame.x, r.top + frame.y, r.right + frame.x, r.bottom + frame.y};
}
std::string Covered(const ScreenPictureSet& set, const Placed& c) {
    std::map<int32_t, int32_t> others;
    for (int32_t y = c.box.top; y < c.box.bottom; ++y)
        for (int32_t x = c.box.left; x < c.box.right; ++x)
            if (const int32_t id = HitTestIdMask(set, x, y); id != c.id) ++others[id];
    std::string s;
    for (const auto& [id, n] : others) s += " id " + std::to_string(id) + ": " + std::to_string(n) + " px;";
    return s;
}

// The buttons of a page that have neither state pictures nor a track: only
// described when hovered.
std::vector<int32_t> UndrawnButtons(int32_t page) {
    if (page == 0) return {3, 4, 5, 6, 7, 8};  // aspect, window style
    if (page == 2) return {18, 19, 38};       // pan, system voice
    return {};
}

// The box around every pixel the button mask gives `id`.
Rect MaskBox(const ScreenPictureSet& set, int32_t id) {
    Rect box{800, 600, 0, 0};
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            if (HitTestIdMask(set, x, y) == id) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

TEST(DemoScreenPictures, EveryConfigurationControlHasAPlaceOfItsOwn) {
    FrameHarness h(WithStart("rest:\n    YieldFrame\n    Jump rest\n"));
    ASSERT_TRUE(h.started());
    for (int32_t page = 0; page < 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        ScreenPictureSet set;
        ASSERT_TRUE(LoadScreenPictures(ConfigPictures(page), set));
        ASSERT_EQ(set.frameCount, kConfigFrameCount);
        const ScreenElementRect& states = set.frames[size_t(kConfigFrameStates[page][0])];

        // Where each control is drawn over the panel: the buttons, the
        // tracks and the sound page's cells.
        std::vector<Placed> drawn;
        for (const ConfigPiece& p : ConfigButtonPieces(page)) drawn.push_back({p.id, Moved(p.rect, states)});
        const int32_t trackFrame = page == 1 ? kConfigFrameTextTrack : kConfigFrameSoundTrackOff;
        for (const ConfigPiece& p : ConfigTrackPieces(page))
            drawn.push_back({p.id, Moved(p.rect, set.frames[size_t(trackFrame)])});
        if (page == 2)
            for (int32_t l = 0; l < 16; ++l) {
                const Point at = kConfigCharacterCells[l];
                drawn.push_back({20 + l, Moved(Rect{at.x, at.y, at.x + 13, at.y + 14}, states)});
            }
        // Every place a slider's knob takes, from its first step to its last.
        if (page == 1) {
            const ScreenElementRect& o = set.frames[size_t(kConfigFrameTextTrack)];
            for (int32_t v = 1; v <= 11; ++v) {
                const int32_t x = o.x + int32_t((v - 1) * 15.5);
                drawn.push_back({6, Rect{x - 11, o.y, x + 9, o.y + 20}});
                drawn.push_back({13, Rect{x + 252, o.y + 164, x + 272, o.y + 184}});
            }
        } else if (page == 2) {
            const ScreenElementRect& o = set.frames[size_t(kConfigFrameKnobSheet)];
            for (int32_t step = 0; step <= 10; ++step) {
                const int32_t mixer = o.x + 130 + int32_t(step * 15.5) - 11;
                drawn.push_back({3, Rect{mixer, o.y, mixer + 20, o.y + 20}});
                const int32_t volume = o.x + int32_t(step * 15.5);
                for (int32_t r = 0; r < 4; ++r) {
                    const int32_t top = o.y + 33 + 27 * r;
                    drawn.push_back({6 + 3 * r, Rect{volume, top, volume + 20, top + 20}});
                }
                drawn.push_back({37, Rect{volume + 158, o.y + 286, volume + 178, o.y + 306}});
            }
        }
        for (const Placed& c : drawn) EXPECT_EQ(Covered(set, c), "") << "control " << c.id << " is covered";

        // Every control of the page can be pointed at: the button mask holds
        // at least a cell's 13 x 14 pixels of it.
        std::set<int32_t> ids;
        for (int32_t r = 0; r < kConfigGridRows; ++r)
            for (int32_t col = 0; col < kConfigGridColumns; ++col)
                if (kConfigGrids[page][r][col]) ids.insert(kConfigGrids[page][r][col]);
        for (const Placed& c : drawn) ids.insert(c.id);
        for (int32_t id = kConfigTabFirst; id <= kConfigQuit; ++id) ids.insert(id);
        const std::vector<int32_t> undrawn = UndrawnButtons(page);
        ids.insert(undrawn.begin(), undrawn.end());
        std::map<int32_t, int32_t> area;
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) ++area[HitTestIdMask(set, x, y)];
        for (const int32_t id : ids) EXPECT_GE(area[id], 13 * 14) << "control " << id;

        // The screen draws nothing of its own for the buttons it only
        // describes, so the panel under them must show them: it is opaque
        // wherever the mask holds one of them, bar a button's rounded corners.
        const int32_t panelFrame = kConfigFramePanel[page];
        const ScreenElementRect& pf = set.frames[size_t(panelFrame)];
        const MaskPlane* alpha = ScreenFrameAlpha(set, panelFrame);
        ASSERT_NE(alpha, nullptr);
        for (const int32_t id : undrawn) {
            const Rect box = MaskBox(set, id);
            int32_t clear = 0;
            for (int32_t y = box.top; y < box.bottom; ++y)
                for (int32_t x = box.left; x < box.right; ++x) {
                    const bool corner = (x < box.left + 4 || x >= box.right - 4) && (y < box.top + 4 || y >= box.bottom - 4);
                    const int32_t px = x - pf.x, py = y - pf.y;
                    const bool inside = px >= 0 && py >= 0 && px < alpha->width && py < alpha->height;
                    if (!corner && HitTestIdMask(set, x, y) == id &&
                        (!inside || alpha->plane[size_t(py) * alpha->width + px] != 255))
                        ++clear;
                }
            EXPECT_EQ(clear, 0) << "control " << id << " is not on the panel";
        }
        FreeScreenPictures(set);
    }
    EXPECT_EQ(h.Close(), 0);
}

}  // namespace
}  // namespace hs::testing
