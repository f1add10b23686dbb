// Every system screen keeps its pictures between openings: the game's start
// reads them ahead as an opening would; an opening again shows what the
// first showed, without reading or keeping more; a lost and restored device
// drops what was kept and the next opening reads it again and shows the
// same, as a display made again reads it again; the screens' shutdown lets
// go of all of it.
#include <gtest/gtest.h>

#include "platform/kept_slot_copies.h"
#include "platform/render_device.h"
#include "platform/render_device_state.h"
#include "platform/surface_slots.h"
#include "scene/transition.h"
#include "screens/backlog_screen.h"
#include "screens/config_screen.h"
#include "screens/keyword_screen.h"
#include "screens/save_load_screen.h"
#include "screens/screen_frame.h"
#include "screens/screen_pictures.h"
#include "screens/shortcut_menu.h"
#include "state/backlog_view.h"
#include "state/screen_modes.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"
#include "tests/support/screen_return.h"
#include "tools/writers/archive_writer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

struct Screen {
    const char* name;
    std::function<int32_t()> open;
    // The ids its buttons answer at a grid of points (empty: not looked at).
    std::function<int32_t(int32_t, int32_t)> hitTest;
};

class KeptScreenPictures : public ::testing::Test {
protected:
    KeptScreenPictures() : h(WithStart(kLineUnderTheScreens)) {}

    // The screen as the player sees it once its opening wipe is over, with
    // the pointer where it was at every opening.
    std::unique_ptr<Surface> Opened(const Screen& s) {
        h.MouseTo(400, 3);
        h.RunFrames(1);
        if (!s.open() || !h.RunUntil([] { return IsSystemScreenOpen() && !IsTransitionActive(); }, 60))
            return nullptr;
        h.RunFrames(2);
        return std::make_unique<Surface>(h.Screen());
    }
    static std::vector<int32_t> Ids(const Screen& s) {
        std::vector<int32_t> ids;
        if (s.hitTest)
            for (int32_t y = 4; y < 600; y += 8)
                for (int32_t x = 4; x < 800; x += 8) ids.push_back(s.hitTest(x, y));
        return ids;
    }

    FrameHarness h;
};

TEST_F(KeptScreenPictures, EveryScreenShowsTheSameAtItsNextOpeningAndAfterADeviceRestore) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    const Screen screens[] = {
        {"the configuration's first page", [] { return OpenConfigScreen(1, 0); }, HitTestConfigScreen},
        {"the configuration's sound page", [] { return OpenConfigScreen(3, 0); }, HitTestConfigScreen},
        {"the backlog", [] { return OpenBacklogScreen(kBacklogFromRing); }, nullptr},
        {"the keyword list", [] { return OpenKeywordList(0, 0); }, HitTestKeywordList},
        {"a keyword's entry", [] { return OpenKeywordEntry(3, 0); }, HitTestKeywordEntry},
        {"the shortcut menu", [] { return OpenShortcutMenu(); }, HitTestShortcutMenu},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        ForgetKeptScreenPictures();
        const auto first = Opened(s);
        ASSERT_TRUE(first);
        const std::vector<int32_t> ids = Ids(s);
        EXPECT_GT(KeptScreenPictureBytes(), size_t(800 * 600)) << "its pictures stay read";
        ASSERT_TRUE(BackToTheLine(h));
        EXPECT_FALSE(SlotSurface(kScreenFrameSlotFirst)) << "a close still frees the screen's slots";
        // With what the way back passed through (the entry goes back by the list).
        const size_t kept = KeptScreenPictureBytes();

        const auto second = Opened(s);
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->pixels == first->pixels) << "the kept pictures show as the read ones";
        EXPECT_EQ(Ids(s), ids) << "the kept button mask answers as the read one";
        EXPECT_EQ(KeptScreenPictureBytes(), kept) << "nothing more is kept";
        ASSERT_TRUE(BackToTheLine(h));
        EXPECT_EQ(KeptScreenPictureBytes(), kept);

        // A lost device drops the copies with its surfaces; the next opening
        // reads the files again and shows the same.
        SimulateDeviceLoss();
        EXPECT_EQ(KeptSlotCopyBytes(), 0u);
        ASSERT_EQ(RestoreLostSurfaces(), 1);
        h.RunFrames(2);
        const auto afterRestore = Opened(s);
        ASSERT_TRUE(afterRestore);
        EXPECT_TRUE(afterRestore->pixels == first->pixels) << "read again after the restore";
        EXPECT_EQ(Ids(s), ids);
        ASSERT_TRUE(BackToTheLine(h));
        EXPECT_EQ(KeptScreenPictureBytes(), kept);
    }

    // Every screen's set kept beside the others, then the screens' shutdown
    // lets go of all of them.
    for (const Screen& s : screens) {
        ASSERT_TRUE(Opened(s)) << s.name;
        ASSERT_TRUE(BackToTheLine(h)) << s.name;
    }
    EXPECT_GT(KeptScreenPictureBytes(), size_t(5) * 800 * 600);
    ShutdownScreens();
    EXPECT_EQ(KeptScreenPictureBytes(), 0u);
    EXPECT_EQ(KeptSlotCopyBytes(), 0u);
}

