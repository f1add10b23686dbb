#include "host/bytes.h"
#include "host/clock.h"
#include "tests/support/fake_clock.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "host/random.h"
#include "host/record_sync.h"
#include "tests/support/stuck_pipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace hs;

TEST(ByteReader, ReadsLittleEndianAndStopsAtTheEnd) {
    const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 'a', 'b', 0, 'z'};
    ByteReader r(data, sizeof data);
    EXPECT_EQ(r.u32(), 0x04030201u);
    EXPECT_EQ(r.i16(), int16_t(0xFEFF));
    EXPECT_EQ(r.fixedString(4), "ab");  // stops at the NUL, consumes the field
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u32(), 0u);  // past the end: zero, flagged, position kept
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.pos(), 10u);
    ByteReader r2(data, 3);
    EXPECT_FALSE(r2.skip(4));
    EXPECT_FALSE(r2.seek(4));
}

TEST(ByteWriter, WritesFieldsAndPatches) {
    ByteWriter w;
    w.u32(0);
    w.i16(-2);
    w.fixedString("abcdef", 4);
    w.patchU32(0, 0xA1B2C3D4);
    std::vector<uint8_t> want = {0xD4, 0xC3, 0xB2, 0xA1, 0xFE, 0xFF, 'a', 'b', 'c', 0};
    EXPECT_EQ(w.buffer(), want);
}

// A record of each kind of field, described once for both ways.
struct SyncedRecord {
    int32_t word = 0;
    uint8_t byte = 0;
    double number = 0.0;
    int16_t words[2] = {};
    char name[6] = {};
    char text[4] = {};
    int32_t measured = 0;  // written, not read back
    int32_t held = 0;      // 0..9 once read
};

void Sync(RecordSync& io, SyncedRecord& r) {
    io.Field(r.word);
    io.Field(r.byte);
    io.Field(r.number);
    io.Words(r.words);
    io.Name(r.name);
    io.Text(r.text);
    io.Zeros(2);
    io.WriteOnly(r.measured);
    io.Field(r.held);
    io.Clamp(r.held, 0, 9);
    io.Check(r.word >= 0, "the word is negative");
}

TEST(RecordSync, OneDescriptionWritesAndReadsEveryKindOfField) {
    SyncedRecord r;
    r.word = 0x01020304;
    r.byte = 0xAB;
    r.number = 1.5;
    r.words[0] = -2;
    r.words[1] = 7;
    std::memcpy(r.name, "ab\0xyz", 6);  // bytes past the end are not written
    std::memcpy(r.text, "pqr\0", 4);
    r.measured = 99;
    r.held = 42;  // out of range: written as it is
    ByteWriter w;
    WriteRecord(w, r);
    const std::vector<uint8_t> want = {0x04, 0x03, 0x02, 0x01, 0xAB, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0xFE, 0xFF, 7, 0,
                                       'a', 'b', 0, 0, 0, 0, 'p', 'q', 'r', 0, 0, 0, 99, 0, 0, 0, 42, 0, 0, 0};
    EXPECT_EQ(w.buffer(), want);
    EXPECT_EQ(r.held, 42) << "writing leaves the record as it is";

    SyncedRecord back;
    back.measured = 5;
    ByteReader in(w.buffer());
    ASSERT_TRUE(ReadRecord(in, back));
    EXPECT_EQ(back.word, r.word);
    EXPECT_EQ(back.number, 1.5);
    EXPECT_EQ(back.words[0], -2);
    EXPECT_EQ(std::string(back.name, 6), std::string("ab\0\0\0\0", 6));
    EXPECT_STREQ(back.text, "pqr");
    EXPECT_EQ(back.measured, 0) << "a fresh record's, not the file's";
    EXPECT_EQ(back.held, 9);

    // A failed check refuses the record with its words, and a reader left
    // short refuses it too; either way the record stays as it was.
    std::vector<uint8_t> negative = w.buffer();
    negative[3] = 0x80;
    ByteReader bad(negative);
    RecordSync io(bad);
    SyncedRecord scratch;
    Sync(io, scratch);
    EXPECT_FALSE(io.ok());
    EXPECT_STREQ(io.why(), "the word is negative");
    ByteReader bad2(negative);
    EXPECT_FALSE(ReadRecord(bad2, back));
    ByteReader cut(w.buffer().data(), w.buffer().size() - 1);
    EXPECT_FALSE(ReadRecord(cut, back));
    EXPECT_EQ(back.word, r.word);
    EXPECT_EQ(back.held, 9);

    // A text field full to its end reads back ended; a name full to its end
    // is cut before its last byte both ways.
    std::memcpy(r.name, "abcdef", 6);
    std::memcpy(r.text, "wxyz", 4);
    ByteWriter full;
    WriteRecord(full, r);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(full.buffer().data()) + 17, 10),
              std::string("abcde\0wxy\0", 10));
}

