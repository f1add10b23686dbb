// The IME text field: editing over CP932 and the composition bookkeeping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/ime.h"
#include "platform/ime.h"

namespace hs {
namespace {

// 表 and ソ have 0x5C as their trail byte; あ and い do not.
const std::string kHyo = "\x95\x5C";
const std::string kSo = "\x83\x5C";
const std::string kA = "\x82\xA0";
const std::string kI = "\x82\xA2";

// The text is copied with no bounds check, so it must leave room in f.text for the terminator
// written after it. The cursor and maxLength count bytes, not characters: behind two CP932 pairs
// the cursor is 4.
ImeTextField MakeField(const std::string& text, int cursor, int maxLength) {
    ImeTextField f;
    f.active = 1;
    f.savedContext = 1;  // keep the host's text input untouched by these tests
    std::memcpy(f.text, text.data(), text.size());
    f.text[text.size()] = 0;
    f.cursor = cursor;
    f.maxLength = maxLength;
    return f;
}

ImeMessage Key(ImeKey key) {
    ImeMessage m;
    m.kind = ImeMessageKind::kKeyDown;
    m.key = key;
    return m;
}

ImeMessage Char(uint8_t c) {
    ImeMessage m;
    m.kind = ImeMessageKind::kChar;
    m.ch = c;
    return m;
}

// Sets the result flag alone, so the message commits text without carrying a composition string.
// Tests that need a composition fill an ImeMessage by hand.
ImeMessage Result(const std::string& s) {
    ImeMessage m;
    m.kind = ImeMessageKind::kComposition;
    m.flags = kImeResultString;
    m.result = s;
    return m;
}

// Each row sends one message to a fresh field, so the rows do not depend on their order. The
// expected text and cursor are in bytes, and a cursor step or a cut must keep a two-byte character
// whole.
TEST(ImeEditingTest, Table) {
    struct Row {
        const char* name;
        std::string text;
        int cursor;
        int maxLength;
        ImeMessage message;
        std::string wantText;
        int wantCursor;
    };
    // The insertion rows cut the new string first and then the tail. With "xyz", cursor 1 and
    // maxLength 4, three bytes are free behind "x": one pair fits, the second does not, and of the
    // tail "yz" just "y" fills the last byte. With "a" plus a pair and "bc" inserted, one byte is
    // left, so the pair of the tail goes as a whole.
    const Row rows[] = {
        {"backspace at the start", "ab", 0, 10, Key(kImeKeyBackspace), "ab", 0},
        {"backspace after a pair", "a" + kHyo, 3, 10, Key(kImeKeyBackspace), "a", 1},
        {"backspace after a byte after a pair", kHyo + "a", 3, 10, Key(kImeKeyBackspace), kHyo, 2},
        {"backspace after two pairs", kSo + kHyo, 4, 10, Key(kImeKeyBackspace), kSo, 2},
        {"left over a 0x5C pair", kSo + kHyo, 4, 10, Key(kImeKeyLeft), kSo + kHyo, 2},
        {"left at 1", kHyo, 1, 10, Key(kImeKeyLeft), kHyo, 0},
        {"left at 0", "a", 0, 10, Key(kImeKeyLeft), "a", 0},
        {"left over a byte", "ab", 2, 10, Key(kImeKeyLeft), "ab", 1},
        {"right over a 0x5C pair", kSo + "a", 0, 10, Key(kImeKeyRight), kSo + "a", 2},
        {"right over the last byte", kSo + "a", 2, 10, Key(kImeKeyRight), kSo + "a", 3},
        {"right at the end", "ab", 2, 10, Key(kImeKeyRight), "ab", 2},
        {"right onto a lone lead byte", "a\x95", 1, 10, Key(kImeKeyRight), "a\x95", 2},
        {"home", kA + kI, 4, 10, Key(kImeKeyHome), kA + kI, 0},
        {"end", kA + kI, 0, 10, Key(kImeKeyEnd), kA + kI, 4},
        {"delete at the end", "ab", 2, 10, Key(kImeKeyDelete), "ab", 2},
        {"delete a 0x5C pair", kHyo + "b", 0, 10, Key(kImeKeyDelete), "b", 0},
        {"delete a lone lead byte", "a\x95", 1, 10, Key(kImeKeyDelete), "a", 1},
        {"delete a byte", "abc", 1, 10, Key(kImeKeyDelete), "ac", 1},
        {"char in the middle", "ac", 1, 10, Char('b'), "abc", 2},
        {"char at the end", "ab", 2, 10, Char('c'), "abc", 3},
        {"char at maxLength", "abc", 1, 3, Char('x'), "abc", 1},
        {"half-width katakana", "", 0, 10, Char(0xB1), "\xB1", 1},
        {"0xA0", "", 0, 10, Char(0xA0), "\xA0", 1},
        {"lead byte refused", "", 0, 10, Char(0x81), "", 0},
        {"control refused", "", 0, 10, Char(0x1F), "", 0},
        {"DEL refused", "", 0, 10, Char(0x7F), "", 0},
        {"string that fits", "ab", 1, 10, Result(kHyo), "a" + kHyo + "b", 3},
        {"string cut before a pair", "", 0, 3, Result(kA + kI), kA, 2},
        {"string cut, tail dropped", "xyz", 1, 4, Result(kHyo + kSo), "x" + kHyo + "y", 3},
        {"tail cut at a pair", "a" + kHyo, 1, 4, Result("bc"), "abc", 3},
        {"tail kept whole", "a" + kHyo, 1, 4, Result("b"), "ab" + kHyo, 2},
        {"no room at all", "abc", 3, 3, Result("d"), "abc", 3},
        {"a fitting string never grows the text past maxLength", "abcd", 0, 5, Result("xy"), "xyabc", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ImeTextField f = MakeField(r.text, r.cursor, r.maxLength);
        int32_t result = -1;
        HandleImeFieldMessage(f, r.message, &result);
        // Building the string reads up to the first zero byte, so the comparison also proves that
        // the edit put the terminator in the right place.
        EXPECT_EQ(std::string(f.text), r.wantText);
        EXPECT_EQ(f.cursor, r.wantCursor);
    }
}

// A return of 0 means the message was not taken, which says nothing about whether it edited the
// text: the active Backspace below returns 0 and still turns "ab" into "a". The text is therefore
// checked apart from the return value.
TEST(ImeEditingTest, KeysAndCharsAreNeverTakenAndDoNothingWhileInactive) {
    ImeTextField f = MakeField("ab", 2, 10);
    f.active = 0;
    int32_t result = 0;
    EXPECT_EQ(HandleImeFieldMessage(f, Key(kImeKeyBackspace), &result), 0);
    EXPECT_EQ(HandleImeFieldMessage(f, Char('c'), &result), 0);
    EXPECT_STREQ(f.text, "ab");
    f.active = 1;
    EXPECT_EQ(HandleImeFieldMessage(f, Key(kImeKeyBackspace), &result), 0);
    EXPECT_STREQ(f.text, "a");
    // Return and Esc end the editing.
    EXPECT_EQ(HandleImeFieldMessage(f, Key(kImeKeyReturn), &result), 0);
    EXPECT_EQ(f.active, 0);
}

TEST(ImeEditingTest, MaxLengthBeyondTheBufferIsCapped) {
    // A maxLength of 5000 is larger than the field's buffer, so the buffer must set the limit. The
    // 1100 insertions below go past it on purpose: the text stops at 1023 bytes, with one more for
    // the terminator.
    ImeTextField f = MakeField("", 0, 5000);
    HandleImeFieldMessage(f, Result(std::string(2000, 'a')), nullptr);
    EXPECT_EQ(std::string(f.text).size(), 0u);  // 2000 + 0 does not fit the result buffer
    for (int i = 0; i < 1100; ++i) ImeInsertChar(f, 'b');
    EXPECT_EQ(std::string(f.text).size(), 1023u);
    EXPECT_EQ(f.cursor, 1023);
}

// One field lives through the whole sequence, and the steps build on each other. It starts
// inactive, so committed strings gather in f.result until the field is made active near the end.
TEST(ImeCompositionTest, Bookkeeping) {
    ImeTextField f;
    int32_t result = -1;
    EXPECT_EQ(HandleImeFieldMessage(f, {ImeMessageKind::kStartComposition}, &result), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(f.composing, 1);

    ImeMessage comp;
    comp.kind = ImeMessageKind::kComposition;
    comp.flags = kImeCompString;
    comp.composition = kA + kI;
    comp.compCursor = 2;
    comp.targetIndex = 2;
    EXPECT_EQ(HandleImeFieldMessage(f, comp, &result), 1);
    EXPECT_EQ(std::string(f.composition), kA + kI);
    EXPECT_EQ(f.compCursor, 2);
    EXPECT_EQ(f.targetIndex, 2);
    // The message carried the composition string but no clause data, and -1 marks that. A count of
    // 0 would not tell the two apart.
    EXPECT_EQ(f.clauseCount, -1);

    // A result clears the composition and is kept until an active field takes it.
    EXPECT_EQ(HandleImeFieldMessage(f, Result(kHyo), &result), 1);
    EXPECT_EQ(std::string(f.composition), "");
    EXPECT_EQ(std::string(f.result), kHyo);
    // A second result is appended to the waiting one instead of replacing it, so two commits made
    // before the field becomes active both survive.
    EXPECT_EQ(HandleImeFieldMessage(f, Result("a"), &result), 1);
    EXPECT_EQ(std::string(f.result), kHyo + "a");
    EXPECT_EQ(HandleImeFieldMessage(f, {ImeMessageKind::kEndComposition}, &result), 1);
    EXPECT_EQ(f.composing, 0);
    EXPECT_EQ(HandleImeFieldMessage(f, {ImeMessageKind::kOther}, &result), 0);

    // maxLength has to be set together with active, or the insertion would have no room to work
    // with. The next result "b" joins the three bytes already waiting, and the four go into the
    // text in one step: the cursor ends at 4 and f.result is empty.
    f.active = 1;
    f.maxLength = 10;
    EXPECT_EQ(HandleImeFieldMessage(f, Result("b"), &result), 1);
    EXPECT_EQ(std::string(f.text), kHyo + "ab");
    EXPECT_EQ(std::string(f.result), "");
    EXPECT_EQ(f.cursor, 4);
}

// The limit is 1023 bytes plus the terminator. 1000 + 24 = 1024 is one too many, and the new
// string is refused as a whole with the old one kept. 1000 + 23 = 1023 just fits, which also shows
// that the refusal left the buffer usable.
TEST(ImeCompositionTest, OverflowingResultIsDroppedWhole) {
    ImeTextField f;
    HandleImeMessage(f, Result(std::string(1000, 'a')), nullptr);
    HandleImeMessage(f, Result(std::string(24, 'b')), nullptr);  // 1024: dropped
    EXPECT_EQ(std::string(f.result).size(), 1000u);
    HandleImeMessage(f, Result(std::string(23, 'c')), nullptr);  // 1023: kept
    EXPECT_EQ(std::string(f.result).size(), 1023u);
}

TEST(ImeCompositionTest, LongCompositionIsCutAtACharacter) {
    ImeTextField f;
    ImeMessage comp;
    comp.kind = ImeMessageKind::kComposition;
    comp.flags = kImeCompString;
    comp.composition = "ab";
    // 2 + 600 * 2 = 1202 bytes, well over the 1023 that fit. Because 1023 is odd and the pairs
    // start at an even offset, a cut by bytes alone would leave a lone lead byte at the end.
    for (int i = 0; i < 600; ++i) comp.composition += kHyo;
    HandleImeMessage(f, comp, nullptr);
    EXPECT_EQ(std::string(f.composition).size(), 1022u);  // "ab" + 510 pairs: the 511th would be split
}

TEST(ImeCompositionTest, HostEventsBecomeMessages) {
    ImeTextField f;
    HostImeEvent edit;
    edit.kind = HostImeEvent::kTextEditing;
    edit.textUtf8 = "\xE3\x81\x82\xE3\x81\x84";  // あい
    // The host counts start and length in characters, the messages count in CP932 bytes. Start 1
    // lies behind one two-byte character and so becomes 2 in compCursor and targetIndex.
    edit.start = 1;
    edit.length = 1;
    auto ms = ImeMessagesFromHostEvent(f, edit);
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].kind, ImeMessageKind::kStartComposition);
    EXPECT_EQ(ms[1].kind, ImeMessageKind::kComposition);
    EXPECT_EQ(ms[1].composition, kA + kI);
    EXPECT_EQ(ms[1].compCursor, 2);
    EXPECT_EQ(ms[1].targetIndex, 2);
    // The conversion looks at f.composing to choose its messages, so they must be handled before
    // the next event is converted. Without this step the text input below would be taken for plain
    // typing.
    for (const auto& m : ms) HandleImeFieldMessage(f, m, nullptr);
    EXPECT_EQ(f.composing, 1);

    HostImeEvent input;
    input.kind = HostImeEvent::kTextInput;
    input.textUtf8 = "\xE8\xA1\xA8";  // 表
    ms = ImeMessagesFromHostEvent(f, input);
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].result, kHyo);
    EXPECT_EQ(ms[1].kind, ImeMessageKind::kEndComposition);
    for (const auto& m : ms) HandleImeFieldMessage(f, m, nullptr);
    EXPECT_EQ(f.composing, 0);
    EXPECT_EQ(std::string(f.result), kHyo);

    // Typed without composing: characters one by one.
    input.textUtf8 = "a\xEF\xBD\xB1";  // a and half-width ｱ
    // With composing back at 0 the same kind of event gives characters and no result string. The
    // three UTF-8 bytes of the half-width letter become the single byte 0xB1, which fits in one
    // kChar message.
    ms = ImeMessagesFromHostEvent(f, input);
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].kind, ImeMessageKind::kChar);
    EXPECT_EQ(ms[0].ch, 'a');
    EXPECT_EQ(ms[1].ch, 0xB1);

    HostImeEvent end;
    end.kind = HostImeEvent::kTextEditing;
    // An editing event with empty text would end a composition. None is running here, so it must
    // give no message at all.
    ms = ImeMessagesFromHostEvent(f, end);
    EXPECT_TRUE(ms.empty());  // nothing to end

    HostImeEvent key;
    key.kind = HostImeEvent::kKeyDown;
    key.key = HostImeKey::kLeft;
    ms = ImeMessagesFromHostEvent(f, key);
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].key, kImeKeyLeft);
}

}  // namespace
}  // namespace hs
