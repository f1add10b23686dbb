// The demo played as a player would, three times: with the keyboard only,
// the mouse only and a game controller only. The road: the title, its
// settings opened and closed, a new game, the save point where a slot is
// picked on the save screen, the backlog opened to hear a voice again, on
// through the story to the title, the quit question answered yes; then the
// game started again in the same folders, the saved game loaded from the
// title, the story on from the save point to the title, and quit again. A
// driver watches what the game waits for (a message's click, an open choice,
// the doors' picture, a movie that may be skipped, a screen, a question) and
// answers with the one device, through the host input state only. The three
// runs take the same ways and must end with the same variables and the same
// system file.
#include "host/cp932.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/movie.h"
#include "platform/screen_geometry.h"
#include "scene/transition.h"
#include "script/choice_menu.h"
#include "script/confirm_dialog.h"
#include "script/image_map.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "script/sound_instructions.h"
#include "script/system_file.h"
#include "screens/save_load_screen.h"
#include "state/backlog.h"
#include "state/backlog_view.h"
#include "state/compositor_state.h"
#include "state/confirm_dialog.h"
#include "state/save_requests.h"
#include "state/screen_modes.h"
#include "state/wait_flags.h"
#include "tests/support/frame_harness.h"
#include "tests/support/title_menu.h"
#include "text/choice_window.h"
#include "text/keyword_links.h"
#include "state/message_state.h"
#include "text/message_window.h"
#include "text/text_fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

enum class Device { kKeys, kMouse, kPad };

const char* DeviceName(Device d) {
    switch (d) {
    case Device::kKeys: return "keys";
    case Device::kMouse: return "mouse";
    case Device::kPad: return "pad";
    }
    return "?";
}

// Pad button 0 decides, button 1 cancels, button 5 walks the backlog's
// voiced lines and button 10 opens the backlog; the hat walks.
constexpr int kPadDecide = 0;
constexpr int kPadCancel = 1;
constexpr int kPadNextVoice = 5;
constexpr int kPadBacklog = 10;

// The ways taken in the story: the crossing's dark way, the blue door, back
// to the title. A choice is known by the entry it offers.
const char* const kChoicePlan[] = {"暗がりの奥へ", "タイトルへ"};
constexpr int32_t kDoor = 3;
// The slot saved into at the save point, and loaded after the restart.
constexpr int32_t kSlot = 1;
// The line that invites the player into the backlog.
const char* const kBacklogInvitation = "バックログで聞き直せる";

// About three times what one start of the demo takes (some 2,000 frames of
// 15 ms for the first, less for the second).
constexpr int kFrameBudget = 6000;


bool AtTitle() { return std::strcmp(g_scriptState.name, "title") == 0; }

// What the game is doing, worded for a run that got stuck.
std::string Situation() {
    const MessageState& m = g_messageState;
    char line[768];
    std::snprintf(line, sizeof line,
                  "script %s pc %u depth %u; message active %d waiting %d revealed %d window animating %d "
                  "text fade %d; choice open %d fade %d; image map %d hovered %d; movie mode %d; transition %d; "
                  "timer %d click wait %d auto pause %d input lock %d; save %d load %d config %d backlog %d "
                  "question %d (selection %d)",
                  g_scriptState.name, g_scriptState.pc, g_callStack.depth, m.messageActive, m.waitingForClick,
                  m.revealComplete, IsWindowAnimating() ? 1 : 0, IsTextFadeActive() ? 1 : 0,
                  IsChoiceMenuOpen() ? 1 : 0, g_choiceWindow.fadeRunning, g_imageMap.loaded, g_imageMap.hoveredId,
                  g_movie.playMode, IsTransitionActive() ? 1 : 0, g_waitFlags.timerArmed, g_waitFlags.clickWait,
                  g_waitFlags.autoPause, g_waitFlags.inputLock, g_screenModes.saveScreenOpen,
                  g_screenModes.loadScreenOpen, g_screenModes.configOpen, g_backlog.screenOpen, g_confirmDialog.open,
                  g_confirmDialog.selection);
    return line;
}

