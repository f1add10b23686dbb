#include "state/choice_menu.h"

#include <algorithm>

namespace hs {

ChoiceMenuState g_choiceMenu;

bool IsChoiceMenuOpen() { return g_choiceMenu.open != 0; }

void WriteChoiceMenuState(const ChoiceMenuState& m, ByteWriter& w) {
    w.i32(m.open);
    w.i32(m.redrawEntries);
    w.i32(m.redrawWindow);
    w.i32(m.count);
    w.i32(m.enabledCount);
    for (const ChoiceEntry& e : m.entries) {
        w.i32(e.enabled);
        w.u8(e.actionType);
        w.u8(e.subOperation);
        w.bytes(e.spare1, sizeof e.spare1);
        w.i32(e.highlighted);
        w.i32(e.jumpOffset);
        w.u16(e.id);
        w.bytes(e.spare2, sizeof e.spare2);
        w.i32(e.variable);
        w.i16(e.value);
        w.bytes(e.text, sizeof e.text);
        w.bytes(e.scriptName, sizeof e.scriptName);
    }
}

bool ReadChoiceMenuState(ByteReader& r, ChoiceMenuState& out) {
    if (r.remaining() < kChoiceMenuStateSize) return false;
    ChoiceMenuState m;
    m.open = r.i32();
    m.redrawEntries = r.i32();
    m.redrawWindow = r.i32();
    m.count = r.i32();
    m.enabledCount = r.i32();
    for (ChoiceEntry& e : m.entries) {
        e.enabled = r.i32();
        e.actionType = r.u8();
        e.subOperation = r.u8();
        r.bytes(e.spare1, sizeof e.spare1);
        e.highlighted = r.i32();
        e.jumpOffset = r.i32();
        e.id = r.u16();
        r.bytes(e.spare2, sizeof e.spare2);
        e.variable = r.i32();
        e.value = r.i16();
        r.bytes(e.text, sizeof e.text);
        r.bytes(e.scriptName, sizeof e.scriptName);
        e.text[kChoiceTextSize - 1] = 0;
        e.scriptName[kChoiceScriptNameSize - 1] = 0;
    }
    if (!r.ok()) return false;
    // Every loop over the entries goes by the count: a damaged save must not
    // send them past the four there are.
    m.count = std::clamp(m.count, 0, kChoiceEntryCount);
    m.enabledCount = 0;
    for (int32_t i = 0; i < m.count; ++i)
        if (m.entries[i].enabled) ++m.enabledCount;
    out = m;
    return true;
}

}  // namespace hs
