// The input sampler over a host device state fed by hand-made events. The
// timer is not started: each test ticks the sampler itself.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/input.h"
#include "tests/support/fake_host.h"
#include "platform/command_line.h"
#include "platform/input.h"
#include "platform/settings.h"

namespace hs {
namespace {

// Each test feeds hand-made events into a fake device set, ticks the sampler, then reads one
// frame's result into the key and pad records and the global mouse state. Events change only the
// fake device until a sample reads it, so the order of events, samples and reads within a test is
// what decides the expected bits.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Init(0); }
    // The sampler is shut down before its device pointer is cleared, because dev_ is a member of
    // the fixture and is destroyed right after this. The option and the setting are globals, so
    // they go back to 0 for the next test in the process.
    void TearDown() override {
        ShutdownInputDevices();
        SetInputDevices(nullptr);
        g_commandLine.OptionNoWheel = 0;
        g_settings.values[kJoyPad] = 0;
    }

    // Opens the devices with the given JoyPad choice.
    int Init(int joyPad, bool forceFeedback = false) {
        // The choice has to be in the settings, and the fake devices in place, before
        // InitInputDevices runs. Some tests call Init more than once, so the records are cleared
        // too and nothing from an earlier round shows as held.
        g_settings.values[kJoyPad] = joyPad;
        SetInputDevices(&dev_);
        keys_ = ButtonState{};
        pad_ = ButtonState{};
        g_mouseState = MouseState{};
        return InitInputDevices(forceFeedback);
    }

    // The fields mean different things per kind: keys, mouse buttons and pad buttons use only
    // code, motion puts dx in a and dy in b, the wheel puts notches in a, a hat puts its mask in
    // code, and an axis puts its number in code and its value in a.
    void Event(HostInputEvent::Kind kind, int code = 0, int a = 0, int b = 0) {
        HostInputEvent e;
        e.kind = kind;
        e.code = code;
        e.a = a;
        e.b = b;
        dev_.Apply(e);
    }
    void KeyDown(KeyCode c) { Event(HostInputEvent::kKeyDown, c); }
    void KeyUp(KeyCode c) { Event(HostInputEvent::kKeyUp, c); }

    // One timer tick, then the main loop's frame.
    void Frame() {
        // The sample must come first, or the read would only see older ticks. A failed ASSERT in
        // this helper leaves the helper only; the calling test carries on.
        SampleInputDevices();
        ASSERT_EQ(ReadInputState(keys_, pad_), 1);
    }

    // The fake keeps its state across ShutdownInputDevices and a new Init, so keys, axes and an
    // attached pad set earlier in a test are still there after reopening.
    test::FakeInputDevices dev_;
    ButtonState keys_, pad_;
};

TEST_F(InputTest, ATapBetweenTwoSamplesIsHeldForOneFrame) {
    KeyDown(kKeyReturn);
    KeyUp(kKeyReturn);
    // The key is already up again when this sample runs, yet the press has to show. The next frame
    // then reads it as up and reports the release, so a tap gives exactly one pressed and one
    // released edge.
    Frame();
    EXPECT_EQ(keys_.held, kKeyBitReturn);
    EXPECT_EQ(keys_.pressed, kKeyBitReturn);
    EXPECT_EQ(keys_.released, 0u);
    Frame();
    EXPECT_EQ(keys_.held, 0u);
    EXPECT_EQ(keys_.pressed, 0u);
    EXPECT_EQ(keys_.released, kKeyBitReturn);
    Frame();
    EXPECT_EQ(keys_.released, 0u);
}

TEST_F(InputTest, AHeldKeyStaysHeldAcrossFramesWithOneEdgeEachWay) {
    KeyDown(kKeySpace);
    Frame();
    EXPECT_EQ(keys_.pressed, kKeyBitSpace);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(keys_.held, kKeyBitSpace);
        EXPECT_EQ(keys_.pressed, 0u);
        EXPECT_EQ(keys_.released, 0u);
    }
    KeyUp(kKeySpace);
    Frame();
    EXPECT_EQ(keys_.held, 0u);
    EXPECT_EQ(keys_.released, kKeyBitSpace);
}

