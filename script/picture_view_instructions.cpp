/*
 * Carries out five script opcodes that all work on the one picture view kept in g_sceneTweens.
 * Loading fills its surface slot, mask and rectangles; the other handlers change its visibility or
 * source rectangle, or start a glide. The two glide handlers move no rectangle themselves: they
 * record start, distance, duration and clock time, then yield, while the other three let the
 * script run on unless an error stops it.
 */
#include "script/picture_view_instructions.h"

#include <string>

#include "host/ascii.h"
#include "host/clock.h"
#include "host/cp932.h"
#include "platform/archive.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/string_table.h"
#include "platform/window.h"
#include "platform/yip.h"
#include "scene/layers.h"
#include "scene/tweens.h"
#include "script/script_file.h"
#include "state/hurry.h"
#include "state/wait_flags.h"
#include "text/message_window.h"

namespace hs {

namespace {

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

constexpr char kBadSourceText[] = "[%s]小コマのフレームサイズが不正です";
// Values of operand 4 of HandleMoveDestination, which says how a hurried game shortens the glide.
constexpr int32_t kHurryThird = 0;
constexpr int32_t kHurryAtOnce = 2;

PictureView& View() { return g_sceneTweens.view; }

StepResult HandleLoad(const Ins& ins, Ctx&) {
    int32_t x = 0, y = 0;
    if (!PointOperands(ins, 0, 1, 3, x, y)) return StepResult::kStop;
    const uint32_t frameMask = uint32_t(ins.value(2));
    const std::string name(ins.str(4));
    char file[32], maskFile[32];
    // A name the view cannot keep is no picture it can show.
    if (!IsStorableLayerName(name.c_str()) || !JoinFileName(file, sizeof file, name.c_str(), ".yip") ||
        !JoinFileName(maskFile, sizeof maskFile, name.c_str(), ".msk"))
        return MissingFileError(ins, name + ".yip");
    PictureView& v = View();
    YipFrame frame;
    int depth = 0;
    // The size is read before the view is touched, so a picture that can't be read leaves the old
    // one standing.
    if (!GetYipFrameInfo(file, FindPictureArchive(file), &frame, &depth, 1, 0)) return MissingFileError(ins, file);
    v.frame = frame;
    v.pictureRect = Rect{0, 0, frame.width, frame.height};
    v.srcRect = v.pictureRect;
    v.dstRect = PlacedRect(x, y, frame.width, frame.height);
    // The same name, case ignored, with the same frame mask keeps the loaded pixels and mask; only
    // the rectangles and flags are set anew.
    if (!AsciiEqualNoCase(name, v.name) || frameMask != v.frameMask) {
        v.mask = MaskPlane{};
        v.frameMask = frameMask;
        if (!LoadImageFramesToSlot(slot::kPictureView, frameMask, FindPictureArchive(file), file, 0)) {
            // With the name emptied, a later load of this picture can't match it and skip the
            // loading.
            v.name[0] = '\0';
            return MissingFileError(ins, file);
        }
        CopyName(v.name, sizeof v.name, name.c_str());
        MaskPlane mask;
        // The view is blended through its mask laid out like its picture: a
        // mask of another size would be read outside itself.
        if (!LoadMaskPlane(1, FindPictureArchive(maskFile), maskFile, &mask) || !MaskFits(mask, slot::kPictureView)) {
            v.name[0] = '\0';
            return MissingFileError(ins, maskFile);
        }
        v.mask = std::move(mask);
    }
    v.shown = 1;
    v.dstMoving = 0;
    return StepResult::kContinue;
}

StepResult HandleSetVisible(const Ins& ins, Ctx&) {
    PictureView& v = View();
    v.shown = ins.value(0) != 0 ? 1 : 0;
    // A movie playing in the view ends whether the operand shows or hides it, and its surface goes
    // too.
    if (g_movie.playMode == kMoviePictureView) {
        EndMovie(g_movie);
        v.mask = MaskPlane{};
        FreeSlotSurface(slot::kPictureView);
    }
    return StepResult::kContinue;
}

StepResult HandleSetSource(const Ins& ins, Ctx&) {
    PictureView& v = View();
    const int32_t x = ins.value(0), y = ins.value(1), w = ins.value(2), h = ins.value(3);
    v.srcRect = Rect{x, y, x + w, y + h};
    // The destination keeps its top left corner and takes the source's size: left 40 with w 100
    // gives right 140.
    v.dstRect.right = v.dstRect.left + w;
    v.dstRect.bottom = v.dstRect.top + h;
    if (v.srcRect.right > v.pictureRect.right || v.srcRect.bottom > v.pictureRect.bottom) {
        ShowMessageBox(MainWindow(), MB_OK, GetResourceText(kTextScriptErrorCaption),
                       Utf8ToCp932(kBadSourceText).c_str(), g_scriptState.name);
        // The script runs on after the message, with the view hidden.
        v.shown = 0;
    }
    return StepResult::kContinue;
}

StepResult HandleMoveDestination(const Ins& ins, Ctx&) {
    PictureView& v = View();
    v.dstStartX = v.dstRect.left;
    v.dstStartY = v.dstRect.top;
    // Stored as given, whereas HandleMoveSource takes a position and subtracts the start.
    v.dstDx = ins.value(0);
    v.dstDy = ins.value(1);
    v.dstDuration = uint32_t(ins.value(2));
    v.easing = ins.value(3);
    v.fadeDirection = ins.value(5);
    v.fadeDuration = uint32_t(ins.value(6));
    v.dstStart = NowMs();
    // Decided before the hurry below, so a glide cut to 0 still has dstMoving set.
    v.dstMoving = v.dstDuration != 0 ? 1 : 0;
    if (IsHurried()) {
        const int32_t hurry = ins.value(4);
        // A third also needs input unlocked and the effect-skip setting on: 900 ms becomes 300.
        if (hurry == kHurryThird && !g_waitFlags.inputLock && g_settings.values[kEffectSkip])
            v.dstDuration /= 3;
        else if (hurry == kHurryAtOnce)
            v.dstDuration = 0;
    }
    if (g_scriptVariables.values[kVarKeepWindow] == 0) HideMessageWindow();
    return StepResult::kYield;
}

StepResult HandleMoveSource(const Ins& ins, Ctx&) {
    PictureView& v = View();
    v.srcStartX = v.srcRect.left;
    v.srcStartY = v.srcRect.top;
    // The operands name the corner to reach: from left 40 to 100 gives srcDx 60.
    v.srcDx = ins.value(0) - v.srcStartX;
    v.srcDy = ins.value(1) - v.srcStartY;
    v.srcDuration = uint32_t(ins.value(2));
    v.srcStart = NowMs();
    v.srcMoving = v.srcDuration != 0 ? 1 : 0;
    HideMessageWindow();
    return StepResult::kYield;
}

}  // namespace

void AddPictureViewInstructionHandlers(InstructionHandler* table) {
    table[0x73] = HandleLoad;
    table[0x74] = HandleSetVisible;
    table[0x75] = HandleSetSource;
    table[0x76] = HandleMoveDestination;
    table[0x77] = HandleMoveSource;
}

}  // namespace hs