// Measuring counts every field at the width writing gives it, whatever the
// record holds, and checks and changes nothing.
TEST(RecordSync, MeasuringCountsTheBytesWritingWrites) {
    SyncedRecord r;
    r.word = -1;  // a check reading would refuse
    r.held = 42;  // a value reading would bring into range
    RecordSync io;
    Sync(io, r);
    ByteWriter w;
    WriteRecord(w, r);
    EXPECT_EQ(io.offset(), w.size());
    EXPECT_TRUE(io.ok());
    EXPECT_EQ(io.why(), nullptr);
    EXPECT_EQ(io.reader(), nullptr);
    EXPECT_EQ(io.writer(), nullptr);
    EXPECT_EQ(r.held, 42);
    EXPECT_EQ(SyncedSize<SyncedRecord>(), w.size());
}

TEST(Cp932, LeadBytesAndConversions) {
    struct Case { uint8_t byte; bool lead; } cases[] = {
        {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
        {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false}, {0x5C, false}};
    for (auto c : cases) EXPECT_EQ(IsCp932LeadByte(c.byte), c.lead) << int(c.byte);

    EXPECT_TRUE(Cp932ConverterAvailable());
    // "表" is 0x95 0x5C: its trail byte is a backslash.
    EXPECT_EQ(Cp932ToUtf8("\x95\x5C"), "\xE8\xA1\xA8");
    EXPECT_EQ(Utf8ToCp932("\xE8\xA1\xA8"), "\x95\x5C");
    EXPECT_EQ(Cp932ToUtf8("\\"), "\\");  // never a yen sign
    // A lone lead byte at the end does not stop the conversion.
    EXPECT_EQ(Cp932ToUtf8("ab\x82"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(Cp932ToUtf8("\x82\xA0" "c\x82"), "\xE3\x81\x82" "c\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80" "b"), "a?b");
}

// A name stands alone in one of the game's folders; a path (a movie's) may
// lead down into folders below it, and never up or out of it.
TEST(Paths, SafeDataNamesAndPaths) {
    struct Case { const char* name; bool safeName, safePath; } cases[] = {
        {"START.ysc", true, true}, {"bg01.yip", true, true}, {"\x95\x5C.txt", true, true},
        {"", false, false}, {".", false, false}, {"..", false, false}, {"C:x", false, false},
        {"a/b", false, true}, {"a\\b", false, true}, {"\x95\x5C\\op.mpg", false, true},
        {"mv\\\x95\x5C.mpg", false, true},
        {"..\\x", false, false}, {"mv\\..\\x", false, false}, {".\\x", false, false},
        {"/etc/passwd", false, false}, {"\\x", false, false}, {"a\\\\b", false, false},
        {"a//b", false, false}, {"a\\", false, false}, {"C:\\x", false, false}};
    for (auto c : cases) {
        EXPECT_EQ(IsSafeDataName(c.name), c.safeName) << c.name;
        EXPECT_EQ(IsSafeDataPath(c.name), c.safePath) << c.name;
    }
}

TEST(Paths, ResolvesWithoutRegardToCase) {
    fs::path dir = fs::temp_directory_path() / ("hs_paths_" + std::to_string(getpid()));
    fs::create_directories(dir / "Data");
    std::ofstream(dir / "Data" / "CHIP_Q.ARC") << "x";
    std::ofstream(dir / "Data" / "\xE8\xA1\xA8.txt") << "y";
    std::string base = dir.string();
    EXPECT_EQ(ResolvePath(base, "data\\Chip_q.arc"), (dir / "Data" / "CHIP_Q.ARC").string());
    EXPECT_EQ(ResolvePath(base, "DATA/\x95\x5C.TXT"), (dir / "Data" / "\xE8\xA1\xA8.txt").string());
    // Missing parts are kept as given, for files about to be created.
    EXPECT_EQ(ResolvePath(base, "data\\New\\a.b"), (dir / "Data" / "New" / "a.b").string());
    EXPECT_EQ(JoinEnginePath("a", "b"), "a\\b");
    EXPECT_EQ(JoinEnginePath("a\\", "b"), "a\\b");
    EXPECT_EQ(JoinEnginePath("", "b"), "b");
    fs::remove_all(dir);
}

TEST(Paths, AtomicWriteReplacesWholeOrNothing) {
    fs::path dir = fs::temp_directory_path() / ("hs_atomic_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string p = (dir / "f.bin").string();
    ASSERT_TRUE(WriteFileAtomic(p, std::string("first")));
    ASSERT_TRUE(WriteFileAtomic(p, std::string("second")));
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadWholeFile(p, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "second");
    EXPECT_FALSE(ReadWholeFile(p, got, 3));  // over the limit
    std::string err;
    EXPECT_FALSE(WriteFileAtomic((dir / "missing" / "f").string(), std::string("x"), &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// By default a write lands in the file a link leads to (the link stays),
// even one that names a file not there yet; links that go round in a circle
// are refused. Asked for a file of its own, a write refuses any link.
TEST(Paths, AnAtomicWriteFollowsALinkOnlyWhenNotAskedForAFileOfItsOwn) {
    const fs::path dir = fs::temp_directory_path() / ("hs_link_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "elsewhere");
    const std::string p = (dir / "f").string(), real = (dir / "elsewhere" / "f").string();
    fs::create_symlink("elsewhere/f", p);
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(p, std::string("own"), &error, ExistingFile::kRegularOnly));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(real));
    ASSERT_TRUE(WriteFileAtomic(p, std::string("through")));
    EXPECT_TRUE(fs::is_symlink(p));
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadWholeFile(real, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "through");
    fs::remove(p);
    fs::create_symlink("f", p);
    error.clear();
    EXPECT_FALSE(WriteFileAtomic(p, std::string("x"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_symlink(p));
    fs::remove_all(dir);
}

// A damaged file replaced by a new one, the old kept under a name of its
// own: the first free name of those given (a name that already is the old
// file's, left by a replace that ended between its steps, counts as its
// kept name); nothing changes and nothing is left behind where it cannot be
// done.
TEST(Paths, AReplacedFileIsKeptUnderTheFirstFreeNameAndTheNewOneIsWhole) {
    const fs::path dir = fs::temp_directory_path() / ("hs_replace_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string p = (dir / "sys").string();
    const std::vector<std::string> names = {p + ".old", p + ".old2", p + ".old3"};
    const auto read = [](const std::string& path) {
        std::vector<uint8_t> b;
        ReadWholeFile(path, b);
        return std::string(b.begin(), b.end());
    };
    const auto entries = [&] { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
    const std::string fresh = "the new file";

    ASSERT_TRUE(WriteFileAtomic(p, std::string("damaged one")));
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteFileAtomic(names[0], std::string("someone else's")));
    EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), names), 1);
    EXPECT_EQ(read(p), fresh);
    EXPECT_EQ(read(names[1]), "damaged one");
    EXPECT_EQ(read(names[0]), "someone else's");
    EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write) << "the mode goes on";
    EXPECT_EQ(entries(), 3) << "a temporary file stayed";

    // Left between the steps: the old file under both names.
    ASSERT_TRUE(WriteFileAtomic(p, std::string("damaged two")));
    ASSERT_EQ(link(p.c_str(), names[2].c_str()), 0);
    EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), names), 2);
    EXPECT_EQ(read(p), fresh);
    EXPECT_EQ(read(names[2]), "damaged two");
    EXPECT_EQ(entries(), 4);

    // Every name taken: nothing changes.
    ASSERT_TRUE(WriteFileAtomic(p, std::string("damaged three")));
    std::string error;
    EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), names, &error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read(p), "damaged three");
    EXPECT_EQ(entries(), 4);

    // Nothing but a file of its own is replaced.
    fs::remove(p);
    EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), {p + ".x"}), -1);
    fs::create_symlink(names[0], p);
    EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), {p + ".x"}), -1);
    EXPECT_TRUE(fs::is_symlink(p));
    EXPECT_EQ(read(names[0]), "someone else's");
    EXPECT_FALSE(fs::exists(p + ".x"));
    EXPECT_EQ(entries(), 4);
    fs::remove_all(dir);
}

