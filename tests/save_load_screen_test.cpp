// The system screens' keyboard grid, picture set and open/fail steps, and
// the save/load screen as the player works it through real frames: the
// screen opens by its key, a click on a panel saves there, and the load
// screen brings the saved line back after the story moved on.
#include <gtest/gtest.h>

#include "host/cp932.h"
#include "host/paths.h"
#include "platform/cursor.h"
#include "platform/kept_slot_copies.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/screen_geometry.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/nav_grid.h"
#include "screens/screen_frame.h"
#include "screens/save_load_screen.h"
#include "screens/screen_pictures.h"
#include "script/confirm_dialog.h"
#include "script/save_rotation.h"
#include "script/saved_blocks.h"
#include "script/save_thumbnail.h"
#include "script/slot_save.h"
#include "state/backlog.h"
#include "state/captions.h"
#include "state/confirm_dialog.h"
#include "state/message_state.h"
#include "state/save_requests.h"
#include "state/screen_modes.h"
#include "state/script_variables.h"
#include "resources/file_messages.h"
#include "tests/support/box_words.h"
#include "tests/support/bytes_read.h"
#include "tests/support/frame_harness.h"
#include "tests/support/golden.h"
#include "tests/support/pointer_clicks.h"
#include "tests/support/line_shown.h"
#include "tests/support/stuck_pipe.h"
#include "tests/support/temp_home.h"
#include "text/message_window.h"
#include "text/text_fade.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

// ---- The keyboard grid ------------------------------------------------------

struct NavCase {
    const char* what;
    NavCursor from;
    NavMove move;
    int32_t id;
    int32_t row, column;
};

TEST(ScreenNavGrid, MovesOverTheSaveScreensGrid) {
    // Page 0: its tab (11) is passed over; the hovered id is too, so a move
    // leaves a button of several cells at once.
    const NavRules rules{[](int32_t id) { return id != 11; }, true, false};
    const NavCase cases[] = {
        {"nothing hovered goes to the first cell, not downwards", {5, 5, 0}, NavMove::kDown, 22, 0, 0},
        {"right along the top row", {0, 0, 22}, NavMove::kRight, 23, 0, 1},
        {"right leaves the three cells of panel 1", {1, 1, 1}, NavMove::kRight, 6, 1, 4},
        {"down leaves the two rows of panel 1", {1, 1, 1}, NavMove::kDown, 2, 3, 1},
        {"left from panel 6 to panel 1", {1, 4, 6}, NavMove::kLeft, 1, 1, 3},
        {"up from the second tab reaches slot 10", {3, 0, 12}, NavMove::kUp, 10, 1, 0},
        {"down from slot 10 passes over the current tab", {1, 0, 10}, NavMove::kDown, 12, 3, 0},
        {"up from the top row is a dead end", {0, 0, 22}, NavMove::kUp, 22, 0, 0},
        {"right from quit is a dead end", {12, 6, 30}, NavMove::kRight, 30, 12, 6},
        {"down from quit is a dead end", {12, 6, 30}, NavMove::kDown, 30, 12, 6},
        {"up from back over the row above", {11, 4, 28}, NavMove::kUp, 10, 10, 4},
        {"left from back along its row to the tab", {11, 4, 28}, NavMove::kLeft, 20, 11, 0},
        {"right from the last tab goes to the rows below: none", {12, 0, 21}, NavMove::kRight, 28, 12, 4},
    };
    for (const NavCase& c : cases) {
        NavCursor cursor = c.from;
        EXPECT_EQ(CursorMove(kSaveNavGrid, cursor, c.move, rules), c.id) << c.what;
        EXPECT_EQ(cursor.row, c.row) << c.what;
        EXPECT_EQ(cursor.column, c.column) << c.what;
    }
}

TEST(ScreenNavGrid, ItemTestsAndTheModeGrids) {
    NavCursor cursor{0, 2, 24};
    // The load grid's 25 is passed over while the mode is locked.
    const NavRules locked{[](int32_t id) { return id != 25 && id != 11; }, true, false};
    EXPECT_EQ(CursorMove(kLoadNavGrid, cursor, NavMove::kRight, locked), 27);
    EXPECT_EQ(cursor.column, 5);
    cursor = {0, 2, 24};
    const NavRules open{[](int32_t id) { return id != 11; }, true, false};
    EXPECT_EQ(CursorMove(kLoadNavGrid, cursor, NavMove::kRight, open), 25);
    // Without passing over the hovered id (the keyword screens), a move stays
    // on the button while it fills the next cell.
    cursor = {1, 1, 1};
    EXPECT_EQ(CursorMove(kSaveNavGrid, cursor, NavMove::kRight, NavRules{}), 1);
    EXPECT_EQ(cursor.column, 2);
    // Nothing selectable at all: the first cell is (0, 0), id 0.
    cursor = {4, 4, 0};
    EXPECT_EQ(CursorFirst(kSaveNavGrid, cursor, NavRules{[](int32_t) { return false; }}), 0);
    EXPECT_EQ(cursor.row, 0);
    EXPECT_EQ(cursor.column, 0);
}