// Where the player stands on the road; it carries over the restart.
struct Road {
    bool settingsVisited = false;  // the title's settings opened and closed
    bool saved = false;            // the save point's slot written
    bool backlogHeard = false;     // a voice heard again in the backlog
    bool storyEnded = false;       // the story's last choice taken
    bool loadAsked = false;        // the saved game picked on the load screen
    bool loaded = false;           // and loaded
    bool quitAnswered = false;     // the quit question answered yes
};

// The player: one device, one plan of ways.
class Player {
public:
    // `restarted`: the game's second start, in the folders of the first.
    Player(FrameHarness& h, Device device, bool restarted, Road& road, std::vector<std::string>& taken, int& frames)
        : h_(h), device_(device), restarted_(restarted), road_(road), taken_(taken), frames_(frames) {}

    // Plays until the program ends by the quit question; false (with the
    // reason in `failure`) when the budget ran out, the program ended
    // otherwise or the plan did not fit.
    bool PlayToQuit() {
        while (frames_ < kFrameBudget) {
            if (h_.ended()) return road_.quitAnswered ? true : Fail("the program ended unasked");
            if (!Step()) return h_.ended() && road_.quitAnswered;
        }
        return Fail("the frame budget ran out");
    }

    std::string failure;

private:
    // One thing done: an answer to what the game waits for, or a frame.
    bool Step() {
        const MessageState& m = g_messageState;
        // The glide onto a choice or a question carries the pointer, and the
        // mouse's input waits for it.
        if (device_ == Device::kMouse && g_cursor.glide.running) return Run(1);
        if (IsMovieSkippable()) {
            // The keys wait while the window closes in front of the movie.
            if (IsWindowAnimating()) return Run(1);
            Note("skip movie");
            return Decide(FreeSpot());
        }
        if (IsTransitionActive() || g_compositor.ScreenReturning) return Run(1);
        if (g_confirmDialog.open) {
            if (g_confirmDialog.fading) return Run(1);
            return AnswerYes();
        }
        if (g_screenModes.saveScreenOpen) return SaveScreen();
        if (g_screenModes.loadScreenOpen) return LoadScreen();
        if (g_screenModes.configOpen) {
            Note("settings closed");
            road_.settingsVisited = true;
            return Cancel();
        }
        if (g_backlog.screenOpen) return Backlog();
        if (IsChoiceMenuOpen()) {
            if (g_choiceWindow.fadeRunning) return Run(1);
            return Choose();
        }
        if (g_imageMap.loaded) {
            if (IsWindowAnimating()) return Run(1);
            return OpenDoor();
        }
        if (m.messageActive && m.waitingForClick && !IsWindowAnimating() && !m.windowHidden) {
            // A line still being typed is shown whole by the first decide,
            // as an impatient reader does; the next one moves on.
            if (!m.revealComplete) {
                if (m.revealedBytes == 0 || m.revealAllRequest) return Run(1);
                return Decide(FreeSpot());
            }
            if (IsTextFadeActive()) return Run(1);
            const std::string text = Cp932ToUtf8(m.text);
            if (!road_.backlogHeard && text.find(kBacklogInvitation) != std::string::npos) return OpenBacklog();
            Note("message " + text);
            return Decide(FreeSpot());
        }
        return Run(1);
    }

    // The entry the plan takes from what is offered: on the title the
    // settings once, then a new game, and after the story quitting; after
    // the restart the saved game first. In the story the planned ways.
    bool Choose() {
        std::vector<std::string> wanted;
        if (AtTitle()) {
            if (restarted_) wanted = {road_.loadAsked ? kTitleQuit : kTitleLoad};
            else if (!road_.settingsVisited) wanted = {kTitleSettings};
            else wanted = {road_.storyEnded ? kTitleQuit : kTitleNewGame};
        } else {
            wanted.assign(std::begin(kChoicePlan), std::end(kChoicePlan));
        }
        int32_t target = -1;
        for (const std::string& w : wanted)
            for (int32_t i = 0; i < g_choiceMenu.count; ++i)
                if (g_choiceMenu.entries[i].enabled && Utf8ToCp932(w) == g_choiceMenu.entries[i].text) target = i;
        if (target < 0) return Fail("a choice that offers none of the planned ways");
        if (device_ == Device::kMouse) {
            const Point at = EntryPoint(target);
            if (at.x < 0) return Fail("the entry has no place on the screen");
            NoteChoice(target);
            return Decide(at);
        }
        const int32_t lit = HighlightedChoiceEntry();
        if (lit != target) {
            const bool down = lit < 0 || ChoiceRowOf(lit) < ChoiceRowOf(target);
            return Move(down ? kKeyDown : kKeyUp, down ? kHatDown : kHatUp);
        }
        NoteChoice(target);
        return Decide(FreeSpot());
    }

