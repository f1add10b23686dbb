// The program's own messages about the player's files (the system file, the
// slot saves, the settings files), worded as the string table's messages
// are: Japanese, "[%s]" holding a file's name, a second line after "\n".
// CP932, as the message boxes take them. Technical detail (an error's text)
// goes to the error output, never into these.
#pragma once

#include "host/paths.h"

#include <string>

namespace hs {

enum class FileMessage : int {
    // The system file: damaged, kept as [second %s], a new one written.
    kSystemFileRenewed,
    // The system file: damaged and left as it is, nothing written this run.
    kSystemFileKept,
    // The system file: %s (a StandingThingName) stands in its place.
    kSystemFileNotAFile,
    // The system file could not be written.
    kSystemFileNotWritten,
    // A slot: the save could not be written.
    kSaveNotWritten,
    // A slot: %s stands in the save's place, nothing saved.
    kSaveNotAFile,
    // A slot: %s stands in the save's place, nothing loaded.
    kLoadNotAFile,
    // A slot: the file is damaged (wrong length, a record out of range).
    kLoadDamaged,
    // A slot: a file it needs (second %s: a script, picture or movie) is missing.
    kLoadNeedsFile,
    // A slot: its positions do not fit a script of the game (second %s).
    kLoadScriptMismatch,
    // A slot taken: a file it needs could not be loaded again; to the title.
    kLoadRebuildFailed,
    // A slot: the save is gone.
    kSaveNotFound,
    // The display settings' file: %s stands in its place; the defaults
    // are used and nothing is written.
    kDisplaySettingsNotAFile,
    // The game settings' file: %s stands in its place (under the registry
    // error's text).
    kSettingsNotAFile,
    // A slot: the folder [%s] is not one, second %s (a StandingThingName)
    // stands in its place; nothing saved.
    kSaveFolderNotAFolder,
    // The system file: the folder [%s] is not one, second %s stands in its
    // place; nothing saved of the system file.
    kSystemFileFolderNotAFolder,
};

const char* FileMessageText(FileMessage message);

// What stands in a file's or a folder's place, as these messages name it.
const char* StandingThingName(StandingThing thing);

// Where a look at a file's path found a folder on its way that is not one
// (`lookedAt` is StandingThing::kNoFolder): that folder's name (CP932) and
// what stands in its place, as the messages name them. False where the look
// found anything else, or no such folder is found any more.
struct FolderNotAFolder {
    std::string name;
    const char* there = "";
};
bool FindFolderNotAFolder(const std::string& utf8Path, StandingThing lookedAt, FolderNotAFolder& out);

}  // namespace hs
