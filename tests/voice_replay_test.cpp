// Hearing a message's voices again over the real sound manager: which noted
// voices play in which slot of the bank the replay swaps to, at the volume
// and pan of now, and what mutes, parts and failures make of the result.
#include "tests/sound_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/settings.h"
#include "platform/sound_stream.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/sound_channels.h"
#include "script/voice_replay.h"
#include "state/backlog_view.h"
#include "text/backlog_lines.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

NotedVoice Voice(const std::string& name, int32_t kind = 0, int32_t pan = 0, int32_t reverb = 0) {
    return NotedVoice{1, kind, pan, reverb, name + ".ogg"};
}

class VoiceReplayTest : public SoundScriptTest {
protected:
    void TearDown() override {
        g_messageRecord.timedReveal = 0;
        g_backlog.Reset();
        g_choiceMenu.Reset();
        SoundScriptTest::TearDown();
    }
    // A message of voices A and B with two appended parts from lines 1 and 3.
    static BacklogVoices Appended() {
        BacklogVoices e;
        e.a = Voice("va_001");
        e.b = Voice("vb_001");
        e.partCount = 2;
        e.parts[0] = NotedPart{1, Voice("va_002"), NotedVoice{}};
        e.parts[1] = NotedPart{3, Voice("vf_001", 1), Voice("zz_001")};
        return e;
    }
    // No voice plays, and the replay's swap will take bank 1.
    void Silence() {
        for (int slot = kVoiceSlotFirst; slot < kVoiceSlotFirst + 8; ++slot) g_soundManager->StopSlot(slot);
        g_soundChannels.activeVoiceBank = 0;
    }
    // The levels of the eight voice slots, 0 where none plays.
    std::vector<int16_t> VoiceSlots() {
        std::vector<int16_t> levels;
        for (int slot = kVoiceSlotFirst; slot < kVoiceSlotFirst + 8; ++slot) levels.push_back(LevelIn(slot));
        return levels;
    }
};

