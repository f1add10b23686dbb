// The message being shown, writable. The record's own units include this (its
// reset and sync in state/message_state.cpp, its transitions in
// state/message_transitions.cpp), and so does the text processing that
// builds and reveals the message in place (text/message_pipeline.cpp,
// text/typewriter.cpp), which hands it only to its own functions. Every other
// unit reads the same record through g_messageState, a const view, and
// changes it through the transitions; the tests set it up through this.
#pragma once

#include "state/message_state.h"

namespace hs {

extern MessageState g_messageRecord;

}  // namespace hs
