// An image-map definition (".tbl") loaded from the install folder beside a
// small id mask, then the hit test over and around the mask, the key cursor
// walked every way, and the state as a slot save holds it written and read
// back.
#include "fuzz/fuzz_support.h"
#include "script/image_map.h"
#include "script/interpreter.h"
#include "tools/writers/yip_writer.h"

#include <cstring>
#include <string>

using namespace hs;

namespace {

// A 64 x 48 mask whose ids run 0..7 in bands, as "imap.msk" (the demo's name).
const fuzz::Bytes& Mask() {
    static const fuzz::Bytes bytes = [] {
        YipSourceFrame f;
        f.width = 64;
        f.height = 48;
        f.planes.resize(64 * 48);
        for (size_t i = 0; i < f.planes.size(); ++i) f.planes[i] = uint8_t((i % 64) / 8);
        f.palette.assign(kYipPaletteSize, 0);
        fuzz::Bytes out;
        std::string error;
        if (!BuildYipContainer(kYipfTag, 8, {f}, &out, &error)) __builtin_trap();
        return out;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz::WriteArchive("CHIP.ARC", {{"imap.msk", Mask()}});
        return true;
    }();
    (void)ready;
    fuzz::WriteFile("m.tbl", data, size);
    for (int v = 0; v < kScriptVariableCount; v += 3) g_scriptVariables.values[v] = 1;
    if (LoadImageMap("m.tbl", "")) {
        if (g_imageMap.maskWidth > 800 || g_imageMap.maskHeight > 600) __builtin_trap();
        for (int32_t y = -1; y <= g_imageMap.maskHeight; y += 7)
            for (int32_t x = -1; x <= g_imageMap.maskWidth; x += 5) {
                const int32_t id = HitTestImageMap(x, y);
                if (id < 0 || id > kImageMapIds) __builtin_trap();
            }
    }
    // The key cursor over the definition's grid, loaded or not.
    ImageMapDefinition d;
    if (ParseImageMapDefinition(data, size, d)) {
        std::memcpy(g_imageMap.keyGrid, d.keyGrid, sizeof d.keyGrid);
        std::memcpy(g_imageMap.idVariable, d.idVariable, sizeof d.idVariable);
        constexpr ImageMapDirection kWays[] = {ImageMapDirection::kUp, ImageMapDirection::kRight,
                                               ImageMapDirection::kDown, ImageMapDirection::kLeft};
        for (int step = 0; step < 40; ++step) {
            g_imageMap.hoveredId = int16_t(MoveImageMapCursor(kWays[(step * 7 + step / 4) % 4]));
            if (g_imageMap.cursorRow < 0 || g_imageMap.cursorRow >= kImageMapGridRows ||
                g_imageMap.cursorColumn < 0 || g_imageMap.cursorColumn >= kImageMapGridColumns)
                __builtin_trap();
        }
    }
    ByteWriter w;
    WriteRecord(w, g_imageMap);
    if (w.buffer().size() != SyncedSize<ImageMapState>()) __builtin_trap();
    // The same bytes as a saved record.
    ImageMapState back;
    ByteReader r(data, size);
    if (ReadRecord(r, back) && (back.cursorRow < 0 || back.cursorRow >= kImageMapGridRows)) __builtin_trap();
    UnloadImageMap();
    g_scriptVariables.Reset();
    return 0;
}
