// The scene layers' pictures and masks on a started game: the input's pieces
// are a byte string of choices, a picture (".yip", frames laid over frame 1
// by the frame mask) and its mask (".msk"), put in the patch picture archive.
// They are loaded as the background, a picture layer (in a colour tone), a
// sprite overlay and the frame picture; the layer is zoomed, filtered and
// swapped, and the scene played for a few frames with a move tween going.
#include "fuzz/started_game.h"
#include "scene/layers.h"
#include "scene/tweens.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputSplitter in(data, size);
    const fuzz::Bytes choices = in.Piece(), yip = in.Piece(), msk = in.Piece();
    fuzz::StartGame();
    fuzz::WritePatchPictures({{"fz.yip", yip}, {"fz.msk", msk}});
    fuzz::InputSplitter c(choices.data(), choices.size());
    const uint32_t frames = 1u | c.Byte();
    const int k = c.Byte() % kPictureLayerCount;
    const int32_t x = int32_t(c.Byte()) * 4 - 200, y = int32_t(c.Byte()) * 3 - 100;
    g_sceneLayers.defaultTone.tone[k] = c.Byte() % kLayerToneCount;
    const uint8_t zoom = c.Byte(), filter = c.Byte(), more = c.Byte();

    LoadBackground("fz", frames, x, y);
    if (!LoadPictureLayer(k, "fz", frames, x, y, 0).ok()) {
        // The rest needs the picture's mask; the demo's character stands in.
        LoadPictureLayer(k, "chara_a", 1, x, y, 0);
    }
    ShowSpriteOverlay(k, y, x, "fz");
    ShowFramePicture("fz", more % 8 - 1);
    if (zoom) ZoomPictureLayerNow(k, 0.25 + zoom % 16 * 0.25, 0.25 + zoom / 16 * 0.25, double(more) * 7.5);
    if (more & 1) ZoomBackgroundNow(1.0 + zoom % 4 * 0.5, 1.0 + zoom % 4 * 0.5, x, y);
    if (filter) FilterLayerPicture(k + 1, filter & 1, filter / 2, 0);
    if (more & 2) SwapLayers(k, (k + 1) % kPictureLayerCount);
    if (SetLayerMove(k + 1, int16_t(x), int16_t(y), 300, more & 4 ? 1 : -1, 200, 0))
        CommitLayerTweens(kTweenMove, 0, 1, more % 3, 0, false, fuzz::Now());
    fuzz::RunFrames(6, 60);
    return 0;
}
