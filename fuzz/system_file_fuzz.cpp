// The system file as start-up finds it in the save folder and reads it,
// then written back as the game writes it. The input's first byte says what
// stands there:
//   kind 0: a file of the rest of the input (short, mostly);
//   kind 1: a whole file, the count of bytes in the input's next two (times
//     16 with bit 2) added to its end, the rest of the input over its start:
//     of the right size, or long;
//   kind 2: no file of its own (bits 2-3: a pipe nobody writes to, a folder,
//     a link to a whole file, a link to nothing);
//   kind 3: as kind 0, with every name a damaged file could be put aside
//     under taken.
// What is kept of a file is exactly its start, read in order, keyword
// states held to "opened"; the fields past a short file's end stay as they
// were. A file of the right size is read and left; any other file is kept
// aside whole as it was found and a new one written at once from what was
// kept (kind 3: left where it stands, nothing written), and the player told
// once. Nothing but a file of its own is ever written, and nothing is
// waited on.
#include "fuzz/fuzz_support.h"
#include "host/paths.h"
#include "script/system_file.h"
#include "state/keyword_states.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

using namespace hs;
namespace fs = std::filesystem;

namespace {

constexpr size_t kKeywordsAt = kSystemFileSize - kKeywordCount;

// A whole file whose every byte tells its place: fields that slip show.
fuzz::Bytes Pattern(uint8_t salt) {
    fuzz::Bytes b(kSystemFileSize);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t((i * 131 + i / 251 + salt) ^ (i >> 16));
    for (size_t i = kKeywordsAt; i < b.size(); ++i) b[i] %= 3;
    return b;
}

// The live records as the file holds them.
fuzz::Bytes Fields() {
    fuzz::Bytes b;
    WriteSystemFileBytes(b);
    return b;
}

fuzz::Bytes Read(const std::string& path) {
    fuzz::Bytes b;
    if (!ReadWholeFile(path, b, size_t(8) << 20)) b.clear();
    return b;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

struct Folders {
    std::string saves;  // aside names free
    std::string full;   // every aside name taken
};

const Folders& TheFolders() {
    static const Folders f = [] {
        Folders made{fuzz::PathIn("saves"), fuzz::PathIn("full")};
        fs::create_directories(made.saves);
        fs::create_directories(made.full);
        for (int n = 1; n <= 99; ++n) {
            const std::string aside = made.full + "/save000.damaged" + (n == 1 ? "" : std::to_string(n));
            fuzz::Bytes one{uint8_t(n)};
            if (!WriteFileAtomic(aside, one)) __builtin_trap();
        }
        return made;
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Folder();
    const Folders& folders = TheFolders();
    static const fuzz::Bytes whole = Pattern(0), before = Pattern(0x5D);

    fuzz::InputSplitter in(data, size);
    const uint8_t what = in.Byte();
    const int kind = what & 3;
    const std::string folder = kind == 3 ? folders.full : folders.saves;
    SetWorkingFolder(folder);
    const std::string path = SystemFilePath();
    Check(path == folder + "/save000");
    std::error_code ec;
    fs::remove_all(path, ec);
    if (kind != 3) fs::remove(path + ".damaged", ec);

    // What stands there.
    fuzz::Bytes file;
    fs::file_type standing = fs::file_type::regular;
    const std::string elsewhere = fuzz::PathIn("elsewhere");
    if (kind == 1) {
        size_t extra = in.Byte();
        extra |= size_t(in.Byte()) << 8;
        if (what & 4) extra *= 16;
        file = whole;
        std::memcpy(file.data(), in.rest(), std::min(in.restSize(), file.size()));
        for (size_t i = 0; i < extra; ++i) file.push_back(uint8_t(i * 7));
    } else if (kind == 2) {
        const int thing = (what >> 2) & 3;
        if (thing == 0) {
            Check(mkfifo(path.c_str(), 0644) == 0);
            standing = fs::file_type::fifo;
        } else if (thing == 1) {
            fs::create_directory(path);
            standing = fs::file_type::directory;
        } else {
            if (thing == 2) Check(WriteFileAtomic(elsewhere, whole));
            fs::create_symlink(elsewhere, path);
            standing = fs::file_type::symlink;
        }
    } else {
        file.assign(in.rest(), in.rest() + in.restSize());
    }
    if (standing == fs::file_type::regular) Check(WriteFileAtomic(path, file));

    // Start-up: the records as they stood, then the read.
    Check(ReadSystemFileBytes(before.data(), before.size()));
    const size_t boxes = fuzz::BoxesShown();
    const int read = ReadSystemFile();
    const fuzz::Bytes fields = Fields();
    Check(fields.size() == kSystemFileSize);

    if (standing != fs::file_type::regular) {
        Check(read == 0);
        Check(fields == before);
        Check(fuzz::BoxesShown() == boxes + 1);
        Check(WriteSystemFile() == 0);
        Check(fs::symlink_status(path).type() == standing);
        if (standing == fs::file_type::symlink) {
            Check(Read(elsewhere) == (((what >> 2) & 3) == 2 ? whole : fuzz::Bytes{}));
            fs::remove(elsewhere, ec);
        }
        fs::remove_all(path, ec);
        return 0;
    }

    // What is kept: the file's start, then what stood before.
    fuzz::Bytes kept = before;
    const size_t n = std::min(file.size(), kSystemFileSize);
    std::copy(file.begin(), file.begin() + std::ptrdiff_t(n), kept.begin());
    for (size_t i = kKeywordsAt; i < kSystemFileSize; ++i) kept[i] = std::min<uint8_t>(kept[i], kKeywordRead);
    Check(fields == kept);

    if (file.size() == kSystemFileSize) {
        Check(read == 1);
        Check(fuzz::BoxesShown() == boxes);
        Check(Read(path) == file);
        Check(!fs::exists(path + ".damaged"));
    } else {
        Check(read == 0);
        Check(fuzz::BoxesShown() == boxes + 1);
        if (kind == 3) {
            Check(Read(path) == file);
            Check(WriteSystemFile() == 0);
            Check(Read(path) == file);
            fs::remove(path, ec);
            return 0;
        }
        Check(Read(path) == kept);
        Check(fs::is_regular_file(path + ".damaged") && Read(path + ".damaged") == file);
    }
    Check(WriteSystemFile() == 1);
    Check(Read(path) == kept);
    Check(fuzz::BoxesShown() <= boxes + 1);
    return 0;
}
