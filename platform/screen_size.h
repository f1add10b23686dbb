// The game's screen: every full-screen slot, the picture the window shows and
// the mouse's range in game points are this size.
#pragma once

#include <cstdint>

#include "platform/surface.h"

namespace hs {

inline constexpr int32_t kScreenW = 800;
inline constexpr int32_t kScreenH = 600;
inline constexpr Rect kScreenRect{0, 0, kScreenW, kScreenH};

}  // namespace hs
