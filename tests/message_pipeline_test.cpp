// The message text pipeline: every control code, ruby readings, malformed and
// overlong text, the saved record and the colour-name file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/settings.h"
#include "script/interpreter.h"
#include "state/keyword_states.h"
#include "state/message_record.h"
#include "state/message_transitions.h"
#include "state/wait_flags.h"
#include "tests/support/fake_font.h"
#include "tests/support/temp_dir.h"
#include "text/control_codes.h"
#include "text/message_pipeline.h"
#include "text/text_colors.h"

namespace hs {
namespace {

// The source is UTF-8 while message text is CP932, where a kana or kanji takes two bytes. The byte
// positions in the tests below count on that.
std::string Sj(const char* utf8) { return Utf8ToCp932(utf8); }

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSettings_ = g_settings;
        // EffectSkip would suppress the page fades that %O and %E ask for, so it is off unless a
        // test switches it on.
        g_settings.values[kEffectSkip] = 0;
        // Parsing %TS marks a keyword as met in a global table, so the table has to start empty
        // for each test.
        g_keywordStates.Reset();
        g_scriptVariables = ScriptVariables();
        g_waitFlags.inputLock = 0;
    }
    void TearDown() override {
        g_settings = savedSettings_;
        g_waitFlags.inputLock = 0;
    }

    // A new message with this text, ruby and codes worked (no line breaking).
    MessageState& Parse(const std::string& text, int32_t colour = 0) {
        m_ = MessageState();
        ResetMessageForNewText(m_, 0, colour, 0);
        // At most 1023 bytes are copied into a fresh record, so the last byte stays zero and ends
        // the text. Longer input is cut without a word.
        std::memcpy(m_.text, text.data(), std::min<size_t>(text.size(), kMessageTextSize - 1));
        // Ruby groups are taken out first, while the codes still stand in the text;
        // ParseTextAttributes then removes the codes and moves the readings' positions along with
        // the text. The order is the same when text is appended.
        ExtractRubyText(m_);
        ParseTextAttributes(m_, colour);
        return m_;
    }
    std::string Text() const { return std::string(m_.text, size_t(MessageTextLength(m_))); }

    MessageState m_;
    GameSettings savedSettings_;
};

