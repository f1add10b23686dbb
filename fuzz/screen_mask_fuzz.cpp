// The system screens' masks on a started game: the input's pieces are a byte
// string of choices (how many elements, their rectangles and the sizes of
// their pictures), a screen mask whose frames lay the screen and its
// elements over the game screen, and the dimming mask "tdfilt.msk" behind
// the menus, both put in the patch picture archive.
#include <utility>
#include <vector>

#include "fuzz/started_game.h"
#include "platform/screen_size.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "script/game.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputSplitter in(data, size);
    const fuzz::Bytes choices = in.Piece(), screen = in.Piece(), dim = in.Piece();
    fuzz::StartGame();
    fuzz::WritePatchPictures({{"fzs.msk", screen}, {"tdfilt.msk", dim}});

    fuzz::InputSplitter c(choices.data(), choices.size());
    const int count = c.Byte() % 8;
    std::vector<ScreenElementRect> elements(size_t(count) + 1);
    for (int i = 1; i <= count; ++i) {
        ScreenElementRect& r = elements[size_t(i)];
        r.width = int32_t(c.Byte()) * 4;
        r.height = int32_t(c.Byte()) * 4;
        r.x = int32_t(c.Byte()) * 4 - 64;
        r.y = int32_t(c.Byte()) * 4 - 64;
        // The element's picture, of the size its frame is meant for.
        if (r.width > 0 && r.height > 0) {
            CreateSlotSurface(slot::kSystemScreenElements + i - 1, r.width, r.height);
            FillSlot(slot::kSystemScreenElements + i - 1, 0x336699u * uint32_t(i));
        }
    }
    CreateSlotSurface(slot::kSystemScreen, kScreenW, kScreenH);
    FillSlot(slot::kSystemScreen, 0x204060);
    LoadScreenMask(elements, "fzs.msk", count == 0);
    for (int i = 1; i <= count; ++i) FreeSlotSurface(slot::kSystemScreenElements + i - 1);

    // The dimming mask as start-up takes it: only when it fits its picture.
    MaskPlane plane;
    if (LoadSystemMask("tdfilt.msk", &plane) && MaskFits(plane, slot::kBackdropDimming)) {
        std::swap(g_systemPlanes.filter, plane);
        g_compositor.backdropValid = 0;
        CaptureMenuBackdrop();
        std::swap(g_systemPlanes.filter, plane);
        g_compositor.backdropValid = 0;
    }
    return 0;
}
