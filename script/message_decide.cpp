#include "script/message_decide.h"

#include "platform/settings.h"
#include "script/choice_menu.h"
#include "script/sound_channels.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/text_fade.h"

namespace hs {

namespace {
constexpr int32_t kModeNoClickCompletion = 2;
}

bool DecideMessage(bool byClick) {
    const MessageState& m = g_messageState;
    if (!m.messageActive || m.windowHidden || IsChoiceMenuOpen()) return false;
    if (!m.revealComplete) {
        if (!m.timedReveal && m.messageMode != kModeNoClickCompletion) RequestRevealAll();
    } else if (IsTextFadeActive()) {
        g_textFade.FinishAllFades = 1;
    } else {
        ReleaseMessage(byClick);
        if (g_settings.values[kVoiceSkip] == 0) StopVoice(-1);
    }
    return true;
}

void ReleaseMessage(bool byClick) {
    const MessageState& m = g_messageState;
    if (m.pageFadeRequest) {
        if (m.clickWaitAtEnd) EndClickWait();
        return;
    }
    LetMessageGo(byClick);
}

void EndSkippedMessage() {
    const MessageState& m = g_messageState;
    if (!IsSkipping(m) || !m.waitingForClick || !m.revealComplete || IsTextFadeActive()) return;
    LetSkippedMessageGo();
}

}  // namespace hs
