// The backlog ring: commits, choices, appends and voices in their two stages,
// the wrap at 256, the line counter, and the ring as slot saves store it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/bytes.h"
#include "host/cp932.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

// The backlog code works on three globals, so the fixture resets them both before and after each
// test. Without that, entries, message text or choices left by one test would show up in the next.
class BacklogTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear() {
        g_backlog.Reset();
        g_messageRecord.Reset();
        g_choiceMenu.Reset();
    }

    // The message state as a message instruction leaves it before the commit.
    static void SetMessage(const std::string& text, const std::string& speaker = "") {
        MessageState& m = g_messageRecord;
        std::memset(m.text, 0, sizeof m.text);
        // The field is zeroed first and the copy stops one byte short of its size, so the text
        // ends in a null however long the input is.
        std::memcpy(m.text, text.data(), std::min(text.size(), sizeof m.text - 1));
        std::memset(m.speaker, 0, sizeof m.speaker);
        std::memcpy(m.speaker, speaker.data(), std::min(speaker.size(), sizeof m.speaker - 1));
        m.hasSpeaker = speaker.empty() ? 0 : 1;
        // Both patterns follow from the byte's index, so a copied entry can be checked at a chosen
        // byte: index 4 gives colour 4 and index 5 gives layout word 15. Places past the end of
        // the text keep what was there before.
        for (size_t i = 0; i < text.size() && i < sizeof m.colorIndex; ++i) {
            m.colorIndex[i] = uint8_t(i % 7);
            m.layoutWord[i] = uint32_t(i * 3);
        }
    }
    static void Commit(const std::string& text, const std::string& speaker = "") {
        SetMessage(text, speaker);
        // The text is not passed along: the commit reads it from the message state, so SetMessage
        // has to run first.
        RecordBacklog(kBacklogMessage, nullptr, 0, 0, 0);
    }
    // The write index names the slot the next commit will fill, so the newest entry sits one
    // before it. Adding 255 steps back without going below zero: 1 gives 256 % 256 = 0, and 0
    // gives 255.
    static int32_t Newest() { return (g_backlog.writeIndex + 255) % 256; }
    static const BacklogEntry& At(int32_t i) { return g_backlog.entries[i]; }
};

TEST_F(BacklogTest, CommitCopiesTheMessageAndAdvances) {
    MessageState& m = g_messageRecord;
    // The break is a backslash followed by the letter n, two bytes of text and not a newline. The
    // whole is 8 + 2 + 8 = 18 bytes, and the line lengths checked below leave the break out.
    SetMessage("line one\\nline two", "Aki");
    m.nameColor = 3;
    m.textColor = 5;
    m.sizePercent = 120;
    m.specialFont = 1;
    // The entry keeps this request as endsPage, which BacklogNewestEndsPage then reports for the
    // newest entry.
    m.pageFadeRequest = 1;
    m.lineAlign[1] = kAlignCentre;
    m.rubyCount = 1;
    m.ruby[0].startByte = 2;
    std::strcpy(m.ruby[0].reading, "ruby");
    // Index 900 lies far past the 18 bytes of text, so the link arrives only if the copy is not
    // limited to the text's length.
    m.linkId[900] = 7;
    RecordBacklog(kBacklogMessage, nullptr, 0, 0, 0);

    EXPECT_EQ(g_backlog.count, 1);
    EXPECT_EQ(g_backlog.writeIndex, 1);
    const BacklogEntry& e = At(0);
    EXPECT_STREQ(e.text, "line one\\nline two");
    EXPECT_STREQ(e.speaker, "Aki");
    EXPECT_EQ(e.hasSpeaker, 1);
    EXPECT_EQ(e.nameColor, 3);
    EXPECT_EQ(e.textColor, 5);
    EXPECT_EQ(e.sizePercent, 120);
    EXPECT_EQ(e.specialFont, 1);
    EXPECT_EQ(e.endsPage, 1);
    EXPECT_EQ(e.isChoice, 0);
    EXPECT_EQ(e.lineCount, 2);
    EXPECT_EQ(m.lineBytes[0], 8) << "the line lengths go to the message state";
    EXPECT_EQ(m.lineBytes[1], 8);
    EXPECT_EQ(e.colorIndex[4], 4);
    EXPECT_EQ(e.layoutWord[5], 15u);
    EXPECT_EQ(e.lineAlign[1], kAlignCentre);
    EXPECT_EQ(e.rubyCount, 1);
    EXPECT_STREQ(e.ruby[0].reading, "ruby");
    EXPECT_EQ(e.linkId[900], 7);
    EXPECT_TRUE(BacklogHasEntries());
    EXPECT_TRUE(BacklogNewestEndsPage());
    ASSERT_NE(NewestBacklogEntry(), nullptr);
    EXPECT_EQ(NewestBacklogEntry(), &At(0));

    // Without a speaker the old name stays, but the entry says it has none.
    Commit("plain");
    EXPECT_EQ(At(1).hasSpeaker, 0);
}

