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
#include "script/saved_blocks.h"
#include "script/slot_save.h"
#include "script/system_file.h"
#include "state/backlog.h"
#include "state/captions.h"
#include "state/choice_menu.h"
#include "state/effect_anim_record.h"
#include "state/fog_state.h"
#include "state/frame_overlay_records.h"
#include "state/image_map.h"
#include "state/keyword_states.h"
#include "state/layer_animations.h"
#include "state/message_window.h"
#include "state/novel_page.h"
#include "state/save_requests.h"
#include "state/scene_layers.h"
#include "state/scene_tweens.h"
#include "state/screen_effect_records.h"
#include "state/script_sound.h"
#include "state/script_state.h"
#include "state/message_state.h"
#include "state/script_variables.h"
#include "state/sound_channels.h"
#include "state/transition_state.h"
#include "state/weather_state.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"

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
    uint8_t* m = save.data() + BlockOffset(kBlockMessageState);
    for (size_t field : {1, 2, 3, 4, 6}) StoreU32(m + 4 * field, 0);
    StoreU32(m + 4 * 9, 1);
    const bool choiceOpen = LoadU32(save.data() + BlockOffset(kBlockChoiceMenu)) != 0;
    if (LoadU32(m + 4 * 5) || choiceOpen) StoreU32(m + 4 * 12, 1);

    // Each layer: its record, then its animation, whose sequence states of
    // 40 bytes close it.
    const size_t layerPair = SyncedSize<LayerRecord>() + SyncedSize<LayerAnimation>();
    constexpr size_t kStateSize = 40;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        uint8_t* states = save.data() + BlockOffset(kBlockLayers) + (layer + 1) * layerPair -
                          kAnimSequenceCount * kStateSize;
        for (int q = 0; q < kAnimSequenceCount; ++q) {
            uint8_t* st = states + q * kStateSize;
            if (!LoadU32(st + 16)) continue;  // not restarted
            StoreU32(st + 4, 0);              // the step
            StoreU32(st + 36, now + 500);     // the start
        }
    }
    StoreU32(save.data() + BlockOffset(kBlockFacePicture) + 4, 0);  // drawn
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
    ASSERT_EQ(save.size(), SlotBlocksSize());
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
    ASSERT_EQ(keptSave.size(), SlotBlocksSize());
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

// The kept novel save, loaded, shows the page it was saved on: the named
// first message over the dimmed sky and the second one waiting, each line
// where the game drew it.
TEST(KeptSaves, TheNovelSaveLoadsToThePageItWasSavedOn) {
    const std::vector<uint8_t> keptSave = ReadKept(KeptPath("novel", ".sav"));
    ASSERT_EQ(keptSave.size(), SlotBlocksSize());
    FrameHarness h{WithStart(kNovel, {{"MsgSpeed", 2}})};
    ASSERT_TRUE(h.started());
    h.RunFrames(5);
    ASSERT_TRUE(WriteFileAtomic(SlotSavePath(20, 0), keptSave));
    ASSERT_EQ(LoadGame(20, 0), 1);
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.RunFrames(3);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "kept_novel_save_loaded"));
    h.Close();
}

INSTANTIATE_TEST_SUITE_P(States, SavedBytes, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<SavedState>& i) { return std::string(i.param.name); });

// The places and sizes are measured over the records' own fields; here they
// are held to the file the kept saves are.
TEST(SaveLayout, EveryBlockStandsWhereTheKeptFilesHaveIt) {
    const struct {
        SaveBlock block;
        size_t at;
    } blocks[] = {
        {kBlockSaveCounter, 0},          {kBlockScriptName, 4},           {kBlockScriptOffset, 21},
        {kBlockCallStack, 25},           {kBlockWindowNovelMode, 253},    {kBlockMessageState, 257},
        {kBlockChoiceMenu, 15649},       {kBlockMusic, 20917},            {kBlockLayerTones, 21189},
        {kBlockLayers, 21213},           {kBlockPictureView, 911389},     {kBlockSoundEffects, 911561},
        {kBlockRuleImage, 911821},       {kBlockWeather, 911849},         {kBlockTransitionLayers, 921161},
        {kBlockBacklog, 921189},         {kBlockImageMap, 2137713},       {kBlockOverlayPicture, 2139189},
        {kBlockFacePicture, 2139265},    {kBlockScreenEffect, 2139297},   {kBlockFlash, 2140357},
        {kBlockNovelPage, 2140413},      {kBlockMovie, 2140445},          {kBlockFramePicture, 2140470},
        {kBlockPlayTime, 2140506},       {kBlockCrosshairs, 2140510},     {kBlockTweens, 2140606},
        {kBlockSpriteOverlays, 2140654}, {kBlockObjects, 2140918},        {kBlockSaveLock, 2142261},
        {kBlockVariables, 2142265},      {kBlockChapterTitle, 2144265},
    };
    static_assert(std::size(blocks) == kSaveBlockCount);
    for (const auto& b : blocks) EXPECT_EQ(BlockOffset(b.block), b.at) << "block " << int(b.block);
    EXPECT_EQ(SlotBlocksSize(), 2144343u);
    for (const SavedState& s : kStates)
        EXPECT_EQ(ReadKept(KeptPath(s.name, ".sav")).size(), SlotBlocksSize()) << s.name;
}

