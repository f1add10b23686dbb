/*
 * Reads named scripts into a ScriptState and moves the running game between a script and the ones
 * it calls. A load takes the file's bytes from a loose file or an archive, unscrambles the body
 * and splits off the two trailer words, then fills the state. Calls and returns keep only a name,
 * an offset and a read-flag number in g_callStack, so going back to a caller means loading its
 * file again. Loading resets the position, which is why a return sets its saved offset only after
 * the load. Apart from the running script, trailers can be summed over a whole archive and an
 * offset tested for being an instruction's start.
 */
#include "script/script_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/ascii.h"
#include "host/paths.h"
#include "platform/archive.h"
#include "platform/archive_names.h"
#include "platform/sound_manager.h"
#include "scene/layer_animation.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/opcodes.h"
#include "script/script_operands.h"
#include "state/wait_flags.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "script/sound_channels.h"

namespace hs {

namespace {

// Scripts whose running the player may cut short.
constexpr const char* kSkippableScripts[] = {"brand"};

// No script comes near this; it bounds what a damaged archive can make us
// allocate.
constexpr size_t kMaxScriptFileSize = size_t(64) << 20;

uint32_t CurrentReadFlagScript() { return uint32_t(g_messageState.readFlagScript); }

// Zeroing the whole field first leaves no bytes of a longer earlier name behind, and copying at
// most size - 1 bytes keeps the last one as the terminator.
void CopyName(char (&dst)[kScriptNameSize], std::string_view src) {
    std::memset(dst, 0, sizeof dst);
    std::memcpy(dst, src.data(), std::min(src.size(), sizeof dst - 1));
}

// The whole file of the named script, from the loose folder or an archive.
bool ReadScriptBytes(const std::string& fileName, std::vector<uint8_t>& bytes, uint32_t& fromPatch) {
    ArchiveFile loose = OpenArchiveFile(nullptr, fileName.c_str(), nullptr);
    if (loose.stream) {
        fromPatch = 0;
        bool ok = ReadArchiveMember(loose, bytes, kMaxScriptFileSize);
        CloseArchiveFile(loose);
        return ok;
    }
    // The patch archive comes first, so its copy of a script wins over the one in the main
    // archive. The first archive that holds the name decides: if reading there fails, the next is
    // not tried.
    const char* archives[] = {kScriptPatchArchive, kScriptArchive};
    for (int i = 0; i < 2; ++i) {
        int32_t size = 0;
        std::FILE* f = OpenArchiveMember(archives[i], fileName.c_str(), &size, 1);
        if (!f) continue;
        fromPatch = i == 0 ? 1 : 0;
        // The sign is tested before the cast, since a negative size would turn into a huge
        // unsigned one.
        bool ok = size >= 0 && size_t(size) <= kMaxScriptFileSize;
        if (ok) {
            bytes.resize(size_t(size));
            ok = size == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        }
        std::fclose(f);
        return ok;
    }
    fromPatch = 0;
    return false;
}

}  // namespace

// Only the body is scrambled; the trailer words follow it plain. A body of 100 bytes gives a file
// of 108.
std::vector<uint8_t> BuildScriptFile(const std::vector<uint8_t>& body, uint32_t trailerWord1,
                                     uint32_t trailerWord2) {
    std::vector<uint8_t> file;
    file.reserve(body.size() + kScriptTrailerSize);
    for (uint8_t b : body) file.push_back(ScrambleScriptByte(b));
    ByteWriter w;
    w.u32(trailerWord1);
    w.u32(trailerWord2);
    file.insert(file.end(), w.buffer().begin(), w.buffer().end());
    return file;
}

// The inverse of BuildScriptFile. A file of just the trailer is accepted and gives an empty body;
// a shorter one is refused with the outputs untouched.
bool ParseScriptFile(const std::vector<uint8_t>& file, std::vector<uint8_t>& body, uint32_t& trailerWord1,
                     uint32_t& trailerWord2) {
    if (file.size() < kScriptTrailerSize) return false;
    size_t bodySize = file.size() - kScriptTrailerSize;
    body.resize(bodySize);
    for (size_t i = 0; i < bodySize; ++i) body[i] = UnscrambleScriptByte(file[i]);
    trailerWord1 = LoadU32(file.data() + bodySize);
    trailerWord2 = LoadU32(file.data() + bodySize + 4);
    return true;
}

int LoadScript(std::string_view baseName) { return LoadScriptInto(baseName, g_scriptState); }

// Returns 1 on success, 0 on failure. The old body is dropped before the new name is even checked,
// so after any failure the state has no body, a size of 0 and position 0, while its name is still
// the previous script's.
int LoadScriptInto(std::string_view baseName, ScriptState& s) {
    // Names may come from the body being replaced: copy before freeing it.
    std::string name(baseName);
    ++s.loadCount;
    s.hasBody = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(s.body);
    s.bodySize = 0;
    s.pc = 0;

    // A name must fit the state's name field and be a plain file name.
    if (name.empty() || name.size() >= kScriptNameSize) return 0;
    std::string fileName = name + kScriptExtension;
    if (!IsSafeDataName(fileName)) return 0;

    std::vector<uint8_t> file;
    uint32_t fromPatch = 0;
    if (!ReadScriptBytes(fileName, file, fromPatch)) return 0;
    s.fromPatchArchive = fromPatch;
    uint32_t w1 = 0, w2 = 0;
    std::vector<uint8_t> body;
    if (!ParseScriptFile(file, body, w1, w2)) return 0;

    s.body = std::move(body);
    s.trailerWord1 = w1;
    s.trailerWord2 = w2;
    CopyName(s.name, name);
    s.bodySize = uint32_t(s.body.size());
    s.pc = 0;
    s.hasBody = true;

    s.isSkippableScript = 0;
    for (const char* skippable : kSkippableScripts) {
        if (AsciiEqualNoCase(name, skippable)) s.isSkippableScript = 1;
    }
    return 1;
}

// Depth rises only once the callee is loaded, so a frame written for a failed call lies above the
// live part of the stack. A full stack refuses the call before anything changes.
int CallScript(std::string_view baseName) {
    CallStack& cs = g_callStack;
    if (cs.depth >= uint32_t(kCallStackDepth)) return 0;
    CallFrame& frame = cs.frames[cs.depth];
    // Filled in a copy first: a failed load must leave the stack as it was.
    CallFrame saved;
    saved.returnOffset = g_scriptState.pc;
    saved.readFlagScript = CurrentReadFlagScript();
    std::memcpy(saved.name, g_scriptState.name, kScriptNameSize);
    saved.name[kScriptNameSize - 1] = '\0';
    std::string name(baseName);
    frame = saved;
    if (!LoadScript(name)) return 0;
    cs.depth += 1;
    return 1;
}

// The frame is popped before its script is loaded and stays popped if that fails. A return offset
// equal to the body size is accepted; only one beyond it is refused.
int ReturnFromScript() {
    CallStack& cs = g_callStack;
    if (cs.depth == 0) return 0;
    cs.depth -= 1;
    const CallFrame frame = cs.frames[cs.depth];
    if (!LoadScript(frame.name)) return 0;
    // A saved offset outside the reloaded body (a damaged save, or a script
    // changed since) is a failed return rather than a stray read.
    if (frame.returnOffset > g_scriptState.bodySize) {
        g_scriptState.hasBody = false;
        std::vector<uint8_t>().swap(g_scriptState.body);
        g_scriptState.bodySize = 0;
        return 0;
    }
    // LoadScript has set the position to 0 and leaves the read-flag number alone, so both are
    // restored here, after it.
    g_scriptState.pc = frame.returnOffset;
    SetReadFlagScript(int32_t(frame.readFlagScript));
    return 1;
}

// Ends the waits, tweens, transition and sounds of the running script before going back, so that
// the caller does not resume under them. With no caller it returns 1 and the running script stays
// loaded.
int SkipSubScript() {
    SkipTransition();
    g_waitFlags.inputLock = 0;
    g_waitFlags.clickWait = 0;
    g_sceneTweens.move.active = 0;
    g_sceneTweens.zoom.active = 0;
    CancelTransition();
    DeleteSoundEffectChannels();
    ClearAnimationWaits();
    StopVoice(-1);
    if (g_callStack.depth == 0) return 1;
    // A caller that cannot be reloaded would leave the game with no script
    // and no word why: it gets the missing-file message and the quit.
    std::string caller = g_callStack.frames[g_callStack.depth - 1].name;
    if (ReturnFromScript()) return 1;
    ShowMissingFileError(caller);
    return 0;
}

ScriptTrailerTotals SumScriptTrailers(std::string_view folder) {
    ScriptTrailerTotals totals;
    std::string folderStr(folder);
    std::string path = ResolvePath("", folderStr.empty() ? std::string(kScriptArchive)
                                                          : JoinEnginePath(folderStr, kScriptArchive));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return totals;
    int64_t length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    // Reads only ranges that lie wholly inside the file. Comparing n with length - offset, rather
    // than adding to the offset, cannot overflow, and an unknown length (-1) refuses every read.
    auto readAt = [&](int64_t offset, void* out, size_t n) {
        if (offset < 0 || length < 0 || offset > length || int64_t(n) > length - offset) return false;
        return std::fseek(f, long(offset), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
    };
    uint8_t word[4];
    if (readAt(0, word, 4)) {
        uint32_t groupCount = LoadU32(word);
        // Steps over the extension's first character, which file names carry but the archive's
        // group records do not.
        const char* scriptExt = kScriptExtension + 1;
        for (uint32_t g = 0; g < groupCount; ++g) {
            uint8_t group[kArchiveGroupSize];
            if (!readAt(4 + int64_t(g) * int64_t(kArchiveGroupSize), group, sizeof group)) break;
            // The field is four bytes and need not hold a terminator, so the length is capped at
            // 4.
            std::string_view ext(reinterpret_cast<const char*>(group), strnlen(reinterpret_cast<const char*>(group), 4));
            if (!AsciiEqualNoCase(ext, scriptExt)) continue;
            uint32_t count = LoadU32(group + 4);
            uint32_t table = LoadU32(group + 8);
            for (uint32_t e = 0; e < count; ++e) {
                uint8_t entry[kArchiveEntrySize];
                // A failed read ends the walk, so a damaged count cannot keep it running past the
                // end of the file.
                if (!readAt(int64_t(table) + int64_t(e) * int64_t(kArchiveEntrySize), entry, sizeof entry)) break;
                uint32_t size = LoadU32(entry + 13);
                uint32_t offset = LoadU32(entry + 17);
                uint8_t trailer[kScriptTrailerSize];
                // A member too short for a trailer adds nothing.
                if (size < kScriptTrailerSize) continue;
                // The trailer is the member's last bytes: at offset 1000 with size 108 it is read
                // from 1100.
                if (!readAt(int64_t(offset) + size - int64_t(kScriptTrailerSize), trailer, sizeof trailer)) continue;
                if (int64_t(offset) + size > length) continue;
                totals.sum1 += LoadU32(trailer);
                totals.sum2 += LoadU32(trailer + 4);
            }
            break;  // only the first group of the extension is used
        }
    }
    std::fclose(f);
    return totals;
}

// Instructions vary in size, so the body is decoded from its beginning until the walk meets the
// offset or passes it. With sizes 3 and 5 the starts are 0, 3 and 8: offset 3 is met, while for 4
// the walk jumps from 3 to 8 and the answer is false. An instruction that does not decode, or has
// size 0, also gives false; the latter would loop forever.
bool IsInstructionStart(const ScriptState& state, uint32_t offset) {
    if (!state.hasBody || offset >= state.bodySize) return false;
    DecodedInstruction ins;
    for (uint32_t pos = 0; pos < offset;) {
        if (DecodeInstruction(state.body.data(), state.bodySize, pos, ins) != DecodeStatus::kOk || ins.size == 0)
            return false;
        pos = ins.end();
        if (pos == offset) return true;
    }
    // Reached with offset 0, where the loop never runs and the answer is true, or when the walk
    // has jumped past the offset.
    return offset == 0;
}

}  // namespace hs
