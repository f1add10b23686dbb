// The shortcut menu and the system menu. The shortcut menu through real
// frames: F12 and the screens' buttons open it over the game with its wipe,
// the keys walk its grid (items the title screen refuses are passed over),
// its items open the screens, the title and quit questions stand over it,
// cancelling it gives the game back as it was, and damaged pictures leave
// the game running. The system menu, which nothing in this game opens: its
// item walk under the lock, its fade's ends, its place in the routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/screen_geometry.h"
#include "platform/shell_state.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/config_layout.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/screen_frame.h"
#include "screens/screen_pictures.h"
#include "screens/shortcut_menu.h"
#include "screens/system_menu.h"
#include "script/save_rotation.h"
#include "state/config_screen.h"
#include "state/confirm_dialog.h"
#include "state/message_state.h"
#include "state/save_requests.h"
#include "state/screen_modes.h"
#include "state/script_variables.h"
#include "state/shortcut_menu.h"
#include "state/system_menu.h"
#include "tests/support/frame_harness.h"
#include "tests/support/pointer_clicks.h"
#include "text/message_window.h"
#include "text/text_fade.h"
#include "tools/writers/archive_writer.h"

namespace hs::testing {
namespace {

// A night sky and a line of text that waits for its click.
const char* const kSkyLine = R"(
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    SetLayerMove 0, 0, 0, 15, 0, 0, 0
    RunMoveTween 0, 0, 0, 0
    ShowMessage 1, 0, 0, "星の見える夜です。%K"
top:
    YieldFrame
    Jump top
)";

// Item places of the demo's menu (the middle of each item).
Point ItemPoint(int32_t item) {
    const Point places[] = {{0, 0},     {60, 220},  {200, 220}, {340, 220}, {480, 220},
                            {620, 220}, {340, 330}, {480, 330}, {620, 330}};
    return Point{places[item].x + 60, places[item].y + 30};
}

bool Settled() { return !IsTransitionActive() && !g_compositor.ScreenReturning; }

// The line shown whole, waiting for its click: the menu keys are the game's then.
bool LineWaits() {
    const MessageState& m = g_messageState;
    return m.messageActive && m.waitingForClick && m.revealComplete && !IsTextFadeActive() && !IsWindowAnimating() &&
           Settled();
}
bool MenuUp() { return g_screenModes.shortcutOpen && Settled(); }

bool NoFrameSlotsHeld() {
    int32_t w = 0, h = 0;
    for (int32_t s = kScreenFrameSlotFirst; s <= kScreenFrameSlotLast; ++s)
        if (GetSlotSize(s, &w, &h)) return false;
    return true;
}

// A failed open leaves neither its frames nor the snapshot it took.
bool NoScreenSlotsHeld() {
    int32_t w = 0, h = 0;
    return NoFrameSlotsHeld() && !GetSlotSize(kScreenSnapshotSlot, &w, &h);
}

class ShortcutMenu : public ::testing::Test {
protected:
    explicit ShortcutMenu(HarnessOptions options = WithStart(kSkyLine, {{"MsgSpeed", 4}})) : h_(options) {}

    // The line shown whole and waiting; with `quickSave` the game is
    // quick-saved (so that the load item is there). The game's picture kept.
    void Start(bool quickSave = true) {
        ASSERT_TRUE(h_.started());
        ASSERT_TRUE(h_.RunUntil(LineWaits, 900));
        if (quickSave) {
            h_.Tap(kKeyF8);
            ASSERT_TRUE(h_.RunUntil([] { return g_saveFacts.anySaveExists != 0; }, 20));
        }
        h_.RunFrames(3);
        game_ = Pixels(h_.Screen());
    }
    void OpenMenu() {
        h_.Tap(kKeyF12);
        ASSERT_TRUE(h_.RunUntil(MenuUp, 60));
    }
    int32_t Key(KeyCode key) {
        h_.Tap(key);
        return g_shortcutMenu.hovered;
    }
    void PointAt(Point p) { PointTo(h_, WindowPoint(p)); }
    void Click(Point p) { ClickAt(h_, WindowPoint(p)); }
    void RightClick() { PressAndRelease(h_, 1); }

