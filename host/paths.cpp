#include "host/paths.h"

#include "host/ascii.h"
#include "host/cp932.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hs {
namespace {

std::vector<std::string> SplitEnginePath(std::string_view p) {
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        // A trail byte may be 0x5C; it is not a separator.
        if (IsCp932LeadByte(uint8_t(c)) && i + 1 < p.size()) {
            cur += c;
            cur += p[++i];
            continue;
        }
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

bool IsAsciiOnly(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

bool IsSafeDataName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = name[i];
        if (IsCp932LeadByte(c) && i + 1 < name.size()) { ++i; continue; }
        if (c == '/' || c == '\\' || c == ':' || c == 0) return false;
    }
    return true;
}

bool IsSafeDataPath(std::string_view path) {
    size_t start = 0;
    // A whole character at a time: a trail byte may be 0x5C, and is no
    // separator.
    for (size_t i = 0; i < path.size(); i += Cp932CharLength(path, i)) {
        if (path[i] != '\\' && path[i] != '/') continue;
        if (!IsSafeDataName(path.substr(start, i - start))) return false;
        start = i + 1;
    }
    return IsSafeDataName(path.substr(start));
}

namespace {
std::string g_workingFolder;
}

void SetWorkingFolder(const std::string& folder) { g_workingFolder = folder; }
const std::string& WorkingFolder() { return g_workingFolder; }

std::string JoinEnginePath(std::string_view folder, std::string_view name) {
    std::string s(folder);
    if (!s.empty() && s.back() != '\\' && s.back() != '/') s += '\\';
    s += name;
    return s;
}

std::string ResolvePath(std::string_view base, std::string_view cp932Path) {
    bool absolute = !cp932Path.empty() && (cp932Path[0] == '/' || cp932Path[0] == '\\');
    std::string cur = absolute ? std::string("/") : std::string(base.empty() ? std::string_view(g_workingFolder) : base);
    if (!absolute && cur.empty()) cur = ".";
    bool exists = true;
    for (const std::string& part : SplitEnginePath(cp932Path)) {
        std::string utf8 = IsAsciiOnly(part) ? part : Cp932ToUtf8(part);
        std::string dir = cur;
        std::string exact = (dir == "/" ? "" : dir) + "/" + utf8;
        if (exists && part != "." && part != ".." && access(exact.c_str(), F_OK) != 0) {
            std::string found;
            if (DIR* d = opendir(dir.c_str())) {
                while (dirent* e = readdir(d)) {
                    if (AsciiEqualNoCase(e->d_name, utf8)) { found = e->d_name; break; }
                }
                closedir(d);
            }
            if (found.empty()) exists = false;
            else exact = (dir == "/" ? "" : dir) + "/" + found;
        }
        cur = exact;
    }
    return cur;
}

bool FileExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& p) {
    if (p.empty()) return false;
    if (IsDirectory(p)) return true;
    size_t slash = p.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakeDirectories(p.substr(0, slash));
    return mkdir(p.c_str(), 0755) == 0 || errno == EEXIST ? IsDirectory(p) : false;
}

namespace {

// Closes a descriptor also when growing the memory throws.
struct Closer {
    int fd;
    ~Closer() {
        if (fd >= 0) close(fd);
    }
};

// Reads a whole open file with one read sized by the length it tells, into
// memory `grow(want, kept)` gives: `want` bytes whose first `kept` are those
// read so far, or null when memory ran short (`data` holds `capacity` bytes to
// begin with). A file that grows meanwhile is read on into twice the memory.
// The bytes read into `size`; false past maxSize, on a failed read or short
// memory.
template <class Grow>
bool ReadOpenFileInto(int fd, size_t maxSize, uint8_t* data, size_t capacity, Grow&& grow, size_t& size) {
    size = 0;
    struct stat st;
    size_t expect = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (uint64_t(st.st_size) > maxSize) return false;
        expect = size_t(st.st_size);
    }
    // One byte beyond the length the file tells: the read that finds it
    // empty ends the file without a second call.
    for (size_t want = expect + 1;;) {
        if (capacity < want) {
            data = grow(want, size);
            if (!data) return false;
            capacity = want;
        }
        const ssize_t n = read(fd, data + size, capacity - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        size += size_t(n);
        if (size > maxSize) return false;
        if (size == capacity) want = std::min(maxSize, capacity * 2) + 1;
    }
}

// The whole open file into `out`; emptied when it fails.
bool ReadOpenFile(int fd, std::vector<uint8_t>& out, size_t maxSize) {
    out.clear();
    size_t size = 0;
    const auto grow = [&](size_t want, size_t) {
        out.resize(want);
        return out.data();
    };
    const bool ok = fd >= 0 && ReadOpenFileInto(fd, maxSize, out.data(), 0, grow, size);
    out.resize(ok ? size : 0);
    return ok;
}

bool ReadOpenFile(int fd, FileBytes& out, size_t maxSize) {
    const auto grow = [&](size_t want, size_t kept) -> uint8_t* {
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[want]);
        if (!grown) return nullptr;
        if (kept) std::memcpy(grown.get(), out.data.get(), kept);
        out.data = std::move(grown);
        out.capacity = want;
        return out.data.get();
    };
    size_t size = 0;
    const bool ok = fd >= 0 && ReadOpenFileInto(fd, maxSize, out.data.get(), out.capacity, grow, size);
    out.size = ok ? size : 0;
    return ok;
}

