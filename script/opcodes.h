// The instruction set of compiled scripts: one descriptor per opcode, shared by
// the interpreter, the assembler and the disassembler, and the decoder that
// turns the bytes at a position of a body into checked operands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hs {

enum class OperandKind : uint8_t {
    kU8,
    kI8,
    kU16,
    kI16,
    kU32,
    kI32,
    kVar,      // i16 index into ScriptVariables
    kStr,      // zero-terminated CP932 text stored in place
    kPad,      // one byte nothing reads; it counts in the size
    kTarget,   // i32 byte offset from the start of the body (a jump target)
    kSkip,     // i32 distance counted from the end of the instruction
    kChoices,  // the entries of ShowChoices (count taken from the operand before)
};

inline constexpr int kMaxOperands = 12;

struct OpcodeInfo {
    uint8_t opcode;
    const char* name;  // our mnemonic, also the assembler's keyword
    bool yields;       // yields in its usual form (some only under a condition)
    uint8_t operandCount;
    OperandKind operands[kMaxOperands];
};

inline constexpr uint8_t kConditionPrefix = 0x01;
inline constexpr size_t kConditionPrefixSize = 11;
inline constexpr int kOpcodeCount = 127;  // the assigned opcodes, prefix not counted

// Descriptor of an assigned opcode, or null for a byte that takes the
// unassigned-opcode path. FindOpcode(0x01) gives the condition prefix.
const OpcodeInfo* FindOpcode(uint8_t opcode);
// Case-insensitive lookup by mnemonic; null when unknown.
const OpcodeInfo* FindOpcodeByName(std::string_view name);
// Every assigned opcode (127 of them) in ascending order; the prefix is not
// among them.
const std::vector<const OpcodeInfo*>& AllOpcodes();

// Size of an operand of fixed size in bytes; 0 for kStr and kChoices.
size_t FixedOperandSize(OperandKind kind);
// Size of the instruction when none of its operands is a string or a choice
// list (the opcode byte counts), else 0.
size_t FixedInstructionSize(const OpcodeInfo& info);

// Choice entry action types.
inline constexpr uint8_t kChoiceActionVariable = 3;
inline constexpr uint8_t kChoiceActionJump = 6;
inline constexpr uint8_t kChoiceActionScript = 7;

struct ChoiceEntryOperands {
    uint16_t id = 0;
    std::string_view text;
    uint8_t conditionIsVariable = 0;
    int16_t condition = 0;
    uint8_t actionType = 0;
    // type 3: sub-operation, target, value-is-variable flag, value, pad
    uint8_t subOperation = 0;
    int16_t target = 0;
    uint8_t valueIsVariable = 0;
    int16_t value = 0;
    // type 6: body offset, pad
    int32_t jumpOffset = 0;
    uint8_t pad = 0;  // the unread byte of types 3 and 6
    // type 7: the script's base name
    std::string_view scriptName;
};

struct Operand {
    OperandKind kind = OperandKind::kU8;
    int32_t value = 0;    // integers as their kind reads them (signed or not)
    std::string_view str; // kStr: the text without its zero, pointing into the body
};

// One instruction decoded from a body. The string views point into the body,
// so a decoded instruction lives only as long as the body it came from.
struct DecodedInstruction {
    const OpcodeInfo* info = nullptr;
    uint8_t opcode = 0;
    uint32_t offset = 0;  // of the opcode byte in the body
    uint32_t size = 0;    // opcode byte included
    int operandCount = 0;
    Operand operands[kMaxOperands];
    std::vector<ChoiceEntryOperands> choices;  // ShowChoices only

    uint32_t end() const { return offset + size; }
    int32_t value(int i) const { return operands[i].value; }
    std::string_view str(int i) const { return operands[i].str; }
};

enum class DecodeStatus {
    kOk,
    kPastEnd,     // the position is at or after the end of the body
    kUnassigned,  // the byte takes the unassigned-opcode path
    kTruncated,   // an operand or a string runs past the end of the body
};

// Decodes the instruction (or condition prefix) at `pos` of a body of `size`
// bytes. Never reads outside [body, body + size).
DecodeStatus DecodeInstruction(const uint8_t* body, size_t size, size_t pos, DecodedInstruction& out);

}  // namespace hs
