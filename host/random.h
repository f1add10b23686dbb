// The engine's random generator: values 0..32767 from a seedable linear
// congruential sequence, the same on every machine and C library.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int kRandMax = 32767;

void SeedRandom(uint32_t seed);
int NextRandom();  // 0..32767

}  // namespace hs
