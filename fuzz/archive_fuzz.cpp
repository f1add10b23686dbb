// Archive directory and member lookup. The input is an archive file: its
// directory is listed, and every listed name (in three letter cases) and a
// few names of every shape are looked up through each entry point and read.
// A member that opens must lie inside the file.
#include <cctype>
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "platform/archive.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("T.ARC", data, size);
    fuzz::WriteFile("CHIP+.ARC", data, size);  // probed by the picture archive choice
    std::vector<ArchiveListEntry> listing;
    std::string error;
    const bool listed = ReadArchiveDirectory(fuzz::PathIn("T.ARC"), &listing, &error);
    if (listed && listing.size() * kArchiveEntrySize > size) __builtin_trap();  // longer than the file holds

    std::vector<std::string> names = {"a.yip", "START.ysc", "x", "BG01l.yip", ".yip", "a.b.yip", "", "NOVEL_l.yip"};
    for (const ArchiveListEntry& e : listing) {
        if (names.size() > 48) break;
        std::string upper = e.name, lower = e.name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        names.insert(names.end(), {e.name, upper, lower});
    }
    for (const std::string& name : names) {
        ArchiveFile f = OpenArchiveFile("T.ARC", name.c_str(), nullptr);
        if (f.stream) {
            if (f.start < 0 || f.limit < 0 || uint64_t(f.start + f.limit) > size) __builtin_trap();
            std::vector<uint8_t> member;
            if (!ReadArchiveMember(f, member) || member.size() != size_t(f.limit)) __builtin_trap();
        }
        CloseArchiveFile(f);
        int32_t memberSize = 0;
        if (std::FILE* s = OpenArchiveMember("T.ARC", name.c_str(), &memberSize, 1)) std::fclose(s);
        (void)FindPictureArchive(name.c_str());
        (void)FindLayerPictureArchive(name.c_str());
    }
    return 0;
}
