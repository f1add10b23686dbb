// File names as the engine writes them (backslashes, any letter case, CP932)
// resolved against the Linux file system, and the user's folders.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace hs {

// True when a name that came from a script, a save file or other game data
// may be opened: not empty, no separator, no drive or absolute path, not
// "." or "..". Such names are plain file names in one of the game's folders.
bool IsSafeDataName(std::string_view cp932Name);
// The same for a name that may stand in a folder below the game's own, as
// the script names its movies ("mv\op.mpg"): such names joined by '\' or
// '/', none of them empty, so nothing absolute, no separator doubled or at
// the end, and never "..".
bool IsSafeDataPath(std::string_view cp932Path);

// Resolves an engine path (CP932, '\' or '/' separators) below `base` (UTF-8,
// may be empty for the current directory; an engine path that is itself
// absolute ignores it). Each component is matched exactly first, then without
// regard to ASCII letter case. Components that do not exist are kept as given
// (converted to UTF-8), so the result can also name a file to be created.
std::string ResolvePath(std::string_view base, std::string_view cp932Path);

// The stand-in for the process's current directory: game start-up sets it to
// the install folder instead of changing the directory of the process. An
// empty base given to ResolvePath means this folder.
void SetWorkingFolder(const std::string& utf8Folder);
const std::string& WorkingFolder();

// Joins two engine path parts with one backslash unless the first is empty or
// already ends in one.
std::string JoinEnginePath(std::string_view folder, std::string_view name);

bool FileExists(const std::string& utf8Path);
bool IsDirectory(const std::string& utf8Path);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeDirectories(const std::string& utf8Path);

// Reads a whole file; fails (returns false) when it is larger than maxSize.
bool ReadWholeFile(const std::string& utf8Path, std::vector<uint8_t>& out,
                   size_t maxSize = size_t(1) << 31);

// Memory a file is read into, kept from one read to the next: it grows to
// the largest file read and is never cleared first.
struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t capacity = 0;
    size_t size = 0;  // the bytes of the last file read
};

// Reads a whole file into `out` with one read sized by its length (a file
// that grows meanwhile is read on); fails when it is larger than maxSize.
bool ReadWholeFile(const std::string& utf8Path, FileBytes& out, size_t maxSize);

// What a read found standing at a file's path.
enum class FileFound {
    kFile,        // a regular file of its own, read
    kNone,        // nothing
    kNotAFile,    // a link (whatever it leads to), a folder, a pipe, a device or a socket
    kUnreadable,  // a file that could not be opened or read, or too large
};

// What stands at a path itself (a link is not followed), as a message names
// it to the player: what a read or a write reports from its own look there,
// so that the message names what that look found.
enum class StandingThing {
    kNothing,
    kFile,
    kLink,
    kFolder,
    kPipe,
    kDevice,
    kOther,     // anything else (a socket)
    kNoFolder,  // a folder on the path's way is not one: something else stands in its place
    kUnseen,    // the path could not be looked at (no access, a fault of the disk, a name too long)
};
// Whether something other than a file of its own stands there: what the
// messages name to the player; a plain file, nothing, a folder on the way
// that is not one and a look that failed are told otherwise.
inline bool SomethingElseStands(StandingThing thing) {
    return thing == StandingThing::kLink || thing == StandingThing::kFolder || thing == StandingThing::kPipe ||
           thing == StandingThing::kDevice || thing == StandingThing::kOther;
}

// Where a look at `utf8Path` found kNoFolder: the first folder on its way
// that is not one (`folder`, its path) and what stands in that folder's
// place itself (`thing`: a file, a link to something other than a folder, a
// pipe...). False when every folder on the way is one by now, or one is
// missing.
bool FindFolderNotAFolder(const std::string& utf8Path, std::string& folder, StandingThing& thing);

// Opens the file at `path` for reading only when a regular file stands there
// itself, not through a link. Whatever else stands there is refused without
// waiting on it: a pipe nobody writes to would hold a plain open for ever, a
// device as long as it likes. The descriptor (blocking reads, closed on
// exec), or -1 with `found` saying why, `why` (English, for the error
// output) what stood there or the error, and `there` what stood there.
int OpenFileOfItsOwn(const std::string& utf8Path, FileFound& found, std::string* why = nullptr,
                     StandingThing* there = nullptr);

// A file of its own held open, as OpenFileOfItsOwn opens it, for reads at
// the offsets its reader picks; closed with the object.
struct OwnFile {
    explicit OwnFile(const std::string& utf8Path);
    ~OwnFile();
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    // Exactly `n` bytes at `offset`; false when the file ends before them,
    // the read fails or nothing is open.
    bool ReadAt(uint64_t offset, void* out, size_t n) const;
    // Its length now; false when nothing is open or it cannot be told.
    bool Size(uint64_t& bytes) const;

    FileFound found = FileFound::kNone;
    int fd = -1;
};

// Whether a regular file stands at the path itself (not through a link), and
// when it was last written (seconds since the epoch). Nothing is opened.
bool IsFileOfItsOwn(const std::string& utf8Path, int64_t* lastWriteSeconds = nullptr);