// What a file's mode says stands there.
StandingThing StandingThingOf(mode_t mode) {
    return S_ISREG(mode)                    ? StandingThing::kFile
           : S_ISLNK(mode)                  ? StandingThing::kLink
           : S_ISDIR(mode)                  ? StandingThing::kFolder
           : S_ISFIFO(mode)                 ? StandingThing::kPipe
           : S_ISCHR(mode) || S_ISBLK(mode) ? StandingThing::kDevice
                                            : StandingThing::kOther;
}

// The thing in the words of the error output.
const char* InWords(StandingThing thing) {
    switch (thing) {
    case StandingThing::kNothing: return "nothing";
    case StandingThing::kFile: return "a file";
    case StandingThing::kLink: return "a link";
    case StandingThing::kFolder: return "a folder";
    case StandingThing::kPipe: return "a pipe";
    case StandingThing::kDevice: return "a device";
    case StandingThing::kNoFolder: return "a folder on its way is not one";
    case StandingThing::kUnseen: return "cannot be looked at";
    case StandingThing::kOther: break;
    }
    return "not a file";
}

// What stands at `p` itself; false (errno set, `thing` kNoFolder or
// kUnseen) when it cannot be looked at. Nothing there is kNothing.
bool LookAt(const std::string& p, StandingThing& thing) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
        thing = errno == ENOENT    ? StandingThing::kNothing
                : errno == ENOTDIR ? StandingThing::kNoFolder
                                   : StandingThing::kUnseen;
        return errno == ENOENT;
    }
    thing = StandingThingOf(st.st_mode);
    return true;
}

// `what` stands in the file's place, in the words of the error output.
std::string StandsInItsPlace(StandingThing what) { return std::string(InWords(what)) + " stands in the file's place"; }

}  // namespace

bool FindFolderNotAFolder(const std::string& p, std::string& folder, StandingThing& thing) {
    // Each folder on the way from the top, as the path is followed: a link
    // to a folder is one.
    for (size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1)) {
        if (p[slash - 1] == '/') continue;
        const std::string way = p.substr(0, slash);
        struct stat st;
        if (stat(way.c_str(), &st) != 0) return false;
        if (S_ISDIR(st.st_mode)) continue;
        folder = way;
        return LookAt(way, thing);
    }
    return false;
}

int OpenFileOfItsOwn(const std::string& p, FileFound& found, std::string* why, StandingThing* there) {
    const auto refuse = [&](FileFound f, StandingThing thing, const std::string& said) {
        found = f;
        if (why) *why = said;
        if (there) *there = thing;
        return -1;
    };
    // Not blocking: a pipe opens at once, writer or none, and is then seen
    // for what it is. Not following a link: its target is not the file's own.
    Closer fd{open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)};
    if (fd.fd < 0) {
        const int err = errno;
        StandingThing thing;
        if (!LookAt(p, thing)) return refuse(FileFound::kUnreadable, thing, std::strerror(err));
        if (thing == StandingThing::kNothing) return refuse(FileFound::kNone, thing, "no file");
        // A link (O_NOFOLLOW's ELOOP), a socket (ENXIO).
        if (thing != StandingThing::kFile) return refuse(FileFound::kNotAFile, thing, StandsInItsPlace(thing));
        return refuse(FileFound::kUnreadable, thing, std::strerror(err));
    }
    struct stat st;
    if (fstat(fd.fd, &st) != 0) return refuse(FileFound::kUnreadable, StandingThing::kUnseen, std::strerror(errno));
    const StandingThing thing = StandingThingOf(st.st_mode);
    if (thing != StandingThing::kFile) return refuse(FileFound::kNotAFile, thing, StandsInItsPlace(thing));
    // A file's reads wait as usual.
    const int flags = fcntl(fd.fd, F_GETFL);
    if (flags < 0 || fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(FileFound::kUnreadable, thing, std::strerror(errno));
    found = FileFound::kFile;
    if (there) *there = thing;
    return std::exchange(fd.fd, -1);
}