    FrameHarness h_;
    std::vector<uint32_t> game_;
};

TEST_F(ShortcutMenu, ItsKeysWalkTheGridPassingOverWhatIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    struct Step {
        KeyCode key;
        int32_t item;
    };
    // A move with nothing hovered goes to the first item; Down from the
    // first row goes to 6; Up from 7 or 8 goes to 5, nothing lying above;
    // the ends of the rows are dead ends.
    const Step walk[] = {
        {kKeyDown, 1}, {kKeyRight, 2}, {kKeyDown, 6}, {kKeyRight, 7}, {kKeyUp, 5},
        {kKeyRight, 8}, {kKeyRight, 8}, {kKeyUp, 5}, {kKeyLeft, 4}, {kKeyUp, 4},
    };
    for (const Step& s : walk) EXPECT_EQ(Key(s.key), s.item);
    h_.Tap(kKeySpace);
    ASSERT_TRUE(h_.RunUntil(Settled, 60));

    // On the title screen with no save: 4, 5 and 6 are passed over.
    g_scriptVariables.values[kVarTitleMode] = 1;
    g_saveFacts.anySaveExists = 0;
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    struct Move {
        int32_t (*move)();
        int32_t item;
    };
    const Move title[] = {{ShortcutCursorDown, 1}, {ShortcutCursorDown, 7}, {ShortcutCursorUp, 3},
                          {ShortcutCursorRight, 8}, {ShortcutCursorLeft, 7}, {ShortcutCursorFirst, 1}};
    for (const Move& m : title) {
        g_shortcutMenu.hovered = m.move();
        EXPECT_EQ(g_shortcutMenu.hovered, m.item);
    }
    EXPECT_FALSE(IsShortcutItemEnabled(kShortcutSave));
    EXPECT_FALSE(IsShortcutItemEnabled(kShortcutLoad));
    EXPECT_FALSE(IsShortcutItemEnabled(kShortcutGame));
    EXPECT_TRUE(IsShortcutItemEnabled(kShortcutTitle));
    // The pointer finds no refused item either; outside the screen is -1.
    EXPECT_EQ(HitTestShortcutMenu(ItemPoint(4).x, ItemPoint(4).y), 0);
    EXPECT_EQ(HitTestShortcutMenu(ItemPoint(6).x, ItemPoint(6).y), 0);
    EXPECT_EQ(HitTestShortcutMenu(ItemPoint(2).x, ItemPoint(2).y), kShortcutConfig2);
    EXPECT_EQ(HitTestShortcutMenu(10, 10), 0);
    EXPECT_EQ(HitTestShortcutMenu(800, 10), -1);
    EXPECT_EQ(HitTestShortcutMenu(10, -1), -1);
}

TEST_F(ShortcutMenu, OpensOverTheStillGameAndCancellingGivesItBackAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Start());
    h_.Tap(kKeyF12);
    ASSERT_TRUE(h_.RunUntil([] { return g_screenModes.shortcutOpen != 0; }, 5));
    EXPECT_EQ(g_transitionState.kind, kScreenWipeKind);
    ASSERT_TRUE(h_.RunUntil(Settled, 60));
    EXPECT_TRUE(g_compositor.paused) << "the game stands still under the menu";
    EXPECT_EQ(g_shortcutMenu.hovered, 0);
    EXPECT_TRUE(MatchesGolden(h_.Screen(), "shortcut_menu"));

    // The keys light the load item; the pointer, once moved, takes over.
    h_.Tap(kKeyDown);
    h_.Tap(kKeyDown);
    h_.Tap(kKeyUp);
    ASSERT_EQ(g_shortcutMenu.hovered, kShortcutLoad);
    h_.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h_.Screen(), "shortcut_menu_load_lit"));
    PointAt(ItemPoint(kShortcutQuit));
    EXPECT_EQ(g_shortcutMenu.hovered, kShortcutQuit);

    // The right button: the wipe back, and the game as it was, running again.
    RightClick();
    EXPECT_FALSE(g_screenModes.shortcutOpen);
    ASSERT_TRUE(h_.RunUntil(Settled, 60));
    h_.RunFrames(1);
    EXPECT_FALSE(g_compositor.paused);
    EXPECT_TRUE(NoFrameSlotsHeld());
    // The scene above the message window is the game's again, pixel for
    // pixel (the window's text is drawn afresh with its waiting mark).
    const std::vector<uint32_t> now = Pixels(h_.Screen());
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + 800 * 430, game_.begin()));
}

