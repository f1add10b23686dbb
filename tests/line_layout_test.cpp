// Kinsoku line breaking, the packed layout words and the placement of lines
// in the message window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/settings.h"
#include "script/interpreter.h"
#include "state/message_transitions.h"
#include "tests/support/fake_font.h"
#include "text/line_layout.h"
#include "text/message_pipeline.h"
#include "text/text_render.h"

namespace hs {
namespace {

// Runs short CP932 texts through the message layout passes and checks line numbers, inserted
// breaks, pixel measures and window positions by hand-worked values. Most tests go through the
// fixture's preparation: reset, ruby extraction, attribute parsing, marked wait values, then
// optionally break insertion and the layout words that the measuring functions read. That order
// matters, as the earlier passes remove markup and the break pass may lengthen the text. Global
// settings are saved and restored around each test, and a fake font service supplies predictable
// descents.
std::string Sj(const char* utf8) { return Utf8ToCp932(utf8); }
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = g_settings; }
    void TearDown() override { g_settings = saved_; }

    // The text worked up to (and with `layout`, through) the layout, each
    // kept byte given a wait value of 1000 + its position, so the shift of
    // the per-byte arrays can be followed.
    MessageState& Prepare(const std::string& text, bool layout = false) {
        m_ = MessageState();
        ResetMessageForNewText(m_, 0, 0, 0);
        // Stops at 1023 bytes so that the last byte of the field stays free for the terminating
        // zero.
        std::memcpy(m_.text, text.data(), std::min<size_t>(text.size(), 1023));
        ExtractRubyText(m_);
        ParseTextAttributes(m_, 0);
        // Set after both markup passes, so index i counts bytes of the stripped text: in "%200ab"
        // it is 'a' that gets 1000.
        for (int32_t i = 0; i < MessageTextLength(m_); ++i) m_.waitValue[i] = 1000 + i;
        if (layout) {
            // Breaks come first because they insert bytes; layout words computed earlier would no
            // longer line up with the text.
            EXPECT_EQ(BreakMessageLines(m_), 1);
            LayoutMixedSizeText(m_);
        }
        return m_;
    }
    std::string Text() const { return std::string(m_.text, size_t(MessageTextLength(m_))); }
    int32_t LineOf(int32_t i) const { return LayoutLine(m_.layoutWord[i]); }

    MessageState m_;
    GameSettings saved_;
    testing::FakeFontService fonts_;
    // Declared after fonts_, whose address it takes, so it is also destroyed before the service it
    // points to.
    testing::ScopedFontService scope_{&fonts_};
};

TEST_F(LayoutTest, KinsokuTablesAreTheListedCharacters) {
    // Splits a string into character codes with a flag for double-byte ones. A pair is packed lead
    // byte first, so あ (82 A0) becomes 0x82A0 with true.
    auto codes = [](const char* utf8) {
        std::vector<std::pair<uint16_t, bool>> out;
        const std::string s = Utf8ToCp932(utf8);
        for (size_t i = 0; i < s.size();) {
            const bool pair = IsCp932LeadByte(uint8_t(s[i]));
            out.push_back({pair ? uint16_t(uint8_t(s[i]) << 8 | uint8_t(s[i + 1])) : uint16_t(uint8_t(s[i])), pair});
            i += pair ? 2 : 1;
        }
        return out;
    };
    for (auto [c, pair] : codes("（「『《【“(｢")) EXPECT_TRUE(IsLineEndForbidden(c, pair)) << std::hex << c;
    for (auto [c, pair] : codes("・）」』》】、。ー？！ぁぃぅぇぉゃゅょっァィゥェォャュョッ”･)｣､｡ｰ?!ｧｨｩｪｫｬｭｮｯ"))
        EXPECT_TRUE(IsLineStartForbidden(c, pair)) << std::hex << c;
    // The closing bracket 」 is in the line-start table above but has to be absent here: the two
    // tables are separate.
    for (auto [c, pair] : codes("あい」a"))
        EXPECT_FALSE(IsLineEndForbidden(c, pair)) << std::hex << c;
    EXPECT_FALSE(IsLineStartForbidden(0x82A0, true));  // あ
    EXPECT_FALSE(IsLineStartForbidden('a', false));
}

