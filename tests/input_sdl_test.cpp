// The program's own path under SDL's dummy drivers: events put on SDL's queue
// go through the window's pump into the devices, the sampler and the
// records the routing reads; text events reach the IME field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "host/ime.h"
#include "host/tools/sdl_testing.h"
#include "host/input.h"
#include "host/window.h"
#include "platform/command_line.h"
#include "platform/ime.h"
#include "platform/input.h"
#include "platform/settings.h"

namespace hs {
namespace {

class InputSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SdlWindowSystem().InitVideo(), VideoStart::kUp) << "SDL video cannot start under the dummy driver";
        g_settings.values[kJoyPad] = 1;
        SetInputDevices(nullptr);
        ASSERT_NE(InitInputDevices(false), 0);
        g_mouseState = MouseState{};
    }
    void TearDown() override {
        ShutdownInputDevices();
        SdlWindowSystem().QuitVideo();
        g_settings.values[kJoyPad] = 0;
    }

    static void Pump() {
        WindowMessage m;
        while (SdlWindowSystem().PollMessage(m)) {
        }
    }

    void Frame() {
        Pump();
        SampleInputDevices();
        ASSERT_EQ(ReadInputState(keys_, pad_), 1);
    }

    ButtonState keys_, pad_;
};

TEST_F(InputSdlTest, KeysReachTheButtonState) {
    ASSERT_TRUE(HostPushKeyEvent(kKeyReturn, true));
    ASSERT_TRUE(HostPushKeyEvent(kKeyReturn, false));
    ASSERT_TRUE(HostPushKeyEvent(kKeyRightCtrl, true));
    Frame();
    EXPECT_EQ(keys_.held, kKeyBitReturn | kKeyBitRightCtrl);
    EXPECT_EQ(keys_.pressed, kKeyBitReturn | kKeyBitRightCtrl);
    ASSERT_TRUE(HostPushKeyEvent(kKeyRightCtrl, false));
    Frame();
    EXPECT_EQ(keys_.held, 0u);
    EXPECT_EQ(keys_.released, kKeyBitReturn | kKeyBitRightCtrl);
    // No pad is attached here: its record stays zero.
    EXPECT_EQ(pad_.held, 0u);
}

TEST_F(InputSdlTest, EveryMappedKeyGoesThroughSdl) {
    const KeyCode codes[] = {kKeyUp,     kKeyDown,  kKeyLeft,     kKeyRight,    kKeyReturn, kKeySpace,
                             kKeyLeftCtrl, kKeyRightCtrl, kKeyTab,  kKeyEscape,   kKeyF1,     kKeyF2,
                             kKeyF3,     kKeyF4,    kKeyLeftAlt,  kKeyF6,       kKeyF7,     kKeyF8,
                             kKeyF9,     kKeyF10,   kKeyF11,      kKeyF12,      kKeyPad0,   kKeyPad1,
                             kKeyHome,   kKeyEnd,   kKeyPageUp,   kKeyPageDown};
    for (KeyCode c : codes) ASSERT_TRUE(HostPushKeyEvent(c, true));
    Frame();
    EXPECT_EQ(keys_.held, 0x0FFFFFFFu);
    for (KeyCode c : codes) ASSERT_TRUE(HostPushKeyEvent(c, false));
    ASSERT_TRUE(HostPushKeyEvent(kKeyPadEnter, true));
    ASSERT_TRUE(HostPushKeyEvent(kKeyF5, true));
    Frame();
    EXPECT_EQ(keys_.held, kKeyBitReturn);
}

