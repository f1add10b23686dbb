#include "state/confirm_dialog.h"

namespace hs {

ConfirmDialogState g_confirmDialog;

int32_t QuestionPictureSet(int32_t type, int32_t pendingLoadSlot, int32_t var995) {
    // Unsigned: slots below 101 must not wrap into the quick-save range.
    if (type == kQuestionLoad && uint32_t(pendingLoadSlot - 101) <= 98u) return kQuestionQuickLoad;
    if (type == kQuestionTitle && var995 != 0) return kQuestionTitleAlt;
    return type;
}

}  // namespace hs
