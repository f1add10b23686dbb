// What the frame tests wait for before a line's next click: the message
// whole, waiting, and nothing on the screen still moving towards it.
#pragma once

#include <string>

#include "host/cp932.h"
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

// The message as the player reads it.
inline std::string Text() { return Cp932ToUtf8(g_messageState.text); }

// Three lines, each waiting for a click; v200 counts the lines let go.
inline constexpr const char* kThreeLines = R"(
    ShowMessage 1, 0, 0, "一つめの行です%K"
    SetVariable 2, v200, 0, 1
    ShowMessage 2, 0, 0, "二つめの行です%K"
    SetVariable 2, v200, 0, 1
    ShowMessage 3, 0, 0, "三つめの行です%K"
    SetVariable 2, v200, 0, 1
idle:
    YieldFrame
    Jump idle
)";

}  // namespace hs::testing