OwnFile::OwnFile(const std::string& p) : fd(OpenFileOfItsOwn(p, found)) {}

OwnFile::~OwnFile() {
    if (fd >= 0) close(fd);
}

bool OwnFile::ReadAt(uint64_t offset, void* out, size_t n) const {
    if (fd < 0 || offset > uint64_t(std::numeric_limits<off_t>::max()) - n) return false;
    auto* b = static_cast<uint8_t*>(out);
    for (size_t got = 0; got < n;) {
        const ssize_t r = pread(fd, b + got, n - got, off_t(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

bool OwnFile::Size(uint64_t& bytes) const {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    bytes = uint64_t(st.st_size);
    return true;
}

bool IsFileOfItsOwn(const std::string& p, int64_t* lastWriteSeconds) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (lastWriteSeconds) *lastWriteSeconds = int64_t(st.st_mtime);
    return true;
}

bool ReadWholeFile(const std::string& p, std::vector<uint8_t>& out, size_t maxSize) {
    const Closer fd{open(p.c_str(), O_RDONLY | O_CLOEXEC)};
    return ReadOpenFile(fd.fd, out, maxSize);
}

bool ReadWholeFile(const std::string& p, FileBytes& out, size_t maxSize) {
    const Closer fd{open(p.c_str(), O_RDONLY | O_CLOEXEC)};
    return ReadOpenFile(fd.fd, out, maxSize);
}

namespace {

// A file of its own read by `read` (given the open descriptor); what stood
// there.
template <class Read>
FileFound ReadOwnFile(const std::string& p, size_t maxSize, std::string* why, StandingThing* there, Read&& read) {
    FileFound found = FileFound::kNone;
    const Closer fd{OpenFileOfItsOwn(p, found, why, there)};
    if (fd.fd < 0) return found;
    if (read(fd.fd)) return FileFound::kFile;
    if (why) *why = "cannot be read, or longer than " + std::to_string(maxSize) + " bytes";
    return FileFound::kUnreadable;
}

}  // namespace

FileFound ReadFileOfItsOwn(const std::string& p, std::vector<uint8_t>& out, size_t maxSize, std::string* why,
                           StandingThing* there) {
    out.clear();
    return ReadOwnFile(p, maxSize, why, there, [&](int fd) { return ReadOpenFile(fd, out, maxSize); });
}

FileFound ReadFileOfItsOwn(const std::string& p, FileBytes& out, size_t maxSize, std::string* why,
                           StandingThing* there) {
    out.size = 0;
    return ReadOwnFile(p, maxSize, why, there, [&](int fd) { return ReadOpenFile(fd, out, maxSize); });
}

FileFound ReadFileStartOfItsOwn(const std::string& p, std::vector<uint8_t>& out, size_t n, bool& longer,
                                std::string* why, StandingThing* there) {
    out.clear();
    longer = false;
    // One byte beyond the start tells whether there is more.
    const FileFound found = ReadOwnFile(p, n, why, there, [&](int fd) {
        out.resize(n + 1);
        size_t size = 0;
        while (size < out.size()) {
            const ssize_t got = read(fd, out.data() + size, out.size() - size);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) break;
            size += size_t(got);
        }
        longer = size > n;
        out.resize(std::min(size, n));
        return true;
    });
    if (found != FileFound::kFile) out.clear();
    return found;
}

namespace {

// The file a write to `p` lands in: a symbolic link is followed to its target
// (a dangling one to the file it names), so the link itself stays. Empty for a
// chain of links that never ends.
std::string WriteTarget(const std::string& p) {
    std::string cur = p;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return cur;
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(cur.c_str(), target.data(), target.size());
        if (n <= 0 || size_t(n) >= target.size()) return cur;
        target.resize(size_t(n));
        if (target[0] != '/') {
            const size_t slash = cur.rfind('/');
            if (slash != std::string::npos) target = cur.substr(0, slash + 1) + target;
        }
        cur = target;
    }
    errno = ELOOP;
    return std::string();
}

}  // namespace

namespace {

// IsRegularFileOrAbsent, telling what stands there.
bool RegularFileOrAbsent(const std::string& path, std::string* why, StandingThing& thing) {
    if (!LookAt(path, thing)) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    if (!SomethingElseStands(thing)) return true;
    if (why) *why = StandsInItsPlace(thing);
    return false;
}

}  // namespace

bool IsRegularFileOrAbsent(const std::string& path, std::string* why) {
    StandingThing thing;
    return RegularFileOrAbsent(path, why, thing);
}

namespace {

// A temporary file's name: its file's, this mark, then as many letters or
// digits as mkstemp fills in for the X's.
constexpr std::string_view kTemporaryMark = ".tmp";
constexpr size_t kTemporaryLetters = 6;

// The folder of `p` synced: a rename in it lasts a crash only then.
void SyncFolderOf(const std::string& p) {
    const size_t slash = p.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

FillStep g_fillStep = nullptr;

// All `size` bytes of `data` written into a temporary file; false with errno
// set.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* b = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t w = g_fillStep ? g_fillStep(fd, b, size) : write(fd, b, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        b += w;
        size -= size_t(w);
    }
    return true;
}

// A name of its own beside `p`, made by this call (O_CREAT | O_EXCL), so
// that nothing that stood there already is written into, filled by
// `fill(fd)` (false with errno set when it fails), given `mode` and flushed
// to disk. Its name, or empty with `err` set and nothing left behind.
template <class Fill>
std::string MakeTemporaryBeside(const std::string& p, mode_t mode, int& err, Fill&& fill) {
    std::string tmp = p + std::string(kTemporaryMark) + std::string(kTemporaryLetters, 'X');
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return std::string();
    }
    const bool ok = fill(fd) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    err = errno;
    const bool closed = close(fd) == 0;
    if (ok && closed) return tmp;
    if (ok) err = errno;
    unlink(tmp.c_str());
    return std::string();
}

