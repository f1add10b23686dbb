// Game start-up and shutdown: the fixed slots, system pictures, work planes,
// cleared records and long-lived objects every frame relies on, then the
// first script or the saved game named on the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hs {

class HostWindow;

// 1 on success, 0 on failure (the program then shows text 10 and ends).
int StartGame(HostWindow* mainWindow, const char* name, int32_t isSave);
void ShutdownGame();

// The slot save a "/l" path names: the file title cut at its last dot, then
// "save<n>" (slot n) or "asave<n>" (autosave n), without regard to case.
// False when the title is neither.
bool ParseLaunchSaveName(std::string_view path, int32_t& number, int32_t& autosave);

// The steps of start-up and shutdown that belong to other parts of the game.
// Each owner sets its step once, before StartGame; an unset step counts as
// done. Start-up steps return false when they failed.
struct GameStartupSteps {
    // Surface slots 0 (unless safe mode), 1.. and 2002, the system pictures,
    // masks, planes and the window skin (start-up steps 4 to 14).
    std::function<bool()> createSlotsAndPictures;
    // Frees what createSlotsAndPictures made (a later step failed).
    std::function<void()> freeSlotsAndPictures;
    // Clears the records of the game and reads the system file (15 and 16).
    std::function<void()> clearGameRecords;
    // Save-screen facts, text colours, long-lived objects, font faces (18-21).
    std::function<void()> createObjects;
    // Loads slot save n (autosave: 1 for the autosave). 1 / 0.
    std::function<int(int32_t number, int32_t autosave)> loadGame;
    // Loads the first script by base name. 1 / 0.
    std::function<int(std::string_view name)> loadScript;
    // After the script loaded: the message window is cleared before it draws.
    std::function<void()> requestMessageClear;

    // Shutdown, in order: system file; font faces and thumbnail; the slot
    // save block; chip manager; display choices and geometry; screens'
    // buffers; mixer; the long-lived objects; every remaining plane.
    std::function<void()> writeSystemFile;
    std::function<void()> freeFontsAndThumbnail;
    std::function<void()> freeSaveBlock;
    std::function<void()> destroyChipManager;
    std::function<void()> saveDisplayChoices;
    std::function<void()> freeScreenBuffers;
    std::function<void()> closeSystemMixer;
    std::function<void()> destroyObjects;
    std::function<void()> freePlanes;
};
GameStartupSteps& GetGameStartupSteps();

}  // namespace hs
