// The chip layer: pictures held as grids of 256 x 256 textures of the host
// renderer ("chips"), drawn as textured quads and triangles with a constant
// alpha and linear filtering; the 3D transition and the 3D yes/no box are
// drawn with it. One manager for the program, made at game start-up; the
// render device releases and restores its textures when the device goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/renderer.h"
#include "state/progress_counter.h"

namespace hs {

class HostRenderer;
struct Surface;

inline constexpr int kChipCount = 1024;
inline constexpr int32_t kChipTile = 256;
inline constexpr int kChipNameBytes = 260;

// Chip error codes, each with its text in the report.
enum ChipError : int32_t {
    kChipOk = 0,
    kChipNoTexture = 1,   // a texture could not be made
    kChipNoFile = 2,      // the member cannot be opened, or has no such frame
    kChipBadFormat = 3,   // the device offers no fitting texture format
    kChipBadSize = 4,     // the device offers no 256 x 256 textures
    kChipUnknown = 5,     // a surface or texture could not be read or written
};

struct Chip {
    int32_t error = kChipOk;
    int32_t width = 0;
    int32_t height = 0;
    int32_t tileCount = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    // One texture per tile, row by row; 0 where a tile has none. Empty before
    // the first build.
    std::vector<HostTextureId> textures;
    HostTextureFormat format = HostTextureFormat::kArgb8888;
    int32_t fromSurface = 0;
    int32_t x = 0;  // the container frame's placement
    int32_t y = 0;
    int32_t frame = 0;
    char archive[kChipNameBytes] = {};
    char member[kChipNameBytes] = {};
};

// Entries of the chip table with a fixed role.
inline constexpr int kChipOldPage = 0;
inline constexpr int kChipNewPage = 1;
inline constexpr int kChipYesNoBox = 1018;  // + frame 0..4: box, yes, no, yes selected, no selected
inline constexpr int kChipYesNoFilter = 1023;

struct ChipManager {
    std::unique_ptr<Chip> chips[kChipCount];
    int32_t done = 0;
    int32_t effectKind = 0;
    int32_t active = 0;  // 2 while the 3D transition or what follows it is drawn
    ProgressCounter transitionCounter;
    int32_t yesNoFade = 0;  // +1 fading in, -1 fading out
    ProgressCounter yesNoCounter;
};

// The program's manager; null before game start-up and after shutdown.
extern ChipManager* g_chipManager;

void InitChipManager();
// Frees the yes/no box, every chip, and the manager.
void DestroyChipManager();
// Frees the yes/no box and every chip (the end of a 3D transition).
void ResetChipManager();
void FreeAllChips();

// The renderer chips are made on; null without a device.
HostRenderer* ChipDevice();

// Frame `frame` (from 0) of `member` in "Chip_3D.arc". The chip's error says
// how it went; a failure is reported (message, device report, quit).
Chip& LoadChipFromArchive(Chip& chip, HostRenderer* device, const char* member, int32_t frame);
// A picture of the display's format, opaque, the rest of its tiles clear.
Chip& LoadChipFromSurface(Chip& chip, HostRenderer* device, const Surface& surface, int32_t bitsPerPixel);
void FreeChip(Chip& chip);
// Every tile as a quad with its top-left corner at (x, y), alpha 0..1.
void DrawChip(ChipManager& manager, const Chip& chip, float x, float y, float alpha);
// The chip's first texture stretched over the whole 800 x 600 screen.
void DrawScreenQuad(ChipManager& manager, const Chip& chip, float alpha);

// The device goes: every texture of every chip without an error is released
// (the chips stay). No text is ever held as chips: the game draws its text on
// surfaces, so the device's loss, return and the shutdown have no text
// textures to release, remake or free.
void ReleaseChipTextures();
// The device is back: each chip from the archive is made again; chips from
// surfaces stay without textures. 0 without a device.
int32_t RestoreChipTextures();
int32_t ReloadChip(Chip& chip, HostRenderer* device);
// "D3D Error(Chip)" with the text of the chip's error, the device report,
// and the program asked to quit.
void ReportChipError(const Chip& chip, const char* name);

}  // namespace hs
