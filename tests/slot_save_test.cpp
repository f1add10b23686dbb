// Slot saves and the system file: the layout (sizes and offsets), the
// picture in front read back by the ordinary image reader, a scene saved,
// played on and loaded through real frames, the files a load refuses with
// the running game left byte for byte as it was, and saves that cannot be
// written (a full disk, a read-only folder) leaving the old file whole.
#include <fstream>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/clock.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/lzss.h"
#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/yip.h"
#include "scene/effect_anim.h"
#include "scene/fog_effect.h"
#include "scene/frame_overlays.h"
#include "scene/layers.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "scene/weather.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/frame_tick.h"
#include "script/game_state.h"
#include "script/image_map.h"
#include "script/interpreter.h"
#include "state/keyword_states.h"
#include "state/layer_animations.h"
#include "state/scene_layers.h"
#include "script/save_thumbnail.h"
#include "script/saved_blocks.h"
#include "script/script_file.h"
#include "script/save_rotation.h"
#include "script/slot_save.h"
#include "script/sound_instructions.h"
#include "script/system_file.h"
#include "resources/file_messages.h"
#include "resources/names.h"
#include "tests/support/box_words.h"
#include "tests/support/frame_harness.h"
#include "tests/support/stuck_pipe.h"
#include "text/captions.h"
#include "state/message_state.h"
#include "text/read_flags.h"

namespace hs::testing {
namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
}

// No temporary file of a refused write stays in the save folder.
int TemporaryFiles() {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(SaveFolderPath()))
        if (e.path().filename().string().find(".tmp") != std::string::npos) ++files;
    return files;
}

// The running game as a save would hold it, without a picture: compared
// before and after a load that must change nothing.
std::vector<uint8_t> GameSnapshot() {
    SaveThumbnail held = g_saveThumbnail;
    FreeSaveThumbnail();
    std::vector<uint8_t> bytes = BuildSaveFile(kFirstQuickSlot, 0, 7);
    g_saveThumbnail = held;
    return bytes;
}

// A scene to save: a background, a character gliding one pixel over ten
// minutes (the tween runs, the picture holds still), music, a voiced line
// with ruby, then two lines.
const char kScene[] = R"(
    SetVariable 0, v0, 0, 0
    PlayMusic 0, 0, 7, -1, 0, "bgm01"
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    LoadPictureLayerScript 0, 60, 240, 0, 0, 0, "chara_a"
    SetReadFlagScript 1
    SetLayerMove 1, 1, 0, 600000, 0, 0, 0
    RunMoveTween 1, 0, 0, 0
    SetVariable 1, v300, 0, 1
    PlayVoiceA 0, -1, 0, 0, 101, 0, "va_001"
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "ここは{夜灯:よとう}の丘。%K"
    SetVariable 1, v300, 0, 2
    ShowSpeakerMessage 2, 0, 0, 0, "灯子", "二つ目の言葉。%K"
    SetVariable 1, v300, 0, 3
    ShowSpeakerMessage 3, 0, 0, 0, "灯子", "三つ目の言葉。%K"
    GotoScript "title"
)";

// Two lines and a choice between two ways.
const char kChoice[] = R"(
    SetVariable 0, v0, 0, 0
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    SetReadFlagScript 1
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "どちらへ行く？%K"
    ShowChoices {10, "東へ", 1, jump east} {11, "西へ", 1, jump west}
east:
    SetVariable 1, v301, 0, 1
    ShowSpeakerMessage 4, 0, 0, 0, "灯子", "東へ。%K"
    GotoScript "title"
west:
    SetVariable 1, v301, 0, 2
    ShowSpeakerMessage 5, 0, 0, 0, "灯子", "西へ。%K"
    GotoScript "title"
)";

int16_t V(int i) { return g_scriptVariables.values[i]; }

bool LineWaits(int line) {
    return V(300) == line && g_messageState.waitingForClick && g_messageState.revealComplete;
}

// Clicks until the script has reached `line` and waits there.
bool ClickUntilLine(FrameHarness& h, int line) {
    return h.RunUntil([&] {
        if (LineWaits(line)) return true;
        if (g_messageState.waitingForClick && g_messageState.revealComplete) h.Tap(kKeyReturn);
        return false;
    });
}

// What a load puts back on purpose in the message state: skipping stops,
// the line counts as read, and the window shown again clears its text plane.
void LoadResets(std::vector<uint8_t>& snapshot) {
    uint8_t* m = snapshot.data() + BlockOffset(kBlockMessageState);
    for (size_t field : {1, 2, 3, 4, 6}) StoreU32(m + 4 * field, 0);  // skips, hidden window
    StoreU32(m + 4 * 9, 1);                                          // already read
    const bool choiceOpen = LoadU32(snapshot.data() + BlockOffset(kBlockChoiceMenu)) != 0;
    if (LoadU32(m + 4 * 5) || choiceOpen) StoreU32(m + 4 * 12, 1);   // the window shown: clear request
}

// The block offsets at which two snapshots differ (the first few).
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

// The scene above the message window: the window's own animations (the
// click-wait icon's blink, the text's fade-in) go on by the frame.
Surface Scene(const Surface& screen) {
    Surface s = screen;
    s.height = 378;
    s.pixels.resize(size_t(s.pitch) * size_t(s.height));
    return s;
}

bool SameScreen(const Surface& a, const Surface& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

class SlotSaveGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(h.started()); }
    void TearDown() override {
        // Whatever the player was told about the files, in Japanese alone.
        ExpectEveryBoxInJapanese(h.host.boxes.records);
        h.Close();
    }
    FrameHarness h{WithStart(kScene, {{"MsgSpeed", 2}})};
};

// ---- Layout ---------------------------------------------------------------------

