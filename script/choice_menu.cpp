/*
 * Keeps one highlighted entry in g_choiceMenu for key and pointer input, and carries out the
 * action of the entry that is picked. Entries are addressed by their index in the record, while
 * screen rows count only enabled entries, so the two numbers part as soon as a disabled entry
 * stands before an enabled one. Changes to the highlight are signalled to the drawing through
 * redrawEntries. A pick closes the menu only after its action has succeeded.
 */
#include "script/choice_menu.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/screen_sounds.h"
#include "platform/settings.h"
#include "script/backlog.h"
#include "script/script_operands.h"
#include "script/script_file.h"
#include "state/wait_flags.h"
#include "text/choice_window.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/read_flags.h"

namespace hs {

namespace {

constexpr int32_t kRowLeft = 24;
constexpr int32_t kRowRight = 775;  // last column inside a row
constexpr int32_t kAreaTop = 108;

bool Shown(const ChoiceEntry& e) { return e.enabled != 0; }

// The stored count is clamped to 0..kChoiceEntryCount, so the loops bounded by it stay inside the
// entries array whatever the record holds.
int32_t EntryCount() { return std::clamp(g_choiceMenu.count, 0, kChoiceEntryCount); }

void ApplyVariableOperation(const ChoiceEntry& e) {
    // The record may come from a save: an index outside the variables does
    // nothing rather than write past them.
    if (!IsValidVariableIndex(e.variable)) return;
    // A reference, so the cases below write straight into the variable. The index check above also
    // guards case 0, which does not use the target at all.
    int16_t& t = g_scriptVariables.values[e.variable];
    const int16_t v = e.value;
    switch (e.subOperation) {
        case 0:
            // Only the play-through's variables; skip state, play time and the
            // skin stay, unlike the instruction's clear.
            std::fill(g_scriptVariables.values, g_scriptVariables.values + kGameVariableCount, int16_t(0));
            break;
        case 1: t = v; break;
        case 4:
            // Here the value is the index of a source variable; when it is out of range the target
            // keeps its old value.
            if (IsValidVariableIndex(v)) t = g_scriptVariables.values[v];
            break;
        default:
            ApplyVariableArithmetic(e.subOperation, t, v);
            break;
    }
}

}  // namespace

int32_t ChoiceRowOf(int32_t index) {
    if (index < 0 || index >= EntryCount() || !Shown(g_choiceMenu.entries[index])) return -1;
    int32_t row = 0;
    // Counts the enabled entries before this one: with entries 0 and 2 enabled and 1 disabled,
    // entry 2 gets row 1.
    for (int32_t i = 0; i < index; ++i)
        if (Shown(g_choiceMenu.entries[i])) ++row;
    return row;
}

int32_t HitTestChoiceEntries(int32_t x, int32_t y) {
    if (x < kRowLeft || x > kRowRight) return -1;
    const int32_t listTop = kAreaTop + GetChoiceListOffset();
    int32_t row = 0;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        if (!Shown(g_choiceMenu.entries[i])) continue;
        // With a list offset of 0, row 1 starts at 108 + 54 = 162 and takes y 162..209; the gap of
        // 210..215 below it belongs to no entry.
        const int32_t top = listTop + kChoiceRowPitch * row;
        if (y >= top && y < top + kChoiceEntryHeight) return i;
        ++row;
    }
    return -1;
}

int32_t HighlightedChoiceEntry() {
    for (int32_t i = 0; i < EntryCount(); ++i)
        if (g_choiceMenu.entries[i].highlighted) return i;
    return -1;
}

namespace {

int32_t FirstShownEntry() {
    for (int32_t i = 0; i < EntryCount(); ++i)
        if (Shown(g_choiceMenu.entries[i])) return i;
    return -1;
}

void HighlightOnly(int32_t index) {
    // Runs over the whole array rather than EntryCount(), so a highlight left beyond the current
    // count is cleared too.
    for (int32_t i = 0; i < kChoiceEntryCount; ++i) g_choiceMenu.entries[i].highlighted = i == index ? 1 : 0;
    g_choiceMenu.redrawEntries = 1;
}

}  // namespace