TEST_F(InputTest, SeveralSamplesInOneFrameAreOred) {
    KeyDown(kKeyUp);
    // Three samples make up this frame: Up alone, then Down alone twice. The read is called
    // directly because Frame would add a fourth. Up is held in the result although the last two
    // samples no longer saw it.
    SampleInputDevices();
    KeyUp(kKeyUp);
    KeyDown(kKeyDown);
    SampleInputDevices();
    SampleInputDevices();
    ASSERT_EQ(ReadInputState(keys_, pad_), 1);
    EXPECT_EQ(keys_.held, kKeyBitUp | kKeyBitDown);
    // The next tick after a take starts a fresh buffer.
    KeyUp(kKeyDown);
    Frame();
    EXPECT_EQ(keys_.held, 0u);
    EXPECT_EQ(keys_.released, kKeyBitUp | kKeyBitDown);
}

TEST_F(InputTest, AFrameWithoutATickKeepsKeysButReportsNoMovementTwice) {
    KeyDown(kKeyDown);
    Event(HostInputEvent::kMouseMotion, 0, 7, 0);
    Event(HostInputEvent::kMouseWheel, 0, 1);
    Event(HostInputEvent::kMouseButtonDown, 0);
    Frame();
    ASSERT_EQ(g_mouseState.dx, 7);
    ASSERT_EQ(g_mouseState.wheel, 120);
    // With no new sample, the keys and buttons keep their last state but lose their edges, and the
    // relative values drop to 0. Otherwise the 7 counts of motion and the 120 of wheel would be
    // applied twice.
    ASSERT_EQ(ReadInputState(keys_, pad_), 1);  // the timer has not ticked
    EXPECT_EQ(keys_.held, kKeyBitDown);
    EXPECT_EQ(keys_.pressed, 0u);
    EXPECT_EQ(keys_.released, 0u);
    EXPECT_EQ(g_mouseState.dx, 0);
    EXPECT_EQ(g_mouseState.wheel, 0);
    EXPECT_EQ(g_mouseState.buttons, kMouseBitLeft);
    EXPECT_EQ(g_mouseState.pressed, 0);
}

TEST_F(InputTest, EveryKeyHasItsBit) {
    struct Row {
        KeyCode code;
        uint32_t bit;
    };
    // Return and keypad Enter share bit 4, and F5 is read but has no bit. The 30 rows therefore
    // cover 28 different bits.
    const Row rows[] = {
        {kKeyUp, 1u << 0},        {kKeyDown, 1u << 1},      {kKeyLeft, 1u << 2},      {kKeyRight, 1u << 3},
        {kKeyReturn, 1u << 4},    {kKeyPadEnter, 1u << 4},  {kKeySpace, 1u << 5},     {kKeyLeftCtrl, 1u << 6},
        {kKeyRightCtrl, 1u << 7}, {kKeyTab, 1u << 8},       {kKeyEscape, 1u << 9},    {kKeyF1, 1u << 10},
        {kKeyF2, 1u << 11},       {kKeyF3, 1u << 12},       {kKeyF4, 1u << 13},       {kKeyLeftAlt, 1u << 14},
        {kKeyF6, 1u << 15},       {kKeyF7, 1u << 16},       {kKeyF8, 1u << 17},       {kKeyF9, 1u << 18},
        {kKeyF10, 1u << 19},      {kKeyF11, 1u << 20},      {kKeyF12, 1u << 21},      {kKeyPad0, 1u << 22},
        {kKeyPad1, 1u << 23},     {kKeyHome, 1u << 24},     {kKeyEnd, 1u << 25},      {kKeyPageUp, 1u << 26},
        {kKeyPageDown, 1u << 27}, {kKeyF5, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.code));
        KeyDown(r.code);
        // One frame down and one frame up per row, so each key starts from an empty record and a
        // wrong bit cannot come from the row before.
        Frame();
        EXPECT_EQ(keys_.held, r.bit);
        EXPECT_EQ(keys_.axisX, 0);
        KeyUp(r.code);
        Frame();
        EXPECT_EQ(keys_.held, 0u);
    }
    // Everything at once fills bits 0-27 and nothing above.
    for (const Row& r : rows) KeyDown(r.code);
    Frame();
    EXPECT_EQ(keys_.held, 0x0FFFFFFFu);
}