// One row per code: the text it leaves and what it does to the record.
TEST_F(PipelineTest, EveryControlCodeInTableOrder) {
    struct Case {
        const char* name;
        std::string input;
        std::string text;
        // May be null, for rows where the remaining text is the whole result.
        std::function<void(const MessageState&)> check;
    };
    // Positions count bytes of the text that is left, not of the input. Aligning codes set the
    // lines as a whole and the last one wins, so %LL after %LC leaves the line at the left. A code
    // whose argument is bad is still removed with its argument.
    const std::vector<Case> cases = {
        {"line break stays", "a\\nb", "a\\nb",
         [](const MessageState& m) {
             // The break stays in the text as two bytes, at positions 1 and 2, so the b after it
             // is at 3 and has a size again.
             EXPECT_EQ(m.layoutWord[1], 0u);  // break bytes take no size
             EXPECT_EQ(m.layoutWord[2], 0u);
             EXPECT_EQ(m.layoutWord[3], 100u);
             EXPECT_EQ(m.endsWithLineBreak, 0);
         }},
        {"%LC", "%LCab", "ab", [](const MessageState& m) { for (int a : m.lineAlign) EXPECT_EQ(a, kAlignCentre); }},
        {"%C known", "a%C000Fbc", "abc",
         [](const MessageState& m) {
             // The loop below parses with colour 3, so the byte before the code keeps 3 and those
             // after it take 1, the index of 000F. An unknown name is removed too but leaves
             // colour 3 in force.
             EXPECT_EQ(m.colorIndex[0], 3);
             EXPECT_EQ(m.colorIndex[1], 1);
             EXPECT_EQ(m.colorIndex[2], 1);
         }},
        {"%C unknown removes six bytes", "a%CZZZZbc", "abc",
         [](const MessageState& m) { EXPECT_EQ(m.colorIndex[2], 3); }},
        {"%TS and %TE", "%TS012ab%TEc", "abc",
         [](const MessageState& m) {
             EXPECT_EQ(m.linkId[0], 12);
             EXPECT_EQ(m.linkId[1], 12);
             // -1 stands for no link, since 0 would be a valid number. The value is put on each
             // byte between the two codes.
             EXPECT_EQ(m.linkId[2], -1);
             EXPECT_EQ(m.linkCodeCount, 1);
             EXPECT_EQ(GetKeywordState(12), kKeywordMet);
         }},
        {"%TS bad number", "%TSx1zab", "ab",
         [](const MessageState& m) {
             EXPECT_EQ(m.linkId[0], -1);
             // The count goes up even when the number is bad or absent, so it tells how many %TS
             // codes stood in the text and not how many links there are.
             EXPECT_EQ(m.linkCodeCount, 1);
         }},
        {"%TS at the end", "ab%TS", "ab", [](const MessageState& m) { EXPECT_EQ(m.linkCodeCount, 1); }},
        {"%TS past the keyword table", "%TS900a", "a",
         [](const MessageState& m) { EXPECT_EQ(m.linkId[0], 900); }},
        {"%AS and %AE", "%AS05ab%AEc", "abc",
         [](const MessageState& m) {
             // The stored value is the number plus one: 05 gives 6, which leaves 0 free for bytes
             // outside a span. A bad number counts as 0 and so gives 1.
             EXPECT_EQ(m.appearValue[0], 6);
             EXPECT_EQ(m.appearValue[1], 6);
             EXPECT_EQ(m.appearValue[2], 0);
         }},
        {"%AS bad number", "%ASxxa", "a", [](const MessageState& m) { EXPECT_EQ(m.appearValue[0], 1); }},
        {"%as", "%as05a", "a", [](const MessageState& m) { EXPECT_EQ(m.appearValue[0], 6); }},
        {"%WS and %WE", "%WS500ab%WEc", "abc",
         [](const MessageState& m) {
             // Unlike the value of %AS, the wait is stored as written, so a bad number gives 0,
             // the same as no wait at all.
             EXPECT_EQ(m.waitValue[0], 500);
             EXPECT_EQ(m.waitValue[1], 500);
             EXPECT_EQ(m.waitValue[2], 0);
         }},
        {"%WS bad number", "%WS5x0a", "a", [](const MessageState& m) { EXPECT_EQ(m.waitValue[0], 0); }},
        {"%LR", "%LRab", "ab", [](const MessageState& m) { EXPECT_EQ(m.lineAlign[3], kAlignRight); }},
        {"%LL after %LC", "%LCa%LLb", "ab", [](const MessageState& m) { EXPECT_EQ(m.lineAlign[0], kAlignLeft); }},
        {"%LF after %LR", "%LRa%LFb", "ab", [](const MessageState& m) { EXPECT_EQ(m.lineAlign[0], kAlignLeft); }},
        {"%K", "ab%K", "ab", [](const MessageState& m) { EXPECT_EQ(m.clickWaitAtEnd, 1); }},
        {"codes without effect", "%Pa%pb%FEc%FSd%Xzzze", "abcde", nullptr},
        {"%N becomes a break", "a%Nb", "a\\nb", [](const MessageState& m) { EXPECT_EQ(m.endsWithLineBreak, 0); }},
        {"%O", "ab%O",
         "ab",
         [](const MessageState& m) {
             // The code sets the request and the pending mark together;
             // PageFadeOnlyWhenNothingIsSkipped below checks when both stay 0.
             EXPECT_EQ(m.pageFadeRequest, 1);
             EXPECT_EQ(m.pageFadePending, 1);
         }},
        {"%E", "%Eab", "ab", [](const MessageState& m) { EXPECT_EQ(m.pageFadeRequest, 1); }},
        {"%V without a voice", "%Vab", "ab", [](const MessageState&) { EXPECT_EQ(g_scriptVariables.values[993], 0); }},
        {"%W", "ab%Wcd", "abcd", [](const MessageState& m) { EXPECT_EQ(m.tweenTriggerPos, 2); }},
        {"%T then %WS", "%T050%WS010" + Sj("あい"), Sj("あい"),
         [](const MessageState& m) {
             // %T gives its value to the one byte that follows, here the first of a two-byte
             // character, and %WS fills the remaining bytes. At the very end of a text the value
             // goes into the slot behind the last byte.
             EXPECT_EQ(m.waitValue[0], 50);
             EXPECT_EQ(m.waitValue[1], 10);
             EXPECT_EQ(m.waitValue[2], 10);
             EXPECT_EQ(m.waitValue[3], 10);
         }},
        {"%T000 holds its zero against %WS", "%WS010%T000ab", "ab",
         [](const MessageState& m) {
             // A value of 0 from %T must still beat the running %WS, so the parser can't use zero
             // as a sign that no %T was there.
             EXPECT_EQ(m.waitValue[0], 0);
             EXPECT_EQ(m.waitValue[1], 10);
         }},
        {"%T at the very end", "ab%T300", "ab", [](const MessageState& m) { EXPECT_EQ(m.waitValue[2], 300); }},
        {"%XS 12 is 50 %", "%XS12a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 50u); }},
        {"%XS 00 is 100 %", "%XS00a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 100u); }},
        {"%XS 99 is 100 %", "%XS99a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 100u); }},
        {"%XS 06 is 25 %", "%XS06a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 25u); }},
        {"%XS 01 is 4 %", "%XS01a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 4u); }},
        {"%XS 98 is 408 %", "%XS98a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 408u); }},
        {"%XS bad number", "%XSq1a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 100u); }},
        {"%XE", "%XS12a%XEb", "ab",
         [](const MessageState& m) {
             // The number of %XS counts in 24ths of full size: 12 is 50 %, 06 is 25, 01 is 4.17
             // cut to 4 and 98 is 408. Both 00 and 99 stand for 100 and so does a bad number. A
             // bare % takes three digits as the percentage itself, held to 511.
             EXPECT_EQ(m.layoutWord[0], 50u);
             EXPECT_EQ(m.layoutWord[1], 100u);
             EXPECT_EQ(m.sizePercent, 100);
         }},
        {"%as is tested after %AS", "%AS01%as02a", "a", [](const MessageState& m) { EXPECT_EQ(m.appearValue[0], 3); }},
        {"%FF", "a%FF", "a", [](const MessageState& m) { EXPECT_EQ(m.showAllAtOnce, 1); }},
        {"% with 150", "%150a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 150u); }},
        {"% bad number", "%1x0a", "a", [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 100u); }},
        {"% past the layout word's range", "%999a", "a",
         [](const MessageState& m) { EXPECT_EQ(m.layoutWord[0], 511u); }},
        {"% eats three bytes whatever they are", "100%" + Sj("です"), "100\xB7", nullptr},
        {"%WS before %W", "a%WS010b", "ab",
         [](const MessageState& m) {
             // %W is the beginning of %WS, so the longer code has to be tried first. A wrong match
             // would set a trigger position and leave S010 in the text; -1 means no trigger was
             // set.
             EXPECT_EQ(m.tweenTriggerPos, -1);
             EXPECT_EQ(m.waitValue[1], 10);
         }},
        {"%TE before %T", "%TS001a%TEb", "ab", [](const MessageState& m) { EXPECT_EQ(m.linkId[1], -1); }},
        {"codes only", "%K%LC%C000F", "",
         [](const MessageState& m) {
             // With nothing visible left the codes still do their work, so the record says both
             // that there is no text and that a click is awaited.
             EXPECT_EQ(m.noVisibleText, 1);
             EXPECT_EQ(m.clickWaitAtEnd, 1);
         }},
        {"a trail byte 0x5C is no break", Sj("ソ") + "n", Sj("ソ") + "n",
         [](const MessageState& m) { EXPECT_EQ(m.endsWithLineBreak, 0); }},
        {"an illegal pair is two bytes", "\x82\x20" "a", "\x82\x20" "a",
         [](const MessageState& m) { EXPECT_EQ(m.layoutWord[1], 100u); }},
        {"a lone lead byte at the end", "ab\x82", "ab\x82", nullptr},
        {"ends with a break", "ab%N", "ab\\n", [](const MessageState& m) { EXPECT_EQ(m.endsWithLineBreak, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A keyword met in an earlier row would make the %TS check pass by itself, so the table is
        // emptied before each row.
        g_keywordStates.Reset();
        // Colour 3 differs from the index 1 that the known colour code gives, so a code that had
        // no effect can be told from one that had.
        Parse(c.input, 3);
        EXPECT_EQ(Text(), c.text);
        if (c.check) c.check(m_);
    }
}

TEST_F(PipelineTest, CodeLengthsAndMatchingOrder) {
    EXPECT_EQ(kControlCodeCount, 29);
    // A break is no % code, so its length is 0 like that of plain text; a caller can use 0 to tell
    // that no code starts here.
    EXPECT_EQ(GetControlCodeLength("\\n"), 0);
    EXPECT_EQ(GetControlCodeLength("abc"), 0);
    // Three bytes of code and three of argument make 6; the x behind them is not counted. %W takes
    // no argument, so the digits after it on the next line are text.
    EXPECT_EQ(GetControlCodeLength("%WS010x"), 6);
    EXPECT_EQ(GetControlCodeLength("%W010"), 2);
    EXPECT_EQ(GetControlCodeLength("%C00"), 2);  // too short for its argument: taken alone
    EXPECT_EQ(GetControlCodeLength("%"), 1);
    EXPECT_EQ(GetControlCodeLength("%12"), 1);
    // A % with three bytes behind it is a code of 4, whatever those bytes are. With fewer the % is
    // taken alone, as in the two lines above.
    EXPECT_EQ(GetControlCodeLength("%123"), 4);
    EXPECT_EQ(GetControlCodeLength("%XS12"), 5);
    EXPECT_EQ(GetControlCodeLength("%X123"), 5);
    EXPECT_EQ(GetControlCodeLength("%as99"), 5);
    // One digit is there where two are needed, so the code is taken without its argument, 3 bytes,
    // and the 9 stays as text.
    EXPECT_EQ(GetControlCodeLength("%AS9"), 3);
    EXPECT_EQ(FindTextColorCode("FFFF"), 15);
    EXPECT_EQ(FindTextColorCode("ffff"), -1);  // case matters
}

TEST_F(PipelineTest, PageFadeOnlyWhenNothingIsSkipped) {
    struct Case {
        // The rows switch on skip mode, read-skip and EffectSkip one at a time, and each is enough
        // to stop the fade. In the last row the input lock turns EffectSkip off, so the fade comes
        // back.
        int skip, readSkip, effectSkip, lock, expected;
    } cases[] = {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 1}};
    for (const Case& c : cases) {
        g_settings.values[kEffectSkip] = c.effectSkip;
        g_waitFlags.inputLock = c.lock;
        m_ = MessageState();
        ResetMessageForNewText(m_, 0, 0, 0);
        // The flags go in after the reset for a new text, so that the parser sees the row's values
        // whatever the reset does to them.
        m_.skipMode = c.skip;
        m_.readSkip = c.readSkip;
        std::strcpy(m_.text, "%Oa");
        ParseTextAttributes(m_, 0);
        EXPECT_EQ(m_.pageFadeRequest, c.expected);
        EXPECT_EQ(m_.pageFadePending, c.expected);
    }
}

TEST_F(PipelineTest, RubyGroups) {
    Parse("x{" + Sj("漢字:かんじ") + "}y");
    EXPECT_EQ(Text(), "x" + Sj("漢字") + "y");
    ASSERT_EQ(m_.rubyCount, 1);
    // The position is that of the base text once the brace is gone: the x is byte 0, so the base
    // starts at 1. The base is measured in bytes, two characters of two, and the reading in
    // characters.
    EXPECT_EQ(m_.ruby[0].startByte, 1);
    EXPECT_EQ(m_.ruby[0].baseBytes, 4);
    EXPECT_EQ(m_.ruby[0].readingChars, 3);
    EXPECT_EQ(std::string(m_.ruby[0].reading), Sj("かんじ"));

    // Trail bytes 0x7D and 0x7B are no braces.
    Parse("{" + Sj("漢字:マボ") + "}");
    ASSERT_EQ(m_.rubyCount, 1);
    EXPECT_EQ(m_.ruby[0].readingChars, 2);
    EXPECT_EQ(std::string(m_.ruby[0].reading), Sj("マボ"));

    // Codes before the group are counted out of its position; a %N is kept text.
    Parse("%C000Fa%N{" + Sj("漢:かん") + "}");
    EXPECT_EQ(Text(), "a\\n" + Sj("漢"));
    // The six bytes of the colour code disappear, while the a and the two bytes of the break
    // remain: 1 + 2 = 3.
    EXPECT_EQ(m_.ruby[0].startByte, 3);
}

TEST_F(PipelineTest, TwentyOneRubyGroupsKeepTwentyReadings) {
    std::string text;
    for (int i = 0; i < 21; ++i) text += "{" + Sj("字:じ") + "}";
    Parse(text);
    // The table holds 20 readings. The 21st group still loses its braces and reading from the
    // text, so the player sees its base without ruby and no stray braces.
    EXPECT_EQ(m_.rubyCount, 20);
    std::string bases;
    for (int i = 0; i < 21; ++i) bases += Sj("字");
    EXPECT_EQ(Text(), bases);
    // Each base is two bytes, so the twentieth starts at 19 x 2 = 38.
    EXPECT_EQ(m_.ruby[19].startByte, 38);
}

TEST_F(PipelineTest, BadRubyLeavesTheTextAndDropsItsReadings) {
    const std::string longReading = "{" + Sj("字:") + std::string(31, 'r') + "}";
    // Two of the texts begin with a good group. It too must keep its braces, because one bad group
    // stops the work on the whole text; the others lack a colon or a closing brace.
    for (const std::string& text :
         std::vector<std::string>{"{" + Sj("字:じ") + "}" + longReading, "{" + Sj("字:じ") + "}{abc:de", "{abc", "{a:b"}) {
        Parse(text);
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(m_.rubyCount, 0) << "readings over text that keeps its braces would stand in the wrong place";
    }
    // A 30-byte reading is still taken.
    Parse("{" + Sj("字:") + std::string(30, 'r') + "}");
    // 30 bytes is the longest reading taken, and 31 was refused above.
    EXPECT_EQ(m_.rubyCount, 1);
}

TEST_F(PipelineTest, AppendKeepsEarlierColoursLinksAndReadings) {
    Parse("%C000F{" + Sj("字:じ") + "}%TS005a", 2);
    // The length is measured after the first parse has removed the codes, 2 bytes of base and the
    // a, so 3. It is where the appended part starts.
    const int32_t kept = MessageTextLength(m_);
    std::strcat(m_.text, "b{c:d}");
    // The flag keeps the readings found before and adds the new ones behind them. Without it the
    // list would start afresh and the first reading would be lost.
    ExtractRubyText(m_, true);
    // Parsing starts at the kept length with colour 4, so the attributes of the bytes before it
    // stay as they are.
    ParseTextAttributes(m_, 4, kept);
    EXPECT_EQ(Text(), Sj("字") + "abc");
    EXPECT_EQ(m_.rubyCount, 2);
    // Two bytes of base, then a and b, put the new base at byte 4.
    EXPECT_EQ(m_.ruby[1].startByte, 4);
    EXPECT_EQ(m_.colorIndex[0], 1);
    EXPECT_EQ(m_.linkId[2], 5);
    EXPECT_EQ(m_.colorIndex[3], 4);
    // The first part never closed its link with %TE, yet the link does not run on into the
    // appended text.
    EXPECT_EQ(m_.linkId[3], -1);
}

// Texts that fill the whole field and end in the middle of a code or a ruby
// group; the sanitizer build checks that nothing reads past the 1024 bytes.
TEST_F(PipelineTest, MalformedAndOverlongTextStaysInsideTheField) {
    // RunTextPipeline goes further than Parse and lays the text out, so a font service has to be
    // in place; the scope object installs the fake one and must live as long as the calls below.
    testing::FakeFontService fonts;
    testing::ScopedFontService scope(&fonts);
    std::vector<std::string> texts;
    for (const char* tail : {"%TS1", "%WS", "%", "%C00", "%XS", "{", "{a:", "\x82", "%X"})
        texts.push_back(std::string(size_t(1023 - std::strlen(tail)), 'a') + tail);
    std::string ruby;
    while (ruby.size() + 10 <= 1023) ruby += "{" + Sj("字:じ") + "}";
    // A group is 7 bytes, so the loop stops after 145 of them at 1015; eight more letters fill the
    // text to the full 1023.
    ruby.resize(1023, 'z');
    texts.push_back(ruby);
    texts.push_back(std::string(1023, '%'));
    texts.push_back(std::string(1023, '{'));
    for (const std::string& text : texts) {
        m_ = MessageState();
        ResetMessageForNewText(m_, 0, 0, 0);
        // No terminator is copied: the text is at most 1023 bytes and the last byte of the fresh
        // record is still zero.
        std::memcpy(m_.text, text.data(), text.size());
        RunTextPipeline(m_);
        EXPECT_LE(MessageTextLength(m_), 1023);
        EXPECT_EQ(m_.text[1023], 0);
    }
    // A field with no terminator at all is read as its first 1023 bytes.
    m_ = MessageState();
    ResetMessageForNewText(m_, 0, 0, 0);
    // This overwrites the terminator as well, the one case here in which the pipeline has to put
    // it back itself.
    std::memset(m_.text, '%', sizeof m_.text);
    RunTextPipeline(m_);
    EXPECT_EQ(m_.text[1023], 0);
}

TEST(MessageStateRecord, RoundTripsAtItsOffsets) {
    MessageState m;
    m.readFlagScript = 0x01020304;
    m.sizePercent = 150;
    // The top bit is set here and in the layout word below, so a field written with the wrong sign
    // or width would not match.
    m.timedStart = 0xF0E0D0C0u;
    m.showAllAtOnce = 7;
    m.lineAlign[0] = 2;
    m.rubyCount = 3;
    m.ruby[0] = RubyRecord{5, 2, 4, "ab"};
    m.colorIndex[0] = 9;
    m.tweenTriggerPos = -1;
    m.waitValue[0] = 500;
    m.appearValue[0] = 6;
    m.layoutWord[0] = 0x80123456u;
    m.linkId[0] = -1;
    std::strcpy(m.speaker, "name");
    std::strcpy(m.text, "text");
    std::vector<uint8_t> bytes;
    WriteRecord(bytes, m);
    // The text is the last field: it starts at 14368 and is 1024 bytes long, which makes 15392. A
    // field added or widened moves those behind it and makes saved records unreadable.
    ASSERT_EQ(bytes.size(), 15392u);
    // Puts four bytes together with the lowest first. The top byte is made unsigned before the
    // shift, because shifting it into the sign bit of an int would not be well defined everywhere.
    auto u32 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24); };
    EXPECT_EQ(u32(0), 0x01020304u);
    EXPECT_EQ(u32(92), 150u);
    EXPECT_EQ(u32(124), 0xF0E0D0C0u);
    EXPECT_EQ(u32(128), 7u);
    EXPECT_EQ(u32(132), 2u);
    EXPECT_EQ(u32(164), 3u);
    EXPECT_EQ(u32(168), 5u);
    // A ruby entry is 44 bytes, three numbers of four bytes and then 32 for the reading. Twenty of
    // them from 168 end at 1048, where the colour indexes start.
    EXPECT_EQ(bytes[168 + 12], 'a');
    EXPECT_EQ(bytes[1048], 9);
    EXPECT_EQ(u32(2072), 0xFFFFFFFFu);
    EXPECT_EQ(u32(2080), 500u);
    EXPECT_EQ(bytes[6176], 6);
    EXPECT_EQ(u32(7200), 0x80123456u);
    // Link ids take two bytes each, so -1 is stored as 0xFF in both.
    EXPECT_EQ(bytes[11296], 0xFF);
    EXPECT_EQ(bytes[13344], 'n');
    EXPECT_EQ(bytes[14368], 't');

    MessageState back;
    ASSERT_TRUE(ReadRecord(bytes.data(), bytes.size(), back));
    std::vector<uint8_t> again;
    WriteRecord(again, back);
    // Comparing the bytes written again covers the fields that have no check of their own above.
    EXPECT_EQ(again, bytes);
    // A record one byte short is refused as a whole, not read as far as it goes.
    EXPECT_FALSE(ReadRecord(bytes.data(), bytes.size() - 1, back));
}

TEST(MessageStateRecord, DamagedRecordIsBroughtIntoRange) {
    MessageState m;
    m.rubyCount = 99;
    m.sizePercent = 5000;
    m.revealedBytes = 4000;
    std::vector<uint8_t> bytes;
    WriteRecord(bytes, m);
    // Speaker and text lie next to each other at the end, so one fill takes the terminators of
    // both.
    std::fill(bytes.begin() + 13344, bytes.end(), uint8_t('x'));  // speaker and text without terminators
    // These are the 32 bytes of the first reading, filled up to its last byte so that it has no
    // terminator either.
    std::fill(bytes.begin() + 168 + 12, bytes.begin() + 168 + 44, uint8_t('r'));
    MessageState back;
    ASSERT_TRUE(ReadRecord(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.rubyCount, 20);
    EXPECT_EQ(back.sizePercent, 511);
    EXPECT_EQ(MessageTextLength(back), 1023);
    // The count of revealed bytes is held to the length of the text, 1023 here, and not to the
    // size of the field.
    EXPECT_EQ(back.revealedBytes, 1023);
    EXPECT_EQ(back.speaker[1023], 0);
    EXPECT_EQ(back.ruby[0].reading[31], 0);
}

TEST(MessageStateRecord, ColourIndexesAndLinePositionsAreBroughtIntoRange) {
    MessageState m;
    std::strcpy(m.text, "0123456789");  // ten bytes
    // Colours run from 0 to 15. One outside goes to 0, the first colour, and is not moved to the
    // nearest valid one.
    m.nameColor = 16;
    m.textColor = -1;
    m.colorIndex[0] = 15;
    m.colorIndex[1] = 16;
    m.colorIndex[2] = 255;
    m.lineIndex = 8;
    m.lineColumn = 11;
    m.lineBytes[0] = -1;
    m.lineBytes[1] = 10;
    m.lineBytes[2] = 4000;
    m.lineAlign[0] = 3;
    m.lineAlign[1] = -1;
    m.lineAlign[2] = 2;
    m.lineAlign[3] = 1;
    std::vector<uint8_t> bytes;
    WriteRecord(bytes, m);
    MessageState back;
    ASSERT_TRUE(ReadRecord(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.nameColor, 0);
    EXPECT_EQ(back.textColor, 0);
    EXPECT_EQ(back.colorIndex[0], 15);
    EXPECT_EQ(back.colorIndex[1], 0);
    EXPECT_EQ(back.colorIndex[2], 0);
    // There are eight lines, so 8 is one too far and becomes 7. Positions within the text behave
    // alike: 11 and 4000 become 10, the length of the text, and -1 becomes 0.
    EXPECT_EQ(back.lineIndex, 7);
    EXPECT_EQ(back.lineColumn, 10);
    EXPECT_EQ(back.lineBytes[0], 0);
    EXPECT_EQ(back.lineBytes[1], 10);
    EXPECT_EQ(back.lineBytes[2], 10);
    // An alignment outside the three known values falls back to the left.
    EXPECT_EQ(back.lineAlign[0], int32_t(kAlignLeft));
    EXPECT_EQ(back.lineAlign[1], int32_t(kAlignLeft));
    EXPECT_EQ(back.lineAlign[2], int32_t(kAlignRight));
    EXPECT_EQ(back.lineAlign[3], int32_t(kAlignCentre));

    // Values in range come back as they were.
    m.nameColor = 15;
    m.textColor = 3;
    m.colorIndex[1] = 7;
    m.lineIndex = 2;
    m.lineColumn = 9;
    m.lineBytes[2] = 5;
    // The vector is emptied first, so that the second record starts at its beginning and the read
    // below doesn't see the first one again.
    bytes.clear();
    WriteRecord(bytes, m);
    ASSERT_TRUE(ReadRecord(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.nameColor, 15);
    EXPECT_EQ(back.textColor, 3);
    EXPECT_EQ(back.colorIndex[1], 7);
    EXPECT_EQ(back.lineIndex, 2);
    EXPECT_EQ(back.lineColumn, 9);
    EXPECT_EQ(back.lineBytes[2], 5);
}

TEST(MessageStateRecord, LoadAndTitleResets) {
    MessageState& m = g_messageRecord;
    // The flags that a load must clear are set here and those it must leave in the next line, so
    // that each reset can be seen to touch its own group.
    m.skipAfterChoice = m.skipMode = m.readSkip = m.skipCancelled = m.windowHidden = 1;
    m.messageActive = m.waitingForClick = m.pageFadeRequest = m.timedReveal = 1;
    m.sizePercent = 50;
    m.windowStyle = 2;
    FinishLoadedMessageState();
    EXPECT_EQ(m.skipMode + m.readSkip + m.skipAfterChoice + m.skipCancelled + m.windowHidden, 0);
    EXPECT_EQ(m.alreadyRead, 1);
    // A loaded game goes on with the message that was on screen, so this flag outlives the first
    // reset; the reset for the title clears it.
    EXPECT_EQ(m.messageActive, 1);
    ResetMessageStateForTitle();
    EXPECT_EQ(m.messageActive + m.waitingForClick + m.pageFadeRequest + m.timedReveal, 0);
    EXPECT_EQ(m.sizePercent, 100);
    // The full reset also sets the window style back, and it leaves the global record at its
    // starting values for the tests that follow.
    ResetMessageState();
    EXPECT_EQ(m.sizePercent, 100);
    EXPECT_EQ(m.windowStyle, 0);
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(TextColorDef, ScansNumberNamePairs) {
    TextColorDefTable table;
    // Blanks, tabs and newlines all separate the words, and the number may be negative. What
    // counts is the turn of number and name, not the line.
    const std::string text = "0 white\n1 red\n  -2\t" + Sj("ライト") + "\n";
    ParseTextColorDef(reinterpret_cast<const uint8_t*>(text.data()), text.size(), table);
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(table.entries[0].number, 0);
    EXPECT_STREQ(table.entries[1].name, "red");
    EXPECT_EQ(table.entries[2].number, -2);
    EXPECT_EQ(std::string(table.entries[2].name), Sj("ライト"));

    // The x stands where a number is due, so the scan ends there and the good pair behind it is
    // not read. The count of 1 also shows that the three entries from before are gone.
    const std::string stops = "1 a\nx y\n2 b\n";
    ParseTextColorDef(reinterpret_cast<const uint8_t*>(stops.data()), stops.size(), table);
    EXPECT_EQ(table.count, 1);

    // A number with no name after it makes no entry.
    const std::string dangling = "1 a 2";
    ParseTextColorDef(reinterpret_cast<const uint8_t*>(dangling.data()), dangling.size(), table);
    EXPECT_EQ(table.count, 1);
}

TEST(TextColorDef, LongNamesAndFullTablesStayInTheirFields) {
    TextColorDefTable table;
    // The name is cut to 59 bytes, but the scan still passes over the rest of it. Otherwise the
    // leftover letters would stand where the next number is due and 8 z would be lost.
    const std::string longName = "7 " + std::string(200, 'n') + " 8 z";
    ParseTextColorDef(reinterpret_cast<const uint8_t*>(longName.data()), longName.size(), table);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(std::strlen(table.entries[0].name), 59u);
    EXPECT_STREQ(table.entries[1].name, "z");

    std::string many;
    for (int i = 0; i < 300; ++i) many += std::to_string(i) + " c" + std::to_string(i) + "\n";
    ParseTextColorDef(reinterpret_cast<const uint8_t*>(many.data()), many.size(), table);
    // Pairs past the 256th are dropped and the ones before stay, so the last entry is number 255.
    EXPECT_EQ(table.count, 256);
    EXPECT_STREQ(table.entries[255].name, "c255");
}

class TextColorFileTest : public testing::InstallFolderTest {};

TEST_F(TextColorFileTest, WorkingFolderFirstThenTheScenarioArchive) {
    // The three loads build on each other: no file, then the archive, then a loose file beside it.
    // The answer is the number of entries, so an absent file gives 0.
    EXPECT_EQ(LoadTextColorTable(), 0);  // no file anywhere: empty, no error
    WriteArc("KEL.ARC", {{"txtcolor.def", Bytes("1 arc\n2 arc2\n")}});
    EXPECT_EQ(LoadTextColorTable(), 2);
    EXPECT_STREQ(g_textColorDefTable.entries[0].name, "arc");
    Write("txtcolor.def", Bytes("5 loose\n"));
    // One entry and not three: the loose file takes the place of the archive's and is not added to
    // it.
    EXPECT_EQ(LoadTextColorTable(), 1);
    EXPECT_STREQ(g_textColorDefTable.entries[0].name, "loose");
    g_textColorDefTable.Reset();
}

TEST(TextColorPaletteTest, IndexesOutsideThePaletteTakeTheFirstEntry) {
    EXPECT_EQ(GetTextColor(15).outline, 0x4B2714u);
    // A saved or scripted index may lie outside the palette; 16 is the first one past the end, and
    // both ends fall back to entry 0.
    EXPECT_EQ(GetTextColor(16).top, GetTextColor(0).top);
    EXPECT_EQ(GetTextColor(-1).top, GetTextColor(0).top);
    // The first and last colour bytes change places, 0x11 and 0x33, and the middle one stays.
    EXPECT_EQ(RgbToFillColour(0x112233), 0x332211u);
}

}  // namespace
}  // namespace hs
