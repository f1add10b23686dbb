// Building the picture: the scene compositor draws the world into the back
// page; the screen composer flips it onto the screen image and lays
// everything above the world over it. Also the save thumbnail's censor mask,
// the system screens' masks and backdrop, pausing the game clock, the return
// from a system screen and the redraw after a display-device restore.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/alpha_plane.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "state/compositor_state.h"

namespace hs {

// The scene into the back page. In thumbnail mode the background's ".mos"
// areas are whitened for the save thumbnail.
void ComposeScene(int32_t thumbnailMode);
// What the layers over the scene report touching, so that it is drawn again:
// the message window (the whole screen in novel mode when asked), the choice
// area and the face picture.
void OverlayRedrawAreas(bool novelWholeScreen, Rect (&areas)[3]);
// The scene, the page flip, the shown page onto the screen image and every
// layer above it; with `withWindow` the message window and choices too.
void ComposeScreen(int32_t thumbnailMode, int32_t withWindow);

// One element of a system screen: where it stands, then two words the screens keep.
struct ScreenElementRect {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t extra[2] = {};
};
// The screen's picture (slot 923) laid over the game screen through frame 1 of
// `maskFile`; each further frame f pre-composes element slot 924 + f - 2 over
// it at entry f - 1 of `elements` (frames beyond the table are not read).
// 1 / 0 (slot 923 untouched on failure).
int32_t LoadScreenMask(std::span<const ScreenElementRect> elements, const char* maskFile, int32_t firstFrameOnly);
// Its two halves, for a screen that keeps the mask between openings: the
// frames it reads (frames[f] is frame f, frames[0] stays empty; false and no
// frames on any failure), and the composing with frames read before.
bool ReadScreenMaskFrames(std::span<const ScreenElementRect> elements, const char* maskFile, int32_t firstFrameOnly,
                          std::vector<MaskPlane>& frames);
int32_t ComposeScreenMask(std::span<const ScreenElementRect> elements, std::span<const MaskPlane> frames);
// The dimmed game screen behind a menu; the page it went to, 0 without the dimming mask.
int32_t CaptureMenuBackdrop();

void PauseGameClock();
void ResumeGameClock(uint32_t extra);

// Starts the wipe from the system screen back to the game. 1.
int32_t ReturnFromOverlayScreen();
void RedrawAfterRestore();
// Puts back the rectangle a scaling saved and forgets it.
void DeleteBlendTable(AlphaPlaneBackup& backup);

// The ".mos" file of the current background ("<name>.mos"); false when no
// background picture is known.
bool ThumbnailMaskName(char* out, size_t size);

}  // namespace hs