TEST_F(InputTest, DeactivationReleasesHeldKeysOnce) {
    KeyDown(kKeyLeftCtrl);
    Event(HostInputEvent::kMouseButtonDown, 1);
    Frame();
    ASSERT_EQ(keys_.held, kKeyBitLeftCtrl);
    ASSERT_EQ(g_mouseState.buttons, kMouseBitRight);
    ASSERT_EQ(g_mouseState.pressed, kMouseBitRight);

    // Ctrl and the right button are still down in the device here. The call turns what the records
    // hold into releases and empties them, which is why the second call below has nothing left to
    // release.
    ReleaseInputForInactiveFrame(keys_, pad_);
    EXPECT_EQ(keys_.held, 0u);
    EXPECT_EQ(keys_.pressed, 0u);
    EXPECT_EQ(keys_.released, kKeyBitLeftCtrl);
    EXPECT_EQ(g_mouseState.pressed, 0);
    EXPECT_EQ(g_mouseState.released, kMouseBitRight);
    EXPECT_EQ(g_mouseState.buttons, 0);

    // A second inactive frame reports nothing: no repeated release, no stale click.
    SampleInputDevices();
    ReleaseInputForInactiveFrame(keys_, pad_);
    EXPECT_EQ(keys_.released, 0u);
    EXPECT_EQ(g_mouseState.released, 0);
    EXPECT_EQ(g_mouseState.pressed, 0);

    // Back to active with the key still down: pressed again.
    Frame();
    // The record was emptied while the key stayed down, so the first active sample sees a change
    // from up to down and gives a new pressed edge.
    EXPECT_EQ(keys_.held, kKeyBitLeftCtrl);
    EXPECT_EQ(keys_.pressed, kKeyBitLeftCtrl);
}

TEST_F(InputTest, FlushDropsWhatWasSampled) {
    KeyDown(kKeyTab);
    KeyUp(kKeyTab);
    Event(HostInputEvent::kMouseMotion, 0, 30, 40);
    SampleInputDevices();
    // The flush throws away the buffered tap and the 30, 40 motion. The sample after it reads the
    // key as up and no new motion, so neither may come back in the next read.
    ASSERT_EQ(FlushInputState(), 1);
    SampleInputDevices();
    ASSERT_EQ(ReadInputState(keys_, pad_), 1);
    EXPECT_EQ(keys_.held, 0u);
    EXPECT_EQ(g_mouseState.dx, 0);
    EXPECT_EQ(g_mouseState.dy, 0);
}

TEST_F(InputTest, MouseButtonsMovementAndWheel) {
    // Indexed by the event's button code: 0 left, 1 right, 2 middle, 3 and 4 the extra buttons.
    const uint16_t bits[5] = {kMouseBitLeft, kMouseBitRight, kMouseBitMiddle, kMouseBitX1, kMouseBitX2};
    for (int b = 0; b < 5; ++b) {
        SCOPED_TRACE(b);
        Event(HostInputEvent::kMouseButtonDown, b);
        Event(HostInputEvent::kMouseButtonUp, b);
        Frame();
        EXPECT_EQ(g_mouseState.buttons, bits[b]);
        EXPECT_EQ(g_mouseState.pressed, bits[b]);
        Frame();
        EXPECT_EQ(g_mouseState.buttons, 0);
        EXPECT_EQ(g_mouseState.released, bits[b]);
    }

    // Movement is summed over the samples of a frame; the wheel counts 120 a notch.
    Event(HostInputEvent::kMouseMotion, 0, 3, -4);
    // This sample splits the motion over two ticks of one frame: 3 + 5 gives 8 and -4 + 1 gives
    // -3. Two notches back give -2 * 120 = -240.
    SampleInputDevices();
    Event(HostInputEvent::kMouseMotion, 0, 5, 1);
    Event(HostInputEvent::kMouseWheel, 0, -2);
    Frame();
    EXPECT_EQ(g_mouseState.dx, 8);
    EXPECT_EQ(g_mouseState.dy, -3);
    EXPECT_EQ(g_mouseState.wheel, -240);
    Frame();
    EXPECT_EQ(g_mouseState.dx, 0);
    EXPECT_EQ(g_mouseState.wheel, 0);

    // The option silences the wheel alone; motion sent in the same frame still arrives.
    g_commandLine.OptionNoWheel = 1;
    Event(HostInputEvent::kMouseWheel, 0, 1);
    Event(HostInputEvent::kMouseMotion, 0, 2, 0);
    Frame();
    EXPECT_EQ(g_mouseState.wheel, 0);
    EXPECT_EQ(g_mouseState.dx, 2);
}