// The copies the screens keep, key by key: size, layout, colour key, pixels
// and the record a restore would reload them by.
struct CopyFacts {
    int32_t width, height, pitch, depth;
    uint32_t colorKey;
    std::vector<uint8_t> pixels;
    int32_t kind, frame, sourceWidth, sourceHeight, tone;
    std::string archive, file;
    bool operator==(const CopyFacts&) const = default;
};
std::map<std::string, CopyFacts> KeptCopies() {
    std::map<std::string, CopyFacts> facts;
    for (const KeptSlotCopy& c : g_keptSlotCopies.copies) {
        const Surface& s = *c.surface;
        const SlotSource& r = c.source;
        facts[c.key] = CopyFacts{s.width, s.height, s.pitch, s.format.depth, s.colorKey, s.pixels, r.kind, r.frame,
                                 r.width, r.height, r.tone, r.archive, r.fileName};
    }
    return facts;
}

const Screen kEveryScreen[] = {
    {"the save screen", [] { return OpenSaveLoadScreen(0, 1); }, nullptr},
    {"the load screen", [] { return OpenSaveLoadScreen(1, 1); }, nullptr},
    {"the configuration's first page", [] { return OpenConfigScreen(1, 0); }, HitTestConfigScreen},
    {"the configuration's second page", [] { return OpenConfigScreen(2, 0); }, HitTestConfigScreen},
    {"the configuration's sound page", [] { return OpenConfigScreen(3, 0); }, HitTestConfigScreen},
    {"the backlog", [] { return OpenBacklogScreen(kBacklogFromRing); }, nullptr},
    {"the keyword list", [] { return OpenKeywordList(0, 0); }, HitTestKeywordList},
    {"a keyword's entry", [] { return OpenKeywordEntry(3, 0); }, HitTestKeywordEntry},
    {"the shortcut menu", [] { return OpenShortcutMenu(); }, HitTestShortcutMenu},
};

// The game's start reads every screen's pictures ahead: each opening then
// reads nothing, and shows and keeps what an opening reading its files
// shows and keeps.
TEST_F(KeptScreenPictures, TheStartReadsEveryScreenAheadAsItsOpeningWouldReadIt) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    const size_t ahead = KeptScreenPictureBytes();
    EXPECT_GT(ahead, size_t(7) * 800 * 600) << "read at the start";
    const auto aheadCopies = KeptCopies();

    for (const Screen& s : kEveryScreen) {
        SCOPED_TRACE(s.name);
        ReadScreenPicturesAhead();
        EXPECT_EQ(KeptScreenPictureBytes(), ahead);
        const auto shown = Opened(s);
        ASSERT_TRUE(shown);
        const std::vector<int32_t> ids = Ids(s);
        ASSERT_TRUE(BackToTheLine(h));
        EXPECT_EQ(KeptScreenPictureBytes(), ahead) << "the opening read nothing more";

        ForgetKeptScreenPictures();
        const auto read = Opened(s);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->pixels == shown->pixels) << "the opening that reads its files shows the same";
        EXPECT_EQ(Ids(s), ids);
        ASSERT_TRUE(BackToTheLine(h));
    }
    ForgetKeptScreenPictures();
    for (const Screen& s : kEveryScreen) {
        ASSERT_TRUE(Opened(s)) << s.name;
        ASSERT_TRUE(BackToTheLine(h)) << s.name;
    }
    EXPECT_TRUE(KeptCopies() == aheadCopies) << "the openings kept the very copies read ahead";
}

// The sets the start read are the ones the openings take: with every
// screen's picture damaged after the start, each screen still opens, and
// fails once what was kept is let go. (That they show what reading the files
// shows is pinned above.)
TEST_F(KeptScreenPictures, OpeningsAfterTheStartReadNoScreenPicture) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    // The kept frames' keys name the pictures: "screen/<picture>/<frame>".
    std::vector<ArchiveSourceMember> damaged;
    for (const KeptSlotCopy& c : g_keptSlotCopies.copies) {
        const std::string picture = c.key.substr(7, c.key.rfind('/') - 7);
        if (std::none_of(damaged.begin(), damaged.end(), [&](const auto& m) { return m.name == picture; }))
            damaged.push_back({picture, std::vector<uint8_t>(64, 0xA5)});
    }
    ASSERT_EQ(damaged.size(), 7u);
    ASSERT_TRUE(WriteArchive(h.data.Path("CHIP+.ARC"), damaged, nullptr));
    for (const Screen& s : kEveryScreen) {
        ASSERT_TRUE(Opened(s)) << s.name << " opens from what the start kept";
        ASSERT_TRUE(BackToTheLine(h)) << s.name;
    }
    ForgetKeptScreenPictures();
    EXPECT_FALSE(OpenShortcutMenu()) << "the damaged picture is read once nothing is kept";
    h.RunFrames(2);
    EXPECT_FALSE(IsSystemScreenOpen());
}