TEST_F(BacklogTest, WrapsAt256KeepingTheNewest) {
    EXPECT_FALSE(BacklogHasEntries());
    EXPECT_FALSE(BacklogNewestEndsPage());
    EXPECT_EQ(NewestBacklogEntry(), nullptr);
    // These are m0 to m256, one more than the ring holds. The last lands in slot 0 over m0, the
    // count stays at 256 and the write index moves on to 1.
    for (int i = 0; i < 257; ++i) Commit("m" + std::to_string(i));
    EXPECT_EQ(g_backlog.count, 256);
    EXPECT_EQ(g_backlog.writeIndex, 1);
    EXPECT_STREQ(At(0).text, "m256") << "the oldest entry was overwritten";
    EXPECT_STREQ(At(Newest()).text, "m256");
    EXPECT_STREQ(At(1).text, "m1") << "the oldest kept";
    // Starting from slot 1, 255 more commits fill slots 1 to 255, so n254 ends in the last slot
    // and the write index comes round to 0 again.
    for (int i = 0; i < 255; ++i) Commit("n" + std::to_string(i));
    EXPECT_EQ(g_backlog.count, 256);
    EXPECT_EQ(g_backlog.writeIndex, 0);
    EXPECT_STREQ(At(255).text, "n254");
}

TEST_F(BacklogTest, ChoiceListAndTheAppendsAfterIt) {
    Commit("question");
    ChoiceMenuState& menu = g_choiceMenu;
    menu.count = 3;
    const char* texts[3] = {"left", "middle", "right"};
    for (int i = 0; i < 3; ++i) {
        menu.entries[i].enabled = i != 1;
        std::strcpy(menu.entries[i].text, texts[i]);
    }
    // For a choice the third argument is the index of the picked entry, and the texts and enabled
    // flags come from the choice menu, which must still be filled at this point.
    RecordBacklog(kBacklogChoice, nullptr, 2, 0, 0);
    const BacklogEntry& c = At(1);
    EXPECT_EQ(c.isChoice, 1);
    EXPECT_EQ(c.pickedChoice, 2);
    EXPECT_EQ(c.choiceCount, 3);
    EXPECT_EQ(c.lineCount, 3);
    EXPECT_EQ(c.choiceEnabled[0], 1);
    EXPECT_EQ(c.choiceEnabled[1], 0);
    EXPECT_STREQ(c.text, "left");
    // A choice entry has no single text: the field is divided into slots of 61 bytes, 60 for a
    // choice and one for its null, so choice i starts at 61 * i.
    EXPECT_STREQ(c.text + 61, "middle");
    EXPECT_STREQ(c.text + 122, "right");
    EXPECT_EQ(g_backlog.writeIndex, 2);
    EXPECT_EQ(g_backlog.count, 2);

    // An append after the choice goes to the message before it.
    SetMessage("question and more");
    // The part remembers the line index the message state holds when the append is recorded, so it
    // has to be set before the call.
    g_messageRecord.lineIndex = 1;
    RecordBacklog(kBacklogAppend, nullptr, 0, 0, 0);
    // The message state already holds the joined text, and the append puts it in place of the
    // entry's old text instead of adding to it.
    EXPECT_STREQ(At(0).text, "question and more");
    EXPECT_EQ(At(0).appendedCount, 1);
    EXPECT_EQ(At(0).appended[0].lineIndex, 1);
    EXPECT_EQ(At(0).appended[0].hasVoice, 0);
    SetMessage("question and more and more");
    RecordBacklog(kBacklogAppend, nullptr, 0, 0, 0);
    EXPECT_EQ(At(0).appendedCount, 2);
    // A third append is ignored whole: the text stays as it was.
    SetMessage("question and more and more and more");
    RecordBacklog(kBacklogAppend, nullptr, 0, 0, 0);
    EXPECT_EQ(At(0).appendedCount, 2);
    EXPECT_STREQ(At(0).text, "question and more and more");
    EXPECT_EQ(g_backlog.count, 2) << "appends add no entry";
}

