// Quick save and quick load as the player works them, through real frames
// and key presses: F8 saves into the quick ring, the story goes on two
// lines, F9 brings the saved line back with the screen as it stood.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "host/cp932.h"
#include "host/paths.h"
#include "platform/settings.h"
#include "platform/string_table.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/config_layout.h"
#include "screens/config_screen.h"
#include "state/screen_modes.h"
#include "script/interpreter.h"
#include "script/save_rotation.h"
#include "script/slot_save.h"
#include "state/confirm_dialog.h"
#include "resources/file_messages.h"
#include "tests/support/box_words.h"
#include "tests/support/frame_harness.h"
#include "tests/support/pointer_clicks.h"
#include "tests/support/line_shown.h"
#include "tests/support/golden.h"
#include "tests/support/stuck_pipe.h"
#include "tests/support/title_menu.h"
#include "script/choice_menu.h"
#include "state/choice_window.h"
#include "state/script_state.h"
#include "tests/support/temp_home.h"
#include "state/message_state.h"
#include "state/novel_page.h"
#include "text/message_window.h"
#include "text/text_fade.h"

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }


// The message's text area of two screens alike, pixel for pixel (the
// window's buttons change with the saves there are).
int DifferingTextPixels(const Surface& a, const Surface& b) {
    int differing = 0;
    for (int32_t y = 400; y < 550; ++y)
        for (int32_t x = 18; x < 660; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) ++differing;
    return differing;
}

TEST(QuickSaveAndLoad, F8SavesAndF9BringsTheSavedLineBack) {
    FrameHarness h(WithStart(kThreeLines, {{"MsgSpeed", 2}, {"DisableQuick", 0}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    ASSERT_EQ(Text(), "一つめの行です");
    EXPECT_EQ(GetNewestQuickSaveSlot(), -1);

    h.RunFrames(2);
    auto atSave = std::make_unique<Surface>(h.Screen());
    h.Tap(kKeyF8);
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(kFirstQuickSlot); }, 10));
    EXPECT_EQ(g_saveFacts.quickSaveExists, 1);
    ASSERT_TRUE(h.RunUntil(LineShownWhole));

    for (int line = 1; line <= 2; ++line) {
        h.Tap(kKeyReturn);
        ASSERT_TRUE(h.RunUntil([line] { return V(200) == line && LineShownWhole(); })) << line;
    }
    ASSERT_EQ(Text(), "三つめの行です");

    // F9 asks first, with "yes" lit; Return answers.
    h.Tap(kKeyF9);
    ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }, 40));
    EXPECT_EQ(g_confirmDialog.type, kQuestionQuickLoad);
    EXPECT_EQ(g_confirmDialog.selection, kAnswerYes);
    EXPECT_EQ(Text(), "三つめの行です") << "nothing is loaded before the answer";
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return Text() == "一つめの行です"; }, 20));
    EXPECT_EQ(V(200), 0) << "the variables are the save's";
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.RunFrames(2);
    EXPECT_EQ(DifferingTextPixels(*atSave, h.Screen()), 0) << "the saved line looks as it did";

    // The story goes on from the saved line.
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return V(200) == 1 && LineShownWhole(); }));
    EXPECT_EQ(Text(), "二つめの行です");
}

