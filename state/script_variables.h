// The 3000 script variables and the indexes the engine itself reads or
// writes, with what the interpreter step keeps between frames.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int kScriptVariableCount = 3000;
inline constexpr int kGameVariableCount = 1000;  // 0..999 travel in slot saves

// 0..999 belong to the play-through, 1000..2999 are system-wide.
struct ScriptVariables {
    int16_t values[kScriptVariableCount] = {};
    void Reset() { *this = ScriptVariables{}; }
};
extern ScriptVariables g_scriptVariables;

// One script variable by index, to read or to write; the index is the
// caller's to keep within range.
inline int16_t& Var(int index) { return g_scriptVariables.values[index]; }

// Variables the engine itself reads or writes.
enum EngineVariable : int {
    kVarAnySave = 40,
    kVarQuickSave = 41,
    kVarMessageRedraw = 930,
    kVarSysVoice = 931,
    kVarSystemVoicePlaying = 932,
    kVarFromPatchArchive = 933,
    kVarWeatherLights = 940,
    kVarTweenMode = 954,
    kVarTweenEasing = 955,
    kVarMoveTweenRunning = 956,
    kVarZoomTweenRunning = 957,
    kVarFairyParams = 960,
    kVarMovieViewX = 970,
    kVarMovieViewY = 971,
    kVarWindowAnimationMs = 972,
    kVarNoFog = 975,
    kVarMovieNoRewind = 977,
    kVarWindowSkin = 978,
    kVarSpecialFont = 979,
    kVarColorEffectAlpha = 980,
    kVarScreenZoom = 984,
    kVarScreenZoomX = 985,
    kVarScreenZoomY = 986,
    kVarWeatherTransition = 987,
    kVarWeatherVariant = 988,
    kVarRainInterval = 989,
    kVarFrameOverlay = 991,
    kVarAskBeforeQuit = 992,
    kVarTimedReveal = 993,
    kVarTitleMode = 994,
    kVarNoAutosave = 995,
    kVarReadAsUnread = 995,  // read text counts as unread; quick and slot buttons off
    kVarKeepWindow = 996,
    kVarNoModeLock = 997,
    kVarSkipping = 998,
    kVarColorEffect = 999,
};

// The title's own script runs: the system screens offer neither a save nor a
// way back to a game.
inline bool TitleMode() { return Var(kVarTitleMode) != 0; }

// What the step keeps between frames besides the program counter.
struct InterpreterState {
    uint8_t lastOpcode = 0;       // the last opcode run (never 0x27)
    int32_t lastMessageMode = 0;  // mode operand of the last message instruction
    bool faultRaised = false;     // a fatal error was raised in the running step
    void Reset() { *this = InterpreterState{}; }
};
extern InterpreterState g_interpreter;

}  // namespace hs
