// Which save is the newest, where the quick and auto rings go next, whether
// any save exists, the autosave's waits and its no-repeat check, and what
// the save/load screen lists of a save.
#include "tests/scene_script_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "host/bytes.h"
#include "platform/yip.h"
#include "scene/transition.h"
#include "script/choice_menu.h"
#include "state/save_requests.h"
#include "script/save_rotation.h"
#include "script/slot_save.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "tests/support/stuck_pipe.h"
#include "tests/support/temp_home.h"

namespace hs::testing {
namespace {

class SaveRotationTest : public SceneScriptTest {
protected:
    void SetUp() override {
        SceneScriptTest::SetUp();
        if (HasFatalFailure()) return;
        PrepareSaveFolder();
        ASSERT_EQ(SaveFolderPath().rfind(home_.str(), 0), 0u) << "the saves must go to the test's own folder";
        for (int32_t s : {slot::kScreenImage, slot::kPageA, slot::kPageB}) ASSERT_EQ(CreateSlotSurface(s, 800, 600), 1);
    }

    // A file with only its save counter, last written at `seconds`; behind
    // a picture's header and `packed` bytes of its body when `packed` is
    // not 0 (the file then ends `cut` bytes short of its counter's end).
    void Fake(int32_t slot, int32_t autosave, uint32_t counter, int64_t seconds, uint32_t packed = 0,
              size_t cut = 0) {
        ByteWriter w;
        if (packed) {
            w.u32(kYipfTag);
            w.u16(1);
            w.u16(24);
            for (uint32_t word : {100u, 75u, 0u, 0u, 0u, packed}) w.u32(word);
            w.zeros(packed);
        }
        w.u32(counter);
        std::vector<uint8_t> bytes = w.buffer();
        if (!packed) bytes.resize(64);
        bytes.resize(bytes.size() - cut);
        const std::string path = SlotSavePath(slot, autosave);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    bool Exists(int32_t slot, int32_t autosave) { return SaveFileExists(slot, autosave); }
    // One frame's end.
    void Frame() { AutosaveIfRequested(); }

    TempHome home_;
};

TEST_F(SaveRotationTest, TheNewestIsTheLatestWrittenThenTheLargerCounter) {
    EXPECT_EQ(FindNewestSave(0, 0), -1);
    EXPECT_EQ(GetNextQuickSaveSlot(), kFirstQuickSlot);
    Fake(103, 0, 5, 1000000);
    Fake(104, 0, 0xFFFFFFF0u, 1000000);
    EXPECT_EQ(FindNewestSave(1, 0), 104) << "same second: the larger counter, compared unsigned";
    Fake(102, 0, 1, 1000001);
    EXPECT_EQ(FindNewestSave(1, 0), 102) << "a later second wins whatever the counter";
    Fake(101, 0, 9, 1000001);
    EXPECT_EQ(FindNewestSave(1, 0), 101) << "same second, larger counter in the earlier slot";
    Fake(105, 0, 9, 1000001);
    EXPECT_EQ(FindNewestSave(1, 0), 101) << "an equal counter keeps the earlier slot";
    Fake(7, 0, 0, 1000002);
    EXPECT_EQ(FindNewestSave(0, 0), 7) << "neither flag: slots 1 to 105";
    EXPECT_EQ(FindNewestSave(1, 0), 101);
    EXPECT_EQ(FindNewestSave(0, 1), -1);
    Fake(4, 1, 0, 999999);
    EXPECT_EQ(FindNewestSave(0, 1), 4);
    EXPECT_EQ(FindNewestSave(1, 1), -1);
}

// Saves with their picture in front: the counters compared are the ones
// behind each picture, however long the picture is.
TEST_F(SaveRotationTest, TheCountersOfATieAreReadBehindThePictures) {
    struct Case {
        const char* what;
        uint32_t packed1, counter1;
        uint32_t packed2, counter2;
        size_t cut2;  // the second file ends this far short
        int32_t newest;
    } cases[] = {
        {"both behind pictures", 12000, 5, 300, 7, 0, 2},
        {"the larger behind the longer picture", 30000, 9, 300, 7, 0, 1},
        {"one without a picture", 0, 5, 20000, 6, 0, 2},
        {"behind pictures of a few bytes", 4, 5, 1, 6, 0, 2},
        {"a file ending inside its counter loses", 300, 5, 300, 9, 1, 1},
        {"a file ending inside its picture loses", 300, 5, 40000, 9, 20000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fake(1, 0, c.counter1, 5000, c.packed1);
        Fake(2, 0, c.counter2, 5000, c.packed2, c.cut2);
        EXPECT_EQ(FindNewestScreenSave(), c.newest);
        uint32_t counter = 0;
        EXPECT_EQ(ReadSaveCounter(2, counter, 0), c.cut2 ? 0 : 1);
        EXPECT_EQ(counter, c.cut2 ? 0u : c.counter2);
    }
}

TEST_F(SaveRotationTest, TheRingsGoRound) {
    struct Case {
        int32_t newestQuick;  // 0: none
        int32_t nextQuick;
    };
    for (const Case c : {Case{0, 101}, Case{101, 102}, Case{104, 105}, Case{105, 101}}) {
        for (int32_t s = 101; s <= 105; ++s) std::filesystem::remove(SlotSavePath(s, 0));
        for (int32_t s = 101; c.newestQuick && s <= 105; ++s) Fake(s, 0, 0, s == c.newestQuick ? 2000 : 1000);
        EXPECT_EQ(GetNextQuickSaveSlot(), c.nextQuick) << c.newestQuick;
    }
    EXPECT_EQ(GetNextAutosave(), 1);
    Fake(5, 1, 0, 3000);
    EXPECT_EQ(GetNextAutosave(), 1);
    Fake(2, 1, 0, 4000);
    EXPECT_EQ(GetNextAutosave(), 3);
}

// A slot where something other than a save file of its own stands (a pipe,
// a link, a folder) is no save: no candidate for the newest, and passed
// over by both rings, which would otherwise send every save to it, refused.
TEST_F(SaveRotationTest, TheRingsPassOverASlotWhereSomethingElseStands) {
    namespace fs = std::filesystem;
    const std::string elsewhere = home_.str() + "/elsewhere.save";
    Fake(101, 0, 0, 1000);
    StuckPipeGuard pipe(SlotSavePath(102, 0));
    ASSERT_TRUE(pipe.made());
    EXPECT_FALSE(Exists(102, 0));
    EXPECT_EQ(GetNextQuickSaveSlot(), 103) << "past the pipe";

    // A link to a newer file is neither the newest nor a slot to save into.
    Fake(103, 0, 0, 2000);
    fs::rename(SlotSavePath(103, 0), elsewhere);
    fs::create_symlink(elsewhere, SlotSavePath(103, 0));
    EXPECT_FALSE(Exists(103, 0));
    EXPECT_EQ(FindNewestSave(1, 0), 101);
    EXPECT_EQ(FindNewestSave(0, 0), 101);
    EXPECT_EQ(GetNextQuickSaveSlot(), 104) << "past the pipe and the link";

    // Round the end of the ring.
    Fake(105, 0, 0, 3000);
    fs::remove(SlotSavePath(101, 0));
    fs::create_directory(SlotSavePath(101, 0));
    EXPECT_EQ(FindNewestSave(1, 0), 105);
    EXPECT_EQ(GetNextQuickSaveSlot(), 104) << "past the folder, the pipe and the link";

    // Nothing but such things: the first slot all the same, whose save is refused.
    for (int32_t s : {104, 105}) {
        fs::remove(SlotSavePath(s, 0));
        fs::create_directory(SlotSavePath(s, 0));
    }
    EXPECT_EQ(FindNewestSave(1, 0), -1);
    EXPECT_EQ(GetNextQuickSaveSlot(), 101);
    EXPECT_EQ(AnySaveExists(), 0) << "nothing there is a save";

    // The autosave ring the same.
    Fake(1, 1, 0, 1000);
    fs::create_symlink("/dev/null", SlotSavePath(2, 1));
    EXPECT_EQ(GetNextAutosave(), 3);
    EXPECT_EQ(AnySaveExists(), 1);
    EXPECT_FALSE(pipe.Stop()) << "a query waited on the pipe";
}

TEST_F(SaveRotationTest, AnAutosaveAloneIsASave) {
    EXPECT_EQ(AnySaveExists(), 0);
    FindSaveScreenFacts();
    EXPECT_EQ(g_saveFacts.anySaveExists, 0);
    Fake(3, 1, 0, 1000);
    EXPECT_EQ(AnySaveExists(), 1);
    FindSaveScreenFacts();
    EXPECT_EQ(g_saveFacts.anySaveExists, 1);
    EXPECT_EQ(g_saveFacts.quickSaveExists, 0);
    Fake(105, 0, 0, 1000);
    FindSaveScreenFacts();
    EXPECT_EQ(g_saveFacts.quickSaveExists, 1);
}

TEST_F(SaveRotationTest, TheAutosaveWaitsForTheTextTheChoicesAndTheTransition) {
    Start("SetVariable 1, v5, 0, 1\nYield\nSetVariable 1, v5, 0, 2\nYield\n");
    ASSERT_EQ(Run(clock_.NowMs()), 1);
    g_saveRequests.autosaveRequested = 1;

    g_messageRecord.messageActive = 1;
    Frame();
    EXPECT_FALSE(Exists(1, 1)) << "the text is still being revealed";
    g_messageRecord.revealComplete = 1;

    g_choiceMenu.open = 1;
    Frame();
    Frame();
    EXPECT_FALSE(Exists(1, 1)) << "a choice menu stands";
    g_choiceMenu.open = 0;
    Frame();
    EXPECT_FALSE(Exists(1, 1)) << "one frame more after the menu closed";

    StartTransition(25, 500);
    ASSERT_TRUE(IsTransitionActive());
    Frame();
    EXPECT_FALSE(Exists(1, 1)) << "a transition runs";
    CancelTransition();
    ASSERT_FALSE(IsTransitionActive());

    Frame();
    EXPECT_TRUE(Exists(1, 1));
    EXPECT_EQ(g_saveRequests.autosaveRequested, 0);
    EXPECT_EQ(g_saveFacts.anySaveExists, 1);
    EXPECT_EQ(g_saveFacts.quickSaveExists, 0);
}

TEST_F(SaveRotationTest, TheAutosaveDoesNotRepeatTheNewestAtTheSamePlace) {
    Start("SetVariable 1, v5, 0, 1\nYield\nSetVariable 1, v5, 0, 2\nYield\n");
    ASSERT_EQ(Run(clock_.NowMs()), 1);
    g_saveRequests.autosaveRequested = 1;
    Frame();
    ASSERT_TRUE(Exists(1, 1));
    SaveHead head;
    ASSERT_EQ(ReadAutosaveHead(1, head), 1);
    EXPECT_STREQ(head.scriptName, "T");
    EXPECT_EQ(head.scriptOffset, g_scriptState.pc);

    // The same place, the name in another case: nothing is written.
    g_scriptState.name[0] = 't';
    g_saveRequests.autosaveRequested = 1;
    Frame();
    EXPECT_FALSE(Exists(2, 1));
    EXPECT_EQ(g_saveRequests.autosaveRequested, 0);

    // Further on, the ring goes on.
    g_scriptState.name[0] = 'T';
    ASSERT_EQ(Run(clock_.NowMs()), 1);
    g_saveRequests.autosaveRequested = 1;
    Frame();
    EXPECT_TRUE(Exists(2, 1));
}

TEST_F(SaveRotationTest, TheSummaryIsTheChoicesElseTheWaitingMessage) {
    Start("Yield\n");
    MessageState& m = g_messageRecord;
    m.waitingForClick = 1;
    m.hasSpeaker = 1;
    std::strcpy(m.speaker, "Toko");
    std::strcpy(m.text, "first line\\nsecond");
    ASSERT_EQ(SaveGame(1, 0), 1);
    SaveSummary s = ReadSaveSummary(SlotSavePath(1, 0));
    EXPECT_TRUE(s.valid);
    EXPECT_FALSE(s.isChoice);
    EXPECT_TRUE(s.hasSpeaker);
    EXPECT_EQ(s.speaker, "Toko");
    EXPECT_EQ(s.text, "first line\\nsecond");

    g_choiceMenu.open = 1;
    g_choiceMenu.count = 2;
    g_choiceMenu.entries[0].enabled = 1;
    std::strcpy(g_choiceMenu.entries[0].text, "left");
    std::strcpy(g_choiceMenu.entries[1].text, "right");
    ASSERT_EQ(SaveGame(2, 0), 1);
    s = ReadSaveSummary(SlotSavePath(2, 0));
    EXPECT_TRUE(s.valid);
    EXPECT_TRUE(s.isChoice);
    EXPECT_EQ(s.choiceCount, 2);
    EXPECT_EQ(s.choiceEnabled[0], 1);
    EXPECT_EQ(s.choiceEnabled[1], 0);
    EXPECT_EQ(s.choiceText[1], "right");

    g_choiceMenu.open = 0;
    m.waitingForClick = 0;
    ASSERT_EQ(SaveGame(3, 0), 1);
    EXPECT_FALSE(ReadSaveSummary(SlotSavePath(3, 0)).valid) << "neither: the entry stays empty";
    EXPECT_FALSE(ReadSaveSummary(SlotSavePath(4, 0)).valid) << "no file";
}

}  // namespace
}  // namespace hs::testing
