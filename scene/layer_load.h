// What loading a layer's pictures gave: done, a file missing, or no memory
// for a mask, with the file that failed for the caller's message.
#pragma once

namespace hs {

enum class LayerLoadResult {
    kOk,
    kMissingFile,  // the picture or its mask cannot be loaded (message: text 15 with `file`)
    kNoMemory,     // a mask could not be allocated (message: text 14)
};
struct LayerLoadOutcome {
    LayerLoadResult result = LayerLoadResult::kOk;
    char file[32] = {};  // the file that failed
    bool pictureLoaded = false;  // the picture was read anew (not the one already shown)
    bool ok() const { return result == LayerLoadResult::kOk; }
};

}  // namespace hs