TEST(QuickSaveAndLoad, TheQuickRingTakesTheNextSlotEachTime) {
    FrameHarness h(WithStart(kThreeLines, {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    for (int32_t slot = kFirstQuickSlot; slot < kFirstQuickSlot + 3; ++slot) {
        h.Tap(kKeyF8);
        ASSERT_TRUE(h.RunUntil([slot] { return SaveFileExists(slot); }, 10)) << slot;
        EXPECT_EQ(GetNewestQuickSaveSlot(), slot);
    }
}

// A pipe and a link in the quick ring's slots: F8 passes over them without
// waiting on the pipe or saving through the link, so the ring goes round.
// With nothing but such things in the ring, F8 tells the player it cannot
// save there, and the game goes on.
TEST(QuickSaveAndLoad, TheQuickRingPassesOverSlotsWhereSomethingElseStands) {
    namespace fs = std::filesystem;
    FrameHarness h(WithStart(kThreeLines, {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    StuckPipeGuard pipe(SlotSavePath(102, 0));
    ASSERT_TRUE(pipe.made());
    const std::string elsewhere = h.data.Path("elsewhere.save");
    fs::create_symlink(elsewhere, SlotSavePath(104, 0));
    const size_t boxes = h.host.boxes.records.size();
    for (int32_t slot : {101, 103, 105}) {
        h.Tap(kKeyF8);
        ASSERT_TRUE(h.RunUntil([slot] { return SaveFileExists(slot); }, 10)) << slot;
        EXPECT_EQ(GetNewestQuickSaveSlot(), slot);
    }
    EXPECT_EQ(h.host.boxes.records.size(), boxes) << "a quick save was refused";
    EXPECT_FALSE(fs::exists(elsewhere)) << "saved through the link";
    EXPECT_EQ(fs::symlink_status(SlotSavePath(102, 0)).type(), fs::file_type::fifo);
    EXPECT_EQ(GetNextQuickSaveSlot(), 101) << "round the ring";

    for (int32_t slot : {101, 103, 105}) {
        fs::remove(SlotSavePath(slot, 0));
        fs::create_directory(SlotSavePath(slot, 0));
    }
    h.Tap(kKeyF8);
    ASSERT_TRUE(h.RunUntil([&] { return h.host.boxes.records.size() > boxes; }, 10)) << "the player was not told";
    EXPECT_EQ(h.host.boxes.records.back().text,
              ShownAs(FileMessageText(FileMessage::kSaveNotAFile), ("save101." + std::string(SaveFileExtension)).c_str(),
                      StandingThingName(StandingThing::kFolder)))
        << Cp932ToUtf8(h.host.boxes.records.back().text);
    ExpectEveryBoxInJapanese(h.host.boxes.records);
    EXPECT_TRUE(fs::is_directory(SlotSavePath(101, 0)));
    h.Tap(kKeyReturn);
    EXPECT_TRUE(h.RunUntil([] { return V(200) == 1 && LineShownWhole(); })) << "the game stopped";
    EXPECT_FALSE(pipe.Stop()) << "F8 waited on the pipe";
}

// Every slot of the quick ring blocked, by pipes and folders, while the save
// screen's slots hold good saves: F8 is refused with the player told, and
// goes to none of the screen saves' slots, the oldest or any other.
TEST(QuickSaveAndLoad, AQuickRingBlockedEverywhereNeverSavesOverAScreenSave) {
    namespace fs = std::filesystem;
    FrameHarness h(WithStart(kThreeLines, {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    // Three screen saves; the middle one the oldest, the last the newest.
    struct Kept {
        int32_t slot;
        int64_t seconds;
        std::vector<uint8_t> bytes;
    };
    std::vector<Kept> kept = {{1, 2000000, {}}, {2, 1000000, {}}, {3, 3000000, {}}};
    for (Kept& k : kept) {
        ASSERT_EQ(SaveGame(k.slot, 0), 1);
        const timespec times[2] = {{k.seconds, 0}, {k.seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, SlotSavePath(k.slot, 0).c_str(), times, 0), 0);
        ASSERT_TRUE(ReadWholeFile(SlotSavePath(k.slot, 0), k.bytes));
    }
    std::vector<std::unique_ptr<StuckPipeGuard>> pipes;
    for (int32_t slot = kFirstQuickSlot; slot <= kLastQuickSlot; ++slot) {
        if (slot % 2) {
            pipes.push_back(std::make_unique<StuckPipeGuard>(SlotSavePath(slot, 0)));
            ASSERT_TRUE(pipes.back()->made());
        } else {
            ASSERT_TRUE(fs::create_directory(SlotSavePath(slot, 0)));
        }
    }

    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        const size_t boxes = h.host.boxes.records.size();
        h.Tap(kKeyF8);
        EXPECT_TRUE(h.RunUntil([&] { return h.host.boxes.records.size() > boxes; }, 10)) << "the player was not told";
        for (const Kept& k : kept) {
            int64_t seconds = 0;
            EXPECT_TRUE(SaveFileWriteTime(k.slot, 0, seconds)) << k.slot;
            EXPECT_EQ(seconds, k.seconds) << "screen save " << k.slot << " was written over";
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(ReadWholeFile(SlotSavePath(k.slot, 0), bytes) && bytes == k.bytes) << k.slot;
        }
        for (int32_t slot = kFirstQuickSlot; slot <= kLastQuickSlot; ++slot)
            EXPECT_EQ(fs::symlink_status(SlotSavePath(slot, 0)).type(),
                      slot % 2 ? fs::file_type::fifo : fs::file_type::directory)
                << slot;
        EXPECT_EQ(FindNewestSave(0, 0), 3) << "the newest save is still the screen's newest";
    }
    h.Tap(kKeyReturn);
    EXPECT_TRUE(h.RunUntil([] { return V(200) == 1 && LineShownWhole(); })) << "the game stopped";
    for (auto& pipe : pipes) EXPECT_FALSE(pipe->Stop()) << "F8 waited on a pipe";
}

// A line that goes on without a click shows no click-wait icon; a quick save
// the script makes on it puts the icon there as its notice, until the next
// line.
const char* const kLineWithoutClick = R"(
    ShowMessage 1, 0, 0, "クリックのいらない行です"
before:
    YieldFrame
    If v301 == 0 else save
    Jump before
save:
    QuickSave
wait:
    YieldFrame
    If v300 == 0 else next
    Jump wait
next:
    ShowMessage 2, 0, 0, "次の行です"
idle:
    YieldFrame
    Jump idle
)";

// The icon's place in the window at its usual position.
int DifferingIconPixels(const Surface& a, const Surface& b) {
    int differing = 0;
    for (int32_t y = 378 + 147; y < 378 + 147 + 34; ++y)
        for (int32_t x = 677; x < 677 + kClickIconFrameWidth; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) ++differing;
    return differing;
}

bool LineStill() {
    const MessageState& m = g_messageState;
    return m.messageActive && m.revealComplete && !IsTextFadeActive() && !IsWindowAnimating() &&
           !IsTransitionActive();
}

TEST(QuickSaveAndLoad, TheClickWaitIconShowsTheQuickSaveNoticeUntilTheNextLine) {
    FrameHarness h(WithStart(kLineWithoutClick, {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineStill));
    h.RunFrames(2);
    ASSERT_EQ(g_messageState.clickWaitAtEnd, 0);
    auto before = std::make_unique<Surface>(h.Screen());

    g_scriptVariables.values[301] = 1;
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(kFirstQuickSlot); }, 10));
    EXPECT_EQ(g_saveFacts.quickSaveNotice, 1);
    ASSERT_TRUE(h.RunUntil(LineStill));
    h.RunFrames(2);
    EXPECT_GT(DifferingIconPixels(*before, h.Screen()), 100) << "the notice shows at the icon's place";
    EXPECT_TRUE(MatchesGolden(h.Screen(), "quick_save_notice"));

    // The next line is no longer the saved one: the notice goes.
    g_scriptVariables.values[300] = 1;
    ASSERT_TRUE(h.RunUntil([] { return Text() == "次の行です" && LineStill(); }));
    h.RunFrames(2);
    EXPECT_EQ(g_saveFacts.quickSaveNotice, 0);
    EXPECT_EQ(DifferingIconPixels(*before, h.Screen()), 0) << "no icon on a line that goes on by itself";
}

// A line in the message window, then a page in novel mode; v200 counts the
// lines let go.
const char* const kWindowLineThenNovelPage = R"(
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "窓に出る行です%K"
    SetVariable 2, v200, 0, 1
    SetNovelMode 1
    ShowMessage 2, 0, 15, "頁に出る行です%K"
    SetVariable 2, v200, 0, 1
idle:
    YieldFrame
    Jump idle
)";

// The novel page's line waits whole for its click.
bool PageLineStill() { return V(200) == 1 && IsNovelMode() && LineStill(); }

// A quick load from the novel page back to a line of the message window
// draws that line whole: the page's own line left the window's text to be
// cleared by the next window drawing, and that clearing must not fall on
// the line the load has just drawn.
TEST(QuickSaveAndLoad, ALineLoadedFromTheNovelPageIsDrawnWhole) {
    FrameHarness h(WithStart(kWindowLineThenNovelPage, {{"MsgSpeed", 2}, {"DisableQuick", 0}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.RunFrames(2);
    auto atSave = std::make_unique<Surface>(h.Screen());
    h.Tap(kKeyF8);
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(kFirstQuickSlot); }, 10));

    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil(PageLineStill, 200)) << "the page's line";
    h.Tap(kKeyF9);
    ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }, 40));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return V(200) == 0 && !IsNovelMode() && LineShownWhole(); }, 60));
    h.RunFrames(2);
    EXPECT_EQ(DifferingTextPixels(*atSave, h.Screen()), 0) << "the loaded line looks as it did when saved";
}

