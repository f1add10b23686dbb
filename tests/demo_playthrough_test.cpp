// The demo played from START to the title as a player would, three times:
// with the keyboard only, the mouse only and a game controller only. A
// driver watches what the game waits for (a message's click, an open choice,
// the doors' picture, a movie that may be skipped) and answers with the one
// device, through the host input state only. The three runs take the same
// ways and must end with the same variables.
#include "host/cp932.h"
#include "platform/cursor.h"
#include "platform/movie.h"
#include "platform/screen_geometry.h"
#include "scene/transition.h"
#include "script/choice_menu.h"
#include "script/image_map.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "script/sound_instructions.h"
#include "state/wait_flags.h"
#include "tests/support/frame_harness.h"
#include "text/choice_window.h"
#include "text/keyword_links.h"
#include "state/message_state.h"
#include "text/message_window.h"
#include "text/text_fade.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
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

// Pad button 0 decides; the hat walks.
constexpr int kPadDecide = 0;

// The ways taken: the crossing's dark way, the blue door, back to the title.
// A choice is known by the entry it offers.
const char* const kChoicePlan[] = {"暗がりの奥へ", "タイトルへ"};
constexpr int32_t kDoor = 3;

// About three times what the demo takes (some 1,400 frames of 15 ms).
constexpr int kFrameBudget = 4000;

int16_t V(int i) { return g_scriptVariables.values[i]; }

bool TitleReached() { return std::string(g_scriptState.name) == "title" && V(1000) >= 1; }

// What the game is doing, worded for a run that got stuck.
std::string Situation() {
    const MessageState& m = g_messageState;
    char line[512];
    std::snprintf(line, sizeof line,
                  "script %s pc %u depth %u; message active %d waiting %d revealed %d window animating %d "
                  "text fade %d; choice open %d fade %d; image map %d hovered %d; movie mode %d; transition %d; "
                  "timer %d click wait %d auto pause %d input lock %d",
                  g_scriptState.name, g_scriptState.pc, g_callStack.depth, m.messageActive, m.waitingForClick,
                  m.revealComplete, IsWindowAnimating() ? 1 : 0, IsTextFadeActive() ? 1 : 0,
                  IsChoiceMenuOpen() ? 1 : 0, g_choiceWindow.fadeRunning, g_imageMap.loaded, g_imageMap.hoveredId,
                  g_movie.playMode, IsTransitionActive() ? 1 : 0, g_waitFlags.timerArmed, g_waitFlags.clickWait,
                  g_waitFlags.autoPause, g_waitFlags.inputLock);
    return line;
}

// The player: one device, one plan of ways.
class Player {
public:
    Player(FrameHarness& h, Device device) : h_(h), device_(device) {}

    // Plays until the title has been reached; false (with the reason in
    // `failure`) when the budget ran out or the plan did not fit.
    bool PlayToTitle() {
        while (frames_ < kFrameBudget) {
            if (TitleReached()) return true;
            if (!Step()) return false;
        }
        return Fail("the frame budget ran out");
    }

    std::string failure;
    // The answers given, in order: each message by its text, each choice
    // by its entry, the door, the movie skipped.
    std::vector<std::string> taken;

private:
    // One thing done: an answer to what the game waits for, or a frame.
    bool Step() {
        const MessageState& m = g_messageState;
        // The glide onto a choice carries the pointer, and the mouse's
        // input waits for it.
        if (device_ == Device::kMouse && g_cursor.glide.running) return Run(1);
        if (IsMovieSkippable()) {
            // The keys wait while the window closes in front of the movie.
            if (IsWindowAnimating()) return Run(1);
            Note("skip movie");
            return Decide(FreeSpot());
        }
        if (IsChoiceMenuOpen()) {
            if (g_choiceWindow.fadeRunning || IsTransitionActive()) return Run(1);
            return Choose();
        }
        if (g_imageMap.loaded) {
            if (IsTransitionActive() || IsWindowAnimating()) return Run(1);
            return OpenDoor();
        }
        if (m.messageActive && m.waitingForClick && !IsWindowAnimating() && !IsTransitionActive() &&
            !m.windowHidden) {
            // A line still being typed is shown whole by the first decide,
            // as an impatient reader does; the next one moves on.
            if (!m.revealComplete) {
                if (m.revealedBytes == 0 || m.revealAllRequest) return Run(1);
                return Decide(FreeSpot());
            }
            if (IsTextFadeActive()) return Run(1);
            Note("message " + Cp932ToUtf8(m.text));
            return Decide(FreeSpot());
        }
        return Run(1);
    }

    bool Choose() {
        int32_t target = -1;
        for (const char* wanted : kChoicePlan)
            for (int32_t i = 0; i < g_choiceMenu.count; ++i)
                if (g_choiceMenu.entries[i].enabled && Utf8ToCp932(wanted) == g_choiceMenu.entries[i].text)
                    target = i;
        if (target < 0) return Fail("a choice that offers none of the planned ways");
        if (device_ == Device::kMouse) {
            const Point at = EntryPoint(target);
            if (at.x < 0) return Fail("the entry has no place on the screen");
            Note("choice " + Cp932ToUtf8(g_choiceMenu.entries[target].text));
            return Decide(at);
        }
        const int32_t lit = HighlightedChoiceEntry();
        if (lit != target) {
            const bool down = lit < 0 || ChoiceRowOf(lit) < ChoiceRowOf(target);
            return Move(down ? kKeyDown : kKeyUp, down ? kHatDown : kHatUp);
        }
        Note("choice " + Cp932ToUtf8(g_choiceMenu.entries[target].text));
        return Decide(FreeSpot());
    }

