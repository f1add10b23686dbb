// Effect animations (".mat") from a small text source, for the demo and the
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs {

// The text source, one statement a line, ';' starts a comment:
//   loops N                  cycles: 0 or 1 once, N > 1 N times, negative for ever (default 0)
//   blend linear|masked|additive|N   how the images are laid (masked reads "<name>.msk")
//   fadein                   the first frame fades in over its time
//   end fade|hold            the last frame fades out over its time, or stays after the last cycle
//   frame IMAGE MS           the next frame (1 to 100 of them): image IMAGE (frame IMAGE + 1 of
//                            "<name>.yip", 0 to 29) for MS milliseconds
// The 820-byte file. False (nothing written) for anything the player refuses.
bool MatFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace hs