// The demo's called scenes through quick saves and loads: a quick save made
// inside the storm (a scene the story calls) keeps the story as the caller;
// after the story has gone on past the storm's return, quick loads bring the
// storm back with its caller, and the skip key held from there plays through
// every later return to the crossing's choice, whose way the game then takes
// to the doors, with no script error on the way.
bool InScript(const char* name) { return std::strcmp(g_scriptState.name, name) == 0; }

std::string CallerChain() {
    std::string chain;
    for (uint32_t i = 0; i < g_callStack.depth; ++i)
        chain += std::string(g_callStack.frames[i].name) + "@" + std::to_string(g_callStack.frames[i].returnOffset) + " ";
    return chain + "-> " + g_scriptState.name;
}

// A reader's step: the save point's screen closed, a finished line let go.
void ReadOn(FrameHarness& h) {
    if (LeaveSaveScreen(h)) return;
    if (LineShownWhole()) {
        h.Tap(kKeyReturn);
        return;
    }
    h.RunFrames(1);
}

TEST(QuickSaveAndLoad, AQuickSaveInsideACalledSceneReturnsToItsCallerAfterQuickLoadsAndASkip) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(StartNewGame(h));
    for (int i = 0; i < 40000 && !(InScript("storm") && LineShownWhole()); ++i) ReadOn(h);
    ASSERT_TRUE(InScript("storm") && LineShownWhole()) << CallerChain();
    ASSERT_EQ(g_callStack.depth, 1u);
    const std::string inStorm = CallerChain();
    h.Tap(kKeyF8);
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(kFirstQuickSlot); }, 10));

    for (int i = 0; i < 40000 && !InScript("weather"); ++i) ReadOn(h);
    ASSERT_TRUE(InScript("weather")) << "the storm never returned: " << CallerChain();
    for (int load = 1; load <= 3; ++load) {
        ASSERT_TRUE(h.RunUntil(LineShownWhole)) << load;
        h.Tap(kKeyF9);
        ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }, 100))
            << load;
        h.Tap(kKeyReturn);
        ASSERT_TRUE(h.RunUntil([] { return !g_confirmDialog.open && InScript("storm"); }, 100)) << load;
        EXPECT_EQ(CallerChain(), inStorm) << "load " << load;
    }

    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.KeyDown(kKeyLeftCtrl);
    ASSERT_TRUE(h.RunUntil([] { return IsChoiceMenuOpen(); }, 4000)) << CallerChain();
    h.KeyUp(kKeyLeftCtrl);
    EXPECT_TRUE(InScript("crossing")) << CallerChain();
    EXPECT_EQ(g_callStack.depth, 1u) << CallerChain();
    ASSERT_TRUE(h.RunUntil([] { return !g_choiceWindow.fadeRunning && !IsTransitionActive(); }, 200));
    h.Tap(kKeyDown);
    h.Tap(kKeyReturn);
    for (int i = 0; i < 20000 && !InScript("doors") && !h.ended(); ++i) ReadOn(h);
    EXPECT_TRUE(InScript("doors")) << CallerChain();
    for (const MessageBoxRecord& box : h.host.boxes.records) ADD_FAILURE() << "a box: " << Cp932ToUtf8(box.text);
    EXPECT_FALSE(h.ended());
}