TEST(ScreenNavGrid, TheConfigurationVariantTriesEachRowWholeBeforeTheNext) {
    ScreenNavGrid grid = {};
    grid[1 * kNavColumns + 5] = 9;  // straight above, two rows up
    grid[2 * kNavColumns + 0] = 7;  // in the row just above, at its left end
    grid[3 * kNavColumns + 5] = 4;  // the cursor's button
    grid[5 * kNavColumns + 5] = 3;
    grid[4 * kNavColumns + 15] = 2;
    NavCursor generic{3, 5, 4}, config{3, 5, 4};
    EXPECT_EQ(CursorMove(grid, generic, NavMove::kUp, NavRules{nullptr, true, false}), 9);
    EXPECT_EQ(CursorMove(grid, config, NavMove::kUp, NavRules{nullptr, true, true}), 7);
    EXPECT_EQ(config.row, 2);
    EXPECT_EQ(config.column, 0);
    generic = config = NavCursor{3, 5, 4};
    EXPECT_EQ(CursorMove(grid, generic, NavMove::kDown, NavRules{nullptr, true, false}), 3);
    EXPECT_EQ(CursorMove(grid, config, NavMove::kDown, NavRules{nullptr, true, true}), 2);
}

// ---- The save/load screen's own tables ---------------------------------------

TEST(SaveLoadScreen, PageTenNamesTheAutosavesAndQuickSavesNewestFirst) {
    int32_t slots[kSaveLoadPanels + 1] = {};
    FillAutoQuickSlots(2, 104, slots);
    const int32_t expected[] = {0, 2, 1, 5, 4, 3, 104, 103, 102, 101, 105};
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(slots[k], expected[k]) << k;
    FillAutoQuickSlots(-1, -1, slots);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(slots[k], 0) << "no autosave: autosave 0, which never exists";
    for (int k = 6; k <= 10; ++k) EXPECT_EQ(slots[k], 999) << "no quick save";
}

TEST(SaveLoadScreen, CommentsBreakAtTwentySixBytesWithoutSplittingACharacter) {
    char comment[kSaveCommentSize] = {};
    // 25 single bytes, then a double-byte character that would straddle the
    // line's end: it goes whole to the next line.
    std::memset(comment, 'a', 25);
    std::memcpy(comment + 25, "\x82\xa0" "b\\nc", 6);
    const auto lines = SplitSaveComment(comment);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(25, 'a'));
    EXPECT_EQ(lines[1], "\x82\xa0" "b");
    EXPECT_EQ(lines[2], "c");
    EXPECT_TRUE(SplitSaveComment("").empty());
}

// ---- Through real frames ---------------------------------------------------------


bool ScreenUp(int32_t mode) {
    return (mode == 0 ? g_screenModes.saveScreenOpen : g_screenModes.loadScreenOpen) && !IsTransitionActive();
}

int DifferingTextPixels(const Surface& a, const Surface& b) {
    int differing = 0;
    for (int32_t y = 400; y < 550; ++y)
        for (int32_t x = 18; x < 660; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) ++differing;
    return differing;
}

class SaveLoadScreenFrames : public ::testing::Test {
protected:
    FrameHarness h{WithStart(kThreeLines, {{"MsgSpeed", 2}})};

    // The pointer onto panel i, one frame for the hover, then a click.
    void ClickPanel(int32_t i) {
        PointTo(h, WindowPoint(Panel(i)));
        // After a question the pointer may glide back first: the click
        // comes once it is where the test put it.
        ASSERT_TRUE(h.RunUntil([] { return !g_cursor.glide.running; }, 100));
        h.RunFrames(1);
        PressAndRelease(h);
    }
    // The question that a click on a panel asked, answered by the keys:
    // Down lights "yes", Down again "no", Return answers.
    void Answer(bool yes) {
        ASSERT_TRUE(h.RunUntil(
            [] { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }, 100));
        h.Tap(kKeyDown);
        if (!yes) h.Tap(kKeyDown);
        h.Tap(kKeyReturn);
        ASSERT_TRUE(h.RunUntil([] { return !g_confirmDialog.loaded && !g_confirmDialog.answered; }, 100));
    }
    // Closes the open screen by the right button and waits for the game.
    void CloseScreen() {
        h.MouseTo(400, 590);
        ASSERT_TRUE(h.RunUntil([] { return !IsTransitionActive(); }, 40));
        h.MouseButton(1, true);
        h.RunFrames(1);
        h.MouseButton(1, false);
        ASSERT_TRUE(h.RunUntil([] { return !IsSystemScreenOpen() && !g_compositor.ScreenReturning; }, 60));
    }
    // The middle of panel i (0-9) of the page.
    static Point Panel(int32_t i) {
        const int32_t x = i < 5 ? 279 : 615, y = 98 + 91 * (i % 5) + 43;
        return Point{x, y};
    }
};

// ---- What the player sees of the screen ------------------------------------

// The page whose tab shows as the current one: every tab drawn as the
// screen's tab sheet draws it, the current one from its own sheet. -1 when
// the tabs are not on the screen (the game shows instead).
int32_t ShownTab(const Surface& screen) {
    constexpr int32_t kSheet = 14, kCurrentSheet = 16;
    const auto& frames = g_saveScreen.pictures.frames;
    if (frames.size() <= size_t(kCurrentSheet)) return -1;
    const auto shows = [&](int32_t r, int32_t sheet) {
        const ScreenElementRect& f = frames[size_t(sheet)];
        const Surface* piece = SlotSurface(kScreenFrameSlotFirst + sheet);
        if (!piece) return false;
        for (int32_t y = 0; y < 28; ++y)
            for (int32_t x = 0; x < f.width; ++x)
                if (screen.GetPixel(f.x + x, f.y + 38 * r + y) != piece->GetPixel(x, 38 * r + y)) return false;
        return true;
    };
    int32_t current = -1;
    for (int32_t r = 0; r < kSaveLoadPages; ++r) {
        if (shows(r, kCurrentSheet)) {
            if (current >= 0) return -1;
            current = r;
        } else if (!shows(r, kSheet) && !shows(r, kSheet + 1)) {
            return -1;
        }
    }
    return current;
}

