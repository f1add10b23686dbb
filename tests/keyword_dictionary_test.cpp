// The dictionary's texts: punctuation narrowed without passing the buffer it
// goes into, page markup turned into colours and links, and the list and
// entry read from a dictionary file written by hstool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/small_data.h"
#include "state/keyword_states.h"
#include "tests/support/temp_dir.h"
#include "text/keyword_dictionary.h"
#include "text/keyword_markup.h"

namespace hs::testing {
namespace {

// The source literals are UTF-8 while the dictionary's texts are CP932, so expected strings are
// converted first. Sizes and indexes in these tests count CP932 bytes: a kanji or kana takes two.
std::string Sj(const std::string& utf8) { return Utf8ToCp932(utf8); }

// A pair may shrink to one byte or grow to three spaces, as 87 49 does. A percent code is copied
// together with its argument, so argument bytes that look like a punctuation pair come through
// unchanged.
TEST(NarrowPunctuation, EachCodeAndWhatStaysAsItIs) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\x81\x41", "\xA4"},   {"\x81\x42", "\xA1"},   {"\x81\x44", "."},      {"\x81\x45", "\xA5"},
        {"\x81\x49", "!"},      {"\x81\x69", "("},      {"\x81\x6A", ")"},      {"\x81\x75", "\xA2"},
        {"\x81\x76", "\xA3"},   {"\x87\x49", "   "},    {"\x87\x53", " "},
        {"\x82\xA0", "\x82\xA0"},                       // any other pair stays whole
        {"a\x81\x7F", "a\x81\x7F"},                     // 0x7F is no trail byte: two single bytes
        {"ab\x81", "ab\x81"},                           // a last single lead byte stays
        {"%C\x81\x41\x81\x41", "%C\x81\x41\x81\x41"},   // a code's argument is not narrowed
        {"x\x81\x42y", "x\xA1y"},
    };
    for (const Case& c : cases) EXPECT_EQ(NarrowPunctuation(c.in), c.out) << c.in;
}

TEST(NarrowPunctuation, GrowingTextStopsAtItsBufferOnAWholeCharacter) {
    // 511 three-space characters grow a 1,022-byte text to 1,533 bytes.
    std::vector<char> buffer(1024, 0);
    for (size_t i = 0; i + 1 < 1023; i += 2) {
        buffer[i] = '\x87';
        buffer[i + 1] = '\x49';
    }
    NarrowPunctuationInPlace(buffer.data(), buffer.size());
    // The size less the terminator is 1023, and 1023 % 3 is 0, so the text fills the buffer
    // exactly and the remaining 170 characters are dropped.
    EXPECT_EQ(std::string(buffer.data()).size(), 1023u - 1023 % 3);  // 341 whole characters
    // Text that grows in its own buffer can overrun source bytes not yet read; a damaged or
    // left-over byte would show here as something other than a space.
    EXPECT_EQ(std::string(buffer.data()).find_first_not_of(' '), std::string::npos);

    // A 59-byte line: the narrowed text ends before the pair that does not fit.
    char line[59] = {};
    // 56 + 2 bytes and the terminator fill the 59 exactly, but narrowed the text would need 56 + 3
    // + 1 = 60, so the pair is dropped whole instead of leaving one or two spaces.
    std::string src(56, 'a');
    src += "\x87\x49";
    std::copy(src.begin(), src.end(), line);
    NarrowPunctuationInPlace(line, sizeof line);
    EXPECT_EQ(std::string(line), std::string(56, 'a'));
    // Here the limit counts text bytes without a terminator: 57 + 1 = 58 still fits.
    EXPECT_EQ(NarrowPunctuation(std::string(57, 'a') + "\x81\x42", 58), std::string(57, 'a') + "\xA1");
    // One byte is left, too little for the code, which is dropped whole; a lone percent sign would
    // otherwise show as text.
    EXPECT_EQ(NarrowPunctuation(std::string(57, 'a') + "%TS001", 58), std::string(57, 'a'));
}

class MarkupTest : public ::testing::Test {
protected:
    // Parsing a page also writes the global keyword states, so they are cleared on both sides of
    // each test to keep one test's met words out of the next.
    void SetUp() override { g_keywordStates.Reset(); }
    void TearDown() override { g_keywordStates.Reset(); }
};

