// The program's shell: start-up, the frame loop over the game's frame steps,
// the message pump and shutdown.
#pragma once

#include "platform/shell_game.h"
#include "platform/shell_state.h"

#include <cstdint>

namespace hs {

inline constexpr uint32_t kFrameIntervalMs = 15;

// The exit code where the program found no display to show anything on.
inline constexpr int kExitNoDisplay = 1;

// The program: start-up, frame loop and shutdown, running `game`. Exit code:
// kExitNoDisplay where no display was found, 0 after any other start-up
// failure or a second instance, else the quit message's code.
int WinMain(const char* commandLine, ShellGame& game);

// WinMain in three parts, for a caller that runs the frames itself (the frame
// harness). StartProgram: true when the frame loop is to run; false after a
// start-up failure, which has already shown its message and released what
// start-up made. EndProgram: after the quit message, what follows the loop.
bool StartProgram(const char* commandLine, ShellGame& game);
void EndProgram();

// 1 to go on, 0 to stop (the message was shown).
int CheckStartupRequirements();
// 0 when input, graphics and sound came up; 3 input, 1 graphics, 2 sound failed.
int InitDevices(int forceFeedbackPad);
void ShutdownDevices();
// 0 when the quit message was taken (its code in quitCode), else 1.
int PumpMessages(int& quitCode);

// One pass of the frame loop without the pump: input, frame work, present,
// autosave.
void RunFramePass(uint32_t now, uint32_t elapsed);
// The loop until the quit message; returns its code.
int RunFrameLoop();

// Every shell record back to the start (a new start).
void ResetShellState();

}  // namespace hs
