// The input routing as a state machine, on the real program (fake host):
// the device used last, the keys of the game with the sounds they play, the
// decide key's chain, skip mode by Ctrl and F7, the choice cursor, the
// window buttons, the right button's modes, the mouse outside the picture,
// the image map's keys and the background scroll; through real frames, the
// background scroll the script allows and the window buttons of the timed
// wait, as drawn and as clicked.
#include "platform/cursor.h"
#include "platform/ime.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "scene/layers.h"
#include "screens/screen_frame.h"
#include "script/choice_menu.h"
#include "script/frame_tick.h"
#include "script/image_map.h"
#include "script/input_routing.h"
#include "script/interpreter.h"
#include "script/mouse_routing.h"
#include "state/frame_tick.h"
#include "state/input_actions.h"
#include "state/wait_flags.h"
#include "tests/support/frame_harness.h"
#include "tests/support/pointer_clicks.h"
#include "text/choice_window.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "text/message_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

// Every screen sound the routing asks for, by member name.
std::vector<std::string> g_sounds;

// Stands in for a decoded sound file: 4410 frames at 44100 Hz, a tenth of a second of silence.
// Read returns whole frames of 4 bytes, two channels of 16 bits, so a request for 10 bytes reports
// 8. It keeps no position and does not report an end by itself.
struct SilentSource : PcmSource {
    bool Open() override { return true; }
    int channels() const override { return 2; }
    int rate() const override { return 44100; }
    int64_t totalFrames() override { return 4410; }
    std::string Comment(const char*) override { return {}; }
    long Read(char* dest, int bytes) override {
        std::fill(dest, dest + bytes, 0);
        return bytes - bytes % 4;
    }
    bool SeekFrame(int64_t) override { return true; }
};

// The name is noted when a source is made for it, so a sound that is muted before that point
// leaves no entry. The archive is ignored, and the silent source lets playback go on without real
// data.
std::unique_ptr<PcmSource> RecordSound(ArchiveFile*, const char* member) {
    g_sounds.emplace_back(member);
    return std::make_unique<SilentSource>();
}

// A button going down is both pressed and held in that frame. The code under test reads the two
// fields for different things, so setting one alone would describe another situation.
ButtonState Press(uint32_t bits) {
    ButtonState b;
    b.pressed = b.held = bits;
    return b;
}
// A later frame of a button kept down: held without pressed. Actions that act on the press must
// ignore it, while latched arrows and the skip key still look at it.
ButtonState Hold(uint32_t bits) {
    ButtonState b;
    b.held = bits;
    return b;
}
// The frame a button comes up: released is set and held is already clear. Tests send it between
// two presses to free the latch that the first press took.
ButtonState Release(uint32_t bits) {
    ButtonState b;
    b.released = bits;
    return b;
}

// The script clears v119 before it opens the menu, so setting the variable once opens one menu and
// a pick leads back to idling. Tests read v120 to learn which entry was picked.
HarnessOptions Idle() {
    HarnessOptions o;
    // Idle; v119 set opens a choice of three, whose entry k sets v120 to k + 1.
    o.scripts = {{"START",
                  "top:\n"
                  "    If v119 == 0 else choices\n"
                  "    Yield\n"
                  "    Jump top\n"
                  "choices:\n"
                  "    SetVariable 1, v119, 0, 0\n"
                  "    ShowChoices {1, \"a\", 1, set 1, v120, 0, 1} {2, \"b\", 1, set 1, v120, 0, 2} "
                  "{3, \"c\", 1, set 1, v120, 0, 3}\n"
                  "    Jump top\n"}};
    return o;
}

// Starts the program once per test, since the harness is a member and is built before SetUp runs.
// The tests write to the message through g_messageRecord and read it through g_messageState, which
// show the same state.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.started());
        ASSERT_NE(g_soundManager, nullptr);
        // The hook has to be in place before a test routes any input, and g_sounds is emptied
        // after it, so that sounds from the start of the program are not counted.
        g_soundManager->device.makeSource = RecordSound;
        g_sounds.clear();
        // These are globals, not members of the harness. They are brought to a known state here
        // because the tests set single fields and expect the rest to be at their defaults.
        g_messageRecord.Reset();
        g_waitFlags.Reset();
        g_mouseState = MouseState{};
    }
    void TearDown() override {
        g_sounds.clear();
        // TearDown runs before the harness member is destroyed, so the map is let go while the
        // program that loaded it is still up.
        g_imageMap.Reset();
    }
    // Goes straight to the key routing and passes by DispatchFrameInput, so the choice of the
    // device used last is not made here. Tests that depend on MouseLastUsed set it themselves.
    void Keys(const ButtonState& keys, const ButtonState& pad = {}) {
        RouteKeysAndPad(MainWindow(), h.now(), ReadInputActions(keys, pad));
    }
    void Pad(const ButtonState& pad) { Keys({}, pad); }
    // A message shown whole and waiting for the player.
    static void WaitingMessage() {
        // The four flags together describe a message that a decide releases. Fields not named here
        // keep their values, so a test that needs a clean message calls Reset first.
        MessageState& m = g_messageRecord;
        m.messageActive = 1;
        m.waitingForClick = 1;
        m.revealComplete = 1;
        m.alreadyRead = 1;
    }
    // Builds the same type as g_sounds, so a comparison checks names, order and number at once. A
    // sound played twice fails against a list that names it once.
    static std::vector<std::string> Sounds(std::initializer_list<const char*> names) {
        return {names.begin(), names.end()};
    }

    FrameHarness h{Idle()};
};

// The limit is tested on both sides: 2 leaves the device as it was and 3 or -3 switches to the
// mouse, for dx, dy and the wheel alike. The row that starts at 1 and moves by 1 shows that a
// small move does not switch back to the keys either.
TEST_F(RoutingTest, TheDeviceUsedLastFollowsPressesAndMovesOfMoreThanTwoPixels) {
    const struct {
        int32_t start, dx, dy, wheel;
        uint16_t mousePress;
        uint32_t keyPress, padPress;
        int32_t expected;
    } cases[] = {
        {0, 2, 2, 2, 0, 0, 0, 0},    {0, 3, 0, 0, 0, 0, 0, 1},  {0, 0, -3, 0, 0, 0, 0, 1},
        {0, -2, 0, 0, 0, 0, 0, 0},   {0, 0, 0, 120, 0, 0, 0, 1}, {0, 0, 0, -3, 0, 0, 0, 1},
        {0, 0, 0, 0, kMouseBitRight, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 0, 1},
        {1, 0, 0, 0, 0, kKeyBitF4, 0, 0}, {1, 0, 0, 0, 0, 0, PadBit(7), 0},
        // A key and a wide move in one frame: the mouse has the last word.
        {1, 5, 0, 0, 0, kKeyBitDown, 0, 1},
    };
    for (const auto& c : cases) {
        // Each case sets the device and rebuilds the mouse state from nothing, because the
        // dispatch reads both as globals and an earlier row's motion would otherwise count again.
        g_inputRouting.MouseLastUsed = c.start;
        g_mouseState = MouseState{};
        g_mouseState.dx = c.dx;
        g_mouseState.dy = c.dy;
        g_mouseState.wheel = c.wheel;
        g_mouseState.pressed = c.mousePress;
        g_mouseState.buttons = c.mousePress;
        ButtonState keys = Press(c.keyPress), pad = Press(c.padPress);
        int32_t mouseInUse = 0, forceSkip = 0;
        DispatchFrameInput(keys, pad, h.now(), mouseInUse, forceSkip);
        EXPECT_EQ(g_inputRouting.MouseLastUsed, c.expected) << c.dx << " " << c.dy << " " << c.wheel;
    }
    g_mouseState = MouseState{};
}