TEST_F(SlotSaveGame, SizesAndOffsetsOfASaveWithAndWithoutItsPicture) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    std::strcpy(g_captions.chapterTitle, "chapter one");

    ASSERT_EQ(SaveGame(3, 0), 1);
    const std::vector<uint8_t> plain = ReadFile(SlotSavePath(3, 0));
    ASSERT_EQ(plain.size(), SlotBlocksSize()) << "no picture was captured";
    EXPECT_NE(LoadU32(plain.data()), kYipfTag);
    // The message text, the backlog's head, the image map and the chapter
    // title where the blocks put them.
    EXPECT_EQ(0, std::memcmp(plain.data() + BlockOffset(kBlockMessageState) + 14368, g_messageState.text, 1024));
    EXPECT_EQ(0, std::memcmp(plain.data() + BlockOffset(kBlockScriptName), "START", 6));
    EXPECT_EQ(LoadU32(plain.data() + BlockOffset(kBlockScriptOffset)), g_scriptState.pc);
    EXPECT_EQ(LoadU32(plain.data() + BlockOffset(kBlockBacklog) + 4), uint32_t(g_backlog.count));
    EXPECT_EQ(LoadU32(plain.data() + BlockOffset(kBlockBacklog) + 8), uint32_t(g_backlog.writeIndex));
    EXPECT_EQ(LoadU32(plain.data() + BlockOffset(kBlockImageMap)), 0u);
    EXPECT_EQ(0, std::memcmp(plain.data() + plain.size() - kSavedChapterTitleSize, "chapter one", 12));
    EXPECT_EQ(LoadU16(plain.data() + plain.size() - kSavedChapterTitleSize - 2000 + 2 * 300), 1u)
        << "variable 300 among the per-game variables";

    CaptureSaveThumbnail();
    ASSERT_EQ(g_saveThumbnail.captured, 1);
    ASSERT_EQ(SaveGame(4, 0), 1);
    const std::vector<uint8_t> pictured = ReadFile(SlotSavePath(4, 0));
    ASSERT_GE(pictured.size(), kThumbnailHeaderSize);
    const uint32_t packed = LoadU32(pictured.data() + 28);
    EXPECT_EQ(pictured.size(), 32 + packed + 2144343u);
    // The picture in front, read back by the ordinary reader, is the capture.
    YipLayout layout;
    ASSERT_TRUE(ParseYipLayout(pictured.data(), pictured.size(), 32 + packed, layout));
    ASSERT_EQ(layout.frameCount, 1);
    EXPECT_EQ(layout.bitDepth, 24);
    EXPECT_EQ(layout.frames[0].width, 100);
    EXPECT_EQ(layout.frames[0].height, 75);
    std::vector<uint8_t> planes;
    ASSERT_TRUE(DecodeYipBody(pictured.data(), 32 + packed, layout, 0, planes));
    EXPECT_EQ(planes, g_saveThumbnail.planes);
    FreeSaveThumbnail();
    // Both hold the same game after their front: only the counters differ.
    std::vector<uint8_t> a(plain.begin() + 4, plain.end()), b(pictured.begin() + 32 + packed + 4, pictured.end());
    EXPECT_TRUE(a == b);
}

// ---- Save, play on, load -------------------------------------------------------------

TEST_F(SlotSaveGame, AVoicedLineWithMusicAndATweenComesBackAsItWasSaved) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    // The text's fade-in and the voice are over: the screen holds still.
    h.RunFrames(200);
    ASSERT_TRUE(g_sceneTweens.move.active) << "the tween still runs at the save";
    ASSERT_EQ(g_scriptSound.music.playing, 1);
    const Surface atSave = Scene(h.Screen());
    EXPECT_TRUE(MatchesGolden(atSave, "slot_save_scene", 0));
    std::vector<uint8_t> before = GameSnapshot();
    CaptureSaveThumbnail();
    ASSERT_EQ(SaveGame(7, 0), 1);
    FreeSaveThumbnail();

    LoadResets(before);

    ASSERT_TRUE(ClickUntilLine(h, 3));
    ASSERT_EQ(LoadGame(7, 0), 1);
    EXPECT_EQ(V(300), 1);
    const std::vector<uint8_t> after = GameSnapshot();
    EXPECT_EQ(Differences(before, after), "") << "the loaded game differs at these block offsets";

    ASSERT_TRUE(IsTransitionActive());
    ASSERT_TRUE(h.RunUntil([] { return !IsTransitionActive(); }));
    h.RunFrames(200);
    EXPECT_TRUE(SameScreen(Scene(h.Screen()), atSave)) << "the scene after the load is not the one saved";
    EXPECT_TRUE(MatchesGolden(Scene(h.Screen()), "slot_save_scene", 0));
    // And the game goes on from there.
    ASSERT_TRUE(ClickUntilLine(h, 2));
}

TEST(SlotSaveChoice, AnOpenChoiceComesBackAndIsPickedAgain) {
    FrameHarness h{WithStart(kChoice, {{"MsgSpeed", 2}})};
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([&] {
        if (g_choiceMenu.open) return true;
        if (g_messageState.waitingForClick && g_messageState.revealComplete) h.Tap(kKeyReturn);
        return false;
    }));
    h.RunFrames(20);
    std::vector<uint8_t> before = GameSnapshot();
    LoadResets(before);
    ASSERT_EQ(SaveGame(8, 0), 1);
    ASSERT_TRUE(h.RunUntil([&] {
        if (V(301) != 0) return true;
        h.Tap(kKeyDown);
        h.Tap(kKeyReturn);
        return false;
    }));
    ASSERT_EQ(LoadGame(8, 0), 1);
    EXPECT_EQ(g_choiceMenu.open, 1);
    EXPECT_EQ(V(301), 0);
    EXPECT_EQ(Differences(GameSnapshot(), before), "");
    h.Close();
}

// Rain behind a window clip, fog, a wavy haze, a pulsing flash, the lamp
// picture, a crosshair, a star that plays for ever and a ticker, all saved
// at the first line; the second line stops every one of them.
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
    SetVariable 1, v300, 0, 1
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "一つ目の言葉。%K"
    SetWeather 0, 0, 0
    FreeWeatherClip
    StopFogScript
    EndScreenEffect
    EndFlash
    HideOverlayPictureScript
    HideCrosshair 0
    StopEffectAnimation 3, 0, 0
    UnloadEffectAnimation 0
    StopTickerText
    SetVariable 1, v300, 0, 2
    ShowSpeakerMessage 2, 0, 0, 0, "灯子", "二つ目の言葉。%K"
    GotoScript "title"
)";

// The effects' records as a save writes them.
template <typename Write>
std::vector<uint8_t> Record(Write write) {
    ByteWriter w;
    write(w);
    return std::move(w.buffer());
}

