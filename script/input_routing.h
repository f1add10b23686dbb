// This frame's input, taken to what is open: the confirmation dialog, a
// skippable script, the system screens or the game itself. The keyboard and
// joypad router lives here with what every key and pad button does in the
// game; the mouse routers are in mouse_routing.h.
#pragma once

#include "host/window.h"
#include "platform/input.h"
#include "platform/screen_sounds.h"
#include "platform/settings.h"
#include "state/choice_menu.h"
#include "state/input_actions.h"
#include "state/input_routing.h"
#include "state/transition_state.h"

#include <cstdint>

namespace hs {

// The parts of the frame's input routing below the system screens; the
// whole router, with the screens in their place, is screens/screen_frame.h.

// The keys' part before the screens: Esc, the aspect key, the confirmation
// dialog, a skippable script, the input lock and the input method's field.
// True when it took this frame's keys.
bool RouteKeysBeforeScreens(HostWindow* window, const InputActions& in);
// What every key and pad button does in the game when no screen took them.
void RouteGameKeysAndPad(uint32_t now, const InputActions& in);
// The device used last: a key or pad press, or the mouse moved or pressed.
void NoteInputDevice(const InputActions& in);
// The game point under the mouse, when the mouse is routed this frame: it
// was the device used last, no glide moves the pointer, and the point lies
// on the game screen.
bool MousePointForRouting(HostWindow* window, uint32_t now, int32_t& x, int32_t& y);
// The mouse routing's last words: the other buttons keep the cursor shown,
// and an image map forgets its decision when no button was pressed.
void EndMouseRouting(const InputActions& in, int32_t& mouseInUse);

// The yes/no selection after an arrow: up or left goes to yes (0), down or
// right from nothing to yes and from yes to no (1).
int32_t StepDialogSelection(int32_t selection, bool towardsNo);

// ---- What the key and mouse routers ask at every turn --------------------------

// A choice stands, a transition runs, a setting is on.
inline bool ChoiceOpen() { return IsChoiceMenuOpen(); }
inline bool Transition() { return IsTransitionActive(); }
inline bool Setting(int index) { return g_settings.values[index] != 0; }

// ---- Steps the mouse routers share ---------------------------------------------

// The quick save: the thumbnail with the window shown, then the save.
void QuickSave();
// Offers to load the newest quick save: the load is noted and the question
// opened with `selection`; 1 when the dialog opened. A question that did not
// open leaves no load behind.
int32_t OfferQuickLoad(int32_t selection);
// The game pauses behind a question: its clock stops, the dimmed backdrop is
// taken and the wipe to the question starts.
void StartQuestionWipe();
// The running transition ends on its next step.
void CutTransitionShort();
// The script's sound effects that it waits on stop, and their waits end.
void EndSoundEffectWaits();
// Moves the background's source rectangle by (dx, dy), kept on the picture,
// then composes the scene and flips the pages.
void ScrollBackground(int32_t dx, int32_t dy);
// Skip mode starts: the fades finish and the voices stop.
void StartSkipMode();
// The window is minimised (Esc, the right button in its mode 2).
void MinimiseWindow(HostWindow* window);

}  // namespace hs
