/*
 * Turns one frame's raw key, pad and mouse words into named actions. Presses and releases come
 * from the edge words, while repeating inputs need the held word and a free latch slot in
 * g_frameTick. The latches are only read here, so the result depends on their state at the time of
 * the call. Edges that concern them are returned as slot masks in latchPressed and latchReleased.
 */
#include "state/input_actions.h"

#include "state/frame_tick.h"

#include <cstdlib>

namespace hs {

namespace {

// The pad bits behind latch slots 8-15: the directions, then buttons 4, 5,
// 10 and 11. Slots 0-3 are the keyboard's arrows.
constexpr int kLatchedPadBits[8] = {0, 1, 2, 3, 8, 9, 12, 13};
constexpr int kPadLatchFirst = 8;

constexpr uint32_t kKeyBitsCtrl = kKeyBitLeftCtrl | kKeyBitRightCtrl;

// Pad bits by the button they carry.
constexpr uint32_t kPadButton0 = PadBit(4);
constexpr uint32_t kPadButton1 = PadBit(5);
constexpr uint32_t kPadButton2 = PadBit(6);
constexpr uint32_t kPadButton3 = PadBit(7);
constexpr uint32_t kPadButton4 = PadBit(8);
constexpr uint32_t kPadButton5 = PadBit(9);
constexpr uint32_t kPadButton6 = PadBit(10);
constexpr uint32_t kPadButton7 = PadBit(11);
// From here on the button number is no longer the bit number minus 4.
constexpr uint32_t kPadButton10 = PadBit(12);
constexpr uint32_t kPadButton11 = PadBit(13);
constexpr uint32_t kPadButton8 = PadBit(14);
constexpr uint32_t kPadButton9 = PadBit(15);

bool Any(uint32_t word, uint32_t bits) { return (word & bits) != 0; }

bool LatchFree(int slot) { return g_frameTick.buttonLatch.slots[slot].state == 0; }

// The pad's latched bit `padBit` held with its slot free.
bool PadLatched(const ButtonState& pad, int padBit) {
    // The position in the table gives the slot: bit 12 is entry 6, so slot 14 must be free. A bit
    // that is not in the table gives false even while it is held.
    for (int i = 0; i < 8; ++i)
        if (kLatchedPadBits[i] == padBit) return Any(pad.held, PadBit(padBit)) && LatchFree(kPadLatchFirst + i);
    return false;
}

// Maps key and pad bits to one mask of latch slots. Key bit 1 with pad bit 9 (entry 5, slot 13)
// gives 0x2002; bits without a slot are dropped.
uint16_t LatchEdges(uint32_t keyWord, uint32_t padWord) {
    uint16_t slots = 0;
    for (int k = 0; k < 4; ++k)
        if (Any(keyWord, 1u << k)) slots |= uint16_t(1u << k);
    for (int i = 0; i < 8; ++i)
        if (Any(padWord, PadBit(kLatchedPadBits[i]))) slots |= uint16_t(1u << (kPadLatchFirst + i));
    return slots;
}

}  // namespace

InputActions ReadInputActions(const ButtonState& keys, const ButtonState& pad, const MouseState& mouse) {
    InputActions a;
    const uint32_t k = keys.pressed, p = pad.pressed;
    for (int d = 0; d < 4; ++d) {
        // Keyboard arrows and pad directions share bits 0 to 3 in ArrowIndex order, and `d` is
        // also the keyboard arrow's latch slot.
        const uint32_t bit = 1u << d;
        a.arrowPressed[d] = Any(k, bit) || Any(p, bit);
        a.keyArrowLatched[d] = Any(keys.held, bit) && LatchFree(d);
        a.arrowLatched[d] = a.keyArrowLatched[d] || PadLatched(pad, d);
    }

    // Actions are not exclusive: Space sets cancel, screenCancel and hide at once, and the reader
    // picks the one that applies to it.
    a.decide = Any(k, kKeyBitReturn) || Any(p, kPadButton0);
    a.cancel = Any(k, kKeyBitSpace) || Any(p, kPadButton1);
    a.screenCancel = a.cancel || Any(p, kPadButton3);
    a.minimise = Any(k, kKeyBitEsc);
    a.aspect = Any(k, kKeyBitF10) || Any(p, kPadButton8);

    a.skipHeld = Any(keys.held, kKeyBitsCtrl) || Any(pad.held, kPadButton11);
    a.skipPressed = Any(k, kKeyBitsCtrl) || Any(p, kPadButton11);
    // Letting go of one Ctrl key while the other stays down sets this together with skipHeld.
    a.skipReleased = Any(keys.released, kKeyBitsCtrl) || Any(pad.released, kPadButton11);
    a.skipToggle = Any(k, kKeyBitF7) || Any(p, kPadButton9);

    a.hide = Any(k, kKeyBitSpace | kKeyBitF4) || Any(p, kPadButton1);
    a.menuHide = Any(k, kKeyBitTab) || Any(p, kPadButton9);
    a.openConfig = Any(k, kKeyBitF1) || Any(p, kPadButton3);
    a.openSave = Any(k, kKeyBitF2) || Any(p, kPadButton4);
    a.openLoad = Any(k, kKeyBitF3) || Any(p, kPadButton5);
    a.openShortcut = Any(k, kKeyBitF12);
    a.openBacklog = Any(k, kKeyBitPageUp) || Any(p, kPadButton10);
    a.autoToggle = Any(k, kKeyBitF6) || Any(p, kPadButton2);
    a.quickSave = Any(k, kKeyBitF8) || Any(p, kPadButton7);
    a.quickLoad = Any(k, kKeyBitF9) || Any(p, kPadButton6);

    a.configKey = Any(k, kKeyBitF1);
    a.saveKey = Any(k, kKeyBitF2);
    a.loadKey = Any(k, kKeyBitF3);
    a.padButton4 = Any(p, kPadButton4);
    a.padButton5 = Any(p, kPadButton5);
    a.padButton10 = Any(p, kPadButton10);
    a.padButton11 = Any(p, kPadButton11);

    a.pageUp = Any(k, kKeyBitPageUp);
    a.pageDown = Any(k, kKeyBitPageDown);
    a.padPageUp = PadLatched(pad, 12);
    a.padPageDown = PadLatched(pad, 13);
    a.padPreviousPage = PadLatched(pad, 8);
    a.padNextPage = PadLatched(pad, 9);
    a.home = Any(k, kKeyBitHome);
    a.end = Any(k, kKeyBitEnd);
    a.nextVoice = Any(k, kKeyBitTab) || Any(p, kPadButton5);

    a.stickX = pad.axisX;
    a.stickY = pad.axisY;

    a.wheel = mouse.wheel;
    a.leftHeld = Any(mouse.buttons, kMouseBitLeft);
    a.leftPressed = Any(mouse.pressed, kMouseBitLeft);
    a.leftReleased = Any(mouse.released, kMouseBitLeft);
    a.rightPressed = Any(mouse.pressed, kMouseBitRight);
    a.otherButtonPressed = Any(mouse.pressed, kMouseBitMiddle | kMouseBitX1);

    a.keyOrPadPressed = k != 0 || p != 0;
    // Movement of up to 2 pixels on an axis is ignored, so a mouse that merely jitters does not
    // count as used; 3 pixels do. A button that is only held does not count either.
    a.mouseUsed = std::abs(mouse.dx) > 2 || std::abs(mouse.dy) > 2 || std::abs(mouse.wheel) > 2 || mouse.pressed != 0;

    // Presses and releases go through the same mapping, so a key's release names the slot its
    // press named.
    a.latchPressed = LatchEdges(k, p);
    a.latchReleased = LatchEdges(keys.released, pad.released);
    return a;
}

}  // namespace hs
