/*
 * Keeps one process-wide pointer to the game without owning it; asking for the game while it is
 * null aborts the program.
 */
#include "platform/shell_game.h"

#include <cstdio>
#include <cstdlib>

namespace hs {
namespace {
ShellGame* g_game = nullptr;
}  // namespace

void SetShellGame(ShellGame* game) { g_game = game; }
bool HasShellGame() { return g_game != nullptr; }

ShellGame& CurrentGame() {
    if (!g_game) {
        std::fprintf(stderr, "internal error: the shell runs without a game\n");
        std::abort();
    }
    return *g_game;
}

}  // namespace hs