TEST_F(InputSdlTest, MouseReachesTheMouseState) {
    ASSERT_TRUE(HostPushMouseMotionEvent(4, -2));
    ASSERT_TRUE(HostPushMouseMotionEvent(6, 1));
    ASSERT_TRUE(HostPushMouseButtonEvent(2, true));
    ASSERT_TRUE(HostPushMouseButtonEvent(2, false));
    ASSERT_TRUE(HostPushMouseButtonEvent(4, true));
    ASSERT_TRUE(HostPushMouseWheelEvent(1, false));
    ASSERT_TRUE(HostPushMouseWheelEvent(3, true));
    Frame();
    EXPECT_EQ(g_mouseState.dx, 10);
    EXPECT_EQ(g_mouseState.dy, -1);
    EXPECT_EQ(g_mouseState.wheel, 120 - 360);
    EXPECT_EQ(g_mouseState.buttons, kMouseBitMiddle | kMouseBitX2);
    EXPECT_EQ(g_mouseState.pressed, kMouseBitMiddle | kMouseBitX2);
    ASSERT_TRUE(HostPushMouseButtonEvent(4, false));
    Frame();
    EXPECT_EQ(g_mouseState.buttons, 0);
    EXPECT_EQ(g_mouseState.released, kMouseBitMiddle | kMouseBitX2);
}

// Hover reads the pointer through the window. The dummy desktop's own
// pointer never moves, like the X11 desktop's after a warp by another
// program: only the window's events tell where the pointer went.
TEST_F(InputSdlTest, ThePointerIsWhereTheWindowsOwnEventsPutIt) {
    std::unique_ptr<HostWindow> window = SdlWindowSystem().CreateWindow("hs", 0, 0, 800, 600, false, false, 0);
    ASSERT_TRUE(window);
    auto at = [&] {
        int x = -9, y = -9;
        window->GetMouseClientPosition(x, y);
        return std::pair{x, y};
    };
    ASSERT_TRUE(HostPushMousePointerEvent(window->native(), 640, 250));
    Pump();
    EXPECT_EQ(at(), std::pair(640, 250));
    // A click carries its own place.
    ASSERT_TRUE(HostPushMouseButtonAtEvent(window->native(), 0, true, 120, 480));
    Pump();
    EXPECT_EQ(at(), std::pair(120, 480));
    // Another window's pointer is not ours.
    void* other = CreateHostTestWindow(100, 100);
    ASSERT_TRUE(HostPushMousePointerEvent(other, 10, 10));
    Pump();
    DestroyHostTestWindow(other);
    EXPECT_EQ(at(), std::pair(120, 480));
    // Out by the right edge: SDL keeps the last point inside, the desktop
    // still says inside; the pointer reads as just past that edge.
    ASSERT_TRUE(HostPushMousePointerEvent(window->native(), 799, 300));
    ASSERT_TRUE(HostPushMouseCrossingEvent(window->native(), false));
    Pump();
    EXPECT_EQ(at(), std::pair(800, 300));
    // Back in, followed again.
    ASSERT_TRUE(HostPushMouseCrossingEvent(window->native(), true));
    ASSERT_TRUE(HostPushMousePointerEvent(window->native(), 400, 253));
    Pump();
    EXPECT_EQ(at(), std::pair(400, 253));
    // Where the program puts it, at once.
    window->WarpMouse(30, 40);
    EXPECT_EQ(at(), std::pair(30, 40));
}

TEST_F(InputSdlTest, TheImeFieldFollowsTextEventsUntilDetached) {
    ImeTextField* field = CreateImeTextField(nullptr);
    ASSERT_EQ(g_imeTextField, field);
    HostSetTextInput(true);
    ASSERT_TRUE(HostPushTextEditingEvent("\xE3\x81\x82", 1, 0));  // あ
    Pump();
    EXPECT_EQ(field->composing, 1);
    EXPECT_EQ(std::string(field->composition), "\x82\xA0");
    EXPECT_EQ(field->compCursor, 2);
    ASSERT_TRUE(HostPushTextInputEvent("\xE6\xBC\xA2"));  // 漢
    Pump();
    EXPECT_EQ(field->composing, 0);
    EXPECT_EQ(std::string(field->result), "\x8A\xBF");
    DeactivateImeField(*field);
    EXPECT_EQ(field->savedContext, 1);
    EXPECT_FALSE(ReadHostImeStatus().open);
    EXPECT_FALSE(ImeFieldActive());
    FreeImeTextField(field);
    EXPECT_EQ(g_imeTextField, nullptr);
    EXPECT_TRUE(ReadHostImeStatus().open);  // given back at the final close
}

}  // namespace
}  // namespace hs