std::vector<uint8_t> EffectRecords() {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& r :
         {Record([](ByteWriter& w) { WriteRecord(w, g_weather); }),
          Record([](ByteWriter& w) { WriteRecord(w, g_screenEffects.effect); }),
          Record([](ByteWriter& w) { WriteRecord(w, g_screenEffects.flash); }),
          Record([](ByteWriter& w) { WriteRecord(w, g_screenEffects.overlay); }),
          Record([](ByteWriter& w) { WriteRecord(w, g_frameOverlays.crosshairs); }),
          // The playing star; the idle instances take the cycle of the
          // resource they name by default when it loads.
          Record([](ByteWriter& w) { WriteRecord(w, g_effectAnimPlayer->state.instances[3]); }),
          Record([](ByteWriter& w) { SaveFogState(w); })})
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST(SlotSaveEffects, RunningEffectsComeBackWithTheLoad) {
    FrameHarness h{WithStart(kEffects, {{"MsgSpeed", 2}})};
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    h.RunFrames(20);
    ASSERT_TRUE(IsWeatherOn());
    ASSERT_TRUE(g_weather.clipBits) << "the clip is loaded";
    ASSERT_TRUE(IsFogRunning());
    ASSERT_EQ(g_screenEffects.effect.type, 8);
    ASSERT_EQ(g_screenEffects.flash.active, 1);
    ASSERT_TRUE(IsOverlayPictureShown());
    ASSERT_EQ(g_frameOverlays.crosshairs.items[0].enabled, 1);
    ASSERT_TRUE(g_effectAnimPlayer && g_effectAnimPlayer->state.instances[3].active);
    ASSERT_EQ(g_captions.ticker.active, 1);
    const std::vector<uint8_t> before = EffectRecords();
    const std::string tickerText = g_captions.ticker.text;
    ASSERT_EQ(SaveGame(12, 0), 1);

    ASSERT_TRUE(ClickUntilLine(h, 2));
    ASSERT_FALSE(IsWeatherOn());
    ASSERT_FALSE(IsFogRunning());
    ASSERT_FALSE(IsOverlayPictureShown());
    ASSERT_EQ(g_captions.ticker.active, 0);

    ASSERT_EQ(LoadGame(12, 0), 1);
    EXPECT_EQ(V(300), 1);
    EXPECT_EQ(Differences(EffectRecords(), before), "") << "the effects' records differ at these offsets";
    EXPECT_TRUE(IsWeatherOn());
    EXPECT_TRUE(g_weather.clipBits) << "the clip was loaded again";
    EXPECT_TRUE(IsFogRunning());
    EXPECT_EQ(g_screenEffects.effect.type, 8);
    EXPECT_EQ(g_screenEffects.flashCounter.running, 1) << "the flash pulses again";
    EXPECT_TRUE(IsOverlayPictureShown());
    EXPECT_EQ(g_frameOverlays.crosshairs.items[0].x, 300);
    ASSERT_TRUE(g_effectAnimPlayer->resources[0]);
    EXPECT_EQ(g_effectAnimPlayer->resources[0]->error, 0) << "the star's pictures were loaded again";
    EXPECT_EQ(g_captions.ticker.active, 1);
    EXPECT_EQ(g_captions.ticker.text, tickerText);

    // They go on playing, and the game goes on from the first line.
    ASSERT_TRUE(h.RunUntil([] { return !IsTransitionActive(); }));
    h.RunFrames(20);
    EXPECT_TRUE(IsWeatherOn());
    EXPECT_TRUE(g_effectAnimPlayer->state.instances[3].active);
    EXPECT_EQ(g_captions.ticker.active, 1);
    ASSERT_TRUE(ClickUntilLine(h, 2));
    EXPECT_FALSE(IsWeatherOn());
    h.Close();
}

// ---- Refused files -----------------------------------------------------------------

TEST_F(SlotSaveGame, DamagedFilesAreRefusedAndTheRunningGameStaysAsItWas) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    ASSERT_EQ(SaveGame(9, 0), 1);
    const std::vector<uint8_t> good = ReadFile(SlotSavePath(9, 0));
    ASSERT_EQ(good.size(), SlotBlocksSize());
    ASSERT_TRUE(ClickUntilLine(h, 2));

    auto put32 = [](size_t at, uint32_t v) {
        return [=](std::vector<uint8_t>& f) { StoreU32(f.data() + at, v); };
    };
    const size_t music = BlockOffset(kBlockMusic);
    const size_t movieMode = BlockOffset(kBlockMovie), movieName = movieMode + 12;  // past the mode and the time
    // A name the save holds in the layer record at `at`, changed to one no file has.
    const size_t layers = BlockOffset(kBlockLayers);
    const size_t layerPair = SyncedSize<LayerRecord>() + SyncedSize<LayerAnimation>();
    auto rename = [](size_t at, std::string from, std::string to) {
        return [=](std::vector<uint8_t>& f) {
            const auto begin = f.begin() + std::ptrdiff_t(at);
            const auto end = begin + std::ptrdiff_t(SyncedSize<LayerRecord>());
            const auto found = std::search(begin, end, from.begin(), from.end());
            ASSERT_NE(found, end) << from;
            std::copy(to.begin(), to.end(), found);
        };
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
    } cases[] = {
        {"truncated", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }},
        {"one byte too many", [](std::vector<uint8_t>& f) { f.push_back(0); }},
        {"one byte short", [](std::vector<uint8_t>& f) { f.pop_back(); }},
        {"call depth 9", put32(BlockOffset(kBlockCallStack), 9)},
        {"backlog write index 300", put32(BlockOffset(kBlockBacklog) + 8, 300)},
        {"backlog count 257", put32(BlockOffset(kBlockBacklog) + 4, 257)},
        {"script offset past the body", put32(BlockOffset(kBlockScriptOffset), 0x7FFFFFF0)},
        {"unterminated 17-byte script name",
         [](std::vector<uint8_t>& f) { std::memset(f.data() + BlockOffset(kBlockScriptName), 'A', kSavedScriptNameSize); }},
        {"script name with a separator",
         [](std::vector<uint8_t>& f) { std::memcpy(f.data() + BlockOffset(kBlockScriptName), "../START\0", 9); }},
        {"movie name with ../",
         [&](std::vector<uint8_t>& f) {
             StoreU32(f.data() + movieMode, 3);
             std::memcpy(f.data() + movieName, "../x.mpg\0", 9);
         }},
        {"effect animation named ../x",
         [](std::vector<uint8_t>& f) {
             StoreU32(f.data() + BlockOffset(kBlockObjects), 1);
             std::memcpy(f.data() + BlockOffset(kBlockObjects) + 4, "../x\0", 5);
         }},
        {"music balance 11", put32(music + 8, 11)},
        {"music balance -1", put32(music + 8, uint32_t(-1))},
        {"layer scale not a number",
         [&](std::vector<uint8_t>& f) {
             // Layer 0's record: scaleX after the fields before it.
             const uint64_t nan = 0x7FF8000000000000ull;
             StoreU32(f.data() + layers + 144, uint32_t(nan));
             StoreU32(f.data() + layers + 148, uint32_t(nan >> 32));
         }},
        {"script position one past an instruction's start",
         [&](std::vector<uint8_t>& f) {
             const size_t at = BlockOffset(kBlockScriptOffset);
             StoreU32(f.data() + at, LoadU32(f.data() + at) + 1);
         }},
        {"a caller's return position inside an instruction",
         [](std::vector<uint8_t>& f) {
             StoreU32(f.data() + BlockOffset(kBlockCallStack), 1);
             StoreU32(f.data() + BlockOffset(kBlockCallStack) + 4, 1);      // read-flag script
             StoreU32(f.data() + BlockOffset(kBlockCallStack) + 8, 1);      // one byte into the first instruction
             std::memcpy(f.data() + BlockOffset(kBlockCallStack) + 12, "START\0", 6);
         }},
        {"a background that cannot be found", rename(layers, "sky", "skz")},
        {"a character that cannot be found", rename(layers + layerPair, "chara_a", "chara_z")},
        {"a movie that cannot be found",
         [&](std::vector<uint8_t>& f) {
             StoreU32(f.data() + movieMode, 3);
             std::memcpy(f.data() + movieName, "nomovie.mpg\0", 12);
         }},
        {"picture in front that is no picture",
         [](std::vector<uint8_t>& f) {
             std::vector<uint8_t> head(32, 0);
             StoreU32(head.data(), kYipfTag);
             StoreU16(head.data() + 4, 1);
             StoreU16(head.data() + 6, 8);
             f.insert(f.begin(), head.begin(), head.end());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        c.change(bad);
        WriteFile(SlotSavePath(10, 0), bad);
        const std::vector<uint8_t> before = GameSnapshot();
        const size_t boxes = h.host.boxes.records.size();
        EXPECT_EQ(LoadGame(10, 0), 0);
        EXPECT_TRUE(GameSnapshot() == before) << "the running game changed";
        EXPECT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
        EXPECT_EQ(V(300), 2);
    }
    // The game plays on from where it stood.
    const size_t boxes = h.host.boxes.records.size();
    ASSERT_TRUE(ClickUntilLine(h, 3));
    EXPECT_EQ(h.host.boxes.records.size(), boxes) << "the game stopped: " << h.host.boxes.records.back().text;
    // The good file still loads.
    EXPECT_EQ(LoadGame(9, 0), 1);
    EXPECT_EQ(V(300), 1);
}

