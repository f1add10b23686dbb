// Writes the seeds hstool does not make:
//   seed_writer crafted-ogg OUT: the Ogg stream whose decoder cannot be set
//     up (it must fail, never seek);
//   seed_writer display-settings: the display settings a player chose, saved
//     where the game keeps them ($XDG_CONFIG_HOME).
#include <cstdio>
#include <cstring>
#include <string>

#include "host/paths.h"
#include "platform/display_settings.h"
#include "tests/support/crafted_ogg.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "crafted-ogg") == 0) {
        std::string error;
        if (hs::WriteFileAtomic(argv[2], hs::testing::CraftedOggWithBrokenCodebook(), &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "display-settings") == 0) {
        hs::DisplaySettings chosen;
        chosen.DisplayMode_Window = 7;
        hs::WindowSizeForStep(&chosen.Size_Window.Width, &chosen.Size_Window.Height, chosen.DisplayMode_Window);
        chosen.Size_Full = {1920, 1080};
        chosen.BackBuffer = {1024, 1024};
        chosen.KeepAspectRatio = 1;
        chosen.JoyPad = 2;
        return hs::SaveDisplaySettings(chosen) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: seed_writer crafted-ogg OUT | seed_writer display-settings\n");
    return 2;
}
