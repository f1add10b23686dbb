// The twenty table wipes (transition kinds 1 to 20): small kernels that build
// one frame of a wipe from the old page and the new page into a destination.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int kTableTransitionCount = 20;

// kernel(destination slot, new page slot, old page slot, step) -> 1 drawn,
// 0 when a surface is missing or the three do not share size and layout.
using TransitionKernel = int32_t (*)(int32_t dest, int32_t newPage, int32_t oldPage, int32_t step);

// Entries 1..20 (entry 0 is null). Kind 21's mosaic is called by the runner itself.
extern const TransitionKernel kTransitionTable[kTableTransitionCount + 1];

}  // namespace hs