// A movie's name as long as its field allows: 12 bytes and its end come
// back and play as saved; 13 bytes without an end are refused as damaged,
// though movies of both that name and its first 12 bytes lie beside the
// game: what the load looks for is what it would play.
TEST_F(SlotSaveGame, AMovieNameFillingItsFieldPlaysAsItWasLookedForOrIsRefused) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    ASSERT_EQ(SaveGame(9, 0), 1);
    const std::vector<uint8_t> good = ReadFile(SlotSavePath(9, 0));
    ASSERT_EQ(good.size(), SlotBlocksSize()) << "no picture in front";
    ASSERT_TRUE(ClickUntilLine(h, 2));
    const std::vector<uint8_t> movie = ReadFile(h.data.Path("demo.mpg"));
    ASSERT_FALSE(movie.empty());
    for (const char* name : {"longname.mpg", "longnames.mpg", "longnames.mp"}) WriteFile(h.data.Path(name), movie);

    const size_t movieMode = BlockOffset(kBlockMovie), movieName = movieMode + 12;  // past the mode and the time
    struct Case {
        const char* name;  // over the good file's zeros
        bool loads;
    } cases[] = {{"longnames.mpg", false}, {"longname.mpg", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(good[movieName + 12], 0);
        std::vector<uint8_t> bytes = good;
        StoreU32(bytes.data() + movieMode, kMovieBackground);
        std::memcpy(bytes.data() + movieName, c.name, std::strlen(c.name));
        WriteFile(SlotSavePath(10, 0), bytes);
        const std::vector<uint8_t> before = GameSnapshot();
        const size_t boxes = h.host.boxes.records.size();
        if (!c.loads) {
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(LoadGame(10, 0), 0);
            const std::string told = ::testing::internal::GetCapturedStderr();
            // Refused for the name's missing end, not for what lies past its field.
            EXPECT_NE(told.find("not loaded: the movie name has no end"), std::string::npos) << told;
            EXPECT_TRUE(GameSnapshot() == before) << "the running game changed";
            EXPECT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
            EXPECT_FALSE(MovieOpen(g_movie)) << g_movie.rememberedName;
            EXPECT_EQ(V(300), 2);
            continue;
        }
        ASSERT_EQ(LoadGame(10, 0), 1);
        EXPECT_EQ(h.host.boxes.records.size(), boxes);
        EXPECT_EQ(g_movie.playMode, kMovieBackground);
        EXPECT_TRUE(MovieOpen(g_movie));
        const std::string played = g_movie.rememberedName;
        EXPECT_EQ(played.substr(played.size() - std::min(played.size(), size_t(13))), std::string("\\") + c.name);
        // Saved again, the field holds what it held.
        const std::vector<uint8_t> again = GameSnapshot();
        EXPECT_EQ(0, std::memcmp(again.data() + movieName, bytes.data() + movieName, kMovieNameBytes));
    }
}

// ---- Movies named with a folder ------------------------------------------------------

// The play and the load take the same movie names. A movie in a folder of
// the game's own plays, a save made while it plays loads, and the movie
// plays on from where it stood. A name that could lead outside the game's
// folder is refused by both, though a file stands where a looser reading of
// the name would find one (none is laid outside the test's own folder).
TEST(SlotSaveMovieNames, ThePlayAndTheLoadTakeTheSameNames) {
    struct Row {
        const char* name;  // as the script names it
        bool taken;
    } rows[] = {
        {"mv\\op.mpg", true},
        {"MV/Op.mpg", true},  // any letter case, either separator
        {"..\\x.mpg", false},
        {"mv\\..\\op.mpg", false},
        {".\\op.mpg", false},
        {"\\op.mpg", false},
        {"/op.mpg", false},
        {"mv\\\\op.mpg", false},  // an empty part between the two
        {"mv\\op.mpg\\", false},
        {"C:\\op.mpg", false},
    };
    // Row r waits for v21 to reach r, plays its name as the background and
    // sets v20 to r.
    std::string script;
    for (size_t r = 1; r <= std::size(rows); ++r) {
        std::string name;
        for (const char* c = rows[r - 1].name; *c; ++c) name += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
        const std::string n = std::to_string(r);
        script += "w" + n + ":\n    If v21 < " + n + " else p" + n + "\n    Yield\n    Jump w" + n + "\np" + n +
                  ":\n    StopMovie\n    PlayMovie 2, \"" + name + "\"\n    SetVariable 1, v20, 0, " + n + "\n";
    }
    script += "idle:\n    Yield\n    Jump idle\n";
    FrameHarness h(WithStart(script));
    ASSERT_TRUE(h.started());
    const std::vector<uint8_t> movie = ReadFile(h.data.Path("demo.mpg"));
    ASSERT_FALSE(movie.empty());
    std::filesystem::create_directories(h.data.Path("mv"));
    for (const char* file : {"mv/op.mpg", "op.mpg"}) WriteFile(h.data.Path(file), movie);

    const size_t movieMode = BlockOffset(kBlockMovie), movieName = movieMode + 12;  // past the mode and the time
    for (size_t r = 1; r <= std::size(rows); ++r) {
        const Row& row = rows[r - 1];
        SCOPED_TRACE(row.name);
        const size_t boxes = h.host.boxes.records.size();
        g_scriptVariables.values[21] = int16_t(r);
        ASSERT_TRUE(h.RunUntil([&] { return V(20) == int(r); }));
        EXPECT_EQ(MovieOpen(g_movie) && g_movie.playMode == kMovieBackground, row.taken) << "the play";
        if (row.taken) {
            EXPECT_EQ(h.host.boxes.records.size(), boxes);
        } else {
            ASSERT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
            EXPECT_NE(h.host.boxes.records.back().text.find(row.name), std::string::npos)
                << h.host.boxes.records.back().text;
        }

        // A save made now. The game wrote the name of a movie it plays;
        // the name it refused is put in the field by hand.
        h.RunFrames(20);
        ASSERT_EQ(SaveGame(9, 0), 1);
        std::vector<uint8_t> bytes = ReadFile(SlotSavePath(9, 0));
        ASSERT_EQ(bytes.size(), SlotBlocksSize()) << "no picture in front";
        if (row.taken) {
            EXPECT_EQ(LoadU32(bytes.data() + movieMode), uint32_t(kMovieBackground));
            EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + movieName), row.name);
        } else {
            StoreU32(bytes.data() + movieMode, kMovieBackground);
            std::memset(bytes.data() + movieName, 0, kMovieNameBytes);
            std::memcpy(bytes.data() + movieName, row.name, std::strlen(row.name));
        }
        WriteFile(SlotSavePath(10, 0), bytes);
        h.RunFrames(20);
        ::testing::internal::CaptureStderr();
        const int loaded = LoadGame(10, 0);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, row.taken ? 1 : 0) << "the load: " << told;
        if (!row.taken) {
            EXPECT_NE(told.find("not loaded: the movie name is not a file name"), std::string::npos) << told;
            continue;
        }
        // The movie plays on from where it stood when the game was saved.
        ASSERT_TRUE(MovieOpen(g_movie));
        EXPECT_EQ(g_movie.playMode, kMovieBackground);
        const std::string played = g_movie.rememberedName;
        EXPECT_EQ(played.substr(played.size() - std::min(played.size(), std::strlen(row.name) + 1)),
                  std::string("\\") + row.name);
        const int64_t resumed = MovieClockUs(g_movie);
        EXPECT_GT(resumed, 0) << "started again from its beginning";
        h.RunFrames(10);
        EXPECT_GT(MovieClockUs(g_movie), resumed);
    }
    ExpectEveryBoxInJapanese(h.host.boxes.records);
    h.Close();
}

