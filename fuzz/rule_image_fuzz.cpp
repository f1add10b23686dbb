// Rule images on a started game: the input is a mask, put in the patch
// picture archive both as the script's rule image and as "SaveEf.msk". The
// script's rule image is loaded and each rule wipe runs through it; the
// system rule image is read as start-up reads it and, when start-up would
// take it, the system's rule wipes run through it.
#include <utility>

#include "fuzz/started_game.h"
#include "platform/slot_loaders.h"
#include "scene/transition.h"
#include "script/game.h"

using namespace hs;

namespace {

// Each kind for a few frames of its 300 ms.
void RunWipes(std::initializer_list<int32_t> kinds) {
    for (int32_t kind : kinds) {
        StartTransition(kind, 300);
        fuzz::RunFrames(4, 60);
        if (IsTransitionActive()) FinishTransition();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartGame();
    const fuzz::Bytes mask(data, data + size);
    fuzz::WritePatchPictures({{"fz.msk", mask}, {"SaveEf.msk", mask}});
    if (LoadRuleImage("fz")) RunWipes({27, 42, 44, 45});
    MaskPlane plane;
    if (LoadSystemMask("SaveEf.msk", &plane) && IsRulePlane(plane)) {
        std::swap(g_systemPlanes.ruleImage, plane);
        RunWipes({127, 142, 144, 145});
        std::swap(g_systemPlanes.ruleImage, plane);
    }
    return 0;
}