TEST_F(VoiceReplayTest, TheNewestMessagesVoicesPlayInTheOtherBankAtTodaysVolumeAndTheirPan) {
    g_settings.values[kVolume + 1] = 700;
    g_settings.values[kVolume + 2] = 400;
    BacklogVoices e;
    e.a = Voice("va_001", 0, -600, 3);
    e.b = Voice("vb_001", 0, 250);
    ASSERT_EQ(g_soundChannels.activeVoiceBank, 0);
    EXPECT_EQ(ReplayNotedVoices(&e, -1, 0, 0), 1);
    EXPECT_EQ(g_soundChannels.activeVoiceBank, 1);
    EXPECT_EQ(VoiceSlots(), (std::vector<int16_t>{0, 0, 0, 0, 101, 201, 0, 0}));
    EXPECT_EQ(Slot(14)->volume.load(), 700);
    EXPECT_EQ(Slot(14)->pan.load(), -600);
    EXPECT_EQ(Slot(15)->volume.load(), 400);
    EXPECT_EQ(Slot(15)->pan.load(), 250);

    // Again: the voices just started fade out, the replay takes bank 0.
    g_settings.values[kDisablePan] = 1;
    EXPECT_EQ(ReplayNotedVoices(&e, -1, 0, 0), 1);
    EXPECT_EQ(Slot(14)->fade.load(), -1);
    EXPECT_EQ(Slot(15)->fade.load(), -1);
    EXPECT_EQ(LevelIn(10), 101);
    EXPECT_EQ(LevelIn(11), 201);
    EXPECT_EQ(Slot(10)->pan.load(), 0) << "no pan while panning is off";
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(VoiceReplayTest, AppendedPartsOfTheNewestMessage) {
    const BacklogVoices e = Appended();
    struct Case {
        int32_t useAppended, autoPick;
        std::vector<int16_t> heard;  // voice slots of bank 1
    } cases[] = {
        {0, 0, {101, 201, 0, 0}},  // the message's own voices
        {1, 0, {601, 901, 0, 0}},  // the newest part: its voice A by the message's kind 0, B its own
        {0, 1, {601, 901, 0, 0}},  // picked because the message has parts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.useAppended << "/" << c.autoPick);
        Silence();
        EXPECT_EQ(ReplayNotedVoices(&e, -1, c.useAppended, c.autoPick), 1);
        const std::vector<int16_t> all = VoiceSlots();
        EXPECT_EQ(std::vector<int16_t>(all.begin() + 4, all.end()), c.heard);
    }
    // Without parts the automatic pick keeps the message's voices.
    BacklogVoices plain = e;
    plain.partCount = 0;
    Silence();
    EXPECT_EQ(ReplayNotedVoices(&plain, -1, 1, 1), 1);
    EXPECT_EQ(LevelIn(14), 101);
}

TEST_F(VoiceReplayTest, ABacklogLinePlaysThePartItBelongsTo) {
    const BacklogVoices e = Appended();
    struct Case {
        int32_t line;
        int16_t a, b;  // slots 14 and 15 of bank 1
    } cases[] = {
        {0, 101, 201},  // before any part: the message's voices
        {1, 102, 0},    // the first part, which noted no voice B
        {2, 102, 0},
        {3, 601, 901},  // the second part: its voice A in the message's channel (kind 0)
        {9, 601, 901},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Silence();
        EXPECT_EQ(ReplayNotedVoices(&e, c.line, 0, 0), 1);
        EXPECT_EQ(LevelIn(14), c.a);
        EXPECT_EQ(LevelIn(15), c.b);
        EXPECT_EQ(LevelIn(16), 0) << "the part's own kind does not pick the channel";
    }
    // A part that noted no voice replays nothing.
    BacklogVoices silent = e;
    silent.parts[0].a.present = 0;
    Silence();
    EXPECT_EQ(ReplayNotedVoices(&silent, 1, 0, 0), 1);
    EXPECT_EQ(VoiceSlots(), std::vector<int16_t>(8, 0));
}

TEST_F(VoiceReplayTest, MutesDecideBeforeAnythingPlays) {
    BacklogVoices e;
    e.a = Voice("va_001");
    e.b = Voice("vb_001");
    // The backlog: a muted first voice ends the replay with 0, the second unheard.
    g_settings.values[kMute + 1] = 1;
    EXPECT_EQ(ReplayNotedVoices(&e, 0, 0, 0), 0);
    EXPECT_EQ(VoiceSlots(), std::vector<int16_t>(8, 0));
    // The newest message: the muted voice is passed over.
    EXPECT_EQ(ReplayNotedVoices(&e, -1, 0, 0), 1);
    EXPECT_EQ(VoiceSlots(), (std::vector<int16_t>{0, 201, 0, 0, 0, 0, 0, 0}));
    g_settings.values[kMute + 1] = 0;

    // A kind-1 voice follows only the kind-1 mute, whatever its group says.
    BacklogVoices kind1;
    kind1.a = Voice("va_001", 1);
    g_settings.values[kMute + kVoiceKind1Group] = 1;
    EXPECT_EQ(ReplayNotedVoices(&kind1, -1, 0, 0), 1);
    EXPECT_EQ(ReplayNotedVoices(&kind1, 0, 0, 0), 0);
    EXPECT_EQ(VoiceSlots(), (std::vector<int16_t>{0, 201, 0, 0, 0, 0, 0, 0}));
    g_settings.values[kMute + kVoiceKind1Group] = 0;
    g_settings.values[kMute + 1] = 1;
    g_settings.values[kVolume + kVoiceKind1Group] = 350;
    EXPECT_EQ(ReplayNotedVoices(&kind1, -1, 0, 0), 1);
    ASSERT_NE(Slot(16), nullptr) << "kind 1 of slot A in bank 1";
    EXPECT_EQ(Slot(16)->volume.load(), 350);

    // A muted second voice stays unheard on the backlog too.
    g_settings.values[kMute + 1] = 0;
    g_settings.values[kMute + 2] = 1;
    Silence();
    EXPECT_EQ(ReplayNotedVoices(&e, 0, 0, 0), 1);
    EXPECT_EQ(VoiceSlots(), (std::vector<int16_t>{0, 0, 0, 0, 101, 0, 0, 0}));
}

TEST_F(VoiceReplayTest, AnEmptyRingOrAVoiceThatCannotStart) {
    // Nothing noted: nothing plays, the bank still swaps.
    EXPECT_EQ(ReplayNotedVoices(nullptr, -1, 1, 1), 1);
    EXPECT_EQ(g_soundChannels.activeVoiceBank, 1);
    EXPECT_EQ(ReplayVoice(0, 1), 1) << "the backlog holds nothing yet";
    EXPECT_EQ(CanReplayVoice(), 0);

    // A missing file ends the replay with 0 and no message; voice B is not tried.
    BacklogVoices e;
    e.a = Voice("va_404");
    e.b = Voice("vb_001");
    EXPECT_EQ(ReplayNotedVoices(&e, -1, 0, 0), 0);
    EXPECT_EQ(ReplayNotedVoices(&e, 0, 0, 0), 0);
    EXPECT_EQ(VoiceSlots(), std::vector<int16_t>(8, 0));
    EXPECT_TRUE(boxes_.empty());
    e.a = Voice("va_001");
    e.b = Voice("vb_404");
    EXPECT_EQ(ReplayNotedVoices(&e, -1, 0, 0), 0);
}

TEST_F(VoiceReplayTest, WhenTheReplayButtonIsOn) {
    BacklogVoices e;
    EXPECT_EQ(CanReplayNotedVoice(e), 0) << "no voice";
    e.a = Voice("va_001");
    EXPECT_EQ(CanReplayNotedVoice(e), 1);
    g_messageRecord.timedReveal = 1;
    EXPECT_EQ(CanReplayNotedVoice(e), 0) << "the text is still revealed to the voice";
    g_messageRecord.timedReveal = 0;
    g_settings.values[kMute + 1] = 1;
    EXPECT_EQ(CanReplayNotedVoice(e), 0);
    e.a.kind = 1;
    EXPECT_EQ(CanReplayNotedVoice(e), 1) << "kind 1 goes by its own mute";
    e.b = Voice("vb_001");
    e.a.present = 0;
    EXPECT_EQ(CanReplayNotedVoice(e), 0) << "only voice A counts";
}

TEST_F(VoiceReplayTest, EntriesFromSavesOutOfRange) {
    // Part counts and kinds a damaged save may hold: the parts read stay
    // inside the entry, and any kind but 0 is a kind-1 voice.
    BacklogVoices e = Appended();
    for (int32_t count : {3, 255, -1, -70000}) {
        SCOPED_TRACE(count);
        e.partCount = count;
        EXPECT_EQ(ReplayNotedVoices(&e, -1, 1, 0), 1);
        EXPECT_EQ(ReplayNotedVoices(&e, 7, 0, 0), 1);
        EXPECT_EQ(ReplayNotedVoices(&e, -1, 0, 1), 1);
    }
    e.partCount = 0;
    e.a.kind = 7;
    g_settings.values[kVolume + kVoiceKind1Group] = 250;
    Silence();
    EXPECT_EQ(ReplayNotedVoices(&e, -1, 0, 0), 1);
    ASSERT_NE(Slot(16), nullptr);
    EXPECT_EQ(Slot(16)->volume.load(), 250);
    e.a.kind = -1;
    EXPECT_EQ(ReplayNotedVoices(&e, 0, 0, 0), 1);
    EXPECT_EQ(LevelIn(12), 101);
}

// ---- Through the ring ------------------------------------------------------

TEST_F(VoiceReplayTest, TheVoiceInstructionsNoteWhatTheReplayPlaysFromTheRing) {
    g_settings.values[kVolume + 2] = 550;
    // Voices noted for the message to come, which is then committed.
    Start("PlayVoiceA 0, -1, 0, 0, -40, 2, \"va_001\"\nPlayVoiceB 0, -1, 0, 1, 30, 0, \"vb_001\"\nYield\n");
    RunNow();
    EXPECT_EQ(CanReplayVoice(), 0) << "nothing committed yet";
    RecordBacklog(kBacklogMessage, nullptr, 0, 0, 0);
    ASSERT_EQ(g_backlog.count, 1);
    const BacklogEntry& e = g_backlog.entries[0];
    EXPECT_STREQ(e.voiceAName, "va_001.ogg");
    EXPECT_EQ(e.voiceAPan, -400);
    EXPECT_EQ(e.voiceBKind, 1);
    EXPECT_EQ(CanReplayVoice(), 1);

    Silence();
    EXPECT_EQ(ReplayVoice(0, 1), 1);
    EXPECT_EQ(LevelIn(14), 101);
    EXPECT_EQ(Slot(14)->pan.load(), -400);
    EXPECT_EQ(LevelIn(17), 201) << "slot B kind 1 in bank 1";
    EXPECT_EQ(Slot(17)->volume.load(), 1000) << "kind 1 goes by the kind-1 volume, not its group's";

    // The choice menu takes the button away.
    g_choiceMenu.open = 1;
    EXPECT_EQ(CanReplayVoice(), 0);
    g_choiceMenu.open = 0;

    // The backlog screen open with no line under its cursor plays nothing.
    g_backlog.screenOpen = 1;
    Silence();
    EXPECT_EQ(ReplayVoice(0, 0), 1);
    EXPECT_EQ(VoiceSlots(), std::vector<int16_t>(8, 0));

    // A hovered line of the screen's table plays its message's voices.
    g_backlog.entries[(g_backlog.writeIndex + 255) % 256].lineCount = 1;  // one line of text to click
    ASSERT_TRUE(BuildBacklogLinesFromRing(g_backlog, g_backlogView));
    for (size_t k = 0; k < g_backlogView.lines.size(); ++k)
        if (g_backlogView.lines[k].entry >= 0 && g_backlogView.hovered == kBacklogNone)
            g_backlogView.hovered = kBacklogFirstLine + int32_t(k) - g_backlogView.first;
    ASSERT_NE(g_backlogView.hovered, kBacklogNone);
    Silence();
    EXPECT_EQ(ReplayVoice(0, 0), 1);
    const std::vector<int16_t> levels = VoiceSlots();
    EXPECT_NE(std::find(levels.begin(), levels.end(), 101), levels.end()) << "its voice A plays";
    g_backlogView.Reset();
    g_backlog.screenOpen = 0;
}

TEST_F(VoiceReplayTest, TheLengthOfTheVoiceTheMessageWillCarry) {
    EXPECT_EQ(CurrentMessageVoicePcmBytes(), 0) << "no voice noted";
    const int64_t whole = int64_t(44100) * 100 * 2 * 2;  // the test decoder's length, stereo 16-bit
    struct Case {
        const char* script;
        int64_t bytes;
    } cases[] = {
        {"PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_001\"\nYield\n", whole},
        {"PlayVoiceA 0, -1, 0, 1, 0, 0, \"va_001\"\nPlayVoiceB 0, -1, 0, 0, 0, 0, \"vb_001\"\nYield\n", whole},
        {"PlayVoiceA 0, -1, 0, 0, 0, 0, \"vf_001\"\nYield\n", 0},  // its group is muted
        {"PlayVoiceA 0, -1, 0, 0, 0, 0, \"va_404\"\nYield\n", 0},  // nothing plays
    };
    g_settings.values[kMute + 6] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ResetInterpreter();
        boxes_.clear();
        Start(c.script);
        RunNow();
        Pump(32);
        EXPECT_EQ(CurrentMessageVoicePcmBytes(), c.bytes);
    }
}