// The panels (0-9) that carry the new-mark.
std::vector<int32_t> MarkedPanels(const Surface& screen) {
    std::vector<int32_t> marked;
    const Surface* mark = SlotSurface(2027);
    if (!mark) return marked;
    // A point of the mark's ground, left of its letters.
    const uint32_t ground = mark->GetPixel(3, 12);
    for (int32_t p = 0; p < kSaveLoadPanels; ++p)
        if (screen.GetPixel((p < 5 ? 232 : 568) + 3, 131 + 91 * (p % 5) + 12) == ground) marked.push_back(p);
    return marked;
}

// Panel i's picture as the screen shows it.
std::vector<uint32_t> PanelPicture(const Surface& screen, int32_t i) {
    std::vector<uint32_t> pixels;
    const int32_t x0 = i < 5 ? 129 : 465, y0 = 106 + 91 * (i % 5);
    for (int32_t y = y0; y < y0 + 75; ++y)
        for (int32_t x = x0; x < x0 + 100; ++x) pixels.push_back(screen.GetPixel(x, y));
    return pixels;
}

bool AllBlack(const std::vector<uint32_t>& pixels) {
    for (uint32_t p : pixels)
        if ((p & 0xFFFFFF) != 0) return false;
    return true;
}

// The middle of page r's tab.
Point Tab(int32_t r) {
    const ScreenElementRect& f = g_saveScreen.pictures.frames[14];
    return Point{f.x + f.width / 2, f.y + 38 * r + 14};
}

// The pointer onto game point `at`, two frames for the hover, then a click of
// the left button.
void ClickOn(FrameHarness& h, Point at) {
    PointTo(h, WindowPoint(at));
    h.RunFrames(1);
    PressAndRelease(h);
}

// Closes the open screen by the right button, the pointer away from every
// button, and waits for the game.
bool CloseByRightButton(FrameHarness& h) {
    h.MouseTo(400, 590);
    if (!h.RunUntil([] { return !IsTransitionActive(); }, 40)) return false;
    h.MouseButton(1, true);
    h.RunFrames(1);
    h.MouseButton(1, false);
    return h.RunUntil([] { return !IsSystemScreenOpen() && !g_compositor.ScreenReturning; }, 60);
}

TEST_F(SaveLoadScreenFrames, TheKeyOpensTheScreenWithItsWipeAndSpaceGoesBack) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    const uint32_t playBefore = g_compositor.paused;
    EXPECT_EQ(playBefore, 0u);
    h.Tap(kKeyF2);
    ASSERT_TRUE(h.RunUntil([] { return g_screenModes.saveScreenOpen != 0; }, 5));
    EXPECT_TRUE(g_compositor.paused) << "the game clock stands while the screen is up";
    EXPECT_EQ(g_transitionState.kind, kScreenWipeKind);
    EXPECT_FALSE(SlotSurface(kScreenSnapshotSlot)) << "the snapshot goes once the wipe started";
    EXPECT_TRUE(SlotSurface(kScreenFrameSlotFirst + 23)) << "all 24 frames are loaded";
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(0); }, 40));
    EXPECT_EQ(HitTestSaveLoadScreen(Panel(2).x, Panel(2).y), 3);
    EXPECT_EQ(HitTestSaveLoadScreen(Panel(2).x, 0), 0) << "between the buttons";
    EXPECT_EQ(HitTestSaveLoadScreen(800, Panel(2).y), 0) << "outside the background";
    EXPECT_EQ(HitTestSaveLoadScreen(20, 98 + 5), 0) << "the current page's tab";

    h.Tap(kKeySpace);
    ASSERT_TRUE(h.RunUntil([] { return !g_screenModes.saveScreenOpen; }, 5));
    EXPECT_TRUE(g_compositor.ScreenReturning);
    ASSERT_TRUE(h.RunUntil([] { return !g_compositor.ScreenReturning; }, 40));
    EXPECT_FALSE(g_compositor.paused) << "the clock runs again after the return wipe";
    EXPECT_FALSE(SlotSurface(kScreenFrameSlotFirst)) << "the screen's pictures are freed";
    EXPECT_FALSE(IsSystemScreenOpen());
    EXPECT_TRUE(h.RunUntil(LineShownWhole));
}