void HighlightFirstChoiceEntry() {
    const int32_t first = FirstShownEntry();
    if (first >= 0) HighlightOnly(first);
}

bool MoveChoiceHighlightUp() {
    const int32_t current = HighlightedChoiceEntry();
    const int32_t first = FirstShownEntry();
    if (first < 0) return false;
    // With nothing highlighted, either key lands on the first shown entry instead of moving from
    // it.
    if (current < 0) {
        HighlightOnly(first);
        return true;
    }
    // The highlight does not wrap around at the top.
    if (current == first) return false;
    for (int32_t i = current - 1; i >= 0; --i) {
        if (Shown(g_choiceMenu.entries[i])) {
            HighlightOnly(i);
            break;
        }
    }
    return true;
}

bool MoveChoiceHighlightDown() {
    const int32_t current = HighlightedChoiceEntry();
    if (current < 0) {
        const int32_t first = FirstShownEntry();
        if (first >= 0) HighlightOnly(first);
    } else {
        for (int32_t i = current + 1; i < EntryCount(); ++i) {
            if (Shown(g_choiceMenu.entries[i])) {
                HighlightOnly(i);
                break;
            }
        }
    }
    // At the last shown entry nothing moves, so the result is then true only if a redraw was
    // already pending.
    return g_choiceMenu.redrawEntries != 0;
}

bool HoverChoiceEntries(int32_t x, int32_t y) {
    const int32_t under = HitTestChoiceEntries(x, y);
    bool sound = false;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        ChoiceEntry& e = g_choiceMenu.entries[i];
        if (!Shown(e)) continue;
        if (i == under) {
            // With the window hidden the highlight still follows the pointer, but silently.
            if (!e.highlighted && !g_messageState.windowHidden) {
                sound = true;
                g_choiceMenu.redrawEntries = 1;
            }
            e.highlighted = 1;
        } else if (e.highlighted) {
            e.highlighted = 0;
            g_choiceMenu.redrawEntries = 1;
        }
    }
    return sound;
}

int32_t RunChoiceAction(int32_t index) {
    // An index outside the array counts as done, so PickChoiceEntry still closes the menu.
    if (index < 0 || index >= kChoiceEntryCount) return 1;
    const ChoiceEntry& e = g_choiceMenu.entries[index];
    switch (e.actionType) {
        case kChoiceActionVariable:
            ApplyVariableOperation(e);
            break;
        case kChoiceActionJump:
            // The offset may come from a save: outside the body it is a
            // broken script, which stops the game with its message.
            if (!JumpTo(e.jumpOffset)) return 0;
            break;
        case kChoiceActionScript: {
            // The length is bounded by the field, since a name that fills it completely has no
            // terminating zero.
            const std::string name(e.scriptName, strnlen(e.scriptName, sizeof e.scriptName));
            if (!LoadScript(name)) {
                ShowMissingFileError(name);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    // Reached only when the action succeeded: a failed jump or script load returns above, leaving
    // the entry unmarked and the window without a fade.
    MarkMessageRead(e.id, kReadChoiceEntry);
    if (!(g_settings.values[kEffectSkip] && !g_waitFlags.inputLock)) StartChoiceFadeOut(index);
    ResumeSkipAfterChoice();
    return 1;
}

int32_t PickChoiceEntry(int32_t index) {
    RecordBacklog(kBacklogChoice, nullptr, index, 0, 0);
    PlayDecideSound();
    const int32_t done = RunChoiceAction(index);
    // After a failed action the menu stays open and the message stays active.
    if (done) {
        g_choiceMenu.open = 0;
        SetMessageInactive();
    }
    return done;
}

}  // namespace hs
