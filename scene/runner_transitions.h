// The transition kinds the runner draws itself (21 to 46 but 47, and the
// system-rule kinds 127, 142, 144, 145), built from the page operations, the
// blend routine and the rule ramp.
#pragma once

#include <cstdint>

namespace hs {

// The step range of a runner kind and the step at which it ends (the pass
// that computes it finishes instead of drawing). False for kinds the runner
// does not draw.
bool RunnerKindRange(int32_t kind, int32_t& range, int32_t& endStep);

// What one pass of a runner kind knows.
struct RunnerStep {
    int32_t kind = 0;
    int32_t step = 0;        // over the kind's range
    int32_t p255 = 0;        // progress over 255
    bool firstPass = false;  // the pass began with the record's step still 0
    int32_t oldPage = 9;     // the page shown before
    int32_t newPage = 10;    // the back page, the picture to come
};
// Draws the frame into the screen image (slot 1).
void DrawRunnerTransition(const RunnerStep& pass);
// The work surfaces the kind made, freed as it finishes (the spin keeps its own).
void FreeRunnerWorkSurfaces(int32_t kind);

}  // namespace hs
