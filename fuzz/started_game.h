// The program started once for a fuzz target, headless, over the demo data
// with the fake host (the tests' desktop, renderer, sound device and input),
// as the frame tests start it: the system pictures, the window skin, the
// choice pictures, the chip layer and the sound manager are there. Each
// input starts from the game's records cleared; the sounds, the movie, the
// chip layer and the quit flags are put back too. Frames run in the main
// loop's order on the fake clock; the window messages they post are dropped
// (a script error's quit would end the process).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/input.h"

namespace hs::fuzz {

// Starts the program on first use (traps when it cannot), then clears what
// the last input left. The install folder is Folder().
void StartGame();

// n frames, `stepMs` apart: the input sample, the frame pass, the sound.
void RunFrames(int n, uint32_t stepMs = 15);
// The fake clock now.
uint32_t Now();
// The message boxes the game showed since StartGame.
size_t MessageBoxes();

// Input, as the desktop delivers it.
void Key(KeyCode code, bool down);
void MouseTo(int32_t x, int32_t y);
void MouseButton(int button, bool down);

// A loose script "<base>.ysc" of the install folder, assembled from `source`
// (the game finds it before the archives' scripts); traps when it does not
// assemble.
void WriteScript(const std::string& base, const std::string& source);

// The patch picture archive "CHIP+.ARC" of the install folder, found before
// every picture archive: a target's files stand in for the demo's. Removed
// by StartGame.
void WritePatchPictures(const std::vector<std::pair<std::string, Bytes>>& members);

}  // namespace hs::fuzz