TEST_F(MarkupTest, CodesBecomeColoursLinksAndLineBreaks) {
    const std::string red = "F00F";  // colour 8
    // The text keeps one colour and one link per byte, so the indexes below count output bytes: a
    // is 0, b 1, c 2, the pair 3 and 4, d 5, the line break 6 and 7, and k 14.
    const KeywordPageText p =
        ParseKeywordMarkup("a%C" + red + "b%TS012c\x82\xA0%TEd%Ne%K%WS100f%XS12g%AEh%FFi%Tabcj%C" + "zzzzk%C12");
    // %N becomes a backslash and an n, two bytes that the line wrapping later breaks at. The
    // literal is split before the d because d is a hex digit and would be read as part of the \xA0
    // escape.
    EXPECT_EQ(p.text, "abc\x82\xA0" "d\\nefghijk12");
    ASSERT_EQ(p.colors.size(), p.text.size());
    ASSERT_EQ(p.links.size(), p.text.size());
    EXPECT_EQ(p.colors[0], 15);
    EXPECT_EQ(p.colors[1], 8);
    EXPECT_EQ(p.links[1], -1);
    EXPECT_EQ(p.links[2], 12);
    EXPECT_EQ(p.links[3], 12);  // both bytes of a pair
    EXPECT_EQ(p.links[4], 12);
    EXPECT_EQ(p.links[5], -1);
    EXPECT_EQ(p.colors[14], 8) << "an unknown colour code keeps the colour and drops its four bytes";
    // Parsing a link is enough to mark its keyword as met, without its entry being opened.
    EXPECT_EQ(g_keywordStates.states[12], kKeywordMet);
}

TEST_F(MarkupTest, ShortTailsAndNumbersOutsideTheDictionary) {
    EXPECT_EQ(ParseKeywordMarkup("a%TS12").text, "a12");  // code alone removed, link -1
    EXPECT_EQ(ParseKeywordMarkup("a%TS12").links[1], -1);
    EXPECT_EQ(ParseKeywordMarkup("%C12").text, "12");
    EXPECT_EQ(ParseKeywordMarkup("%AS1").text, "1");
    EXPECT_EQ(ParseKeywordMarkup("%as12x").text, "x");
    EXPECT_EQ(ParseKeywordMarkup("100%").text, "100%");  // a lone "%" stays text
    EXPECT_EQ(ParseKeywordMarkup("%12").text, "%12");

    g_keywordStates.states[3] = kKeywordRead;
    // Once the codes are gone x, y, z and w sit at 0 to 3. The last link has no %TE and still
    // covers the text up to the end.
    const KeywordPageText p = ParseKeywordMarkup("%TS999x%TEy%TSabcz%TE%TS003w");
    EXPECT_EQ(p.text, "xyzw");
    EXPECT_EQ(p.links[0], -1) << "a number outside the dictionary links nothing";
    EXPECT_EQ(p.links[2], -1) << "not a number";
    EXPECT_EQ(p.links[3], 3);
    EXPECT_EQ(g_keywordStates.states[3], kKeywordRead) << "a met keyword is not lowered";

    // A page longer than its buffer is read up to the buffer's size.
    EXPECT_EQ(ParseKeywordMarkup(std::string(2000, 'q')).text.size(), kKeywordPageBytes);
}

TEST(WrappedLines, BreaksAtBackslashNAndFiftyEightBytes) {
    int32_t s = 0, e = 0;
    const std::string t = "ab\\ncd";
    ASSERT_TRUE(GetWrappedLine(t, 0, &s, &e));
    EXPECT_EQ(t.substr(size_t(s), size_t(e - s)), "ab");
    ASSERT_TRUE(GetWrappedLine(t, 1, &s, &e));
    EXPECT_EQ(t.substr(size_t(s), size_t(e - s)), "cd");
    EXPECT_FALSE(GetWrappedLine(t, 2, &s, &e));

    // A pair whose lead byte would be byte 58 goes to the next line.
    const std::string long1 = std::string(57, 'x') + "\x82\xA0" + "yy";
    ASSERT_TRUE(GetWrappedLine(long1, 0, &s, &e));
    EXPECT_EQ(e - s, 57);
    ASSERT_TRUE(GetWrappedLine(long1, 1, &s, &e));
    EXPECT_EQ(long1.substr(size_t(s), size_t(e - s)), "\x82\xA0yy");
    // A break right after a full line of 58 bytes ends that line and does not add an empty one.
    EXPECT_EQ(CountWrappedLines(std::string(58, 'x') + "\\n"), 1);
    EXPECT_EQ(CountWrappedLines(std::string(59, 'x')), 2);
    EXPECT_EQ(CountWrappedLines(""), 0);
}

