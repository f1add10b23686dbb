/*
 * Finds named members in archive files and opens them, or plain files, as streams with a start and
 * a length. An archive begins with a group count and one record per file extension; each record
 * points to a table of names, sizes and offsets. Opening a member reads the group list in order,
 * then searches one table by halves, so that table must be sorted as CompareArchiveNames orders
 * names. ReadArchiveDirectory instead loads the whole file and checks every table before it lists
 * anything. The picture functions at the end choose an archive by name, asking the patch archive
 * first.
 */
#include "platform/archive.h"

#include "host/ascii.h"
#include "host/bytes.h"
#include "host/paths.h"
#include "platform/archive_names.h"
#include "platform/settings.h"
#include "platform/work_meter.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace hs {
namespace {

// Names order as signed bytes after folding.
int UpperAscii(char c) { return static_cast<signed char>(AsciiUpper(c)); }

// Opens a host file for reading and tells its length.
std::FILE* OpenHostFile(const std::string& utf8Path, int64_t* length) {
    AddWork(kFileOpenWork);
    std::FILE* f = std::fopen(utf8Path.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st;
    // Opening a directory for reading can succeed on some systems, and only a regular file has a
    // length that the later bounds checks can rely on.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    *length = int64_t(st.st_size);
    return f;
}

// A short read counts as a failure, so callers never see a partly filled record.
bool ReadAt(std::FILE* f, int64_t offset, void* buf, size_t n) {
    if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
    return std::fread(buf, 1, n, f) == n;
}

// The full name an entry is sorted and matched by. A group with an empty
// extension holds names that have no dot, so nothing is appended there:
// "name." could never equal a dotless member name.
std::string EntryFullName(const char* name, const char* ext) {
    // The stored fields may fill their whole width without a NUL, hence the bounded lengths.
    std::string s(name, strnlen(name, kArchiveNameBytes));
    size_t extLen = strnlen(ext, kArchiveExtBytes);
    if (extLen) {
        s += '.';
        s.append(ext, extLen);
    }
    return s;
}

// Finds `member` in the open archive `f` of `fileLength` bytes. On success the
// stream is at the member's first byte.
bool FindMember(std::FILE* f, int64_t fileLength, const char* member, ArchiveEntry* found) {
    std::string_view name(member);
    // The extension starts after the first dot, so "a.b.yip" is looked for in a group named
    // "b.yip", not "yip". A name without a dot wants the group whose extension is empty.
    size_t dot = name.find('.');
    std::string_view wantExt = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);

    uint8_t word[4];
    if (!ReadAt(f, 0, word, 4)) return false;
    uint64_t groupCount = LoadU32(word);
    // The whole group list must lie inside the file, which also keeps a wild
    // count from reading on for ever.
    if (4 + groupCount * kArchiveGroupSize > uint64_t(fileLength)) return false;

    // The group's extension as stored; the field may lack its NUL.
    char ext[kArchiveExtBytes + 1] = {};
    ArchiveGroup group;
    bool matched = false;
    for (uint64_t g = 0; g < groupCount; ++g) {
        uint8_t rec[kArchiveGroupSize];
        // The stream already stands behind the count, so the records are read one after another
        // without seeking. The first group with a matching extension wins, and a later one of the
        // same name is not searched.
        if (std::fread(rec, 1, sizeof rec, f) != sizeof rec) return false;
        std::memcpy(ext, rec, kArchiveExtBytes);
        if (AsciiEqualNoCase(std::string_view(ext, strnlen(ext, kArchiveExtBytes)), wantExt)) {
            std::memcpy(group.ext, ext, kArchiveExtBytes);
            group.entryCount = LoadU32(rec + 4);
            group.entryTableOffset = LoadU32(rec + 8);
            matched = true;
            break;
        }
    }
    if (!matched || group.entryCount == 0) return false;
    // The sum is made in 64 bits, as an offset and a count near the 32-bit limit would otherwise
    // wrap and pass.
    if (uint64_t(group.entryTableOffset) + uint64_t(group.entryCount) * kArchiveEntrySize >
        uint64_t(fileLength))
        return false;

    // The bounds are signed so that high can fall to -1 and end the loop when the name sorts
    // before the first entry.
    int64_t low = 0, high = int64_t(group.entryCount) - 1;
    while (low <= high) {
        int64_t mid = (low + high) / 2;
        uint8_t rec[kArchiveEntrySize];
        if (!ReadAt(f, int64_t(group.entryTableOffset) + int64_t(kArchiveEntrySize) * mid, rec,
                    sizeof rec))
            return false;
        char entryName[kArchiveNameBytes + 1] = {};
        std::memcpy(entryName, rec, kArchiveNameBytes);
        // The comparison uses the full name with its extension, since the dot takes part in the
        // order. A negative result means the entry sorts before the wanted name, so the search
        // goes on in the upper half.
        int c = CompareArchiveNames(EntryFullName(entryName, ext), name);
        if (c == 0) {
            uint32_t size = LoadU32(rec + kArchiveNameBytes);
            uint32_t offset = LoadU32(rec + kArchiveNameBytes + 4);
            // OpenMemberAt stores the size as a signed 32-bit number, so a larger one would turn
            // negative.
            if (size > uint32_t(INT32_MAX)) return false;
            if (uint64_t(offset) + size > uint64_t(fileLength)) return false;
            // OpenArchiveMember hands out the bare stream without its offset, so its callers
            // depend on this position.
            if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
            std::memcpy(found->name, entryName, kArchiveNameBytes);
            found->size = size;
            found->offset = offset;
            return true;
        }
        if (c < 0) low = mid + 1;
        else high = mid - 1;
    }
    return false;
}

// On success the result owns the stream until CloseArchiveFile; on failure the file is closed here
// and the result has no stream. The start and limit mark the member's bytes inside the archive,
// which the stream itself does not enforce.
ArchiveFile OpenMemberAt(const std::string& archiveHostPath, const char* member) {
    ArchiveFile result;
    if (!member) return result;
    int64_t length = 0;
    std::FILE* f = OpenHostFile(archiveHostPath, &length);
    if (!f) return result;
    ArchiveEntry entry;
    if (!FindMember(f, length, member, &entry)) {
        std::fclose(f);
        return result;
    }
    result.stream = f;
    result.size = int32_t(entry.size);
    result.start = entry.offset;
    result.limit = entry.size;
    return result;
}

// A "yip" picture also counts as patched when the patch archive holds a "png" of the same stem,
// which is tried first. The answer does not tell which of the two names was found.
bool HasPatchPicture(const char* name) {
    std::string_view n(name);
    size_t dot = n.find('.');
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : n.substr(dot + 1);
    if (AsciiEqualNoCase(ext, "yip")) {
        // This is the same dot as the first one, because the text after that was exactly "yip".
        size_t last = n.rfind('.');
        std::string png(n.substr(0, last));
        png += ".png";
        if (ArchiveHasMember(kPicturePatchArchive, png.c_str(), nullptr)) return true;
    }
    return ArchiveHasMember(kPicturePatchArchive, name, nullptr);
}

// A loose file starts at the default offset and gives its length in limit alone; size keeps its
// default.
ArchiveFile OpenHostLooseFile(const std::string& utf8Path) {
    ArchiveFile result;
    int64_t length = 0;
    std::FILE* f = OpenHostFile(utf8Path, &length);
    if (!f) return result;
    result.stream = f;
    result.limit = length;
    return result;
}

}  // namespace

