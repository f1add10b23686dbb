// Every test binary's main: a recording game stands above the shell unless a
// test sets its own, so that platform code asking the game (a device restore,
// a release) has an answer.
#include "tests/support/recording_game.h"

#include <gtest/gtest.h>

namespace hs::test {
RecordingGame& DefaultTestGame() {
    static RecordingGame game;
    return game;
}

ScopedShellGame::ScopedShellGame(ShellGame& game) { SetShellGame(&game); }
ScopedShellGame::~ScopedShellGame() { SetShellGame(&DefaultTestGame()); }

}  // namespace hs::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    hs::SetShellGame(&hs::test::DefaultTestGame());
    return RUN_ALL_TESTS();
}