TEST_F(BacklogTest, VoicesAreNotedForTheMessageToCome) {
    // A stale slot-B voice from an earlier use of the entry.
    g_backlog.entries[0].hasVoiceB = 1;
    g_backlog.entries[0].voiceBKind = 1;
    std::strcpy(g_backlog.entries[0].voiceBName, "old.ogg");
    // The voice is played before its message is committed, so it is written into the entry at the
    // write index, here entry 0, while neither the count nor the index moves.
    RecordBacklogVoice(0, "v001.ogg", 1, -30, 2);
    const BacklogEntry& e = At(0);
    EXPECT_EQ(e.hasVoiceA, 1);
    EXPECT_EQ(e.voiceAKind, 1);
    EXPECT_EQ(e.voiceAPan, -30);
    EXPECT_EQ(e.voiceAReverb, 2);
    EXPECT_STREQ(e.voiceAName, "v001.ogg");
    EXPECT_EQ(e.hasVoiceB, 0) << "a voice in slot A clears slot B";
    EXPECT_EQ(e.voiceBKind, 0);
    EXPECT_STREQ(e.voiceBName, "");
    // An overlong file name is cut inside its field.
    RecordBacklogVoice(0, "a_very_long_voice_file_name.ogg", 0, 0, 0);
    EXPECT_EQ(std::strlen(e.voiceAName), 19u);
    // Slot B has to be noted after slot A, since noting A clears B. The other way round nothing is
    // lost: the commit below still finds the voice in slot A.
    RecordBacklogVoice(1, "w002.ogg", 0, 40, 0);
    EXPECT_EQ(e.hasVoiceB, 1);
    EXPECT_EQ(e.voiceBKind, 0);
    EXPECT_EQ(e.voiceBPan, 40);
    EXPECT_STREQ(e.voiceBName, "w002.ogg");

    Commit("voiced");
    EXPECT_EQ(At(0).hasVoiceA, 1) << "the voices stay with the committed entry";
    // A message with no voice before it clears slot A of the next entry.
    RecordBacklogVoice(0, "stale.ogg", 0, 0, 0);
    // Only the entry still to be written is affected, here entry 1; the voices of entry 0, already
    // committed, stay.
    ClearBacklogVoiceA();
    EXPECT_EQ(At(1).hasVoiceA, 0);
    EXPECT_EQ(At(0).hasVoiceB, 1);

    // An append right after a voice takes that voice into its part.
    RecordBacklogVoice(0, "v003.ogg", 0, 10, 1);
    RecordBacklogVoice(1, "w004.ogg", 1, 20, 0);
    SetMessage("voiced, then more");
    RecordBacklog(kBacklogAppend, nullptr, 1, 0, 0);
    const AppendedPart& p = At(0).appended[0];
    EXPECT_EQ(p.hasVoice, 1);
    EXPECT_STREQ(p.name, "v003.ogg");
    EXPECT_EQ(p.pan, 10);
    EXPECT_EQ(p.reverb, 1);
    EXPECT_EQ(p.hasVoiceB, 1);
    EXPECT_STREQ(p.voiceBName, "w004.ogg");
    EXPECT_EQ(p.voiceBKind, 1);
    EXPECT_EQ(At(1).hasVoiceA, 0) << "the voice went to the part";
}