    void NoteChoice(int32_t index) {
        const std::string text = Cp932ToUtf8(g_choiceMenu.entries[index].text);
        if (text == "タイトルへ") road_.storyEnded = true;
        Note("choice " + text);
    }

    bool OpenDoor() {
        if (device_ == Device::kMouse) {
            const Point at = Centre([](int32_t x, int32_t y) { return HitTestImageMap(x, y); }, kDoor);
            if (at.x < 0) return Fail("the door has no place on the screen");
            Note("door " + std::to_string(kDoor));
            return Decide(at);
        }
        if (g_imageMap.hoveredId != kDoor) {
            const bool right = g_imageMap.hoveredId < kDoor;
            return Move(right ? kKeyRight : kKeyLeft, right ? kHatRight : kHatLeft);
        }
        Note("door " + std::to_string(kDoor));
        return Decide(FreeSpot());
    }

    // The save point: the slot picked (an empty one is written at once),
    // then the screen closed.
    bool SaveScreen() {
        if (road_.saved) {
            Note("save screen closed");
            return Cancel();
        }
        if (!PickSlot(kSaveNavGrid)) return false;
        if (g_saveFacts.anySaveExists) {
            road_.saved = true;
            Note("saved into slot " + std::to_string(kSlot));
        }
        return true;
    }

    // After the restart: the saved slot picked; its question follows.
    bool LoadScreen() {
        if (road_.loadAsked) return Fail("the load screen stayed after the load was asked");
        const bool asked = g_confirmDialog.open;
        if (!PickSlot(kLoadNavGrid)) return false;
        if (!asked && g_confirmDialog.open) {
            road_.loadAsked = true;
            Note("load slot " + std::to_string(kSlot));
        }
        return true;
    }

    // One step towards slot kSlot's panel on the open save or load screen,
    // or its pick once it is reached.
    bool PickSlot(const ScreenNavGrid& grid) {
        if (device_ == Device::kMouse) {
            const Point at = Centre([](int32_t x, int32_t y) { return HitTestSaveLoadScreen(x, y); }, kSlot);
            if (at.x < 0) return Fail("the slot's panel has no place on the screen");
            return Decide(at);
        }
        const NavCursor& c = g_saveScreen.cursor;
        if (c.hovered == kSlot) return Decide(FreeSpot());
        int32_t top = kNavRows, bottom = -1, left = kNavColumns, right = -1;
        for (int32_t r = 0; r < kNavRows; ++r)
            for (int32_t col = 0; col < kNavColumns; ++col)
                if (grid[r * kNavColumns + col] == kSlot) {
                    top = std::min(top, r);
                    bottom = std::max(bottom, r);
                    left = std::min(left, col);
                    right = std::max(right, col);
                }
        if (c.hovered == 0 || c.row < top) return Move(kKeyDown, kHatDown);
        if (c.row > bottom) return Move(kKeyUp, kHatUp);
        if (c.column < left) return Move(kKeyRight, kHatRight);
        return Move(kKeyLeft, kHatLeft);
    }

    // The question asked (the load, the quit): yes.
    bool AnswerYes() {
        if (device_ == Device::kMouse) {
            const Point at = Centre([](int32_t x, int32_t y) { return HitTestConfirmDialog(x, y); }, kAnswerYes);
            if (at.x < 0) return Fail("the question's yes has no place on the screen");
            NoteAnswer();
            return Decide(at);
        }
        if (g_confirmDialog.selection != kAnswerYes) return Move(kKeyUp, kHatUp);
        NoteAnswer();
        return Decide(FreeSpot());
    }

    void NoteAnswer() {
        if (g_confirmDialog.type == kQuestionQuit) {
            road_.quitAnswered = true;
            Note("quit: yes");
        } else {
            if (road_.loadAsked) road_.loaded = true;
            Note("question " + std::to_string(g_confirmDialog.type) + ": yes");
        }
    }