TEST_F(InputTest, SwappedButtonsPutThePhysicalRightButtonOnBitZero) {
    // The devices opened by SetUp are closed first, so that they are opened again with the swap
    // already set.
    ShutdownInputDevices();
    dev_.SetSwapButtons(true);
    ASSERT_EQ(Init(0), 1);
    Event(HostInputEvent::kMouseButtonDown, 1);
    Frame();
    EXPECT_EQ(g_mouseState.buttons, kMouseBitLeft);
    Event(HostInputEvent::kMouseButtonUp, 1);
    Event(HostInputEvent::kMouseButtonDown, 0);
    Frame();
    EXPECT_EQ(g_mouseState.buttons, kMouseBitRight);
}

TEST_F(InputTest, ALostDeviceIsReacquiredOrReadsAsZero) {
    KeyDown(kKeyEscape);
    // Acquiring still works here, so the same tick takes the keyboard back and reads the Escape
    // that is down; no frame is lost.
    dev_.SetDeviceLost(InputDeviceKind::kKeyboard, true);
    Frame();
    EXPECT_EQ(keys_.held, kKeyBitEsc);  // acquired again and read

    dev_.SetDeviceLost(InputDeviceKind::kKeyboard, true);
    // Now acquiring fails as well. The keyboard reads as all up, so a key that is physically down
    // is reported as released and does not stick.
    dev_.SetAcquireFails(InputDeviceKind::kKeyboard, true);
    Frame();
    EXPECT_EQ(keys_.held, 0u);
    EXPECT_EQ(keys_.released, kKeyBitEsc);

    // A mouse that comes back takes its reading as the new origin: no jump.
    Event(HostInputEvent::kMouseMotion, 0, 500, 500);
    // The 500, 500 motion happens around the loss and must not appear as a jump. The following 1,
    // 2 is then measured from the new origin.
    dev_.SetDeviceLost(InputDeviceKind::kMouse, true);
    Frame();
    EXPECT_EQ(g_mouseState.dx, 0);
    Event(HostInputEvent::kMouseMotion, 0, 1, 2);
    Frame();
    EXPECT_EQ(g_mouseState.dx, 1);
    EXPECT_EQ(g_mouseState.dy, 2);
}

TEST_F(InputTest, FocusLossLetsGoOfEverything) {
    KeyDown(kKeyF6);
    Event(HostInputEvent::kMouseButtonDown, 0);
    Frame();
    // No key-up or button-up event follows a focus loss in this test; the loss alone has to clear
    // both devices.
    Event(HostInputEvent::kFocusLost);
    Frame();
    EXPECT_EQ(keys_.held, 0u);
    EXPECT_EQ(g_mouseState.buttons, 0);
}

TEST_F(InputTest, NothingBeforeSetUp) {
    ShutdownInputDevices();
    EXPECT_EQ(ReadInputState(keys_, pad_), 0);
    EXPECT_EQ(FlushInputState(), 0);
    SampleInputDevices();  // harmless
    ShutdownInputDevices();  // twice is fine
}

TEST_F(InputTest, ForceFeedbackNeedsAPadThatRumbles) {
    ShutdownInputDevices();
    EXPECT_EQ(Init(3, true), 0);
    // A failed start leaves nothing readable, the same as before any start.
    EXPECT_EQ(ReadInputState(keys_, pad_), 0);
    // The second argument says whether the pad can rumble. An attached pad without rumble still
    // fails when force feedback is asked for.
    dev_.SetJoypadAttached(true, false);
    EXPECT_EQ(Init(3, true), 0);
    dev_.SetJoypadAttached(true, true);
    EXPECT_EQ(Init(3, true), 1);
    // Without force feedback no pad is no failure.
    dev_.SetJoypadAttached(false);
    EXPECT_EQ(Init(1, false), 1);
}

