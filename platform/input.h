// Keyboard, mouse and joypad. A 15 ms timer thread samples the host devices
// into the current one of two buffers; once a frame the main loop takes the
// buffer and decodes it into the records the input routing reads. A key or
// button down in any sample since the last frame counts as held; mouse
// movement is summed.
#pragma once

#include <cstdint>

namespace hs {

class InputDevices;

struct ButtonState {
    int32_t axisX = 0;    // joypad: right stick X, -1000..1000; keyboard: 0
    int32_t axisY = 0;    // joypad: right stick Y, -1000..1000; keyboard: 0
    uint32_t held = 0;
    uint32_t pressed = 0;   // held & ~previous held
    uint32_t released = 0;  // previous held & ~held
};

struct MouseState {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t wheel = 0;      // 120 per notch, away from the user positive; 0 under /w
    uint16_t buttons = 0;   // bit 0 left, 1 right, 2 middle, 3 X1, 4 X2
    uint16_t pressed = 0;
    uint16_t released = 0;
};

// Keyboard bits of ButtonState::held.
enum KeyBit : uint32_t {
    kKeyBitUp = 1u << 0,
    kKeyBitDown = 1u << 1,
    kKeyBitLeft = 1u << 2,
    kKeyBitRight = 1u << 3,
    kKeyBitReturn = 1u << 4,  // also the keypad's Enter
    kKeyBitSpace = 1u << 5,
    kKeyBitLeftCtrl = 1u << 6,
    kKeyBitRightCtrl = 1u << 7,
    kKeyBitTab = 1u << 8,
    kKeyBitEsc = 1u << 9,
    kKeyBitF1 = 1u << 10,
    kKeyBitF2 = 1u << 11,
    kKeyBitF3 = 1u << 12,
    kKeyBitF4 = 1u << 13,
    kKeyBitLeftAlt = 1u << 14,
    kKeyBitF6 = 1u << 15,
    kKeyBitF7 = 1u << 16,
    kKeyBitF8 = 1u << 17,
    kKeyBitF9 = 1u << 18,
    kKeyBitF10 = 1u << 19,
    kKeyBitF11 = 1u << 20,
    kKeyBitF12 = 1u << 21,
    kKeyBitPad0 = 1u << 22,   // keypad 0
    kKeyBitPad1 = 1u << 23,   // keypad 1
    kKeyBitHome = 1u << 24,
    kKeyBitEnd = 1u << 25,
    kKeyBitPageUp = 1u << 26,
    kKeyBitPageDown = 1u << 27,
};

// Joypad bits of ButtonState::held: 0-3 directions, 4-11 buttons 0-7,
// 12/13 buttons 10/11 (with JoyPad 1: Z above 0 / Z below 0), 14/15 buttons 8/9.
enum PadBit : uint32_t {
    kPadBitUp = 1u << 0,
    kPadBitDown = 1u << 1,
    kPadBitLeft = 1u << 2,
    kPadBitRight = 1u << 3,
};

// Mouse bits of MouseState::buttons.
enum MouseBit : uint16_t {
    kMouseBitLeft = 1u << 0,
    kMouseBitRight = 1u << 1,
    kMouseBitMiddle = 1u << 2,
    kMouseBitX1 = 1u << 3,
    kMouseBitX2 = 1u << 4,
};

// The one mouse record of the program, filled by ReadInputState.
extern MouseState g_mouseState;

// The devices the sampler reads; the host's SDL-backed devices unless a test
// installs its own (before InitInputDevices; nullptr restores the host's).
void SetInputDevices(InputDevices* devices);

// Start-up (InitDevices): 1 ready, -1 ready but the mouse was not acquired,
// 0 failed (everything released; the program ends with text 9).
// forceFeedback: the JoyPad display setting is 3.
int InitInputDevices(bool forceFeedback);
// Just before the frame loop: empties the buffers and starts the timer thread.
void StartInputSampling();
// Stops the timer thread (the devices stay open); a caller that samples by
// itself, frame by frame, stops it.
void StopInputSampling();
// One timer tick (the timer thread calls it; tests call it by hand).
void SampleInputDevices();
// Active frames: decodes the samples since the last take into keys, pad and
// g_mouseState. 1, or 0 when input was never set up.
int ReadInputState(ButtonState& keys, ButtonState& pad);
// Inactive frames: empties both buffers. 1, or 0 when input was never set up.
int FlushInputState();
// After the loop, and on the failure path of InitInputDevices. Safe to call
// more than once.
void ShutdownInputDevices();

// The inactive frame's input step: each ButtonState reports what it held as
// released once, the mouse's movement and edges are cleared (its held
// buttons reported released), then the buffers are flushed.
void ReleaseInputForInactiveFrame(ButtonState& keys, ButtonState& pad);

}  // namespace hs
