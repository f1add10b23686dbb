// Which saves there are and which is the newest: the quick-save ring (slots
// 101 to 105), the autosave ring ("asave1" to "asave5"), the newest-save
// queries by last-write time and save counter, the autosave the script asks
// for (taken at the end of a frame once the text, the choices and the
// transition let it), and what the save/load screen shows of a slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/slot_save.h"
#include "state/save_requests.h"

namespace hs {

// The running script's place as a save keeps it: the first 17 bytes of its
// name and the offset of the next instruction.
struct SaveHead {
    uint32_t counter = 0;
    char scriptName[kSavedScriptNameSize + 1] = {};
    uint32_t scriptOffset = 0;
};

// Slot n (1-105), or autosave n (1-5) with `autosave`, has a save file of
// its own: a link, a pipe or a folder in its place is no save.
bool SaveFileExists(int32_t slot, int32_t autosave = 0);
// Its last-write time, in seconds since the epoch, when it has one.
bool SaveFileWriteTime(int32_t slot, int32_t autosave, int64_t& seconds);

// The newest file of a range: autosaves 1-5 with `autoFlag`, quick saves
// 101-105 with `quick` alone, slots 1-105 with neither, -1 with both or when
// the range holds no file. Newest by last-write time to the second, then by
// the larger save counter; the earlier slot keeps a tie.
int32_t FindNewestSave(int32_t quick, int32_t autoFlag);
// The newest of the save screen's numbered slots 1-100, -1 when none.
int32_t FindNewestScreenSave();
int32_t GetNewestQuickSaveSlot();
// 101 without a quick save or after 105, else the slot after the newest;
// a slot where something other than a save file of its own stands is passed
// over (all five: the next all the same, whose save is refused).
int32_t GetNextQuickSaveSlot();
// The autosave the next autosave goes to: 1 without one, else the next
// after the newest, 5 going round to 1, passing over as the quick saves do.
int32_t GetNextAutosave();
// The autosave after `newest` in the ring (1 when `newest` names none).
int32_t NextAutosaveAfter(int32_t newest);

// The file's save counter; 1, or 0 with the counter 0 when it cannot be read.
int ReadSaveCounter(int32_t slot, uint32_t& counter, int32_t autosave);
// Autosave n's counter, script name and offset; 1 / 0.
int ReadAutosaveHead(int32_t number, SaveHead& head);
// Any quick save, autosave or slot save, checked in that order: 1 / 0.
int32_t AnySaveExists();

// Game start-up: whether saves and quick saves exist.
void FindSaveScreenFacts();
// What a save written whole tells the game: a save exists, and after a quick
// save that a quick save exists and (over a message or a choice) the notice.
void NoteSaveWritten(int32_t slot, int32_t autosave);

// Once a frame, after the frame is presented: the script's autosave request
// is carried out when the text is shown whole, no choice menu stands (one
// more frame after it closes) and no transition runs, unless the newest
// autosave was made at the very place the script stands now. 1 when an
// autosave was written this time.
int32_t AutosaveIfRequested();

// What the save/load screen lists of a save file: the choice menu that was
// open, else the message that waited for a click; `valid` false otherwise
// or when the file cannot be read.
SaveSummary ReadSaveSummary(const std::string& path);

}  // namespace hs
