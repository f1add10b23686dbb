// The system menu's record: the item under the pointer or the keys, and its
// fade. Its open flag is the screens' (state/screen_modes.h). Nothing in this
// game opens the menu; the routing and the frame keep its place for it.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int32_t kSystemMenuItems = 7;
inline constexpr int32_t kSystemMenuFadeSteps = 10;

struct SystemMenuState {
    int32_t hovered = 0;   // 0 none, 1..7
    int32_t fadeStep = 0;  // 0..10: the masks are scaled by step / 10 while fading
    int32_t fading = 0;
    void Reset() { *this = SystemMenuState{}; }
};
extern SystemMenuState g_systemMenu;

}  // namespace hs