TEST_F(VoiceReplayTest, RingEntriesAsTheReplayReadsThem) {
    BacklogEntry e;
    e.hasVoiceA = 1;
    e.voiceAKind = 1;
    e.voiceAPan = 300;
    std::memset(e.voiceAName, 'a', sizeof e.voiceAName);  // a damaged save: no end inside the field
    e.hasVoiceB = 0;
    std::strcpy(e.voiceBName, "vb_001.ogg");             // stale: no voice B noted
    e.appendedCount = 9;
    e.appended[1].lineIndex = 2;
    e.appended[1].hasVoice = 1;
    std::strcpy(e.appended[1].name, "vf_001.ogg");
    e.appended[1].hasVoiceB = 1;
    e.appended[1].voiceBKind = 0;
    std::memset(e.appended[1].voiceBName, 'b', sizeof e.appended[1].voiceBName);
    const BacklogVoices v = VoicesOf(e);
    EXPECT_EQ(v.a.name, std::string(20, 'a'));
    EXPECT_EQ(v.a.kind, 1);
    EXPECT_EQ(v.a.pan, 300);
    EXPECT_EQ(v.b.present, 0);
    EXPECT_EQ(v.partCount, 2) << "no more parts than the entry has room for";
    EXPECT_EQ(v.parts[1].lineIndex, 2);
    EXPECT_EQ(v.parts[1].a.name, "vf_001.ogg");
    EXPECT_EQ(v.parts[1].a.kind, 1) << "a part's voice A is of its message's kind";
    EXPECT_EQ(v.parts[1].b.name, std::string(20, 'b'));
    e.appendedCount = -5;
    EXPECT_EQ(VoicesOf(e).partCount, 0);
}

}  // namespace
}  // namespace hs::testing