// A damaged picture read ahead keeps nothing of its screen's set, the other
// screens' sets kept beside it; its opening then reads the file itself and
// fails as it would have.
TEST_F(KeptScreenPictures, ADamagedPictureReadAheadKeepsNothingOfItsSet) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    ASSERT_TRUE(WriteArchive(h.data.Path("CHIP+.ARC"), {{"cfgbg.msk", std::vector<uint8_t>(64, 0xA5)}}, nullptr));
    ForgetKeptScreenPictures();
    ReadScreenPicturesAhead();
    EXPECT_EQ(KeptSlotCopyBytes("screen/cfgbg.yip/"), 0u) << "nothing of the damaged set";
    EXPECT_GT(KeptSlotCopyBytes("screen/save.yip/"), 0u) << "the others kept";
    EXPECT_GT(KeptSlotCopyBytes("screen/shortcut.yip/"), 0u);
    const size_t kept = KeptScreenPictureBytes();
    EXPECT_FALSE(OpenConfigScreen(1, 0));
    h.RunFrames(2);
    EXPECT_FALSE(IsSystemScreenOpen());
    EXPECT_EQ(KeptScreenPictureBytes(), kept);
}

// A window losing and winning the focus keeps what the screens read; a
// display made again (full screen) drops it and reads it again in its
// format, never showing what was kept for the old one.
TEST_F(KeptScreenPictures, AnActivationKeepsThemAndANewDisplayReadsThemAgain) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    const auto before = KeptCopies();
    ASSERT_GT(before.size(), 7u);
    h.Post({WindowMessageKind::kActivate, 0, 0});
    h.RunFrames(1);
    h.Post({WindowMessageKind::kActivate, 1, 0});
    h.RunFrames(1);
    EXPECT_TRUE(KeptCopies() == before) << "kept through the activation";

    // What the old display kept, marked: none of it may come back.
    for (KeptSlotCopy& c : g_keptSlotCopies.copies) std::fill(c.surface->pixels.begin(), c.surface->pixels.end(), 0x5A);
    h.Post({WindowMessageKind::kCommand, kCommandToggleFullScreen, 0});
    h.RunFrames(3);
    EXPECT_TRUE(KeptCopies() == before) << "read again after the display was made again";
    for (const KeptSlotCopy& c : g_keptSlotCopies.copies)
        EXPECT_EQ(c.surface->format.depth, g_renderDevice.pixelFormat.depth) << c.key;
    h.Close();
}

// The configuration keeps each page's button mask beside its pictures: going
// from page to page on the open screen, and opening it again on another
// page, each page answers with its own buttons.
TEST_F(KeptScreenPictures, TheConfigurationsPagesEachKeepTheirOwnButtons) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    const Screen page1{"page 1", [] { return OpenConfigScreen(1, 0); }, HitTestConfigScreen};
    std::vector<std::vector<int32_t>> read(3);
    for (int32_t page = 1; page <= 3; ++page) {
        ForgetKeptScreenPictures();
        ASSERT_TRUE(Opened(Screen{"", [page] { return OpenConfigScreen(page, 0); }, nullptr}));
        read[size_t(page - 1)] = Ids(page1);
        ASSERT_TRUE(BackToTheLine(h));
    }
    EXPECT_NE(read[0], read[1]);
    EXPECT_NE(read[1], read[2]);

    ForgetKeptScreenPictures();
    ASSERT_TRUE(Opened(page1));
    for (int32_t page : {2, 3, 1, 3}) {
        SwitchConfigPage(page);
        h.RunFrames(2);
        EXPECT_EQ(Ids(page1), read[size_t(page - 1)]) << "page " << page << " on the open screen";
    }
    ASSERT_TRUE(BackToTheLine(h));
    for (int32_t page : {2, 1, 3}) {
        ASSERT_TRUE(Opened(Screen{"", [page] { return OpenConfigScreen(page, 0); }, nullptr}));
        EXPECT_EQ(Ids(page1), read[size_t(page - 1)]) << "page " << page << " opened again";
        ASSERT_TRUE(BackToTheLine(h));
    }
}

}  // namespace
}  // namespace hs::testing
