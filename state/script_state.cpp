/*
 * Holds the running script and its call stack, and resets both together.
 */
#include "state/script_state.h"

namespace hs {

ScriptState g_scriptState;
CallStack g_callStack;

void Sync(RecordSync& io, CallStack& stack) {
    io.Field(stack.depth);
    // Every frame is stored whatever the depth: 4 + 8 * 28 = 228 bytes.
    for (CallFrame& f : stack.frames) {
        io.Field(f.readFlagScript);
        io.Field(f.returnOffset);
        io.Bytes(f.name);
        io.Check(f.name[kScriptNameSize - 1] == '\0');
    }
    io.Check(stack.depth <= uint32_t(kCallStackDepth));
}

void ResetScriptState() {
    g_scriptState = ScriptState();
    g_callStack = CallStack();
}

}  // namespace hs
