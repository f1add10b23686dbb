#include "script/system_file.h"

#include "host/bytes.h"
#include "host/record_sync.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "resources/file_messages.h"
#include "resources/names.h"
#include "script/frame_tick.h"
#include "script/script_operands.h"
#include "state/keyword_states.h"
#include "text/read_flags.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace hs {

namespace {

// A damaged file found at start-up is kept under this name (a number after
// it when an older one is kept already).
constexpr const char* kDamagedSuffix = ".damaged";
constexpr int kMostDamagedCopies = 99;

// What stands in the file's place, as found at start-up.
enum class Found {
    kFile,      // a file of its own, or none yet: read and written as usual
    kNotAFile,  // a folder, link, device or pipe: left as it is, never written
    kKept,      // a damaged file that could not be put aside: never written over
};
Found g_found = Found::kFile;
// The player hears once a run what became of the file.
bool g_told = false;

// Tells the player once a run, in message `message` ([%s] `name`, the
// file's own unless given, then `argument`), without waiting for an answer;
// what went wrong goes to the error output every time.
void TellPlayerOnce(FileMessage message, const std::string& argument, const std::string& detail,
                    const std::string& name = kSystemFileName) {
    std::fprintf(stderr, "system file: %s\n", detail.c_str());
    if (g_told || g_shell.quitRequested || g_shell.Quitting) return;
    g_told = true;
    // The game goes on behind it, and a quit never waits for an answer.
    ShowNotice(MainWindow(), MB_ICONHAND, kWindowTitle, FileMessageText(message), name.c_str(), argument.c_str());
}

// Tells the player of a folder on the file's way that is not one, where a
// look at `path` found one (`there`); false when it did not.
bool TellOfAFolderNotAFolder(const std::string& path, StandingThing there, const std::string& detail) {
    FolderNotAFolder folder;
    if (!FindFolderNotAFolder(path, there, folder)) return false;
    TellPlayerOnce(FileMessage::kSystemFileFolderNotAFolder, folder.there, detail, folder.name);
    return true;
}

// The names a damaged file is kept under, in the order they are tried.
std::vector<std::string> AsideNames(const std::string& path) {
    std::vector<std::string> names;
    for (int n = 1; n <= kMostDamagedCopies; ++n)
        names.push_back(path + kDamagedSuffix + (n == 1 ? "" : std::to_string(n)));
    return names;
}

// The file's fields, in its order, between the file and the live records.
void SyncSystemFile(RecordSync& io) {
    io.Field(g_frameTick.PlayTimeTotal);
    io.Words(g_scriptVariables.values + kGameVariableCount, kScriptVariableCount - kGameVariableCount);
    io.Bytes(g_readFlags.rows, sizeof g_readFlags.rows);
    io.Words(g_readFlags.readMessageCounts);
    io.Words(g_readFlags.chosenEntryCounts);
    io.Bytes(g_keywordStates.states);
    // A state past "opened" means nothing to the dictionary: it counts as opened.
    if (io.reading())
        for (uint8_t& k : g_keywordStates.states) k = std::min<uint8_t>(k, kKeywordRead);
}

}  // namespace

std::string SystemFilePath() { return ResolvePath(SaveFolderPath(), kSystemFileName); }

void WriteSystemFileBytes(std::vector<uint8_t>& out) {
    ByteWriter w;
    w.buffer().reserve(kSystemFileSize);
    RecordSync io(w);
    SyncSystemFile(io);
    out = std::move(w.buffer());
}

bool ReadSystemFileBytes(const uint8_t* data, size_t size) {
    if (!data || size != kSystemFileSize) return false;
    ByteReader r(data, size);
    RecordSync io(r);
    SyncSystemFile(io);
    return io.ok();
}

int WriteSystemFile() {
    if (g_found != Found::kFile) {
        std::fprintf(stderr, "system file not written: %s\n",
                     g_found == Found::kKept ? "the damaged file is kept" : "no file of its own in its place");
        return 0;
    }
    std::vector<uint8_t> bytes;
    WriteSystemFileBytes(bytes);
    const std::string path = SystemFilePath();
    std::string error;
    StandingThing there = StandingThing::kNothing;
    if (!WriteFileAtomic(path, bytes, &error, ExistingFile::kRegularOnly, &there)) {
        if (TellOfAFolderNotAFolder(path, there, "not written: " + error)) return 0;
        if (SomethingElseStands(there))
            TellPlayerOnce(FileMessage::kSystemFileNotAFile, StandingThingName(there), "not written: " + error);
        else
            TellPlayerOnce(FileMessage::kSystemFileNotWritten, std::string(), "not written: " + error);
        return 0;
    }
    return 1;
}

int ReadSystemFile() {
    g_found = Found::kFile;
    g_told = false;
    const std::string path = SystemFilePath();
    std::vector<uint8_t> bytes;
    bool longer = false;
    std::string why;
    StandingThing there = StandingThing::kNothing;
    const FileFound found = ReadFileStartOfItsOwn(path, bytes, kSystemFileSize, longer, &why, &there);
    if (found == FileFound::kNone) return 0;
    // No folder to hold it: nothing there is damaged, and a write may find
    // the folder again.
    if (found == FileFound::kUnreadable && TellOfAFolderNotAFolder(path, there, "not read: " + why)) return 0;
    if (found == FileFound::kNotAFile) {
        g_found = Found::kNotAFile;
        TellPlayerOnce(FileMessage::kSystemFileNotAFile, StandingThingName(there), "left as it is: " + why);
        return 0;
    }
    if (found == FileFound::kFile) {
        if (!longer && ReadSystemFileBytes(bytes.data(), bytes.size())) return 1;
        // A short or long file is the player's all the same: its fields are
        // taken in order from its start, and those past a short one's end
        // stay as they were.
        std::vector<uint8_t> merged;
        WriteSystemFileBytes(merged);
        std::copy(bytes.begin(), bytes.end(), merged.begin());
        ReadSystemFileBytes(merged.data(), merged.size());
    }
    // The damaged file is the player's: it is kept, whole, under a name of
    // its own, and a new one written from what it held takes its place at
    // once, so that a run that ends abnormally loses nothing of it.
    std::vector<uint8_t> renewed;
    WriteSystemFileBytes(renewed);
    const std::vector<std::string> names = AsideNames(path);
    std::string error;
    const int kept = ReplaceFileKeepingOld(path, renewed.data(), renewed.size(), names, &error);
    const std::string detail = "damaged (" + (found == FileFound::kUnreadable ? why : std::string("wrong length")) + ")";
    if (kept < 0) {
        g_found = Found::kKept;
        TellPlayerOnce(FileMessage::kSystemFileKept, std::string(), detail + "; kept as it is: " + error);
    } else {
        const std::string aside = std::string(kSystemFileName) + names[size_t(kept)].substr(path.size());
        TellPlayerOnce(FileMessage::kSystemFileRenewed, aside, detail + "; kept as " + aside + ", a new one written");
    }
    return 0;
}

}  // namespace hs
