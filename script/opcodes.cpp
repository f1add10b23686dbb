/*
 * Holds the script instruction set as one table and decodes script bodies with it. The first
 * lookup builds an index by opcode byte and a list in opcode order, which stay unchanged
 * afterwards. DecodeInstruction finds the entry for the byte at a position, then reads the
 * operands in the order the entry names, moving a position whose final distance from the start is
 * the instruction's size. The readers check bounds before they read, so a cut-off body gives a
 * status. Decoded strings are views into the body, which must outlive them.
 */
#include "script/opcodes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/ascii.h"
#include "host/bytes.h"

namespace hs {
namespace {

using K = OperandKind;
// Short names keep the table to one line per instruction. They are the same OperandKind values
// that the switches below use through K.
constexpr K U8 = K::kU8, I8 = K::kI8, U16 = K::kU16, I16 = K::kI16, U32 = K::kU32, I32 = K::kI32,
            VAR = K::kVar, STR = K::kStr, PAD = K::kPad, TARGET = K::kTarget, SKIP = K::kSkip,
            CHOICES = K::kChoices;

// The operand list refers to an array it doesn't own. That array lives as long as the static
// kRows; a Row copied out of a temporary would be left with a dangling list.
struct Row {
    uint8_t opcode;
    const char* name;
    bool yields;
    std::initializer_list<K> operands;
};

// Operands after the opcode, in stored order. "Y" marks instructions that
// yield in their usual form.
constexpr bool Y = true, N = false;
// Rows may stand in any order, but an opcode must appear once: byOpcode would keep the later of
// two rows. The kinds must match the stored bytes exactly, because a wrong width shifts the
// operands after it and the start of the next instruction.
const Row kRows[] = {
    // The condition prefix (not an instruction of its own).
    {0x01, "If", N, {U8, VAR, I16, SKIP, PAD}},
    // Flow and variables.
    {0x03, "SetVariable", N, {U8, VAR, U8, I16, PAD}},
    {0x06, "Jump", N, {TARGET}},
    {0x07, "GotoScript", N, {STR}},
    {0x08, "Yield", Y, {PAD}},
    {0x09, "CallScript", N, {STR}},
    {0x0A, "Return", N, {}},
    {0x0D, "FillVariables", N, {VAR, I16, I16, PAD}},
    {0x81, "Nop", N, {PAD, PAD}},
    {0x86, "GetSystemState", N, {PAD, PAD}},
    {0x87, "GetSkipState", N, {VAR, PAD}},
    {0x88, "GetTweenState", N, {PAD, PAD, PAD}},
    {0xAB, "GetSaveState", N, {PAD}},
    {0xE6, "YieldFrame", Y, {PAD, PAD}},
    {0xFF, "EndOfScript", Y, {}},
    // Messages, choices, waits and input.
    {0x02, "ShowChoices", Y, {I8, PAD, CHOICES}},
    {0x05, "WaitTimer", Y, {U8, PAD}},
    {0x0B, "SetTimer", N, {U8, PAD}},
    {0x0C, "GetTimerResult", N, {VAR, PAD}},
    {0x0E, "SetInputLock", N, {U8, PAD}},
    {0x41, "ShowMessage", Y, {U16, I8, I8, STR}},
    {0x42, "ShowSpeakerMessage", Y, {U16, I8, I8, I8, STR, STR}},
    {0xB6, "AppendMessage", Y, {U16, STR}},
    {0xE4, "SetNovelMode", N, {I8, PAD}},
    {0xE5, "NewNovelPage", N, {PAD}},
    {0xE8, "RedrawTextNamed", N, {STR}},
    {0xE9, "RedrawText", N, {PAD}},
    {0x71, "LoadFace", N, {STR}},
    {0x72, "UnloadFace", N, {PAD}},
    {0x82, "AutoPause", Y, {I16, PAD}},
    {0x89, "ClearBacklog", N, {PAD}},
    {0x8C, "SetReadFlagScript", N, {U16, PAD}},
    {0xA7, "ShowChapterCaption", N, {PAD}},
    {0xAA, "ShowClockCaption", N, {I8, I8, PAD}},
    {0xAC, "RestartCaptions", N, {PAD}},
    {0xBA, "StartTickerText", N, {I16, I16, U8, U8, U8, U8, U8, I16, STR}},
    {0xBB, "StopTickerText", N, {PAD}},
    {0xBD, "SetBackgroundScrollInput", N, {U8, PAD}},
    {0xE0, "SetChapterTitle", N, {STR}},
    {0xE7, "UnlockKeyword", N, {I16, PAD}},
    {0x50, "LoadImageMapChoice", N, {STR}},
    {0x51, "GetImageMapResult", Y, {VAR, VAR, PAD}},
    {0x52, "UnloadImageMapChoice", N, {PAD, PAD}},
    // Sound, voices and movies.
    {0x21, "PlayMusic", N, {U8, U16, I8, I16, I32, STR}},
    {0x22, "StopMusic", N, {U8, U16, PAD}},
    {0x30, "SetMusicBalance", N, {I8, U16, PAD}},
    {0x33, "GetMusicPosition", N, {VAR, VAR, VAR, PAD}},
    {0x23, "PlayVoiceA", N, {U8, I16, I16, I16, I8, I8, STR}},
    {0x27, "PlayVoiceB", N, {U8, I16, I16, I16, I8, I8, STR}},
    {0x24, "StopVoices", N, {PAD}},
    {0x25, "PlaySoundEffect", N, {I8, I8, U8, U8, U16, I8, U16, I8, I8, STR}},
    {0x26, "StopSoundEffect", N, {I8, PAD}},
    {0x28, "SlideSoundEffectVolume", N, {I8, I8, U16, PAD}},
    {0x29, "FadeOutSoundEffect", N, {I8, U16, PAD}},
    {0x31, "WaitSoundEffectEnd", Y, {I8, PAD}},
    {0x32, "WaitSoundEffectFade", Y, {I8, PAD}},
    {0x61, "PlayMovie", Y, {I8, STR}},
    {0xA6, "StopMovie", N, {PAD}},
    // Layers and tweens.
    {0x43, "LoadLayerAnimationScript", N, {I8, I16, I16, U8, STR}},
    {0x44, "EndAnimationSequence", N, {I8, I8, U8, PAD}},
    {0x45, "StartAnimationSequence", N, {I8, I8, U8, PAD}},
    {0x4F, "StopAnimationSequence", N, {I8, I8, U8, PAD}},
    {0x58, "SetAnimationFramePosition", N, {I8, I8, U8, I16, I16, PAD}},
    {0x46, "LoadBackgroundScript", N, {I16, I16, U32, U8, STR}},
    {0x47, "SetBackgroundVisible", N, {U8, PAD}},
    {0x48, "LoadPictureLayerScript", N, {I8, I16, I16, U32, U8, U8, STR}},
    {0x49, "SetPictureLayerVisible", N, {I8, U8, PAD}},
    {0x63, "SetPictureLayerAdditive", N, {I8, U8, PAD}},
    {0xA0, "SetBackgroundScrollScript", N, {I16, I16, U8, PAD}},
    {0xA1, "SetPictureLayerPosition", N, {I8, I16, I16, U8, PAD}},
    {0xB7, "ShowSpriteOverlay", N, {I8, I16, I16, STR}},
    {0xB8, "SetSpriteOverlayVisible", N, {I8, U8, PAD}},
    {0xB9, "SetLayerDefaultTone", N, {I8, I8, PAD}},
    {0xBC, "FilterLayer", N, {I8, I8, I8, PAD}},
    {0xBE, "SwapPictureLayers", N, {I8, I8, PAD}},
    {0xEA, "ShowFramePictureScript", N, {I8, STR}},
    {0xEB, "HideFramePictureScript", N, {PAD}},
    {0x4B, "SetLayerMove", N, {I8, I16, I16, U32, I16, U32, U32, PAD}},
    // The three tween commits are 9 bytes long but name only 7 bytes of
    // operands; the byte left over is taken as a trailing unread byte.
    {0x4C, "RunMoveTween", Y, {U8, I8, I8, I32, PAD}},
    {0x67, "RunZoomTween", Y, {U8, I8, I8, I32, PAD}},
    {0x70, "RunMoveAndZoomTween", Y, {U8, I8, I8, I32, PAD}},
    {0x64, "ZoomLayerNow", N, {I8, I16, I16, I16, PAD}},
    {0x65, "SetLayerZoomCentreScript", N, {I16, I16, PAD}},
    {0x66, "SetLayerZoomTween", N, {I8, I16, I16, I8, I16, U32, I16, U32, U32}},
    {0x68, "ZoomBackgroundNow", N, {I16, I16, I16, I16, PAD}},
    {0x69, "SetLayerZoomAnchorMode", N, {I8, PAD}},
    {0xB1, "SetBackgroundZoomTarget", N, {I16, I16, PAD}},
    // Transitions, effects, overlays, screens and system actions.
    {0x4A, "StartTransitionScript", Y, {I8, U16, U16, PAD}},
    {0x54, "LoadRuleImage", N, {STR}},
    {0x55, "FreeRuleImage", N, {PAD}},
    {0x4D, "StartScreenEffect", N, {I8, I8, I16, I16, I16, I16, I16, PAD}},
    {0x62, "EndScreenEffect", N, {PAD}},
    {0x4E, "SetWeather", N, {I8, I8, U8, PAD}},
    {0x59, "LoadWeatherClip", N, {STR}},
    {0x60, "FreeWeatherClip", N, {PAD}},
    {0x78, "StartFlash", N, {U8, U8, U8, U32, PAD}},
    {0xBF, "UpdateFlash", N, {U8, U8, U8, U32, PAD}},
    {0x79, "EndFlash", N, {PAD}},
    {0x53, "ShowOverlayPictureScript", N, {U8, I16, I16, STR}},
    {0x56, "HideOverlayPictureScript", N, {PAD}},
    {0x57, "MoveOverlayPicture", N, {I16, I16, U32, PAD}},
    {0x73, "LoadPictureView", N, {I16, I16, U32, U8, STR}},
    {0x74, "SetPictureViewVisible", N, {U8, PAD}},
    {0x75, "SetPictureViewSource", N, {I16, I16, I16, I16, PAD}},
    {0x76, "MovePictureViewDestination", Y, {I16, I16, U32, I8, U8, I16, U32, PAD}},
    {0x77, "MovePictureViewSource", Y, {I16, I16, U32, PAD}},
    {0xA2, "ShowCrosshair", N, {I8, I16, I16, PAD}},
    {0xA3, "MoveCrosshairScript", N, {I8, I16, I16, PAD}},
    {0xA4, "MoveCrosshairRing", N, {I8, I16, I16, PAD}},
    {0xA5, "HideCrosshair", N, {I8, PAD}},
    {0xA8, "StartFogScript", N, {U8, U8, U8, U8, U8, U16, U16, U16, U16, U16, PAD}},
    {0xA9, "StopFogScript", N, {PAD}},
    {0xAD, "StartFairies", N, {I8, U32, U32, PAD}},
    {0xAE, "StopFairies", N, {PAD}},
    {0xB2, "LoadEffectAnimation", N, {I8, PAD, STR}},
    {0xB3, "UnloadEffectAnimation", N, {I8, PAD}},
    {0xB4, "PlayEffectAnimation", N, {I8, I8, I16, I16, I32, U8, PAD}},
    {0xB5, "StopEffectAnimation", N, {I8, I8, U32, PAD}},
    {0x04, "Quit", Y, {}},
    {0x8D, "AskQuit", Y, {PAD}},
    {0x83, "OpenLoadScreen", Y, {PAD}},
    {0x84, "OpenSaveScreen", Y, {PAD}},
    {0x8A, "OpenBacklogScript", Y, {PAD}},
    {0x8B, "OpenConfigScript", Y, {PAD}},
    {0x85, "SetSaveLock", N, {I8, PAD}},
    {0x8E, "RequestAutosave", N, {PAD}},
    {0xE2, "QuickLoad", Y, {PAD}},
    {0xE3, "QuickSave", N, {PAD}},
};

// byOpcode and assigned point into infos of the same object, so a copied Tables would still point
// into the old one. infos has a fixed size and never reallocates, which keeps the pointers good
// while the rest is filled.
struct Tables {
    std::array<OpcodeInfo, std::size(kRows)> infos{};
    std::array<const OpcodeInfo*, 256> byOpcode{};
    std::vector<const OpcodeInfo*> assigned;

