// The choice menu and the backlog ring as a slot save hands them back: the
// input overlays the two records (what it does not reach stays zero), both
// are read, and then used the way the game uses them: the rows and moves of
// the menu, a pick with its action and its entry in the backlog, and every
// kind of the recorder on the ring as read.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/bytes.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/interpreter.h"
#include "text/choice_window.h"
#include "state/message_record.h"
#include "state/message_state.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Folder();
    g_scriptVariables.Reset();
    ResetMessageState();
    g_choiceWindow.Reset();
    std::vector<uint8_t> records(SyncedSize<ChoiceMenuState>() + SyncedSize<BacklogRing>(), 0);
    std::memcpy(records.data(), data, std::min(size, records.size()));
    ByteReader r(records);
    if (!ReadRecord(r, g_choiceMenu)) __builtin_trap();
    if (!ReadRecord(r, g_backlog)) return 0;
    if (g_choiceMenu.count < 0 || g_choiceMenu.count > kChoiceEntryCount) __builtin_trap();
    if (g_backlog.count < 0 || g_backlog.count > kBacklogEntryCount) __builtin_trap();

    // The menu as the routing and the window use it.
    const int32_t offset = GetChoiceListOffset();
    if (offset < 20 || offset > 116) __builtin_trap();
    for (int32_t y = 100; y < 350; y += 7) {
        const int32_t hit = HitTestChoiceEntries(400, y);
        if (hit >= kChoiceEntryCount) __builtin_trap();
        HoverChoiceEntries(400, y);
    }
    MoveChoiceHighlightDown();
    MoveChoiceHighlightUp();
    // A pick of each entry: variable actions and script names from the save.
    // (A jump needs a running script: without one it is the script error.)
    for (int32_t i = 0; i < kChoiceEntryCount; ++i) {
        if (g_choiceMenu.entries[i].actionType == 6) continue;
        PickChoiceEntry(i);
    }

    // Every kind of the recorder on the ring as read.
    MessageState& m = g_messageRecord;
    std::memset(m.text, 'a', 700);
    m.hasSpeaker = 1;
    std::memset(m.speaker, 'b', 300);
    for (int32_t kind = 0; kind <= 4; ++kind) RecordBacklog(kind, "voice.ogg", 1, 0, 0);
    RecordBacklog(3, nullptr, 1, 0, 0);
    for (const BacklogEntry& e : g_backlog.entries) {
        if (e.appendedCount < 0 || e.appendedCount > kBacklogMaxAppended) __builtin_trap();
        if (e.text[kBacklogTextSize - 1] != 0) __builtin_trap();
        int32_t lines[4];
        CountMessageLines(std::string_view(e.text, std::strlen(e.text)), lines);
    }
    if (const BacklogEntry* newest = NewestBacklogEntry()) (void)newest->endsPage;
    return 0;
}