TEST_F(BacklogTest, OverlongTextsAreCutToTheirFields) {
    // A processed text of 1000 bytes and a speaker of 200, made of double-byte
    // characters with a single byte in front so that a cut at the field's end
    // would split one.
    const std::string pair = Utf8ToCp932("あ");
    // One single byte and then pairs puts each lead byte at an even index. The text field keeps
    // 243 bytes, 1 + 121 * 2, and the speaker field 59, 1 + 29 * 2, so both cuts fall between
    // characters.
    std::string text = "x";
    while (text.size() < 1000) text += pair;
    std::string speaker = "y";
    while (speaker.size() < 200) speaker += pair;
    Commit("before");
    BacklogEntry neighbour;
    // A byte copy of the entry after the one about to be written, so that a write running past the
    // end of entry 1 is seen in whatever field it lands.
    std::memcpy(&neighbour, &At(2), sizeof neighbour);
    Commit(text.substr(0, 1000), speaker.substr(0, 200));
    const BacklogEntry& e = At(1);
    EXPECT_EQ(std::strlen(e.text), 243u);
    EXPECT_EQ(std::strlen(e.speaker), 59u);
    EXPECT_EQ(std::memcmp(e.text, text.data(), 243), 0);
    EXPECT_EQ(std::memcmp(&neighbour, &At(2), sizeof neighbour), 0) << "the next entry is untouched";

    // A byte more at the front makes the 243rd byte a lead byte: 242 kept.
    Commit("zz" + text.substr(1, 998), "zz" + speaker.substr(1, 198));
    EXPECT_EQ(std::strlen(At(2).text), 242u);
    // With two single bytes in front, 28 pairs reach 58, and the 59th byte would be a lead byte
    // without its trail byte, so it is dropped as well.
    EXPECT_EQ(std::strlen(At(2).speaker), 58u);

    // Choice texts keep 60 bytes each.
    g_choiceMenu.count = 4;
    for (ChoiceEntry& c : g_choiceMenu.entries) {
        std::memset(c.text, 'c', sizeof c.text - 1);
        c.enabled = 1;
    }
    RecordBacklog(kBacklogChoice, nullptr, 0, 0, 0);
    // Four slots of 61 bytes make 244, the size of the whole text field, so the last choice ends
    // exactly at the field's end.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::strlen(At(3).text + 61 * i), 60u) << i;
}

// One text and what the counter should give for it. The lengths list may be shorter than the line
// count, since no more than four lengths are stored.
struct LinesCase {
    std::string text;
    bool noVisibleText;
    int32_t lines;
    std::vector<int32_t> lengths;
};

TEST_F(BacklogTest, CountMessageLines) {
    const std::string a = Utf8ToCp932("あ");
    const std::string so = "\x83\x5C" "n";  // a pair whose trail byte is a backslash
    // A line holds 58 bytes. A pair that would straddle the limit moves on whole, giving 57 and 2;
    // a break at the very end opens no new line; the trail byte 0x5C followed by n is not a break.
    // The count stops at 4 unless noVisibleText is set, when six short lines count as 6.
    const LinesCase cases[] = {
        {"", false, 0, {}},
        {std::string(58, 'a'), false, 1, {58}},
        {std::string(59, 'a'), false, 2, {58, 1}},
        {std::string(60, 'a'), false, 2, {58, 2}},
        {std::string(57, 'a') + a, false, 2, {57, 2}},
        {"a\\nb", false, 2, {1, 1}},
        {"a\\n", false, 1, {1}},
        {"a\\n\\nb", false, 3, {1, 0, 1}},
        {"1\\n2\\n3\\n4\\n5\\n6", false, 4, {1, 1, 1, 1}},
        {"1\\n2\\n3\\n4\\n5\\n6", true, 6, {1, 1, 1, 1}},
        {so, false, 1, {3}},
        {std::string(120, 'a') + "\\nb", false, 4, {58, 58, 4, 1}},
    };
    for (const LinesCase& c : cases) {
        g_messageRecord.noVisibleText = c.noVisibleText ? 1 : 0;
        // There is room for four lengths only, so the six-line case also requires that the fifth
        // and sixth are not stored.
        int32_t lengths[4] = {-1, -1, -1, -1};
        EXPECT_EQ(CountMessageLines(c.text, lengths), c.lines) << Cp932ToUtf8(c.text);
        for (size_t i = 0; i < c.lengths.size(); ++i) EXPECT_EQ(lengths[i], c.lengths[i]) << Cp932ToUtf8(c.text) << i;
        EXPECT_EQ(CountMessageLines(c.text, nullptr), c.lines);
    }
}

