// An animation definition (".anm") with its pictures, on a started game: the
// input's pieces are the ".anm", the ".yip" of its cels and the ".msk" of the
// picture layer, put in the patch picture archive (the pictures under the
// name the ".anm" gives them). The animation is loaded into the background
// and into a picture layer, each sequence with steps started, one told to
// end, a cel moved, and the scene played for a few frames, one of them late.
#include <cstring>
#include <string>

#include "fuzz/started_game.h"
#include "scene/layer_animation.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputSplitter in(data, size);
    const fuzz::Bytes anm = in.Piece(), yip = in.Piece(), msk = in.Piece();
    fuzz::StartGame();
    // The cels are found by the name inside the definition.
    char name[kAnimNameBytes] = {};
    if (!anm.empty()) std::memcpy(name, anm.data(), std::min(anm.size(), sizeof name - 1));
    std::string base = name;
    const bool plain = !base.empty() && base.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
    if (!plain || base.size() > 12) base = "fl";
    fuzz::WritePatchPictures({{"fl.anm", anm}, {base + ".yip", yip}, {base + ".msk", msk}});
    const uint32_t now = fuzz::Now();
    for (int layer : {0, 4}) {
        if (!LoadAnimationIntoLayer(layer, "fl", 20, 10).ok()) continue;
        for (int s = 0; s < kAnimSequenceCount; ++s)
            if (Animation(layer).states[s].stepCount > 0) StartAnimationSequence(layer, s, now);
        EndAnimationSequence(layer, 1, 0);
        SetAnimationFramePosition(layer, 2, -5, 7);
    }
    for (int f = 0; f < 10; ++f) fuzz::RunFrames(1, f == 5 ? 400 : 45);
    return 0;
}
