#include "state/choice_menu.h"

#include <algorithm>

namespace hs {

ChoiceMenuState g_choiceMenu;

bool IsChoiceMenuOpen() { return g_choiceMenu.open != 0; }

void Sync(RecordSync& io, ChoiceMenuState& m) {
    io.Field(m.open);
    io.Field(m.redrawEntries);
    io.Field(m.redrawWindow);
    io.Field(m.count);
    io.Field(m.enabledCount);
    for (ChoiceEntry& e : m.entries) {
        io.Field(e.enabled);
        io.Field(e.actionType);
        io.Field(e.subOperation);
        io.Bytes(e.spare1);
        io.Field(e.highlighted);
        io.Field(e.jumpOffset);
        io.Field(e.id);
        io.Bytes(e.spare2);
        io.Field(e.variable);
        io.Field(e.value);
        io.Text(e.text);
        io.Text(e.scriptName);
    }
    if (!io.reading()) return;
    // Every loop over the entries goes by the count: a damaged save must not
    // send them past the four there are.
    m.count = std::clamp(m.count, 0, kChoiceEntryCount);
    m.enabledCount = 0;
    for (int32_t i = 0; i < m.count; ++i)
        if (m.entries[i].enabled) ++m.enabledCount;
}

}  // namespace hs
