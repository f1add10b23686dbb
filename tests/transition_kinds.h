// The transition kinds as their table gives them, written out for the tests
// rather than taken from the runner: the range a kind's step is taken over
// (its duration spans it) and the last step it draws; the pass that computes
// the step after that ends the transition.
#pragma once

#include <cstdint>

namespace hs::testing {

struct KindSteps {
    int32_t kind;
    int32_t range;
    int32_t lastDrawn;
};

inline constexpr KindSteps kKindSteps[] = {
    // The table wipes: the last step drawn is the count - 1.
    {1, 16, 15}, {2, 16, 15}, {3, 16, 15}, {4, 16, 15}, {5, 32, 31}, {6, 64, 63}, {7, 300, 299},
    {8, 16, 15}, {9, 16, 15}, {10, 128, 127}, {11, 52, 51}, {12, 52, 51}, {13, 80, 79}, {14, 80, 79},
    {15, 120, 119}, {16, 400, 399}, {17, 600, 599}, {18, 600, 599}, {19, 800, 799}, {20, 800, 799},
    // The runner's own kinds.
    {21, 18, 18}, {22, 32, 32}, {23, 255, 255}, {24, 255, 255}, {25, 255, 255}, {26, 511, 511},
    {27, 767, 767}, {28, 600, 599}, {29, 600, 599}, {30, 800, 799}, {31, 800, 799}, {32, 15, 14},
    {33, 15, 14}, {34, 32, 32}, {35, 32, 32}, {36, 600, 600}, {37, 800, 800}, {38, 360, 360},
    {39, 360, 360}, {40, 360, 360}, {41, 360, 360}, {42, 511, 511}, {43, 255, 255}, {44, 511, 511},
    {45, 767, 767}, {46, 10800, 10800}, {127, 767, 767}, {142, 511, 511}, {144, 511, 511}, {145, 767, 767},
};

// The kind's row; null for kind 0 (it ends at once), 47 (the chip layer's)
// and every kind that draws nothing and ends only by a hold limit.
inline const KindSteps* FindKindSteps(int32_t kind) {
    for (const KindSteps& k : kKindSteps)
        if (k.kind == kind) return &k;
    return nullptr;
}

}  // namespace hs::testing