TEST_F(SaveLoadScreenFrames, ASaveIntoSlotThreeIsLoadedBackAfterTheStoryMovedOn) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.RunFrames(2);
    auto atSave = std::make_unique<Surface>(h.Screen());
    ASSERT_FALSE(SaveFileExists(3));

    h.Tap(kKeyF2);
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(0); }, 40));
    ClickPanel(2);
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(3); }, 5));
    EXPECT_TRUE(g_screenModes.saveScreenOpen) << "the screen stays up after a save";
    EXPECT_TRUE(SlotSurface(kSaveThumbnailSlot + 2)) << "the panel shows the new save's picture";
    EXPECT_EQ(g_saveFacts.anySaveExists, 1);
    h.MouseTo(400, 590);
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(0); }, 40));
    h.MouseButton(1, true);
    h.RunFrames(1);
    h.MouseButton(1, false);
    ASSERT_TRUE(h.RunUntil([] { return !g_screenModes.saveScreenOpen && !g_compositor.ScreenReturning; }, 60));

    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    for (int line = 1; line <= 2; ++line) {
        h.Tap(kKeyReturn);
        ASSERT_TRUE(h.RunUntil([line] { return g_scriptVariables.values[200] == line && LineShownWhole(); })) << line;
    }
    ASSERT_EQ(Text(), "三つめの行です");

    h.Tap(kKeyF3);
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(1); }, 40));
    ClickPanel(2);
    ASSERT_NO_FATAL_FAILURE(Answer(true));
    ASSERT_TRUE(h.RunUntil([] { return Text() == "一つめの行です"; }, 20));
    EXPECT_FALSE(g_screenModes.loadScreenOpen) << "a load closes the screen";
    EXPECT_EQ(g_scriptVariables.values[200], 0) << "the variables are the save's";
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.RunFrames(2);
    EXPECT_EQ(DifferingTextPixels(*atSave, h.Screen()), 0) << "the saved line looks as it did";
}

// A save gone between the question and the player's yes: the player is
// told so, in Japanese, and the game goes on as it was.
TEST_F(SaveLoadScreenFrames, ASaveGoneBeforeTheAnswerIsToldAsNotFound) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    g_saveScreen.cursor = NavCursor{};
    g_saveScreen.page = 0;
    ASSERT_EQ(SaveGame(3, 0), 1);
    h.Tap(kKeyF3);
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(1); }, 40));
    ClickPanel(2);
    ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }, 100));
    std::filesystem::remove(SlotSavePath(3, 0));
    const size_t boxes = h.host.boxes.records.size();
    ASSERT_NO_FATAL_FAILURE(Answer(true));
    ASSERT_TRUE(h.RunUntil([&] { return h.host.boxes.records.size() > boxes; }, 20)) << "the player was not told";
    EXPECT_EQ(h.host.boxes.records.back().text,
              ShownAs(FileMessageText(FileMessage::kSaveNotFound), ("save003." + std::string(SaveFileExtension)).c_str()))
        << Cp932ToUtf8(h.host.boxes.records.back().text);
    ExpectEveryBoxInJapanese(h.host.boxes.records);
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.Tap(kKeyReturn);
    EXPECT_TRUE(h.RunUntil([] { return g_scriptVariables.values[200] == 1 && LineShownWhole(); })) << "the game stopped";
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(SaveLoadScreenFrames, AnOverwriteAsksFirstANoKeepsTheOldSaveAndAYesReplacesIt) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.Tap(kKeyF2);
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(0); }, 40));
    ClickPanel(2);
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(3); }, 5));
    EXPECT_FALSE(g_confirmDialog.open) << "an empty slot is saved into without a question";
    ASSERT_NO_FATAL_FAILURE(CloseScreen());

    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return g_scriptVariables.values[200] == 1 && LineShownWhole(); }));
    const std::string first = FileBytes(SlotSavePath(3, 0));
    ASSERT_FALSE(first.empty());

    h.Tap(kKeyF2);
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(0); }, 40));
    ClickPanel(2);
    ASSERT_NO_FATAL_FAILURE(Answer(false));
    h.RunFrames(2);
    EXPECT_EQ(FileBytes(SlotSavePath(3, 0)), first) << "a no keeps the old save";
    EXPECT_TRUE(g_screenModes.saveScreenOpen) << "the screen stays up";

    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(0); }, 40));
    ClickPanel(2);
    ASSERT_NO_FATAL_FAILURE(Answer(true));
    ASSERT_TRUE(h.RunUntil([&] { return FileBytes(SlotSavePath(3, 0)) != first; }, 20)) << "a yes saves over it";
    EXPECT_TRUE(g_screenModes.saveScreenOpen) << "the screen stays up after the overwrite";
}

// The screen as the player sees it once its opening wipe is over, with the
// pointer away from every button.
std::unique_ptr<Surface> OpenedScreen(FrameHarness& h, KeyCode key) {
    h.MouseTo(400, 590);
    h.RunFrames(1);
    h.Tap(key);
    if (!h.RunUntil([] { return ScreenUp(0) || ScreenUp(1); }, 40)) return nullptr;
    h.RunFrames(2);
    return std::make_unique<Surface>(h.Screen());
}

// The panel sheet panel i shows (11 greyed, 12 plain, 13 hovered): the one
// of the three whose piece matches most of the panel's pixels on the screen
// (the picture and the words over it are the same for each).
int32_t ShownSheet(const Surface& screen, int32_t i) {
    int32_t best = -1, bestMatches = -1;
    for (int32_t sheet = 11; sheet <= 13; ++sheet) {
        const ScreenElementRect& f = g_saveScreen.pictures.frames[size_t(sheet)];
        const Surface* piece = SlotSurface(kScreenFrameSlotFirst + sheet);
        if (!piece) continue;
        const int32_t px = i < 5 ? 0 : 336, py = 91 * (i % 5);
        int32_t matches = 0;
        for (int32_t y = 0; y < 87; ++y)
            for (int32_t x = 0; x < 324; ++x)
                matches += screen.GetPixel(f.x + px + x, f.y + py + y) == piece->GetPixel(px + x, py + y);
        if (matches > bestMatches) {
            best = sheet;
            bestMatches = matches;
        }
    }
    return best;
}