// Every field of an entry set to a value of its own.
void FillEntry(BacklogEntry& e, int32_t seed) {
    // Stepping by 7 gives neighbouring bytes different values, so swapped or shifted fields show.
    // The lines after it bring counts into range and end the strings, because reading a ring
    // corrects those fields and the round trip would then not compare equal.
    auto* words = reinterpret_cast<uint8_t*>(&e);
    for (size_t i = 0; i < sizeof e; ++i) words[i] = uint8_t(seed + i * 7);
    e.appendedCount = 2;
    e.rubyCount = 20;
    e.choiceCount = 4;
    e.isChoice = 0;
    e.voiceAName[19] = e.voiceBName[19] = 0;
    e.appended[0].name[19] = e.appended[0].voiceBName[19] = 0;
    e.appended[1].name[19] = e.appended[1].voiceBName[19] = 0;
    e.speaker[59] = 0;
    for (RubyRecord& r : e.ruby) {
        r.startByte = (seed * 13 + r.startByte) & 0x3FF;
        r.readingChars = r.readingChars & 0x1F;
        r.baseBytes = r.baseBytes & 0x3FF;
        r.reading[31] = 0;
    }
    e.text[243] = 0;
}

// Puts a little-endian word together byte by byte, so the check does not depend on the machine's
// byte order or on alignment. The caller must leave four bytes from the given place.
uint32_t WordAt(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(BacklogTest, RingAsSavesStoreIt) {
    auto ring = std::make_unique<BacklogRing>();
    ring->Reset();
    ring->screenOpen = 1;
    ring->count = 200;
    ring->writeIndex = 77;
    // The first and last entries are filled throughout to test the round trip at both ends of the
    // ring, while entry 1 gets single marks whose places in the saved bytes are checked one by
    // one.
    FillEntry(ring->entries[0], 1);
    FillEntry(ring->entries[255], 99);
    BacklogEntry& e = ring->entries[1];
    e.lineCount = 0x11;
    e.isChoice = 1;
    e.hasVoiceB = 0x22;
    e.endsPage = 0x33;
    e.appendedCount = 2;
    e.appended[1].voiceBKind = 0x44;
    e.lineAlign[0] = 0x55;
    e.colorIndex[0] = 0x66;
    e.speaker[0] = 'S';
    e.linkId[0] = 0x77;
    e.layoutWord[0] = 0x88;
    e.rubyCount = 0x09;
    e.text[0] = 'T';

    ByteWriter w;
    WriteRecord(w, *ring);
    const std::vector<uint8_t>& b = w.buffer();
    ASSERT_EQ(b.size(), SyncedSize<BacklogRing>());
    EXPECT_EQ(WordAt(b, 0), 1u);
    EXPECT_EQ(WordAt(b, 4), 200u);
    EXPECT_EQ(WordAt(b, 8), 77u);
    // Three words come before the entries and each entry takes 4752 bytes, so entry 1 starts at
    // 4764.
    const size_t at = 12 + 4752;
    EXPECT_EQ(WordAt(b, at + 0), 0x11u);
    EXPECT_EQ(WordAt(b, at + 44), 1u);
    EXPECT_EQ(WordAt(b, at + 52), 0x22u);
    EXPECT_EQ(WordAt(b, at + 88), 0x33u);
    EXPECT_EQ(WordAt(b, at + 132), 2u);
    // The appended parts start at 136 and take 72 bytes each, so the second part's field at 68 is
    // at 276, just before the line alignments at 280.
    EXPECT_EQ(WordAt(b, at + 136 + 72 + 68), 0x44u) << "the second part's slot-B kind";
    EXPECT_EQ(WordAt(b, at + 280), 0x55u);
    EXPECT_EQ(b[at + 296], 0x66);
    EXPECT_EQ(b[at + 540], 'S');
    EXPECT_EQ(b[at + 600], 0x77);
    EXPECT_EQ(WordAt(b, at + 2648), 0x88u);
    EXPECT_EQ(WordAt(b, at + 3624), 0x09u);
    EXPECT_EQ(b[at + 4508], 'T');

    auto back = std::make_unique<BacklogRing>();
    ByteReader r(b);
    ASSERT_TRUE(ReadRecord(r, *back));
    EXPECT_EQ(r.pos(), SyncedSize<BacklogRing>());
    EXPECT_EQ(std::memcmp(back.get(), ring.get(), sizeof(BacklogRing)), 0);
}

TEST_F(BacklogTest, DamagedRingsFromSaves) {
    auto ring = std::make_unique<BacklogRing>();
    ring->Reset();
    ByteWriter w;
    WriteRecord(w, *ring);
    auto patched = [&](size_t at, uint32_t v) {
        // Each call starts from a fresh copy of the good bytes, so one damaged value never carries
        // over into the next case.
        std::vector<uint8_t> b = w.buffer();
        for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
        return b;
    };
    auto target = std::make_unique<BacklogRing>();
    target->Reset();
    target->count = 5;
    // Places outside the ring make the whole read fail, the target untouched.
    for (const auto& [at, v] : std::vector<std::pair<size_t, uint32_t>>{
             {8, 300}, {8, uint32_t(-1)}, {4, 257}, {4, uint32_t(-3)}}) {
        std::vector<uint8_t> b = patched(at, v);
        ByteReader r(b);
        EXPECT_FALSE(ReadRecord(r, *target)) << at << " " << v;
        EXPECT_EQ(target->count, 5);
    }
    {
        std::vector<uint8_t> b = w.buffer();
        b.pop_back();
        ByteReader r(b);
        EXPECT_FALSE(ReadRecord(r, *target)) << "one byte short";
    }
    // Counts inside an entry are brought into range, texts end in their fields.
    const size_t at = 12 + 4752 * 3;
    std::vector<uint8_t> b = w.buffer();
    // Unlike the patches above, these gather in one buffer, all inside entry 3, and the ring must
    // still load.
    auto put = [&](size_t off, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + off + k] = uint8_t(v >> (8 * k));
    };
    put(132, 7);            // appendedCount
    put(3624, 99);          // rubyCount
    put(96, uint32_t(-2));  // choiceCount
    // The three fills cover their fields to the last byte and leave no null, so the lengths of
    // 243, 59 and 19 below come from the read ending each string itself.
    std::memset(&b[at + 4508], 'x', 244);
    std::memset(&b[at + 540], 'y', 60);
    std::memset(&b[at + 24], 'z', 20);
    ByteReader r(b);
    ASSERT_TRUE(ReadRecord(r, *target));
    const BacklogEntry& e = target->entries[3];
    EXPECT_EQ(e.appendedCount, 2);
    EXPECT_EQ(e.rubyCount, 20);
    EXPECT_EQ(e.choiceCount, 0);
    EXPECT_EQ(std::strlen(e.text), 243u);
    EXPECT_EQ(std::strlen(e.speaker), 59u);
    EXPECT_EQ(std::strlen(e.voiceAName), 19u);

    // A loaded ring with both ends set records on without leaving it.
    g_backlog.count = 256;
    g_backlog.writeIndex = 255;
    Commit("last");
    EXPECT_EQ(g_backlog.writeIndex, 0);
    SetMessage("last, appended");
    // The write index has wrapped to 0, so finding the message to append to means stepping back
    // from slot 0 to slot 255.
    RecordBacklog(kBacklogAppend, nullptr, 1, 0, 0);
    EXPECT_STREQ(At(255).text, "last, appended");
}

}  // namespace
}  // namespace hs::testing
