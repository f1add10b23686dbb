// Writes the seeds hstool does not make:
//   seed_writer crafted-ogg OUT: the Ogg stream whose decoder cannot be set
//     up (it must fail, never seek);
//   seed_writer display-settings: the display settings a player chose, saved
//     where the game keeps them ($XDG_CONFIG_HOME);
//   seed_writer choice-records OUT: a choice menu open on three entries (a
//     variable, a jump, a script) and a backlog ring with a message and a
//     choice list, as a slot save holds them one after the other;
//   seed_writer slot-save-patches OUT: changes to a slot save for its
//     target: the picture in front, a script offset, a call depth, a balance;
//   seed_writer system-file OUT: the start of a system file with its play
//     time, a system variable and a read flag.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/paths.h"
#include "platform/display_settings.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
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
    if (argc == 3 && std::strcmp(argv[1], "choice-records") == 0) {
        hs::ChoiceMenuState menu;
        menu.open = 1;
        menu.count = 3;
        menu.enabledCount = 3;
        const char* texts[3] = {"north", "south", "home"};
        for (int i = 0; i < 3; ++i) {
            hs::ChoiceEntry& e = menu.entries[i];
            e.enabled = 1;
            e.actionType = uint8_t(i == 0 ? 3 : i == 1 ? 6 : 7);
            e.subOperation = 2;
            e.variable = 50;
            e.value = 7;
            e.jumpOffset = 12;
            e.id = uint16_t(100 + i);
            std::strcpy(e.text, texts[i]);
        }
        std::strcpy(menu.entries[2].scriptName, "title");
        auto ring = std::make_unique<hs::BacklogRing>();
        ring->Reset();
        ring->count = 2;
        ring->writeIndex = 2;
        hs::BacklogEntry& message = ring->entries[0];
        std::strcpy(message.text, "line one\\nline two");
        std::strcpy(message.speaker, "guide");
        message.hasSpeaker = 1;
        message.lineCount = 2;
        message.appendedCount = 1;
        message.rubyCount = 1;
        hs::BacklogEntry& choice = ring->entries[1];
        choice.isChoice = 1;
        choice.choiceCount = choice.lineCount = 3;
        choice.pickedChoice = 1;
        for (int i = 0; i < 3; ++i) std::strcpy(choice.text + 61 * i, texts[i]);
        hs::ByteWriter w;
        hs::WriteChoiceMenuState(menu, w);
        hs::WriteBacklogRing(*ring, w);
        // Only the part a fuzz input reaches in reasonable time: the menu, the
        // ring's head and its first entries.
        std::vector<uint8_t> seed(w.buffer().begin(),
                                  w.buffer().begin() + hs::kChoiceMenuStateSize + 12 + 3 * hs::kBacklogEntrySize);
        std::string error;
        if (hs::WriteFileAtomic(argv[2], seed, &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "slot-save-patches") == 0) {
        // Flags (1: the picture in front), then patches: 24-bit offset
        // scaled to the file, a length, the bytes.
        const std::vector<uint8_t> seed = {1, 0x00, 0x00, 0x00, 1, 0x42, 0x10, 0x00, 0x00, 2, 0x10, 0x00};
        std::string error;
        if (hs::WriteFileAtomic(argv[2], seed, &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "system-file") == 0) {
        std::vector<uint8_t> seed(4 + 4000 + 1000 * 4 + 8, 0);
        hs::StoreU32(seed.data(), 3600000);
        hs::StoreU16(seed.data() + 4 + 2 * 500, 7);
        seed[4004 + 3000 + 1] = 0x02;
        std::string error;
        if (hs::WriteFileAtomic(argv[2], seed, &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: seed_writer crafted-ogg OUT | seed_writer display-settings | "
                         "seed_writer choice-records OUT | seed_writer slot-save-patches OUT | "
                         "seed_writer system-file OUT\n");
    return 2;
}
