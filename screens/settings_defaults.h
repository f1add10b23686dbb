// The player's settings back to their defaults, each taking effect at once,
// in a fixed order: the window first, then the text, the sound device, the
// mutes before the volumes (a track played again starts at its old volume
// and is then set to the default), and the toggles last. Not reset: the
// filter, auto skip, font edge, joypad, the renderer's options, the window
// and message-window positions, the special font, the install folders and
// the computer's own mixer.
#pragma once

namespace hs {

// Puts the settings back and applies them; the configuration screen shows
// them on its next frame. `window` is the main window (unused: the program
// has one).
void ResetSettingsToDefaults(void* window);

}  // namespace hs
