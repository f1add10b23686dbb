// The script assembler and disassembler behind "hstool asm" and "hstool
// disasm": a small line-based text form of compiled script bodies.
//
// Source text is UTF-8; strings are stored as CP932. One line holds one
// instruction, a label definition, or both ("name: Instruction ..."):
//
//   ; a comment runs to the end of the line
//   start:
//       SetVariable 1, v10, 0, 5        ; mnemonic, then the operands in order
//       If v10 >= 5 else done           ; condition prefix: >= <= == != > <
//       Jump start                      ; jump targets are labels or offsets
//       ShowMessage 1, 0, 0, "text\n"   ; strings in double quotes
//       ShowChoices {1, "Left", 1, set 1, v11, 0, 1} {2, "Right", v12, jump start}
//                   {3, "Title", 1, goto "title"}
//   done:
//       EndOfScript
//   .trailer 3, 1                       ; the two trailer words (else counted)
//   .byte 0x12, 0x34                    ; raw bytes
//
// Unread padding bytes are not written in the source (they are stored as 0).
// Operands named "var" take vN or a plain number. A condition compares a
// variable with a number or a variable; "else LABEL" names where a false
// condition goes, "skip N" gives the distance from the end of the prefix.
// A choice entry is {id, text, condition, action}: a condition written vN
// reads the variable; the action is "set sub, var, flag, value", "jump
// TARGET", "goto NAME" or "type N" (a type with no operands).
// Strings take \" \\ and \xNN; any other backslash stands for itself, so the
// message line break is written \n as the engine reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

struct AssembledScript {
    std::vector<uint8_t> body;  // unscrambled
    uint32_t trailerWord1 = 0;
    uint32_t trailerWord2 = 0;
};

// Assembles source text. On failure returns false and sets `error` to
// "line N: what".
bool AssembleScript(std::string_view sourceUtf8, AssembledScript& out, std::string* error);

// Source text for a body; assembling it gives the same bytes back.
std::string DisassembleScript(const std::vector<uint8_t>& body, uint32_t trailerWord1, uint32_t trailerWord2);

// The same for whole ".ysc" files (scrambled body plus trailer).
bool AssembleScriptFile(std::string_view sourceUtf8, std::vector<uint8_t>& ysc, std::string* error);
bool DisassembleScriptFile(const std::vector<uint8_t>& ysc, std::string& sourceUtf8, std::string* error);

}  // namespace hs
