#include "state/script_state.h"

namespace hs {

ScriptState g_scriptState;
CallStack g_callStack;

void WriteCallStack(ByteWriter& w, const CallStack& stack) {
    w.u32(stack.depth);
    for (const CallFrame& f : stack.frames) {
        w.u32(f.readFlagScript);
        w.u32(f.returnOffset);
        w.bytes(f.name, kScriptNameSize);
    }
}

bool ReadCallStack(ByteReader& r, CallStack& stack) {
    CallStack s;
    s.depth = r.u32();
    for (CallFrame& f : s.frames) {
        f.readFlagScript = r.u32();
        f.returnOffset = r.u32();
        r.bytes(f.name, kScriptNameSize);
        if (f.name[kScriptNameSize - 1] != '\0') return false;
    }
    if (!r.ok() || s.depth > uint32_t(kCallStackDepth)) return false;
    stack = s;
    return true;
}

void ResetScriptState() {
    g_scriptState = ScriptState();
    g_callStack = CallStack();
}

}  // namespace hs
