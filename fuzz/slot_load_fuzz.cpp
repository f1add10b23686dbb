// A whole slot save loaded into a running game from the save folder, as the
// load screen's "yes" or F9 loads it: the save of a scene in play (a
// background, a character, music, a voiced line with ruby; with flag 8 the
// choice menu that follows it open), with or without its picture in front
// (flag 1), a byte cut off (2) or added (4), changed by patches (a 24-bit
// offset scaled to the file, a length, the bytes). The game then plays on
// for a dozen frames with a player pressing Return, clicking and moving the
// pointer (the frames are most of a run's work). A file the check refuses is refused by the load too, with the
// player told and the running game exactly as it was; whatever the bytes,
// nothing crashes or hangs.
#include "fuzz/started_game.h"
#include "host/paths.h"
#include "platform/shell_state.h"
#include "script/choice_menu.h"
#include "script/save_thumbnail.h"
#include "script/script_file.h"
#include "script/slot_save.h"
#include "state/message_state.h"
#include "state/message_transitions.h"

#include <string>

using namespace hs;

namespace {

// The scene: a voiced line over a background and a character with music,
// then a choice between two ways.
const char kScene[] = R"(
    SetVariable 0, v0, 0, 0
    PlayMusic 0, 0, 7, -1, 0, "bgm01"
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    LoadPictureLayerScript 0, 60, 240, 0, 0, 0, "chara_a"
    SetReadFlagScript 1
    SetLayerMove 1, 1, 0, 600000, 0, 0, 0
    RunMoveTween 1, 0, 0, 0
    PlayVoiceA 0, -1, 0, 0, 101, 0, "va_001"
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "ここは{夜灯:よとう}の丘。%K"
    ShowChoices {10, "東へ", 1, jump east} {11, "西へ", 1, jump west}
east:
    ShowSpeakerMessage 4, 0, 0, 0, "灯子", "東へ。%K"
    GotoScript "title"
west:
    ShowSpeakerMessage 5, 0, 0, 0, "灯子", "西へ。%K"
    GotoScript "title"
)";

void Fail(const char* what) {
    std::fprintf(stderr, "slot load: %s\n", what);
    __builtin_trap();
}

// The scene's script started afresh on a started game.
void StartScene() {
    fuzz::StartGame();
    if (!LoadScript("fzload")) Fail("the scene's script does not load");
    RequestMessageRebuild();
}

// Frames until `done`, at most n; whether it came.
template <class Done>
bool RunUntil(int n, Done&& done) {
    for (int f = 0; f < n; ++f) {
        if (done()) return true;
        fuzz::RunFrames(1, 30);
    }
    return done();
}

bool LineWaits() { return g_messageState.waitingForClick && g_messageState.revealComplete; }

// The scene's saves, made once: on the voiced line, and with the choice
// menu open; each without and with its picture in front.
struct Saves {
    fuzz::Bytes line, choice, picture;
};

const Saves& TheSaves() {
    static const Saves saves = [] {
        Saves s;
        fuzz::WriteScript("fzload", kScene);
        StartScene();
        if (!RunUntil(600, LineWaits)) Fail("the line never waited");
        s.line = BuildSaveFile(kFirstQuickSlot, 0, 1);
        if (!RunUntil(600, [] {
                if (IsChoiceMenuOpen()) return true;
                fuzz::Key(kKeyReturn, true);
                fuzz::RunFrames(1, 30);
                fuzz::Key(kKeyReturn, false);
                return false;
            }))
            Fail("the choice never opened");
        s.choice = BuildSaveFile(kFirstQuickSlot, 0, 2);
        g_saveThumbnail.planes.assign(size_t(100) * 75 * 3, 0);
        for (size_t i = 0; i < g_saveThumbnail.planes.size(); ++i) g_saveThumbnail.planes[i] = uint8_t(i * 7);
        g_saveThumbnail.captured = 1;
        s.picture = EncodeSaveThumbnail(g_saveThumbnail);
        FreeSaveThumbnail();
        return s;
    }();
    return saves;
}

// The running game as a save holds it (no picture): what a refused load
// must leave as it was.
fuzz::Bytes Snapshot() { return BuildSaveFile(kFirstQuickSlot, 0, 7); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Saves& saves = TheSaves();
    fuzz::InputSplitter in(data, size);
    const uint8_t flags = in.Byte();
    fuzz::Bytes file;
    if (flags & 1) file = saves.picture;
    const fuzz::Bytes& blocks = flags & 8 ? saves.choice : saves.line;
    file.insert(file.end(), blocks.begin(), blocks.end());
    if (flags & 2) file.pop_back();
    if (flags & 4) file.push_back(in.Byte());
    fuzz::ApplyPatches(in, file);

    // The game runs: the scene started, a few frames in.
    StartScene();
    fuzz::RunFrames(2, 30);
    const std::string path = SlotSavePath(1, 0);
    if (path.empty() || !WriteFileAtomic(path, file)) Fail("the save cannot be written");
    std::string why;
    const bool taken = CheckSaveFile(file.data(), file.size(), &why);
    if (!taken && why.empty()) Fail("a refusal without its reason");
    const fuzz::Bytes before = taken ? fuzz::Bytes() : Snapshot();
    const size_t boxes = fuzz::MessageBoxes();
    const int loaded = LoadGame(1, 0);
    if (loaded && !taken) Fail("the load took a file the check refuses");
    if (!taken) {
        if (Snapshot() != before) Fail("a refused load changed the running game");
        if (fuzz::MessageBoxes() != boxes + 1) Fail("a refused load told the player nothing");
    }

    // The game plays on.
    for (int f = 0; f < 12 && !g_shell.quitRequested; ++f) {
        switch (f % 6) {
        case 1: fuzz::Key(kKeyReturn, true); break;
        case 2: fuzz::Key(kKeyReturn, false); break;
        case 3: fuzz::MouseTo(400, 200 + (f * 17) % 250); break;
        case 4: fuzz::MouseButton(0, true); break;
        case 5: fuzz::MouseButton(0, false); break;
        default: break;
        }
        fuzz::RunFrames(1, 30);
    }
    return 0;
}