// ---- Saves that cannot be written -----------------------------------------------------

TEST_F(SlotSaveGame, AFullDiskLeavesTheOldSaveWholeAndTellsThePlayer) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    ASSERT_EQ(SaveGame(11, 0), 1);
    const std::vector<uint8_t> old = ReadFile(SlotSavePath(11, 0));
    ASSERT_TRUE(ClickUntilLine(h, 2));

    // A file size limit stands in for a full disk: writes past it fail.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = SlotBlocksSize() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const size_t boxes = h.host.boxes.records.size();
    const int result = SaveGame(11, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ReadFile(SlotSavePath(11, 0)) == old) << "the old save was touched";
    EXPECT_GT(h.host.boxes.records.size(), boxes);
    // No temporary file is left behind.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(SaveFolderPath()))
        if (e.path().filename().string().find(".tmp") != std::string::npos) ++files;
    EXPECT_EQ(files, 0);
}

TEST_F(SlotSaveGame, AReadOnlyFolderLeavesTheOldSaveWholeAndTellsThePlayer) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    ASSERT_EQ(SaveGame(12, 0), 1);
    const std::vector<uint8_t> old = ReadFile(SlotSavePath(12, 0));
    ASSERT_TRUE(ClickUntilLine(h, 2));
    const std::string folder = SaveFolderPath();
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const bool enforced = access(folder.c_str(), W_OK) != 0;
    const size_t boxes = h.host.boxes.records.size();
    int result = 0;
    if (enforced) {
        result = SaveGame(12, 0);
        chmod(folder.c_str(), 0755);
    } else {
        // The superuser writes into any folder: the folder stands aside and a
        // plain file takes its place, where no one can create a file.
        chmod(folder.c_str(), 0755);
        const std::string aside = folder + ".aside";
        ASSERT_EQ(rename(folder.c_str(), aside.c_str()), 0);
        { std::ofstream(folder) << "not a folder"; }
        result = SaveGame(12, 0);
        ASSERT_EQ(unlink(folder.c_str()), 0);
        ASSERT_EQ(rename(aside.c_str(), folder.c_str()), 0);
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ReadFile(SlotSavePath(12, 0)) == old);
    EXPECT_GT(h.host.boxes.records.size(), boxes);
}

// ---- The system file -------------------------------------------------------------------

TEST_F(SlotSaveGame, TheSystemFileHoldsItsFieldsAtTheirOffsets) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    g_readFlags.Reset();
    g_readFlags.rows[3][1] = 0x02;  // id 9 of row 3
    g_scriptVariables.values[1000] = 1234;
    g_scriptVariables.values[2999] = -2;
    g_keywordStates.states[256] = kKeywordRead;
    g_frameTick.PlayTimeTotal = 0x01020304;
    ASSERT_EQ(WriteSystemFile(), 1);
    const std::vector<uint8_t> f = ReadFile(SystemFilePath());
    ASSERT_EQ(f.size(), 1012261u);
    EXPECT_EQ(LoadU32(f.data()), 0x01020304u);
    EXPECT_EQ(int16_t(LoadU16(f.data() + 4)), 1234);
    EXPECT_EQ(int16_t(LoadU16(f.data() + 4 + 2 * 1999)), -2);
    EXPECT_EQ(f[4004 + 3000 + 1], 0x02);
    EXPECT_EQ(f[1012004 + 256], kKeywordRead);

    // A slot save writes it first; loading a slot does not touch it.
    g_scriptVariables.values[1500] = 77;
    ASSERT_EQ(SaveGame(13, 0), 1);
    EXPECT_EQ(LoadU16(ReadFile(SystemFilePath()).data() + 4 + 2 * 500), 77u);
    g_scriptVariables.values[1500] = 78;
    ASSERT_EQ(LoadGame(13, 0), 1);
    EXPECT_EQ(V(1500), 78) << "system-wide variables come only from the system file";

    // Read back whole.
    g_scriptVariables.values[1000] = 0;
    g_keywordStates.Reset();
    ASSERT_EQ(ReadSystemFile(), 1);
    EXPECT_EQ(V(1000), 1234);
    EXPECT_EQ(g_keywordStates.states[256], kKeywordRead);
}

// Every field written, the records cleared, read back: each field comes
// back as it was, so that a reader skipping any one of them is seen.
TEST_F(SlotSaveGame, TheSystemFileReadBackRestoresEveryFieldAfterTheRecordsWereCleared) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    // A value of each field's own, different from its neighbours'.
    const auto flag = [](size_t row, size_t i) { return uint8_t((row * 7 + i * 13 + 1) | 1); };
    g_frameTick.PlayTimeTotal = 0x0A0B0C0D;
    for (int i = kGameVariableCount; i < kScriptVariableCount; ++i) g_scriptVariables.values[i] = int16_t(i * 3 - 5000);
    for (size_t row = 0; row < std::size(g_readFlags.rows); ++row)
        for (size_t i = 0; i < sizeof g_readFlags.rows[row]; ++i) g_readFlags.rows[row][i] = flag(row, i);
    for (size_t r = 0; r < std::size(g_readFlags.readMessageCounts); ++r) {
        g_readFlags.readMessageCounts[r] = uint32_t(r * 1000 + 17);
        g_readFlags.chosenEntryCounts[r] = uint32_t(r * 2000 + 29);
    }
    for (size_t k = 0; k < std::size(g_keywordStates.states); ++k) g_keywordStates.states[k] = uint8_t(k % 3);
    ASSERT_EQ(WriteSystemFile(), 1);

    g_frameTick.PlayTimeTotal = 0;
    for (int i = kGameVariableCount; i < kScriptVariableCount; ++i) g_scriptVariables.values[i] = 0;
    g_readFlags.Reset();
    g_keywordStates.Reset();
    ASSERT_EQ(ReadSystemFile(), 1);

    EXPECT_EQ(g_frameTick.PlayTimeTotal, 0x0A0B0C0Du) << "total play time";
    int wrong = 0;
    for (int i = kGameVariableCount; i < kScriptVariableCount; ++i)
        if (V(i) != int16_t(i * 3 - 5000) && ++wrong <= 3) ADD_FAILURE() << "variable " << i;
    for (size_t row = 0; row < std::size(g_readFlags.rows); ++row)
        for (size_t i = 0; i < sizeof g_readFlags.rows[row]; ++i)
            if (g_readFlags.rows[row][i] != flag(row, i) && ++wrong <= 6) ADD_FAILURE() << "read flags " << row << ":" << i;
    for (size_t r = 0; r < std::size(g_readFlags.readMessageCounts); ++r) {
        if (g_readFlags.readMessageCounts[r] != r * 1000 + 17 && ++wrong <= 9) ADD_FAILURE() << "message count " << r;
        if (g_readFlags.chosenEntryCounts[r] != r * 2000 + 29 && ++wrong <= 12) ADD_FAILURE() << "choice count " << r;
    }
    for (size_t k = 0; k < std::size(g_keywordStates.states); ++k)
        if (g_keywordStates.states[k] != k % 3 && ++wrong <= 15) ADD_FAILURE() << "keyword " << k;
    EXPECT_EQ(wrong, 0) << "fields that did not come back";
}

