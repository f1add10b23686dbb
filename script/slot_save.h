// Slot save files: the running game's records, one after another in a fixed
// order and size, behind an optional thumbnail picture. Saving writes the
// file whole or not at all; loading reads it whole, checks it and only then
// replaces the running game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/paths.h"
#include "state/captions.h"
#include "state/script_state.h"

namespace hs {

// Slots of the save/load screen's ten pages, and the quick-save ring.
inline constexpr int32_t kFirstScreenSlot = 1;
inline constexpr int32_t kLastScreenSlot = 100;
inline constexpr int32_t kFirstQuickSlot = 101;
inline constexpr int32_t kLastQuickSlot = 105;
// The autosave ring ("asave1" to "asave5").
inline constexpr int32_t kFirstAutosave = 1;
inline constexpr int32_t kLastAutosave = 5;

// The image container in front of the blocks: header and one frame record.
inline constexpr size_t kThumbnailHeaderSize = 32;

// The memory a load parses into, kept from one load to the next, goes.
void FreeSaveBlock();
// The file of slot n (1-105), or of autosave n (1-5) with `autosave` set, in
// the save folder; empty for a number outside those ranges. UTF-8.
std::string SlotSavePath(int32_t slot, int32_t autosave);

// The player is told, in a message, that the save of a slot is gone.
void TellPlayerSaveIsGone(int32_t slot, int32_t autosave);

// Saves the running game into the slot: the system file first, then the
// held thumbnail (when one was captured) and the records. The old file stays
// as it was unless the new one was written whole. 1, or 0 with the player
// told why.
int SaveGame(int32_t slot, int32_t autosave);

// At start, while this copy of the game holds the instance lock (nothing
// else writes there then): removes from the save folder the temporary files
// of its own files (the slots, the system file) that writes cut off by a
// kill left there, and nothing else; each one removed is said on the error
// output.
void RemoveLeftoverSaveFiles();

// Loads the slot's save over the running game. A file that cannot be read,
// has the wrong length or holds anything out of range, or anything but a
// save file of its own in the slot's place, is refused with a message and
// the running game is left exactly as it was. Once the file is
// taken, a picture, sound or script that cannot be rebuilt takes the game to
// the title with a message. 1 / 0; a missing file gives 0 with no message
// (the caller words it).
int LoadGame(int32_t slot, int32_t autosave);

// Where the blocks start in a save file's first bytes: 0 without a
// thumbnail, 32 + its packed size with one. False when the file is too short
// to tell.
bool FindSaveBlocks(const uint8_t* data, size_t size, size_t& blocksAt);

// Reads n bytes of a save file's blocks from block offset `at`, behind the
// thumbnail: only the picture's header and those bytes, and only from a
// save file of its own (never waited on). False when the file cannot be
// read or is too short; what lies behind them is not looked at.
bool ReadSaveBlocks(const std::string& path, size_t at, void* out, size_t n);

// What the save/load screen shows of a save file besides its date: the
// picture in front of its records, as the file holds it (empty when there is
// none), and the chapter title that ends every save (zeros in a file too
// short to hold one). Only those bytes are read, through one open, and only
// from a save file of its own no longer than any save; false, with nothing,
// otherwise, `found` saying what stood there. The rest of the file is not
// looked at: loading it is what checks it.
struct SavePanelBytes {
    std::vector<uint8_t> picture;
    char comment[kSavedChapterTitleSize] = {};
};
bool ReadSavePanel(const std::string& path, SavePanelBytes& out, FileFound* found = nullptr);

// The one way a save file is read to be loaded: whole, and only a save file
// of its own; refused (false) when something else stands in its place (a
// link, a pipe, a folder: never waited on), when it cannot be read or is
// longer than any save. `found` says which, `there` what stood in its place. Into `out`; or into memory kept for the next
// load (freed by FreeSaveBlock), as LoadGame does, where `data` stays valid
// until the next such read.
bool ReadSaveFile(const std::string& path, std::vector<uint8_t>& out, FileFound* found = nullptr);
bool ReadSaveFile(const std::string& path, const uint8_t*& data, size_t& size, FileFound* found = nullptr,
                  StandingThing* there = nullptr);

// The bytes SaveGame writes for the slot: the held thumbnail, when one was
// captured, and the running game's records with the given counter.
std::vector<uint8_t> BuildSaveFile(int32_t slot, int32_t autosave, uint32_t counter);
// Whether LoadGame would take these bytes, short of loading their script;
// `why` says what is wrong. Touches nothing of the running game.
bool CheckSaveFile(const uint8_t* data, size_t size, std::string* why);

// What the save/load screen shows of a slot besides its picture: the choice
// menu that was open, else the message that waited for a click.
inline constexpr int32_t kSummaryChoices = 4;
struct SaveSummary {
    bool valid = false;
    bool isChoice = false;
    int32_t choiceCount = 0;
    int32_t choiceEnabled[kSummaryChoices] = {};
    std::string choiceText[kSummaryChoices];  // CP932
    bool hasSpeaker = false;
    std::string speaker;                      // CP932
    std::string text;                         // CP932, line breaks as "\n"
};

// The script's music plays again from its record (stopped while muted), and
// its looping effects and the effects it waits on start again (those it waits
// on end at once while effects are muted): after a load, a new sound device
// or the player turning them on again.
void RestartMusic();
void RestartSoundEffects();

}  // namespace hs