// The dead zone ends at 19660, about 60 percent of 32767, and the rest is stretched to 1000. For
// 26214 that is (26214 - 19660) * 1000 / 13107 = 500, while 19661 still rounds down to 0. Values
// past the range, such as -32768 and 40000, stop at 1000 either way.
TEST(PadAxisTest, DeadZoneAndScale) {
    const struct {
        int32_t raw, scaled;
    } rows[] = {
        {0, 0}, {19660, 0}, {-19660, 0}, {19661, 0}, {32767, 1000}, {-32768, -1000}, {-32767, -1000},
        {26214, 500}, {-26214, -500}, {40000, 1000},
    };
    for (const auto& r : rows) EXPECT_EQ(ScalePadAxis(r.raw), r.scaled) << r.raw;
}

// Angles are in hundredths of a degree, clockwise from up, so up and right together give 4500. Up
// is 0, which is why centred needs a value of its own. Opposite directions pressed together count
// as centred.
TEST(PadAxisTest, HatMasks) {
    const struct {
        int32_t mask;
        uint32_t pov;
    } rows[] = {
        {0, kPovCentred},
        {kHatUp, 0},
        {kHatUp | kHatRight, 4500},
        {kHatRight, 9000},
        {kHatDown | kHatRight, 13500},
        {kHatDown, 18000},
        {kHatDown | kHatLeft, 22500},
        {kHatLeft, 27000},
        {kHatUp | kHatLeft, 31500},
        {kHatUp | kHatDown, kPovCentred},
    };
    for (const auto& r : rows) EXPECT_EQ(HatMaskToPov(r.mask), r.pov) << r.mask;
}

class PadTest : public InputTest {
protected:
    // Nothing is opened here, because a pad must be attached, and sometimes its stick already
    // pushed, before the devices start. Each test opens them itself; the inherited TearDown still
    // closes them.
    void SetUp() override {}
    int OpenPad(int joyPad) {
        dev_.SetJoypadAttached(true);
        return Init(joyPad);
    }
    void Axis(PadAxis axis, int value) { Event(HostInputEvent::kPadAxis, axis, value); }
    void Hat(int mask) { Event(HostInputEvent::kPadHat, mask); }
    void Button(int b, bool down) {
        Event(down ? HostInputEvent::kPadButtonDown : HostInputEvent::kPadButtonUp, b);
    }
};

TEST_F(PadTest, HatDirections) {
    ASSERT_EQ(OpenPad(2), 1);
    const struct {
        int mask;
        uint32_t bits;
    } rows[] = {
        {0, 0},
        {kHatUp, kPadBitUp},
        {kHatUp | kHatRight, kPadBitUp | kPadBitRight},
        {kHatRight, kPadBitRight},
        {kHatDown | kHatRight, kPadBitDown | kPadBitRight},
        {kHatDown, kPadBitDown},
        {kHatDown | kHatLeft, kPadBitDown | kPadBitLeft},
        {kHatLeft, kPadBitLeft},
        {kHatUp | kHatLeft, kPadBitUp | kPadBitLeft},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mask);
        Hat(r.mask);
        Frame();
        EXPECT_EQ(pad_.held, r.bits);
    }
}

TEST_F(PadTest, StickDirectionsAndRightStickAxes) {
    ASSERT_EQ(OpenPad(2), 1);
    // The left stick becomes direction bits, with positive Y meaning down. The right stick becomes
    // scaled axis values instead: 26214 gives 500 and -32767 gives -1000.
    Axis(kPadAxisX, -32768);
    Axis(kPadAxisY, 32767);
    Axis(kPadAxisRx, 26214);
    Axis(kPadAxisRy, -32767);
    Frame();
    EXPECT_EQ(pad_.held, kPadBitLeft | kPadBitDown);
    EXPECT_EQ(pad_.axisX, 500);
    EXPECT_EQ(pad_.axisY, -1000);
    // Inside the dead zone the stick is at rest.
    Axis(kPadAxisX, -15000);
    Axis(kPadAxisY, 15000);
    Frame();
    EXPECT_EQ(pad_.held, 0u);
    EXPECT_EQ(pad_.released, kPadBitLeft | kPadBitDown);
}