TEST_F(RoutingTest, AKeyPressDropsACursorGlideAndTheSkipKeyIsForcedWhileHeld) {
    g_cursor.glide.running = 1;
    ButtonState keys = Press(kKeyBitRightCtrl), pad;
    // mouseInUse starts at 1 so that the 0 expected below must come from the dispatch. The outputs
    // are passed by reference and are written on each call.
    int32_t mouseInUse = 1, forceSkip = 0;
    DispatchFrameInput(keys, pad, h.now(), mouseInUse, forceSkip);
    EXPECT_EQ(g_cursor.glide.running, 0);
    EXPECT_EQ(forceSkip, 1);
    EXPECT_EQ(mouseInUse, 0) << "keys last: no mouse pass";
    // Ctrl disappears here without a release, and pad button 13's bit is merely held. The forced
    // skip follows what is held in the current frame, so it needs neither a new press nor a
    // release to change over.
    keys = {};
    pad = Hold(PadBit(13));
    DispatchFrameInput(keys, pad, h.now(), mouseInUse, forceSkip);
    EXPECT_EQ(forceSkip, 1);
    EXPECT_EQ(g_inputRouting.SkipKeyHeld, 1);
    // Nothing is held and no release is reported, yet the skip ends. The flag is worked out afresh
    // in the frame and does not wait for a release to clear it.
    pad = {};
    DispatchFrameInput(keys, pad, h.now(), mouseInUse, forceSkip);
    EXPECT_EQ(forceSkip, 0);
    EXPECT_EQ(g_inputRouting.SkipKeyHeld, 0);
}

// Each action by its keys and pad buttons, and by nothing else: a key or
// button that means the action sets it on the frame it goes down, every
// other one of the table leaves it clear, and none held on from an earlier
// frame sets it again.
TEST(InputActionsTest, EachActionHasItsKeysAndPadButtonsOnly) {
    using Flag = bool InputActions::*;
    constexpr uint32_t kF4 = kKeyBitF4, kCtrl = kKeyBitLeftCtrl;
    // The keys column holds ready masks while padBits holds bit numbers, which the loop turns into
    // masks by PadBit. One button may appear in several rows: Space sets decide's opposite cancel
    // as well as screenCancel and hide, and which of them acts is left to the code that reads
    // them.
    const struct {
        const char* name;
        Flag flag;
        std::vector<uint32_t> keys;    // each pressed alone sets it
        std::vector<uint32_t> padBits; // each pressed alone sets it
    } cases[] = {
        {"decide", &InputActions::decide, {kKeyBitReturn}, {4}},
        {"cancel", &InputActions::cancel, {kKeyBitSpace}, {5}},
        {"screenCancel", &InputActions::screenCancel, {kKeyBitSpace}, {5, 7}},
        {"minimise", &InputActions::minimise, {kKeyBitEsc}, {}},
        {"aspect", &InputActions::aspect, {kKeyBitF10}, {14}},
        {"skipPressed", &InputActions::skipPressed, {kCtrl, kKeyBitRightCtrl}, {13}},
        {"skipToggle", &InputActions::skipToggle, {kKeyBitF7}, {15}},
        {"hide", &InputActions::hide, {kKeyBitSpace, kF4}, {5}},
        {"menuHide", &InputActions::menuHide, {kKeyBitTab}, {15}},
        {"openConfig", &InputActions::openConfig, {kKeyBitF1}, {7}},
        {"openSave", &InputActions::openSave, {kKeyBitF2}, {8}},
        {"openLoad", &InputActions::openLoad, {kKeyBitF3}, {9}},
        {"openShortcut", &InputActions::openShortcut, {kKeyBitF12}, {}},
        {"openBacklog", &InputActions::openBacklog, {kKeyBitPageUp}, {12}},
        {"autoToggle", &InputActions::autoToggle, {kKeyBitF6}, {6}},
        {"quickSave", &InputActions::quickSave, {kKeyBitF8}, {11}},
        {"quickLoad", &InputActions::quickLoad, {kKeyBitF9}, {10}},
        {"configKey", &InputActions::configKey, {kKeyBitF1}, {}},
        {"saveKey", &InputActions::saveKey, {kKeyBitF2}, {}},
        {"loadKey", &InputActions::loadKey, {kKeyBitF3}, {}},
        {"padButton4", &InputActions::padButton4, {}, {8}},
        {"padButton5", &InputActions::padButton5, {}, {9}},
        {"padButton10", &InputActions::padButton10, {}, {12}},
        {"padButton11", &InputActions::padButton11, {}, {13}},
        {"pageUp", &InputActions::pageUp, {kKeyBitPageUp}, {}},
        {"pageDown", &InputActions::pageDown, {kKeyBitPageDown}, {}},
        {"home", &InputActions::home, {kKeyBitHome}, {}},
        {"end", &InputActions::end, {kKeyBitEnd}, {}},
        {"nextVoice", &InputActions::nextVoice, {kKeyBitTab}, {9}},
    };
    g_frameTick.buttonLatch = {};
    for (const auto& c : cases) {
        // Walks through 28 keyboard bits one at a time, also those no row names, so that an action
        // wired to a wrong key fails as surely as one that misses its own key.
        for (int bit = 0; bit < 28; ++bit) {
            const uint32_t key = 1u << bit;
            ButtonState keys;
            keys.pressed = keys.held = key;
            const bool want = std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
            EXPECT_EQ(ReadInputActions(keys, {}).*c.flag, want) << c.name << " by key bit " << bit;
            // The button stays in held while pressed is cleared, as in the second frame of a real
            // press. An action that still fired would repeat for as long as the key is down.
            keys.pressed = 0;
            EXPECT_FALSE(ReadInputActions(keys, {}).*c.flag) << c.name << " by key bit " << bit << " held on";
        }
        // The same check for 16 pad bits. Bits 0 to 3 are the directions and the buttons start at
        // bit 4, so padButton4 is found at bit 8 and padButton11 at bit 13 through the gap the
        // table shows.
        for (int bit = 0; bit < 16; ++bit) {
            ButtonState pad;
            pad.pressed = pad.held = PadBit(bit);
            const bool want = std::find(c.padBits.begin(), c.padBits.end(), bit) != c.padBits.end();
            EXPECT_EQ(ReadInputActions({}, pad).*c.flag, want) << c.name << " by pad bit " << bit;
            pad.pressed = 0;
            EXPECT_FALSE(ReadInputActions({}, pad).*c.flag) << c.name << " by pad bit " << bit << " held on";
        }
    }
}

