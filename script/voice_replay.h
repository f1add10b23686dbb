// Hearing a message's voices again: the newest message's from the window's
// replay button, or the line under the cursor of the backlog screen, played
// through the voice banks with the character's volume, mute and pan as they
// are now.
#pragma once

#include <cstdint>

#include "state/noted_voices.h"

namespace hs {

// 0 when a voice cannot be started, else 1. `useAppended`: the newest
// appended part's voices instead of the message's; `autoPick`: that choice
// is made by whether the message has appended parts.
int32_t ReplayVoice(int32_t useAppended, int32_t autoPick);
// The replay over voices already fetched from the backlog: `entry` null for
// an empty ring; `line` the line under the backlog screen's cursor, or -1
// for the newest message.
int32_t ReplayNotedVoices(const BacklogVoices* entry, int32_t line, int32_t useAppended, int32_t autoPick);

}  // namespace hs