// Each way of choosing reaches its screen, which opens at once over the
// still game (the clock stays paused between them).
TEST_F(ShortcutMenu, ItsItemsOpenTheScreens) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Pick {
        const char* what;
        std::function<void()> choose;
        std::function<bool()> opened;
    };
    const auto configPage = [](int32_t page) {
        return [page] { return g_screenModes.configOpen && g_configScreen.page == page - 1; };
    };
    const std::vector<Pick> picks = {
        {"a click on the save item", [&] { Click(ItemPoint(kShortcutSave)); },
         [] { return g_screenModes.saveScreenOpen != 0; }},
        {"a click on the load item", [&] { Click(ItemPoint(kShortcutLoad)); },
         [] { return g_screenModes.loadScreenOpen != 0; }},
        {"a click on the text page", [&] { Click(ItemPoint(kShortcutConfig2)); }, configPage(2)},
        {"F1", [&] { h_.Tap(kKeyF1); }, configPage(1)},
        {"F2", [&] { h_.Tap(kKeyF2); }, [] { return g_screenModes.saveScreenOpen != 0; }},
        {"F3", [&] { h_.Tap(kKeyF3); }, [] { return g_screenModes.loadScreenOpen != 0; }},
        {"Return on the sound page",
         [&] {
             h_.Tap(kKeyDown);
             h_.Tap(kKeyRight);
             h_.Tap(kKeyRight);
             h_.Tap(kKeyReturn);
         },
         configPage(3)},
    };
    for (const Pick& p : picks) {
        ASSERT_NO_FATAL_FAILURE(OpenMenu()) << p.what;
        p.choose();
        EXPECT_FALSE(g_screenModes.shortcutOpen) << p.what;
        EXPECT_TRUE(p.opened()) << p.what;
        EXPECT_TRUE(g_compositor.paused) << p.what;
        EXPECT_FALSE(g_screenModes.modeLocked) << p.what << ": opened in the game, the screen may switch";
        ASSERT_TRUE(h_.RunUntil(Settled, 60)) << p.what;
        RightClick();
        ASSERT_TRUE(h_.RunUntil([] { return !IsSystemScreenOpen() && Settled(); }, 60)) << p.what;
        EXPECT_FALSE(g_compositor.paused) << p.what;
    }
}

// The save screen's and the configuration screen's menu buttons lead back to
// it; from the title screen its save or load screen cannot switch modes.
TEST_F(ShortcutMenu, TheScreensButtonsOpenItAndItsScreensKnowTheTitle) {
    ASSERT_NO_FATAL_FAILURE(Start());
    h_.Tap(kKeyF2);
    ASSERT_TRUE(h_.RunUntil([] { return g_screenModes.saveScreenOpen && Settled(); }, 60));
    Point button;
    ASSERT_TRUE(FindPoint(HitTestSaveLoadScreen, kIdShortcut, button));
    Click(button);
    EXPECT_FALSE(g_screenModes.saveScreenOpen);
    ASSERT_TRUE(h_.RunUntil(MenuUp, 60)) << "the save screen's button opens the menu";

    h_.Tap(kKeyF1);
    ASSERT_TRUE(h_.RunUntil([] { return g_screenModes.configOpen && Settled(); }, 60));
    ASSERT_TRUE(FindPoint(HitTestConfigScreen, kConfigShortcut, button));
    Click(button);
    EXPECT_FALSE(g_screenModes.configOpen);
    ASSERT_TRUE(h_.RunUntil(MenuUp, 60)) << "the configuration screen's button opens the menu";

    g_scriptVariables.values[kVarTitleMode] = 1;
    Click(ItemPoint(kShortcutLoad));
    ASSERT_TRUE(g_screenModes.loadScreenOpen);
    EXPECT_TRUE(g_screenModes.modeLocked) << "from the title screen the load screen stays one";
    ASSERT_TRUE(h_.RunUntil(Settled, 60));
    g_scriptVariables.values[kVarTitleMode] = 0;
}