// Slots where something other than a save file of its own stands (a pipe
// nobody writes to, a link to a good save, a folder): the screen opens
// without waiting on any of them and shows their panels greyed; a click on
// one loads nothing, and a save into one is refused with the player told,
// what stood there left as it was. The game goes on.
TEST_F(SaveLoadScreenFrames, PanelsOfSlotsHoldingSomethingElseAreGreyedAndNeverWaitedOn) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    g_saveScreen.cursor = NavCursor{};
    g_saveScreen.page = 0;
    CaptureSaveThumbnail();
    ASSERT_EQ(SaveGame(5, 0), 1);
    FreeSaveThumbnail();
    const std::string goodSave = h.data.Path("good.save");
    fs::copy_file(SlotSavePath(5, 0), goodSave);
    const std::vector<uint8_t> goodBytes = [&] {
        std::vector<uint8_t> b;
        ReadWholeFile(goodSave, b);
        return b;
    }();
    StuckPipeGuard pipe(SlotSavePath(1, 0));
    ASSERT_TRUE(pipe.made());
    fs::create_symlink(goodSave, SlotSavePath(2, 0));
    fs::create_directory(SlotSavePath(3, 0));

    for (const KeyCode key : {kKeyF3, kKeyF2}) {
        const int32_t mode = key == kKeyF3 ? 1 : 0;
        SCOPED_TRACE(mode ? "load screen" : "save screen");
        const auto shown = OpenedScreen(h, key);
        ASSERT_TRUE(shown) << "the screen never came up";
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(g_saveScreen.unusable[i], i < 3) << "panel " << i;
            EXPECT_EQ(ShownSheet(*shown, i), i < 3 ? 11 : 12) << "panel " << i;
        }
        EXPECT_FALSE(SlotSurface(kSaveThumbnailSlot + 1)) << "the link's save was read";
        EXPECT_TRUE(SlotSurface(kSaveThumbnailSlot + 4)) << "the save of its own shows its picture";

        const size_t boxes = h.host.boxes.records.size();
        ClickPanel(mode ? 0 : 1);
        h.RunFrames(10);
        EXPECT_FALSE(g_confirmDialog.open) << "a question about the slot";
        if (mode == 0) {
            ASSERT_EQ(h.host.boxes.records.size(), boxes + 1) << "the refused save was not told";
            // In the player's language alone: the slot's file and what
            // stands in its place.
            EXPECT_EQ(h.host.boxes.records.back().text,
                      ShownAs(FileMessageText(FileMessage::kSaveNotAFile),
                              ("save002." + std::string(SaveFileExtension)).c_str(),
                              StandingThingName(StandingThing::kLink)))
                << Cp932ToUtf8(h.host.boxes.records.back().text);
            ExpectEveryBoxInJapanese(h.host.boxes.records);
        } else {
            EXPECT_EQ(h.host.boxes.records.size(), boxes);
        }
        ASSERT_NO_FATAL_FAILURE(CloseScreen());
    }
    EXPECT_TRUE(fs::is_symlink(SlotSavePath(2, 0)));
    std::vector<uint8_t> after;
    ReadWholeFile(goodSave, after);
    EXPECT_TRUE(after == goodBytes) << "saved through the link";
    EXPECT_EQ(fs::symlink_status(SlotSavePath(1, 0)).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(SlotSavePath(3, 0)));

    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.Tap(kKeyReturn);
    EXPECT_TRUE(h.RunUntil([] { return g_scriptVariables.values[200] == 1 && LineShownWhole(); })) << "the game stopped";
    EXPECT_FALSE(pipe.Stop()) << "the screen waited on the pipe";
}

TEST_F(SaveLoadScreenFrames, TheScreensPicturesAreReadOnceAndShowTheSameAtEveryOpening) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    // Nothing lit by an earlier test's pointer (the hovered panel outlives a close).
    g_saveScreen.cursor = NavCursor{};
    // Read ahead at the start: let go, so that this opening reads the files.
    ForgetKeptScreenPictures();
    EXPECT_EQ(KeptScreenPictureBytes(), 0u);
    const auto first = OpenedScreen(h, kKeyF2);
    ASSERT_TRUE(first);
    EXPECT_TRUE(MatchesGolden(*first, "save_screen_open"));
    const size_t kept = KeptScreenPictureBytes();
    EXPECT_GT(kept, size_t(800 * 600)) << "the save screen's pictures stay read";
    ASSERT_NO_FATAL_FAILURE(CloseScreen());
    EXPECT_FALSE(SlotSurface(kScreenFrameSlotFirst)) << "a close still frees the screen's slots";
    EXPECT_EQ(KeptScreenPictureBytes(), kept);

    const auto second = OpenedScreen(h, kKeyF2);
    ASSERT_TRUE(second);
    EXPECT_TRUE(MatchesGolden(*second, "save_screen_open")) << "the kept pictures show as the read ones";
    EXPECT_EQ(KeptScreenPictureBytes(), kept) << "nothing more is kept";
    ASSERT_NO_FATAL_FAILURE(CloseScreen());

    // A lost device drops the copies with its surfaces: the next opening
    // reads the files again and shows the same.
    SimulateDeviceLoss();
    EXPECT_EQ(KeptSlotCopyBytes(), 0u);
    ASSERT_EQ(RestoreLostSurfaces(), 1);
    const auto afterLoss = OpenedScreen(h, kKeyF2);
    ASSERT_TRUE(afterLoss);
    EXPECT_TRUE(MatchesGolden(*afterLoss, "save_screen_open"));
    EXPECT_EQ(KeptScreenPictureBytes(), kept);
    ASSERT_NO_FATAL_FAILURE(CloseScreen());

    // The load screen (there is a save to load) keeps its own set beside
    // it; back on the save screen its set is still the one kept.
    ASSERT_EQ(SaveGame(5, 0), 1);
    ASSERT_TRUE(OpenedScreen(h, kKeyF3));
    EXPECT_GT(KeptScreenPictureBytes(), kept);
    ASSERT_NO_FATAL_FAILURE(CloseScreen());
    const size_t both = KeptScreenPictureBytes();
    ASSERT_TRUE(OpenedScreen(h, kKeyF2));
    EXPECT_EQ(KeptScreenPictureBytes(), both);
    ASSERT_NO_FATAL_FAILURE(CloseScreen());

    // The screens' shutdown lets go of every kept picture.
    ShutdownScreens();
    EXPECT_EQ(KeptScreenPictureBytes(), 0u);
    EXPECT_EQ(KeptSlotCopyBytes(), 0u);
}