// A folder's answer to a naming step, as one that takes no second name for
// a file gives it (EPERM, ENOSYS: a FAT or exFAT stick, some network and
// FUSE folders), as one that knows no rename that refuses to replace
// (EINVAL), or a fault of the disk (EIO).
template <int kError>
int Refused(const char*, const char*) {
    errno = kError;
    return -1;
}

// Where the folder gives the damaged file no second name, it is kept as a
// whole copy of its bytes, with its mode, under the first name where
// nothing stands, and the new file takes its place; nothing else is left
// behind. Whatever stands under a name (a file, a link, a folder) is never
// replaced: with every name taken, or on a fault of the disk, nothing
// changes.
TEST(Paths, WhereTheFolderTakesNoSecondNameAReplacedFileIsKeptAsAWholeCopy) {
    const fs::path dir = fs::temp_directory_path() / ("hs_replace_copy_" + std::to_string(getpid()));
    const auto read = [](const std::string& path) {
        std::vector<uint8_t> b;
        ReadWholeFile(path, b);
        return std::string(b.begin(), b.end());
    };
    const auto entries = [&] { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;
    const std::string fresh = "the new file";
    // Longer than one pass of the copy.
    std::string damaged(200000, '\0');
    for (size_t i = 0; i < damaged.size(); ++i) damaged[i] = char(i * 31 + i / 977);
    const struct {
        const char* what;
        NamingSteps steps;
    } cases[] = {
        {"no second name", {Refused<EPERM>, SystemNamingSteps().renameNoReplace}},
        {"no second name nor a rename without replacing", {Refused<ENOSYS>, Refused<EINVAL>}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string p = (dir / "sys").string();
        const std::string elsewhere = (dir / "elsewhere").string();
        const std::vector<std::string> names = {p + ".old", p + ".old2", p + ".old3"};

        ASSERT_TRUE(WriteFileAtomic(p, damaged));
        fs::permissions(p, mode);
        ASSERT_TRUE(WriteFileAtomic(names[0], std::string("someone else's")));
        std::string error;
        EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), names, &error, c.steps), 1) << error;
        EXPECT_TRUE(read(p) == fresh) << "the new file is not in its place";
        EXPECT_TRUE(read(names[1]) == damaged) << "the copy is not whole";
        EXPECT_TRUE(read(names[0]) == "someone else's");
        EXPECT_EQ(fs::status(p).permissions(), mode) << "the mode goes on";
        EXPECT_EQ(fs::status(names[1]).permissions(), mode) << "the copy keeps the mode";
        EXPECT_EQ(entries(), 3) << "a temporary file stayed";

        // A link under the last name: neither it nor what it leads to is
        // written; every name is taken and nothing changes.
        ASSERT_TRUE(WriteFileAtomic(elsewhere, std::string("not the game's")));
        fs::create_symlink(elsewhere, names[2]);
        ASSERT_TRUE(WriteFileAtomic(p, damaged + "2"));
        error.clear();
        EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), names, &error, c.steps), -1);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(read(p) == damaged + "2");
        EXPECT_TRUE(fs::is_symlink(names[2]));
        EXPECT_TRUE(read(elsewhere) == "not the game's");
        EXPECT_TRUE(read(names[1]) == damaged);
        EXPECT_EQ(entries(), 5) << "a temporary file stayed";

        // A folder there likewise.
        fs::remove(names[2]);
        fs::create_directory(names[2]);
        EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), names, nullptr, c.steps), -1);
        EXPECT_TRUE(read(p) == damaged + "2");
        EXPECT_TRUE(fs::is_directory(names[2]));
        EXPECT_TRUE(fs::is_empty(names[2]));
        EXPECT_EQ(entries(), 5) << "a temporary file stayed";
    }

    // A fault of the disk is no refusal of a second name: nothing changes.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string p = (dir / "sys").string();
    ASSERT_TRUE(WriteFileAtomic(p, damaged));
    std::string error;
    EXPECT_EQ(ReplaceFileKeepingOld(p, fresh.data(), fresh.size(), {p + ".old"}, &error,
                                   {Refused<EIO>, SystemNamingSteps().renameNoReplace}),
              -1);
    EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
    EXPECT_TRUE(read(p) == damaged);
    EXPECT_EQ(entries(), 1);
    fs::remove_all(dir);
}

