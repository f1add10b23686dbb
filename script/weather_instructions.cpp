/*
 * Turns weather, fog and fairy instructions into calls on the scene's effects. The handlers unpack
 * operands and keep no state of their own; the interpreter reaches them through the table filled
 * at the end.
 */
#include "script/weather_instructions.h"

#include <string>

#include "platform/archive.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/weather.h"

namespace hs {

namespace {

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

StepResult HandleSetWeather(const Ins& ins, Ctx&) {
    const int32_t kind = ins.value(0);
    // The kind picks the weather's tables: one they do not hold is the script's fault.
    if (kind < 0 || kind > kWeatherKindCount) return ScriptFault("weather kind " + std::to_string(kind) + " out of range");
    SetWeather(kind, ins.value(1), ins.value(2));
    return StepResult::kContinue;
}

// The operand is a base name without extension: "rain" looks up the archive through "rain.yip",
// and a failed load reports "rain.fil". The script goes on even then, so a missing clip does not
// stop the game.
StepResult HandleLoadWeatherClip(const Ins& ins, Ctx&) {
    const std::string name(ins.str(0));
    const std::string picture = name + ".yip";
    if (!LoadWeatherFilter(name.c_str(), FindPictureArchive(picture.c_str()))) ShowMissingFileMessage(name + ".fil");
    return StepResult::kContinue;
}

StepResult HandleFreeWeatherClip(const Ins&, Ctx&) {
    FreeWeatherClip();
    return StepResult::kContinue;
}

StepResult HandleStartFog(const Ins& ins, Ctx&) {
    StartFog(ins.value(0), ins.value(1), ins.value(2), ins.value(3), ins.value(4), ins.value(5), ins.value(6),
             ins.value(7), ins.value(8), ins.value(9));
    return StepResult::kContinue;
}

StepResult HandleStopFog(const Ins&, Ctx&) {
    StopFog();
    return StepResult::kContinue;
}

// The operands alone do not describe the effect: the script must first fill nine consecutive
// variables from kVarFairyParams, eight point values and then the mirror flag.
StepResult HandleStartFairies(const Ins& ins, Ctx&) {
    int32_t points[8];
    for (int i = 0; i < 8; ++i) points[i] = g_scriptVariables.values[kVarFairyParams + i];
    // Any nonzero value counts as mirrored and is passed on as 1.
    const int32_t mirrored = g_scriptVariables.values[kVarFairyParams + 8] != 0 ? 1 : 0;
    StartFairyEffect(ins.value(0), uint32_t(ins.value(1)), uint32_t(ins.value(2)), points, mirrored);
    return StepResult::kContinue;
}

StepResult HandleStopFairies(const Ins&, Ctx&) {
    StopFairyEffect();
    return StepResult::kContinue;
}

}  // namespace

// Sets only these seven opcodes and leaves the table's other places untouched.
void AddWeatherInstructionHandlers(InstructionHandler* table) {
    table[0x4E] = HandleSetWeather;
    table[0x59] = HandleLoadWeatherClip;
    table[0x60] = HandleFreeWeatherClip;
    table[0xA8] = HandleStartFog;
    table[0xA9] = HandleStopFog;
    table[0xAD] = HandleStartFairies;
    table[0xAE] = HandleStopFairies;
}

}  // namespace hs