    bool OpenDoor() {
        if (device_ == Device::kMouse) {
            const Point at = DoorPoint(kDoor);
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

    // The decide input of the device: Return, pad button 0, or a left click
    // at `at` (screen point) after moving there.
    bool Decide(Point at) {
        switch (device_) {
        case Device::kKeys:
            h_.KeyDown(kKeyReturn);
            if (!Run(1)) return false;
            h_.KeyUp(kKeyReturn);
            return Run(1);
        case Device::kPad:
            h_.PadButton(kPadDecide, true);
            if (!Run(1)) return false;
            h_.PadButton(kPadDecide, false);
            return Run(1);
        case Device::kMouse:
            if (!MoveMouseTo(at)) return false;
            h_.MouseButton(0, true);
            if (!Run(1)) return false;
            h_.MouseButton(0, false);
            return Run(1);
        }
        return false;
    }

    // A direction of the keys or of the pad's hat, down one frame, up one.
    bool Move(KeyCode key, int32_t hat) {
        if (++moves_ > 200) return Fail("the cursor never reached its target");
        if (device_ == Device::kKeys) {
            h_.KeyDown(key);
            if (!Run(1)) return false;
            h_.KeyUp(key);
        } else {
            h_.PadHat(hat);
            if (!Run(1)) return false;
            h_.PadHat(0);
        }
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

    // The centre of the door's region in the map's mask, when the door is
    // there; x -1 otherwise.
    static Point DoorPoint(int32_t id) {
        int64_t sx = 0, sy = 0, n = 0;
        for (int32_t y = 0; y < 600; y += 4)
            for (int32_t x = 0; x < 800; x += 4)
                if (HitTestImageMap(x, y) == id) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        if (n == 0) return {-1, -1};
        const Point centre{int32_t(sx / n), int32_t(sy / n)};
        return HitTestImageMap(centre.x, centre.y) == id ? centre : Point{-1, -1};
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
        if (!h_.RunFrames(n)) return Fail("the program ended");
        return true;
    }

    void Note(const std::string& what) {
        taken.push_back(what);
        recent_.push_back(std::to_string(frames_) + ": " + what);
        if (recent_.size() > 12) recent_.pop_front();
    }

    bool Fail(const std::string& why) {
        failure = std::string(DeviceName(device_)) + ": " + why + " after " + std::to_string(frames_) +
                  " frames; " + Situation() + "; last steps:";
        for (const std::string& s : recent_) failure += "\n  " + s;
        return false;
    }

    FrameHarness& h_;
    Device device_;
    int frames_ = 0;
    int moves_ = 0;
    std::deque<std::string> recent_;
};

struct RunResult {
    bool reached = false;
    std::vector<int16_t> variables;
    std::vector<std::string> taken;
};

RunResult PlayOnce(Device device) {
    HarnessOptions options;
    // The same set-up every time: a controller is plugged in (JoyPad 2, its
    // buttons as they are) whichever device plays.
    options.joyPad = 2;
    FrameHarness h(options);
    RunResult r;
    if (!h.started()) {
        ADD_FAILURE() << DeviceName(device) << ": the program did not start";
        return r;
    }
    Player player(h, device);
    r.reached = player.PlayToTitle();
    EXPECT_TRUE(r.reached) << player.failure;
    r.variables.assign(g_scriptVariables.values, g_scriptVariables.values + kScriptVariableCount);
    r.taken = player.taken;
    h.Close();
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

TEST_P(DemoPlaythrough, PlaysToTheTitleTakingThePlannedWaysAndEndsAsTheKeysDo) {
    const RunResult& r = Played(GetParam());
    ASSERT_TRUE(r.reached);
    EXPECT_EQ(r.variables[60], 2) << "the dark way";
    EXPECT_EQ(r.variables[61], kDoor) << "the blue door";
    EXPECT_EQ(r.variables[101], 1) << "round once before the title";
    EXPECT_EQ(r.variables[1000], 1) << "the title once";
    // The movie, then the two ways and the door, in the script's order.
    const std::vector<std::string> turns = {"skip movie", "choice 暗がりの奥へ", "door 3", "choice タイトルへ"};
    size_t at = 0;
    for (const std::string& t : r.taken)
        if (at < turns.size() && t == turns[at]) ++at;
    EXPECT_EQ(at, turns.size()) << "the turns of the play in order";
    if (GetParam() == Device::kKeys) return;

    const RunResult& keys = Played(Device::kKeys);
    ASSERT_TRUE(keys.reached);
    EXPECT_EQ(r.taken, keys.taken) << "the same answers in the same order";
    for (int i = 0; i < kScriptVariableCount; ++i)
        EXPECT_EQ(r.variables[size_t(i)], keys.variables[size_t(i)]) << "variable " << i;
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