// A held arrow or page button moves while its latch is free: the keyboard's
// arrows on slots 0-3, the pad's directions and buttons 4, 5, 10 and 11 on
// slots 8-15; the keyboard-only arrow ignores the pad.
TEST(InputActionsTest, HeldButtonsActWhileTheirLatchIsFree) {
    // Small functions are used here because a pointer to member cannot name one element of an
    // array such as arrowLatched. For the keyboard the slot equals the bit; pad directions add 8,
    // so pad down, bit 1, is slot 9. Pad bits 8, 9, 12 and 13 take slots 12 to 15.
    const struct {
        const char* name;
        bool (*flag)(const InputActions&);
        bool onPad;
        int bit;
        int slot;
    } cases[] = {
        {"key up", [](const InputActions& a) { return a.arrowLatched[kArrowUp]; }, false, 0, 0},
        {"key right", [](const InputActions& a) { return a.keyArrowLatched[kArrowRight]; }, false, 3, 3},
        {"pad down", [](const InputActions& a) { return a.arrowLatched[kArrowDown]; }, true, 1, 9},
        {"pad left", [](const InputActions& a) { return a.arrowLatched[kArrowLeft]; }, true, 2, 10},
        {"previous page", [](const InputActions& a) { return a.padPreviousPage; }, true, 8, 12},
        {"next page", [](const InputActions& a) { return a.padNextPage; }, true, 9, 13},
        {"page up", [](const InputActions& a) { return a.padPageUp; }, true, 12, 14},
        {"page down", [](const InputActions& a) { return a.padPageDown; }, true, 13, 15},
    };
    for (const auto& c : cases) {
        ButtonState keys, pad;
        (c.onPad ? pad : keys).held = 1u << c.bit;
        // The latch is cleared for each row, so the first reading sees the slot free. The same
        // input is then read again with that one slot taken, and the change of result can come
        // from nothing else.
        g_frameTick.buttonLatch = {};
        EXPECT_TRUE(c.flag(ReadInputActions(keys, pad))) << c.name;
        g_frameTick.buttonLatch.slots[c.slot].state = 1;
        EXPECT_FALSE(c.flag(ReadInputActions(keys, pad))) << c.name << " latched";
    }
    g_frameTick.buttonLatch = {};
    ButtonState pad;
    pad.held = kPadBitLeft;
    EXPECT_FALSE(ReadInputActions({}, pad).keyArrowLatched[kArrowLeft]) << "the pad is not the keyboard";
    // The latch slots each press and release takes or lets go.
    ButtonState keys;
    // A press and a release on both devices are read in one call. Keyboard left gives slot 2 and
    // pad bit 12 gives slot 14; keyboard up gives slot 0 and pad down slot 9. PadBit(4) adds
    // nothing to the released mask.
    keys.pressed = kKeyBitLeft;
    keys.released = kKeyBitUp;
    pad = {};
    pad.pressed = PadBit(12);
    pad.released = PadBit(4) | kPadBitDown;
    const InputActions a = ReadInputActions(keys, pad);
    EXPECT_EQ(a.latchPressed, (1u << 2) | (1u << 14));
    EXPECT_EQ(a.latchReleased, (1u << 0) | (1u << 9)) << "pad button 0 has no latch";
}

TEST(DialogSelectionTest, ArrowsMoveBetweenYesAndNo) {
    // -1 means nothing is selected yet, 0 is yes and 1 is no. From -1 both directions lead to 0,
    // so the first arrow only brings the selection up. At either end a further step stays where it
    // is and does not wrap.
    const struct {
        int32_t from;
        bool towardsNo;
        int32_t to;
    } cases[] = {{-1, false, 0}, {0, false, 0}, {1, false, 0}, {-1, true, 0}, {0, true, 1}, {1, true, 1}};
    for (const auto& c : cases) EXPECT_EQ(StepDialogSelection(c.from, c.towardsNo), c.to) << c.from;
}

TEST_F(RoutingTest, EscMinimisesUnlessTheInputMethodIsActiveAndTheButtonsAreLatchedEither) {
    ASSERT_NE(g_imeTextField, nullptr);
    g_imeTextField->active = 1;
    // An arrow is pressed together with Esc to watch the latch in the same call. Down belongs to
    // slot 1; the second half uses Up and slot 0, so a latch left over from the first half could
    // not pass for it.
    Keys(Press(kKeyBitEsc | kKeyBitDown));
    EXPECT_FALSE(h.host.windows.window->minimized);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[1].state, 1) << "the latch runs on every path";
    g_imeTextField->active = 0;
    // Clears the latch taken by the first half, since no release was sent for the Down key.
    g_frameTick.buttonLatch = {};
    Keys(Press(kKeyBitEsc | kKeyBitUp));
    EXPECT_TRUE(h.host.windows.window->minimized);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[0].state, 1);
}

