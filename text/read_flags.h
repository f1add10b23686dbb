// Marking and asking what the player has seen, in the read flags of the
// script that runs.
#pragma once

#include <cstdint>

#include "state/read_flags.h"

namespace hs {

// Marks id in the row of the current script (readFlagScript of the message
// state); a bit newly set counts once for its kind. A row outside 0..999 or
// an id past the row's 8000 bits marks nothing.
void MarkMessageRead(int32_t id, int32_t kind);
// The bit of id in the current row; 0 for a row or id outside the table.
// Unless forced, 0 while script variable 995 is set (read text then counts as
// unread for skipping).
int32_t IsMessageRead(int32_t id, int32_t forced);

}  // namespace hs