TEST_F(LayoutTest, CharsPerLine) {
    // The expected counts equal 1392 half pixels divided by the cell height, rounded down: size
    // 150 has a 36-pixel cell, and 1392 / 36 gives 38. Sizes 0 and 4 act as a height of one pixel,
    // which avoids a division by zero.
    struct Case { int32_t size, bytes; } cases[] = {{100, 58}, {200, 29}, {50, 116}, {150, 38}, {4, 1392}, {0, 1392}, {105, 55}};
    for (auto c : cases) EXPECT_EQ(GetCharsPerLine(c.size), c.bytes) << c.size;
}

TEST_F(LayoutTest, LongLineWithoutForbiddenCharactersWrapsInLayoutOnly) {
    Prepare(std::string(70, 'a'), true);
    // No break is written into the text; the wrap exists only in the line numbers. At 12 pixels a
    // byte, 58 bytes fill 696 pixels and 12 bytes remain.
    EXPECT_EQ(Text(), std::string(70, 'a'));
    for (int i = 0; i < 70; ++i) EXPECT_EQ(LineOf(i), i < 58 ? 0 : 1) << i;
    const LineMeasure first = MeasureTextLine(m_.text, 70, 0, m_.layoutWord);
    EXPECT_EQ(first.bytes, 58);
    EXPECT_EQ(first.width, 696);
    EXPECT_EQ(first.height, 24);
    EXPECT_EQ(MeasureTextLine(m_.text, 70, 1, m_.layoutWord).bytes, 12);
}

TEST_F(LayoutTest, PairAcrossTheBudgetStartsTheNextLine) {
    // The pair would occupy bytes 57 and 58, one past the 58-byte budget, so both halves move down
    // and the first line keeps 57 bytes.
    Prepare(std::string(57, 'a') + Sj("あ") + "bc", true);
    EXPECT_EQ(Text(), std::string(57, 'a') + Sj("あ") + "bc");
    EXPECT_EQ(LineOf(56), 0);
    EXPECT_EQ(LineOf(57), 1);
    EXPECT_EQ(LineOf(58), 1);
    EXPECT_EQ(MeasureTextLine(m_.text, MessageTextLength(m_), 0, m_.layoutWord).bytes, 57);
}

TEST_F(LayoutTest, LineStartRuleTakesTheCharacterBeforeAlong) {
    // い would fill the line to exactly 58 bytes and leave 。 to open the next one, so the break
    // goes before い, at byte 56.
    Prepare(std::string(56, 'a') + Sj("い。") + "c", true);
    EXPECT_EQ(Text(), std::string(56, 'a') + "\\n" + Sj("い。") + "c");
    // The per-byte arrays opened a gap for the break.
    EXPECT_EQ(m_.waitValue[55], 1055);
    // The two inserted bytes get neutral values, wait 0 and link -1, instead of copies of their
    // neighbours'. Everything behind them moves by two: 'c' goes from 60 to 62.
    EXPECT_EQ(m_.waitValue[56], 0);
    EXPECT_EQ(m_.linkId[57], -1);
    EXPECT_EQ(m_.waitValue[58], 1056);
    EXPECT_EQ(m_.waitValue[62], 1060);
    EXPECT_EQ(LineOf(58), 1);
}

TEST_F(LayoutTest, LineEndRuleMovesTheOpeningBracket) {
    // The bracket fits in bytes 56 and 57, but would then end the line with its content on the
    // next.
    Prepare(std::string(56, 'a') + Sj("「") + "bc", true);
    EXPECT_EQ(Text(), std::string(56, 'a') + "\\n" + Sj("「") + "bc");
    EXPECT_EQ(m_.waitValue[58], 1056);
}

TEST_F(LayoutTest, CharactersAreClassifiedFromTheLineStart) {
    // い is 82 A2 and う 82 A4: read backwards, their trail bytes would be
    // the single-byte "｢" and "､".
    for (const char* tail : {"い", "う"}) {
        Prepare(std::string(56, 'a') + Sj(tail) + "bc", true);
        EXPECT_EQ(Text(), std::string(56, 'a') + Sj(tail) + "bc") << tail;
    }
    // A trail byte 0x5C before "n" is no line break.
    Prepare(std::string(50, 'a') + Sj("表") + "nb", true);
    EXPECT_EQ(LineOf(53), 0);
    EXPECT_EQ(MeasureTextLine(m_.text, MessageTextLength(m_), 0, m_.layoutWord).bytes, 54);
}

