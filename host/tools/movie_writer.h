// Writes small movie files for fixtures and the demo (tools and tests only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs {

// For fixtures: writes an MPEG-1 program stream (mpeg1video, with an mp2
// tone when `toneHz` > 0) whose frame i is the solid colour colours[i]
// (0xRRGGBB) at `fps` frames a second. False with a reason on failure.
bool WriteTestMovie(const std::string& utf8Path, int width, int height, int fps,
                    const std::vector<uint32_t>& colours, double toneHz, std::string* error);

}  // namespace hs
