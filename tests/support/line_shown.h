// What the frame tests wait for before a line's next click: the message
// whole, waiting, and nothing on the screen still moving towards it.
#pragma once

#include "state/message_state.h"
#include "state/transition_state.h"
#include "text/message_window.h"
#include "text/text_fade.h"

namespace hs::testing {

inline bool LineShownWhole() {
    const MessageState& m = g_messageState;
    return m.messageActive && m.waitingForClick && m.revealComplete && !IsTextFadeActive() && !IsWindowAnimating() &&
           !IsTransitionActive();
}

}  // namespace hs::testing