    // The backlog opened on the invitation's line: the Page Up key, the
    // wheel turned away, or the pad's button.
    bool OpenBacklog() {
        switch (device_) {
        case Device::kKeys: return Press(kKeyPageUp);
        case Device::kPad: return PressPad(kPadBacklog);
        case Device::kMouse:
            if (!MoveMouseTo(FreeSpot())) return false;
            h_.host.input.Apply({HostInputEvent::kMouseWheel, 0, 1, 0});
            return Run(1);
        }
        return false;
    }

    // In the backlog: a voiced line of the page chosen and heard again, then
    // the screen closed.
    bool Backlog() {
        BacklogView& v = g_backlogView;
        if (road_.backlogHeard) {
            Note("backlog closed");
            return Cancel();
        }
        if (v.voiceReplayed) {
            road_.backlogHeard = true;
            Note("voice heard again");
            return Run(1);
        }
        int32_t voiced = -1;
        for (int32_t k = 0; k < kBacklogPageLines; ++k) {
            const size_t at = size_t(v.first + k);
            if (at < v.lines.size() && v.lines[at].colorIndex == kVoicedLineColour) {
                voiced = k;
                break;
            }
        }
        if (voiced < 0) return Fail("the backlog's page shows no voiced line");
        switch (device_) {
        case Device::kKeys:
            if (v.hovered < kBacklogFirstLine) return Press(kKeyTab);
            return Press(kKeyReturn);
        case Device::kPad:
            if (v.hovered < kBacklogFirstLine) return PressPad(kPadNextVoice);
            return PressPad(kPadDecide);
        case Device::kMouse: return Decide(Point{300, 32 + 33 * voiced + 16});
        }
        return false;
    }

    // The screen's cancel: Space, the pad's second button, the right button.
    bool Cancel() {
        switch (device_) {
        case Device::kKeys: return Press(kKeySpace);
        case Device::kPad: return PressPad(kPadCancel);
        case Device::kMouse:
            h_.MouseButton(1, true);
            if (!Run(1)) return false;
            h_.MouseButton(1, false);
            return Run(1);
        }
        return false;
    }

    // The decide input of the device: Return, pad button 0, or a left click
    // at `at` (screen point) after moving there.
    bool Decide(Point at) {
        switch (device_) {
        case Device::kKeys: return Press(kKeyReturn);
        case Device::kPad: return PressPad(kPadDecide);
        case Device::kMouse:
            if (!MoveMouseTo(at)) return false;
            h_.MouseButton(0, true);
            if (!Run(1)) return false;
            h_.MouseButton(0, false);
            return Run(1);
        }
        return false;
    }

    // A key or a pad button, down one frame, up one.
    bool Press(KeyCode key) {
        h_.KeyDown(key);
        if (!Run(1)) return false;
        h_.KeyUp(key);
        return Run(1);
    }
    bool PressPad(int button) {
        h_.PadButton(button, true);
        if (!Run(1)) return false;
        h_.PadButton(button, false);
        return Run(1);
    }

    // A direction of the keys or of the pad's hat, down one frame, up one.
    bool Move(KeyCode key, int32_t hat) {
        if (++moves_ > 400) return Fail("the cursor never reached its target");
        if (device_ == Device::kKeys) return Press(key);
        h_.PadHat(hat);
        if (!Run(1)) return false;
        h_.PadHat(0);
        return Run(1);
    }

