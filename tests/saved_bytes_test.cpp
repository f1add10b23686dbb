// The bytes of saves and system files, pinned: games played to a few
// distinct states (layers and their animations, tweens, music, voices, sound
// effects, the backlog, a face, an open choice, weather, fog, screen effects,
// a flash, a ticker, an effect animation, the novel page, an image map,
// keyword states and read flags) are saved and compared byte for byte with
// files the game wrote earlier (tests/data/saves). Each kept file is loaded
// again and saved again, and must come out as it went in. A change of the
// saved layout, or of the order or width of one field, fails here.
//
// With HS_UPDATE_GOLDEN=1 the files are written anew into the source tree:
// only for a change of the demo's data, never for a change of the layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/paths.h"
#include "script/choice_menu.h"
#include "script/save_thumbnail.h"
#include "script/slot_save.h"
#include "script/system_file.h"
#include "state/choice_menu.h"
#include "state/image_map.h"
#include "state/keyword_states.h"
#include "state/layer_animations.h"
#include "state/scene_layers.h"
#include "state/screen_effect_records.h"
#include "state/script_sound.h"
#include "state/message_state.h"
#include "state/script_variables.h"
#include "tests/support/frame_harness.h"

namespace hs::testing {
namespace {

// A night scene: music, two characters, an animated lamp, a mark over a
// layer, tweens that run on, a voiced line with ruby beside a face, a looping
// sound effect, a chapter title; saved at its third line, with two in the
// backlog.
const char kNight[] = R"(
    SetVariable 0, v0, 0, 0
    PlayMusic 0, 0, 7, -1, 0, "bgm01"
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    LoadPictureLayerScript 0, 60, 240, 0, 0, 0, "chara_a"
    LoadPictureLayerScript 1, 560, 240, 0, 0, 0, "chara_b"
    LoadLayerAnimationScript 4, 340, 420, 0, "lamp"
    StartAnimationSequence 4, 0, 0
    ShowSpriteOverlay 0, 150, -20, "mark"
    SetChapterTitle "第一章　夜灯の丘"
    PlaySoundEffect 0, -1, 0, 0, 0, 6, 0, 0, 0, "se01"
    LoadFace "face_a"
    SetReadFlagScript 1
    SetLayerMove 1, 1, 0, 600000, 0, 0, 0
    RunMoveTween 1, 0, 0, 0
    SetVariable 1, v300, 0, 1
    SetVariable 1, v1200, 0, 42
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "ここは{夜灯:よとう}の丘。%K"
    SetVariable 1, v300, 0, 2
    PlayVoiceA 0, -1, 0, 0, 101, 0, "va_001"
    ShowSpeakerMessage 2, 0, 0, 0, "灯子", "　　　　　今夜は%CF00F赤い星%C0000がよく見えるね。%K"
    SetVariable 1, v300, 0, 3
    ShowSpeakerMessage 3, 0, 0, 0, "灯子", "　　　　　%TS001流れ星%TEだ。%K"
    GotoScript "title"
)";

// The effects running together, saved at the first line.
const char kEffects[] = R"(
    SetVariable 0, v0, 0, 0
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    LoadWeatherClip "rainwin"
    SetWeather 2, 3, 1
    StartFogScript 200, 210, 230, 70, 150, 6000, 400, 20000, 120, 9000
    StartScreenEffect 8, -1, 24, 12, 1, 0, 0
    StartFlash 5, 230, 1, 0xFFF0E0
    ShowOverlayPictureScript 0, 600, 210, "signal"
    ShowCrosshair 0, 300, 200
    LoadEffectAnimation 0, "spark"
    PlayEffectAnimation 0, 3, 230, 150, 0, 1
    StartTickerText 0, 96, 12, 24, 15, 3, 0, 800, "夜灯の丘より"
    SetReadFlagScript 2
    SetVariable 1, v300, 0, 1
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "一つ目の言葉。%K"
    GotoScript "title"
)";

// A choice left open, after a line.
const char kChoice[] = R"(
    SetVariable 0, v0, 0, 0
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    SetReadFlagScript 3
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "どちらへ行く？%K"
    ShowChoices {10, "東へ", 1, jump east} {11, "西へ", 1, set 1, v301, 0, 2}
east:
    SetVariable 1, v301, 0, 1
    GotoScript "title"
)";

