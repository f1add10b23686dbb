/*
 * Draws the frames of the chip layer: the new page whole, the old page as a mesh of flying
 * triangles over it, and the yes/no box on top, read back into the screen image. The state sits in
 * g_chipManager. Start3DTransition loads both pages into chips, and Draw3DFrame then advances the
 * transition and box counters by the elapsed time. When the transition is done, Draw3DFrame itself
 * calls FinishTransition to flip the pages, and resets the layer once no dialog is open. A box
 * that fades out is freed by the draw that finds its counter stopped.
 */
#include "scene/transition_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/render_device.h"
#include "platform/screen_size.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/transition_steps.h"
#include "state/confirm_dialog.h"

namespace hs {

namespace {

constexpr uint32_t kMaxFrameMs = 90;  // a stalled frame must not skip most of the effect
constexpr uint32_t kBoxFadeInMs = 600;
constexpr uint32_t kBoxFadeOutMs = 320;
constexpr float kBoxX = 198, kBoxY = 163;
constexpr int kCellsPerSide = 4;
constexpr int32_t kCell = kChipTile / kCellsPerSide;
// Each cell is two triangles of three vertices, so a tile of 4 by 4 cells takes 96.
constexpr int kVerticesPerTile = kCellsPerSide * kCellsPerSide * 6;

void StartOnce(ProgressCounter& c, uint32_t duration) {
    StartProgressCounter(c, 0, duration, 0);
    c.running = duration != 0 ? 1 : 0;
}

// The screen image gets the scene the device drew.
void ReadSceneIntoScreen(HostRenderer& device) {
    Surface* screen = SlotSurface(slot::kScreenImage);
    if (!screen || screen->width != kScreenW || screen->height != kScreenH) {
        // The scene is closed even with nowhere to put it, so that the BeginScene of this frame
        // has its counterpart.
        device.EndScene(nullptr, 0);
        return;
    }
    const PixelFormatInfo xrgb = PixelFormatFor(PixelLayout::Xrgb8888);
    // When the screen already has the device's 32-bit layout, the scene is written straight into
    // its pixels; any other layout goes through a buffer and is converted pixel by pixel.
    if (screen->format.depth == 32 && screen->format.redMask == xrgb.redMask && screen->format.blueMask == xrgb.blueMask) {
        device.EndScene(reinterpret_cast<uint32_t*>(screen->pixels.data()), screen->pitch);
        return;
    }
    std::vector<uint32_t> pixels(size_t(screen->width) * size_t(screen->height));
    // A failed read leaves the screen image with its previous picture.
    if (!device.EndScene(pixels.data(), screen->width * 4)) return;
    for (int32_t y = 0; y < screen->height; ++y)
        for (int32_t x = 0; x < screen->width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(screen->width) + size_t(x)];
            screen->SetPixel(x, y, PackRgb(screen->format, p >> 16, (p >> 8) & 0xFF, p & 0xFF));
        }
}

Chip* ChipAt(int index) { return g_chipManager ? g_chipManager->chips[index].get() : nullptr; }

struct Point2 {
    double x = 0, y = 0;
};

}  // namespace

void Start3DTransition(int32_t kind, uint32_t duration, int32_t oldPageSlot, int32_t newPageSlot) {
    ChipManager* m = g_chipManager;
    if (!m || m->active) return;
    m->effectKind = kind;
    StartOnce(m->transitionCounter, duration);
    m->done = 0;
    m->active = 2;
    HostRenderer* device = ChipDevice();
    const int32_t pages[2] = {oldPageSlot, newPageSlot};
    for (int i = 0; i < 2; ++i) {
        // The two page chips must lie next to each other in the array, old page first. A Chip
        // object that is already there is used again.
        auto& chip = m->chips[kChipOldPage + i];
        if (!chip) chip = std::make_unique<Chip>();
        if (const Surface* s = SlotSurface(pages[i]))
            LoadChipFromSurface(*chip, device, *s, g_renderDevice.depth);
        else
            FreeChip(*chip);
    }
}

bool Is3DModeOn() { return g_chipManager && g_chipManager->active != 0; }