// When one name is the beginning of the other, the shorter comes first. Bytes compare as signed,
// so 0x82 counts as -126 and sorts before the letters. The search in FindMember relies on exactly
// this order: a change here would make members unreachable in existing archives.
int CompareArchiveNames(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int x = UpperAscii(a[i]), y = UpperAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

ArchiveFile OpenArchiveFile(const char* archive, const char* member, const char* folder) {
    if (!member) return {};
    if (!archive) {
        // Loose files named by scripts and data stay inside the working folder.
        if (!IsSafeDataName(member)) return {};
        return OpenHostLooseFile(ResolvePath("", member));
    }
    // A null folder is the working folder (a host path); a given folder is an
    // engine path, relative ones taken from the working folder.
    std::string path = folder ? ResolvePath("", JoinEnginePath(folder, archive))
                              : ResolvePath("", archive);
    return OpenMemberAt(path, member);
}

// The path is tried as given first, and only if that fails is it taken from the working folder.
ArchiveFile OpenLooseFile(const std::string& path) {
    if (path.empty()) return {};
    ArchiveFile f = OpenHostLooseFile(path);
    return f.stream ? f : OpenHostLooseFile(ResolvePath("", path));
}

ArchiveFile OpenArchiveFileAt(const std::string& utf8ArchivePath, const char* member) {
    return OpenMemberAt(utf8ArchivePath, member);
}

// The error text, if wanted, begins with the archive's path. The output list is replaced only on
// success.
bool ReadArchiveDirectory(const std::string& utf8ArchivePath, std::vector<ArchiveListEntry>* out,
                          std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = utf8ArchivePath + ": " + why;
        return false;
    };
    std::vector<uint8_t> bytes;
    // Offsets in the format have 32 bits, which sets the largest file accepted.
    if (!ReadWholeFile(utf8ArchivePath, bytes, size_t(UINT32_MAX)))
        return fail(FileExists(utf8ArchivePath) ? "cannot read (or larger than 4 GiB)" : "cannot open");
    ByteReader r(bytes);
    uint64_t groupCount = r.u32();
    if (!r.ok()) return fail("shorter than its group count");
    // Once the whole group list is known to fit, the loop below can read its records without
    // testing the reader again.
    if (4 + groupCount * kArchiveGroupSize > bytes.size())
        return fail(std::to_string(groupCount) + " groups do not fit in the file");
    struct GroupTable {
        std::string ext;
        uint64_t table, count;
    };
    std::vector<GroupTable> groups;
    for (uint64_t g = 0; g < groupCount; ++g) {
        std::string ext = r.fixedString(kArchiveExtBytes);
        uint64_t count = r.u32();
        uint64_t table = r.u32();
        // An empty group is dropped before its table offset is looked at, so that offset may hold
        // anything.
        if (!count) continue;
        if (table + count * kArchiveEntrySize > bytes.size())
            return fail("the table of group '" + ext + "' passes the end of the file");
        groups.push_back({std::move(ext), table, count});
    }
    // Each entry belongs to one group: tables that share entries would list
    // them once per group, so the listing could outgrow the file many times.
    std::vector<const GroupTable*> byOffset;
    // These pointers refer into the groups vector, which must not grow from here on.
    for (const GroupTable& g : groups) byOffset.push_back(&g);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const GroupTable* a, const GroupTable* b) { return a->table < b->table; });
    // After sorting by offset, comparing neighbours is enough, since a table that ends before the
    // next begins cannot reach a later one. Tables that merely touch are accepted.
    for (size_t k = 1; k < byOffset.size(); ++k) {
        const GroupTable& prev = *byOffset[k - 1];
        if (prev.table + prev.count * kArchiveEntrySize > byOffset[k]->table)
            return fail("the tables of groups '" + prev.ext + "' and '" + byOffset[k]->ext + "' overlap");
    }
    // The entries are gathered in a local list, so a bad member found late leaves the caller's
    // list as it was. Groups are walked in the order of the file, not in the sorted order used for
    // the overlap check.
    std::vector<ArchiveListEntry> list;
    for (const GroupTable& g : groups) {
        const std::string& ext = g.ext;
        const uint64_t count = g.count;
        ByteReader t(bytes.data() + g.table, size_t(count * kArchiveEntrySize));
        for (uint64_t i = 0; i < count; ++i) {
            // The extra byte stays zero and ends a name that fills its field.
            char name[kArchiveNameBytes + 1] = {};
            t.bytes(name, kArchiveNameBytes);
            ArchiveListEntry e;
            e.name = EntryFullName(name, ext.c_str());
            e.size = t.u32();
            e.offset = t.u32();
            if (uint64_t(e.offset) + e.size > bytes.size())
                return fail("member '" + e.name + "' passes the end of the file");
            list.push_back(std::move(e));
        }
    }
    *out = std::move(list);
    return true;
}