TEST(SaveLayout, EveryRecordHasItsSizeInTheFile) {
    const struct {
        const char* name;
        size_t measured;
        size_t bytes;
    } records[] = {
        {"call stack", SyncedSize<CallStack>(), 228},
        {"message", SyncedSize<MessageState>(), 15392},
        {"ruby", SyncedSize<RubyRecord>(), 44},
        {"choice menu", SyncedSize<ChoiceMenuState>(), 5268},
        {"music", SyncedSize<MusicRecord>(), 272},
        {"layer tones", SyncedSize<LayerDefaultTone>(), 24},
        {"layer", SyncedSize<LayerRecord>(), 336},
        {"layer animation", SyncedSize<LayerAnimation>(), 126832},
        {"picture view", SyncedSize<PictureView>(), 172},
        {"sound effect", SyncedSize<SoundEffectChannel>(), 52},
        {"voice", SyncedSize<VoiceRecord>(), 36},
        {"rule image", SyncedSize<RuleImage>(), 28},
        {"weather", SyncedSize<WeatherState>(), 9312},
        {"transition layers", SyncedSize<TransitionLiveLayers>(), 28},
        {"backlog", SyncedSize<BacklogRing>(), 1216524},
        {"backlog entry", SyncedSize<BacklogEntry>(), 4752},
        {"image map", SyncedSize<ImageMapState>(), 1476},
        {"overlay picture", SyncedSize<OverlayPicture>(), 76},
        {"face", SyncedSize<FacePicture>(), 32},
        {"screen effect", SyncedSize<ScreenEffectState>(), 1060},
        {"zoom anchors", SyncedSize<LayerZoomAnchors>(), 28},
        {"flash", SyncedSize<ScreenFlash>(), 28},
        {"novel page", SyncedSize<NovelPage>(), 32},
        {"frame picture", SyncedSize<FramePicture>(), 36},
        {"crosshairs", SyncedSize<Crosshairs>(), 96},
        {"tween", SyncedSize<LayerTween>(), 24},
        {"sprite overlay", SyncedSize<SpriteOverlay>(), 44},
        {"effect animations", SyncedSize<EffectAnimBlock>(), 1011},
        {"effect resource", SyncedSize<EffectAnimResourceEntry>(), 17},
        {"effect instance", SyncedSize<EffectAnimInstance>(), 60},
        {"ticker", SyncedSize<Ticker>(), 296},
        {"fog", SyncedSize<FogSettings>(), 36},
        {"save lock", SyncedSize<SaveRequests>(), 4},
    };
    for (const auto& r : records) EXPECT_EQ(r.measured, r.bytes) << r.name;
    // These lie in memory as the file has them (tests reach their fields by
    // offsetof).
    EXPECT_EQ(sizeof(MessageState), SyncedSize<MessageState>());
    EXPECT_EQ(sizeof(RubyRecord), SyncedSize<RubyRecord>());
    EXPECT_EQ(sizeof(ChoiceMenuState), SyncedSize<ChoiceMenuState>());
    EXPECT_EQ(sizeof(BacklogEntry), SyncedSize<BacklogEntry>());
    EXPECT_EQ(sizeof(MusicRecord), SyncedSize<MusicRecord>());
    EXPECT_EQ(sizeof(VoiceRecord), SyncedSize<VoiceRecord>());
    EXPECT_EQ(sizeof(SoundEffectChannel), SyncedSize<SoundEffectChannel>());
}

}  // namespace
}  // namespace hs::testing
