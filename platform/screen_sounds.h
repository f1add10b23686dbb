// The sounds of the game's own screens and buttons ("sysse01.ogg" cursor,
// "sysse02.ogg" carry out, "sysse03.ogg" cancel or hide), played at the
// screen-sound volume, none while it is muted.
#pragma once

namespace hs {

void PlayScreenSound(int slot, const char* name);
// The quick save's sound plays on its own slot: the button shows "on" while it plays.
inline constexpr int kQuickSaveSoundSlot = 7;
inline void PlayCursorSound() { PlayScreenSound(6, "sysse01.ogg"); }
inline void PlayDecideSound() { PlayScreenSound(5, "sysse02.ogg"); }
inline void PlayCancelSound() { PlayScreenSound(5, "sysse03.ogg"); }

}  // namespace hs
