// Compiled script files (".ysc"): where they are found, how their body is made
// ready to run, and loading, calling and returning between scripts (the
// running script and the call stack are kept in state/script_state.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/bytes.h"
#include "state/script_state.h"

namespace hs {

inline constexpr const char* kScriptExtension = ".ysc";
inline constexpr size_t kScriptTrailerSize = 8;

// The per-byte scrambling of script bodies: the compiler rotates every byte
// left by this count, the loader rotates it back.
inline constexpr int kScriptScrambleRotation = 3;
inline uint8_t ScrambleScriptByte(uint8_t b) {
    return uint8_t((b << kScriptScrambleRotation) | (b >> (8 - kScriptScrambleRotation)));
}
inline uint8_t UnscrambleScriptByte(uint8_t b) {
    return uint8_t((b >> kScriptScrambleRotation) | (b << (8 - kScriptScrambleRotation)));
}

// Replaces the running script by the named one (base name without extension)
// from the loose file, "KEL+.ARC" or "KEL.ARC" of the install folder, in that
// order; pc goes to the start of its body. The held body is freed first, so a
// failure leaves no script. Shows no message. Names that cannot be a plain
// file name, or longer than 19 bytes, fail.
int LoadScript(std::string_view baseName);
// The same into another state than the running one (a saved game's script,
// checked before it replaces the running game).
int LoadScriptInto(std::string_view baseName, ScriptState& state);

// Whether `offset` starts an instruction (or a condition prefix) of the
// script's body, reading its instructions one after another from the start.
bool IsInstructionStart(const ScriptState& state, uint32_t offset);

// Pushes a frame for the running script (pc must already be past the call)
// and loads the named script. Fails at depth 8 without changing anything.
int CallScript(std::string_view baseName);

// Pops the newest frame, reloads the caller and resumes it at the saved offset.
int ReturnFromScript();

// The player skipped a running skippable script: tidies what it leaves running
// and returns to its caller when there is one. Returns 0 when the caller
// could not be reloaded: the missing-file message is shown and the program
// asked to quit.
int SkipSubScript();

// The sums of the two trailer words over every script of "KEL.ARC".
struct ScriptTrailerTotals {
    uint32_t sum1 = 0;
    uint32_t sum2 = 0;
};
// Opens "KEL.ARC" in `folder` (CP932 engine path; empty means the working
// folder). A missing archive or script group gives two zero sums.
ScriptTrailerTotals SumScriptTrailers(std::string_view folder);

// Builds the bytes of a ".ysc" file from an unscrambled body.
std::vector<uint8_t> BuildScriptFile(const std::vector<uint8_t>& body, uint32_t trailerWord1,
                                     uint32_t trailerWord2);
// Splits a ".ysc" file into its unscrambled body and trailer words; false when
// it is shorter than the trailer.
bool ParseScriptFile(const std::vector<uint8_t>& file, std::vector<uint8_t>& body, uint32_t& trailerWord1,
                     uint32_t& trailerWord2);

}  // namespace hs