// The dictionary as the game's tool writes it.
class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_keywordStates.Reset();
        ASSERT_TRUE(dir_.made());
        const std::string src = dir_.Path("tips.txt"), out = dir_.Path("tips.dat");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the tool reads it.
        std::ofstream(src) << "entry 2\ntitle 信号機\npage 夜、%C" "F00F赤い%TS005光%TE。\n"
                              "page 二頁目%N続き\n"
                              "entry 5\ntitle 灯（あかり）\npage 灯の話。%TS002信号機%TE\n"
                              "entry 7\ntitle 未知\npage 誰も知らない。\n"
                              "tab 0: 2 5\ntab 3: 7\n";
        // Just the standard output is silenced; an error message from the tool still reaches the
        // test's log.
        const std::string cmd = std::string(HS_HSTOOL) + " tips '" + out + "' '" + src + "' >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(out, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The byte vector ends with SetUp while the tests go on using tips_, so the parsed data
        // must not point into it.
        ASSERT_TRUE(ParseTipsData(bytes.data(), bytes.size(), tips_));
    }
    void TearDown() override { g_keywordStates.Reset(); }
    TempDir dir_{"hs_tips"};
    TipsData tips_;
};

TEST_F(DictionaryTest, ListShowsNamesOfMetWordsAndQuestionMarksElse) {
    EXPECT_EQ(KeywordTabCount(tips_, 0), 2);
    EXPECT_EQ(KeywordTabCount(tips_, 1), 0);
    EXPECT_EQ(KeywordAt(tips_, 0, 1), 5);
    EXPECT_EQ(KeywordAt(tips_, 0, 2), -1);
    // The mask has one question mark per CP932 byte, six for three characters, so the hidden name
    // keeps its width.
    EXPECT_EQ(KeywordListRowText(tips_, 0, 0), "??????") << "three characters not met";
    g_keywordStates.states[2] = kKeywordMet;
    EXPECT_EQ(KeywordListRowText(tips_, 0, 0), Sj("信号機"));
    g_keywordStates.states[5] = kKeywordRead;
    EXPECT_EQ(KeywordListRowText(tips_, 0, 1), Sj("灯") + "(" + Sj("あかり") + ")") << "narrowed";
    // A row past the tab's two keywords gives an empty text, not a failure.
    EXPECT_EQ(KeywordListRowText(tips_, 0, 7), "");
}

TEST_F(DictionaryTest, EntryPagesCarryTheirMarkupAndMarkTheKeywords) {
    KeywordEntryPage p;
    ASSERT_TRUE(LoadKeywordEntryPage(tips_, 2, 0, &p));
    EXPECT_EQ(p.tab, 0);
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.pageCount, 2);
    EXPECT_EQ(p.title, Sj("信号機"));
    // The comma and the full stop narrow to one byte each and the codes vanish, so the text is ten
    // bytes: the comma at 2, the red text from 3, the linked word at 7 and 8.
    const std::string want = Sj("夜") + "\xA4" + Sj("赤い光") + "\xA1";
    EXPECT_EQ(p.body.text, want);
    EXPECT_EQ(p.body.colors[0], 15);
    EXPECT_EQ(p.body.colors[3], 8);
    EXPECT_EQ(p.body.links[7], 5) << "the link covers its word";
    EXPECT_EQ(p.body.links[3], -1);
    // Loading the page raises the entry's own keyword to read, while the keyword it links to
    // becomes just met.
    EXPECT_EQ(g_keywordStates.states[2], kKeywordRead);
    EXPECT_EQ(g_keywordStates.states[5], kKeywordMet) << "a link in a page meets its keyword";

    ASSERT_TRUE(LoadKeywordEntryPage(tips_, 2, 1, &p));
    EXPECT_EQ(p.body.text, Sj("二頁目") + "\\n" + Sj("続き"));
    // Page numbers start at 0, so 2 is one past the last of this entry's two pages.
    EXPECT_FALSE(LoadKeywordEntryPage(tips_, 2, 2, &p));
    EXPECT_FALSE(LoadKeywordEntryPage(tips_, 9, 0, &p)) << "no tab lists it";
    EXPECT_FALSE(LoadKeywordEntryPage(tips_, 300, 0, &p));
    EXPECT_FALSE(LoadKeywordEntryPage(tips_, -1, 0, &p));
    // The refused load must leave the state alone, or a word that was never shown would lose its
    // question marks in the list.
    EXPECT_EQ(g_keywordStates.states[9], kKeywordUnknown);
}

}  // namespace
}  // namespace hs::testing
