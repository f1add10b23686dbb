// The one-line Shift-JIS text field that follows the input method. One exists
// for the program, created with the main window and at once detached, so the
// input method stays off for the game; it is never made active here, so only
// its composition bookkeeping runs. Its editing works on whole CP932
// characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

struct HostImeEvent;

struct ImeTextField {
    void* window = nullptr;
    int32_t savedContext = 0;  // 1 while text input is taken away from the window
    int32_t composing = 0;
    int32_t compCursor = 0;    // byte position of the cursor in `composition`
    int32_t targetIndex = 0;   // first byte of the selected part of the composition, -1 none
    int32_t clauseCount = 0;
    uint32_t clauses[256] = {};
    char composition[1024] = {};
    char result[1024] = {};    // committed strings, appended until taken
    int32_t candidateOpen = 0;
    int32_t candidateCount = 0;
    int32_t candidateSelection = 0;
    int32_t candidatePageStart = 0;
    int32_t candidatePageSize = 0;
    std::vector<uint8_t> candidateList;
    int32_t imeOpen = 0;
    int32_t conversionMode = 0;
    int32_t capsLock = 0;
    int32_t kanaLock = 0;
    int32_t active = 0;
    char text[1024] = {};
    int32_t cursor = 0;
    int32_t maxLength = 0;     // at most 1023: the text keeps its terminator
};

// What the window hands the field, in the order the input method sends it.
enum class ImeMessageKind {
    kKeyDown,           // key: the editing key
    kChar,              // ch: one CP932 byte typed
    kStartComposition,
    kComposition,       // flags; composition, compCursor, targetIndex; result
    kEndComposition,
    kOther,
};

enum ImeKey : int32_t {
    kImeKeyOther, kImeKeyBackspace, kImeKeyDelete, kImeKeyReturn, kImeKeyEscape,
    kImeKeyEnd, kImeKeyHome, kImeKeyLeft, kImeKeyRight,
};

// Flags of a kComposition message.
inline constexpr uint32_t kImeCompString = 1u << 0;
inline constexpr uint32_t kImeResultString = 1u << 1;

struct ImeMessage {
    ImeMessage() = default;
    ImeMessage(ImeMessageKind k) : kind(k) {}  // NOLINT: a bare kind reads as the message
    ImeMessageKind kind = ImeMessageKind::kOther;
    int32_t key = kImeKeyOther;
    uint8_t ch = 0;
    uint32_t flags = 0;
    std::string composition;   // CP932
    int32_t compCursor = 0;
    int32_t targetIndex = -1;
    std::string result;        // CP932
};

// The program's field (null when none exists).
extern ImeTextField* g_imeTextField;

// Creates the program's field for the main window and starts following the
// host's input method events. C's start-up calls DeactivateImeField right after.
ImeTextField* CreateImeTextField(void* window);
// Gives text input back when the field had taken it, stops following the
// events and frees the field.
void FreeImeTextField(ImeTextField* field);
// active = 0; text input goes off for the window (once).
void DeactivateImeField(ImeTextField& field);
void ReadImeStatus(ImeTextField& field);
// True when the program's field exists and is active.
bool ImeFieldActive();

// Nonzero when the message was taken (the caller then answers with *result).
int HandleImeFieldMessage(ImeTextField& field, const ImeMessage& message, int32_t* result);
int HandleImeMessage(ImeTextField& field, const ImeMessage& message, int32_t* result);

// The host's event as messages for the field.
std::vector<ImeMessage> ImeMessagesFromHostEvent(const ImeTextField& field, const HostImeEvent& event);

// Editing on `text` at `cursor`.
void ImeInsertChar(ImeTextField& field, uint8_t c);
void ImeInsertString(ImeTextField& field, std::string_view s);
void ImeDeleteAtCursor(ImeTextField& field);
void ImeMoveLeft(ImeTextField& field);
void ImeMoveRight(ImeTextField& field);

}  // namespace hs
