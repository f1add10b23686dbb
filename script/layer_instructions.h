// The script instructions that build and animate the scene: the background
// and picture layers, their animations, overlays, filters and zooms, and the
// move and zoom tweens.
#pragma once

namespace hs {

// Installs the handlers of these instructions in the interpreter.
void InstallLayerInstructions();

}  // namespace hs