// The title and quit questions stand over the open menu: "no" leaves the
// menu as it was, "yes" to quitting ends the program.
TEST_F(ShortcutMenu, ItsQuitItemAsksOverTheMenu) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    Click(ItemPoint(kShortcutQuit));
    ASSERT_TRUE(h_.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && Settled(); }, 60));
    EXPECT_EQ(g_confirmDialog.type, kQuestionQuit);
    EXPECT_EQ(g_confirmDialog.selection, kAnswerNone) << "asked by the mouse: nothing lit";
    EXPECT_TRUE(g_screenModes.shortcutOpen);
    h_.Tap(kKeySpace);  // cancels the question, not the menu
    ASSERT_TRUE(h_.RunUntil([] { return !g_confirmDialog.loaded && !g_confirmDialog.answered; }, 60));
    EXPECT_TRUE(g_screenModes.shortcutOpen);
    EXPECT_EQ(g_shell.quitRequested, 0);

    // The title question by the keys, answered no: still the menu.
    // The pointer lit quit but left the keys' cell where it was (item 1).
    ASSERT_EQ(Key(kKeyDown), kShortcutGame);
    ASSERT_EQ(Key(kKeyRight), kShortcutTitle);
    h_.Tap(kKeyReturn);
    ASSERT_TRUE(h_.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && Settled(); }, 60));
    EXPECT_EQ(g_confirmDialog.selection, kAnswerYes) << "asked by the keys: yes lit";
    h_.Tap(kKeyDown);
    h_.Tap(kKeyReturn);
    ASSERT_TRUE(h_.RunUntil([] { return !g_confirmDialog.loaded && !g_confirmDialog.answered; }, 60));
    EXPECT_TRUE(g_screenModes.shortcutOpen);

    // Quit by the keys, answered yes.
    h_.Tap(kKeyRight);
    ASSERT_EQ(g_shortcutMenu.hovered, kShortcutQuit);
    h_.Tap(kKeyReturn);
    ASSERT_TRUE(h_.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && Settled(); }, 60));
    h_.Tap(kKeyReturn);
    EXPECT_TRUE(h_.RunUntil([&] { return h_.ended(); }, 40));
}

TEST_F(ShortcutMenu, OnTheTitleScreenItsTitleItemGoesBackWithoutAQuestion) {
    ASSERT_NO_FATAL_FAILURE(Start());
    g_scriptVariables.values[kVarTitleMode] = 1;
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    h_.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h_.Screen(), "shortcut_menu_title"));
    Click(ItemPoint(kShortcutTitle));
    EXPECT_FALSE(g_screenModes.shortcutOpen);
    EXPECT_FALSE(g_confirmDialog.open);
    EXPECT_TRUE(g_compositor.ScreenReturning);
    ASSERT_TRUE(h_.RunUntil(Settled, 60));
    EXPECT_FALSE(g_compositor.paused);
    g_scriptVariables.values[kVarTitleMode] = 0;
}

// An item the pointer lit goes out when the pointer leaves the game's
// picture (out of the window, or onto a bar beside the picture), and the
// menu shows no item lit; back on an item the pointer lights it again.
TEST_F(ShortcutMenu, AnItemLitByThePointerGoesOutWhenThePointerLeavesThePicture) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    h_.RunFrames(1);
    const std::vector<uint32_t> unlit = Pixels(h_.Screen());
    const Point outside[] = {{900, 300}, {400, -30}, {-5, 590}, {700, 640}};
    for (const Point& off : outside) {
        SCOPED_TRACE(::testing::Message() << "to (" << off.x << ", " << off.y << ")");
        PointAt(ItemPoint(kShortcutQuit));
        ASSERT_EQ(g_shortcutMenu.hovered, kShortcutQuit);
        h_.RunFrames(1);
        ASSERT_NE(Pixels(h_.Screen()), unlit) << "the item is lit";
        PointAt(off);
        EXPECT_LE(g_shortcutMenu.hovered, 0);
        h_.RunFrames(1);
        EXPECT_EQ(Pixels(h_.Screen()), unlit) << "no item lit";
    }
}

