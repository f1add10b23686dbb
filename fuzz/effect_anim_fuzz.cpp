// An effect animation (".mat") with its pictures and masks, then a saved
// player block and a saved ticker block, on a started game: the input's
// pieces are the ".mat", the ".yip", the ".msk" (all put in "effect.arc"),
// the player's block and the ticker's. The animation is loaded into two
// slots and played by instances at the screen's edges, after a delay and
// held, one stopped with a fade, for a few frames, one of them late; then the
// saved blocks are read back (the player's reloading its animations by the
// names it holds) and played again. What the readers accept must come back
// unchanged through the writers and readers again.
#include "fuzz/started_game.h"
#include "host/bytes.h"
#include "scene/effect_anim.h"
#include "text/captions.h"

using namespace hs;

namespace {

void CheckHeader(const fuzz::Bytes& mat) {
    MatHeader h;
    if (!ParseMatHeader(mat.data(), mat.size(), h)) return;
    ByteWriter w;
    WriteMatHeader(w, h);
    MatHeader again;
    if (w.size() != kMatFileSize || !ParseMatHeader(w.buffer().data(), w.size(), again)) __builtin_trap();
    if (MatTotalMs(again) != MatTotalMs(h) || !MatFramesFit(again, kEffectAnimMaxImages) != !MatFramesFit(h, kEffectAnimMaxImages))
        __builtin_trap();
}

void ReadPlayerBlock(const fuzz::Bytes& block) {
    ByteReader r(block.data(), block.size());
    if (!LoadEffectAnimState(r, fuzz::Now())) return;
    ByteWriter w1;
    SaveEffectAnimState(w1);
    ByteReader r2(w1.buffer());
    if (!LoadEffectAnimState(r2, fuzz::Now())) __builtin_trap();
    ByteWriter w2;
    SaveEffectAnimState(w2);
    if (w1.buffer() != w2.buffer() || w1.size() != SyncedSize<EffectAnimBlock>()) __builtin_trap();
}

void ReadTickerBlock(const fuzz::Bytes& block) {
    ByteReader r(block.data(), block.size());
    if (!LoadTickerState(r)) return;
    ByteWriter w;
    SaveTickerState(w);
    if (w.size() != SyncedSize<Ticker>()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputSplitter in(data, size);
    const fuzz::Bytes mat = in.Piece(), yip = in.Piece(), msk = in.Piece(), player = in.Piece(), ticker = in.Piece();
    fuzz::StartGame();
    CheckHeader(mat);
    fuzz::WriteArchive("effect.arc", {{"fz.mat", mat}, {"fz.yip", yip}, {"fz.msk", msk}});
    uint32_t now = fuzz::Now();
    if (LoadEffectAnim(0, "fz")) {
        PlayEffectAnim(0, 0, -30, 590, 0, 0, now);
        PlayEffectAnim(1, 0, 790, -20, 40, 0, now);
        PlayEffectAnim(2, 0, 300, 200, 0, 1, now);
    }
    if (LoadEffectAnim(2, "fz")) PlayEffectAnim(15, 2, 0, 0, 0, 0, now);
    for (int f = 0; f < 8; ++f) {
        fuzz::RunFrames(1, f == 4 ? 700 : 45);
        if (f == 2) StopEffectAnim(1, 90, 1, fuzz::Now());
    }
    ReadPlayerBlock(player);
    ReadTickerBlock(ticker);
    fuzz::RunFrames(4, 60);
    return 0;
}