// A page of ten saves, each some 2 MB, shows every panel's picture and
// comment from those bytes alone: the opening reads less than one whole save
// in all.
TEST_F(SaveLoadScreenFrames, APageOfTenSavesIsShownFromWhatItsPanelsShow) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    std::strcpy(g_captions.chapterTitle, "chapter one");
    ASSERT_TRUE(OpenedScreen(h, kKeyF2));
    for (int32_t n = 1; n <= kSaveLoadPanels; ++n) SaveFromSaveScreen(n);
    ASSERT_NO_FATAL_FAILURE(CloseScreen());
    // The load screen's own pictures are read at its first opening.
    ASSERT_TRUE(OpenedScreen(h, kKeyF3));
    ASSERT_NO_FATAL_FAILURE(CloseScreen());
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) std::memset(g_saveScreen.comments[i], 0, kSaveCommentSize);

    const uint64_t before = BytesReadByProcess();
    ASSERT_GT(before, 0u) << "the kernel tells no count of bytes read";
    const auto shown = OpenedScreen(h, kKeyF3);
    const uint64_t read = BytesReadByProcess() - before;
    ASSERT_TRUE(shown);
    ASSERT_EQ(g_saveScreen.page, 0);
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SlotSurface(kSaveThumbnailSlot + i)) << "the panel shows its save's picture";
        EXPECT_FALSE(AllBlack(PanelPicture(*shown, i)));
        EXPECT_STREQ(g_saveScreen.comments[i], "chapter one");
    }
    EXPECT_LT(read, SlotBlocksSize()) << "bytes read to open the page";
    ASSERT_NO_FATAL_FAILURE(CloseScreen());
}

TEST_F(SaveLoadScreenFrames, DamagedOrMissingPicturesFailTheLoadAndLeaveNothingBehind) {
    ASSERT_TRUE(h.started());
    // What the start read ahead let go: only what these loads keep counts.
    ForgetKeptScreenPictures();
    struct Damage {
        const char* what;
        ScreenPictureNames names;
    } damages[] = {
        {"a missing picture", {"nosuch.yip", "save.msk", "saveip.msk", kSaveLoadMaxFrames}},
        {"too many frames", {"save.yip", "save.msk", "saveip.msk", 10}},
        {"a missing mask", {"save.yip", "nosuch.msk", "saveip.msk", kSaveLoadMaxFrames}},
        {"a missing id mask", {"save.yip", "save.msk", "nosuch.msk", kSaveLoadMaxFrames}},
        {"an id mask of the wrong size", {"save.yip", "save.msk", "new.msk", kSaveLoadMaxFrames}},
        {"an id mask that is not 8-bit", {"save.yip", "save.msk", "new.yip", kSaveLoadMaxFrames}},
    };
    for (bool keep : {false, true})
        for (Damage d : damages) {
            d.names.keep = keep;
            ScreenPictureSet set;
            EXPECT_FALSE(LoadScreenPictures(d.names, set)) << d.what;
            EXPECT_EQ(set.frameCount, 0) << d.what;
            EXPECT_FALSE(set.idMask) << d.what;
            EXPECT_EQ(KeptScreenPictureBytes(), 0u) << d.what << ": nothing kept";
            EXPECT_EQ(KeptSlotCopyBytes(), 0u) << d.what << ": nothing kept";
            for (int32_t s = kScreenFrameSlotFirst; s <= kScreenFrameSlotLast; ++s)
                ASSERT_FALSE(SlotSurface(s)) << d.what << ": slot " << s;
        }
    ScreenPictureSet good;
    ASSERT_TRUE(LoadScreenPictures({"save.yip", "save.msk", "saveip.msk", kSaveLoadMaxFrames}, good));
    EXPECT_EQ(good.frameCount, 24);
    FreeScreenPictures(good);
    EXPECT_EQ(KeptScreenPictureBytes(), 0u) << "a screen that does not ask keeps nothing";

    // A failed open: the clock that the open paused runs again, the snapshot
    // is gone; a second pause in a row keeps the first pause's start.
    ASSERT_TRUE(BeginScreenOpen());
    const uint32_t pausedAt = g_compositor.pauseStart;
    h.host.clock.Advance(100);
    PauseGameClock();
    EXPECT_EQ(g_compositor.pauseStart, pausedAt);
    ScreenPictureSet failed;
    FailScreenOpen(failed);
    EXPECT_FALSE(g_compositor.paused);
    EXPECT_FALSE(SlotSurface(kScreenSnapshotSlot));
    EXPECT_FALSE(IsSystemScreenOpen());
}