void Draw3DFrame(uint32_t elapsed) {
    ChipManager* m = g_chipManager;
    if (!m) return;
    // The cap holds for both counters: after a stall of 500 ms they move on by 90, so the 320 ms
    // fade out takes at least four frames.
    const uint32_t e = std::min(elapsed, kMaxFrameMs);
    if (m->yesNoCounter.running) AdvanceProgressCounter(m->yesNoCounter, e);
    ProgressCounter& tc = m->transitionCounter;
    if (tc.running) AdvanceProgressCounter(tc, e);
    // The flag is set before the device is looked up. If there is no device now, it stays set and
    // a later frame that has one does the ending below.
    if (tc.duration != 0 && tc.position >= tc.duration) m->done = 1;

    HostRenderer* device = ChipDevice();
    if (!device) return;
    device->BeginScene(kScreenW, kScreenH);
    // The order is the stacking: new page, then the pieces of the old one, then the box.
    if (const Chip* next = ChipAt(kChipNewPage)) DrawChip(*m, *next, 0, 0, 1.0f);
    if (m->effectKind == kTransitionKind3D && (tc.position < tc.duration || tc.duration == 0))
        if (const Chip* old = ChipAt(kChipOldPage)) DrawChipWave(*m, *old, GetProgressRatio(tc));
    DrawYesNoBox3D();
    ReadSceneIntoScreen(*device);

    if (!m->done) return;
    // While a dialog keeps the layer open, done stays set and this line is reached on every frame;
    // the check keeps the pages from being flipped back.
    if (IsTransitionActive()) FinishTransition();
    // An open dialog keeps the new page and its box on the chip layer until it closes.
    if (g_confirmDialog.open) return;
    m->done = 0;
    m->active = 0;
    ResetChipManager();
}

// Cuts each tile into triangles and gives every triangle its own stage t, from which its fade,
// path, size and turn all follow. The vertices are computed here from p alone, so nothing carries
// over from one frame to the next.
void DrawChipWave(ChipManager&, const Chip& chip, double p) {
    HostRenderer* device = ChipDevice();
    if (!device) return;
    const double halfW = chip.width / 2.0, halfH = chip.height / 2.0;
    const double halfDiagonal = std::sqrt(halfW * halfW + halfH * halfH);
    HostVertex out[kVerticesPerTile];
    for (int32_t r = 0; r < chip.rows; ++r)
        for (int32_t c = 0; c < chip.columns; ++c) {
            const size_t index = size_t(r) * size_t(chip.columns) + size_t(c);
            // A tile without a usable texture is left out, and the new page drawn earlier shows in
            // its place.
            if (index >= chip.textures.size() || !chip.textures[index] || device->IsTextureLost(chip.textures[index]))
                continue;
            int n = 0;
            for (int i = 0; i < kCellsPerSide; ++i)
                for (int j = 0; j < kCellsPerSide; ++j) {
                    const double x0 = kChipTile * c + kCell * j, y0 = kChipTile * r + kCell * i;
                    // The texture step of 0.25 is one cell of four, so it has to change together
                    // with kCellsPerSide.
                    const float u0 = 0.25f * float(j), v0 = 0.25f * float(i);
                    struct Corner {
                        double x, y;
                        float u, v;
                    };
                    const Corner tl{x0, y0, u0, v0}, tr{x0 + kCell, y0, u0 + 0.25f, v0};
                    const Corner bl{x0, y0 + kCell, u0, v0 + 0.25f}, br{x0 + kCell, y0 + kCell, u0 + 0.25f, v0 + 0.25f};
                    // The halves share the diagonal from top right to bottom left. Their second
                    // corners, tr and br, set the stage of each half, so the order of the corners
                    // matters.
                    const Corner triangles[2][3] = {{tl, tr, bl}, {tr, br, bl}};
                    for (int k = 0; k < 2; ++k) {
                        const Corner* tri = triangles[k];
                        // The piece's stage from its second corner's distance to the centre.
                        const double dx = tri[1].x - halfW, dy = tri[1].y - halfH;
                        const double d = halfDiagonal != 0 ? std::sqrt(dx * dx + dy * dy) / halfDiagonal : 0.0;
                        // The break starts at the centre and spreads outwards. At p = 0.5 a piece
                        // at the centre (d = 0) has t = 0.5, alpha 127, scale 1.125 and half a
                        // turn, while one at a page corner (d = 1) has t = 0 and has not moved
                        // yet. That corner piece gets no further than t = 0.5 at p = 1; the old
                        // page is then simply no longer drawn.
                        const double t = std::max(0.0, p - d / 2);
                        const uint8_t alpha = uint8_t(std::trunc((1.0 - t) * 255.0));
                        // The way is measured along the line from the centre, so pieces fly
                        // outwards, and further on a page of more tiles: with 3 columns, t = 0.5
                        // and dx = 100 a piece moves 150 to the right.
                        const double moveX = chip.columns * t * dx, moveY = chip.rows * t * dy;
                        const double scale = 1.0 + t / 4;
                        // The first piece of a cell turns one way, the second the other
                        // (positive angles turn clockwise on the screen).
                        const double angle = (k == 0 ? -1.0 : 1.0) * t * 2.0 * std::numbers::pi;
                        const double cosA = std::cos(angle), sinA = std::sin(angle);
                        Point2 pivot;
                        for (int v = 0; v < 3; ++v) {
                            // Snapped so that texels fall on pixel centres, then grown and
                            // turned about the first corner where it now stands.
                            const Point2 snapped{std::trunc(tri[v].x + moveX) - 0.5, std::trunc(tri[v].y + moveY) - 0.5};
                            // The first corner has to be handled first, because the other two are
                            // grown and turned about it.
                            if (v == 0) pivot = snapped;
                            const double rx = (snapped.x - pivot.x) * scale, ry = (snapped.y - pivot.y) * scale;
                            const Point2 placed{pivot.x + rx * cosA - ry * sinA, pivot.y + rx * sinA + ry * cosA};
                            // The host counts pixel centres at +0.5.
                            out[n++] = HostVertex{float(placed.x + 0.5), float(placed.y + 0.5), 255, 255, 255, alpha,
                                                  tri[v].u, tri[v].v};
                        }
                    }
                }
            device->DrawTriangles(chip.textures[index], out, n);
        }
}

