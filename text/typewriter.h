// The typewriter: how many more characters of the processed message become
// visible each frame, at the player's text speed, with the per-byte pauses,
// the timed reveal and the rules by which a shown message completes and goes
// on.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/message_state.h"
#include "state/typewriter.h"

namespace hs {

// Byte length of the first n characters of `text` (a legal pair, or a
// backslash with the byte after it, is one character).
int32_t CountBytesForChars(std::string_view text, int32_t n);

// Walks at most n characters of the message from byte `from`, honouring the
// wait value before each one; returns the bytes that become visible.
int32_t AdvanceTypewriter(MessageState& m, int32_t from, int32_t n, uint32_t elapsedMs);

// The timed reveal: the new reveal position for `now`.
int32_t RevealByElapsedTime(MessageState& m, uint32_t now, uint32_t elapsedMs);

// Frame steps per character at a text speed (0..3); 0 for speed 4, which
// shows the whole text at once.
int32_t FramesPerCharacter(int32_t speed);

// One frame of the reveal of the message on screen: moves revealedBytes on
// by the rules of the text speed (`novelPage` for the novel page's variant),
// starts the tweens the text waits on, and marks the message complete.
// Returns the old position.
int32_t StepTypewriter(int32_t steps, uint32_t elapsedMs, bool novelPage);

// Once the text on screen is complete: the pause of a "%T" at its very end,
// the auto-mode clock, and a message without "%K" going on by itself.
void StepMessageCompletion(uint32_t elapsedMs);

// What a text instruction resets before a new message: the reveal fields of
// the message on screen and the frame counter.
void ResetMessageReveal();

}  // namespace hs
