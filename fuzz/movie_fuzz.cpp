// Movies on a started game: FFmpeg's demuxing and decoding of the file, the
// frames copied or scaled into the engine's surfaces, the sound into the
// mixer, and the picture view's movie with its mask. The input's pieces are
// a byte of choices (the script's movie mode 0..3, no rewind, the view's
// place), the movie,
// laid loose in the install folder, and its mask, put in the patch picture
// archive. A script plays the movie in that mode and stops it after a while;
// the frames run past its end, so that the looping modes rewind.
#include <string>

#include "fuzz/started_game.h"
#include "platform/movie.h"
#include "script/interpreter.h"
#include "script/script_file.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool written = [] {
        fuzz::StartGame();
        for (int mode = 0; mode < 4; ++mode)
            fuzz::WriteScript("fzm" + std::to_string(mode),
                              "    PlayMovie " + std::to_string(mode) +
                                  ", \"fz.mpg\"\n    SetTimer 20\n    WaitTimer 1\n    StopMovie\n");
        return true;
    }();
    (void)written;
    fuzz::InputSplitter in(data, size);
    const fuzz::Bytes choice = in.Piece(), movie = in.Piece(), mask = in.Piece();
    const uint8_t choices = choice.empty() ? 0 : choice[0];
    fuzz::StartGame();
    fuzz::WriteFile("fz.mpg", movie);
    fuzz::WritePatchPictures({{"fz.msk", mask}});
    g_scriptVariables.values[kVarMovieViewX] = int16_t(choices & 0x30) * 4 - 50;
    g_scriptVariables.values[kVarMovieViewY] = 20;
    g_scriptVariables.values[kVarMovieNoRewind] = (choices & 4) ? 1 : 0;
    if (!LoadScript("fzm" + std::to_string(choices & 3))) __builtin_trap();
    for (int f = 0; f < 30; ++f) fuzz::RunFrames(1, 100);
    return 0;
}