// The kept memory grows to the largest file and is reused for smaller ones;
// a file past the limit, a missing one and a pipe that tells no length
// (read on until its end) each come out right.
TEST(Paths, ReadWholeFileIntoKeptMemory) {
    fs::path dir = fs::temp_directory_path() / ("hs_kept_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string big = (dir / "big").string(), small = (dir / "small").string();
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
    ASSERT_TRUE(WriteFileAtomic(big, bytes));
    ASSERT_TRUE(WriteFileAtomic(small, std::string("tiny")));
    FileBytes kept;
    ASSERT_TRUE(ReadWholeFile(big, kept, bytes.size()));
    ASSERT_EQ(kept.size, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), kept.data.get()));
    const uint8_t* memory = kept.data.get();
    ASSERT_TRUE(ReadWholeFile(small, kept, 100));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data.get()), kept.size), "tiny");
    EXPECT_EQ(kept.data.get(), memory);
    EXPECT_FALSE(ReadWholeFile(big, kept, bytes.size() - 1));
    EXPECT_EQ(kept.size, 0u);
    EXPECT_FALSE(ReadWholeFile((dir / "missing").string(), kept, 100));
    // Less than a pipe holds, written whole before the read.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    constexpr size_t kPiped = 60000;
    ASSERT_EQ(write(fds[1], bytes.data(), kPiped), ssize_t(kPiped));
    close(fds[1]);
    FileBytes piped;
    const bool read = ReadWholeFile("/proc/self/fd/" + std::to_string(fds[0]), piped, 1 << 20);
    close(fds[0]);
    ASSERT_TRUE(read);
    ASSERT_EQ(piped.size, kPiped);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + kPiped, piped.data.get()));
    fs::remove_all(dir);
}