std::string WriteTemporaryBeside(const std::string& p, const void* data, size_t size, mode_t mode, int& err) {
    return MakeTemporaryBeside(p, mode, err, [&](int fd) { return WriteAll(fd, data, size); });
}

// The whole of the open file `from`, from its start, written into `to`.
bool CopyInto(int from, int to) {
    std::vector<char> buffer(size_t(1) << 16);
    for (off_t at = 0;;) {
        const ssize_t n = pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(to, buffer.data(), size_t(n))) return false;
        at += n;
    }
}

// The permissions a file written at `p` gets: a replaced file keeps its
// own; a new one is readable by all.
mode_t ModeFor(const std::string& p) {
    struct stat old;
    if (stat(p.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    return 0644;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error,
                     ExistingFile existing, StandingThing* there) {
    std::string refused;
    StandingThing thing = StandingThing::kOther;
    const bool refuse = existing == ExistingFile::kRegularOnly && !RegularFileOrAbsent(path, &refused, thing);
    if (there && existing == ExistingFile::kRegularOnly) *there = thing;
    if (refuse) {
        if (error) *error = path + ": " + refused;
        return false;
    }
    const std::string p = existing == ExistingFile::kRegularOnly ? path : WriteTarget(path);
    if (p.empty()) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    int err = 0;
    const std::string tmp = WriteTemporaryBeside(p, data, size, ModeFor(p), err);
    if (tmp.empty()) {
        if (error) *error = p + ": " + std::strerror(err);
        return false;
    }
    if (std::rename(tmp.c_str(), p.c_str()) != 0) {
        err = errno;
        unlink(tmp.c_str());
        if (error) *error = p + ": " + std::strerror(err);
        return false;
    }
    SyncFolderOf(p);
    return true;
}

namespace {

int RenameNoReplace(const char* from, const char* to) {
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// The folder refuses the file a second name for what the folder is (a FAT
// or exFAT stick, some network and FUSE folders) or for how many names the
// file has, not for what stands there or a fault of the disk.
bool SecondNameRefused(int err) { return err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS; }

// Gives `from`, a file this call made, the name `to` where nothing stands,
// never replacing what does: a rename that refuses to replace, or, in a
// folder that knows none, a rename once nothing is seen at `to` (only
// something put there between the look and the rename would be replaced).
// 0, or an errno (EEXIST: something stands at `to`).
int RenameWithoutReplacing(const std::string& from, const std::string& to, const NamingSteps& steps) {
    if (steps.renameNoReplace(from.c_str(), to.c_str()) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Whether the regular file at `name` itself is the one `st` describes.
bool IsSameFile(const std::string& name, const struct stat& st) {
    struct stat there;
    return lstat(name.c_str(), &there) == 0 && S_ISREG(there.st_mode) && there.st_dev == st.st_dev &&
           there.st_ino == st.st_ino;
}

}  // namespace

NamingSteps SystemNamingSteps() { return NamingSteps{::link, RenameNoReplace}; }

void SetFillStep(FillStep step) { g_fillStep = step; }

namespace {

// Whether `entry` is the name a temporary file of one of `names` is given.
bool IsTemporaryName(std::string_view entry, const std::vector<std::string>& names, NameCase letterCase) {
    if (entry.size() <= kTemporaryMark.size() + kTemporaryLetters) return false;
    const size_t mark = entry.size() - kTemporaryLetters - kTemporaryMark.size();
    if (entry.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return false;
    for (const char c : entry.substr(mark + kTemporaryMark.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    const std::string_view file = entry.substr(0, mark);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return letterCase == NameCase::kExact ? file == name : AsciiEqualNoCase(file, name);
    });
}

}  // namespace

std::vector<std::string> RemoveLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& names,
                                                   NameCase letterCase) {
    std::vector<std::string> removed;
    DIR* d = opendir(folder.c_str());
    if (!d) return removed;
    const int at = dirfd(d);
    // Listed whole first: the listing of a folder being changed may pass
    // over an entry.
    std::vector<std::string> found;
    while (const dirent* e = readdir(d))
        if (IsTemporaryName(e->d_name, names, letterCase)) found.push_back(e->d_name);
    const uid_t user = geteuid();
    for (const std::string& name : found) {
        struct stat st;
        if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user ||
            st.st_nlink != 1)
            continue;
        // Without AT_REMOVEDIR no folder is removed, and a link put there
        // meanwhile would go itself, never what it leads to.
        if (unlinkat(at, name.c_str(), 0) == 0) removed.push_back(name);
    }
    closedir(d);
    return removed;
}

int ReplaceFileKeepingOld(const std::string& path, const void* data, size_t size,
                          const std::vector<std::string>& asideNames, std::string* error, const NamingSteps& steps) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return -1;
    };
    FileFound found = FileFound::kNone;
    std::string why;
    const Closer old{OpenFileOfItsOwn(path, found, &why)};
    if (old.fd < 0) return fail(why);
    struct stat st;
    if (fstat(old.fd, &st) != 0) return fail(std::strerror(errno));
    int err = 0;
    const std::string tmp = WriteTemporaryBeside(path, data, size, st.st_mode & 07777, err);
    if (tmp.empty()) return fail(std::strerror(err));
    int kept = -1;
    bool made = false;  // the kept name is this call's own
    // Once the folder refuses the old file a second name: a whole copy of
    // its bytes beside it, named in its stead.
    std::string copy;
    why = "every name to keep it under is taken";
    for (size_t i = 0; i < asideNames.size() && kept < 0; ++i) {
        const std::string& name = asideNames[i];
        int placed = 0;
        if (copy.empty()) {
            placed = steps.link(path.c_str(), name.c_str()) == 0 ? 0 : errno;
            if (SecondNameRefused(placed)) {
                copy = MakeTemporaryBeside(path, st.st_mode & 07777, err, [&](int fd) { return CopyInto(old.fd, fd); });
                if (copy.empty()) {
                    why = std::strerror(err);
                    break;
                }
            }
        }
        if (!copy.empty()) placed = RenameWithoutReplacing(copy, name, steps);
        if (placed == 0) {
            kept = int(i);
            made = true;
        } else if (placed == EEXIST) {
            // The old file's own second name, left by a replace that ended
            // between its steps.
            if (IsSameFile(name, st)) kept = int(i);
        } else {
            // The old file is never moved away without its kept name.
            why = std::strerror(placed);
            break;
        }
    }
    if (!copy.empty() && !made) unlink(copy.c_str());
    if (kept < 0) {
        unlink(tmp.c_str());
        return fail(why);
    }
    SyncFolderOf(path);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        unlink(tmp.c_str());
        if (made) unlink(asideNames[size_t(kept)].c_str());
        return fail(std::strerror(err));
    }
    SyncFolderOf(path);
    return kept;
}

namespace {
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v == '/') ? std::string(v) : fallback;
}
std::string Home() {
    const char* h = std::getenv("HOME");
    return h && *h ? std::string(h) : std::string("/tmp");
}
}  // namespace

std::string UserConfigDir() { return EnvOr("XDG_CONFIG_HOME", Home() + "/.config"); }
std::string UserDataDir() { return EnvOr("XDG_DATA_HOME", Home() + "/.local/share"); }

}  // namespace hs
