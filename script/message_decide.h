// What the player's decide input does to the message on screen: the decide
// key, the left click and the wheel all come here once the input routing has
// given the input to the game.
#pragma once

#include <cstdint>

namespace hs {

// The decide step for an active message in a shown window without a choice
// menu: an incomplete reveal is completed (unless the reveal is timed or the
// message mode forbids it), fading text is finished, and a complete message
// is released (the voice stops unless VoiceSkip keeps it). False when the
// message does not take the input.
// `byClick` (the click) also drops a pending reveal-all on release.
bool DecideMessage(bool byClick = false);

// Releasing the message: it ends, or, while a page fade is asked for, only
// its click wait ends. `byClick` (the click and the wheel) also drops a
// pending reveal-all request. On the novel page the message's lines are
// counted once.
void ReleaseMessage(bool byClick);

// While skip mode or read-skip runs, a message shown whole that waits for
// the player ends by itself (no text fade-in may still run): its lines are
// counted on the novel page unless a page fade is pending, and the message
// with its click wait and page fade is let go.
void EndSkippedMessage();

}  // namespace hs