// A novel page, its second line waiting, words linked to the dictionary.
const char kNovel[] = R"(
    SetVariable 0, v0, 0, 0
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    SetReadFlagScript 7
    SetVariable 1, v1000, 0, -2
    SetVariable 1, v2999, 0, 300
    SetNovelMode 1
    SetVariable 1, v300, 0, 1
    ShowSpeakerMessage 1, 0, 13, 15, "灯子", "丘の上の{廃駅:はいえき}には、古い無線機が残されている。%K"
    SetVariable 1, v300, 0, 2
    ShowMessage 2, 0, 15, "毎晩零時になると、%TS000HOLLOW†SIGNAL%TEの無線機に%TS003信号%TEが届く。%K"
    SetNovelMode 0
    GotoScript "title"
)";

// Three doors on a picture, the image map up and waiting for a pick.
const char kDoors[] = R"(
    SetVariable 0, v0, 0, 0
    SetReadFlagScript 5
    LoadPictureLayerScript 2, 0, 0, 0, 0, 0, "corner"
    LoadBackgroundScript 0, 0, 0, 0, "imap"
    SetVariable 1, v110, 0, 1
    SetVariable 1, v111, 0, 1
    SetVariable 1, v112, 0, 1
    ShowSpriteOverlay 2, 380, 70, "mark"
    SetVariable 1, v300, 0, 1
    ShowSpeakerMessage 1, 0, 0, 0, "案内", "扉が三つ並んでいます。"
    LoadImageMapChoice "imap"
pick:
    GetImageMapResult v120, v121
    If v120 == 1 else pick
    UnloadImageMapChoice
    GotoScript "title"
)";

struct SavedState {
    const char* name;
    const char* script;
    // The state is reached when this holds.
    bool (*reached)();
};

void PrintTo(const SavedState& s, std::ostream* os) { *os << s.name; }

int16_t V(int i) { return g_scriptVariables.values[i]; }

bool Waits() { return g_messageState.waitingForClick && g_messageState.revealComplete; }

const SavedState kStates[] = {
    {"night", kNight, [] { return V(300) == 3 && Waits(); }},
    {"effects", kEffects, [] { return V(300) == 1 && Waits(); }},
    {"choice", kChoice, [] { return g_choiceMenu.open != 0; }},
    {"novel", kNovel, [] { return V(300) == 2 && Waits(); }},
    {"doors", kDoors, [] { return V(300) == 1 && g_messageState.revealComplete && V(110) == 1 && V(120) == 0; }},
};

constexpr uint32_t kCounter = 0x00C0FFEE;

// Plays on, clicking past each line that waits, until the state is reached.
bool PlayTo(FrameHarness& h, bool (*reached)()) {
    return h.RunUntil(
        [&] {
            if (reached()) return true;
            if (Waits()) h.Tap(kKeyReturn);
            return false;
        },
        2000);
}

std::string KeptPath(const std::string& name, const char* ext) {
    return std::string(HS_SOURCE_DIR) + "/tests/data/saves/" + name + ext;
}

bool Updating() {
    const char* u = std::getenv("HS_UPDATE_GOLDEN");
    return u && std::string(u) == "1";
}

std::vector<uint8_t> ReadKept(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The first offsets at which two files differ.
std::string Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::string out;
    int n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()) && n < 12; ++i)
        if (a[i] != b[i]) {
            out += std::to_string(i) + " ";
            ++n;
            while (i + 1 < a.size() && a[i + 1] != b[i + 1]) ++i;
        }
    if (a.size() != b.size()) out += "sizes " + std::to_string(a.size()) + " " + std::to_string(b.size());
    return out;
}