class ShortcutMenuPad : public ShortcutMenu {
protected:
    static HarnessOptions Options() {
        HarnessOptions o = WithStart(kSkyLine, {{"MsgSpeed", 4}});
        o.joyPad = 2;
        return o;
    }
    ShortcutMenuPad() : ShortcutMenu(Options()) {}
    void Press(int button) {
        h_.PadButton(button, true);
        h_.RunFrames(1);
        h_.PadButton(button, false);
        h_.RunFrames(1);
    }
};

// With no save the load item is refused and F3 does nothing, but the pad's
// load button still chooses it, which shows the sound page instead.
TEST_F(ShortcutMenuPad, WithNoSaveThePadsLoadButtonShowsTheSoundPage) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    ASSERT_EQ(g_saveFacts.anySaveExists, 0);
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    h_.Tap(kKeyF3);
    EXPECT_TRUE(g_screenModes.shortcutOpen) << "F3 wants a save";
    Press(10);
    EXPECT_FALSE(g_screenModes.shortcutOpen);
    EXPECT_FALSE(g_screenModes.loadScreenOpen);
    EXPECT_TRUE(g_screenModes.configOpen);
    EXPECT_EQ(g_configScreen.page, 2);
    ASSERT_TRUE(h_.RunUntil(Settled, 60));
    RightClick();
    ASSERT_TRUE(h_.RunUntil([] { return !IsSystemScreenOpen() && Settled(); }, 60));

    // The pad's cancel button goes back to the game.
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    Press(1);
    EXPECT_FALSE(g_screenModes.shortcutOpen);
    EXPECT_TRUE(g_compositor.ScreenReturning);
}

// While the menu is up, it takes the keys before the save/load screen, but
// the pointer goes to the save/load and configuration screens first; the
// system menu comes last.
TEST_F(ShortcutMenu, TheRoutingAsksTheScreensInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    ButtonState keys, pad;
    keys.held = keys.pressed = kKeyBitDown;
    const int32_t saveHovered = g_saveScreen.cursor.hovered;
    g_screenModes.saveScreenOpen = 1;
    g_screenModes.systemMenuOpen = 1;
    EXPECT_TRUE(RouteKeysToOpenScreen(ReadInputActions(keys, pad)));
    EXPECT_EQ(g_shortcutMenu.hovered, kShortcutConfig1) << "the menu took the keys";
    EXPECT_EQ(g_saveScreen.cursor.hovered, saveHovered);
    EXPECT_EQ(g_systemMenu.hovered, 0);

    EXPECT_TRUE(RouteHoverToOpenScreen(ItemPoint(kShortcutQuit).x, ItemPoint(kShortcutQuit).y, 0));
    EXPECT_EQ(g_shortcutMenu.hovered, kShortcutConfig1) << "the save screen took the pointer";
    g_screenModes.saveScreenOpen = 0;
    EXPECT_TRUE(RouteHoverToOpenScreen(ItemPoint(kShortcutQuit).x, ItemPoint(kShortcutQuit).y, 0));
    EXPECT_EQ(g_shortcutMenu.hovered, kShortcutQuit);

    // Alone, the system menu takes what comes; the game gets none of it.
    CloseShortcutMenu(1, 0);
    EXPECT_TRUE(RouteKeysToOpenScreen(ReadInputActions(keys, pad)));
    EXPECT_EQ(g_systemMenu.hovered, kSystemMenuSave);
    EXPECT_TRUE(RouteRightClickToOpenScreen());
    EXPECT_FALSE(g_screenModes.systemMenuOpen);
    EXPECT_FALSE(RouteKeysToOpenScreen(ReadInputActions(keys, pad)));
}

