// The choice menu's record: up to four entries the script offers, each with
// the condition it was shown under and the action its pick runs (set a
// variable, jump, go to a script). Slot saves carry the record whole, so a
// game saved with the menu open comes back with the same menu.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"

namespace hs {

inline constexpr int32_t kChoiceEntryCount = 4;
inline constexpr int32_t kChoiceTextSize = 1024;
inline constexpr int32_t kChoiceScriptNameSize = 262;

struct ChoiceEntry {
    int32_t enabled = 0;        // its condition held when the menu was built
    uint8_t actionType = 0;     // 3 variable operation, 6 jump, 7 load a script
    uint8_t subOperation = 0;   // type 3: the variable operation 0..6
    uint8_t spare1[2] = {};
    int32_t highlighted = 0;    // under the cursor
    int32_t jumpOffset = 0;     // type 6: body offset
    uint16_t id = 0;            // marked read when picked
    uint8_t spare2[2] = {};
    int32_t variable = 0;       // type 3: target variable
    int16_t value = 0;          // type 3: the operand, already read from its variable
    char text[kChoiceTextSize] = {};
    char scriptName[kChoiceScriptNameSize] = {};  // type 7
};
static_assert(offsetof(ChoiceEntry, highlighted) == 8);
static_assert(offsetof(ChoiceEntry, id) == 16);
static_assert(offsetof(ChoiceEntry, value) == 24);
static_assert(offsetof(ChoiceEntry, text) == 26);
static_assert(offsetof(ChoiceEntry, scriptName) == 1050);

struct ChoiceMenuState {
    int32_t open = 0;           // shown and waiting for a pick
    int32_t redrawEntries = 0;  // the entries must be drawn again
    int32_t redrawWindow = 0;   // the window behind them must be drawn again
    int32_t count = 0;          // entries given by the script, 0..4
    int32_t enabledCount = 0;   // entries shown
    ChoiceEntry entries[kChoiceEntryCount];

    void Reset() { *this = ChoiceMenuState{}; }
};

extern ChoiceMenuState g_choiceMenu;

bool IsChoiceMenuOpen();

// The record as slot saves store it (5,268 bytes). Read back, the count is
// brought into 0..4 and the texts end inside their fields.
void Sync(RecordSync& io, ChoiceMenuState& menu);

}  // namespace hs