// What a load puts back on purpose: in the message state, skipping stops,
// the line counts as read, and the window shown again clears its text
// plane; the layers' restarted animation sequences begin again from their
// first step half a second after the load (at `now`); the face is laid into
// the window again before it is next drawn.
void LoadResets(std::vector<uint8_t>& save, uint32_t now) {
    uint8_t* m = save.data() + kBlockMessageState;
    for (size_t field : {1, 2, 3, 4, 6}) StoreU32(m + 4 * field, 0);
    StoreU32(m + 4 * 9, 1);
    const bool choiceOpen = LoadU32(save.data() + kBlockChoiceMenu) != 0;
    if (LoadU32(m + 4 * 5) || choiceOpen) StoreU32(m + 4 * 12, 1);

    // The layers follow the tones: a layer record, then its animation, whose
    // sequence states of 40 bytes close it.
    const size_t layersAt = kBlockChoiceMenu + kChoiceMenuStateSize + kMusicRecordSize + kLayerDefaultToneSize;
    constexpr size_t kStateSize = 40;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        uint8_t* states = save.data() + layersAt + layer * (kLayerRecordSize + kLayerAnimationSize) +
                          kLayerRecordSize + kLayerAnimationSize - kAnimSequenceCount * kStateSize;
        for (int q = 0; q < kAnimSequenceCount; ++q) {
            uint8_t* st = states + q * kStateSize;
            if (!LoadU32(st + 16)) continue;  // not restarted
            StoreU32(st + 4, 0);              // the step
            StoreU32(st + 36, now + 500);     // the start
        }
    }
    const size_t faceAt = kBlockImageMap + kImageMapStateSize + kOverlayPictureSize;
    StoreU32(save.data() + faceAt + 4, 0);  // drawn
}

class SavedBytes : public ::testing::TestWithParam<SavedState> {};

// The game played to the state is saved to the bytes kept for it, and its
// system file too.
TEST_P(SavedBytes, AGameSavesToTheBytesKeptForIt) {
    const SavedState& s = GetParam();
    FrameHarness h{WithStart(s.script, {{"MsgSpeed", 2}})};
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(PlayTo(h, s.reached));
    h.RunFrames(20);
    FreeSaveThumbnail();
    const std::vector<uint8_t> save = BuildSaveFile(kFirstQuickSlot, 0, kCounter);
    std::vector<uint8_t> system;
    WriteSystemFileBytes(system);
    if (Updating()) {
        MakeDirectories(std::string(HS_SOURCE_DIR) + "/tests/data/saves");
        ASSERT_TRUE(WriteFileAtomic(KeptPath(s.name, ".sav"), save));
        ASSERT_TRUE(WriteFileAtomic(KeptPath(s.name, ".sys"), system));
    }
    ASSERT_EQ(save.size(), kSlotBlocksSize);
    const std::vector<uint8_t> keptSave = ReadKept(KeptPath(s.name, ".sav"));
    const std::vector<uint8_t> keptSystem = ReadKept(KeptPath(s.name, ".sys"));
    EXPECT_EQ(Differences(save, keptSave), "") << "the save differs from the kept one at these offsets";
    EXPECT_EQ(Differences(system, keptSystem), "") << "the system file differs from the kept one at these offsets";
    h.Close();
}

// A kept file loads into a game that stands elsewhere, and saved again
// gives the same bytes (but for what a load puts back on purpose); the
// system file read and written again gives the same bytes.
TEST_P(SavedBytes, AKeptFileLoadsAndSavesAgainToTheSameBytes) {
    const SavedState& s = GetParam();
    const std::vector<uint8_t> keptSave = ReadKept(KeptPath(s.name, ".sav"));
    const std::vector<uint8_t> keptSystem = ReadKept(KeptPath(s.name, ".sys"));
    ASSERT_EQ(keptSave.size(), kSlotBlocksSize);
    ASSERT_EQ(keptSystem.size(), kSystemFileSize);
    // The same game, just begun, takes the file.
    FrameHarness h{WithStart(s.script, {{"MsgSpeed", 2}})};
    ASSERT_TRUE(h.started());
    h.RunFrames(5);
    ASSERT_FALSE(s.reached());
    FreeSaveThumbnail();

    ASSERT_TRUE(ReadSystemFileBytes(keptSystem.data(), keptSystem.size()));
    std::vector<uint8_t> system;
    WriteSystemFileBytes(system);
    EXPECT_EQ(Differences(system, keptSystem), "") << "the system file came back changed at these offsets";

    ASSERT_TRUE(WriteFileAtomic(SlotSavePath(20, 0), keptSave));
    std::string why;
    EXPECT_TRUE(CheckSaveFile(keptSave.data(), keptSave.size(), &why)) << why;
    ASSERT_EQ(LoadGame(20, 0), 1);
    std::vector<uint8_t> expected = keptSave;
    LoadResets(expected, h.now());
    const std::vector<uint8_t> again = BuildSaveFile(kFirstQuickSlot, 0, kCounter);
    EXPECT_EQ(Differences(again, expected), "") << "the loaded game saves differently at these offsets";
    h.Close();
}

INSTANTIATE_TEST_SUITE_P(States, SavedBytes, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<SavedState>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace hs::testing