TEST_F(LayoutTest, BlankLinesDoNotCount) {
    Prepare("a\\n\\nb", true);
    EXPECT_EQ(LineOf(0), 0);
    EXPECT_EQ(LineOf(5), 1);
    EXPECT_EQ(m_.layoutWord[1], PackLayoutWord(0, 1, 0, 0));  // a break belongs to the line it opens
    Prepare("\\nb", true);
    EXPECT_EQ(LineOf(2), 0);
}

TEST_F(LayoutTest, DoubleSizeLineWrapsAtExactly696Pixels) {
    // Each letter is 24 pixels wide here, so 29 of them make exactly 696: a line may equal the
    // limit, and only the thirtieth letter wraps.
    Prepare("%200" + std::string(30, 'a'), true);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(LineOf(i), i < 29 ? 0 : 1) << i;
    EXPECT_EQ(MeasureTextLine(m_.text, 30, 0, m_.layoutWord).width, 696);
    EXPECT_EQ(LayoutHeight(m_.layoutWord[0]), 48);
}

TEST_F(LayoutTest, MixedSizesShareTheBaseline) {
    // Fake faces: descent 4 at a 24-pixel cell, 8 at 48.
    Prepare("ab%200cd", true);
    EXPECT_EQ(LayoutHeight(m_.layoutWord[0]), 48);
    // The small cell is lowered by 20 pixels. Its baseline is then 20 + 24 - 4 = 40, the same as
    // 48 - 8 for the large one.
    EXPECT_EQ(LayoutOffset(m_.layoutWord[0]), 48 - 24 + 4 - 8);
    EXPECT_EQ(LayoutOffset(m_.layoutWord[2]), 0);
    EXPECT_EQ(LayoutSize(m_.layoutWord[0]), 100);
    EXPECT_EQ(LayoutSize(m_.layoutWord[3]), 200);
    auto baseline = [&](int i) {
        const int32_t s = LayoutSize(m_.layoutWord[i]);
        return LayoutOffset(m_.layoutWord[i]) + CellHeightAt(s) - testing::FakeFontService::DescentOf(CellHeightAt(s));
    };
    EXPECT_EQ(baseline(0), baseline(3));
}

TEST_F(LayoutTest, LinesStackDownTheWindow) {
    Prepare("a\\nb\\nc\\n%200d", true);
    EXPECT_EQ(GetLineYOffset(m_, 0), 0);
    EXPECT_EQ(GetLineYOffset(m_, 1), 33);
    EXPECT_EQ(GetLineYOffset(m_, 2), 66);
    EXPECT_EQ(GetLineYOffset(m_, 3), 99);
    // Each line adds its height plus 9 pixels: 33 for a 24-pixel line, 57 for the 48-pixel one.
    // Index 4 is one past the last line and gives the height of the whole stack.
    EXPECT_EQ(GetLineYOffset(m_, 4), 99 + 57);
    EXPECT_EQ(GetLineX(kAlignLeft, 100), 18);
    // Centring halves the free width: 18 + (696 - 100) / 2 = 316.
    EXPECT_EQ(GetLineX(kAlignCentre, 100), 316);
    EXPECT_EQ(GetLineX(kAlignRight, 100), 614);
    // A line wider than the window starts at the left margin; plain right alignment would give 18
    // + 696 - 800 = -86.
    EXPECT_EQ(GetLineX(kAlignRight, 800), 18);
    EXPECT_EQ(GetSpeakerX(4), 116);
    EXPECT_EQ(GetSpeakerX(24), 20);
}

