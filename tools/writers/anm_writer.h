// Layer animation definitions (".anm") from a small text source, for the demo
// and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs {

struct AnmStepSource {
    int32_t image = 0;          // cel n (image frame n + 1), 0 nothing
    uint32_t duration = 0;      // ms
    uint32_t blendPercent = 0;  // fade-in share of the step (the background only)
};
struct AnmSequenceSource {
    uint32_t loop = 0;
    std::vector<AnmStepSource> steps;  // at most 100; an end mark follows when fewer
};
struct AnmSource {
    std::string name;  // the picture's base name, at most 12 characters
    std::vector<AnmSequenceSource> sequences;  // at most 100; the rest end at once
};

// The 120,413-byte file. False (nothing written) for a name or count out of range.
bool BuildAnm(const AnmSource& source, std::vector<uint8_t>* out, std::string* error);

// The text source, one statement a line, ';' starts a comment:
//   name BASE                 the picture "BASE.yip" (and "BASE.msk")
//   sequence N [loop]         starts sequence N (0..99)
//   step CEL MS [BLEND%]      a step of the current sequence
// Sequences not named end at once.
bool AnmFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace hs