// A quick save inside the storm made by an earlier build of the demo, whose
// START still told the whole story and called the storm itself: its caller
// frame returns into START at a place past the end of today's START, which
// only goes to the title. Loaded by F9 in today's game, the storm's return
// would find no such place and stop the game with the unknown-error box in
// the middle of a skip. Scripts that go to a scene rather than call it make
// the same shapes of save.
constexpr const char* kStartCallingTheStorm = R"(
    CallScript "storm"
idle:
    YieldFrame
    Jump idle
)";
constexpr const char* kStartGoingToTheStorm = R"(
    GotoScript "storm"
)";

// Quick-saves on the storm's first line, played from `start` in `home`.
void QuickSaveInTheStormOf(TempHome& home, const char* start) {
    HarnessOptions o = WithStart(start);
    o.home = &home;
    FrameHarness h(o);
    ASSERT_TRUE(h.started());
    for (int i = 0; i < 40000 && !(InScript("storm") && LineShownWhole()); ++i) ReadOn(h);
    ASSERT_TRUE(InScript("storm") && LineShownWhole()) << CallerChain();
    h.Tap(kKeyF8);
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(kFirstQuickSlot); }, 10));
    h.Close();
}

// Today's START, laid loose as the earlier one was: the run then reads a data
// folder of its own again (the earlier run's went with it).
HarnessOptions TodaysDemoIn(TempHome& home) {
    HarnessOptions o = WithStart("    GotoScript \"title\"\n");
    o.home = &home;
    return o;
}

