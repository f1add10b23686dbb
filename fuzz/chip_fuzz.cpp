// The chip layer's archive on a started game: the input is an alpha picture
// container (".yap") in a "Chip_3D.arc" of its own. Each of its first frames
// becomes a chip of 256 x 256 textures, is drawn as quads, loses its
// textures with the display device and gets them back.
#include <memory>

#include "fuzz/started_game.h"
#include "host/renderer.h"
#include "scene/chip_layer.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartGame();
    fuzz::WriteArchive("Chip_3D.arc", {{"fz.yap", fuzz::Bytes(data, data + size)}});
    HostRenderer* device = ChipDevice();
    if (!g_chipManager || !device) __builtin_trap();
    for (int32_t frame = 0; frame < 3; ++frame) {
        auto& chip = g_chipManager->chips[2 + frame];
        chip = std::make_unique<Chip>();
        LoadChipFromArchive(*chip, device, "fz.yap", frame);
        if (chip->error != kChipOk) continue;
        if (device->BeginScene(800, 600)) {
            DrawChip(*g_chipManager, *chip, float(chip->x), float(chip->y), 0.5f);
            DrawScreenQuad(*g_chipManager, *chip, 1.0f);
            device->EndScene(nullptr, 0);
        }
    }
    ReleaseChipTextures();
    RestoreChipTextures();
    FreeAllChips();
    return 0;
}
