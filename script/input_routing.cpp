#include "script/input_routing.h"

namespace hs {

void DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                        int32_t& forceSkip) {
    (void)now;
    mouseInUse = (g_mouseState.buttons | g_mouseState.pressed) != 0;
    forceSkip = (keys.held & (kKeyBitLeftCtrl | kKeyBitRightCtrl)) != 0 || (pad.held & (1u << 13)) != 0;
}

}  // namespace hs