bool IsScriptErrorBox(const MessageBoxRecord& box) {
    return box.caption == GetResourceText(kTextScriptErrorCaption);
}

// Today's demo read to the storm's first line in `home`, then F9 answered yes.
void QuickLoadInTheStorm(FrameHarness& h) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(StartNewGame(h));
    for (int i = 0; i < 40000 && !(InScript("storm") && LineShownWhole()); ++i) ReadOn(h);
    ASSERT_TRUE(InScript("storm") && LineShownWhole()) << CallerChain();
    ASSERT_EQ(CallerChain(), "story@869 -> storm") << "the storm is called from the story";
    h.Tap(kKeyF9);
    ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }, 100));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return !g_confirmDialog.open && !IsTransitionActive(); }, 100));
}

TEST(QuickSaveAndLoad, AQuickSaveWhoseCallerReturnsPastTheEndOfItsScriptIsRefusedAndTheSkipGoesOnToTheChoice) {
    TempHome home;
    ASSERT_NO_FATAL_FAILURE(QuickSaveInTheStormOf(home, kStartCallingTheStorm));
    FrameHarness h(TodaysDemoIn(home));
    ASSERT_NO_FATAL_FAILURE(QuickLoadInTheStorm(h));
    EXPECT_EQ(h.host.boxes.records.size(), 1u) << "the refusal is told";
    for (const MessageBoxRecord& box : h.host.boxes.records) {
        EXPECT_NE(box.text.find("[START]"), std::string::npos) << Cp932ToUtf8(box.text);
        EXPECT_FALSE(IsScriptErrorBox(box));
    }
    ExpectEveryBoxInJapanese(h.host.boxes.records);
    EXPECT_EQ(CallerChain(), "story@869 -> storm") << "the running game stays as it was";

    // Skipped from here through the storm's return to the crossing's choice.
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.KeyDown(kKeyLeftCtrl);
    for (int i = 0; i < 4000 && !IsChoiceMenuOpen() && !h.ended(); ++i) h.RunFrames(1);
    for (const MessageBoxRecord& box : h.host.boxes.records)
        EXPECT_FALSE(IsScriptErrorBox(box)) << Cp932ToUtf8(box.text);
    ASSERT_FALSE(h.ended()) << "the program ended on the way";
    h.KeyUp(kKeyLeftCtrl);
    EXPECT_TRUE(IsChoiceMenuOpen() && InScript("crossing")) << CallerChain();
}