    // The pointer onto the client point the game reads as screen point
    // `at`, and one frame for the hover.
    bool MoveMouseTo(Point at) {
        int32_t cx = at.x, cy = at.y;
        MapGameToClient(&cx, &cy);
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx) {
                int32_t x = cx + dx, y = cy + dy;
                MapClientToGame(&x, &y);
                if (x != at.x || y != at.y) continue;
                h_.MouseTo(cx + dx, cy + dy);
                return Run(1);
            }
        return Fail("no client point shows as " + std::to_string(at.x) + ", " + std::to_string(at.y));
    }

    // The middle of entry `index`'s row, found through the menu's own hit
    // test; x -1 when it has none.
    static Point EntryPoint(int32_t index) {
        const int32_t x = (kChoiceArea.left + kChoiceArea.right) / 2;
        int32_t first = -1, last = -1;
        for (int32_t y = 0; y < 600; ++y)
            if (HitTestChoiceEntries(x, y) == index) {
                if (first < 0) first = y;
                last = y;
            }
        return first < 0 ? Point{-1, -1} : Point{x, (first + last) / 2};
    }

    // The centre of the region where `hit` answers `id`, when it answers
    // `id` there too; x -1 otherwise.
    template <typename Hit>
    static Point Centre(Hit hit, int32_t id) {
        int64_t sx = 0, sy = 0, n = 0;
        for (int32_t y = 0; y < 600; y += 4)
            for (int32_t x = 0; x < 800; x += 4)
                if (hit(x, y) == id) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        if (n == 0) return {-1, -1};
        const Point centre{int32_t(sx / n), int32_t(sy / n)};
        return hit(centre.x, centre.y) == id ? centre : Point{-1, -1};
    }

    // A place for a click that only advances: on no window button, keyword
    // link, door or choice entry. The message window's text first.
    static Point FreeSpot() {
        int32_t wx = 0, wy = 0;
        GetMessageWindowPos(wx, wy);
        const Point candidates[] = {{wx + 200, wy + 100}, {wx + 600, wy + 60}, {400, 300}, {400, 20}, {20, 20}};
        for (const Point& p : candidates) {
            if (p.x < 0 || p.x > 799 || p.y < 0 || p.y > 599) continue;
            if (HitTestMessageWindow(p.x, p.y) != 0 || HitTestKeywordLinks(p) >= 0) continue;
            if (g_imageMap.loaded && HitTestImageMap(p.x, p.y) != 0) continue;
            if (IsChoiceMenuOpen() && HitTestChoiceEntries(p.x, p.y) >= 0) continue;
            return p;
        }
        return {20, 20};
    }

    bool Run(int n) {
        frames_ += n;
        if (!h_.RunFrames(n)) {
            if (road_.quitAnswered) return false;
            return Fail("the program ended");
        }
        return true;
    }

    void Note(const std::string& what) {
        taken_.push_back(what);
        recent_.push_back(std::to_string(frames_) + ": " + what);
        if (recent_.size() > 12) recent_.pop_front();
    }

    bool Fail(const std::string& why) {
        if (!failure.empty()) return false;
        failure = std::string(DeviceName(device_)) + ": " + why + " after " + std::to_string(frames_) +
                  " frames; " + Situation() + "; last steps:";
        for (const std::string& s : recent_) failure += "\n  " + s;
        return false;
    }

    static constexpr int32_t kVoicedLineColour = 13;

    FrameHarness& h_;
    Device device_;
    bool restarted_;
    Road& road_;
    std::vector<std::string>& taken_;
    int& frames_;
    int moves_ = 0;
    std::deque<std::string> recent_;
};

struct RunResult {
    bool played = false;
    std::vector<int16_t> variables;
    std::vector<uint8_t> systemFile;
    std::vector<std::string> taken;
    int framesFirst = 0, framesSecond = 0;
};

std::vector<uint8_t> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One start of the game in `home`, played by `device` until it quits.
bool PlayStart(Device device, TempHome& home, Road& road, RunResult& r, bool again) {
    HarnessOptions options;
    // The same set-up every time: a controller is plugged in (JoyPad 2, its
    // buttons as they are) whichever device plays.
    options.joyPad = 2;
    options.home = &home;
    FrameHarness h(options);
    if (!h.started()) {
        ADD_FAILURE() << DeviceName(device) << ": the program did not start";
        return false;
    }
    int frames = 0;
    Player player(h, device, again, road, r.taken, frames);
    const bool quit = player.PlayToQuit();
    EXPECT_TRUE(quit) << player.failure;
    (again ? r.framesSecond : r.framesFirst) = frames;
    if (quit) {
        r.variables.assign(g_scriptVariables.values, g_scriptVariables.values + kScriptVariableCount);
        r.systemFile = ReadWhole(SystemFilePath());
    }
    h.Close();
    return quit;
}

