// What this frame's keys, pad and mouse mean, read once from the raw device
// records before any router runs. Every router and screen asks this record
// ("decide was pressed"), never the key and pad bits, so that each action
// has its keys and pad buttons written in one place.
#pragma once

#include "platform/input.h"

#include <cstdint>

namespace hs {

// Arrows and pad directions by index.
enum ArrowIndex : int { kArrowUp = 0, kArrowDown = 1, kArrowLeft = 2, kArrowRight = 3 };

struct InputActions {
    // The arrow key or the pad's direction went down this frame.
    bool arrowPressed[4] = {};
    // The arrow key or the pad's direction is held with its latch free: the
    // move happens on the press and again each time the latch expires, so
    // that a held arrow repeats.
    bool arrowLatched[4] = {};
    // The same for the keyboard's arrow alone.
    bool keyArrowLatched[4] = {};

    bool decide = false;        // Return, keypad Enter, pad button 0
    bool cancel = false;        // Space, pad button 1
    bool screenCancel = false;  // a screen's cancel: Space, pad button 1 or 3
    bool minimise = false;      // Esc
    bool aspect = false;        // F10, pad button 8

    // Skipping: either Ctrl key or pad button 11.
    bool skipHeld = false;
    bool skipPressed = false;
    bool skipReleased = false;
    bool skipToggle = false;  // F7, pad button 9

    // The game's keys while a message waits.
    bool hide = false;          // Space, F4, pad button 1
    bool menuHide = false;      // Tab, pad button 9
    bool openConfig = false;    // F1, pad button 3
    bool openSave = false;      // F2, pad button 4
    bool openLoad = false;      // F3, pad button 5
    bool openShortcut = false;  // F12
    bool openBacklog = false;   // Page Up, pad button 10
    bool autoToggle = false;    // F6, pad button 2
    bool quickSave = false;     // F8, pad button 7
    bool quickLoad = false;     // F9, pad button 6

    // The shortcut menu's own keys, keyboard only.
    bool configKey = false;  // F1
    bool saveKey = false;    // F2
    bool loadKey = false;    // F3
    // Pad buttons pressed that one router gives a meaning of its own (the
    // image map's decisions, the shortcut menu's load and configuration).
    bool padButton4 = false;
    bool padButton5 = false;
    bool padButton10 = false;
    bool padButton11 = false;

    // Page keys.
    bool pageUp = false;           // Page Up pressed
    bool pageDown = false;         // Page Down pressed
    bool padPageUp = false;        // pad button 10 held with its latch free
    bool padPageDown = false;      // pad button 11 held with its latch free
    bool padPreviousPage = false;  // pad button 4 held with its latch free
    bool padNextPage = false;      // pad button 5 held with its latch free
    bool home = false;
    bool end = false;
    bool nextVoice = false;  // Tab, pad button 5

    // The right stick, -1000..1000 on each axis.
    int32_t stickX = 0;
    int32_t stickY = 0;

    // The mouse.
    int32_t wheel = 0;  // 120 per notch, away from the user positive
    bool leftHeld = false;
    bool leftPressed = false;
    bool leftReleased = false;
    bool rightPressed = false;
    bool otherButtonPressed = false;  // the middle button or X1

    // The device in use: anything pressed on the keyboard or the pad, or the
    // mouse moved more than two pixels (or its wheel turned) or pressed.
    bool keyOrPadPressed = false;
    bool mouseUsed = false;

    // The latch slots (keyboard arrows 0-3, pad directions and buttons
    // 8-15) whose key went down or up this frame, one bit per slot.
    uint16_t latchPressed = 0;
    uint16_t latchReleased = 0;
};

// The pad's bit n in ButtonState (0-3 the directions, 4-11 buttons 0-7, 12
// and 13 buttons 10 and 11, 14 and 15 buttons 8 and 9).
inline constexpr uint32_t PadBit(int n) { return 1u << n; }

// This frame's actions from the device records and the button latches as the
// last frame left them.
InputActions ReadInputActions(const ButtonState& keys, const ButtonState& pad, const MouseState& mouse = {});

}  // namespace hs
