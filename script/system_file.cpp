#include "script/system_file.h"

#include "host/bytes.h"
#include "host/record_sync.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/message_box.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/string_table.h"
#include "resources/names.h"
#include "script/frame_tick.h"
#include "script/script_operands.h"
#include "state/keyword_states.h"
#include "text/read_flags.h"

#include <algorithm>
#include <cstdio>

namespace hs {

namespace {

constexpr const char* kSystemFileName = "save000";
constexpr const char* kSideFileSuffix = ".new";

// The file found at start-up was there but could not be taken: it is the
// player's, and nothing of this run writes over it.
bool g_keepFoundFile = false;
bool g_toldAboutSideFile = false;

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
    std::vector<uint8_t> bytes;
    WriteSystemFileBytes(bytes);
    std::string path = SystemFilePath();
    if (g_keepFoundFile) {
        path += kSideFileSuffix;
        if (!g_toldAboutSideFile) {
            g_toldAboutSideFile = true;
            const std::string names = std::string(kSystemFileName) + " -> " + kSystemFileName + kSideFileSuffix;
            ShowMessageBox(MainWindow(), MB_ICONHAND, kWindowTitle, GetResourceText(kTextFileOpen), names.c_str());
        }
    }
    std::string error;
    if (!WriteFileAtomic(path, bytes, &error)) {
        std::fprintf(stderr, "system file not written: %s\n", error.c_str());
        return 0;
    }
    return 1;
}

int ReadSystemFile() {
    g_keepFoundFile = false;
    g_toldAboutSideFile = false;
    const std::string path = SystemFilePath();
    if (!FileExists(path)) return 0;
    std::vector<uint8_t> bytes;
    // One byte more than the format lets a longer file show as one.
    const bool read = ReadWholeFile(path, bytes, kSystemFileSize + 1);
    if (read && ReadSystemFileBytes(bytes.data(), bytes.size())) return 1;
    if (read && bytes.size() < kSystemFileSize) {
        // What a short file holds is taken; the fields past its end stay as they were.
        std::vector<uint8_t> merged;
        WriteSystemFileBytes(merged);
        std::copy(bytes.begin(), bytes.end(), merged.begin());
        ReadSystemFileBytes(merged.data(), merged.size());
    }
    std::fprintf(stderr, "system file %s is damaged (%zu bytes); it is kept and not written over\n", path.c_str(),
                 bytes.size());
    g_keepFoundFile = true;
    return 0;
}

}  // namespace hs
