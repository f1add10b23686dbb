// The way back to the title without leaving the program: the play-through
// is wound down (movie, voices and effects stop, the music fades, every scene
// element, effect, window and record of the play-through is cleared) and the
// script "title" starts behind a short transition. The settings, the system
// file and the script variables stay, all but variables 993 and 999.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr uint32_t kTitleMusicFadeMs = 1000;
inline constexpr int32_t kTitleTransitionKind = 25;
inline constexpr uint32_t kTitleTransitionMs = 500;

// The masks of the picture view, the sprite overlays and the layers, and the
// layers' animations, given back (loading a game and the return to the title).
void FreeSceneMasksAndAnimations();

// `quiet` only keeps the message window from its hide animation. 1, or 0
// when "title" cannot be loaded; the play-through is wound down either way.
int32_t ReturnToTitle(int32_t quiet);

}  // namespace hs