TEST_F(SaveLoadScreenFrames, ASaveSayingTheBacklogScreenIsUpLoadsWithNoScreenOver) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    ASSERT_EQ(SaveGame(4, 0), 1);
    {
        // The file has no picture in front: its blocks start at 0.
        std::fstream f(SlotSavePath(4, 0), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f);
        f.seekp(std::streamoff(BlockOffset(kBlockBacklog)));
        const char one[4] = {1, 0, 0, 0};
        f.write(one, 4);
    }
    ASSERT_EQ(LoadGame(4, 0), 1);
    EXPECT_EQ(g_backlog.screenOpen, 0);
    EXPECT_FALSE(IsSystemScreenOpen());
    EXPECT_TRUE(h.RunUntil(LineShownWhole)) << "the game goes on";
}

TEST_F(SaveLoadScreenFrames, TheNewMarkMovesToEachSaveMadeOnTheScreen) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.Tap(kKeyF2);
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(0); }, 40));
    h.RunFrames(1);
    EXPECT_EQ(MarkedPanels(h.Screen()), std::vector<int32_t>{}) << "no save yet";

    // Into empty slots 3, then 5: the mark follows each at once.
    for (int32_t panel : {2, 4}) {
        ClickPanel(panel);
        ASSERT_TRUE(h.RunUntil([panel] { return SaveFileExists(panel + 1) && ScreenUp(0); }, 40)) << panel;
        h.RunFrames(1);
        EXPECT_EQ(MarkedPanels(h.Screen()), std::vector<int32_t>{panel}) << "after the save into slot " << panel + 1;
    }
    // Over slot 3 again, after the question: the mark goes back to it.
    const std::string before = FileBytes(SlotSavePath(3, 0));
    ClickPanel(2);
    ASSERT_NO_FATAL_FAILURE(Answer(true));
    ASSERT_TRUE(h.RunUntil([&] { return FileBytes(SlotSavePath(3, 0)) != before && ScreenUp(0); }, 40));
    h.RunFrames(1);
    EXPECT_EQ(MarkedPanels(h.Screen()), std::vector<int32_t>{2}) << "after the overwrite of slot 3";
}

// A game started where an earlier one saved into `slot`.
struct NewestCase {
    int32_t slot;
    int32_t page;    // the page the load screen opens on
    int32_t panel;   // the panel with the new-mark
};

TEST(SaveLoadScreenStart, TheLoadScreenOpensOnThePageOfTheNewestSave) {
    for (const NewestCase c : {NewestCase{15, 1, 4}, NewestCase{102, 10, 5}}) {
        SCOPED_TRACE(c.slot);
        TempHome home;
        HarnessOptions o = WithStart(kThreeLines, {{"MsgSpeed", 2}});
        o.home = &home;
        {
            FrameHarness h(o);
            ASSERT_TRUE(h.started());
            ASSERT_TRUE(h.RunUntil(LineShownWhole));
            // Slot 7 first, so that the newest is not the only save.
            ASSERT_EQ(SaveGame(7, 0), 1);
            h.host.clock.Advance(1000);
            ASSERT_EQ(SaveGame(c.slot, 0), 1);
            h.Close();
        }
        FrameHarness h(o);
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.MouseTo(400, 590);
        h.Tap(kKeyF3);
        ASSERT_TRUE(h.RunUntil([] { return ScreenUp(1); }, 40));
        h.RunFrames(1);
        EXPECT_EQ(ShownTab(h.Screen()), c.page);
        EXPECT_EQ(MarkedPanels(h.Screen()), std::vector<int32_t>{c.panel});
        h.Close();
    }
}

// The story's own save point, after a line.
constexpr const char* kSavePoint = R"(
    ShowMessage 1, 0, 0, "一つめの行です%K"
    SetVariable 2, v200, 0, 1
    OpenSaveScreen
    ShowMessage 2, 0, 0, "二つめの行です%K"
idle:
    YieldFrame
    Jump idle
)";

