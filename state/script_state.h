// The running script (its name, body and program counter) and the stack of
// calls between scripts, as the interpreter works them and slot saves keep
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/record_sync.h"

namespace hs {

inline constexpr size_t kScriptNameSize = 20;     // ScriptState::name, CallFrame::name
inline constexpr size_t kScriptNameMaxLength = 12;  // what an archive member name can hold
inline constexpr int kCallStackDepth = 8;

// The running script. The body is held as a buffer and the program counter as
// an offset into it (only the offset travels in saves).
struct ScriptState {
    uint32_t fromPatchArchive = 0;  // 1 when the body came from "KEL+.ARC"
    uint32_t bodySize = 0;
    uint32_t trailerWord1 = 0;
    uint32_t trailerWord2 = 0;
    char name[kScriptNameSize] = {};  // base name, zero-terminated
    bool hasBody = false;             // false before the first load and after a failed one
    std::vector<uint8_t> body;        // unscrambled
    uint32_t pc = 0;                  // offset of the next instruction in body
    uint32_t loadCount = 0;           // loads tried so far (an error stop tells by it whether a load ran)
    int32_t isSkippableScript = 0;    // the name is on the skippable list ("brand")
};

extern ScriptState g_scriptState;

// Saves hold the script's name in 17 bytes.
inline constexpr size_t kSavedScriptNameSize = 17;

struct CallFrame {
    uint32_t readFlagScript = 0;
    uint32_t returnOffset = 0;
    char name[kScriptNameSize] = {};
};

struct CallStack {
    uint32_t depth = 0;
    CallFrame frames[kCallStackDepth];
};


extern CallStack g_callStack;

// The call stack as slot saves hold it (228 bytes). Reading refuses a depth
// over 8 and names without their zero.
void Sync(RecordSync& io, CallStack& stack);

// Clears the running script (frees its body) and the call stack.
void ResetScriptState();

}  // namespace hs