TEST_F(RoutingTest, TheDecideKeyTable) {
    // Each row changes the waiting message from WaitingMessage in one respect and lists the state
    // after Return. active and waiting drop to 0 together on a release; with the page fade just
    // waiting does, and the message stays active until the fade ends it.
    const struct {
        const char* what;
        void (*setup)(MessageState&);
        int32_t active, waiting, revealAll, skipMode, skipCancelled;
    } cases[] = {
        {"a revealing message is shown whole", [](MessageState& m) { m.revealComplete = 0; }, 1, 1, 1, 0, 0},
        {"message mode 2 is never completed by the key",
         [](MessageState& m) {
             m.revealComplete = 0;
             m.messageMode = 2;
         },
         1, 1, 0, 0, 0},
        {"a timed reveal is not completed either",
         [](MessageState& m) {
             m.revealComplete = 0;
             m.timedReveal = 1;
         },
         1, 1, 0, 0, 0},
        {"a shown message is released", [](MessageState&) {}, 0, 0, 0, 0, 0},
        {"a page fade ends the message itself",
         [](MessageState& m) {
             m.pageFadeRequest = 1;
             m.clickWaitAtEnd = 1;
         },
         1, 0, 0, 0, 0},
        {"skip mode only stops: the message stays", [](MessageState& m) { m.skipMode = 1; }, 1, 1, 0, 0, 1},
        {"read-skip stops skip mode the same way", [](MessageState& m) { m.readSkip = 1; }, 1, 1, 0, 0, 1},
        {"a hidden window takes no decide", [](MessageState& m) { m.windowHidden = 1; }, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_messageRecord.Reset();
        WaitingMessage();
        // The row's change must come after WaitingMessage, which would otherwise overwrite a field
        // such as revealComplete with its own value.
        c.setup(g_messageRecord);
        // Set before each press, so the 0 checked below has to come from this decide, including in
        // the rows where the message itself does not move.
        g_waitFlags.autoPause = 1;
        Keys(Press(kKeyBitReturn));
        const MessageState& m = g_messageState;
        EXPECT_EQ(m.messageActive, c.active);
        EXPECT_EQ(m.waitingForClick, c.waiting);
        EXPECT_EQ(m.revealAllRequest, c.revealAll);
        EXPECT_EQ(m.skipMode, c.skipMode);
        EXPECT_EQ(m.skipCancelled, c.skipCancelled);
        EXPECT_EQ(g_waitFlags.autoPause, 0) << "the auto mode's pause ends on every decide";
    }
    // Pad button 0 decides as Return does.
    g_messageRecord.Reset();
    WaitingMessage();
    Pad(Press(PadBit(4)));
    EXPECT_EQ(g_messageState.messageActive, 0);
    // The list was emptied in SetUp and not since, so this covers the whole table as well as the
    // pad press: deciding on a message makes no sound.
    EXPECT_TRUE(g_sounds.empty());
}

TEST_F(RoutingTest, TheWheelCompletesWhatTheKeyDoesNot) {
    WaitingMessage();
    // Message mode 2 with the reveal unfinished is the case that the decide key leaves alone. The
    // mode stays at 2 through the test, so the wheel must both complete and release such a
    // message.
    g_messageRecord.revealComplete = 0;
    g_messageRecord.messageMode = 2;
    RouteMouseHover(400, 300, 120);
    EXPECT_EQ(g_messageState.revealAllRequest, 0) << "turned away: the backlog, not the text";
    RouteMouseHover(400, 300, -120);
    EXPECT_EQ(g_messageState.revealAllRequest, 1);
    // Marks the reveal as finished by hand, as no frame runs here to do it. The next notch then
    // releases the message, and the request from the notch before must be withdrawn or it would
    // carry over to the next message.
    g_messageRecord.revealComplete = 1;
    RouteMouseHover(400, 300, -120);
    EXPECT_EQ(g_messageState.messageActive, 0);
    EXPECT_EQ(g_messageState.revealAllRequest, 0) << "released by the mouse: no reveal left pending";
    // Not under a click wait.
    WaitingMessage();
    // With the message whole and the wheel turned towards the player, the click wait is the one
    // thing that differs from the release just above.
    g_waitFlags.clickWait = 1;
    RouteMouseHover(400, 300, -120);
    EXPECT_EQ(g_messageState.messageActive, 1);
}

TEST_F(RoutingTest, CtrlHeldSkipsUntilItIsReleased) {
    WaitingMessage();
    Keys(Press(kKeyBitLeftCtrl));
    EXPECT_EQ(g_messageState.skipMode, 1);
    EXPECT_EQ(g_inputRouting.SkipKeyHeld, 1);
    // A second frame with the key down and not newly pressed: skip mode must hold on its own and
    // not switch off again like a toggle.
    Keys(Hold(kKeyBitLeftCtrl));
    EXPECT_EQ(g_messageState.skipMode, 1);
    Keys(Release(kKeyBitLeftCtrl));
    EXPECT_EQ(g_messageState.skipMode, 0);
    EXPECT_EQ(g_messageState.skipCancelled, 1);
    EXPECT_EQ(g_inputRouting.SkipKeyHeld, 0);

    // Released while the window is not active: skipping goes on.
    g_messageRecord.skipCancelled = 0;
    Pad(Press(PadBit(13)));
    EXPECT_EQ(g_messageState.skipMode, 1);
    // The window is inactive for the release alone and active again before the checks. Skip mode
    // outlasts the key in this case because the release is not acted on.
    g_shell.WindowActive = 0;
    Pad(Release(PadBit(13)));
    g_shell.WindowActive = 1;
    EXPECT_EQ(g_messageState.skipMode, 1);
    EXPECT_EQ(g_messageState.skipCancelled, 0);
    EXPECT_TRUE(g_sounds.empty()) << "the held key plays nothing";
}

TEST_F(RoutingTest, F7TogglesSkipModeOnReadText) {
    WaitingMessage();
    Keys(Press(kKeyBitF7));
    EXPECT_EQ(g_messageState.skipMode, 1);
    EXPECT_EQ(g_sounds, Sounds({"sysse02.ogg"}));
    Keys(Press(kKeyBitF7));
    EXPECT_EQ(g_messageState.skipMode, 0);
    EXPECT_EQ(g_messageState.skipCancelled, 1);
    // Both directions of the toggle are heard: one sound for switching on and one for switching
    // off.
    EXPECT_EQ(g_sounds.size(), 2u);
    // Unread text under SkipType: F7 does not start it, Ctrl does.
    g_settings.values[kSkipType] = 1;
    g_messageRecord.alreadyRead = 0;
    Keys(Press(kKeyBitF7));
    EXPECT_EQ(g_messageState.skipMode, 0);
    Keys(Press(kKeyBitRightCtrl));
    EXPECT_EQ(g_messageState.skipMode, 1);
    // Resetting the message does not touch the settings, so the changed value is put back by hand.
    g_settings.values[kSkipType] = 0;
}

TEST_F(RoutingTest, MenuKeysHideAndAutoWaitForAShownMessage) {
    WaitingMessage();
    Keys(Press(kKeyBitTab));
    EXPECT_EQ(g_messageState.windowHidden, 1);
    EXPECT_EQ(g_sounds, Sounds({"sysse03.ogg"}));
    Keys(Press(kKeyBitTab));
    EXPECT_EQ(g_messageState.windowHidden, 1) << "Tab only hides: the window must show for the menu keys";
    Keys(Press(kKeyBitSpace));
    EXPECT_EQ(g_messageState.windowHidden, 0) << "Space shows it again";
    // Empties the list after the hide and show steps, so the next comparison sees the sound of the
    // auto key alone.
    g_sounds.clear();
    Keys(Press(kKeyBitF6));
    // Auto mode starts at once on a message that is already shown: the timer runs and counts from
    // the present frame. If autoStart kept an old time, the wait would seem to be over already.
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 1);
    EXPECT_EQ(g_frameTick.autoMode.autoTimerRunning, 1);
    EXPECT_EQ(g_frameTick.autoMode.autoStart, h.now());
    EXPECT_EQ(g_sounds, Sounds({"sysse02.ogg"}));
    // Under a click wait the menu keys are the game's no more.
    g_waitFlags.clickWait = 1;
    Keys(Press(kKeyBitF6));
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 1);
    g_waitFlags.clickWait = 0;
    // A muted screen sound group plays nothing.
    g_sounds.clear();
    // The mute setting silences the sound but not the action: F6 still turns auto mode off here,
    // and nothing is recorded.
    g_settings.values[kMute + 19] = 1;
    Keys(Press(kKeyBitF6));
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 0);
    EXPECT_TRUE(g_sounds.empty());
    g_settings.values[kMute + 19] = 0;
    g_frameTick.autoMode = {};
}

TEST_F(RoutingTest, TheInputLockSwallowsKeysButTheLatchStillRuns) {
    WaitingMessage();
    g_waitFlags.inputLock = 1;
    // Return would release this message if the lock were ignored, and Right shows the latch at
    // work in slot 3. The left click below is held back by the same lock.
    Keys(Press(kKeyBitReturn | kKeyBitRight));
    EXPECT_EQ(g_messageState.messageActive, 1);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[3].state, 1);
    RouteLeftClick(MainWindow(), 400, 300);
    EXPECT_EQ(g_messageState.messageActive, 1);
    g_waitFlags.inputLock = 0;
}

// Opens the idle script's choice of three (picking entry k sets v120 to
// k + 1) and lets its fade-in end.
void OpenChoices(FrameHarness& h) {
    g_scriptVariables.values[119] = 1;
    for (int i = 0; i < 60 && (!IsChoiceMenuOpen() || g_choiceWindow.fadeRunning); ++i) h.RunFrames(1);
    ASSERT_TRUE(IsChoiceMenuOpen());
    ASSERT_FALSE(g_choiceWindow.fadeRunning);
    g_sounds.clear();
}