// A save whose scene has no caller at all passes every check a load can make
// (a scene may well end by going elsewhere); its return is the script error.
// The error comes in the middle of a held skip, with the skip key still
// down: the box shows once and the program ends, as at any script error.
TEST(QuickSaveAndLoad, AReturnWithNoCallerDuringAHeldSkipShowsTheUnknownErrorOnceAndEndsTheProgram) {
    TempHome home;
    ASSERT_NO_FATAL_FAILURE(QuickSaveInTheStormOf(home, kStartGoingToTheStorm));
    FrameHarness h(TodaysDemoIn(home));
    ASSERT_NO_FATAL_FAILURE(QuickLoadInTheStorm(h));
    ASSERT_TRUE(h.host.boxes.records.empty()) << Cp932ToUtf8(h.host.boxes.records[0].text);
    ASSERT_EQ(g_callStack.depth, 0u) << "the save's storm has no caller";

    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.KeyDown(kKeyLeftCtrl);
    for (int i = 0; i < 4000 && h.host.boxes.records.empty() && !h.ended(); ++i) h.RunFrames(1);
    ASSERT_FALSE(h.host.boxes.records.empty()) << "no script error: " << CallerChain();
    const MessageBoxRecord box = h.host.boxes.records[0];
    EXPECT_TRUE(IsScriptErrorBox(box));
    EXPECT_EQ(Cp932ToUtf8(box.text), "不明なエラーが発生しました\r\n");
    // Answered, it ends the program within a few frames, the key still held.
    for (int i = 0; i < 100 && !h.ended(); ++i) h.RunFrames(1);
    EXPECT_TRUE(h.ended()) << "the program went on after the script error: " << CallerChain();
    EXPECT_EQ(h.host.boxes.records.size(), 1u) << "one box for one error";
}

bool Settled() { return !IsTransitionActive() && !g_compositor.ScreenReturning; }

// The face list's other face chosen on the configuration screen's text page
// and the screen closed again, as a player does it; the game then stands
// as `standing` says (by default a line shown whole).
void ChooseTheOtherFace(FrameHarness& h, bool (*standing)() = LineShownWhole) {
    Point at;
    ASSERT_TRUE(FindPoint(HitTestMessageWindow, kButtonConfig, at));
    ClickAt(h, at);
    ASSERT_TRUE(h.RunUntil([] { return g_screenModes.configOpen && Settled(); }));
    ASSERT_TRUE(FindPoint(HitTestConfigScreen, 102, at));
    ClickAt(h, at);
    ASSERT_TRUE(h.RunUntil([] { return g_screenModes.configOpen && Settled(); }));
    // "The chosen face", then the next face of the list.
    ASSERT_TRUE(FindPoint(HitTestConfigScreen, 8, at));
    ClickAt(h, at);
    ASSERT_EQ(g_settings.values[kUseDefaultFont], 1);
    const std::string before = g_settings.FontName;
    ASSERT_TRUE(FindPoint(HitTestConfigScreen, 9, at));
    ClickAt(h, at);
    ASSERT_NE(std::string(g_settings.FontName), before) << "a second face is installed";
    ASSERT_TRUE(FindPoint(HitTestConfigScreen, kConfigBack, at));
    ClickAt(h, at);
    ASSERT_TRUE(h.RunUntil([standing] { return !g_screenModes.configOpen && Settled() && standing(); }));
    h.RunFrames(2);
}

// A quick save made and loaded: the line is drawn anew in the face in force.
void QuickSaveGoOnAndLoad(FrameHarness& h) {
    h.Tap(kKeyF8);
    ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(kFirstQuickSlot); }, 10));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return V(200) == 1 && LineShownWhole(); }));
    h.Tap(kKeyF9);
    ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }, 40));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return V(200) == 0 && LineShownWhole(); }, 60));
    h.RunFrames(2);
}