// Resetting the record drops the closed stream, so a second call, or one on a file that never
// opened, does nothing more.
void CloseArchiveFile(ArchiveFile& file) {
    if (file.stream) std::fclose(file.stream);
    file = ArchiveFile();
}

// Reads the whole member from its start, wherever earlier reads left the stream, and does not
// close it. On failure the output is empty.
bool ReadArchiveMember(ArchiveFile& file, std::vector<uint8_t>& out, size_t maxSize) {
    out.clear();
    // The limit is compared before the buffer is allocated, so an oversized member costs no
    // memory.
    if (!file.stream || file.limit < 0 || uint64_t(file.limit) > maxSize) return false;
    std::vector<uint8_t> buf(size_t(file.limit));
    if (fseeko(file.stream, off_t(file.start), SEEK_SET) != 0) return false;
    AddWork(buf.size());
    // An empty member is a success and skips the read, as an empty vector may have no data
    // pointer.
    if (!buf.empty() && std::fread(buf.data(), 1, buf.size(), file.stream) != buf.size()) return false;
    out = std::move(buf);
    return true;
}

// The caller owns the returned stream and must close it. It stands at the member's first byte but
// runs on to the end of the archive, so the caller has to stop after outSize bytes. On failure the
// size is 0.
std::FILE* OpenArchiveMember(const char* archive, const char* member, int32_t* outSize,
                             int installFolderFlag) {
    if (outSize) *outSize = 0;
    if (!archive || !member) return nullptr;
    // The patch archive is probed in the install folder; read it from there too,
    // or a patched picture would be looked for in a different copy.
    bool fromInstallDir = installFolderFlag != 0 || AsciiEqualNoCase(archive, kPicturePatchArchive);
    const char* folder = fromInstallDir ? g_settings.InstallDir : g_settings.InstallSrc;
    std::string dir(folder, strnlen(folder, sizeof g_settings.InstallDir));
    // An unset folder means the working folder here, not the file-system root.
    std::string path = dir.empty() ? ResolvePath("", archive) : ResolvePath("", dir + '\\' + archive);
    ArchiveFile f = OpenMemberAt(path, member);
    if (!f.stream) return nullptr;
    if (outSize) *outSize = f.size;
    return f.stream;
}