TEST_F(RoutingTest, TheChoiceCursorByKeysWithItsFirstAndLastSounds) {
    OpenChoices(h);
    // The arrows move the highlight only while the keys were the last device used. Nothing is
    // highlighted yet, so the first Up lands on entry 0 and does not step backwards.
    g_inputRouting.MouseLastUsed = 0;
    Keys(Press(kKeyBitUp));
    EXPECT_EQ(HighlightedChoiceEntry(), 0);
    EXPECT_EQ(g_sounds, Sounds({"sysse01.ogg"}));
    Keys(Release(kKeyBitUp));
    // A pending redraw would let the sound play even where the highlight cannot move, so it is
    // cleared before the silent case is tested.
    g_choiceMenu.redrawEntries = 0;
    Keys(Press(kKeyBitUp));
    EXPECT_EQ(HighlightedChoiceEntry(), 0);
    EXPECT_EQ(g_sounds.size(), 1u) << "up on the first entry is silent";
    Keys(Release(kKeyBitUp));
    // The pad's down direction moves on from where the keyboard left the highlight: both devices
    // share one cursor but have latch slots of their own.
    Pad(Press(PadBit(1)));
    EXPECT_EQ(HighlightedChoiceEntry(), 1);
    Pad(Hold(PadBit(1)));
    EXPECT_EQ(HighlightedChoiceEntry(), 1) << "held: latched";
    Pad(Release(PadBit(1)));
    Keys(Press(kKeyBitDown));
    Keys(Release(kKeyBitDown));
    EXPECT_EQ(HighlightedChoiceEntry(), 2);
    // One sound each for the first Up, the pad's Down and the keyboard's Down, which makes three.
    // The held pad frame in between added none.
    EXPECT_EQ(g_sounds.size(), 3u);
    g_choiceMenu.redrawEntries = 0;
    Keys(Press(kKeyBitDown));
    Keys(Release(kKeyBitDown));
    EXPECT_EQ(g_sounds.size(), 3u) << "down on the last entry, nothing to redraw: silent";
    // The same press on the same last entry as before, with the redraw flag as the one difference.
    // The highlight still does not move, but the count goes from 3 to 4.
    g_choiceMenu.redrawEntries = 1;
    Keys(Press(kKeyBitDown));
    Keys(Release(kKeyBitDown));
    EXPECT_EQ(g_sounds.size(), 4u) << "a redraw already due: the sound";
    // The mouse was used last: the arrows leave the highlight alone.
    g_inputRouting.MouseLastUsed = 1;
    Keys(Press(kKeyBitUp));
    EXPECT_EQ(HighlightedChoiceEntry(), 2);
    EXPECT_EQ(g_sounds.size(), 4u);
}

TEST_F(RoutingTest, TheDecideKeyWhileSkippingStopsTheSkipAndPicksTheHighlightedChoice) {
    OpenChoices(h);
    // Nothing highlighted: the skip stops, nothing is picked.
    g_messageRecord.skipMode = 1;
    Keys(Press(kKeyBitReturn));
    EXPECT_EQ(g_messageState.skipMode, 0);
    EXPECT_EQ(g_messageState.skipCancelled, 1);
    EXPECT_TRUE(IsChoiceMenuOpen());
    Keys(Release(kKeyBitReturn));
    // Highlights the middle entry directly, without an arrow or the pointer, so no cursor sound is
    // recorded and MouseLastUsed plays no part.
    g_choiceMenu.entries[1].highlighted = 1;
    g_messageRecord.skipMode = 1;
    g_messageRecord.skipCancelled = 0;
    // One press does two things in this case: it stops the skip and makes the pick. With a plain
    // message the same key would stop the skip and leave the message for the next press.
    Keys(Press(kKeyBitReturn));
    EXPECT_EQ(g_messageState.skipMode, 0);
    EXPECT_EQ(g_messageState.skipCancelled, 1);
    EXPECT_FALSE(IsChoiceMenuOpen());
    // Entry index 1 sets v120 to 2. A result of 1 would mean the first entry was taken or that the
    // index and the value were mixed up.
    EXPECT_EQ(g_scriptVariables.values[120], 2);
    EXPECT_EQ(g_sounds, Sounds({"sysse02.ogg"}));
}

TEST_F(RoutingTest, TheMouseHighlightsAndPicksAChoiceButNotDuringItsFade) {
    OpenChoices(h);
    // The sum is a height inside the second row, counted from the list's current offset. Asking
    // for the offset keeps the test right if the list is placed elsewhere.
    const int32_t row1 = GetChoiceListOffset() + 108 + 54 + 10;
    RouteMouseHover(400, row1, 0);
    EXPECT_EQ(HighlightedChoiceEntry(), 1);
    EXPECT_EQ(g_sounds, Sounds({"sysse01.ogg"}));
    // The fade is switched on by hand over an open and highlighted menu, so the refused click and
    // the accepted one below differ in this flag alone.
    g_choiceWindow.fadeRunning = 1;
    RouteLeftClick(MainWindow(), 400, row1);
    EXPECT_TRUE(IsChoiceMenuOpen()) << "no pick while the window fades";
    g_choiceWindow.fadeRunning = 0;
    RouteLeftClick(MainWindow(), 400, row1);
    EXPECT_FALSE(IsChoiceMenuOpen());
    EXPECT_EQ(g_scriptVariables.values[120], 2);
}

