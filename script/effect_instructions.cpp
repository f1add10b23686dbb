/*
 * Translates script instructions into calls on the screen effects, the flash, the overlay picture
 * and the crosshairs. The handlers read their operands, check those that could be out of range,
 * and return whether the script continues, yields or stops. The lasting state lies in the scene
 * code, so most handlers return at once while the effect runs on; only a screen effect that the
 * script waits for makes it yield.
 */
#include "script/effect_instructions.h"

#include <string>

#include "platform/settings.h"
#include "scene/frame_overlays.h"
#include "scene/screen_effects.h"
#include "state/hurry.h"
#include "state/wait_flags.h"
#include "state/message_state.h"
#include "text/message_window.h"

namespace hs {

namespace {

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

constexpr int32_t kSingleJitterRepeat = -2;
constexpr int32_t kEndless = -1;

// Writes n before testing it so that the fault can name the bad number; a caller may use n only
// when the result is true.
bool CrosshairOperand(const Ins& ins, int32_t& n) {
    n = ins.value(0);
    if (IsCrosshairIndex(n)) return true;
    ScriptFault("crosshair " + std::to_string(n) + " out of range");
    return false;
}

// A nonzero kVarKeepWindow leaves the message window standing during the effect.
void HideWindowUnlessKept() {
    if (g_scriptVariables.values[kVarKeepWindow] == 0) HideMessageWindow();
}

StepResult HandleStartScreenEffect(const Ins& ins, Ctx&) {
    const int32_t type = ins.value(0), repeat = ins.value(1);
    // While hurried only endless effects start; any other start ends what runs.
    if (IsHurried() && repeat != kEndless) {
        if (IsScreenEffectRunning()) StopScreenEffect();
        return StepResult::kContinue;
    }
    const int32_t noWait = ins.value(4);
    StartScreenEffect(type, repeat, ins.value(2), ins.value(3), noWait, ins.value(5), ins.value(6));
    // Counted effects, and type 5 with repeat -2, hide the window and hold the script unless
    // noWait is set. With repeat -1 or 0 the window stays and the script runs on, whatever noWait
    // says.
    if (repeat >= 1 || (type == 5 && repeat == kSingleJitterRepeat)) {
        HideWindowUnlessKept();
        if (noWait == 0) return StepResult::kYield;
    }
    return StepResult::kContinue;
}

StepResult HandleEndScreenEffect(const Ins&, Ctx&) {
    StopScreenEffect();
    return StepResult::kContinue;
}

StepResult HandleStartFlash(const Ins& ins, Ctx&) {
    // The effect-skip setting counts only while inputLock is clear. The flash is still started
    // when skipped, but with its last argument false.
    const bool skipped = g_settings.values[kEffectSkip] != 0 && g_waitFlags.inputLock == 0;
    StartFlash(ins.value(0), ins.value(1), ins.value(2), uint32_t(ins.value(3)), !skipped);
    return StepResult::kContinue;
}

StepResult HandleUpdateFlash(const Ins& ins, Ctx&) {
    UpdateFlash(ins.value(0), ins.value(1), ins.value(2), uint32_t(ins.value(3)));
    return StepResult::kContinue;
}

StepResult HandleEndFlash(const Ins&, Ctx&) {
    EndFlash();
    return StepResult::kContinue;
}

StepResult HandleShowOverlayPicture(const Ins& ins, Ctx&) {
    const int32_t flags = ins.value(0);
    int16_t x = 0, y = 0;
    // Bit 0 of the flags goes with x and bit 1 with y: flags 2 passes 0 for x and 2 for y. If x
    // cannot be resolved, y is not tried and the script stops before anything is shown.
    if (!OperandValue(int16_t(ins.value(1)), flags & 1, x) || !OperandValue(int16_t(ins.value(2)), flags & 2, y))
        return StepResult::kStop;
    const std::string name(ins.str(3));
    const char* failed = nullptr;
    // A missing picture is told, and the script goes on without it.
    if (!ShowOverlayPicture(x, y, name.c_str(), &failed)) ShowMissingFileMessage(failed ? failed : name);
    // Clears the moving state whether or not the picture was found, so an earlier move does not
    // stay in force.
    g_screenEffects.overlay.moving = 0;
    return StepResult::kContinue;
}

StepResult HandleHideOverlayPicture(const Ins&, Ctx&) {
    HideOverlayPicture();
    return StepResult::kContinue;
}

StepResult HandleMoveOverlayPicture(const Ins& ins, Ctx& ctx) {
    // The current time goes along with the duration operand, and the script continues without
    // waiting for the move to finish.
    MoveOverlayPicture(ins.value(0), ins.value(1), uint32_t(ins.value(2)), ctx.now);
    return StepResult::kContinue;
}

StepResult HandleShowCrosshair(const Ins& ins, Ctx&) {
    int32_t n = 0;
    // As in the other crosshair handlers, a bad index stops the script before the scene code sees
    // it.
    if (!CrosshairOperand(ins, n)) return StepResult::kStop;
    ShowCrosshair(n, ins.value(1), ins.value(2));
    return StepResult::kContinue;
}

StepResult HandleMoveCrosshair(const Ins& ins, Ctx&) {
    int32_t n = 0;
    if (!CrosshairOperand(ins, n)) return StepResult::kStop;
    MoveCrosshair(n, Point{ins.value(1), ins.value(2)});
    return StepResult::kContinue;
}

StepResult HandleMoveCrosshairRing(const Ins& ins, Ctx&) {
    int32_t n = 0;
    if (!CrosshairOperand(ins, n)) return StepResult::kStop;
    MoveCrosshairWithRing(n, Point{ins.value(1), ins.value(2)});
    return StepResult::kContinue;
}

StepResult HandleHideCrosshair(const Ins& ins, Ctx&) {
    int32_t n = 0;
    if (!CrosshairOperand(ins, n)) return StepResult::kStop;
    HideCrosshair(n);
    return StepResult::kContinue;
}

}  // namespace

void AddEffectInstructionHandlers(InstructionHandler* table) {
    table[0x4D] = HandleStartScreenEffect;
    table[0x62] = HandleEndScreenEffect;
    table[0x78] = HandleStartFlash;
    table[0xBF] = HandleUpdateFlash;
    table[0x79] = HandleEndFlash;
    table[0x53] = HandleShowOverlayPicture;
    table[0x56] = HandleHideOverlayPicture;
    table[0x57] = HandleMoveOverlayPicture;
    table[0xA2] = HandleShowCrosshair;
    table[0xA3] = HandleMoveCrosshair;
    table[0xA4] = HandleMoveCrosshairRing;
    table[0xA5] = HandleHideCrosshair;
}

}  // namespace hs
