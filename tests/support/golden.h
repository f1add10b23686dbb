// Golden pictures: small PNGs kept under tests/golden. A mismatch writes the
// actual picture beside the build and names the first pixel that differs; a
// missing golden is written there too, for review. With HS_UPDATE_GOLDEN=1
// the actual picture replaces the golden in the source tree.
#pragma once

#include "platform/surface_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hs::testing {

// Compares the RGB of `surface` (any layout) with tests/golden/<name>.png;
// `tolerance` is the largest difference allowed per channel, and `outliers`
// the share of pixels (0..1) that may differ by more (another renderer's
// filtering and edges).
::testing::AssertionResult MatchesGolden(const Surface& surface, const std::string& name, int tolerance = 0,
                                         double outliers = 0.0);

// Where a mismatch writes its actual picture.
std::string GoldenActualPath(const std::string& name);

// Every pixel of a surface as it holds it, row after row: two pictures
// compared whole.
std::vector<uint32_t> Pixels(const Surface& surface);

}  // namespace hs::testing