// A cut system file is kept under a name of its own and a new one is written
// from what it held at once, before the game goes on (a run that ends
// abnormally from then on loses nothing of it); the player is told once
// without being made to wait, and from then on the file is read and written
// as usual: nothing of a later run is lost.
TEST_F(SlotSaveGame, ADamagedSystemFileIsKeptAsideAndANewOneIsWrittenFromItAtOnce) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    g_scriptVariables.values[1000] = 55;
    ASSERT_EQ(WriteSystemFile(), 1);
    std::vector<uint8_t> cut = ReadFile(SystemFilePath());
    cut.resize(5000);
    WriteFile(SystemFilePath(), cut);

    // Start-up reads it.
    g_scriptVariables.values[1000] = 0;
    size_t boxes = h.host.boxes.records.size();
    EXPECT_EQ(ReadSystemFile(), 0);
    EXPECT_EQ(V(1000), 55) << "what the short file holds is taken";
    ASSERT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
    EXPECT_TRUE(h.host.boxes.records.back().notice) << "the notice waits for an answer";
    EXPECT_EQ(h.host.boxes.records.back().text,
              ShownAs(FileMessageText(FileMessage::kSystemFileRenewed), "save000", "save000.damaged"))
        << Cp932ToUtf8(h.host.boxes.records.back().text);
    EXPECT_TRUE(ReadFile(SystemFilePath() + ".damaged") == cut) << "the damaged file was not kept whole";
    {
        // Written already, whole, from what the damaged file held.
        const std::vector<uint8_t> renewed = ReadFile(SystemFilePath());
        ASSERT_EQ(renewed.size(), kSystemFileSize) << "no new system file until a later write";
        EXPECT_EQ(int16_t(LoadU16(renewed.data() + 4)), 55);
        EXPECT_EQ(TemporaryFiles(), 0);
    }

    // This run's progress goes into a new file, read back by the next run.
    g_scriptVariables.values[1001] = 66;
    ASSERT_EQ(SaveGame(14, 0), 1);
    ASSERT_EQ(WriteSystemFile(), 1);
    EXPECT_EQ(ReadFile(SystemFilePath()).size(), kSystemFileSize);
    g_scriptVariables.values[1000] = g_scriptVariables.values[1001] = 0;
    EXPECT_EQ(ReadSystemFile(), 1);
    EXPECT_EQ(V(1000), 55);
    EXPECT_EQ(V(1001), 66);
    EXPECT_EQ(h.host.boxes.records.size(), boxes + 1) << "told once, not at every write or start";
    EXPECT_FALSE(std::filesystem::exists(SystemFilePath() + ".new"));

    // A second damaged file keeps the first one beside it.
    std::vector<uint8_t> second = ReadFile(SystemFilePath());
    second.push_back(0);
    WriteFile(SystemFilePath(), second);
    boxes = h.host.boxes.records.size();
    EXPECT_EQ(ReadSystemFile(), 0);
    EXPECT_EQ(h.host.boxes.records.size(), boxes + 1);
    EXPECT_TRUE(ReadFile(SystemFilePath() + ".damaged") == cut);
    EXPECT_TRUE(ReadFile(SystemFilePath() + ".damaged2") == second);
    EXPECT_EQ(ReadFile(SystemFilePath()).size(), kSystemFileSize);

    // A run that ended after the damaged file got its kept name, before the
    // new one took its place: the next start finds the same file under both
    // names, keeps it under the one it has and writes the new one.
    std::vector<uint8_t> third = ReadFile(SystemFilePath());
    third.resize(300);
    WriteFile(SystemFilePath(), third);
    ASSERT_EQ(link(SystemFilePath().c_str(), (SystemFilePath() + ".damaged3").c_str()), 0);
    boxes = h.host.boxes.records.size();
    EXPECT_EQ(ReadSystemFile(), 0);
    ASSERT_EQ(h.host.boxes.records.size(), boxes + 1);
    EXPECT_EQ(h.host.boxes.records.back().text,
              ShownAs(FileMessageText(FileMessage::kSystemFileRenewed), "save000", "save000.damaged3"))
        << Cp932ToUtf8(h.host.boxes.records.back().text);
    EXPECT_TRUE(ReadFile(SystemFilePath() + ".damaged3") == third);
    EXPECT_FALSE(std::filesystem::exists(SystemFilePath() + ".damaged4")) << "kept twice";
    EXPECT_EQ(ReadFile(SystemFilePath()).size(), kSystemFileSize);
}

// Every field of the system file given a value of its own, different from
// its neighbours'.
void FillSystemFields() {
    g_frameTick.PlayTimeTotal = 0x0A0B0C0D;
    for (int i = kGameVariableCount; i < kScriptVariableCount; ++i) g_scriptVariables.values[i] = int16_t(i * 3 - 5000);
    for (size_t row = 0; row < std::size(g_readFlags.rows); ++row)
        for (size_t i = 0; i < sizeof g_readFlags.rows[row]; ++i) g_readFlags.rows[row][i] = uint8_t((row * 7 + i * 13 + 1) | 1);
    for (size_t r = 0; r < std::size(g_readFlags.readMessageCounts); ++r) {
        g_readFlags.readMessageCounts[r] = uint32_t(r * 1000 + 17);
        g_readFlags.chosenEntryCounts[r] = uint32_t(r * 2000 + 29);
    }
    for (size_t k = 0; k < std::size(g_keywordStates.states); ++k) g_keywordStates.states[k] = uint8_t(k % 3);
}

// The system file's fields as start-up finds them before the file is read.
void ClearSystemFields() {
    g_frameTick.PlayTimeTotal = 0;
    for (int i = kGameVariableCount; i < kScriptVariableCount; ++i) g_scriptVariables.values[i] = 0;
    g_readFlags.Reset();
    g_keywordStates.Reset();
}

