// The save thumbnail's censor mask (".mos") over its background, on a started
// game: the input's pieces are the background picture and its ".mos", put in
// the patch picture archive, and a byte of choices (which frames, scrolled,
// zoomed). The scene is composed for the thumbnail, then as usual.
#include "fuzz/started_game.h"
#include "scene/compositor.h"
#include "scene/layers.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputSplitter in(data, size);
    const fuzz::Bytes yip = in.Piece(), mos = in.Piece(), choices = in.Piece();
    const uint8_t choice = choices.empty() ? 0 : choices[0];
    fuzz::StartGame();
    fuzz::WritePatchPictures({{"fz.yip", yip}, {"fz.mos", mos}});
    const int32_t scroll = choice & 1 ? 100 : 0;
    if (!LoadBackground("fz", 1u | (choice >> 4), scroll, scroll / 2).ok()) return 0;
    if (choice & 2) ZoomBackgroundNow(1.5, 1.25, 300, 200);
    ComposeScene(1);
    ComposeScene(0);
    if (choice & 4) ComposeScreen(1, 1);
    return 0;
}
