#include "script/save_rotation.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "host/bytes.h"
#include "host/paths.h"
#include "scene/transition.h"
#include "script/choice_menu.h"
#include "state/save_requests.h"
#include "script/save_thumbnail.h"
#include "script/saved_blocks.h"
#include "script/script_file.h"
#include "state/message_state.h"

namespace hs {


namespace {

uint32_t CounterOf(int32_t slot, int32_t autosave) {
    uint32_t counter = 0;
    ReadSaveCounter(slot, counter, autosave);
    return counter;
}

bool AnyOf(int32_t first, int32_t last, int32_t autosave) {
    for (int32_t n = first; n <= last; ++n)
        if (SaveFileExists(n, autosave)) return true;
    return false;
}

std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The newest autosave was made where the script stands now.
bool WouldRepeatNewestAutosave(int32_t newest) {
    if (newest < kFirstAutosave) return false;
    SaveHead head;
    if (!ReadAutosaveHead(newest, head)) return false;
    return head.scriptOffset == g_scriptState.pc &&
           strncasecmp(head.scriptName, g_scriptState.name, kSavedScriptNameSize) == 0;
}

}  // namespace

bool SaveFileWriteTime(int32_t slot, int32_t autosave, int64_t& seconds) {
    const std::string path = SlotSavePath(slot, autosave);
    return !path.empty() && IsFileOfItsOwn(path, &seconds);
}

bool SaveFileExists(int32_t slot, int32_t autosave) {
    int64_t seconds = 0;
    return SaveFileWriteTime(slot, autosave, seconds);
}

namespace {

int32_t NewestOf(int32_t first, int32_t last, int32_t autosave) {
    int32_t best = -1;
    int64_t bestTime = 0;
    for (int32_t n = first; n <= last; ++n) {
        int64_t t = 0;
        if (!SaveFileWriteTime(n, autosave, t)) continue;
        // Within one second the counter tells; compared unsigned, as written.
        if (best < 0 || t > bestTime || (t == bestTime && CounterOf(n, autosave) > CounterOf(best, autosave))) {
            best = n;
            bestTime = t;
        }
    }
    return best;
}

}  // namespace

int32_t FindNewestSave(int32_t quick, int32_t autoFlag) {
    if (quick && autoFlag) return -1;
    if (autoFlag) return NewestOf(kFirstAutosave, kLastAutosave, 1);
    return NewestOf(quick ? kFirstQuickSlot : kFirstScreenSlot, kLastQuickSlot, 0);
}

int32_t FindNewestScreenSave() { return NewestOf(kFirstScreenSlot, kLastScreenSlot, 0); }

int32_t GetNewestQuickSaveSlot() { return FindNewestSave(1, 0); }

namespace {

// The slot of a ring that a save after `newest` goes to: the next one, the
// first after the last or without a save, passing over a slot where
// something other than a save file of its own stands (it would refuse every
// save, and the ring would never move on). Where all of them hold something
// else, the next one all the same: its save is refused and the player told.
int32_t NextInRing(int32_t first, int32_t last, int32_t newest, int32_t autosave) {
    const int32_t next = newest < first || newest >= last ? first : newest + 1;
    const int32_t size = last - first + 1;
    for (int32_t k = 0; k < size; ++k) {
        const int32_t slot = first + (next - first + k) % size;
        if (IsRegularFileOrAbsent(SlotSavePath(slot, autosave))) return slot;
    }
    return next;
}

}  // namespace

int32_t GetNextQuickSaveSlot() {
    return NextInRing(kFirstQuickSlot, kLastQuickSlot, GetNewestQuickSaveSlot(), 0);
}

int32_t GetNextAutosave() { return NextAutosaveAfter(FindNewestSave(0, 1)); }

int32_t NextAutosaveAfter(int32_t newest) { return NextInRing(kFirstAutosave, kLastAutosave, newest, 1); }

int ReadSaveCounter(int32_t slot, uint32_t& counter, int32_t autosave) {
    uint8_t bytes[4] = {};
    counter = 0;
    if (!ReadSaveBlocks(SlotSavePath(slot, autosave), BlockOffset(kBlockSaveCounter), bytes, sizeof bytes)) return 0;
    ByteReader r(bytes, sizeof bytes);
    counter = r.u32();
    return 1;
}

int ReadAutosaveHead(int32_t number, SaveHead& head) {
    // The counter, the script's name and its offset open the file.
    std::vector<uint8_t> bytes(BlockOffset(kBlockCallStack));
    head = SaveHead{};
    if (!ReadSaveBlocks(SlotSavePath(number, 1), BlockOffset(kBlockSaveCounter), bytes.data(), bytes.size())) return 0;
    ByteReader r(bytes);
    head.counter = r.u32();
    r.bytes(head.scriptName, kSavedScriptNameSize);
    head.scriptOffset = r.u32();
    return r.ok() ? 1 : 0;
}

int32_t AnySaveExists() {
    return AnyOf(kFirstQuickSlot, kLastQuickSlot, 0) || AnyOf(kFirstAutosave, kLastAutosave, 1) ||
                   AnyOf(kFirstScreenSlot, kLastScreenSlot, 0)
               ? 1
               : 0;
}

void FindSaveScreenFacts() {
    g_saveFacts.quickSaveExists = AnyOf(kFirstQuickSlot, kLastQuickSlot, 0) ? 1 : 0;
    g_saveFacts.anySaveExists = AnySaveExists();
}

void NoteSaveWritten(int32_t slot, int32_t autosave) {
    if (!autosave && slot >= kFirstQuickSlot) {
        g_saveFacts.quickSaveExists = 1;
        if (IsChoiceMenuOpen() || g_messageState.messageActive) g_saveFacts.quickSaveNotice = 1;
    }
    g_saveFacts.anySaveExists = 1;
}

int32_t AutosaveIfRequested() {
    SaveRequests& requests = g_saveRequests;
    if (!requests.autosaveRequested) return 0;
    const MessageState& m = g_messageState;
    if (m.messageActive && !m.revealComplete) return 0;
    // The menu's own frames first; the save waits one frame more after it.
    if (IsChoiceMenuOpen()) {
        g_saveFacts.autosaveDeferred = 1;
        return 0;
    }
    if (g_saveFacts.autosaveDeferred) {
        g_saveFacts.autosaveDeferred = 0;
        return 0;
    }
    if (IsTransitionActive()) return 0;
    const int32_t newest = FindNewestSave(0, 1);
    int32_t written = 0;
    if (!WouldRepeatNewestAutosave(newest)) {
        // The save screen may stand open with the picture it took for its
        // own next save: that one waits aside while the autosave takes its own.
        SaveThumbnail held = std::move(g_saveThumbnail);
        g_saveThumbnail = SaveThumbnail{};
        CaptureSaveThumbnail();
        written = SaveGame(NextAutosaveAfter(newest), 1);
        g_saveThumbnail = std::move(held);
    }
    requests.autosaveRequested = 0;
    return written;
}

SaveSummary ReadSaveSummary(const std::string& path) {
    SaveSummary summary;
    // The message and the choice menu stand one after the other.
    std::vector<uint8_t> bytes(BlockOffset(kBlockMusic) - BlockOffset(kBlockMessageState));
    if (!ReadSaveBlocks(path, BlockOffset(kBlockMessageState), bytes.data(), bytes.size())) return summary;
    auto message = std::make_unique<MessageState>();
    auto menu = std::make_unique<ChoiceMenuState>();
    ByteReader r(bytes);
    if (!ReadRecord(r, *message) || !ReadRecord(r, *menu)) return summary;
    if (menu->open) {
        summary.isChoice = true;
        summary.choiceCount = menu->count;
        for (int32_t i = 0; i < menu->count && i < kSummaryChoices; ++i) {
            summary.choiceEnabled[i] = menu->entries[i].enabled;
            summary.choiceText[i] = Bounded(menu->entries[i].text, sizeof menu->entries[i].text);
        }
        summary.valid = true;
    } else if (message->waitingForClick) {
        summary.hasSpeaker = message->hasSpeaker != 0;
        if (summary.hasSpeaker) summary.speaker = Bounded(message->speaker, sizeof message->speaker);
        summary.text = Bounded(message->text, sizeof message->text);
        summary.valid = true;
    }
    return summary;
}

}  // namespace hs