// The screen branch draws the first screen up, with the return wipe's end
// in its place among them: after the save/load screen, before the others.
// (Flags raised by hand, as two screens never stand at once by play.)
TEST_F(ShortcutMenu, TheReturnWipeEndsInItsPlaceAmongTheScreensDraws) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    g_screenModes.screenRedraw = 0;
    g_screenModes.saveScreenOpen = 1;
    g_compositor.ScreenReturning = 1;
    h_.RunFrames(1);
    EXPECT_TRUE(g_compositor.ScreenReturning) << "the save screen is drawn before the wipe ends";
    EXPECT_TRUE(g_compositor.paused);
    g_screenModes.saveScreenOpen = 0;
    h_.RunFrames(1);
    EXPECT_FALSE(g_compositor.ScreenReturning) << "the wipe ends before the shortcut menu is drawn";
    EXPECT_FALSE(g_compositor.paused);
    EXPECT_TRUE(g_screenModes.shortcutOpen);
}

// The system menu over a game with a quick save on disk (nothing in this
// game opens it: its flag is raised as an opener would). Under the save lock
// its quick load is passed over and refused; without the lock the keys reach
// it, it asks, and "yes" loads the quick save.
class SystemMenuFrames : public ShortcutMenu {};

TEST_F(SystemMenuFrames, ItsLockRefusesTheQuickLoadItOtherwiseCarriesOut) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    ASSERT_TRUE(SaveFileExists(GetNewestQuickSaveSlot()));
    g_scriptVariables.values[300] = 7;  // after the quick save: a load takes it back
    SystemMenuState& m = g_systemMenu;

    g_saveRequests.saveLock = 1;
    g_screenModes.systemMenuOpen = 1;
    h_.Tap(kKeyDown);
    EXPECT_EQ(m.hovered, kSystemMenuConfig) << "save and both loads are locked";
    h_.Tap(kKeyUp);
    EXPECT_EQ(m.hovered, kSystemMenuConfig);
    m.hovered = kSystemMenuQuickLoad;  // where a pointer could leave it
    h_.Tap(kKeyReturn);
    h_.RunFrames(3);
    EXPECT_FALSE(g_confirmDialog.open) << "the quick load is refused";
    EXPECT_TRUE(g_screenModes.systemMenuOpen);

    g_saveRequests.saveLock = 0;
    m.hovered = 0;
    for (int32_t item = kSystemMenuSave; item <= kSystemMenuQuickLoad; ++item) {
        h_.Tap(kKeyDown);
        EXPECT_EQ(m.hovered, item);
    }
    h_.Tap(kKeyReturn);
    EXPECT_FALSE(g_screenModes.systemMenuOpen);
    ASSERT_TRUE(h_.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && Settled(); }, 60));
    EXPECT_EQ(g_confirmDialog.selection, kAnswerYes);
    h_.Tap(kKeyReturn);
    ASSERT_TRUE(h_.RunUntil([] { return g_scriptVariables.values[300] == 0 && LineWaits(); }, 300))
        << "the quick save is loaded";
}

