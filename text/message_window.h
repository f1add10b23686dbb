// The message window: the 800 x 222 box in which messages appear over the
// scene. Its skin pictures and hit mask, its place and opacity, the window
// image composed each frame, the speaker-name box, the open and close
// squeeze, the ten window buttons with their fades, the click-wait icon, the
// face picture beside the window, the skip and auto indicators, and three
// small services the shell asks for: the script error box, the clipboard line
// and the skip/auto query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "state/message_window.h"
#include "state/frame_tick.h"

namespace hs {

class HostWindow;

// ---- Place and opacity -------------------------------------------------------
// trunc((MsgAlpha - 1) x 25.5), held to 0..255 (the settings file is editable).
int32_t GetMessageWindowAlpha();
int32_t MessageWindowAlphaFor(int32_t msgAlpha);
// MsgPos with a positive x as 0 and y as 378 when the window would pass 600.
void MessageWindowPosFor(int32_t msgX, int32_t msgY, int32_t& x, int32_t& y);

// ---- Skin --------------------------------------------------------------------
// Loads skin `style` (1 at once when it is already loaded); on any failure
// everything is released and 0 returned. Sets clearRequest.
int32_t LoadMessageWindowSkin(int32_t style);
void ReleaseMessageWindowSkin();

// ---- Showing and drawing -------------------------------------------------------
void ShowMessageWindow();
// With `atOnce`, no close animation.
void HideMessageWindow(int32_t atOnce = 0);
bool IsWindowAnimating();
// The open or close squeeze stops where it stands (a choice menu takes over).
void StopWindowAnimation();
bool IsMessageShown();
// The window counts as shown from now on, without the open squeeze.
void MarkMessageWindowShown();
// The screen was replaced under the window: it counts as not shown and the
// indicators start over.
void ResetWindowShownFlags();
// Steps of the open or close animation: 10, or trunc(variable 972 / 15), at least 1.
int32_t WindowAnimationSteps();
// The frame's window work (steps at most 8); `redraw` draws even without an
// active message.
void DrawMessageWindow(int32_t steps, int32_t redraw, uint32_t elapsedMs);
// The window image for a message the choice window shows from the backlog
// under an open menu: the backdrop rebuilt from the screen with the base and
// its overlay, and the name box for a name of `nameBytes` (0: none).
void RebuildWindowImageForEntry(int32_t nameBytes);
// The window image onto the screen image at the window's place.
void CopyWindowImageToScreen();

// One source piece of a stretched name-box frame, drawn at frame x `destX`.
struct NameBoxPiece {
    int32_t srcX = 0;
    int32_t width = 0;
    int32_t destX = 0;
};
// A frame of `frameWidth` for a name of `nameBytes`: whole up to 20 bytes,
// else the first 255 pixels, one 12-pixel slice from x 243 per byte beyond
// 20, then the rest from x 255; nothing past `maxWidth` pixels.
std::vector<NameBoxPiece> NameBoxPieces(int32_t frameWidth, int32_t nameBytes, int32_t maxWidth);

// ---- Buttons -----------------------------------------------------------------
// The timed wait of the backlog, configuration and hide buttons: a timed
// reveal or a click wait runs. They show as off and do nothing meanwhile.
bool TimedWaitRuns();
// Works out every button's state (hover sound on a newly hovered button) and
// updates each; draws them.
void UpdateWindowButtons();
void UpdateWindowButton(int32_t index, int32_t newState);
void RefreshWindowButtonStates();
// The alpha 0..255 an entry shows now for a button whose state is `current`.
int32_t FadeEntryAlpha(const FadeEntry& e, bool current);
void StepWindowButtonFades(uint32_t elapsedMs);
// The hit-mask value under a game point, -1 outside the window.
int32_t HitTestMessageWindow(int32_t x, int32_t y);

// ---- Click-wait icon, face, indicators -----------------------------------------
void DrawClickWaitIcon();
int32_t LoadFaceImage(const char* name);
void UnloadFaceImage();
void DrawFaceImage();
void DrawSkipAutoIndicators(uint32_t elapsedMs, int32_t forceSkip);

// ---- Services ----------------------------------------------------------------
// The script error box: code 1 text 14, 2 text 15 with the file, 3 text 16,
// else text 13; not once quitting has begun.
void ShowScriptError(int32_t code, HostWindow* owner, const char* fileName);
// "script\tvoice\ttext\n" in UTF-8 (bytes that are not CP932 become U+FFFD).
std::string ClipboardLine(std::string_view script, std::string_view voice, std::string_view text);
void CopyMessageToClipboard();
// Turns skip off while the skip key is held, then: skip, read-skip or auto runs.
int32_t IsSkipOrAutoActive();

}  // namespace hs