TEST_F(PadTest, ButtonBitsPerJoyPadChoice) {
    struct Row {
        int joyPad;
        int button;       // -1: none
        int triggerLeft;  // raw trigger values
        int triggerRight;
        uint32_t bits;
    };
    // With choice 2, buttons 10 and 11 give bits 12 and 13 and the triggers give nothing. With
    // choice 1 those two bits come from the triggers, which share one Z axis: left alone pushes it
    // above 0, right alone below, and both fully pressed cancel out, so neither bit is set.
    const Row rows[] = {
        {2, 0, 0, 0, 1u << 4},   {2, 7, 0, 0, 1u << 11},  {2, 8, 0, 0, 1u << 14},  {2, 9, 0, 0, 1u << 15},
        {2, 10, 0, 0, 1u << 12}, {2, 11, 0, 0, 1u << 13}, {2, 12, 0, 0, 0},
        {2, -1, 32767, 0, 0},    {2, -1, 0, 32767, 0},
        {1, 10, 0, 0, 0},        {1, 11, 0, 0, 0},        {1, 3, 0, 0, 1u << 7},
        {1, -1, 32767, 0, 1u << 12},  // Z above 0
        {1, -1, 0, 32767, 1u << 13},  // Z below 0
        {1, -1, 32767, 32767, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "JoyPad " << r.joyPad << " button " << r.button << " triggers "
                                        << r.triggerLeft << "/" << r.triggerRight);
        // Reopened for each row, so that the row's own choice is in force when the devices start.
        ShutdownInputDevices();
        ASSERT_EQ(OpenPad(r.joyPad), 1);
        if (r.button >= 0) Button(r.button, true);
        Axis(kPadAxisTriggerLeft, r.triggerLeft);
        Axis(kPadAxisTriggerRight, r.triggerRight);
        Frame();
        EXPECT_EQ(pad_.held, r.bits);
        // The fake outlives the reopening, so a button left down would leak into the next row. The
        // triggers need no such step, since each row sets both.
        if (r.button >= 0) Button(r.button, false);
    }
}

TEST_F(PadTest, JoyPadZeroHidesAnAttachedPad) {
    // An attached but hidden pad is no failure; opening still returns 1.
    ASSERT_EQ(OpenPad(0), 1);
    Hat(kHatUp);
    Button(0, true);
    Axis(kPadAxisRx, 32767);
    Frame();
    EXPECT_EQ(pad_.held, 0u);
    EXPECT_EQ(pad_.pressed, 0u);
    EXPECT_EQ(pad_.axisX, 0);
}

TEST_F(PadTest, TwoSamplesInOneFrameGiveBothDirections) {
    ASSERT_EQ(OpenPad(2), 1);
    // Right, then left: both seen, neither turned into garbage.
    Axis(kPadAxisX, 32767);
    Axis(kPadAxisRx, 32767);
    // Each sample has to be turned into directions before the samples are combined. ORing the raw
    // X values 32767 and -32767 would give -1, a stick at rest, and both directions would be lost.
    SampleInputDevices();
    Axis(kPadAxisX, -32767);
    Axis(kPadAxisRx, 26214);
    Frame();
    EXPECT_EQ(pad_.held, kPadBitLeft | kPadBitRight);
    EXPECT_EQ(pad_.axisX, 500);  // the last sample's

    // Hat right, then down.
    Axis(kPadAxisX, 0);
    Hat(kHatRight);
    // The hat has the same need: ORing the angles 9000 and 18000 would give 26488, which is none
    // of the eight hat directions.
    SampleInputDevices();
    Hat(kHatDown);
    Frame();
    EXPECT_EQ(pad_.held, kPadBitRight | kPadBitDown);

    // Hat up, then centred: the short up is kept.
    Hat(0);
    Frame();
    Hat(kHatUp);
    SampleInputDevices();
    Hat(0);
    // The centred hat is the later sample, but it must not wipe out the up seen by the earlier
    // one.
    SampleInputDevices();
    ASSERT_EQ(ReadInputState(keys_, pad_), 1);
    EXPECT_EQ(pad_.held, kPadBitUp);
}