    Tables() {
        for (size_t i = 0; i < std::size(kRows); ++i) {
            const Row& row = kRows[i];
            OpcodeInfo& info = infos[i];
            info.opcode = row.opcode;
            info.name = row.name;
            info.yields = row.yields;
            info.operandCount = uint8_t(row.operands.size());
            // Copies into the fixed operand array of OpcodeInfo, so a row must not name more
            // operands than that array holds. The longest row, StartFogScript, has 11.
            std::copy(row.operands.begin(), row.operands.end(), info.operands);
            byOpcode[row.opcode] = &info;
            // The condition prefix stays out of the list of instructions, yet byOpcode and infos
            // still hold it, so it can be decoded and found by name.
            if (row.opcode != kConditionPrefix) assigned.push_back(&info);
        }
        // The rows are grouped by subject; sorting gives callers of AllOpcodes ascending opcodes
        // instead.
        std::sort(assigned.begin(), assigned.end(),
                  [](const OpcodeInfo* a, const OpcodeInfo* b) { return a->opcode < b->opcode; });
    }
};

const Tables& GetTables() {
    // Built on the first call and kept until the program ends, so the pointers handed out by the
    // lookups stay valid. The language makes this first construction happen once even with several
    // threads.
    static const Tables tables;
    return tables;
}

// Reads a zero-terminated string starting at pos; false when no zero lies
// inside the body.
bool ReadString(const uint8_t* body, size_t size, size_t& pos, std::string_view& out) {
    // Also keeps size - pos below from wrapping round. On failure pos and out are left as they
    // were.
    if (pos >= size) return false;
    const void* zero = std::memchr(body + pos, 0, size - pos);
    if (!zero) return false;
    size_t len = size_t(static_cast<const uint8_t*>(zero) - (body + pos));
    out = std::string_view(reinterpret_cast<const char*>(body + pos), len);
    // Steps over the terminator too: "ab" at pos 10 gives a length of 2 and moves pos to 13. An
    // empty string succeeds with length 0 and moves pos by 1.
    pos += len + 1;
    return true;
}

// Reads one operand of fixed width into a signed 32-bit value and moves pos past it; on failure
// neither changes. Strings and choice lists have no fixed width and end in the default case as a
// failure.
bool ReadFixed(const uint8_t* body, size_t size, size_t& pos, OperandKind kind, int32_t& value) {
    size_t n = FixedOperandSize(kind);
    // n is compared with size first so that size - n can't wrap. With 4 bytes wanted from a body
    // of 3, the subtraction alone would give a huge limit and let the read through.
    if (n > size || pos > size - n) return false;
    const uint8_t* p = body + pos;
    switch (kind) {
        case K::kU8: case K::kPad: value = p[0]; break;
        case K::kI8: value = int8_t(p[0]); break;
        case K::kU16: value = LoadU16(p); break;
        case K::kI16: case K::kVar: value = int16_t(LoadU16(p)); break;
        // The 32 bits are kept but the sign isn't: a stored 0xFFFFFFFF arrives as -1, so a reader
        // of a kU32 operand has to cast it back to unsigned.
        case K::kU32: value = int32_t(LoadU32(p)); break;
        case K::kI32: case K::kTarget: case K::kSkip: value = int32_t(LoadU32(p)); break;
        default: return false;
    }
    pos += n;
    return true;
}

// Reads one entry in stored order: id, text, condition flag and value, action type, then what that
// action needs. With the text "A" the common part takes 2 + 2 + 1 + 2 + 1 = 8 bytes. On false, e
// may be partly filled and pos stands after the last field read.
bool ReadChoiceEntry(const uint8_t* body, size_t size, size_t& pos, ChoiceEntryOperands& e) {
    int32_t v = 0;
    if (!ReadFixed(body, size, pos, K::kU16, v)) return false;
    e.id = uint16_t(v);
    if (!ReadString(body, size, pos, e.text)) return false;
    if (!ReadFixed(body, size, pos, K::kU8, v)) return false;
    e.conditionIsVariable = uint8_t(v);
    if (!ReadFixed(body, size, pos, K::kI16, v)) return false;
    e.condition = int16_t(v);
    if (!ReadFixed(body, size, pos, K::kU8, v)) return false;
    e.actionType = uint8_t(v);
    switch (e.actionType) {
        // Adds 7 bytes: operation, variable, flag, value and pad. The order matches the
        // SetVariable row.
        case kChoiceActionVariable:
            if (!ReadFixed(body, size, pos, K::kU8, v)) return false;
            e.subOperation = uint8_t(v);
            if (!ReadFixed(body, size, pos, K::kVar, v)) return false;
            e.target = int16_t(v);
            if (!ReadFixed(body, size, pos, K::kU8, v)) return false;
            e.valueIsVariable = uint8_t(v);
            if (!ReadFixed(body, size, pos, K::kI16, v)) return false;
            e.value = int16_t(v);
            if (!ReadFixed(body, size, pos, K::kPad, v)) return false;
            e.pad = uint8_t(v);
            return true;
        // Adds 5 bytes, so a jump entry with the text "A" is 13 bytes long.
        case kChoiceActionJump:
            if (!ReadFixed(body, size, pos, K::kTarget, v)) return false;
            e.jumpOffset = v;
            if (!ReadFixed(body, size, pos, K::kPad, v)) return false;
            e.pad = uint8_t(v);
            return true;
        // Unlike the two actions above, no pad byte follows the name.
        case kChoiceActionScript:
            return ReadString(body, size, pos, e.scriptName);
        default:
            // Other action types carry no operands.
            return true;
    }
}

}  // namespace

// Null means the byte has no row. The table has 256 places, so no uint8_t can index outside it.
const OpcodeInfo* FindOpcode(uint8_t opcode) { return GetTables().byOpcode[opcode]; }

// Searches row by row, ignoring ASCII case, and returns null when no name matches. It finds the
// condition prefix "If" too, which AllOpcodes leaves out.
const OpcodeInfo* FindOpcodeByName(std::string_view name) {
    for (const OpcodeInfo& info : GetTables().infos) {
        if (AsciiEqualNoCase(info.name, name)) return &info;
    }
    return nullptr;
}

const std::vector<const OpcodeInfo*>& AllOpcodes() { return GetTables().assigned; }

size_t FixedOperandSize(OperandKind kind) {
    switch (kind) {
        case K::kU8: case K::kI8: case K::kPad: return 1;
        case K::kU16: case K::kI16: case K::kVar: return 2;
        case K::kU32: case K::kI32: case K::kTarget: case K::kSkip: return 4;
        // Zero means that the length depends on the stored data, not that the operand is empty.
        // FixedInstructionSize relies on this.
        case K::kStr: case K::kChoices: return 0;
    }
    return 0;
}

// Counts the opcode byte as well: SetVariable gives 1 + 1 + 2 + 1 + 2 + 1 = 8, and Return, with no
// operands, gives 1. A string or choice list anywhere makes the result 0, and the size is then
// known only by decoding.
size_t FixedInstructionSize(const OpcodeInfo& info) {
    size_t size = 1;
    for (int i = 0; i < info.operandCount; ++i) {
        size_t n = FixedOperandSize(info.operands[i]);
        if (n == 0) return 0;
        size += n;
    }
    return size;
}

// Decodes the instruction at pos into out, which can be reused from call to call. Past the end,
// opcode, offset and size keep their earlier values, so check the status before reading them. An
// unassigned byte leaves info null and size 1. After kTruncated, info is set, operandCount tells
// how many operands were read whole, and size is still 1.
DecodeStatus DecodeInstruction(const uint8_t* body, size_t size, size_t pos, DecodedInstruction& out) {
    out.info = nullptr;
    out.operandCount = 0;
    out.choices.clear();
    if (!body || pos >= size) return DecodeStatus::kPastEnd;
    out.opcode = body[pos];
    out.offset = uint32_t(pos);
    out.size = 1;
    const OpcodeInfo* info = FindOpcode(out.opcode);
    if (!info) return DecodeStatus::kUnassigned;
    out.info = info;
    size_t p = pos + 1;
    for (int i = 0; i < info->operandCount; ++i) {
        Operand& op = out.operands[i];
        // Clears what an earlier decode left in this slot. Slots from operandCount on aren't
        // cleared and may hold old operands.
        op = Operand{};
        op.kind = info->operands[i];
        if (op.kind == K::kStr) {
            if (!ReadString(body, size, p, op.str)) return DecodeStatus::kTruncated;
        } else if (op.kind == K::kChoices) {
            // The number of entries comes from the first operand, as in ShowChoices, whose I8
            // count stands before a pad and the list. A count of 0 or below reads no entries. The
            // entries go to out.choices; the operand itself holds just the count.
            int32_t count = i > 0 ? out.operands[0].value : 0;
            op.value = count;
            for (int32_t n = 0; n < count; ++n) {
                ChoiceEntryOperands e;
                if (!ReadChoiceEntry(body, size, p, e)) return DecodeStatus::kTruncated;
                // Entries read before a cut-off one stay in the list, so after kTruncated it can
                // be shorter than the count.
                out.choices.push_back(e);
            }
        } else if (!ReadFixed(body, size, p, op.kind, op.value)) {
            return DecodeStatus::kTruncated;
        }
        out.operandCount = i + 1;
    }
    // Set only once the whole instruction has been read. ShowChoices with one 13-byte jump entry
    // gives 1 + 1 + 1 + 13 = 16, and the next instruction starts at pos + 16.
    out.size = uint32_t(p - pos);
    return DecodeStatus::kOk;
}

}  // namespace hs