// The live records as the system file holds them.
std::vector<uint8_t> SystemFields() {
    std::vector<uint8_t> bytes;
    WriteSystemFileBytes(bytes);
    return bytes;
}

// A system file with bytes added to its end is put aside as it was found,
// and everything it holds is kept: its fields are read in order from its
// start, and the new file is written from them.
TEST_F(SlotSaveGame, ASystemFileLongerThanItsSizeKeepsEverythingItHolds) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    FillSystemFields();
    ASSERT_EQ(WriteSystemFile(), 1);
    const std::vector<uint8_t> good = ReadFile(SystemFilePath());
    ASSERT_EQ(good.size(), kSystemFileSize);
    for (const size_t added : {size_t(1), size_t(1) << 20}) {
        SCOPED_TRACE(std::to_string(added) + " bytes added");
        std::vector<uint8_t> longer = good;
        for (size_t i = 0; i < added; ++i) longer.push_back(uint8_t(0x5A ^ i));
        WriteFile(SystemFilePath(), longer);
        fs::remove(SystemFilePath() + ".damaged");

        ClearSystemFields();
        const size_t boxes = h.host.boxes.records.size();
        EXPECT_EQ(ReadSystemFile(), 0);
        EXPECT_TRUE(SystemFields() == good) << "play time, variables, read flags or keywords lost";
        EXPECT_EQ(g_frameTick.PlayTimeTotal, 0x0A0B0C0Du);
        EXPECT_EQ(V(2999), int16_t(2999 * 3 - 5000));
        EXPECT_EQ(g_keywordStates.states[256], 256 % 3);
        ASSERT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
        EXPECT_NE(h.host.boxes.records.back().text.find("save000.damaged"), std::string::npos)
            << h.host.boxes.records.back().text;
        EXPECT_TRUE(ReadFile(SystemFilePath() + ".damaged") == longer) << "the long file was not kept as it was";

        ASSERT_EQ(WriteSystemFile(), 1);
        const std::vector<uint8_t> written = ReadFile(SystemFilePath());
        EXPECT_EQ(written.size(), 1012261u);
        EXPECT_TRUE(written == good) << "the new file is not written from what the long one held";
    }
}

// A damaged system file that cannot be put aside (every name for it taken)
// stays the player's: what it holds is taken, the slot saves go on, and
// nothing is ever written over it.
TEST_F(SlotSaveGame, ADamagedSystemFileThatCannotBePutAsideIsNeverWrittenOver) {
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    g_scriptVariables.values[1000] = 55;
    ASSERT_EQ(WriteSystemFile(), 1);
    std::vector<uint8_t> cut = ReadFile(SystemFilePath());
    cut.resize(5000);
    WriteFile(SystemFilePath(), cut);
    for (int n = 1; n <= 99; ++n)
        WriteFile(SystemFilePath() + ".damaged" + (n == 1 ? "" : std::to_string(n)), {uint8_t(n)});

    g_scriptVariables.values[1000] = 0;
    const size_t boxes = h.host.boxes.records.size();
    EXPECT_EQ(ReadSystemFile(), 0);
    EXPECT_EQ(V(1000), 55) << "what the file holds is taken";
    ASSERT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
    EXPECT_EQ(h.host.boxes.records.back().text, ShownAs(FileMessageText(FileMessage::kSystemFileKept), "save000"))
        << Cp932ToUtf8(h.host.boxes.records.back().text);

    g_scriptVariables.values[1001] = 66;
    EXPECT_EQ(SaveGame(17, 0), 1) << "the slot is saved all the same";
    EXPECT_EQ(WriteSystemFile(), 0);
    EXPECT_TRUE(ReadFile(SystemFilePath()) == cut) << "the damaged file was written over";
    EXPECT_EQ(h.host.boxes.records.size(), boxes + 1) << "told more than once";
    EXPECT_FALSE(std::filesystem::exists(SystemFilePath() + ".damaged100"));
}

// What can stand in a file's place besides a file of its own: each is
// refused and left exactly as it is.
struct NotAFile {
    const char* name;
    std::function<void(const std::string& path, const std::string& aside)> make;
    std::filesystem::file_type type;
};

std::vector<NotAFile> ThingsInAFilesPlace() {
    namespace fs = std::filesystem;
    return {
        {"a link to a file elsewhere",
         [](const std::string& path, const std::string& aside) {
             WriteFileAtomic(aside, std::string("elsewhere"));
             fs::create_symlink(aside, path);
         },
         fs::file_type::symlink},
        {"a link to nothing",
         [](const std::string& path, const std::string& aside) { fs::create_symlink(aside, path); },
         fs::file_type::symlink},
        {"a link to a device", [](const std::string& path, const std::string&) { fs::create_symlink("/dev/null", path); },
         fs::file_type::symlink},
        {"a pipe", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
         fs::file_type::fifo},
        {"a folder", [](const std::string& path, const std::string&) { fs::create_directory(path); },
         fs::file_type::directory},
    };
}

// Each of those things standing at `path` in turn (a link's file at `aside`),
// `refuse` run over it, then what a refused write leaves: the thing as it
// stood, the link's file unwritten and no temporary file.
void OverEachThingInAFilesPlace(const std::string& path, const std::string& aside,
                                const std::function<void()>& refuse) {
    namespace fs = std::filesystem;
    for (const NotAFile& c : ThingsInAFilesPlace()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        fs::remove(aside);
        c.make(path, aside);
        const bool asideThere = fs::exists(aside);
        refuse();
        EXPECT_EQ(fs::symlink_status(path).type(), c.type) << "what stood there was replaced";
        EXPECT_EQ(fs::exists(aside), asideThere) << "the link was written through";
        if (asideThere) {
            EXPECT_EQ(ReadFile(aside).size(), 9u) << "the link's file was written into";
        }
        EXPECT_EQ(TemporaryFiles(), 0);
    }
}

TEST_F(SlotSaveGame, ASaveIsWrittenOnlyAsAFileOfItsOwnNeverThroughALinkOrOverAnythingElse) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    const std::string path = SlotSavePath(15, 0);
    const std::string aside = h.data.Path("elsewhere.bin");
    OverEachThingInAFilesPlace(path, aside, [&] {
        const size_t boxes = h.host.boxes.records.size();
        EXPECT_EQ(SaveGame(15, 0), 0);
        EXPECT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
    });
    fs::remove_all(path);
    EXPECT_EQ(SaveGame(15, 0), 1) << "a save of its own is written again";
}

