#include "script/layer_instructions.h"

#include <string>

#include "host/clock.h"
#include "platform/message_box.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "platform/string_table.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/script_operands.h"
#include "state/hurry.h"
#include "state/wait_flags.h"
#include "state/message_state.h"
#include "text/captions.h"
#include "text/message_window.h"

namespace hs {

namespace {

// "BG面の縮小はできません。１倍に変更します"
constexpr char kBackgroundShrinkRefused[] =
    "\x42\x47\x96\xCA\x82\xCC\x8F\x6B\x8F\xAC\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x42\x82\x50"
    "\x94\x7B\x82\xC9\x95\xCF\x8D\x58\x82\xB5\x82\xDC\x82\xB7";
// "[%d]プレーンのフィルタ適用に失敗しました"
constexpr char kFilterFailed[] =
    "\x5B\x25\x64\x5D\x83\x76\x83\x8C\x81\x5B\x83\x93\x82\xCC\x83\x74\x83\x42\x83\x8B\x83\x5E\x93\x4B\x97\x70"
    "\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

std::string Name(const Ins& ins, int i) { return std::string(ins.str(i)); }

// Operands naming a layer or a sequence index records of fixed size: one
// outside them is a broken script, never a write beside the records.
bool LayerOperand(const Ins& ins, int i, int& layer) {
    layer = ins.value(i);
    if (IsLayerIndex(layer)) return true;
    ScriptFault("layer " + std::to_string(layer) + " out of range");
    return false;
}
bool PictureLayerOperand(const Ins& ins, int i, int& k) {
    k = ins.value(i);
    if (IsPictureLayerIndex(k)) return true;
    ScriptFault("picture layer " + std::to_string(k) + " out of range");
    return false;
}
bool SequenceOperand(const Ins& ins, int i, int& s) {
    s = ins.value(i);
    if (IsAnimSequenceIndex(s)) return true;
    ScriptFault("animation sequence " + std::to_string(s) + " out of range");
    return false;
}
StepResult LoadFailed(const Ins& ins, const LayerLoadOutcome& out) {
    if (out.result == LayerLoadResult::kNoMemory) return OutOfMemoryError();
    return MissingFileError(ins, out.file);
}

StepResult Yields(bool yields) { return yields ? StepResult::kYield : StepResult::kContinue; }

StepResult HandleLoadLayerAnimation(const Ins& ins, Ctx&) {
    int layer = 0;
    int32_t x = 0, y = 0;
    if (!LayerOperand(ins, 0, layer) || !PointOperands(ins, 1, 2, 3, x, y)) return StepResult::kStop;
    const LayerLoadOutcome out = LoadAnimationIntoLayer(layer, Name(ins, 4).c_str(), x, y);
    return out.ok() ? StepResult::kContinue : LoadFailed(ins, out);
}

StepResult HandleEndAnimationSequence(const Ins& ins, Ctx&) {
    int layer = 0, s = 0;
    if (!LayerOperand(ins, 0, layer) || !SequenceOperand(ins, 1, s)) return StepResult::kStop;
    EndAnimationSequence(layer, s, ins.value(2));
    return Yields(ins.value(2) != 0);
}

StepResult HandleStartAnimationSequence(const Ins& ins, Ctx&) {
    int layer = 0, s = 0;
    if (!LayerOperand(ins, 0, layer) || !SequenceOperand(ins, 1, s)) return StepResult::kStop;
    StartAnimationSequence(layer, s, NowMs());
    return Yields(ins.value(2) != 0);
}

StepResult HandleStopAnimationSequence(const Ins& ins, Ctx&) {
    int layer = 0, s = 0;
    if (!LayerOperand(ins, 0, layer) || !SequenceOperand(ins, 1, s)) return StepResult::kStop;
    StopAnimationSequence(layer, s);
    return Yields(ins.value(2) != 0);
}

StepResult HandleSetAnimationFramePosition(const Ins& ins, Ctx&) {
    int layer = 0;
    if (!LayerOperand(ins, 0, layer)) return StepResult::kStop;
    if (!SetAnimationFramePosition(layer, ins.value(1), ins.value(3), ins.value(4))) {
        ScriptFault("animation frame " + std::to_string(ins.value(1)) + " out of range");
        return StepResult::kStop;
    }
    return Yields(ins.value(2) != 0);
}

StepResult HandleLoadBackground(const Ins& ins, Ctx&) {
    int32_t x = 0, y = 0;
    if (!PointOperands(ins, 0, 1, 3, x, y)) return StepResult::kStop;
    const LayerLoadOutcome out = LoadBackground(Name(ins, 4).c_str(), uint32_t(ins.value(2)), x, y);
    // A new picture takes the chapter and clock captions with the old one.
    if (out.pictureLoaded) ClearTypedCaptions();
    return out.ok() ? StepResult::kContinue : LoadFailed(ins, out);
}

StepResult HandleSetBackgroundVisible(const Ins& ins, Ctx&) {
    const int32_t mode = ins.value(0);
    if (mode == 2) {
        CopySlot(g_transitionState.shownPage, slot::kScreenImage);
        ResetWindowShownFlags();
        return StepResult::kContinue;
    }
    Layer(0).visible = mode != 0;
    Layer(0).fillColour = 0;
    return StepResult::kContinue;
}

StepResult HandleLoadPictureLayer(const Ins& ins, Ctx&) {
    int k = 0;
    int32_t x = 0, y = 0;
    if (!PictureLayerOperand(ins, 0, k) || !PointOperands(ins, 1, 2, 4, x, y)) return StepResult::kStop;
    const LayerLoadOutcome out = LoadPictureLayer(k, Name(ins, 6).c_str(), uint32_t(ins.value(3)), x, y, ins.value(5));
    if (!out.ok()) return LoadFailed(ins, out);
    ClearTransitionLiveLayer(k + 1);
    return StepResult::kContinue;
}

StepResult HandleSetPictureLayerVisible(const Ins& ins, Ctx&) {
    int k = 0;
    if (!PictureLayerOperand(ins, 0, k)) return StepResult::kStop;
    PictureLayer(k).visible = ins.value(1) != 0;
    return StepResult::kContinue;
}

StepResult HandleSetPictureLayerAdditive(const Ins& ins, Ctx&) {
    int k = 0;
    if (!PictureLayerOperand(ins, 0, k)) return StepResult::kStop;
    PictureLayer(k).additive = ins.value(1) != 0;
    return StepResult::kContinue;
}

StepResult HandleSetBackgroundScroll(const Ins& ins, Ctx&) {
    int32_t x = 0, y = 0;
    if (!PointOperands(ins, 0, 1, 2, x, y)) return StepResult::kStop;
    SetBackgroundScroll(x, y);
    return StepResult::kContinue;
}

StepResult HandleSetPictureLayerPosition(const Ins& ins, Ctx&) {
    int k = 0;
    int32_t x = 0, y = 0;
    if (!PictureLayerOperand(ins, 0, k) || !PointOperands(ins, 1, 2, 3, x, y)) return StepResult::kStop;
    SetPictureLayerPosition(k, x, y);
    return StepResult::kContinue;
}

StepResult HandleShowSpriteOverlay(const Ins& ins, Ctx&) {
    int k = 0;
    if (!PictureLayerOperand(ins, 0, k)) return StepResult::kStop;
    const LayerLoadOutcome out = ShowSpriteOverlay(k, ins.value(1), ins.value(2), Name(ins, 3).c_str());
    return out.ok() ? StepResult::kContinue : LoadFailed(ins, out);
}

StepResult HandleSetSpriteOverlayVisible(const Ins& ins, Ctx&) {
    int k = 0;
    if (!PictureLayerOperand(ins, 0, k)) return StepResult::kStop;
    g_sceneLayers.overlays[k].shown = ins.value(1) != 0;
    return StepResult::kContinue;
}

StepResult HandleSetLayerDefaultTone(const Ins& ins, Ctx&) {
    int k = 0;
    if (!PictureLayerOperand(ins, 0, k)) return StepResult::kStop;
    const int32_t tone = ins.value(1);
    if (tone < 0 || tone >= kLayerToneCount) {
        ScriptFault("tone " + std::to_string(tone) + " out of range");
        return StepResult::kStop;
    }
    g_sceneLayers.defaultTone.tone[k] = tone;
    return StepResult::kContinue;
}

StepResult HandleFilterLayer(const Ins& ins, Ctx&) {
    int layer = 0;
    if (!LayerOperand(ins, 0, layer)) return StepResult::kStop;
    if (!FilterLayerPicture(layer, ins.value(1), ins.value(2), 0))
        ShowMessageBox(MainWindow(), MB_OK, GetResourceText(kTextScriptErrorCaption), kFilterFailed, layer);
    return StepResult::kContinue;
}

StepResult HandleSwapPictureLayers(const Ins& ins, Ctx&) {
    int k1 = 0, k2 = 0;
    if (!PictureLayerOperand(ins, 0, k1) || !PictureLayerOperand(ins, 1, k2)) return StepResult::kStop;
    SwapLayers(k1, k2);
    return StepResult::kContinue;
}

StepResult HandleShowFramePicture(const Ins& ins, Ctx&) {
    const std::string name = Name(ins, 1);
    if (!ShowFramePicture(name.c_str(), ins.value(0))) return MissingFileError(ins, name);
    return StepResult::kContinue;
}

StepResult HandleHideFramePicture(const Ins&, Ctx&) {
    HideFramePicture();
    return StepResult::kContinue;
}

StepResult HandleSetLayerMove(const Ins& ins, Ctx&) {
    const int32_t target = ins.value(0);
    if (!SetLayerMove(target, int16_t(ins.value(1)), int16_t(ins.value(2)), uint32_t(ins.value(3)), ins.value(4),
                      uint32_t(ins.value(5)), uint32_t(ins.value(6)))) {
        ScriptFault("move target " + std::to_string(target) + " out of range");
        return StepResult::kStop;
    }
    return StepResult::kContinue;
}

StepResult CommitTweens(const Ins& ins, Ctx& ctx, uint32_t bits) {
    CommitLayerTweens(bits, uint32_t(ins.value(3)), ins.value(0), ins.value(1), ins.value(2), IsHurried(), ctx.now);
    return StepResult::kYield;
}
StepResult HandleRunMoveTween(const Ins& ins, Ctx& ctx) { return CommitTweens(ins, ctx, kTweenMove); }
StepResult HandleRunZoomTween(const Ins& ins, Ctx& ctx) { return CommitTweens(ins, ctx, kTweenZoom); }
StepResult HandleRunMoveAndZoomTween(const Ins& ins, Ctx& ctx) {
    return CommitTweens(ins, ctx, kTweenMove | kTweenZoom);
}

StepResult HandleZoomLayerNow(const Ins& ins, Ctx&) {
    int k = 0;
    if (!PictureLayerOperand(ins, 0, k)) return StepResult::kStop;
    ZoomPictureLayerNow(k, ins.value(1) / 100.0, ins.value(2) / 100.0, ins.value(3) / 10.0);
    return StepResult::kContinue;
}

StepResult HandleSetLayerZoomCentre(const Ins& ins, Ctx&) {
    SetLayerZoomCentre(ins.value(0), ins.value(1));
    return StepResult::kContinue;
}

StepResult HandleSetLayerZoomTween(const Ins& ins, Ctx&) {
    int layer = 0;
    if (!LayerOperand(ins, 0, layer)) return StepResult::kStop;
    SetLayerZoom(layer, ins.value(1) / 100.0, ins.value(2) / 100.0, ins.value(3), ins.value(4) / 10.0,
                 uint32_t(ins.value(5)), ins.value(6), uint32_t(ins.value(7)), uint32_t(ins.value(8)));
    return StepResult::kContinue;
}

StepResult HandleZoomBackgroundNow(const Ins& ins, Ctx&) {
    const double sx = ins.value(0) / 100.0, sy = ins.value(1) / 100.0;
    if (IsBackgroundZoomRefused(sx, sy))
        ShowMessageBox(MainWindow(), MB_OK, GetResourceText(kTextScriptErrorCaption), "%s", kBackgroundShrinkRefused);
    ZoomBackgroundNow(sx, sy, ins.value(2), ins.value(3));
    return StepResult::kContinue;
}

StepResult HandleSetLayerZoomAnchorMode(const Ins& ins, Ctx&) {
    g_sceneLayers.anchors.layerZoomAnchorMode = ins.value(0);
    return StepResult::kContinue;
}

StepResult HandleSetBackgroundZoomTarget(const Ins& ins, Ctx&) {
    g_sceneLayers.anchors.backgroundZoomTarget = Point{ins.value(0), ins.value(1)};
    return StepResult::kContinue;
}

}  // namespace

void AddLayerInstructionHandlers(InstructionHandler* table) {
    static constexpr struct {
        uint8_t opcode;
        InstructionHandler handler;
    } kHandlers[] = {
        {0x43, HandleLoadLayerAnimation},     {0x44, HandleEndAnimationSequence},
        {0x45, HandleStartAnimationSequence}, {0x4F, HandleStopAnimationSequence},
        {0x58, HandleSetAnimationFramePosition}, {0x46, HandleLoadBackground},
        {0x47, HandleSetBackgroundVisible},   {0x48, HandleLoadPictureLayer},
        {0x49, HandleSetPictureLayerVisible}, {0x63, HandleSetPictureLayerAdditive},
        {0xA0, HandleSetBackgroundScroll},    {0xA1, HandleSetPictureLayerPosition},
        {0xB7, HandleShowSpriteOverlay},      {0xB8, HandleSetSpriteOverlayVisible},
        {0xB9, HandleSetLayerDefaultTone},    {0xBC, HandleFilterLayer},
        {0xBE, HandleSwapPictureLayers},      {0xEA, HandleShowFramePicture},
        {0xEB, HandleHideFramePicture},       {0x4B, HandleSetLayerMove},
        {0x4C, HandleRunMoveTween},           {0x67, HandleRunZoomTween},
        {0x70, HandleRunMoveAndZoomTween},    {0x64, HandleZoomLayerNow},
        {0x65, HandleSetLayerZoomCentre},     {0x66, HandleSetLayerZoomTween},
        {0x68, HandleZoomBackgroundNow},      {0x69, HandleSetLayerZoomAnchorMode},
        {0xB1, HandleSetBackgroundZoomTarget},
    };
    for (const auto& h : kHandlers) table[h.opcode] = h.handler;
}

}  // namespace hs
