// ".ARC" archives: the open member every file reader is built on, the member
// lookup, and the choice of the picture archive for a picture name.
//
// Archive layout (little-endian, offsets absolute from the start of the file):
//   u32 groupCount, then groupCount ArchiveGroup records (12 bytes each);
//   each group's ArchiveEntry table (21 bytes each, packed) at its
//   entryTableOffset, sorted by CompareArchiveNames of "name.ext";
//   member bytes, raw, at each entry's offset.
//
// Reading members safely (for every reader built on ArchiveFile):
//   `size` keeps its meaning (the member length, 0 for a loose file), but a
//   reader must never read more than `limit` bytes from `start`: `limit` is the
//   member size for a member and the file length for a loose file. Every count,
//   offset and size of the directory is checked against the archive's length
//   before the open succeeds, so `start + limit` never passes the end of the
//   file. ReadArchiveMember reads the whole member into memory in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

// On-disk field sizes of the directory records.
inline constexpr size_t kArchiveExtBytes = 4;    // ext[4], NUL-terminated, <= 3 chars
inline constexpr size_t kArchiveNameBytes = 13;  // name[13], NUL-terminated, <= 12 chars
inline constexpr size_t kArchiveGroupSize = kArchiveExtBytes + 4 + 4;
inline constexpr size_t kArchiveEntrySize = kArchiveNameBytes + 4 + 4;
inline constexpr size_t kArchiveMaxBase = kArchiveNameBytes - 1;
inline constexpr size_t kArchiveMaxExt = kArchiveExtBytes - 1;
static_assert(kArchiveGroupSize == 12, "ArchiveGroup is 12 bytes on disk");
static_assert(kArchiveEntrySize == 21, "ArchiveEntry is 21 bytes on disk");

// One extension group of the directory, as read (field by field) from disk.
struct ArchiveGroup {
    char ext[kArchiveExtBytes] = {};  // a damaged file may leave no NUL: use strnlen
    uint32_t entryCount = 0;
    uint32_t entryTableOffset = 0;
};

// One member of a group's table, as read from disk.
struct ArchiveEntry {
    char name[kArchiveNameBytes] = {};  // a damaged file may leave no NUL: use strnlen
    uint32_t size = 0;
    uint32_t offset = 0;
};

// An open archive member or loose file. Owns `stream`.
struct ArchiveFile {
    int32_t size = 0;              // member length; 0 for a loose file and after a failure
    std::FILE* stream = nullptr;   // at the member's first byte; null when the open failed
    int64_t start = 0;             // absolute offset of the member's first byte in `stream`
    int64_t limit = 0;             // bytes a reader may read from `start` (see top of file)
};

// The ordering of archive names: bytes compared one by one as signed chars
// after mapping a-z (only) to A-Z; a prefix sorts first. <0, 0 or >0.
int CompareArchiveNames(std::string_view a, std::string_view b);

// Opens `member` from the archive `archive` in `folder` (CP932 engine path;
// null means WorkingFolder()). A null `archive` opens `member` as a loose file
// in WorkingFolder(): such names come from scripts and data and must be plain
// file names (IsSafeDataName), else the open fails. Failure: null stream, size 0.
ArchiveFile OpenArchiveFile(const char* archive, const char* member, const char* folder);

// Opens a file that the engine named itself (for example a save file in the
// user's save folder, or a fixed file name joined to InstallDir); never a name
// from game data, which must go through OpenArchiveFile. `path` is tried as a
// host path (UTF-8) as it stands, then as an engine path (CP932, '\'
// separators, any letter case) through ResolvePath. size 0, limit = length.
ArchiveFile OpenLooseFile(const std::string& path);

// Opens `member` from an archive given by its host path (UTF-8, opened as it
// stands); for tools and tests that hold archives outside the game folders.
ArchiveFile OpenArchiveFileAt(const std::string& utf8ArchivePath, const char* member);

// One member as the directory lists it.
struct ArchiveListEntry {
    std::string name;  // "name.ext" (CP932), or the bare name in a group without extension
    uint32_t size = 0;
    uint32_t offset = 0;
};

// Reads the whole directory, groups in file order, entries in table order.
// Fails with a message when any count, offset or size passes the end of file
// or two groups' entry tables overlap (so the listing is never longer than
// the file can hold).
bool ReadArchiveDirectory(const std::string& utf8ArchivePath, std::vector<ArchiveListEntry>* out,
                          std::string* error);

// Closes the stream if open and clears the record; closing twice is harmless.
void CloseArchiveFile(ArchiveFile& file);

// Closes the file when it leaves scope.
class ScopedArchiveFile {
public:
    explicit ScopedArchiveFile(ArchiveFile f) : f_(f) {}
    ~ScopedArchiveFile() { CloseArchiveFile(f_); }
    ScopedArchiveFile(const ScopedArchiveFile&) = delete;
    ScopedArchiveFile& operator=(const ScopedArchiveFile&) = delete;
    ArchiveFile& operator*() { return f_; }
    ArchiveFile* operator->() { return &f_; }
    explicit operator bool() const { return f_.stream != nullptr; }

private:
    ArchiveFile f_;
};

// Reads the whole open member (`limit` bytes from `start`) into `out`. Fails
// when the member is longer than maxSize or the file ends early.
bool ReadArchiveMember(ArchiveFile& file, std::vector<uint8_t>& out,
                       size_t maxSize = size_t(1) << 31);

// Opens `member` of the archive in g_settings.InstallDir (flag non-zero) or
// g_settings.InstallSrc (flag zero), always joined with one backslash (an
// empty folder is the working folder). The
// patch archive "CHIP+.ARC" is always taken from InstallDir, where the picture
// archive choice probes it. On success the stream is at the member's first
// byte and *outSize (if given) is its length, which is also the most a reader
// may read; on failure null and *outSize = 0.
std::FILE* OpenArchiveMember(const char* archive, const char* member, int32_t* outSize,
                             int installFolderFlag);

// True when `archive` (in `folder`, null = WorkingFolder()) holds `member`.
bool ArchiveHasMember(const char* archive, const char* member, const char* folder = nullptr);

// The two-letter picture-name prefixes of the two large-picture groups:
// background and event pictures ("BG", "EV") whose stem ends in 'l' live in
// LCHIP.ARC; character and novel pictures ("CG", "NO") ending in 'l' live in
// LCHIP2.ARC, except the novel-mode pages ("NOVEL...") which stay in CHIP.ARC.
inline constexpr const char* kLargePictureGroup1[2] = {"BG", "EV"};
inline constexpr const char* kLargePictureGroup2[2] = {"CG", "NO"};

// The archive to read a picture from: "CHIP+.ARC", "CHIP.ARC", "LCHIP.ARC"
// or "LCHIP2.ARC" (static strings).
const char* FindPictureArchive(const char* pictureName);

// "CHIP+.ARC" when the patch archive holds the picture (or its PNG), else the
// per-letter archive "Chip_%c.arc" of the name's first character.
std::string FindLayerPictureArchive(const char* pictureName);

}  // namespace hs
