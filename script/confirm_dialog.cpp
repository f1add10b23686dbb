/*
 * Takes one yes/no question at a time through g_confirmDialog, from opening and fade-in to the
 * answer and fade-out. The asking functions store the action and its details before opening, and
 * refuse while open or answered is set, so a standing question keeps its own details. The question
 * is shown either from five picture slots with masks or, in 3D mode, as a separate box. Closing
 * sets answered first and may leave the pictures loaded until the last step of the fade frees
 * them.
 */
#include "script/confirm_dialog.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/cursor.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/transition_3d.h"
#include "state/screen_modes.h"
#include "state/script_variables.h"
#include "state/sound_channels.h"
#include "state/wait_flags.h"

namespace hs {

namespace {

constexpr const char* kHitMaskName = "yesnoip.msk";

ConfirmDialogState& Dialog() { return g_confirmDialog; }

// While inputLock is set, the fades run even with the effect-skip setting on.
bool EffectsSkipped() { return g_settings.values[kEffectSkip] != 0 && !g_waitFlags.inputLock; }

int32_t FrameSlot(int32_t frame) { return kQuestionFirstSlot + frame; }

// The type's five pictures into their slots with a mask each, and the hit
// mask. A set with fewer frames would leave the highlighted buttons unloaded,
// and one with more would spill into other slots: both are refused.
bool LoadQuestionPictures(int32_t type) {
    ConfirmDialogState& d = Dialog();
    char picture[32];
    char mask[32];
    std::snprintf(picture, sizeof picture, "yesno%d.yip", int(type));
    std::snprintf(mask, sizeof mask, "yesno%d.msk", int(type));
    const char* pictureArchive = FindPictureArchive(picture);
    const char* maskArchive = FindPictureArchive(mask);
    if (GetYipFrameCount(pictureArchive, picture) < kQuestionFrames) return false;
    // Set before the first load because FreeConfirmDialog leaves early when it is clear; a failure
    // halfway through then still gets its filled slots freed.
    d.loaded = 1;
    for (int32_t k = 0; k < kQuestionFrames; ++k) {
        int32_t depth = 0;
        // Frames are numbered from 1 in the picture and mask files but from 0 in the slots and
        // arrays, hence k + 1 beside k.
        if (!LoadImageToSlotWithInfo(picture, FrameSlot(k), k + 1, &d.frames[k], &depth, pictureArchive))
            return false;
        if (!LoadMaskPlane(k + 1, maskArchive, mask, &d.masks[k]) || !MaskFits(d.masks[k], FrameSlot(k))) return false;
    }
    // The hit mask's name carries no type number: the same button areas serve each picture set.
    return LoadMaskPlane(1, FindPictureArchive(kHitMaskName), kHitMaskName, &d.hitMask) != 0;
}

// Frame k of the question at its place: the background at the dialog's
// corner, the buttons at their own placement from there.
void BlendQuestionFrame(int32_t k, const uint8_t* mask) {
    const ConfirmDialogState& d = Dialog();
    const YipFrame& f = d.frames[k];
    const Point at = k == 0 ? Point{kQuestionX, kQuestionY} : Point{kQuestionX + f.x, kQuestionY + f.y};
    BlendSurfaces(Size{f.width, f.height}, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, FrameSlot(k), at, at,
                  0, mask, kBlendMask);
}

// The frames the dialog shows now: the background, then each button,
// highlighted when it is the selected one.
void ShownFrames(int32_t out[3]) {
    const int32_t selection = Dialog().selection;
    out[0] = 0;
    // Frames 1 and 2 are the plain buttons, 3 and 4 the highlighted ones. Selection 0 gives 0, 3,
    // 2; selection 1 gives 0, 1, 4; any other value, such as -1, gives 0, 1, 2.
    for (int32_t i = 0; i < 2; ++i) out[1 + i] = i == selection ? 3 + i : 1 + i;
}

void DrawFading(int32_t steps) {
    ConfirmDialogState& d = Dialog();
    // The factor as written, in double: 1 - 7 * 0.1 truncates differently
    // from (10 - 7) / 10.
    const double f = d.fadeIn ? d.fadeStep * 0.1 : 1 - d.fadeStep * 0.1;
    int32_t shown[3];
    ShownFrames(shown);
    std::vector<uint8_t> scaled;
    for (const int32_t k : shown) {
        const MaskPlane& m = d.masks[k];
        const size_t n = size_t(m.width) * size_t(m.height);
        scaled.resize(n);
        // Scaled into a copy, so each step starts from the full mask and the factors do not
        // multiply up. At step 3 of a fade-in a mask value of 255 becomes 76.
        for (size_t i = 0; i < n; ++i) scaled[i] = uint8_t(std::trunc(f * m.plane[i]));
        BlendQuestionFrame(k, scaled.data());
    }
    // The step moves on after drawing, so a fade that starts at 1 shows that step first, however
    // many steps have passed.
    d.fadeStep += steps;
    if (d.fadeStep > kQuestionFadeSteps) {
        d.fading = 0;
        // Freeing clears loaded, so later calls of DrawConfirmDialog draw nothing. After a fade-in
        // the pictures stay and are drawn with their unscaled masks.
        if (!d.fadeIn) FreeConfirmDialog();
    }
}

void FadeOutSystemVoice() {
    if (!g_soundManager) return;
    if (SoundStream* s = g_soundManager->slot(kSystemVoiceSlot)) FadeOutSoundStream(*s, kVoiceStopFadeMs);
}

}  // namespace

int32_t OpenConfirmDialog(int32_t selection, int32_t type) {
    ConfirmDialogState& d = Dialog();
    // One question at a time: a second would load over the first.
    if (d.open || d.answered) return 0;
    // The picture set also depends on the slot to load, which is why AskToLoad stores
    // pendingLoadSlot before it asks.
    type = QuestionPictureSet(type, d.pendingLoadSlot, g_scriptVariables.values[kVarReadAsUnread]);
    // Answered without ever being open: the return is 0 as for a failed load, and only the
    // answered flag tells the two apart.
    if (g_settings.values[kDialog] == 0) {
        d.selection = kAnswerYes;
        d.answered = 1;
        return 0;
    }
    // A question still fading out gives way to the new one.
    FreeConfirmDialog();
    const bool skipFade = EffectsSkipped();
    if (Is3DModeOn()) {
        if (!LoadYesNoBox3D(type, skipFade ? 1 : 0)) {
            FreeYesNoBox3D();
            return 0;
        }
    } else if (!LoadQuestionPictures(type)) {
        FreeConfirmDialog();
        return 0;
    }
    d.type = type;
    d.selection = selection;
    d.open = 1;
    // The 3D box does not set loaded; it was handed skipFade when loaded and uses none of these
    // fade fields.
    if (d.loaded) {
        d.redraw = 1;
        d.fading = skipFade ? 0 : 1;
        d.fadeIn = 1;
        d.fadeStep = 1;
    }
    // soundPaused remembers that the pause came from here, so CloseConfirmDialog resumes the sound
    // only in that case.
    if (g_waitFlags.inputLock) {
        PauseSound();
        d.soundPaused = 1;
    }
    return 1;
}

int32_t AskConfirmation(ConfirmedAction action, int32_t selection, int32_t type) {
    ConfirmDialogState& d = Dialog();
    if (d.open || d.answered) return 0;
    // Stored before opening, because with the Dialog setting off the question is already answered
    // when the call returns.
    d.action = action;
    const int32_t opened = OpenConfirmDialog(selection, type);
    if (!opened && !d.answered) d.action = ConfirmedAction::kNone;
    return opened;
}

int32_t AskFromScreen(ConfirmedAction action, int32_t type, bool byMouse) {
    // Where the pointer glides, over "yes".
    constexpr int32_t kGlideX = 338, kGlideY = 343;
    constexpr uint32_t kGlideMs = 250;
    const int32_t opened = AskConfirmation(action, byMouse ? kAnswerNone : kAnswerYes, type);
    // The pointer glides only when a question is really on show, not when the setting has answered
    // it.
    if (opened && byMouse) StartCursorGlide(kGlideX, kGlideY, kGlideMs);
    return opened;
}

int32_t AskToLoad(int32_t slot, int32_t selection) {
    ConfirmDialogState& d = Dialog();
    // Checked here as well as in AskConfirmation, since otherwise the slot of a question still
    // waiting would be replaced before the refusal.
    if (d.open || d.answered) return 0;
    d.pendingLoadSlot = slot;
    return AskConfirmation(ConfirmedAction::kLoad, selection, kQuestionLoad);
}

int32_t AskToOverwrite(int32_t page, int32_t id, int32_t selection) {
    ConfirmDialogState& d = Dialog();
    // The same early check protects the page and id of a question whose answer is still to be
    // carried out.
    if (d.open || d.answered) return 0;
    d.overwritePage = page;
    d.overwriteId = id;
    return AskConfirmation(ConfirmedAction::kOverwrite, selection, kQuestionOverwrite);
}

void FreeConfirmDialog() {
    ConfirmDialogState& d = Dialog();
    // Comes before the test of loaded, which covers only the picture form. The answer, the
    // selection and the action are left alone, so they outlive the pictures.
    if (IsYesNoBox3DInUse()) FreeYesNoBox3D();
    if (!d.loaded) return;
    for (int32_t k = 0; k < kQuestionFrames; ++k) {
        FreeSlotSurface(FrameSlot(k));
        d.frames[k] = YipFrame{};
        d.masks[k] = MaskPlane{};
    }
    d.hitMask = MaskPlane{};
    d.loaded = 0;
    d.fading = 0;
}

void DrawConfirmDialog(int32_t steps) {
    ConfirmDialogState& d = Dialog();
    if (!d.loaded) return;
    if (d.fading) {
        DrawFading(steps);
        return;
    }
    int32_t shown[3];
    ShownFrames(shown);
    for (const int32_t k : shown) BlendQuestionFrame(k, d.masks[k].plane);
    d.redraw = 0;
}

int32_t HitTestConfirmDialog(int32_t x, int32_t y) {
    const MaskPlane& hit = Dialog().hitMask;
    if (!hit || x < kQuestionX || y < kQuestionY || x >= kQuestionX + hit.width || y >= kQuestionY + hit.height)
        return kAnswerNone;
    // The range test above keeps this index inside the mask. A mask value of 0 is no button, 1
    // gives 0 for yes and 2 gives 1 for no.
    const uint8_t v = hit.plane[size_t(y - kQuestionY) * size_t(hit.width) + size_t(x - kQuestionX)];
    return v > 0 ? int32_t(v) - 1 : kAnswerNone;
}

void SetConfirmDialogSelection(int32_t selection) {
    ConfirmDialogState& d = Dialog();
    d.selection = selection;
    d.redraw = 1;
}

void CloseConfirmDialog() {
    ConfirmDialogState& d = Dialog();
    if (d.soundPaused) {
        ResumeSound();
        d.soundPaused = 0;
    }
    FadeOutSystemVoice();
    const bool yesToQuit = d.action == ConfirmedAction::kQuit && d.selection == kAnswerYes;
    // A confirmed quit drops the question at once, without a fade, whatever the effect setting.
    if (EffectsSkipped() || yesToQuit) {
        FreeConfirmDialog();
    } else if (IsYesNoBox3DInUse()) {
        FadeOutYesNoBox3D();
    } else if (d.loaded) {
        d.fading = 1;
        // The fade-out begins at 1 - 1 * 0.1 = 0.9 of the mask.
        d.fadeStep = 1;
        d.fadeIn = 0;
    }
    // answered goes on refusing new questions once open is cleared, so the stored action cannot be
    // replaced meanwhile.
    d.answered = 1;
    d.open = 0;
    // The question stood over the game alone: the game comes back.
    const ScreenModeFlags& screens = g_screenModes;
    // Skipped while the save/load, config or keyword screen is up. Clearing backdropValid keeps a
    // later close from resuming the clock a second time for the same backdrop.
    if (g_compositor.backdropValid && !screens.saveLoadLoaded && !screens.configOpen && !screens.keywordListOpen) {
        ResumeGameClock(0);
        g_compositor.backdropValid = 0;
        ComposeScreen(0, 0);
    }
}

}  // namespace hs
