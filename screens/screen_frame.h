// The frame as the system screens see it: the whole input routing and the
// frame driver's pass, with the screens called in their fixed places. The
// script below never calls a screen; it reads the screens' records
// (state/screen_modes.h) and writes requests there, which are carried out
// here.
//
// Where a new screen hooks in:
// - its open request: a field of ScreenRequests (state/screen_modes.h), set
//   by the key, button or instruction below;
// - everything the frame does with it (its keys, pointer and clicks, its
//   draw, its opening on that request, its read-ahead and its freeing): one
//   entry in the table of screens in screen_frame.cpp, with its place in
//   each of those steps (the first screen up takes the input; the game then
//   gets none of it);
// - its busy gate: a read of its flag in ScreenModeFlags, added to the gate
//   functions of state/screen_modes.h that the script, scene and tick call.
#pragma once

#include "host/window.h"
#include "platform/input.h"
#include "state/input_actions.h"

#include <cstdint>

namespace hs {

// Routes this frame's keys, pad and mouse. mouseInUse: a mouse button was
// held or pressed (the cursor then stays shown); forceSkip: the skip key is
// held.
void DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                        int32_t& forceSkip);

// The whole routers: the dialog and the locks, the first open system
// screen, then the game. Every key path ends by latching the buttons.
void RouteKeysAndPad(HostWindow* window, uint32_t now, const InputActions& in);
void RouteMouseHover(int32_t x, int32_t y, int32_t wheel);
void RouteLeftClick(HostWindow* window, int32_t x, int32_t y);
void RouteRightClick(HostWindow* window);

// The screens' own routers in their fixed orders; true when an open screen
// took the input.
bool RouteKeysToOpenScreen(const InputActions& in);
bool RouteHoverToOpenScreen(int32_t x, int32_t y, int32_t wheel);
bool RouteLeftClickToOpenScreen(int32_t x, int32_t y);
bool RouteRightClickToOpenScreen();

// The shutdown's step for the screens: every screen's pictures, planes and
// buffers freed, the kept picture sets too.
void ShutdownScreens();
// Every screen's pictures read ahead into what the screens keep (at most
// their bound), where they are not kept already: at the game's start and
// after the display was made again, so that no opening reads them.
void ReadScreenPicturesAhead();
// The game's start for the screens, once the game started: the save
// screen's record from the saves on disk, the pictures read ahead.
void StartScreens();

// The frame's last step, after it was presented: the script's autosave,
// which an open save/load screen then lists.
void AutosaveAtFrameEnd();

// Opens the screens that keys, buttons or the script asked for.
void CarryOutScreenRequests();

// The per-frame update: the game picture, or the open screen in its place,
// then the menus and dialogs over it, handed to the display.
void UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip);

}  // namespace hs
