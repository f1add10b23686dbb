// The demo's pictures of the system screens, as the screens take them from
// the demo data: the mark of new things holds both the save screen's badge
// and the keyword list's tag; on every page of the configuration screen each
// control has a place of its own in the button mask, where it is drawn and
// wherever its slider's knob can stand, and none is too small to point at;
// the panel shows the buttons the screen only describes. As the player sees
// them: on the title the configuration screen shows saving unavailable, in
// the game available; the buttons without pictures of their own show, while
// pointed at, the option in force; the font list's arrows point the way they
// scroll it; the save and load screens name the configuration pages as its
// tabs do.
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/config_layout.h"
#include "screens/config_screen.h"
#include "screens/config_settings.h"
#include "screens/screen_pictures.h"
#include "state/message_state.h"
#include "state/screen_modes.h"
#include "state/system_planes.h"
#include "tests/support/frame_harness.h"
#include "tests/support/pointer_clicks.h"
#include "tests/support/title_menu.h"
#include "text/message_window.h"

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

// ---- As the player sees them ---------------------------------------------------

// The box of each control of a configuration page in its button mask, read
// while the screen is closed (the screen's pictures take the same slots).
std::map<int32_t, Rect> ControlBoxes(int32_t page, std::initializer_list<int32_t> controls) {
    std::map<int32_t, Rect> boxes;
    ScreenPictureSet set;
    if (!LoadScreenPictures(ConfigPictures(page), set)) return boxes;
    for (const int32_t id : controls) boxes[id] = MaskBox(set, id);
    FreeScreenPictures(set);
    return boxes;
}

bool ConfigSettled() {
    return g_screenModes.configOpen && !IsTransitionActive() && !g_compositor.ScreenReturning;
}

// A pixel of a button's fill, clear of its rounded corners and of its label,
// which stands in the middle.
uint32_t Fill(const Surface& screen, const Rect& box) {
    return screen.GetPixel(box.left + 5, box.top + 5) & 0xFFFFFF;
}

// The configuration screen as the title's choice opens it.
void OpenOnTheTitle(FrameHarness& h) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(PickOnTitle(h, kTitleSettings));
    ASSERT_TRUE(h.RunUntil(ConfigSettled, 120));
}

const std::initializer_list<int32_t> kTabsOfSaving = {kConfigSave, kConfigBack, kConfigTitle};

// On the title saving is refused and there is no game to go back to: the
// save tab looks as unavailable as the back tab. In the game both look as
// available as the title tab.
TEST(DemoScreenPictures, TheTitlesConfigurationShowsSavingUnavailable) {
    {
        FrameHarness h;
        ASSERT_TRUE(h.started());
        std::map<int32_t, Rect> box = ControlBoxes(0, kTabsOfSaving);
        ASSERT_NO_FATAL_FAILURE(OpenOnTheTitle(h));
        const Surface& s = h.Screen();
        EXPECT_EQ(Fill(s, box[kConfigSave]), Fill(s, box[kConfigBack])) << "the title's save tab looks unavailable";
        EXPECT_NE(Fill(s, box[kConfigSave]), Fill(s, box[kConfigTitle]));
        EXPECT_EQ(HitTestConfigScreen(box[kConfigSave].left + 5, box[kConfigSave].top + 5), 0)
            << "and is unavailable";
        EXPECT_EQ(h.Close(), 0);
    }
    FrameHarness h(WithStart("    ShowSpeakerMessage 1, 0, 0, 0, \"案内\", \"あいうえお%K\"\n"
                             "rest:\n    YieldFrame\n    Jump rest\n"));
    ASSERT_TRUE(h.started());
    std::map<int32_t, Rect> box = ControlBoxes(0, kTabsOfSaving);
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.messageActive && !IsWindowAnimating(); }));
    Point button;
    ASSERT_TRUE(FindPoint(HitTestMessageWindow, kButtonConfig, button));
    ClickAt(h, button);
    ASSERT_TRUE(h.RunUntil(ConfigSettled, 120));
    h.MouseTo(790, 590);  // the pointer on nothing
    h.RunFrames(2);
    const Surface& s = h.Screen();
    EXPECT_EQ(Fill(s, box[kConfigSave]), Fill(s, box[kConfigTitle])) << "the game's save tab looks available";
    EXPECT_EQ(Fill(s, box[kConfigBack]), Fill(s, box[kConfigTitle]));
    EXPECT_EQ(h.Close(), 0);
}