TEST_F(RoutingTest, WindowButtonsActOnlyWhenTheirConditionHolds) {
    // Each row names the button, a change to the waiting message or the wait flags, and the state
    // and sounds afterwards. The click wait blocks hide, quick save and configuration but not
    // auto, while the F6 key for the same function is blocked by it.
    const struct {
        const char* what;
        int32_t button;
        void (*setup)();
        int32_t hidden, skipMode, autoOn;
        std::vector<std::string> sounds;
    } cases[] = {
        {"hide", kButtonHide, [] {}, 1, 0, 0, {"sysse03.ogg"}},
        {"hide under a click wait", kButtonHide, [] { g_waitFlags.clickWait = 1; }, 0, 0, 0, {}},
        {"hide under a timed reveal", kButtonHide, [] { g_messageRecord.timedReveal = 1; }, 0, 0, 0, {}},
        {"hide while read-skipping", kButtonHide, [] { g_messageRecord.readSkip = 1; }, 0, 0, 0, {}},
        {"skip on read text", kButtonSkip, [] {}, 0, 1, 0, {"sysse02.ogg"}},
        {"skip on unread text under SkipType", kButtonSkip,
         [] {
             g_messageRecord.alreadyRead = 0;
             g_settings.values[kSkipType] = 1;
         },
         0, 0, 0, {}},
        {"auto under a click wait still toggles", kButtonAuto, [] { g_waitFlags.clickWait = 1; }, 0, 0, 1,
         {"sysse02.ogg"}},
        {"quick save under a click wait", kButtonQuickSave, [] { g_waitFlags.clickWait = 1; }, 0, 0, 0, {}},
        {"backlog under a timed reveal", kButtonBacklog, [] { g_messageRecord.timedReveal = 1; }, 0, 0, 0, {}},
        {"configuration under a click wait", kButtonConfig, [] { g_waitFlags.clickWait = 1; }, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_messageRecord.Reset();
        g_waitFlags.Reset();
        g_frameTick.autoMode = {};
        WaitingMessage();
        // Runs after the resets and WaitingMessage, so the condition it sets is not wiped out. The
        // sounds are cleared after it for the same reason: what is counted belongs to the button.
        c.setup();
        g_sounds.clear();
        // Calls the button's action directly, without pointer or hit mask, so the conditions must
        // be checked inside the action and not merely where a click is found.
        RunWindowButton(c.button, h.now());
        EXPECT_EQ(g_messageState.windowHidden, c.hidden);
        EXPECT_EQ(g_messageState.skipMode, c.skipMode);
        EXPECT_EQ(g_frameTick.autoMode.autoOn, c.autoOn);
        EXPECT_EQ(g_sounds, c.sounds);
        EXPECT_EQ(g_messageState.messageActive, 1) << "a button never advances the text";
        // SkipType is a setting and is not covered by the resets at the top of the loop. Left at 1
        // it would reach the rows that follow.
        g_settings.values[kSkipType] = 0;
    }
    g_frameTick.autoMode = {};
}

TEST_F(RoutingTest, TheRightButtonByItsMode) {
    // Modes 0 and 3 hide a shown window, and mode 0 shows a hidden one again. Mode 1 shows a
    // hidden window with one sound and plays another when the window is already shown. Mode 2
    // minimises, without a sound, and leaves the hidden flag as it found it.
    const struct {
        int32_t mode, hiddenBefore, hiddenAfter;
        bool minimised;
        const char* sound;
    } cases[] = {
        {0, 0, 1, false, "sysse03.ogg"}, {0, 1, 0, false, "sysse03.ogg"}, {3, 0, 1, false, "sysse03.ogg"},
        {1, 0, 0, false, "sysse02.ogg"}, {1, 1, 0, false, "sysse03.ogg"}, {2, 1, 1, true, nullptr},
        {2, 0, 0, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        g_settings.values[kRButtonMode] = c.mode;
        g_messageRecord.Reset();
        WaitingMessage();
        g_messageRecord.windowHidden = c.hiddenBefore;
        // The fake window stays minimised until told otherwise, so the flag is cleared before each
        // click; a mode 2 row would otherwise spoil the next one.
        h.host.windows.window->minimized = false;
        g_sounds.clear();
        RouteRightClick(MainWindow());
        EXPECT_EQ(g_messageState.windowHidden, c.hiddenAfter);
        EXPECT_EQ(h.host.windows.window->minimized, c.minimised);
        EXPECT_EQ(g_sounds, c.sound ? Sounds({c.sound}) : Sounds({}));
    }
    // Skipping: the right button leaves the window alone.
    g_settings.values[kRButtonMode] = 0;
    // Mode 0 with a visible window would hide it, as the first row of the table shows. Skip mode
    // is the difference that makes the click leave windowHidden at 0.
    g_messageRecord.windowHidden = 0;
    g_messageRecord.skipMode = 1;
    RouteRightClick(MainWindow());
    EXPECT_EQ(g_messageState.windowHidden, 0);
    h.host.windows.window->minimized = false;
}

// Two clicks at the same point are needed to get past a skipped message. If the first did both, a
// reader who wants to stop skipping would lose the text on screen.
TEST_F(RoutingTest, ALeftClickWhileSkippingOnlyStopsTheSkip) {
    WaitingMessage();
    g_messageRecord.skipMode = 1;
    RouteLeftClick(MainWindow(), 400, 300);
    EXPECT_EQ(g_messageState.skipMode, 0);
    EXPECT_EQ(g_messageState.skipCancelled, 1);
    EXPECT_EQ(g_messageState.messageActive, 1);
    RouteLeftClick(MainWindow(), 400, 300);
    EXPECT_EQ(g_messageState.messageActive, 0) << "the next click releases the message";
    // A hidden window: the click shows it again and does nothing else.
    WaitingMessage();
    // The message is whole and waiting, so this click would release it if the window were shown.
    // Showing the window uses the click up, and the text stays.
    g_messageRecord.windowHidden = 1;
    g_sounds.clear();
    RouteLeftClick(MainWindow(), 400, 300);
    EXPECT_EQ(g_messageState.windowHidden, 0);
    EXPECT_EQ(g_messageState.messageActive, 1);
    EXPECT_EQ(g_sounds, Sounds({"sysse03.ogg"}));
}

TEST_F(RoutingTest, APointerOnTheLetterboxBandGetsNoHoverNorClickButKeysStillWork) {
    ScreenGeometry* g = GetScreenGeometry();
    ASSERT_NE(g, nullptr);
    // A copy of the whole geometry is kept because the test changes the mode and the client size,
    // and both are put back at the end.
    const ScreenGeometry saved = *g;
    g->aspectMode = 1;
    // A height of 600 gives a 4:3 picture 800 wide, which leaves (1200 - 800) / 2 = 200 on each
    // side. Window x 100 is therefore 100 to the left of the picture, and window x 600 is game x
    // 400.
    NotifyClientSize(1200, 600);  // 4:3 in the middle, bands of 200 at the sides
    WaitingMessage();
    h.host.windows.window->mouseX = 100;
    h.host.windows.window->mouseY = 300;
    // Puts the mouse in charge beforehand, so the click is refused because of its place and not
    // because the keys were used last.
    g_inputRouting.MouseLastUsed = 1;
    g_mouseState = MouseState{};
    g_mouseState.pressed = g_mouseState.buttons = kMouseBitLeft;
    ButtonState keys, pad;
    int32_t mouseInUse = 0, forceSkip = 0;
    DispatchFrameInput(keys, pad, h.now(), mouseInUse, forceSkip);
    EXPECT_LT(g_cursor.CursorGameX, 0);
    EXPECT_EQ(g_messageState.messageActive, 1) << "no click outside the picture";
    // Inside the picture the same click releases the message.
    h.host.windows.window->mouseX = 600;
    // g_mouseState still holds the pressed left button, so this is the same click again with a new
    // pointer position. The tolerance of 1 below leaves room for rounding in the scaling.
    DispatchFrameInput(keys, pad, h.now(), mouseInUse, forceSkip);
    EXPECT_NEAR(g_cursor.CursorGameX, 400, 1);
    EXPECT_EQ(mouseInUse, 1);
    EXPECT_EQ(g_messageState.messageActive, 0);
    // Keys work wherever the pointer is.
    WaitingMessage();
    h.host.windows.window->mouseX = 100;
    // Takes the mouse button away before Return is tried. With the press still there, a release of
    // the message could not be put down to the key.
    g_mouseState = MouseState{};
    keys = Press(kKeyBitReturn);
    DispatchFrameInput(keys, pad, h.now(), mouseInUse, forceSkip);
    EXPECT_EQ(g_messageState.messageActive, 0);
    *g = saved;
    // Copying the saved fields back is not enough for what is derived from them, so the geometry
    // is worked out again from the restored values.
    UpdateScreenGeometry(*g);
}

TEST_F(RoutingTest, TheImageMapTakesArrowsPadButtonsAndThePointer) {
    ASSERT_EQ(LoadImageMap("imap.tbl", "CHIP.ARC"), 1);
    // The doors depend on these script variables and count as present while theirs is set. Without
    // this the arrows would find nothing to stop at.
    for (int v : {110, 111, 112}) g_scriptVariables.values[v] = 1;
    // Arrows walk the doors: the first press finds the first door.
    Keys(Press(kKeyBitRight));
    EXPECT_EQ(g_imageMap.hoveredId, 1);
    EXPECT_EQ(g_imageMap.decidedId, 0);
    Keys(Hold(kKeyBitRight));
    EXPECT_EQ(g_imageMap.hoveredId, 1) << "held: latched, no repeat yet";
    Keys(Release(kKeyBitRight));
    Keys(Press(kKeyBitRight));
    EXPECT_EQ(g_imageMap.hoveredId, 2);
    // Lets go of the keyboard's arrow and presses the pad's in the same frame. The two have
    // separate latch slots, so the pad's press moves on to door 3 although the keyboard's slot is
    // just being freed.
    Keys(Release(kKeyBitRight), Press(PadBit(3)));
    EXPECT_EQ(g_imageMap.hoveredId, 3);
    // decidedId tells how the map was answered, not which door: the highlight is at 3, yet Return
    // gives 1. Pad bits 8, 9, 12 and 13 give 2 to 5 and cancel gives -1. Decide wins over bit 8,
    // cancel wins over decide, and a frame with no press sets it back to 0.
    const struct {
        uint32_t keys, pad;
        int16_t decided;
    } presses[] = {
        {kKeyBitReturn, 0, 1},       {0, PadBit(4), 1},          {kKeyBitSpace, 0, -1},
        {0, PadBit(5), -1},          {0, PadBit(8), 2},          {0, PadBit(9), 3},
        {0, PadBit(12), 4},          {0, PadBit(13), 5},         {0, PadBit(8) | PadBit(4), 1},
        {kKeyBitSpace, PadBit(4), -1}, {0, 0, 0},
    };
    for (const auto& p : presses) {
        Keys(Press(p.keys), Press(p.pad));
        EXPECT_EQ(g_imageMap.decidedId, p.decided) << p.keys << " " << p.pad;
        // Lets go of what the row pressed, so that the next row starts with its buttons up.
        Keys(Release(p.keys), Release(p.pad));
    }
    // The pointer at both sides of each edge of the green door, found in its mask.
    const MaskPlane& mask = g_imageMap.mask;
    // The plane is stored row by row, so the index is y * width + x. It checks no bounds; the
    // loops below test the edge of the mask before they ask.
    const auto idAt = [&](int32_t x, int32_t y) {
        return int32_t(mask.plane[size_t(y) * size_t(mask.width) + size_t(x)]);
    };
    // Finds the door's extent instead of writing it down: along row 200 to the first pixel of id 2
    // and on to the last, then the same along column 400. The two lines must cross the door for
    // this to work.
    int32_t left = 0, top = 0;
    while (left < mask.width && idAt(left, 200) != 2) ++left;
    int32_t right = left;
    while (right + 1 < mask.width && idAt(right + 1, 200) == 2) ++right;
    while (top < mask.height && idAt(400, top) != 2) ++top;
    int32_t bottom = top;
    while (bottom + 1 < mask.height && idAt(400, bottom + 1) == 2) ++bottom;
    // If a scan finds no door, it stops at the mask's edge with both ends equal, and this check
    // fails. The two after it make sure there is a pixel outside the door at left - 1 and top - 1.
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    ASSERT_GT(left, 0);
    ASSERT_GT(top, 0);
    const struct {
        int32_t x, y;
        bool door;
    } points[] = {{left - 1, 200, false}, {left, 200, true},  {right, 200, true},  {right + 1, 200, false},
                  {400, top - 1, false},  {400, top, true}, {400, bottom, true}, {400, bottom + 1, false}};
    for (const auto& p : points) {
        RouteMouseHover(p.x, p.y, 0);
        EXPECT_EQ(g_imageMap.hoveredId == 2, p.door) << p.x << "," << p.y;
    }
    // The pointer: the green door, then a door whose variable is off.
    RouteMouseHover(400, 200, 0);
    EXPECT_EQ(g_imageMap.hoveredId, 2);
    // Door 3's variable goes off while the mask still has its area there. The pointer over that
    // area must report 0, and must also drop door 2, which was hovered until now.
    g_scriptVariables.values[112] = 0;
    RouteMouseHover(640, 200, 0);
    EXPECT_EQ(g_imageMap.hoveredId, 0);
    // The mouse buttons give the same answers as the keys: 1 for the left button, as for Return,
    // and -1 for the right one, as for Space.
    RouteLeftClick(MainWindow(), 400, 200);
    EXPECT_EQ(g_imageMap.decidedId, 1);
    RouteRightClick(MainWindow());
    EXPECT_EQ(g_imageMap.decidedId, -1);
    for (int v : {110, 111, 112}) g_scriptVariables.values[v] = 0;
}

TEST_F(RoutingTest, TheBackgroundScrollStaysOnThePicture) {
    // The picture is 1000 by 1200 and the view 800 by 600, so left may run from 0 to 200 and top
    // from 0 to 600. The limits used in the rows below follow from these sizes.
    ASSERT_EQ(CreateSlotSurface(slot::kBackgroundPicture, 1000, 1200), 1);
    // A step that would pass an edge is shortened to end on it: 596 + 8 = 604 becomes 600, 150 +
    // 100 = 250 becomes 200, and 50 - 70 becomes 0. Both sides of the rectangle move by the
    // shortened step, so the view keeps its size.
    const struct {
        Rect from;
        int32_t dx, dy;
        Rect to;
    } cases[] = {
        {{0, 596, 800, 1196}, 0, 8, {0, 600, 800, 1200}},
        {{0, 4, 800, 604}, 0, -8, {0, 0, 800, 600}},
        {{0, 100, 800, 700}, 0, 8, {0, 108, 800, 708}},
        {{150, 0, 950, 600}, 100, 0, {200, 0, 1000, 600}},
        {{50, 0, 850, 600}, -70, 0, {0, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        Layer(0).srcRect = c.from;
        ScrollBackground(c.dx, c.dy);
        const Rect& r = Layer(0).srcRect;
        EXPECT_EQ(r.left, c.to.left);
        EXPECT_EQ(r.top, c.to.top);
        EXPECT_EQ(r.right, c.to.right);
        EXPECT_EQ(r.bottom, c.to.bottom);
    }
}

// The script's leave to scroll the background reaches the wheel and the
// right stick through real frames: the scene is composed again from the new
// place. Without it neither moves anything.
std::string ScrollScene(bool allowed) {
    return std::string("    LoadBackgroundScript 0, 0, 0, 0, \"sky\"\n"
                       "    SetLayerMove 0, 0, 0, 15, 0, 0, 0\n"
                       "    RunMoveTween 0, 0, 0, 0\n") +
           (allowed ? "    SetBackgroundScrollInput 1\n" : "") +
           "idle:\n"
           "    YieldFrame\n"
           "    Jump idle\n";
}

// The screen shows the background picture from its scroll window's corner.
bool ScreenShowsBackgroundFrom(const Surface& screen, int32_t left, int32_t top) {
    const Surface* bg = SlotSurface(slot::kBackgroundPicture);
    if (!bg) return false;
    for (const Point p : {Point{10, 10}, Point{400, 300}, Point{790, 590}, Point{123, 457}})
        if ((screen.GetPixel(p.x, p.y) & 0xFFFFFF) != (bg->GetPixel(p.x + left, p.y + top) & 0xFFFFFF)) return false;
    return true;
}

TEST(BackgroundScrollFrames, TheWheelAndTheRightStickScrollOnlyWhenTheScriptAllowsIt) {
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        HarnessOptions o = WithStart(ScrollScene(allowed));
        o.joyPad = 2;
        FrameHarness h(o);
        ASSERT_TRUE(h.started());
        h.RunFrames(5);
        // A reference to the live rectangle, not a copy, so the checks further down see each new
        // scroll position without fetching it again.
        const Rect& r = Layer(0).srcRect;
        ASSERT_EQ(r.top, 0);
        ASSERT_TRUE(ScreenShowsBackgroundFrom(h.Screen(), 0, 0));
        // One notch of the wheel towards the player: 8 pixels down the picture.
        h.MouseTo(400, 300);
        // A frame of its own for the pointer to arrive over the picture, before the wheel turns in
        // the next one.
        h.RunFrames(1);
        h.host.input.Apply({HostInputEvent::kMouseWheel, 0, -1, 0});
        h.RunFrames(1);
        EXPECT_EQ(r.top, allowed ? 8 : 0);
        EXPECT_EQ(r.bottom, r.top + 600);
        EXPECT_TRUE(ScreenShowsBackgroundFrom(h.Screen(), 0, r.top));
        // The right stick held right and down: a hundredth of its reach a frame.
        h.host.input.Apply({HostInputEvent::kPadAxis, kPadAxisRx, 32767, 0});
        h.host.input.Apply({HostInputEvent::kPadAxis, kPadAxisRy, 32767, 0});
        h.RunFrames(2);
        h.host.input.Apply({HostInputEvent::kPadAxis, kPadAxisRx, 0, 0});
        h.host.input.Apply({HostInputEvent::kPadAxis, kPadAxisRy, 0, 0});
        h.RunFrames(1);
        // Two frames at full reach move 10 pixels each, so left becomes 20. The top starts from
        // the 8 pixels of the wheel and ends at 8 + 20 = 28. The sticks are centred before the
        // last frame, which must add nothing.
        EXPECT_EQ(r.left, allowed ? 20 : 0);
        EXPECT_EQ(r.top, allowed ? 28 : 0);
        EXPECT_TRUE(ScreenShowsBackgroundFrom(h.Screen(), r.left, r.top));
        // The program works on globals, so the first one is closed before the second round starts
        // another.
        h.Close();
    }
}

// ---- The window buttons of the timed wait, as drawn and as clicked ----------------

// The middle of window button `number` on the screen, from the hit mask.
Point WindowButtonPoint(int32_t number) {
    const MaskPlane& hit = g_windowSkin.hitMask;
    int64_t sx = 0, sy = 0, n = 0;
    for (int32_t y = 0; y < hit.height; ++y)
        for (int32_t x = 0; x < hit.width; ++x)
            if (hit.plane[y * hit.width + x] == number) {
                sx += x;
                sy += y;
                ++n;
            }
    Point at;
    GetMessageWindowPos(at.x, at.y);
    if (n == 0) return Point{-1, -1};
    return Point{at.x + int32_t(sx / n), at.y + int32_t(sy / n)};
}

// A left click on window button `number`, through the pointer.
void ClickWindowButton(FrameHarness& h, int32_t number) { ClickAt(h, WindowPoint(WindowButtonPoint(number))); }

// Button numbers start at 1 and the array at 0, hence the subtraction. 0 is not a valid number
// here.
bool ButtonOff(int32_t number) { return g_messageWindow.buttons[number - 1].state == kButtonOff; }

// The backlog, configuration and hide buttons wait out a timed reveal and a
// click wait: drawn off meanwhile, and a click on them does nothing. A timer
// the script has only set holds neither: they are drawn on and act.
TEST(WindowButtonFrames, TheTimedWaitButtonsLookOffExactlyWhileTheyDoNotAct) {
    // A line revealed over three seconds, as "%V" asks for over its voice's
    // length (the harness's voices open only after the frame that plays them).
    {
        FrameHarness h(WithStart("    ShowMessage 1, 0, 0, \"声の長さで文字が出ます%K\"\n"
                                 "idle:\n    YieldFrame\n    Jump idle\n",
                                 {{"MsgAlpha", 11}, {"MsgSpeed", 0}}));
        ASSERT_TRUE(h.started());
        h.RunFrames(1);
        MessageState& m = g_messageRecord;
        ASSERT_EQ(m.messageActive, 1);
        // Turns the running message into a timed reveal by hand. The start is the present time, so
        // the full 3000 ms lie ahead, enough for the opening of the window and the click to happen
        // inside them.
        m.timedReveal = 1;
        m.timedStart = h.now();
        m.timedDuration = 3000;
        // The buttons are judged after the window has stopped moving. The check of revealComplete
        // just below confirms that the reveal was not over by then.
        ASSERT_TRUE(h.RunUntil([] { return !IsWindowAnimating(); }));
        h.RunFrames(1);
        ASSERT_EQ(m.revealComplete, 0);
        for (int32_t b : {kButtonBacklog, kButtonConfig, kButtonHide}) EXPECT_TRUE(ButtonOff(b)) << b;
        ClickWindowButton(h, kButtonHide);
        // The click runs frames and so uses up time. If the reveal had ended meanwhile, the hide
        // button would be allowed to act and the next check would mean nothing.
        ASSERT_EQ(m.timedReveal, 1);
        EXPECT_EQ(m.windowHidden, 0) << "the hide button acted during the timed reveal";
        EXPECT_TRUE(ButtonOff(kButtonHide));
    // The reveal over, the same buttons are on and the hide button hides.
        ASSERT_TRUE(h.RunUntil([&] { return m.timedReveal == 0; }));
        h.RunFrames(1);
        for (int32_t b : {kButtonBacklog, kButtonConfig, kButtonHide}) EXPECT_FALSE(ButtonOff(b)) << b;
        ClickWindowButton(h, kButtonHide);
        EXPECT_EQ(m.windowHidden, 1);
        h.Close();
    }
    // A timer set but not waited on.
    {
        // The timer is set before the message and the script does not wait for it. timerArmed is
        // checked before and after the click, so the hide button is known to have acted while the
        // timer was still running.
        FrameHarness h(WithStart("    SetTimer 100\n"
                                 "    ShowMessage 1, 0, 0, \"時計は回っています%K\"\n"
                                 "idle:\n    YieldFrame\n    Jump idle\n",
                                 {{"MsgAlpha", 11}, {"MsgSpeed", 4}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] { return !IsWindowAnimating() && g_messageState.revealComplete; }));
        ASSERT_EQ(g_waitFlags.timerArmed, 1);
        for (int32_t b : {kButtonBacklog, kButtonConfig, kButtonHide}) EXPECT_FALSE(ButtonOff(b)) << b;
        ClickWindowButton(h, kButtonHide);
        ASSERT_EQ(g_waitFlags.timerArmed, 1);
        EXPECT_EQ(g_messageState.windowHidden, 1);
        h.Close();
    }
}

}  // namespace
}  // namespace hs::testing
