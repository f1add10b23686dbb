// A slot save as the load reads it: a save of the start-up state, with or
// without its picture in front, changed by the input (patches at offsets,
// a byte cut off or added), checked whole. Whatever the bytes, the check
// ends with an answer; a file it takes holds only records the game can use.
#include "fuzz/fuzz_support.h"
#include "script/game_state.h"
#include "script/save_thumbnail.h"
#include "script/saved_blocks.h"
#include "script/script_file.h"
#include "script/slot_save.h"

#include <cstring>
#include <string>

using namespace hs;

namespace {

const fuzz::Bytes& Base(bool withPicture) {
    static const fuzz::Bytes plain = [] {
        FreeGameSurfaces();
        ResetGameState();
        std::strcpy(g_scriptState.name, "START");
        return BuildSaveFile(kFirstQuickSlot, 0, 1);
    }();
    static const fuzz::Bytes pictured = [] {
        g_saveThumbnail.planes.assign(size_t(100) * 75 * 3, 0);
        for (size_t i = 0; i < g_saveThumbnail.planes.size(); ++i) g_saveThumbnail.planes[i] = uint8_t(i * 7);
        g_saveThumbnail.captured = 1;
        fuzz::Bytes b = EncodeSaveThumbnail(g_saveThumbnail);
        FreeSaveThumbnail();
        b.insert(b.end(), plain.begin(), plain.end());
        return b;
    }();
    return withPicture ? pictured : plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Folder();
    fuzz::InputSplitter in(data, size);
    const uint8_t flags = in.Byte();
    fuzz::Bytes file = Base(flags & 1);
    if (flags & 2) file.pop_back();
    if (flags & 4) file.push_back(in.Byte());
    fuzz::ApplyPatches(in, file);
    std::string why;
    const bool taken = CheckSaveFile(file.data(), file.size(), &why);
    if (!taken && why.empty()) __builtin_trap();
    size_t blocksAt = 0;
    if (taken && (!FindSaveBlocks(file.data(), file.size(), blocksAt) || file.size() - blocksAt != SlotBlocksSize()))
        __builtin_trap();
    return 0;
}
