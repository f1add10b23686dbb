// The choice window: the shown entries of the choice menu stacked in a
// 752 x 232 area over the scene, each on the skin's entry picture with its
// text centred, coloured by cursor and by whether it was chosen before; the
// last message stays in the message window underneath. It fades in when the
// menu opens and, after a pick, fades out while the chosen entry stays lit.
#pragma once

#include <cstdint>

#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "state/choice_window.h"

namespace hs {

inline constexpr Rect kChoiceArea{24, 108, 776, 340};
inline constexpr int32_t kChoiceEntryWidth = 752;
inline constexpr int32_t kChoiceEntryHeight = 48;
inline constexpr int32_t kChoiceRowPitch = 54;
inline constexpr int32_t kChoiceFadeSteps = 20;

// Slots of the entry pictures of the skin.
inline constexpr int32_t kChoicePictureNormal = 2031;
inline constexpr int32_t kChoicePictureCursor = 2030;
inline constexpr int32_t kChoicePictureChosen = 2000;

// Text colour indexes of an entry.
inline constexpr int32_t kChoiceColorCursor = 12;
inline constexpr int32_t kChoiceColorChosenBefore = 13;
inline constexpr int32_t kChoiceColorPlain = 15;

// The skin's part for the choice window, loaded and released with the
// message window's skin of the same style: the entry pictures
// "SelWnd<style>0/1/2.yip" into their slots with their masks, and the text
// plane. A mask of another size than its picture fails. Any failure releases
// all. 1 / 0.
int32_t LoadChoicePictures(int32_t style);
void ReleaseChoicePictures();

// The top of the first shown entry inside the area: (232 - 48 x shown) / 2.
int32_t GetChoiceListOffset();
// The x of an entry text of `bytes` bytes inside the area: centred on 376.
int32_t ChoiceTextX(int32_t bytes);

// Arms the fade-in, unless skipping or effects are skipped: the window is
// then shown at once.
void StartChoiceFadeIn();
// After a pick: the others fade out while `chosen` stays lit.
void StartChoiceFadeOut(int32_t chosen);
bool IsChoiceFadeRunning();
// One frame of the fade, drawn onto the screen image.
void StepChoiceFade(int32_t steps);
// A frame that cannot draw the choice window (a transition, a tween or a wait
// holds it): a picked choice's fade-out runs on unseen, so that it is over
// when the window is drawn again rather than shown over what came after.
void AdvanceChoiceFadeOut(int32_t steps);

// The per-frame drawing of the window: the fade, the composed area, and the
// last message under it. `drawTexts`: the entry texts are drawn again;
// `drawMessage`: the message under the choices is drawn again.
void DrawChoiceWindow(int32_t steps, int32_t drawTexts, int32_t drawMessage);

}  // namespace hs
