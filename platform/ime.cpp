/*
 * Edits a text field held as CP932 bytes from the host's key, typing and composition events.
 * HostListener has ImeMessagesFromHostEvent turn each event into messages and passes them in order
 * to HandleImeFieldMessage. Keys and single characters edit the text there, while composition
 * messages go through HandleImeMessage, whose finished text is then inserted at the cursor. Cursor
 * and lengths count bytes, and a character may take two, so the editing functions step and cut by
 * whole characters. The listener keeps a bare pointer to the field, so a field has to be released
 * through FreeImeTextField.
 */
#include "platform/ime.h"

#include <algorithm>
#include <cstring>

#include "host/cp932.h"
#include "host/ime.h"

namespace hs {

// The field created last; ImeFieldActive asks this one.
ImeTextField* g_imeTextField = nullptr;

namespace {

// Counts the terminator, so the text itself has at most 1023 bytes.
constexpr int32_t kTextCapacity = 1024;

int32_t TextLength(const ImeTextField& f) { return int32_t(strnlen(f.text, kTextCapacity - 1)); }

// The longest length that the field may hold: the buffer keeps its terminator.
int32_t MaxLength(const ImeTextField& f) { return std::clamp(f.maxLength, 0, kTextCapacity - 1); }

// Length of the character at s[i]: 2 for a legal pair, else 1.
size_t CharLength(std::string_view s, size_t i) {
    if (i + 1 < s.size() && IsCp932Pair(uint8_t(s[i]), uint8_t(s[i + 1]))) return 2;
    return 1;
}

// The longest prefix of s made of whole characters that fits in room bytes.
size_t WholeCharsPrefix(std::string_view s, size_t room) {
    size_t n = 0;
    while (n < s.size()) {
        // Stops at the first character that does not fit, even if a narrower one follows: with
        // characters of 2, 2 and 1 bytes and room for 3, the answer is 2.
        const size_t len = CharLength(s, n);
        if (n + len > room) break;
        n += len;
    }
    return n;
}

// Cuts by bytes, not characters, so the caller has to bring text that already fits;
// ImeInsertString limits it to MaxLength first.
void SetText(ImeTextField& f, std::string_view s) {
    const size_t n = std::min(s.size(), size_t(kTextCapacity - 1));
    std::memcpy(f.text, s.data(), n);
    f.text[n] = 0;
}

void HostListener(const HostImeEvent& event, void* user) {
    ImeTextField& field = *static_cast<ImeTextField*>(user);
    int32_t result = 0;
    // All messages of an event are built before the first is handled, so they are chosen by the
    // composing state from before the event.
    for (const ImeMessage& m : ImeMessagesFromHostEvent(field, event)) HandleImeFieldMessage(field, m, &result);
}

// CP932 bytes of the first `chars` characters of a UTF-8 string.
int32_t Cp932Offset(std::string_view utf8, int32_t chars) {
    size_t i = 0;
    int32_t seen = 0;
    while (i < utf8.size()) {
        // Continuation bytes (10xxxxxx) are not counted, and the loop stops at the start of the
        // next character. For three kanji of 3 bytes each and chars = 2 it stops at byte 6, which
        // converts to 4 CP932 bytes. A count past the end gives the whole length.
        if ((uint8_t(utf8[i]) & 0xC0) != 0x80) {
            if (seen == chars) break;
            ++seen;
        }
        ++i;
    }
    return int32_t(Utf8ToCp932(utf8.substr(0, i)).size());
}

}  // namespace

// The caller owns the field. A later one replaces it in g_imeTextField.
ImeTextField* CreateImeTextField(void* window) {
    auto* f = new ImeTextField;
    f->window = window;
    f->targetIndex = 0;
    ReadImeStatus(*f);
    g_imeTextField = f;
    SetHostImeListener(&HostListener, f);
    return f;
}

void FreeImeTextField(ImeTextField* field) {
    if (!field) return;
    // The listener must be gone before the delete, as it holds this pointer. A field that is no
    // longer the current one leaves the newer field's listener alone.
    if (g_imeTextField == field) {
        SetHostImeListener(nullptr, nullptr);
        g_imeTextField = nullptr;
    }
    field->candidateList.clear();
    // Undoes the switch-off made by DeactivateImeField.
    if (field->savedContext) HostSetTextInput(true);
    delete field;
}

void DeactivateImeField(ImeTextField& field) {
    field.active = 0;
    // savedContext records that the host's text input was switched off here, so a repeated call
    // does not do it again.
    if (!field.savedContext) {
        HostSetTextInput(false);
        field.savedContext = 1;
    }
}

void ReadImeStatus(ImeTextField& field) {
    const HostImeStatus s = ReadHostImeStatus();
    field.imeOpen = s.open ? 1 : 0;
    field.conversionMode = 0;  // the host reports no conversion flags
    field.capsLock = s.capsLock ? 1 : 0;
    field.kanaLock = s.kanaLock ? 1 : 0;
}

bool ImeFieldActive() { return g_imeTextField && g_imeTextField->active; }

// Keeps the composition state and leaves the field's text alone. Gives 1 for the three composition
// kinds and 0 for keys and characters, with result untouched.
int HandleImeMessage(ImeTextField& f, const ImeMessage& m, int32_t* result) {
    switch (m.kind) {
        case ImeMessageKind::kStartComposition:
            f.composing = 1;
            break;
        case ImeMessageKind::kEndComposition:
            f.composing = 0;
            break;
        case ImeMessageKind::kComposition: {
            // The host gives no clause table.
            f.clauseCount = -1;
            std::memset(f.clauses, 0, sizeof f.clauses);
            f.targetIndex = m.targetIndex;
            // Emptied on every composition message, so one that brings just a result also removes
            // the composition shown so far.
            f.composition[0] = 0;
            if (m.flags & kImeResultString) {
                const size_t have = strnlen(f.result, sizeof f.result - 1);
                // Results add up until HandleImeFieldMessage moves them into an active field. One
                // that does not fit with its terminator is dropped whole, so no character is
                // split.
                if (have + m.result.size() < sizeof f.result) {
                    std::memcpy(f.result + have, m.result.data(), m.result.size());
                    f.result[have + m.result.size()] = 0;
                }
            }
            if (m.flags & kImeCompString) {
                f.compCursor = m.compCursor;
                const size_t n = WholeCharsPrefix(m.composition, sizeof f.composition - 1);
                std::memcpy(f.composition, m.composition.data(), n);
                f.composition[n] = 0;
            }
            break;
        }
        default:
            return 0;
    }
    if (result) *result = 0;
    return 1;
}

int HandleImeFieldMessage(ImeTextField& f, const ImeMessage& m, int32_t* result) {
    if (m.kind == ImeMessageKind::kKeyDown) {
        if (f.active) {
            switch (m.key) {
                case kImeKeyBackspace:
                    // Backspace is a step left followed by a delete. Without this test, at the
                    // start of the text it would remove the character after the cursor.
                    if (f.cursor != 0) {
                        ImeMoveLeft(f);
                        ImeDeleteAtCursor(f);
                    }
                    break;
                case kImeKeyDelete: ImeDeleteAtCursor(f); break;
                case kImeKeyReturn:
                // Both keys end the editing and leave the text as it is.
                case kImeKeyEscape: DeactivateImeField(f); break;
                case kImeKeyEnd: f.cursor = TextLength(f); break;
                case kImeKeyHome: f.cursor = 0; break;
                case kImeKeyLeft: ImeMoveLeft(f); break;
                case kImeKeyRight: ImeMoveRight(f); break;
                default: break;
            }
        }
        return 0;  // the window still sees the key
    }
    if (m.kind == ImeMessageKind::kChar) {
        if (f.active) ImeInsertChar(f, m.ch);
        return 0;
    }
    const int taken = HandleImeMessage(f, m, result);
    if (taken && f.active) {
        const size_t n = strnlen(f.result, sizeof f.result);
        if (n < sizeof f.result) {
            const std::string moved(f.result, n);
            // Emptied before the insertion so that the next message does not insert the same text
            // again.
            f.result[0] = 0;
            ImeInsertString(f, moved);
        }
    }
    return taken;
}

std::vector<ImeMessage> ImeMessagesFromHostEvent(const ImeTextField& field, const HostImeEvent& e) {
    std::vector<ImeMessage> out;
    switch (e.kind) {
        case HostImeEvent::kKeyDown: {
            ImeMessage m;
            m.kind = ImeMessageKind::kKeyDown;
            // Indexed by the host's key number, so the order must follow the host's key
            // enumeration; numbers outside the table become kImeKeyOther.
            static constexpr ImeKey kKeys[] = {kImeKeyOther, kImeKeyBackspace, kImeKeyDelete,
                                               kImeKeyReturn, kImeKeyEscape, kImeKeyEnd,
                                               kImeKeyHome, kImeKeyLeft, kImeKeyRight};
            const int k = int(e.key);
            m.key = (k >= 0 && k < int(std::size(kKeys))) ? kKeys[k] : kImeKeyOther;
            out.push_back(m);
            break;
        }
        case HostImeEvent::kTextEditing: {
            bool composing = field.composing != 0;
            if (!e.textUtf8.empty() && !composing) {
                out.push_back({ImeMessageKind::kStartComposition});
                composing = true;
            }
            // Empty text without a running composition has nothing to clear and gives no message.
            if (!composing) break;
            ImeMessage m;
            m.kind = ImeMessageKind::kComposition;
            m.flags = kImeCompString;
            m.composition = Utf8ToCp932(e.textUtf8);
            // The host counts characters, the field bytes, hence the conversion; a negative start
            // is taken as 0.
            m.compCursor = Cp932Offset(e.textUtf8, std::max(e.start, 0));
            m.targetIndex = e.length > 0 ? m.compCursor : -1;
            out.push_back(m);
            // Empty text means the composition was given up: the message before this one clears
            // the string, then this ends the state.
            if (e.textUtf8.empty()) out.push_back({ImeMessageKind::kEndComposition});
            break;
        }
        case HostImeEvent::kTextInput: {
            const std::string text = Utf8ToCp932(e.textUtf8);
            bool singleBytes = !field.composing;
            for (char c : text)
                if (uint8_t(c) >= 0x80 && !(uint8_t(c) >= 0xA1 && uint8_t(c) <= 0xDF)) singleBytes = false;
            if (singleBytes) {
                // Typed with the input method off: one character at a time.
                for (char c : text) {
                    ImeMessage m;
                    m.kind = ImeMessageKind::kChar;
                    m.ch = uint8_t(c);
                    out.push_back(m);
                }
                break;
            }
            ImeMessage m;
            m.kind = ImeMessageKind::kComposition;
            m.flags = kImeResultString;
            m.result = text;
            out.push_back(m);
            if (field.composing) out.push_back({ImeMessageKind::kEndComposition});
            break;
        }
    }
    return out;
}

void ImeInsertChar(ImeTextField& f, uint8_t c) {
    const bool printable = (c >= 0x20 && c <= 0x7E) || (c >= 160 && c <= 223);
    if (!printable) return;
    const int32_t len = TextLength(f);
    if (len >= MaxLength(f)) return;
    const int32_t at = std::clamp(f.cursor, 0, len);
    // Moves the tail without its terminator, which is written afterwards. "abd" with the cursor at
    // 2 and c typed becomes "abcd" with the cursor at 3.
    std::memmove(f.text + at + 1, f.text + at, size_t(len - at));
    f.text[at] = char(c);
    f.text[len + 1] = 0;
    f.cursor = at + 1;
}

void ImeInsertString(ImeTextField& f, std::string_view s) {
    const std::string old(f.text, size_t(TextLength(f)));
    const size_t at = size_t(std::clamp(f.cursor, 0, int32_t(old.size())));
    const size_t max = size_t(MaxLength(f));
    // Room is counted from the cursor, not from the end, so new text pushes out the tail. With
    // maxLength 8, "abcdef", cursor 2 and "XYZW", room is 6, 4 bytes are taken and 2 kept:
    // "abXYZWcd", cursor 6.
    const size_t room = max > at ? max - at : 0;
    const std::string_view taken = s.substr(0, WholeCharsPrefix(s, room));
    // The tail is cut too, so the text never grows past maxLength.
    const std::string_view tail = std::string_view(old).substr(at);
    const std::string_view kept = tail.substr(0, WholeCharsPrefix(tail, room - taken.size()));
    std::string text = old.substr(0, at);
    text.append(taken);
    text.append(kept);
    SetText(f, text);
    f.cursor = int32_t(at + taken.size());
}

void ImeDeleteAtCursor(ImeTextField& f) {
    const int32_t len = TextLength(f);
    const int32_t at = f.cursor;
    if (at < 0 || at >= len) return;
    const int32_t n = (len - at == 1) ? 1 : int32_t(CharLength(std::string_view(f.text, size_t(len)), size_t(at)));
    // The extra byte brings the terminator along. The cursor stays and now stands before the next
    // character.
    std::memmove(f.text + at, f.text + at + n, size_t(len - at - n + 1));
}

void ImeMoveLeft(ImeTextField& f) {
    f.cursor = std::min(f.cursor, TextLength(f));
    if (f.cursor <= 0) return;
    // A single byte before the cursor cannot be a pair, and the test below would read text[-1].
    if (f.cursor == 1) {
        f.cursor = 0;
        return;
    }
    const int32_t c = f.cursor;
    f.cursor -= IsCp932Pair(uint8_t(f.text[c - 2]), uint8_t(f.text[c - 1])) ? 2 : 1;
}

void ImeMoveRight(ImeTextField& f) {
    const int32_t len = TextLength(f);
    if (f.cursor >= len) return;
    // The last byte has no partner, so it counts as one character.
    if (len - f.cursor == 1) {
        f.cursor += 1;
        return;
    }
    f.cursor += IsCp932Pair(uint8_t(f.text[f.cursor]), uint8_t(f.text[f.cursor + 1])) ? 2 : 1;
}

}  // namespace hs