// The aspect and window style buttons have no state pictures, and the
// pointer is never let onto the option in force: their descriptions light
// the button pointed at as a hovered button is lit, and pointing at one
// window style shows the other in force.
TEST(DemoScreenPictures, TheButtonsWithoutPicturesShowTheOptionInForceWhenPointedAt) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    constexpr int32_t kWindow = 1, kFullScreen = 2, kStretch = 3, kBars = 4, kNormal = 7, kSimple = 8;
    std::map<int32_t, Rect> box = ControlBoxes(0, {kWindow, kFullScreen, kStretch, kBars, kNormal, kSimple});
    ASSERT_NO_FATAL_FAILURE(OpenOnTheTitle(h));
    const auto pointAt = [&](int32_t id) {
        PointTo(h, Point{box[id].left + 8, box[id].top + 8});
        h.RunFrames(1);
    };
    const auto look = [&](int32_t id) { return Fill(h.Screen(), box[id]); };
    // The looks of a button with state pictures: in force, and hovered.
    const bool windowed = IsConfigOptionInForce(0, kWindow);
    const int32_t inForce = windowed ? kWindow : kFullScreen, other = windowed ? kFullScreen : kWindow;
    const uint32_t forceLook = look(inForce);
    pointAt(other);
    const uint32_t hoverLook = look(other);
    ASSERT_NE(forceLook, hoverLook);

    h.MouseTo(790, 590);
    h.RunFrames(2);
    const uint32_t restLook = look(kStretch);
    ASSERT_EQ(look(kSimple), restLook) << "at rest the buttons show no state";
    ASSERT_EQ(g_settings.values[kSimpleWindow], 0);
    pointAt(kSimple);
    EXPECT_EQ(look(kSimple), hoverLook) << "the window style pointed at";
    EXPECT_EQ(look(kNormal), forceLook) << "the window style in force";
    ClickAt(h, Point{box[kSimple].left + 8, box[kSimple].top + 8});
    ASSERT_EQ(g_settings.values[kSimpleWindow], 1);
    pointAt(kNormal);
    EXPECT_EQ(look(kNormal), hoverLook);
    EXPECT_EQ(look(kSimple), forceLook) << "the simple window chosen is in force";

    ASSERT_TRUE(IsConfigOptionInForce(0, kStretch));
    pointAt(kBars);
    EXPECT_EQ(look(kBars), hoverLook) << "an aspect not in force lights up";
    pointAt(kStretch);
    EXPECT_EQ(look(kStretch), restLook) << "the aspect in force does not";
    EXPECT_EQ(look(kBars), restLook);
    EXPECT_EQ(h.Close(), 0);
}

// A frame's ink: where it has its brightest colour (the labels are drawn in
// the lightest colour of their pictures).
std::vector<std::vector<bool>> Ink(int32_t frame, const Rect& piece) {
    const Surface* s = SlotSurface(kScreenFrameSlotFirst + frame);
    std::vector<std::vector<bool>> ink;
    if (!s) return ink;
    uint32_t brightest = 0;
    const auto light = [](uint32_t c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF); };
    for (int32_t y = piece.top; y < piece.bottom; ++y)
        for (int32_t x = piece.left; x < piece.right; ++x)
            if (light(s->GetPixel(x, y) & 0xFFFFFF) > light(brightest)) brightest = s->GetPixel(x, y) & 0xFFFFFF;
    for (int32_t y = piece.top; y < piece.bottom; ++y) {
        std::vector<bool> row;
        for (int32_t x = piece.left; x < piece.right; ++x) row.push_back((s->GetPixel(x, y) & 0xFFFFFF) == brightest);
        ink.push_back(row);
    }
    return ink;
}