TEST(SaveLoadScreenStart, TheStorysSaveScreenOpensOnAPageItCanSaveToWhereTheLoadScreenWasLeftOnTheAutosaves) {
    struct Case {
        const char* what;
        int32_t slot, autosave;   // the save made before
        int32_t page;             // the save screen's page
    } cases[] = {
        {"a numbered save: its page", 23, 0, 2},
        {"an autosave alone: the first page", 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameHarness h(WithStart(kSavePoint, {{"MsgSpeed", 2}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        ASSERT_EQ(SaveGame(c.slot, c.autosave), 1);
        // The player looks at the autosaves on the load screen and leaves it there.
        h.MouseTo(400, 590);
        h.Tap(kKeyF3);
        ASSERT_TRUE(h.RunUntil([] { return ScreenUp(1); }, 40));
        ClickOn(h, Tab(10));
        ASSERT_TRUE(h.RunUntil([&] { return ScreenUp(1) && ShownTab(h.Screen()) == 10; }, 40));
        ASSERT_TRUE(CloseByRightButton(h));

        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.Tap(kKeyReturn);
        ASSERT_TRUE(h.RunUntil([] { return ScreenUp(0); }, 60));
        h.RunFrames(1);
        EXPECT_EQ(ShownTab(h.Screen()), c.page);
        // A click on the first panel saves there.
        const int32_t slot = c.page * 10 + 1;
        ASSERT_FALSE(SaveFileExists(slot));
        ClickOn(h, Point{279, 141});
        EXPECT_TRUE(h.RunUntil([slot] { return SaveFileExists(slot); }, 20)) << "slot " << slot;
        h.Close();
    }
}

// A screen the script opens over the sky right after it asked for an
// autosave: the autosave is made under the screen once its opening wipe is
// over.
std::string OpenAfterLine(const char* opener, bool autosave) {
    return std::string("    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
                       "    StartTransitionScript 25, 100, 0\n"
                       "    ShowMessage 1, 0, 0, \"一つめの行です%K\"\n") +
           (autosave ? "    RequestAutosave\n" : "") + "    " + opener + "\nidle:\n    YieldFrame\n    Jump idle\n";
}

TEST(SaveLoadScreenAutosave, AScreenStaysDrawnThroughAnAutosaveMadeUnderIt) {
    for (const char* opener : {"OpenSaveScreen", "OpenLoadScreen", "OpenConfigScript"}) {
        SCOPED_TRACE(opener);
        // The same frames without the autosave show the screen as it should be.
        std::unique_ptr<Surface> shown[2];
        for (bool autosave : {false, true}) {
            FrameHarness h(WithStart(OpenAfterLine(opener, autosave), {{"MsgSpeed", 2}}));
            ASSERT_TRUE(h.started());
            h.MouseTo(400, 590);
            ASSERT_TRUE(h.RunUntil(LineShownWhole));
            h.Tap(kKeyReturn);
            ASSERT_TRUE(h.RunUntil([] { return IsSystemScreenOpen(); }, 20));
            h.RunFrames(40);
            ASSERT_FALSE(IsTransitionActive());
            EXPECT_EQ(SaveFileExists(1, 1), autosave);
            shown[autosave] = std::make_unique<Surface>(h.Screen());
            h.Close();
        }
        int differing = 0;
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x)
                if (shown[0]->GetPixel(x, y) != shown[1]->GetPixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << "pixels that the autosave changed";
    }
}

// Two autosaves, of two scenes: the second under the load screen.
constexpr const char* kTwoAutosaves = R"(
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    StartTransitionScript 25, 100, 0
    ShowMessage 1, 0, 0, "一つめの行です%K"
    RequestAutosave
    ShowMessage 2, 0, 0, "二つめの行です%K"
    LoadBackgroundScript 0, 0, 0, 0, "room"
    StartTransitionScript 25, 100, 0
    ShowMessage 3, 0, 0, "三つめの行です%K"
    RequestAutosave
    OpenLoadScreen
idle:
    YieldFrame
    Jump idle
)";

TEST(SaveLoadScreenAutosave, TheAutosavePageListsAnAutosaveMadeWhileItIsUp) {
    FrameHarness h(WithStart(kTwoAutosaves, {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole, 200));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return LineShownWhole() && SaveFileExists(1, 1); }));

    // The player looks at the autosaves and leaves the load screen there.
    h.MouseTo(400, 590);
    h.Tap(kKeyF3);
    ASSERT_TRUE(h.RunUntil([] { return ScreenUp(1); }, 40));
    ClickOn(h, Tab(10));
    ASSERT_TRUE(h.RunUntil([&] { return ScreenUp(1) && ShownTab(h.Screen()) == 10; }, 40));
    const std::vector<uint32_t> first = PanelPicture(h.Screen(), 0);
    EXPECT_FALSE(AllBlack(first)) << "the autosave shows its picture";
    EXPECT_TRUE(AllBlack(PanelPicture(h.Screen(), 1))) << "one autosave only";
    ASSERT_TRUE(CloseByRightButton(h));

    for (int line = 2; line <= 3; ++line) {
        ASSERT_TRUE(h.RunUntil(LineShownWhole, 200)) << line;
        h.Tap(kKeyReturn);
    }
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(2, 1) && ScreenUp(1); }, 60));
    h.RunFrames(2);
    EXPECT_EQ(ShownTab(h.Screen()), 10) << "the load screen is still drawn";
    EXPECT_EQ(PanelPicture(h.Screen(), 1), first) << "the older autosave moved down a panel";
    const std::vector<uint32_t> newest = PanelPicture(h.Screen(), 0);
    EXPECT_FALSE(AllBlack(newest));
    EXPECT_NE(newest, first) << "the newest autosave is first";
}

TEST(SaveLoadScreenAutosave, TheSaveScreensOwnPictureOutlivesAnAutosaveUnderIt) {
    FrameHarness h(WithStart(OpenAfterLine("OpenSaveScreen", true), {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    h.MouseTo(400, 590);
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(1, 1) && ScreenUp(0); }, 60));
    ClickOn(h, Point{279, 141});
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(1) && ScreenUp(0); }, 40));
    h.RunFrames(1);
    EXPECT_FALSE(AllBlack(PanelPicture(h.Screen(), 0))) << "the save made on the screen has its picture";
}

}  // namespace
}  // namespace hs::testing
