// The text pipeline a text instruction runs over a new message: ruby
// extraction and control-code parsing turn the script's text into the
// processed text and its per-byte attributes; line breaking and layout follow.
#pragma once

#include <cstdint>

#include "state/message_state.h"
#include "text/control_codes.h"

namespace hs {

// Turns each "{base:reading}" into its base text and a ruby record. Clears the
// records first unless `keepRecords` (a text appended to a message keeps its
// earlier readings). A reading over 30 bytes or a group the text ends in
// leaves the text untouched and drops the records this call made.
void ExtractRubyText(MessageState& m, bool keepRecords = false);

// Applies the control codes to the per-byte attributes and removes them from
// the text, starting with colour `startColor`. Bytes before `keptBytes` (the
// message before an append) keep their colour and link.
void ParseTextAttributes(MessageState& m, int32_t startColor, int32_t keptBytes = 0);

// The four passes in their order: ruby, codes, kinsoku breaks, layout.
void RunTextPipeline(MessageState& m, int32_t keptBytes = 0);
// The same over the message on screen, once the instruction has set its text
// (state/message_transitions.h).
void ProcessShownMessage(int32_t keptBytes = 0);

// The largest size percent a byte's layout word can hold.
inline constexpr int32_t kMaxSizePercent = 511;

}  // namespace hs