TEST_F(LayoutTest, RubyStaysOnItsBaseAcrossInsertedBreaks) {
    Prepare(std::string(56, 'a') + "{" + Sj("「:かぎ") + "}b", true);
    EXPECT_EQ(Text(), std::string(56, 'a') + "\\n" + Sj("「") + "b");
    ASSERT_EQ(m_.rubyCount, 1);
    // The base stood at byte 56 after extraction; its recorded start has to follow the two-byte
    // break inserted before it.
    EXPECT_EQ(m_.ruby[0].startByte, 58);

    // Twenty readings after three breaks.
    std::string text = std::string(56, 'a') + Sj("い。") + std::string(52, 'b') + Sj("い。") +
                       std::string(52, 'c') + Sj("い。");
    for (int i = 0; i < 20; ++i) text += "{" + Sj("字:じ") + "}";
    Prepare(text, true);
    ASSERT_EQ(m_.rubyCount, 20);
    EXPECT_EQ(Text().substr(56, 2), "\\n");
    EXPECT_EQ(Text().substr(58 + 56, 2), "\\n");
    EXPECT_EQ(Text().substr(116 + 56, 2), "\\n");
    for (int i = 0; i < 20; ++i) {
        const int32_t at = m_.ruby[i].startByte;
        EXPECT_EQ(std::string(m_.text + at, 2), Sj("字")) << i;
        // 172 bytes precede the first base, three breaks add 6, and each earlier base takes 2.
        EXPECT_EQ(at, 172 + 6 + 2 * i) << i;
    }
}

TEST_F(LayoutTest, FailedPullBackLeavesTheMessageAsItWas) {
    // The first line's bracket is moved on; the second line then holds only
    // characters that may not start a line before another one.
    Prepare(std::string(56, 'a') + Sj("「") + Repeat(Sj("ー"), 29) + "z");
    const MessageState before = m_;
    // The first line's break is found before the second line fails, so the failing pass must undo
    // work already done, including the shifted arrays.
    EXPECT_EQ(BreakMessageLines(m_), 0);
    EXPECT_EQ(std::memcmp(&before, &m_, sizeof m_), 0) << "text and every per-byte array as before the pass";
}

TEST_F(LayoutTest, BreaksNeverTakeTheTextPastItsField) {
    std::string text;
    while (text.size() + 58 <= 1020) text += std::string(56, 'a') + Sj("「");
    text.resize(1020, 'b');
    Prepare(text);
    EXPECT_EQ(BreakMessageLines(m_), 1);
    EXPECT_LE(MessageTextLength(m_), 1023);
    EXPECT_EQ(m_.text[1023], 0);
    LayoutMixedSizeText(m_);
    // Line numbers stop at 7 rather than wrapping onto the first lines.
    EXPECT_EQ(LineOf(MessageTextLength(m_) - 1), kMaxLayoutLine);
    // At least 18 lines are needed here. If the numbers wrapped round to 0, later lines would be
    // counted into the first and it would exceed 56 bytes.
    EXPECT_EQ(MeasureTextLine(m_.text, MessageTextLength(m_), 0, m_.layoutWord).bytes, 56);
}

TEST_F(LayoutTest, FullWindowOfLines) {
    std::string text;
    for (int i = 0; i < 8; ++i) text += std::string(58, char('a' + i));
    Prepare(text, true);
    for (int line = 0; line < 8; ++line) EXPECT_EQ(LineOf(line * 58), line);
    EXPECT_EQ(GetLineYOffset(m_, 5), 165);
    EXPECT_EQ(GetLineYOffset(m_, 6), 198);  // still drawn, below the plane's edge
    EXPECT_EQ(GetLineYOffset(m_, 7), 231);  // not drawn
}

TEST_F(LayoutTest, MessageFaceFollowsTheSettings) {
    std::strcpy(g_settings.FontName, "Face A");
    std::strcpy(g_settings.SpecialFontName, "Face B");
    // The value 1 selects the names stored in the settings, and 0 makes face 0 ignore FontName.
    g_settings.values[kUseDefaultFont] = 1;
    EXPECT_STREQ(MessageFaceName(0), "Face A");
    EXPECT_STREQ(MessageFaceName(1), "Face B");
    g_settings.values[kUseDefaultFont] = 0;
    EXPECT_STRNE(MessageFaceName(0), "Face A");
}

}  // namespace
}  // namespace hs