// Reads a whole file opened as OpenFileOfItsOwn opens it: kFile with its
// bytes in `out`, else what stood there (kUnreadable also past maxSize) and
// `out` empty. `why` and `there` as OpenFileOfItsOwn tells them.
FileFound ReadFileOfItsOwn(const std::string& utf8Path, std::vector<uint8_t>& out, size_t maxSize,
                           std::string* why = nullptr, StandingThing* there = nullptr);
FileFound ReadFileOfItsOwn(const std::string& utf8Path, FileBytes& out, size_t maxSize, std::string* why = nullptr,
                           StandingThing* there = nullptr);
// Reads the first `n` bytes of such a file, or all of a shorter one; `longer`
// tells whether it holds more.
FileFound ReadFileStartOfItsOwn(const std::string& utf8Path, std::vector<uint8_t>& out, size_t n, bool& longer,
                                std::string* why = nullptr, StandingThing* there = nullptr);

// What a write may find standing in its file's place.
enum class ExistingFile {
    // A symbolic link is written through (the link stays, its target gets
    // the content).
    kFollowLink,
    // Only a regular file of the folder itself is replaced: a link, a
    // device, a pipe or a folder there is refused and left as it is.
    kRegularOnly,
};

// Whether `utf8Path` names nothing yet or a regular file itself (not through
// a link). Otherwise false, and `why` says what stands there (or why it
// cannot be told).
bool IsRegularFileOrAbsent(const std::string& utf8Path, std::string* why = nullptr);

// Writes a file whole or not at all: a temporary file beside it (created
// afresh, never one that is there), every write checked, flushed to disk,
// renamed over the target, the folder synced. On failure the old file is
// untouched. A replaced file keeps its permissions (a new one gets 0644).
// `there`: what the write found standing at `utf8Path` itself (kRegularOnly
// looks there first; with kFollowLink it is not told).
bool WriteFileAtomic(const std::string& utf8Path, const void* data, size_t size, std::string* error = nullptr,
                     ExistingFile existing = ExistingFile::kFollowLink, StandingThing* there = nullptr);
inline bool WriteFileAtomic(const std::string& utf8Path, const std::vector<uint8_t>& data,
                            std::string* error = nullptr, ExistingFile existing = ExistingFile::kFollowLink,
                            StandingThing* there = nullptr) {
    return WriteFileAtomic(utf8Path, data.data(), data.size(), error, existing, there);
}
inline bool WriteFileAtomic(const std::string& utf8Path, const std::string& data,
                            std::string* error = nullptr, ExistingFile existing = ExistingFile::kFollowLink,
                            StandingThing* there = nullptr) {
    return WriteFileAtomic(utf8Path, data.data(), data.size(), error, existing, there);
}

// The step that fills a temporary file a write makes beside its file, as
// the file system answers it: write(2). A crash trial puts in its place one
// that stops partway, to be killed while the file is half filled; null puts
// write(2) back.
using FillStep = ssize_t (*)(int fd, const void* data, size_t size);
void SetFillStep(FillStep step);

// Which letters a name is matched in: as it is written, or without regard to
// ASCII letter case (as ResolvePath finds the engine's names).
enum class NameCase { kExact, kAnyAsciiCase };

// Removes from `folder` the temporary files that writes (WriteFileAtomic,
// ReplaceFileKeepingOld) cut off by a kill left behind: entries named one of
// `names` followed by ".tmp" and the six letters or digits the temporary
// name is given, and of those only the regular files standing there
// themselves, owned by this user, with no other name. A link (wherever it
// leads), a folder, a pipe or anything else under such a name, and every
// other name, are left as they are. The folder is opened once, as the
// writes reach it, and each entry is looked at and removed within that open
// folder: no entry is followed through a link, and a folder swapped in
// meanwhile redirects nothing. The names removed.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& names,
                                                   NameCase letterCase);

// The steps that give a file another name in its folder without replacing
// anything that stands there, as the file system answers them: link(2), and
// rename with RENAME_NOREPLACE. Each returns 0 or -1 with errno set. Steps
// that answer as it does stand for a folder that refuses them (a FAT or
// exFAT stick, some network and FUSE folders).
struct NamingSteps {
    int (*link)(const char* from, const char* to);
    int (*renameNoReplace)(const char* from, const char* to);
};
// The file system's own.
NamingSteps SystemNamingSteps();

// Replaces a damaged file of its own at `path` by `size` bytes of `data`,
// keeping the old file under the first name of `asideNames` (full paths in
// the same folder) where nothing stands. The new file is written whole
// beside it first; then the old file takes its kept name without leaving
// `path`: a second name of the file (a hard link) or, where the folder
// takes none, a copy of its bytes written whole beside it and then renamed
// to the kept name without replacing anything; then the new one is renamed
// over `path`. A crash at any instant leaves the old file at `path` or the
// new one there whole with the old one kept. A name that already is the
// old file's (a replace that ended between the two steps) is taken as its
// kept name. The index of the name that keeps it, or -1 with `error` and
// nothing changed (no regular file at `path`, every name taken, the folder
// refused the kept name, a write failed).
int ReplaceFileKeepingOld(const std::string& path, const void* data, size_t size,
                          const std::vector<std::string>& asideNames, std::string* error = nullptr,
                          const NamingSteps& steps = SystemNamingSteps());

// $XDG_CONFIG_HOME (default ~/.config), $XDG_DATA_HOME (default
// ~/.local/share).
std::string UserConfigDir();
std::string UserDataDir();

}  // namespace hs
