#include "script/system_file.h"

#include "host/bytes.h"
#include "host/record_sync.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "resources/names.h"
#include "script/frame_tick.h"
#include "script/script_operands.h"
#include "state/keyword_states.h"
#include "text/read_flags.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/stat.h>

namespace hs {

namespace {

constexpr const char* kSystemFileName = "save000";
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

void TellPlayerOnce(const std::string& what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "system file: %s%s\n", what.c_str(), detail.empty() ? "" : (" (" + detail + ")").c_str());
    if (g_told || g_shell.quitRequested || g_shell.Quitting) return;
    g_told = true;
    const std::string text = std::string(kSystemFileName) + ": " + what;
    // The game goes on behind it, and a quit never waits for an answer.
    ShowNotice(MainWindow(), MB_ICONHAND, kWindowTitle, "%s", text.c_str());
}

// Puts the damaged file aside under a name no other file has; that name, or
// empty when it could not be moved.
std::string PutAside(const std::string& path) {
    for (int n = 1; n <= kMostDamagedCopies; ++n) {
        const std::string suffix = std::string(kDamagedSuffix) + (n == 1 ? "" : std::to_string(n));
        const std::string aside = path + suffix;
        struct stat st;
        if (lstat(aside.c_str(), &st) == 0 || errno != ENOENT) continue;
        if (std::rename(path.c_str(), aside.c_str()) != 0) return std::string();
        return std::string(kSystemFileName) + suffix;
    }
    return std::string();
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
    std::string error;
    if (!WriteFileAtomic(SystemFilePath(), bytes, &error, ExistingFile::kRegularOnly)) {
        TellPlayerOnce("not written; play time, read flags and keywords are not kept", error);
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
    const FileFound found = ReadFileStartOfItsOwn(path, bytes, kSystemFileSize, longer, &why);
    if (found == FileFound::kNone) return 0;
    if (found == FileFound::kNotAFile) {
        g_found = Found::kNotAFile;
        TellPlayerOnce(why + "; play time, read flags and keywords are not kept");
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
    // The damaged file is the player's: it goes aside, whole, and a new one
    // takes its place from this run on.
    const std::string detail = found == FileFound::kUnreadable ? why : std::string();
    const std::string aside = PutAside(path);
    if (aside.empty()) {
        g_found = Found::kKept;
        TellPlayerOnce("damaged and kept; nothing is written over it", detail);
    } else {
        TellPlayerOnce("damaged; kept as " + aside + ", a new one is written", detail);
    }
    return 0;
}

}  // namespace hs