TEST_F(PadTest, AHatTapBetweenSamplesIsKept) {
    ASSERT_EQ(OpenPad(2), 1);
    Hat(kHatLeft);
    Hat(0);
    Button(5, true);
    Button(5, false);
    Frame();
    // Button 5 lands on bit 9, four above its number. Both taps ended before the sample, and like
    // keys they are still held for one frame.
    EXPECT_EQ(pad_.held, kPadBitLeft | (1u << 9));
    Frame();
    EXPECT_EQ(pad_.held, 0u);
}

TEST_F(PadTest, XRestingNegativeAtStartHidesLeftAndRightUntilItReadsZero) {
    dev_.SetJoypadAttached(true);
    // Sent before Init, so the stick is already pushed when the devices start. -25000 is beyond
    // the dead zone of 19660 and would otherwise count as left.
    Event(HostInputEvent::kPadAxis, kPadAxisX, -25000);
    ASSERT_EQ(Init(2), 1);
    Frame();
    EXPECT_EQ(pad_.held, 0u);
    Hat(kHatLeft);  // the hat's left and right are hidden too
    Frame();
    EXPECT_EQ(pad_.held, 0u);
    Hat(kHatUp);
    Frame();
    EXPECT_EQ(pad_.held, kPadBitUp);
    Hat(0);
    Axis(kPadAxisX, 0);
    // This frame samples X at 0, which ends the hiding. The same -25000 afterwards is a real left.
    Frame();
    EXPECT_EQ(pad_.held, 0u);
    Axis(kPadAxisX, -25000);
    Frame();
    EXPECT_EQ(pad_.held, kPadBitLeft);
}

TEST_F(PadTest, XReadingZeroClearsTheStartFlagOnlyFromThatSampleOn) {
    dev_.SetJoypadAttached(true);
    Event(HostInputEvent::kPadAxis, kPadAxisX, -25000);
    ASSERT_EQ(Init(2), 1);
    Frame();
    // Resting left, then 0, within one frame: the resting left stays hidden.
    SampleInputDevices();
    Axis(kPadAxisX, 0);
    Frame();
    EXPECT_EQ(pad_.held, 0u);
    EXPECT_EQ(pad_.pressed, 0u);
    Axis(kPadAxisX, -25000);
    Frame();
    EXPECT_EQ(pad_.held, kPadBitLeft);

    // Once X has read 0, the same frame's later sides count.
    ShutdownInputDevices();
    Event(HostInputEvent::kPadAxis, kPadAxisX, -25000);
    ASSERT_EQ(Init(2), 1);
    Axis(kPadAxisX, 0);
    // Here the 0 is sampled first, so the hiding is over before the second sample reads 25000, and
    // right counts within the same frame.
    SampleInputDevices();
    Axis(kPadAxisX, 25000);
    Frame();
    EXPECT_EQ(pad_.held, kPadBitRight);
}

TEST_F(PadTest, APadThatCannotBeReadHoldsNothing) {
    ASSERT_EQ(OpenPad(2), 1);
    Hat(kHatRight);
    Frame();
    ASSERT_EQ(pad_.held, kPadBitRight);
    // No centring event comes with the removal, so the hat's right must end because the pad can no
    // longer be read.
    Event(HostInputEvent::kPadRemoved);
    Frame();
    EXPECT_EQ(pad_.held, 0u);
    EXPECT_EQ(pad_.released, kPadBitRight);
}

// The real timer thread, started and stopped; no timing is asserted, only
// that its ticks reach the buffers.
TEST_F(InputTest, TheTimerThreadSamples) {
    StartInputSampling();
    KeyDown(kKeyHome);
    // The ten seconds only keep a dead timer from hanging the test; the loop ends as soon as the
    // key is seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Frame is not used here: it would sample by itself, and the test would pass even if the
        // timer never ticked.
        ASSERT_EQ(ReadInputState(keys_, pad_), 1);
        seen = (keys_.held & kKeyBitHome) != 0;
    }
    EXPECT_TRUE(seen);
    StartInputSampling();  // already running: no second thread
    // Shut down while the timer is running, after which reads must report 0, as with devices never
    // opened.
    ShutdownInputDevices();
    EXPECT_EQ(ReadInputState(keys_, pad_), 0);
}

}  // namespace
}  // namespace hs
