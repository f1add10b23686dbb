/*
 * Cuts a picture into 256 x 256 textures, draws them as quads, and releases and refills them
 * around the loss of the device. Archive loads and reloads share one path per tile:
 * MakeTileTexture stores an id and sets the chip's format, then DecodeTile unpacks that part of
 * the frame in that format and uploads it. Surface loads convert the pixels themselves instead.
 * Tiles lie row by row, so tile (r, c) has index r * columns + c, and id 0 means no texture
 * throughout. Loading uses the device passed in, while freeing and drawing ask ChipDevice().
 */
#include "scene/chip_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/archive_names.h"
#include "platform/device_report.h"
#include "platform/message_box.h"
#include "platform/pixel_format.h"
#include "platform/render_device.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/surface_slots.h"
#include "platform/window.h"
#include "platform/yip.h"

namespace hs {

ChipManager* g_chipManager = nullptr;

namespace {

constexpr char kChipErrorCaption[] = "D3D Error(Chip)";
// The texts of the error codes, CP932.
constexpr const char* kChipErrorTexts[] = {
    "\x90\xAC\x8C\xF7",  // 成功
    // テクスチャ作成に失敗しました
    "\x83\x65\x83\x4E\x83\x58\x83\x60\x83\x83\x8D\xEC\x90\xAC\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
    // [%s]のオープンに失敗しました
    "[%s]\x82\xCC\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
    // 適切なピクセルフォーマットが利用できませんでした
    "\x93\x4B\x90\xD8\x82\xC8\x83\x73\x83\x4E\x83\x5A\x83\x8B\x83\x74\x83\x48\x81\x5B\x83\x7D\x83\x62\x83\x67\x82\xAA"
    "\x97\x98\x97\x70\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD",
    // 適切なテクスチャサイズが利用できませんでした
    "\x93\x4B\x90\xD8\x82\xC8\x83\x65\x83\x4E\x83\x58\x83\x60\x83\x83\x83\x54\x83\x43\x83\x59\x82\xAA\x97\x98\x97\x70"
    "\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD",
    // 不明なエラーが発生しました
    "\x95\x73\x96\xBE\x82\xC8\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
};


// Rounds up, so a partly covered tile counts: 800 pixels give 1055 / 256 = 4 tiles, 600 give 3,
// 256 give 1 and 0 gives none.
int32_t TilesFor(int32_t pixels) { return (pixels + kChipTile - 1) / kChipTile; }

int32_t BytesPerTexel(HostTextureFormat f) { return f == HostTextureFormat::kArgb4444 ? 2 : 4; }

// The texture format the settings ask for.
HostTextureFormat WantedFormat() {
    return g_settings.values[kD3DTex16] ? HostTextureFormat::kArgb4444 : HostTextureFormat::kArgb8888;
}

// Clearing first and copying at most 259 bytes keeps the name terminated; a longer one is cut, and
// null gives an empty name. `src` must not point into `dest`, which is cleared before the copy.
void CopyName(char (&dest)[kChipNameBytes], const char* src) {
    std::memset(dest, 0, sizeof dest);
    if (src) std::strncpy(dest, src, sizeof dest - 1);
}

// A 256 x 256 texture for tile `index`, in the format the device offers;
// false (with the error set and reported) when it cannot be had.
bool MakeTileTexture(Chip& chip, HostRenderer& device, size_t index, const char* name) {
    int32_t w = kChipTile, h = kChipTile;
    HostTextureFormat format = WantedFormat();
    // A failed check is turned into kOther, so the format test below rejects it as kChipBadFormat
    // before the size is looked at.
    if (!device.CheckTexture(w, h, format)) format = HostTextureFormat::kOther;
    if (format != HostTextureFormat::kArgb8888 && format != HostTextureFormat::kArgb4444) {
        chip.error = kChipBadFormat;
        ReportChipError(chip, name);
        return false;
    }
    if (w != kChipTile || h != kChipTile) {
        chip.error = kChipBadSize;
        ReportChipError(chip, name);
        return false;
    }
    const HostTextureId id = device.CreateTexture(kChipTile, kChipTile, format);
    if (!id) {
        chip.error = kChipNoTexture;
        ReportChipError(chip, name);
        return false;
    }
    chip.textures[index] = id;
    // The format is the chip's, not the tile's: the caller sizes its staging pixels from it right
    // after this returns.
    chip.format = format;
    return true;
}

// The tile's part of an archive frame, decoded into a cleared texture.
bool DecodeTile(Chip& chip, HostRenderer& device, YipFile& file, int32_t row, int32_t column,
                std::vector<uint8_t>& staging) {
    const int32_t bpp = BytesPerTexel(chip.format);
    // One buffer serves all tiles of a load, so it is zeroed each time; otherwise an edge tile
    // would show the previous tile's pixels beyond the picture.
    staging.assign(size_t(kChipTile) * kChipTile * size_t(bpp), 0);
    const uint32_t masks8888[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    const uint32_t masks4444[4] = {0xF000u, 0x0F00u, 0x00F0u, 0x000Fu};
    // The tile's square in frame pixels, which the decoder narrows to the frame. Row 2, column 3
    // of an 800 x 600 frame asks for 768..1024 by 512..768 and gets 768..800 by 512..600; the rest
    // stays transparent.
    YipRect clip{kChipTile * column, kChipTile * row, kChipTile * (column + 1), kChipTile * (row + 1)};
    const bool decoded = DecodeYipFrame(bpp == 4 ? masks8888 : masks4444, chip.frame, file, staging.data(),
                                        kChipTile * bpp, &clip, bpp * 8, staging.size()) != 0;
    const HostTextureId id = chip.textures[size_t(row) * size_t(chip.columns) + size_t(column)];
    if (decoded && device.UpdateTexture(id, staging.data(), kChipTile * bpp)) return true;
    chip.error = kChipUnknown;
    ReportChipError(chip, chip.member);
    return false;
}

// Both triangles of a quad (TL, TR, BR and TL, BR, BL) on the host's pixel
// grid: the -0.5 that puts texel centres on pixel centres is taken back, as
// the host counts pixel centres at +0.5.
void QuadVertices(HostVertex (&out)[6], double left, double top, double right, double bottom, uint8_t alpha) {
    // Truncation goes towards zero, so 10.7 becomes 10 and -0.5 becomes 0.
    const float l = float(std::trunc(left)), t = float(std::trunc(top));
    const float r = float(std::trunc(right)), b = float(std::trunc(bottom));
    const HostVertex tl{l, t, 255, 255, 255, alpha, 0.0f, 0.0f};
    const HostVertex tr{r, t, 255, 255, 255, alpha, 1.0f, 0.0f};
    const HostVertex br{r, b, 255, 255, 255, alpha, 1.0f, 1.0f};
    const HostVertex bl{l, b, 255, 255, 255, alpha, 0.0f, 1.0f};
    out[0] = tl;
    out[1] = tr;
    out[2] = br;
    out[3] = tl;
    out[4] = br;
    out[5] = bl;
}

// Clamps before scaling, so out-of-range alpha cannot wrap in the byte; the fraction is dropped,
// so 0.5 gives 127.
uint8_t AlphaByte(float alpha) { return uint8_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f); }

bool Drawable(HostRenderer* device, HostTextureId id) { return device && id && !device->IsTextureLost(id); }

}  // namespace

HostRenderer* ChipDevice() { return g_renderDevice.ready ? g_renderDevice.renderer.get() : nullptr; }

// Frees an earlier manager first, so a repeated call starts with an empty table. When memory runs
// out the pointer stays null, which the functions here that use it test for.
void InitChipManager() {
    DestroyChipManager();
    g_chipManager = new (std::nothrow) ChipManager;
}

void DestroyChipManager() {
    if (!g_chipManager) return;
    // The chips must go before the manager: a Chip holds plain texture ids, and deleting it would
    // not destroy the textures.
    FreeAllChips();
    delete g_chipManager;
    g_chipManager = nullptr;
}

void FreeAllChips() {
    if (!g_chipManager) return;
    for (auto& chip : g_chipManager->chips) {
        if (chip) FreeChip(*chip);
        chip.reset();
    }
}

void ResetChipManager() { FreeAllChips(); }

Chip& LoadChipFromArchive(Chip& chip, HostRenderer* device, const char* member, int32_t frame) {
    // Frees the old textures while their ids are still known, so a chip can be loaded over.
    // Without a device the load then ends with no tiles and no error.
    FreeChip(chip);
    chip.error = kChipOk;
    chip.fromSurface = 0;
    chip.tileCount = 0;
    if (!device) return chip;
    YipFile file = OpenYipFile(kChip3DArchive, member);
    // A frame whose record is damaged, or whose size its bytes cannot hold,
    // cannot be read: its tile table is never made.
    int32_t width = 0, height = 0;
    if (!GetYipFrameSize(file, frame, &width, &height, nullptr)) {
        chip.error = kChipNoFile;
        ReportChipError(chip, member);
        return chip;
    }
    // Indexing is in range here because GetYipFrameSize has already accepted this frame number.
    const YipFrame& f = file.frames[size_t(frame)];
    chip.width = width;
    chip.height = height;
    chip.columns = TilesFor(width);
    chip.rows = TilesFor(height);
    chip.tileCount = chip.columns * chip.rows;
    // All ids start at 0, so tiles not reached after a failure are skipped when drawing.
    chip.textures.assign(size_t(chip.tileCount), 0);
    chip.x = f.x;
    chip.y = f.y;
    // Must be set before the loop, since DecodeTile takes the frame number from the chip. Together
    // with the two names below it is also what ReloadChip needs to read the picture again.
    chip.frame = frame;
    CopyName(chip.archive, kChip3DArchive);
    CopyName(chip.member, member);
    std::vector<uint8_t> staging;
    for (int32_t r = 0; r < chip.rows; ++r)
        for (int32_t c = 0; c < chip.columns; ++c) {
            if (!MakeTileTexture(chip, *device, size_t(r) * size_t(chip.columns) + size_t(c), member)) return chip;
            if (!DecodeTile(chip, *device, file, r, c, staging)) return chip;
        }
    return chip;
}

Chip& LoadChipFromSurface(Chip& chip, HostRenderer* device, const Surface& surface, int32_t) {
    FreeChip(chip);
    chip.error = kChipOk;
    chip.width = surface.width;
    chip.height = surface.height;
    chip.columns = TilesFor(surface.width);
    chip.rows = TilesFor(surface.height);
    chip.tileCount = chip.columns * chip.rows;
    // Marks the chip as having no archive source, so ReloadChip passes over it. The size and grid
    // are filled in even without a device, but the texture list then stays empty.
    chip.fromSurface = 1;
    chip.archive[0] = chip.member[0] = '\0';
    if (!device) return chip;
    chip.textures.assign(size_t(chip.tileCount), 0);
    std::vector<uint8_t> staging;
    for (int32_t r = 0; r < chip.rows; ++r)
        for (int32_t c = 0; c < chip.columns; ++c) {
            const size_t index = size_t(r) * size_t(chip.columns) + size_t(c);
            if (!MakeTileTexture(chip, *device, index, "")) return chip;
            const int32_t bpp = BytesPerTexel(chip.format);
            staging.assign(size_t(kChipTile) * kChipTile * size_t(bpp), 0);
            const int32_t x0 = kChipTile * c, y0 = kChipTile * r;
            // The last column and row may be partial: for an 800 x 600 surface, column 3 starts at
            // 768 and copies 32 pixels, and row 2 starts at 512 and copies 88.
            const int32_t w = std::min(kChipTile, surface.width - x0), h = std::min(kChipTile, surface.height - y0);
            for (int32_t y = 0; y < h; ++y) {
                uint8_t* out = staging.data() + size_t(y) * kChipTile * size_t(bpp);
                for (int32_t x = 0; x < w; ++x) {
                    uint8_t red, green, blue;
                    PixelToRgb(surface.format, surface.GetPixel(x0 + x, y0 + y), red, green, blue);
                    if (bpp == 4) {
                        const uint32_t p = 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
                        std::memcpy(out + 4 * x, &p, 4);
                    } else {
                        // Keeps the top four bits of each colour under full alpha: red 255, green
                        // 128, blue 64 become 0xFF84.
                        const uint16_t p = uint16_t(0xF000u | (red >> 4) << 8 | (green >> 4) << 4 | (blue >> 4));
                        std::memcpy(out + 2 * x, &p, 2);
                    }
                }
            }
            if (!device->UpdateTexture(chip.textures[index], staging.data(), kChipTile * bpp)) {
                chip.error = kChipUnknown;
                ReportChipError(chip, "");
                return chip;
            }
        }
    return chip;
}

// Without a ready device the ids are just forgotten. Width, rows and columns keep their values, so
// code walking the grid must check the texture list's size, as DrawChip does.
void FreeChip(Chip& chip) {
    HostRenderer* device = ChipDevice();
    for (HostTextureId id : chip.textures)
        if (id && device) device->DestroyTexture(id);
    chip.textures.clear();
    chip.tileCount = 0;
}

void DrawChip(ChipManager&, const Chip& chip, float x, float y, float alpha) {
    HostRenderer* device = ChipDevice();
    if (!device) return;
    const uint8_t a = AlphaByte(alpha);
    HostVertex quad[6];
    for (int32_t r = 0; r < chip.rows; ++r)
        for (int32_t c = 0; c < chip.columns; ++c) {
            const size_t index = size_t(r) * size_t(chip.columns) + size_t(c);
            // A tile without a texture shows nothing.
            if (index >= chip.textures.size() || !Drawable(device, chip.textures[index])) continue;
            // Neighbouring tiles compute their shared edge from the same sum, so truncation leaves
            // no gap: at x = 10.7 the first quad spans 10..266 and the next starts at 266.
            const double left = double(x) + kChipTile * c, top = double(y) + kChipTile * r;
            QuadVertices(quad, left, top, left + kChipTile, top + kChipTile, a);
            device->DrawTriangles(chip.textures[index], quad, 6);
        }
}

void DrawScreenQuad(ChipManager&, const Chip& chip, float alpha) {
    HostRenderer* device = ChipDevice();
    if (!device || chip.textures.empty() || !Drawable(device, chip.textures[0])) return;
    HostVertex quad[6];
    QuadVertices(quad, 0, 0, kScreenW, kScreenH, AlphaByte(alpha));
    device->DrawTriangles(chip.textures[0], quad, 6);
}

// Sets the ids to 0 but keeps the list's length; ReloadChip takes an empty list as nothing to do
// and a 0 as a tile to make anew.
void ReleaseChipTextures() {
    if (!g_chipManager) return;
    HostRenderer* device = ChipDevice();
    for (auto& chip : g_chipManager->chips) {
        if (!chip || chip->error != kChipOk) continue;
        for (HostTextureId& id : chip->textures) {
            if (id && device) device->DestroyTexture(id);
            id = 0;
        }
    }
}

// Returns 1 once a device exists, even if single chips fail to reload; those failures do not stop
// the remaining chips.
int32_t RestoreChipTextures() {
    HostRenderer* device = ChipDevice();
    if (!device) return 0;
    if (!g_chipManager) return 1;
    for (auto& chip : g_chipManager->chips)
        if (chip) ReloadChip(*chip, device);
    return 1;
}

int32_t ReloadChip(Chip& chip, HostRenderer* device) {
    // Chips with an error, without a tile list or taken from a surface have nothing to reload,
    // which counts as success.
    if (!device || chip.error != kChipOk || chip.textures.empty() || chip.fromSurface) return 1;
    YipFile file = OpenYipFile(chip.archive, chip.member);
    if (file.error != 0 || chip.frame >= int32_t(file.frameCount)) {
        chip.error = kChipNoFile;
        ReportChipError(chip, chip.member);
        return 0;
    }
    std::vector<uint8_t> staging;
    for (int32_t r = 0; r < chip.rows; ++r)
        for (int32_t c = 0; c < chip.columns; ++c) {
            const size_t index = size_t(r) * size_t(chip.columns) + size_t(c);
            // Noted before MakeTileTexture fills in the id, as the next steps depend on it. A
            // released tile is created, a lost one restored, and both are decoded again; a tile
            // still intact is left alone.
            const bool made = chip.textures[index] == 0;
            if (made && !MakeTileTexture(chip, *device, index, chip.member)) return 0;
            if (!made && !device->IsTextureLost(chip.textures[index])) continue;
            // This failure sets no error and shows no message, so the chip stays eligible for a
            // later reload.
            if (!made && !device->RestoreTexture(chip.textures[index])) return 0;
            if (!DecodeTile(chip, *device, file, r, c, staging)) return 0;
        }
    return 1;
}

void ReportChipError(const Chip& chip, const char* name) {
    // The code indexes the text table, whose order must therefore follow ChipError. Values outside
    // 0..5 are clamped, so anything higher shows the unknown-error text. Callers set chip.error
    // before reporting.
    const int32_t code = std::clamp(chip.error, 0, int32_t(std::size(kChipErrorTexts)) - 1);
    ShowMessageBox(MainWindow(), MB_OK, kChipErrorCaption, kChipErrorTexts[code], name ? name : "");
    WriteDeviceReport();
    RequestQuit();
}

}  // namespace hs