// A load takes only a save file of its own: a link in the slot's place is
// not followed even to a good save, a pipe nobody writes to is not waited
// on, and neither is a folder or a device read. Each is refused with the
// player told, the running game left as it was, and the slot counts as no
// save for the rest of the game.
TEST_F(SlotSaveGame, ALoadTakesOnlyASaveFileOfItsOwnAndWaitsOnNothingElse) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    ASSERT_EQ(SaveGame(18, 0), 1);
    const std::string goodSave = h.data.Path("good.save");
    fs::copy_file(SlotSavePath(18, 0), goodSave);
    ASSERT_TRUE(ClickUntilLine(h, 2));
    const std::string path = SlotSavePath(19, 0);
    struct Case {
        const char* what;
        std::function<void()> make;  // null: a pipe
        StandingThing there;         // as the player is told
    } cases[] = {
        {"a link to a good save", [&] { fs::create_symlink(goodSave, path); }, StandingThing::kLink},
        {"a pipe nobody writes to", nullptr, StandingThing::kPipe},
        {"a link to a pipe", [&] {
             ASSERT_EQ(mkfifo(h.data.Path("a.pipe").c_str(), 0644), 0);
             fs::create_symlink(h.data.Path("a.pipe"), path);
         }, StandingThing::kLink},
        {"a folder", [&] { fs::create_directory(path); }, StandingThing::kFolder},
        {"a link to a device", [&] { fs::create_symlink("/dev/null", path); }, StandingThing::kLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path);
        fs::remove(h.data.Path("a.pipe"));
        std::unique_ptr<StuckPipeGuard> pipe;
        if (c.make) {
            c.make();
        } else {
            pipe = std::make_unique<StuckPipeGuard>(path);
            ASSERT_TRUE(pipe->made());
        }
        EXPECT_FALSE(SaveFileExists(19)) << "counted as a save";
        const std::vector<uint8_t> before = GameSnapshot();
        const size_t boxes = h.host.boxes.records.size();
        EXPECT_EQ(LoadGame(19, 0), 0);
        EXPECT_TRUE(GameSnapshot() == before) << "the running game changed";
        ASSERT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
        EXPECT_EQ(h.host.boxes.records.back().text,
                  ShownAs(FileMessageText(FileMessage::kLoadNotAFile),
                          ("save019." + std::string(SaveFileExtension)).c_str(), StandingThingName(c.there)))
            << Cp932ToUtf8(h.host.boxes.records.back().text);
        EXPECT_EQ(V(300), 2);
        if (pipe) {
            EXPECT_FALSE(pipe->Stop()) << "the load waited on the pipe";
        }
    }
    fs::remove_all(path);
    // The same save, a file of its own, loads.
    fs::copy_file(goodSave, path);
    EXPECT_EQ(LoadGame(19, 0), 1);
    EXPECT_EQ(V(300), 1);
}

// The same for the system file: found at start-up, it is left as it is and
// never written, and the player hears it once, not at every save.
TEST_F(SlotSaveGame, TheSystemFileIsNeverWrittenThroughALinkOrOverAnythingElseAndThePlayerIsToldOnce) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    const std::string path = SystemFilePath();
    const std::string aside = h.data.Path("elsewhere.bin");
    OverEachThingInAFilesPlace(path, aside, [&] {
        const size_t boxes = h.host.boxes.records.size();
        EXPECT_EQ(ReadSystemFile(), 0);
        ASSERT_EQ(h.host.boxes.records.size(), boxes + 1) << "the player was not told";
        EXPECT_TRUE(h.host.boxes.records.back().notice);
        EXPECT_EQ(SaveGame(16, 0), 1) << "the slot is saved all the same";
        EXPECT_EQ(WriteSystemFile(), 0);
        EXPECT_EQ(WriteSystemFile(), 0);
        EXPECT_EQ(h.host.boxes.records.size(), boxes + 1) << "told more than once";
    });
    // Something put there during the run is refused as well, and told.
    fs::remove_all(path);
    EXPECT_EQ(ReadSystemFile(), 0);
    fs::create_directory(path);
    size_t boxes = h.host.boxes.records.size();
    EXPECT_EQ(WriteSystemFile(), 0);
    EXPECT_EQ(WriteSystemFile(), 0);
    EXPECT_EQ(h.host.boxes.records.size(), boxes + 1);
    EXPECT_TRUE(fs::is_directory(path));
    fs::remove_all(path);
    EXPECT_EQ(ReadSystemFile(), 0);
    EXPECT_EQ(WriteSystemFile(), 1);
}

// Where the save folder is not there as a folder (a file, a link to a file
// or a pipe stands in its place), nothing stands in a file's place: a save
// and the system file's write are refused, and the player is told of the
// folder and of what stands in the folder's place. So is the system file's
// read at start, where nothing is taken for damaged. What stands there is
// left as it is, and once the folder is back both are written again.
TEST_F(SlotSaveGame, WhereTheSaveFolderIsNotAFolderThePlayerIsToldOfTheFolder) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(h.RunUntil([] { return LineWaits(1); }));
    const std::string folder = SaveFolderPath();
    const std::string aside = folder + ".aside";
    const std::string elsewhere = h.data.Path("elsewhere.bin");
    ASSERT_TRUE(WriteFileAtomic(elsewhere, std::string("elsewhere")));
    const struct {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
        StandingThing there;  // as the player is told
    } cases[] = {
        {"a file", [&] { ASSERT_TRUE(WriteFileAtomic(folder, std::string("not a folder"))); },
         fs::file_type::regular, StandingThing::kFile},
        {"a link to a file", [&] { fs::create_symlink(elsewhere, folder); }, fs::file_type::symlink,
         StandingThing::kLink},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(folder.c_str(), 0644), 0); }, fs::file_type::fifo, StandingThing::kPipe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SaveGame(15, 0), 1);
        ASSERT_EQ(ReadSystemFile(), 1);  // told nothing yet this run
        ASSERT_EQ(rename(folder.c_str(), aside.c_str()), 0);
        c.make();
        const size_t boxes = h.host.boxes.records.size();
        EXPECT_EQ(SaveGame(15, 0), 0);
        EXPECT_EQ(WriteSystemFile(), 0);
        EXPECT_EQ(ReadSystemFile(), 0);
        const auto& told = h.host.boxes.records;
        ASSERT_EQ(told.size(), boxes + 3);
        const std::string ofTheSystemFile =
            ShownAs(FileMessageText(FileMessage::kSystemFileFolderNotAFolder), kWindowTitle, StandingThingName(c.there));
        EXPECT_EQ(told[boxes].text, ofTheSystemFile) << Cp932ToUtf8(told[boxes].text);
        EXPECT_TRUE(told[boxes].notice);
        EXPECT_EQ(told[boxes + 1].text,
                  ShownAs(FileMessageText(FileMessage::kSaveFolderNotAFolder), kWindowTitle, StandingThingName(c.there)))
            << Cp932ToUtf8(told[boxes + 1].text);
        EXPECT_EQ(told[boxes + 2].text, ofTheSystemFile) << "the read: " << Cp932ToUtf8(told[boxes + 2].text);
        EXPECT_EQ(fs::symlink_status(folder).type(), c.type) << "what stood there was replaced";
        ASSERT_EQ(unlink(folder.c_str()), 0);
        ASSERT_EQ(rename(aside.c_str(), folder.c_str()), 0);
        EXPECT_EQ(ReadFile(elsewhere).size(), 9u) << "the link's file was written into";
    }
    ASSERT_EQ(ReadSystemFile(), 1) << "the system file was taken for damaged";
    EXPECT_EQ(SaveGame(15, 0), 1);
    EXPECT_EQ(TemporaryFiles(), 0);
}

}  // namespace
}  // namespace hs::testing