// What can stand where a file of its own is to be read, and what each read
// makes of it: only a regular file standing there itself is read. A link is
// not followed, whatever it leads to; a pipe nobody writes to, a device, a
// folder and a socket are seen for what they are without waiting on them.
// Where the look itself fails, no thing is named as standing there: a folder
// on the way that is not one is told as such, and so is a name that cannot
// be looked at. Each read, and a write of a file of its own, tells what it
// found there.
TEST(Paths, OnlyAFileOfItsOwnIsReadAndNothingElseIsWaitedOn) {
    const fs::path dir = fs::temp_directory_path() / ("hs_own_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string elsewhere = (dir / "elsewhere").string();
    ASSERT_TRUE(WriteFileAtomic(elsewhere, std::string("elsewhere")));
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;  // null: the path stands as given
        const char* path;                              // empty: a name of the folder
        FileFound found;
        const char* said;                              // in `why`
        StandingThing there;                           // as a message names it
        std::string below = "";                        // looked at below what was made
    };
    const Case cases[] = {
        {"a file", [](const std::string& p) { ASSERT_TRUE(WriteFileAtomic(p, std::string("save!"))); }, "",
         FileFound::kFile, "", StandingThing::kFile},
        {"nothing", [](const std::string&) {}, "", FileFound::kNone, "", StandingThing::kNothing},
        {"a pipe nobody writes to", nullptr, "", FileFound::kNotAFile, "a pipe", StandingThing::kPipe},
        {"a link to a file", [&](const std::string& p) { fs::create_symlink(elsewhere, p); }, "",
         FileFound::kNotAFile, "a link", StandingThing::kLink},
        {"a link to nothing", [&](const std::string& p) { fs::create_symlink(elsewhere + "-none", p); }, "",
         FileFound::kNotAFile, "a link", StandingThing::kLink},
        {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, "",
         FileFound::kNotAFile, "a link", StandingThing::kLink},
        {"a link to a pipe", [&](const std::string& p) {
             ASSERT_EQ(mkfifo((p + "-pipe").c_str(), 0644), 0);
             fs::create_symlink(p + "-pipe", p);
         }, "", FileFound::kNotAFile, "a link", StandingThing::kLink},
        {"a device", nullptr, "/dev/null", FileFound::kNotAFile, "a device", StandingThing::kDevice},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, "", FileFound::kNotAFile, "a folder",
         StandingThing::kFolder},
        {"a socket", [](const std::string& p) {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             ASSERT_GE(s, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(s);
         }, "", FileFound::kNotAFile, "not a file", StandingThing::kOther},
        {"a file in its folder's place",
         [](const std::string& p) { ASSERT_TRUE(WriteFileAtomic(p, std::string("not a folder"))); }, "",
         FileFound::kUnreadable, std::strerror(ENOTDIR), StandingThing::kNoFolder, "/save000"},
        {"a name too long to be looked at", [](const std::string& p) { fs::create_directory(p); }, "",
         FileFound::kUnreadable,
         std::strerror(ENAMETOOLONG), StandingThing::kUnseen, "/" + std::string(300, 'n')},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string made = *c.path ? std::string(c.path) : (dir / ("f" + std::to_string(++n))).string();
        std::unique_ptr<hs::testing::StuckPipeGuard> pipe;
        if (c.make) {
            c.make(made);
        } else if (!*c.path) {
            pipe = std::make_unique<hs::testing::StuckPipeGuard>(made);
            ASSERT_TRUE(pipe->made());
        }
        const std::string path = made + c.below;
        // What each read says stood there, from its own look.
        const StandingThing unsaid = c.there == StandingThing::kOther ? StandingThing::kNothing : StandingThing::kOther;
        FileFound found = FileFound::kFile;
        std::string why;
        StandingThing there = unsaid;
        const int fd = OpenFileOfItsOwn(path, found, &why, &there);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(fd >= 0, c.found == FileFound::kFile);
        if (fd >= 0) {
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "a file's reads wait as usual";
            close(fd);
        }
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
        EXPECT_EQ(there, c.there);

        std::vector<uint8_t> bytes{1, 2, 3};
        there = unsaid;
        EXPECT_EQ(ReadFileOfItsOwn(path, bytes, 100, nullptr, &there), c.found);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.found == FileFound::kFile ? "save!" : "");
        EXPECT_EQ(there, c.there);
        FileBytes kept;
        there = unsaid;
        EXPECT_EQ(ReadFileOfItsOwn(path, kept, 100, nullptr, &there), c.found);
        EXPECT_EQ(kept.size, c.found == FileFound::kFile ? 5u : 0u);
        EXPECT_EQ(there, c.there);
        bool longer = true;
        there = unsaid;
        EXPECT_EQ(ReadFileStartOfItsOwn(path, bytes, 3, longer, nullptr, &there), c.found);
        EXPECT_EQ(there, c.there);
        OwnFile own(path);
        EXPECT_EQ(own.found, c.found);
        char at[3] = {};
        EXPECT_EQ(own.ReadAt(2, at, 3), c.found == FileFound::kFile);
        EXPECT_EQ(std::string(at, c.found == FileFound::kFile ? 3 : 0), c.found == FileFound::kFile ? "ve!" : "");
        EXPECT_FALSE(own.ReadAt(3, at, 3)) << "past the file's end";
        uint64_t size = 0;
        EXPECT_EQ(own.Size(size), c.found == FileFound::kFile);
        EXPECT_EQ(size, c.found == FileFound::kFile ? 5u : 0u);
        // A write of a file of its own tells what stood there as well.
        if (*c.path == 0 && c.found != FileFound::kFile) {
            there = unsaid;
            std::string error;
            EXPECT_EQ(WriteFileAtomic(path, std::string("x"), &error, ExistingFile::kRegularOnly, &there),
                      c.found == FileFound::kNone);
            EXPECT_EQ(there, c.there);
            if (c.found == FileFound::kNone) fs::remove(path);
        }
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.found == FileFound::kFile ? "sav" : "");
        EXPECT_EQ(longer, c.found == FileFound::kFile);
        int64_t written = -1;
        EXPECT_EQ(IsFileOfItsOwn(path, &written), c.found == FileFound::kFile);
        if (c.found == FileFound::kFile) {
            EXPECT_GT(written, 0);
        }
        if (pipe) {
            EXPECT_FALSE(pipe->Stop()) << "a read waited on the pipe";
        }
    }
    fs::remove_all(dir);
}