TEST(QuickSaveAndLoad, TheLoadedLineIsDrawnInTheFaceChosenBeforeIt) {
    const std::vector<std::pair<std::string, int32_t>> settings{{"MsgSpeed", 2}, {"DisableQuick", 0}};
    TempHome home;
    std::unique_ptr<Surface> inFirstFace;
    std::string chosen;
    {
        SCOPED_TRACE("chosen in this run");
        HarnessOptions o = WithStart(kThreeLines, settings);
        o.home = &home;
        FrameHarness h(o);
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.RunFrames(2);
        inFirstFace = std::make_unique<Surface>(h.Screen());

        ChooseTheOtherFace(h);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        chosen = g_settings.FontName;
        auto inChosenFace = std::make_unique<Surface>(h.Screen());
        ASSERT_GT(DifferingTextPixels(*inFirstFace, *inChosenFace), 100) << "the line is drawn again in the chosen face";
        QuickSaveGoOnAndLoad(h);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(g_settings.FontName, chosen) << "the choice stays in force";
        EXPECT_EQ(DifferingTextPixels(*inChosenFace, h.Screen()), 0) << "the loaded line is in the chosen face";
        h.Close();
    }
    {
        SCOPED_TRACE("chosen in an earlier run");
        HarnessOptions o = WithStart(kThreeLines, settings);
        o.home = &home;
        FrameHarness h(o);
        ASSERT_TRUE(h.started());
        ASSERT_EQ(g_settings.FontName, chosen);
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.RunFrames(2);
        auto inChosenFace = std::make_unique<Surface>(h.Screen());
        ASSERT_GT(DifferingTextPixels(*inFirstFace, *inChosenFace), 100) << "the line is in the chosen face";
        QuickSaveGoOnAndLoad(h);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(DifferingTextPixels(*inChosenFace, h.Screen()), 0) << "the loaded line is in the chosen face";
        h.Close();
    }
}

// The last message under a choice: once after a line of the message window,
// once after a line of the novel page (which leaves the window's text to be
// cleared by its next drawing).
struct LineBeforeChoice {
    const char* name;
    const char* script;
};
const LineBeforeChoice kLinesBeforeChoice[] = {
    {"a line of the message window", R"(
    ShowMessage 1, 0, 0, "分かれ道の前の行です%K"
    ShowChoices {1, "右へ行く", 1, set 1, v60, 0, 1} {2, "左へ行く", 1, set 1, v60, 0, 2}
idle:
    YieldFrame
    Jump idle
)"},
    {"a line of the novel page", R"(
    SetNovelMode 1
    ShowMessage 1, 0, 15, "分かれ道の前の行です%K"
    SetNovelMode 0
    ShowChoices {1, "右へ行く", 1, set 1, v60, 0, 1} {2, "左へ行く", 1, set 1, v60, 0, 2}
idle:
    YieldFrame
    Jump idle
)"},
};

// The choice stands, its fade over, nothing moving towards it.
bool ChoiceStands() { return IsChoiceMenuOpen() && !g_choiceWindow.fadeRunning && Settled() && !g_confirmDialog.open; }

// Lets the line before the choice go and waits for the choice.
void GoToTheChoice(FrameHarness& h) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole, 400));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil(ChoiceStands, 400));
    h.RunFrames(2);
}

// A face chosen while a choice stands draws the message under the choice in
// that face at once, as a game started with the face shows it; a quick save
// made at the choice before the face was chosen loads back in the same
// face.
TEST(QuickSaveAndLoad, TheMessageUnderAChoiceIsDrawnInTheFaceChosenWhileTheChoiceStands) {
    const std::vector<std::pair<std::string, int32_t>> settings{{"MsgSpeed", 2}, {"DisableQuick", 0}};
    for (const LineBeforeChoice& c : kLinesBeforeChoice) {
        SCOPED_TRACE(c.name);
        TempHome home;
        HarnessOptions o = WithStart(c.script, settings);
        o.home = &home;
        std::unique_ptr<Surface> afterChoosing, afterLoading;
        {
            FrameHarness h(o);
            GoToTheChoice(h);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            h.Tap(kKeyF8);
            ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(kFirstQuickSlot); }, 10));
            ChooseTheOtherFace(h, ChoiceStands);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            afterChoosing = std::make_unique<Surface>(h.Screen());
            h.Tap(kKeyF9);
            ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && Settled(); }, 40));
            h.Tap(kKeyReturn);
            ASSERT_TRUE(h.RunUntil([] { return !g_confirmDialog.open && ChoiceStands(); }, 100));
            h.RunFrames(2);
            afterLoading = std::make_unique<Surface>(h.Screen());
            h.Close();
        }
        // The same choice in a game that starts with the face.
        FrameHarness h(o);
        GoToTheChoice(h);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(DifferingTextPixels(h.Screen(), *afterChoosing), 0) << "after the face was chosen";
        EXPECT_EQ(DifferingTextPixels(h.Screen(), *afterLoading), 0) << "after the quick load";
    }
}

}  // namespace
}  // namespace hs::testing