// The ink cut to the box around it.
std::vector<std::vector<bool>> Trimmed(const std::vector<std::vector<bool>>& ink) {
    int32_t top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
    for (int32_t y = 0; y < int32_t(ink.size()); ++y)
        for (int32_t x = 0; x < int32_t(ink[size_t(y)].size()); ++x)
            if (ink[size_t(y)][size_t(x)]) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    std::vector<std::vector<bool>> out;
    for (int32_t y = top; y <= bottom; ++y)
        out.emplace_back(ink[size_t(y)].begin() + left, ink[size_t(y)].begin() + right + 1);
    return out;
}

// The font list's arrows: the upper one brings the next face in from above,
// the lower one the face before from below, and each points its way, in
// every state it is drawn in.
TEST(DemoScreenPictures, TheFontListsArrowsPointTheWayTheyScroll) {
    FrameHarness h(WithStart("rest:\n    YieldFrame\n    Jump rest\n"));
    ASSERT_TRUE(h.started());
    ScreenPictureSet set;
    ASSERT_TRUE(LoadScreenPictures(ConfigPictures(1), set));
    for (const ConfigPiece& p : ConfigButtonPieces(1)) {
        if (p.id != 9 && p.id != 10) continue;
        for (const int32_t frame : {kConfigFrameStates[1][0], kConfigFrameStates[1][1]}) {
            const std::vector<std::vector<bool>> arrow = Trimmed(Ink(frame, p.rect));
            ASSERT_GE(arrow.size(), 3u) << "arrow " << p.id << " in frame " << frame;
            const auto width = [](const std::vector<bool>& row) { return std::count(row.begin(), row.end(), true); };
            for (size_t y = 1; y < arrow.size(); ++y) {
                if (p.id == 9)
                    EXPECT_GT(width(arrow[y]), width(arrow[y - 1])) << "the upper arrow points up, row " << y;
                else
                    EXPECT_LT(width(arrow[y]), width(arrow[y - 1])) << "the lower arrow points down, row " << y;
            }
        }
    }
    FreeScreenPictures(set);
    EXPECT_EQ(h.Close(), 0);
}

// The save and load screens' buttons to the three configuration pages bear
// the labels of the configuration screen's own tabs for those pages.
TEST(DemoScreenPictures, TheSaveScreensConfigurationButtonsNameThePagesAsTheirTabsDo) {
    FrameHarness h(WithStart("rest:\n    YieldFrame\n    Jump rest\n"));
    ASSERT_TRUE(h.started());
    std::vector<std::vector<std::vector<bool>>> tabs;
    {
        ScreenPictureSet set;
        ASSERT_TRUE(LoadScreenPictures(ConfigPictures(0), set));
        for (int32_t page = 0; page < 3; ++page) {
            const ScreenElementRect& f = set.frames[size_t(2 * page + 1)];  // the tab's normal frame
            tabs.push_back(Trimmed(Ink(2 * page + 1, Rect{0, 0, f.width, f.height})));
            ASSERT_FALSE(tabs.back().empty());
        }
        FreeScreenPictures(set);
    }
    for (const char* screen : {"save", "load"}) {
        const std::string picture = std::string(screen) + ".yip", mask = std::string(screen) + ".msk",
                          ids = std::string(screen) + "ip.msk";
        ScreenPictureSet set;
        ASSERT_TRUE(LoadScreenPictures(ScreenPictureNames{picture.c_str(), mask.c_str(), ids.c_str(), 34}, set));
        for (int32_t page = 0; page < 3; ++page) {
            // Buttons 22..24, each a normal and a hovered frame from frame 1.
            const ScreenElementRect& f = set.frames[size_t(2 * page + 1)];
            EXPECT_EQ(Trimmed(Ink(2 * page + 1, Rect{0, 0, f.width, f.height})), tabs[size_t(page)])
                << screen << " screen's button to page " << page + 1;
        }
        FreeScreenPictures(set);
    }
    EXPECT_EQ(h.Close(), 0);
}

}  // namespace
}  // namespace hs::testing
