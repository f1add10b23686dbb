// Host device state behind the input sampler. SDL events on the main thread
// update it; the sampler thread reads it. A key or button that went down
// since the last read counts as down in that read, so a tap shorter than one
// sample is never lost. No SDL type appears here: tests feed HostInputEvent
// records directly.
#pragma once

#include <cstdint>
#include <mutex>

namespace hs {

// Key codes of the sampled keyboard: PC set-1 scan codes (0xE0-prefixed keys
// with bit 7 set), the layout of the sampler's 256 key bytes.
enum KeyCode : uint8_t {
    kKeyEscape = 0x01,
    kKeyTab = 0x0F,
    kKeyReturn = 0x1C,
    kKeyLeftCtrl = 0x1D,
    kKeyLeftAlt = 0x38,
    kKeySpace = 0x39,
    kKeyF1 = 0x3B,
    kKeyF2 = 0x3C,
    kKeyF3 = 0x3D,
    kKeyF4 = 0x3E,
    kKeyF5 = 0x3F,
    kKeyF6 = 0x40,
    kKeyF7 = 0x41,
    kKeyF8 = 0x42,
    kKeyF9 = 0x43,
    kKeyF10 = 0x44,
    kKeyPad1 = 0x4F,
    kKeyPad0 = 0x52,
    kKeyF11 = 0x57,
    kKeyF12 = 0x58,
    kKeyPadEnter = 0x9C,
    kKeyRightCtrl = 0x9D,
    kKeyHome = 0xC7,
    kKeyUp = 0xC8,
    kKeyPageUp = 0xC9,
    kKeyLeft = 0xCB,
    kKeyRight = 0xCD,
    kKeyEnd = 0xCF,
    kKeyDown = 0xD0,
    kKeyPageDown = 0xD1,
};

// One mouse reading: absolute counters (movement and wheel travel summed
// since the devices opened) and a byte per button, bit 7 = down.
struct MouseSample {
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheel = 0;
    uint8_t buttons[8] = {};
};

inline constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

// One joypad reading: axes in -1000..1000 after the dead zone, the hat in
// hundredths of a degree clockwise from up (kPovCentred when centred), a
// byte per button, bit 7 = down.
struct JoypadSample {
    int32_t x = 0, y = 0, z = 0, rx = 0, ry = 0;
    uint32_t pov = kPovCentred;
    uint8_t buttons[16] = {};
};

enum class InputDeviceKind { kKeyboard, kMouse, kJoypad };

// What the sampler reads. A failed read is retried after Acquire; a device
// that cannot be acquired reads as all zero.
class InputDevices {
public:
    virtual ~InputDevices() = default;
    // 1 ready, -1 ready but the mouse was not acquired, 0 failed.
    // forceFeedback: only a joypad that can rumble will do, and none is a failure.
    virtual int Open(bool forceFeedback) = 0;
    virtual void Close() = 0;
    virtual bool HasJoypad() = 0;
    virtual bool SwapButtons() = 0;
    virtual bool Acquire(InputDeviceKind kind) = 0;
    virtual bool ReadKeyboard(uint8_t keys[256]) = 0;
    virtual bool ReadMouse(MouseSample& out) = 0;
    virtual bool ReadJoypad(JoypadSample& out) = 0;
};

// A device change in host terms.
struct HostInputEvent {
    enum Kind {
        kKeyDown,        // code: KeyCode
        kKeyUp,
        kMouseMotion,    // a, b: relative x, y
        kMouseButtonDown,  // code: 0 left, 1 right, 2 middle, 3 X1, 4 X2
        kMouseButtonUp,
        kMouseWheel,     // a: notches, away from the user positive
        kPadAxis,        // code: PadAxis; a: raw value -32768..32767
        kPadButtonDown,  // code: button 0..15
        kPadButtonUp,
        kPadHat,         // code: HatMask bits
        kPadRemoved,
        kFocusLost,      // every key and button goes up
    };
    Kind kind = kKeyDown;
    int32_t code = 0;
    int32_t a = 0;
    int32_t b = 0;
};

// Raw joypad axes as the host reports them. kTriggerLeft/Right (0..32767)
// make up Z: left trigger minus right trigger.
enum PadAxis : int32_t {
    kPadAxisX, kPadAxisY, kPadAxisZ, kPadAxisRx, kPadAxisRy,
    kPadAxisTriggerLeft, kPadAxisTriggerRight, kPadAxisCount
};
enum HatMask : int32_t { kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8 };

// Raw axis value (-32768..32767) to -1000..1000 with the dead zone of 60 % of
// the half range; the live zone is rescaled to the full range.
int32_t ScalePadAxis(int32_t raw);
// Hat mask to hundredths of a degree (kPovCentred for none).
uint32_t HatMaskToPov(int32_t mask);

// Device state fed by HostInputEvent. Thread safe: events arrive on the main
// thread, reads come from the sampler thread.
class HostInputState : public InputDevices {
public:
    void Apply(const HostInputEvent& event);

    int Open(bool forceFeedback) override;
    void Close() override;
    bool HasJoypad() override;
    bool SwapButtons() override;
    bool Acquire(InputDeviceKind kind) override;
    bool ReadKeyboard(uint8_t keys[256]) override;
    bool ReadMouse(MouseSample& out) override;
    bool ReadJoypad(JoypadSample& out) override;

protected:
    // Host devices found at Open (the SDL side overrides these).
    virtual bool OpenJoypad(bool forceFeedback);
    virtual void CloseJoypad();
    void ResetLocked();

    std::mutex mutex_;
    bool keyDown_[256] = {};
    bool keyLatched_[256] = {};
    int32_t mouseX_ = 0, mouseY_ = 0, mouseWheel_ = 0;
    bool mouseDown_[8] = {};
    bool mouseLatched_[8] = {};
    bool padAttached_ = false;   // a device stands behind the pad
    bool padCanRumble_ = false;
    bool padOpen_ = false;       // chosen at Open
    int32_t padAxis_[kPadAxisCount] = {};
    bool padDown_[16] = {};
    bool padLatched_[16] = {};
    int32_t hatDown_ = 0;
    int32_t hatLatched_ = 0;
    bool swapButtons_ = false;
    bool lost_[3] = {};          // reads fail until Acquire (a lost device)
    bool acquireFails_[3] = {};
};

// The program's devices: HostInputState fed from SDL, with the game
// controller (raw joystick as a fallback) found at Open, rumble checked for
// force feedback. Open registers the event listener with the window's pump.
InputDevices& HostInputDevices();

// The SDL scancode standing for a key code (0 for none); host code only.
int SdlScancodeOf(KeyCode code);

}  // namespace hs
