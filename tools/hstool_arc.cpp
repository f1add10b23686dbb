// hstool arc: create, list and extract ".ARC" archives.
#include "tools/command.h"

#include "host/cp932.h"
#include "host/paths.h"
#include "platform/archive.h"
#include "tools/writers/archive_writer.h"

#include <cstdio>

namespace {

using hstool::Args;
using hstool::Fail;

// Dispatches on the first argument and hands the rest to Create, List or Extract, each of which
// checks its own argument count. Names are UTF-8 on the command line and CP932 inside the archive,
// so ToArchiveName converts them on the way in and List converts them back for printing. Create
// stores members under their bare file names, so "art/bg01.yip" becomes "bg01.yip".
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Command-line names are UTF-8; archive names are CP932.
bool ToArchiveName(const std::string& utf8, std::string* cp932) {
    *cp932 = hs::Utf8ToCp932(utf8);
    // Characters without a CP932 form come back as '?'.
    return hs::Cp932ToUtf8(*cp932) == utf8;
}

int Create(const Args& args) {
    if (args.size() < 2) return Fail("usage: hstool arc create OUT.ARC FILE...");
    std::vector<hs::ArchiveSourceMember> members;
    // Every input is read into memory before WriteArchive is called, so an unreadable file ends
    // the command with the output untouched.
    for (size_t i = 1; i < args.size(); ++i) {
        hs::ArchiveSourceMember m;
        if (!ToArchiveName(BaseName(args[i]), &m.name))
            return Fail(args[i] + ": the file name has no CP932 form");
        if (!hs::ReadWholeFile(args[i], m.data)) return Fail(args[i] + ": cannot read");
        members.push_back(std::move(m));
    }
    std::string error;
    if (!hs::WriteArchive(args[0], members, &error)) return Fail(error);
    return 0;
}

int List(const Args& args) {
    if (args.size() != 1) return Fail("usage: hstool arc list ARC");
    std::vector<hs::ArchiveListEntry> entries;
    std::string error;
    if (!hs::ReadArchiveDirectory(args[0], &entries, &error)) return Fail(error);
    for (const hs::ArchiveListEntry& e : entries)
        std::printf("%10u  %s\n", e.size, hs::Cp932ToUtf8(e.name).c_str());
    return 0;
}

int Extract(const Args& args) {
    if (args.size() < 2 || args.size() > 3) return Fail("usage: hstool arc extract ARC NAME [OUT]");
    std::string name;
    if (!ToArchiveName(args[1], &name)) return Fail(args[1] + ": the name has no CP932 form");
    hs::ArchiveFile f = hs::OpenArchiveFileAt(args[0], name.c_str());
    // A missing archive, a damaged one and an unknown member all show up as a null stream, hence
    // the broad message. The handle is closed on this path too.
    if (!f.stream) {
        hs::CloseArchiveFile(f);
        return Fail(args[0] + ": no member '" + args[1] + "' (or the archive is missing or damaged)");
    }
    std::vector<uint8_t> data;
    bool read = hs::ReadArchiveMember(f, data);
    hs::CloseArchiveFile(f);
    if (!read) return Fail(args[0] + ": cannot read member '" + args[1] + "'");
    // Without OUT the file takes the name as typed, in UTF-8, not the CP932 form used for the
    // lookup.
    std::string out = args.size() == 3 ? args[2] : args[1];
    std::string error;
    if (!hs::WriteFileAtomic(out, data, &error)) return Fail(error);
    return 0;
}

int RunArc(const Args& args) {
    if (args.empty()) return Fail("usage: hstool arc create|list|extract ...");
    Args rest(args.begin() + 1, args.end());
    if (args[0] == "create") return Create(rest);
    if (args[0] == "list") return List(rest);
    if (args[0] == "extract") return Extract(rest);
    return Fail("arc: unknown action '" + args[0] + "'");
}

}  // namespace

HSTOOL_COMMAND(arc, "create, list and extract .ARC archives", RunArc);