// Each call opens the archive, searches it and closes it again, so asking repeatedly has a cost.
bool ArchiveHasMember(const char* archive, const char* member, const char* folder) {
    ArchiveFile f = OpenArchiveFile(archive, member, folder);
    bool found = f.stream != nullptr;
    CloseArchiveFile(f);
    return found;
}

// The rules apply in order and the first match decides. A patched picture wins over everything,
// and names other than "yip" go to the ordinary archive. For instance, an unpatched "B01b.yip"
// begins with B and ends in b before the dot, so it goes to the large archive.
const char* FindPictureArchive(const char* pictureName) {
    if (!pictureName) return kPictureArchive;
    std::string_view n(pictureName);
    if (HasPatchPicture(pictureName)) return kPicturePatchArchive;
    size_t dot = n.find('.');
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : n.substr(dot + 1);
    if (!AsciiEqualNoCase(ext, "yip")) return kPictureArchive;
    // The last letter stands just before the first dot; a name that starts
    // with its dot has none.
    char last = dot > 0 ? n[dot - 1] : '\0';
    if (AsciiStartsWithNoCase(n, "B") && (last == 'b' || last == 'B')) return kLargePictureArchive;
    bool largeEnd = last == 'l' || last == 'L';
    for (const char* prefix : kLargePictureGroup1)
        if (largeEnd && AsciiStartsWithNoCase(n, prefix)) return kLargePictureArchive;
    // A name that fits prefixes in both lists was already settled by the first. The exception for
    // "NOVEL" applies to this second list alone.
    for (const char* prefix : kLargePictureGroup2)
        if (largeEnd && AsciiStartsWithNoCase(n, prefix) && !AsciiStartsWithNoCase(n, "NOVEL"))
            return kLargePictureArchive2;
    return kPictureArchive;
}

std::string FindLayerPictureArchive(const char* pictureName) {
    if (!pictureName || !*pictureName) return std::string();
    // The patch archive comes first here too; otherwise the name's first character, passed on
    // without changing its case, selects the archive.
    if (HasPatchPicture(pictureName)) return kPicturePatchArchive;
    char buf[32];
    std::snprintf(buf, sizeof buf, kLayerPictureArchiveFormat, pictureName[0]);
    return buf;
}

}  // namespace hs