RunResult PlayOnce(Device device) {
    TempHome home;
    Road road;
    RunResult r;
    if (!PlayStart(device, home, road, r, false)) return r;
    EXPECT_TRUE(road.settingsVisited && road.saved && road.backlogHeard && road.storyEnded);
    // Started again where the first start left its files.
    road.quitAnswered = false;
    road.storyEnded = false;
    r.taken.push_back("started again");
    r.played = PlayStart(device, home, road, r, true) && road.loaded;
    std::printf("%s: %d frames to the first quit, %d after the start again\n", DeviceName(device), r.framesFirst,
                r.framesSecond);
    return r;
}

// Each device's play, played once in the process: the keys' play is the one
// the others are held against.
const RunResult& Played(Device device) {
    static std::map<Device, RunResult> played;
    auto it = played.find(device);
    if (it == played.end()) it = played.emplace(device, PlayOnce(device)).first;
    return it->second;
}

class DemoPlaythrough : public ::testing::TestWithParam<Device> {};

TEST_P(DemoPlaythrough, PlaysTheWholeRoadTwiceAcrossARestartAndEndsAsTheKeysDo) {
    const RunResult& r = Played(GetParam());
    ASSERT_TRUE(r.played);
    EXPECT_EQ(r.variables[60], 2) << "the dark way";
    EXPECT_EQ(r.variables[61], kDoor) << "the blue door";
    EXPECT_EQ(r.variables[101], 1) << "round once before the title, in the loaded game too";
    EXPECT_EQ(r.variables[1000], 4) << "the title on each start and after each story's end";
    // The road's turns in order.
    const std::vector<std::string> turns = {
        "settings closed", "choice はじめから", "saved into slot 1", "save screen closed", "voice heard again",
        "backlog closed", "skip movie", "choice 暗がりの奥へ", "door 3", "choice タイトルへ", "choice 終了",
        "quit: yes", "started again", "choice つづきから", "load slot 1", "question 5: yes", "skip movie",
        "choice 暗がりの奥へ", "door 3", "choice タイトルへ", "choice 終了", "quit: yes"};
    size_t at = 0;
    for (const std::string& t : r.taken)
        if (at < turns.size() && t == turns[at]) ++at;
    EXPECT_EQ(at, turns.size()) << "the turns of the play in order; missing from: "
                                << (at < turns.size() ? turns[at] : "");
    // After the load the story went on from the line after the save point.
    const auto again = std::find(r.taken.begin(), r.taken.end(), "question 5: yes");
    ASSERT_NE(again, r.taken.end());
    const auto next = std::find_if(again, r.taken.end(), [](const std::string& t) { return t.rfind("message ", 0) == 0; });
    ASSERT_NE(next, r.taken.end());
    EXPECT_NE(next->find(kBacklogInvitation), std::string::npos) << *next;
    ASSERT_EQ(r.systemFile.size(), kSystemFileSize);
    if (GetParam() == Device::kKeys) return;

    const RunResult& keys = Played(Device::kKeys);
    ASSERT_TRUE(keys.played);
    EXPECT_EQ(r.taken, keys.taken) << "the same answers in the same order";
    for (int i = 0; i < kScriptVariableCount; ++i)
        EXPECT_EQ(r.variables[size_t(i)], keys.variables[size_t(i)]) << "variable " << i;
    // The system file alike but for its first word, the total play time,
    // which counts each device's own pace.
    ASSERT_EQ(keys.systemFile.size(), r.systemFile.size());
    size_t differ = 0, first = 0;
    for (size_t i = 4; i < r.systemFile.size(); ++i)
        if (r.systemFile[i] != keys.systemFile[i] && differ++ == 0) first = i;
    EXPECT_EQ(differ, 0u) << "bytes of the system file differ, the first at " << first;
}
INSTANTIATE_TEST_SUITE_P(Devices, DemoPlaythrough, ::testing::Values(Device::kKeys, Device::kMouse, Device::kPad),
                         [](const ::testing::TestParamInfo<Device>& info) {
                             switch (info.param) {
                             case Device::kKeys: return std::string("Keys");
                             case Device::kMouse: return std::string("Mouse");
                             case Device::kPad: return std::string("Pad");
                             }
                             return std::string("Other");
                         });

}  // namespace
}  // namespace hs::testing
