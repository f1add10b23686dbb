// The message window's skin with its hit mask, the choice pictures and a face
// on a started game: the input's pieces are the skin ("WinBase10.yip"), its
// masks ("WinBase10.msk"), the hit mask ("Winip10.msk"), a choice picture
// and its mask (all three "SelWnd10<k>") and a face picture and its mask,
// put in the patch picture archive. The script's skin (style 10), which
// brings its choice pictures, is loaded, and a script shows the face, a
// message and three choices to a player who moves over the window's
// buttons, clicks and picks.
#include "fuzz/started_game.h"
#include "platform/settings.h"
#include "script/script_file.h"
#include "state/message_transitions.h"
#include "text/message_window.h"

using namespace hs;

namespace {

constexpr const char* kScript = R"(
    SetVariable 1, v978, 0, 10
    LoadFace "fzf"
    ShowSpeakerMessage 1, 0, 0, 0, "guide", "The first line, typed out.\nA second one.%K"
    ShowChoices {10, "north", 1, jump done} {11, "south", 1, jump done} {12, "home", 1, jump done}
done:
    ShowMessage 2, 0, 0, "After the choice.%K"
    UnloadFace
    ShowMessage 3, 0, 0, "Without the face.%K"
)";

// Where the player points, a frame each: over the window's row of buttons
// and its text while the message shows, then down the choices.
constexpr int32_t kPoints[][2] = {{560, 582}, {600, 582}, {640, 582}, {680, 582}, {720, 582}, {760, 582},
                                  {400, 500}, {20, 440},  {400, 200}, {400, 240}, {400, 280}, {400, 320}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool written = (fuzz::StartGame(), fuzz::WriteScript("fzw", kScript), true);
    (void)written;
    fuzz::InputSplitter in(data, size);
    const fuzz::Bytes skin = in.Piece(), skinMasks = in.Piece(), hit = in.Piece(), choice = in.Piece(),
                      choiceMask = in.Piece(), face = in.Piece(), faceMask = in.Piece();
    fuzz::StartGame();
    // The player's own skin back first: the last input's may be loaded.
    LoadMessageWindowSkin(g_settings.values[kSimpleWindow]);
    fuzz::WritePatchPictures({{"WinBase10.yip", skin}, {"WinBase10.msk", skinMasks}, {"Winip10.msk", hit},
                              {"SelWnd100.yip", choice}, {"SelWnd100.msk", choiceMask},
                              {"SelWnd101.yip", choice}, {"SelWnd101.msk", choiceMask},
                              {"SelWnd102.yip", choice}, {"SelWnd102.msk", choiceMask},
                              {"fzf.yip", face}, {"fzf.msk", faceMask}});
    LoadMessageWindowSkin(10);
    if (!LoadScript("fzw")) __builtin_trap();
    RequestMessageRebuild();
    for (int f = 0; f < 28; ++f) {
        fuzz::MouseTo(kPoints[f % 12][0], kPoints[f % 12][1]);
        // A click every four frames: the text shown whole, the message let
        // go, a choice picked, the next message let go.
        fuzz::MouseButton(0, f % 4 == 2);
        fuzz::RunFrames(1, 40);
    }
    return 0;
}
