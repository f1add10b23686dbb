// The yes/no question the game asks before an action that cannot be undone,
// and the one action that waits for its answer. The question's pictures live
// in surface slots 721 onward while it is shown; their frame records and
// masks are kept here. Not saved.
#pragma once

#include <cstdint>

#include "platform/slot_loaders.h"
#include "platform/yip.h"

namespace hs {

// The picture sets, one for each question.
enum QuestionType : int32_t {
    kQuestionOverwrite = 1,
    kQuestionTitle = 2,
    kQuestionQuit = 3,
    kQuestionTitleAlt = 4,  // the title question while variable 995 is set
    kQuestionLoad = 5,
    kQuestionQuickLoad = 6,  // the load question for a quick save
    kQuestionReset = 7,
};

// What a "yes" carries out. Only one action can wait at a time: a question
// that could not be asked leaves none, so a later "yes" to another question
// never carries out something nobody confirmed.
enum class ConfirmedAction : int32_t {
    kNone = 0,
    kQuit,
    kTitle,
    kOverwrite,
    kLoad,
    kReset,
};

// The dialog's buttons and answers.
inline constexpr int32_t kAnswerYes = 0;
inline constexpr int32_t kAnswerNo = 1;
inline constexpr int32_t kAnswerNone = -1;
inline constexpr int32_t kAnswerCancelled = 3;

// The pictures of a shown question: background, yes, no, yes and no highlighted.
inline constexpr int32_t kQuestionFrames = 5;
inline constexpr int32_t kQuestionFirstSlot = 721;  // frame k in 720 + k
inline constexpr int32_t kQuestionX = 198;
inline constexpr int32_t kQuestionY = 163;
inline constexpr int32_t kQuestionFadeSteps = 10;

struct ConfirmDialogState {
    int32_t open = 0;      // shown, waiting for an answer
    int32_t answered = 0;  // an answer waits to be carried out
    int32_t selection = kAnswerNone;
    int32_t redraw = 0;
    int32_t fading = 0;
    int32_t fadeStep = 0;  // 1..10
    int32_t fadeIn = 0;    // 1 in, 0 out
    int32_t type = 0;      // the picture set shown
    int32_t soundPaused = 0;  // the dialog paused all sound under the input lock
    int32_t loaded = 0;    // the 2D pictures are in their slots
    YipFrame frames[kQuestionFrames];
    MaskPlane masks[kQuestionFrames];
    MaskPlane hitMask;     // each pixel: 0 nothing, else button index + 1

    ConfirmedAction action = ConfirmedAction::kNone;
    int32_t pendingLoadSlot = 0;  // 1..199 a slot, 200 + n autosave n
    int32_t overwritePage = 0;    // the save screen's page and hovered panel
    int32_t overwriteId = 0;
    int32_t cursorReturnPending = 0;  // glide the pointer back after a "no"

    // Back to closed with nothing pending; the slots are the dialog's own
    // to free (FreeConfirmDialog) before.
    void Reset() { *this = ConfirmDialogState{}; }
};
extern ConfirmDialogState g_confirmDialog;

// The picture set a question of `type` shows: the load question for a quick
// save (101..199) and the title question while variable 995 is set have
// their own.
int32_t QuestionPictureSet(int32_t type, int32_t pendingLoadSlot, int32_t var995);

}  // namespace hs
