// Steps of the game whose owners are not built yet. Each stands where the
// owner will be called and does what the game does without it: nothing, or
// "nothing of it runs". When an owner lands, its entries go from here and the
// callers call the owner directly; wiring_test fails while a function of the
// same name is defined anywhere else in the engine.
#pragma once

#include "platform/surface_slots.h"
#include "platform/input.h"
#include "platform/window.h"

#include <cstdint>

namespace hs::pending {

// ---- Message window, novel page, choices, captions, ticker ----
// The backlog screen, opened on a source (0 the ring).
inline void OpenBacklogScreen(int32_t /*source*/) {}
inline void MarkTextLayersForRedraw() {}
inline void ClearTypedCaptions() {}
inline bool IsWindowForcedOn() { return false; }
inline void DrawNovelText() {}
inline int32_t DrawTicker() { return 0; }
inline void DrawCaption(int, uint32_t) {}
inline void RedrawNovelPage() {}
// The backlog screen's line under the cursor: the ring entry it shows and
// the line within that entry; false when no line is there.
inline bool BacklogLineUnderCursor(int32_t* /*entry*/, int32_t* /*line*/) { return false; }

// ---- Effects: weather, fog, fairies, effect animations ----
inline int32_t UpdateWeather(int32_t) { return 0; }
inline bool IsWeatherOn() { return false; }
inline void SwitchWeatherOff() {}
inline void ShiftWeatherSpawnTimes(uint32_t) {}
inline void RebuildWeatherClipUnderZoom(const Rect&) {}
inline bool IsFogRunning() { return false; }
inline void DrawFog(int32_t) {}
inline void AdvanceFog(uint32_t) {}
inline void RequestFogRefill() {}
inline bool IsFairyEffectRunning() { return false; }
inline void DrawFairyEffect(uint32_t) {}
inline int32_t DrawEffectAnims() { return 0; }
inline void PauseEffectAnims() {}
inline void UnpauseEffectAnims() {}
inline void ShiftEffectAnimClocks(uint32_t) {}

// ---- System screens, the system menu and the confirmation dialog ----
inline bool IsSystemScreenOpen() { return false; }
inline void RedrawOpenSystemScreen() {}
inline void DrawConfigScreen(int32_t) {}
// The open screen's draw into the back page; true when the pages must flip.
inline bool DrawOpenSystemScreen(int32_t) { return false; }
inline void DrawSystemMenu(int32_t) {}
inline void DrawConfirmDialog(int32_t) {}

// --- The interpreter step -----------------------------------------------------
// The busy gates of the owners still to come, in their order.
inline bool ConfigOrSaveLoadOpen() { return false; }
inline bool ConfirmDialogOpen() { return false; }
// The confirmation dialog's selected button: 0 yes, 1 no, -1 none.
inline int32_t ConfirmDialogSelection() { return -1; }
inline bool ShortcutMenuOpen() { return false; }
inline bool BacklogNovelOpen() { return false; }
inline bool KeywordScreenOpen() { return false; }

// --- What the variables and state instructions touch --------------------------
inline bool AnySlotSaveExists() { return false; }
inline bool QuickSaveExists() { return false; }

// --- The frame tick -----------------------------------------------------------
// Until the confirmation dialog exists a close request is yes at once.
inline void RunConfirmedAction() { AnswerCloseRequestAtOnce(); }
inline bool DialogOrSystemMenuOpen() { return false; }
// A confirmed action waits to be carried out by the next tick.
inline bool ConfirmedActionPending() { return false; }

// --- Game start-up and shutdown, in their order ---------------------------------
inline void ClearSystemMenuState() {}
inline void ClearSystemFileRecords() {}
inline void ReadSystemFile() {}
inline void FindSaveScreenFacts() {}
inline void CreateEffectAnimPlayer() {}
inline void CreateTicker() {}
inline void CreateFogEffect() {}
inline void CreateFairyEffect() {}
// Loads slot save n (autosave: 1 for the autosave). 1 / 0.
inline int LoadGame(int32_t, int32_t) { return 0; }
inline void WriteSystemFile() {}
inline void FreeSaveThumbnail() {}
inline void FreeSaveBlock() {}
inline void FreeScreenBuffers() {}
inline void DestroyFairyEffect() {}
inline void DestroyFogEffect() {}
inline void DestroyTicker() {}
inline void DestroyEffectAnimPlayer() {}
inline void FreeRunningGameBuffers() {}

// --- What the shell asks of the game --------------------------------------------
inline void AutosaveIfRequested() {}
inline void EndSliderDrag() {}
inline bool ConfigScreenOnSoundPage() { return false; }

// --- The input routing ---------------------------------------------------------
// The confirmation dialog: its selection (-1 none, 0 yes, 1 no, 3 cancelled),
// set with its redraw flag; opening one (1 opened), whether it was answered
// at once (the Dialog setting 0), closing it with the selection as answer,
// the button under a point (-1 none); the load it would carry out.
inline void SetConfirmDialogSelection(int32_t) {}
inline int32_t OpenConfirmDialog(int32_t /*selection*/, int32_t /*type*/) { return 0; }
inline bool ConfirmDialogAnswered() { return false; }
inline void CloseConfirmDialog() {}
inline int32_t HitTestConfirmDialog(int32_t, int32_t) { return -1; }
inline void SetLoadPending(int32_t /*slot*/) {}
inline void ClearLoadPending() {}
// The system screens, in their fixed order: the first open one takes this
// frame's keys, hover, left or right click; true when one did.
inline bool RouteKeysToOpenScreen(uint32_t /*now*/, const ButtonState&, const ButtonState&) { return false; }
inline bool RouteHoverToOpenScreen(int32_t, int32_t, int32_t) { return false; }
inline bool RouteLeftClickToOpenScreen(int32_t, int32_t) { return false; }
inline bool RouteRightClickToOpenScreen() { return false; }
inline void ClearSystemMenuHover() {}
inline void CloseSystemMenuFlag() {}
inline void RedrawConfigAspectPage() {}
inline void OpenConfigScreen() {}
inline void OpenSaveLoadScreen(int32_t /*load*/, int32_t /*freshOpen*/) {}
inline void OpenShortcutMenu() {}
inline void OpenKeywordEntry(int32_t /*id*/, int32_t /*fromList*/) {}
inline bool IsBacklogOpen() { return false; }
// Saving and loading.
inline bool SaveLocked() { return false; }
inline int32_t GetNewestQuickSaveSlot() { return 0; }
inline int32_t GetNextQuickSaveSlot() { return 0; }
inline bool SaveFileExists(int32_t) { return false; }
inline void CaptureHeldThumbnail() {}
inline void FreeHeldThumbnail() {}
inline int32_t SaveGame(int32_t /*slot*/, int32_t /*autosave*/) { return 0; }
// Voices and the script's sound effects.
// The mode operand of the blocking movie the script started.

}  // namespace hs::pending