// A file read from its start: all of a short one, the start of a longer one
// and whether there is more; a whole read refuses a file past its limit.
TEST(Paths, AFilesStartTellsWhetherThereIsMore) {
    const fs::path dir = fs::temp_directory_path() / ("hs_start_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string p = (dir / "f").string();
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + i / 253);
    ASSERT_TRUE(WriteFileAtomic(p, bytes));
    for (const size_t n : {size_t(0), size_t(1), size_t(299999), size_t(300000), size_t(300001), size_t(1) << 20}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> start;
        bool longer = false;
        ASSERT_EQ(ReadFileStartOfItsOwn(p, start, n, longer), FileFound::kFile);
        ASSERT_EQ(start.size(), std::min(n, bytes.size()));
        EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
        EXPECT_EQ(longer, n < bytes.size());
    }
    std::vector<uint8_t> whole;
    std::string why;
    EXPECT_EQ(ReadFileOfItsOwn(p, whole, bytes.size() - 1, &why), FileFound::kUnreadable);
    EXPECT_TRUE(whole.empty());
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadFileOfItsOwn(p, whole, bytes.size()), FileFound::kFile);
    EXPECT_TRUE(whole == bytes);
    fs::remove_all(dir);
}

// Where a path's folder is not there as a folder, the first folder on its
// way that is not one is found, with what stands in its place itself; a
// link to a folder is a folder on the way. Where every folder is one, or
// one is missing, there is none to find.
TEST(Paths, TheFolderThatIsNotOneIsFoundOnAPathsWay) {
    const fs::path dir = fs::temp_directory_path() / ("hs_no_folder_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "real" / "inner");
    const std::string d = dir.string();
    ASSERT_TRUE(WriteFileAtomic(d + "/plain", std::string("a file")));
    ASSERT_TRUE(WriteFileAtomic(d + "/real/inner/plain", std::string("a file")));
    fs::create_symlink(d + "/plain", d + "/to-plain");
    fs::create_symlink(d + "/real", d + "/to-real");
    ASSERT_EQ(mkfifo((d + "/pipe").c_str(), 0644), 0);
    const struct {
        const char* what;
        std::string path;
        bool found;
        std::string folder;
        StandingThing there;
    } cases[] = {
        {"a file in the folder's place", d + "/plain/save000", true, d + "/plain", StandingThing::kFile},
        {"a file in a folder's place further up", d + "/plain/sub/save000", true, d + "/plain", StandingThing::kFile},
        {"a link to a file", d + "/to-plain/save000", true, d + "/to-plain", StandingThing::kLink},
        {"a pipe", d + "/pipe/save000", true, d + "/pipe", StandingThing::kPipe},
        {"a device", "/dev/null/save000", true, "/dev/null", StandingThing::kDevice},
        {"a file behind a link to a folder", d + "/to-real/inner/plain/save000", true, d + "/to-real/inner/plain",
         StandingThing::kFile},
        {"every folder one", d + "/to-real/inner/save000", false, "", StandingThing::kNothing},
        {"a folder missing", d + "/missing/save000", false, "", StandingThing::kNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandingThing there = StandingThing::kNothing;
        FileFound found = FileFound::kNone;
        std::string why;
        EXPECT_EQ(OpenFileOfItsOwn(c.path, found, &why, &there), -1);
        EXPECT_EQ(there == StandingThing::kNoFolder, c.found) << why;
        std::string folder;
        there = StandingThing::kNothing;
        EXPECT_EQ(FindFolderNotAFolder(c.path, folder, there), c.found);
        if (c.found) {
            EXPECT_EQ(folder, c.folder);
            EXPECT_EQ(there, c.there);
        }
    }
    fs::remove_all(dir);
}

// At start, the temporary files that writes cut off by a kill left beside
// the game's files are removed from their folder, and nothing else: only a
// regular file standing there itself under one of those files' names and
// the temporary name's ending, of this user, with no other name. A link
// stays and so does what it leads to; a folder, a pipe, a name that is
// nearly one of those and the game's files themselves stay as they are.
TEST(Paths, OnlyTheGamesOwnLeftoverTemporaryFilesAreRemoved) {
    const fs::path dir = fs::temp_directory_path() / ("hs_leftovers_" + std::to_string(getpid()));
    const fs::path outside = fs::temp_directory_path() / ("hs_leftovers_outside_" + std::to_string(getpid()));
    const std::vector<std::string> names = {"save000", "save001.Ext", "asave1.Ext"};
    const auto file = [](const std::string& text) {
        return [text](const std::string& p) { ASSERT_TRUE(WriteFileAtomic(p, text)); };
    };
    const struct {
        const char* what;
        const char* name;
        std::function<void(const std::string&)> make;
        bool removed;                // with any letter case
        bool removedExact;           // the same with the names' letter case only
    } cases[] = {
        {"a leftover of the system file", "save000.tmpAb3dE9", file("cut"), true, true},
        {"a leftover of a slot", "save001.Ext.tmpZZ09az", file(std::string(70000, 's')), true, true},
        {"an empty leftover", "asave1.Ext.tmp000000", file(""), true, true},
        {"a leftover of the slot in other letters", "SAVE001.ext.tmpQw3rTy", file("cut"), true, false},
        {"a link to a file outside", "save000.tmpL1nkAA",
         [&](const std::string& p) { fs::create_symlink(outside / "target", p); }, false, false},
        {"a link to nothing", "save000.tmpL1nkBB",
         [&](const std::string& p) { fs::create_symlink(outside / "none", p); }, false, false},
        {"a folder", "save000.tmpF0lder",
         [&](const std::string& p) {
             fs::create_directory(p);
             ASSERT_TRUE(WriteFileAtomic(p + "/inside", std::string("kept")));
         },
         false, false},
        {"a pipe", "save001.Ext.tmpP1peAA", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         false, false},
        {"a file with a second name", "save000.tmpTw0Nam",
         [&](const std::string& p) {
             ASSERT_TRUE(WriteFileAtomic(p, std::string("two names")));
             ASSERT_EQ(link(p.c_str(), (outside / "second").c_str()), 0);
         },
         false, false},
        {"five letters after the mark", "save000.tmpAbcde", file("x"), false, false},
        {"seven letters after the mark", "save000.tmpAbcdefg", file("x"), false, false},
        {"a sign among the letters", "save000.tmpAb-def", file("x"), false, false},
        {"the mark in other letters", "save000.TMPAbcdef", file("x"), false, false},
        {"no mark", "save000AbcdefAbcd", file("x"), false, false},
        {"a name not of the game's", "save999.Ext.tmpAbcdef", file("x"), false, false},
        {"more in front of a name of the game's", "xsave000.tmpAbcdef", file("x"), false, false},
        {"the mark alone", ".tmpAbcdef", file("x"), false, false},
        {"a slot's own file", "save001.Ext", file("the save"), false, false},
        {"another slot's file named like a leftover", "save001.Ext.tmp", file("x"), false, false},
    };
    for (const NameCase letterCase : {NameCase::kAnyAsciiCase, NameCase::kExact}) {
        SCOPED_TRACE(letterCase == NameCase::kExact ? "exact letters" : "any letter case");
        fs::remove_all(dir);
        fs::remove_all(outside);
        fs::create_directories(dir);
        fs::create_directories(outside);
        ASSERT_TRUE(WriteFileAtomic((outside / "target").string(), std::string("outside")));
        for (const auto& c : cases) c.make((dir / c.name).string());
        // Another user's file: left as it is (only the superuser can make one).
        const bool foreignUser = geteuid() == 0;
        if (foreignUser) {
            ASSERT_TRUE(WriteFileAtomic((dir / "save000.tmpN0tM1n").string(), std::string("someone else's")));
            ASSERT_EQ(chown((dir / "save000.tmpN0tM1n").c_str(), 65534, 65534), 0);
        }

        std::vector<std::string> removed = RemoveLeftoverTemporaries(dir.string(), names, letterCase);
        std::vector<std::string> expected;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const bool gone = letterCase == NameCase::kExact ? c.removedExact : c.removed;
            if (gone) expected.push_back(c.name);
            EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !gone);
        }
        std::sort(removed.begin(), removed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(removed, expected);
        EXPECT_TRUE(fs::is_symlink(dir / "save000.tmpL1nkAA"));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile((outside / "target").string(), bytes));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "outside") << "a link's target was touched";
        EXPECT_TRUE(fs::exists(outside / "second"));
        EXPECT_TRUE(fs::exists(dir / "save000.tmpF0lder" / "inside"));
        EXPECT_TRUE(fs::is_fifo(dir / "save001.Ext.tmpP1peAA"));
        if (foreignUser) {
            EXPECT_TRUE(fs::exists(dir / "save000.tmpN0tM1n")) << "another user's file was removed";
        }
    }
    // No folder there: nothing to do.
    EXPECT_TRUE(RemoveLeftoverTemporaries((dir / "missing").string(), names, NameCase::kExact).empty());
    fs::remove_all(dir);
    fs::remove_all(outside);
}

TEST(Clock, FakeClockAndWrap) {
    FakeClock fake(0xFFFFFFF0u);
    SetClock(&fake);
    uint32_t start = NowMs();
    SleepMs(0x20);
    EXPECT_EQ(ElapsedMs(NowMs(), start), 0x20u);
    EXPECT_EQ(NowMs(), 0x10u);
    SetClock(nullptr);
}

TEST(Random, SeededSequenceIsFixedAndInRange) {
    SeedRandom(1);
    EXPECT_EQ(NextRandom(), 41);
    EXPECT_EQ(NextRandom(), 18467);
    EXPECT_EQ(NextRandom(), 6334);
    for (int i = 0; i < 10000; ++i) {
        int v = NextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandMax);
    }
}