TEST(ShortcutMenuPictures, DamagedPicturesFailTheOpenAndTheGameGoesOn) {
    // The first patch damages nothing: the menu opens over it.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> damages = {
        {"unused.msk", std::vector<uint8_t>(64, 0xA5)},
        {"shortcut.yip", {'Y', 'I', 'P', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}},
        {"shortcut.msk", std::vector<uint8_t>(64, 0xA5)},
        {"shortip.msk", {'Y', 'I', 'P', 'F', 0, 0}},
        {"shortip.msk", {}},  // an id mask of the wrong size: the question's
    };
    for (size_t k = 0; k < damages.size(); ++k) {
        const std::string& name = damages[k].first;
        FrameHarness h(WithStart(kSkyLine, {{"MsgSpeed", 4}}));
        ASSERT_TRUE(h.started());
        std::vector<uint8_t> bytes = damages[k].second;
        if (bytes.empty()) {
            ScopedArchiveFile other(OpenArchiveFileAt(h.data.Path("CHIP.ARC"), "yesnoip.msk"));
            ASSERT_TRUE(other);
            ASSERT_TRUE(ReadArchiveMember(*other, bytes));
        }
        const std::vector<ArchiveSourceMember> members = {{name, bytes}};
        ASSERT_TRUE(h.RunUntil(LineWaits, 900));
        ASSERT_TRUE(WriteArchive(h.data.Path("CHIP+.ARC"), members, nullptr)) << name;
        // Read whole at the start: let go, so that the opening reads the damaged files.
        ForgetKeptScreenPictures();
        h.Tap(kKeyF12);
        h.RunFrames(3);
        if (name == "unused.msk") {
            EXPECT_TRUE(g_screenModes.shortcutOpen);
            h.Close();
            continue;
        }
        EXPECT_FALSE(g_screenModes.shortcutOpen) << name;
        EXPECT_FALSE(g_compositor.paused) << name;
        EXPECT_TRUE(NoScreenSlotsHeld()) << name;
        // The game goes on: the click moves the message on.
        h.Tap(kKeyReturn);
        EXPECT_TRUE(h.RunUntil([] { return !g_messageState.waitingForClick; }, 60)) << name;
        h.Close();
    }
}

TEST(ShortcutMenuShutdown, TheScreensShutdownFreesTheOpenMenusPictures) {
    FrameHarness h(WithStart(kSkyLine, {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineWaits, 900));
    h.Tap(kKeyF12);
    ASSERT_TRUE(h.RunUntil(MenuUp, 60));
    ASSERT_FALSE(NoScreenSlotsHeld());
    ShutdownScreens();
    EXPECT_TRUE(NoScreenSlotsHeld());
    h.Close();
}

// ---- The system menu --------------------------------------------------------

class SystemMenu : public ::testing::Test {
protected:
    void SetUp() override {
        g_systemMenu.Reset();
        g_screenModes.Reset();
        g_saveRequests.Reset();
        g_saveFacts.Reset();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SystemMenu, ItsItemWalkPassesOverRefusedItemsAndStopsAtItsEnds) {
    struct Case {
        const char* what;
        int32_t lock, anySave, hovered;
        bool next;
        int32_t expected;
    } cases[] = {
        {"from nothing, on", 0, 1, 0, true, 1},
        {"from nothing, back", 0, 1, 0, false, 1},
        {"from nothing under the lock", 1, 1, 0, true, 5},
        {"on from save, no save to load", 0, 0, 1, true, 3},
        {"back from quick save, no save to load", 0, 0, 3, false, 1},
        {"on from quick save: no quick save", 0, 1, 3, true, 5},
        {"back from configuration under the lock: a dead end", 1, 1, 5, false, 5},
        {"on from quit: a dead end", 0, 1, 7, true, 7},
    };
    for (const Case& c : cases) {
        g_saveRequests.saveLock = c.lock;
        g_saveFacts.anySaveExists = c.anySave;
        g_systemMenu.hovered = c.hovered;
        EXPECT_EQ(c.next ? SystemMenuNextItem() : SystemMenuPrevItem(), c.expected) << c.what;
    }
}

TEST_F(SystemMenu, ItsFadeStopsAtItsEndsHoweverLongTheFrame) {
    SystemMenuState& m = g_systemMenu;
    g_screenModes.systemMenuOpen = 1;
    m.fading = 1;
    DrawSystemMenu(4);
    EXPECT_EQ(m.fadeStep, 4);
    DrawSystemMenu(8);
    EXPECT_EQ(m.fadeStep, kSystemMenuFadeSteps) << "a step past 10 would scale a mask past 8 bits";
    EXPECT_EQ(m.fading, 0);
    g_screenModes.systemMenuOpen = 0;
    m.fading = 1;
    DrawSystemMenu(7);
    EXPECT_EQ(m.fadeStep, 3);
    DrawSystemMenu(8);
    EXPECT_EQ(m.fadeStep, 0);
    EXPECT_EQ(m.fading, 0);
    DrawSystemMenu(8);
    EXPECT_EQ(m.fadeStep, 0) << "nothing moves once the fade is over";
}

}  // namespace
}  // namespace hs::testing