// Loads the filter and five frames into their chips and starts the fade in. A failure returns 0
// and leaves the chips loaded so far in place.
int32_t LoadYesNoBox3D(int32_t n, int32_t skipFade) {
    ChipManager* m = g_chipManager;
    HostRenderer* device = ChipDevice();
    if (!m || !device) return 0;
    auto load = [&](int index, const char* member, int32_t frame) {
        auto& chip = m->chips[index];
        // A chip that exists is not loaded again; its earlier result is returned. Frames of
        // another box therefore stay until FreeYesNoBox3D has run.
        if (chip) return chip->error == kChipOk;
        chip = std::make_unique<Chip>();
        LoadChipFromArchive(*chip, device, member, frame);
        return chip->error == kChipOk;
    };
    if (!load(kChipYesNoFilter, "tdfilt.yap", 0)) return 0;
    char name[32];
    std::snprintf(name, sizeof name, "YesNo%d.yap", int(n));
    for (int32_t frame = 0; frame < 5; ++frame)
        if (!load(kChipYesNoBox + frame, name, frame)) return 0;
    m->yesNoFade = 1;
    if (!skipFade) StartOnce(m->yesNoCounter, kBoxFadeInMs);
    return 1;
}

void FadeOutYesNoBox3D() {
    ChipManager* m = g_chipManager;
    if (!m) return;
    // This only starts the fade; the chips stay loaded until DrawYesNoBox3D finds the counter
    // stopped with the fade at -1.
    m->yesNoFade = -1;
    StartOnce(m->yesNoCounter, kBoxFadeOutMs);
}

void DrawYesNoBox3D() {
    ChipManager* m = g_chipManager;
    // This check also covers a missing chip manager, which is why m can be used below without a
    // test of its own.
    if (!IsYesNoBox3DInUse()) return;
    double a = 1.0;
    if (m->yesNoCounter.running) {
        a = GetProgressRatio(m->yesNoCounter);
        // The counter runs upwards in both directions, so a fade out takes the complement: a ratio
        // of 0.25 gives alpha 0.75.
        if (m->yesNoFade == -1) a = 1.0 - a;
    } else if (m->yesNoFade == -1) {
        FreeYesNoBox3D();
        return;
    }
    const float alpha = float(a);
    if (const Chip* filter = ChipAt(kChipYesNoFilter)) DrawScreenQuad(*m, *filter, alpha);
    if (const Chip* box = ChipAt(kChipYesNoBox)) DrawChip(*m, *box, kBoxX, kBoxY, alpha);
    const int32_t selection = g_confirmDialog.selection;
    for (int32_t button = 0; button < 2; ++button) {
        // Frame 0 is the box, 1 and 2 the plain buttons, 3 and 4 the selected ones. With selection
        // 1, button 0 uses frame 1 and button 1 uses frame 4.
        const int frame = selection == button ? 3 + button : 1 + button;
        if (const Chip* chip = ChipAt(kChipYesNoBox + frame))
            DrawChip(*m, *chip, kBoxX + float(chip->x), kBoxY + float(chip->y), alpha);
    }
}

void FreeYesNoBox3D() {
    if (!g_chipManager) return;
    // The loop relies on the filter's index following those of the box frames.
    for (int index = kChipYesNoBox; index <= kChipYesNoFilter; ++index) {
        auto& chip = g_chipManager->chips[index];
        if (chip) FreeChip(*chip);
        chip.reset();
    }
}

bool IsYesNoBox3DInUse() { return ChipAt(kChipYesNoBox + 1) && ChipAt(kChipYesNoBox + 2); }

}  // namespace hs
