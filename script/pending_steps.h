// Steps of the frame whose owners are not built yet: each does nothing (or
// answers "nothing runs") until its owner replaces the call.
#pragma once

#include <cstdint>

#include "platform/surface_slots.h"

namespace hs::pending {

// ---- Message window, novel page, choices, captions, ticker ----
inline void HideMessageWindow() {}
inline void RequestMessageClear() {}
inline void MarkFaceForRedraw() {}
inline void RedrawMessageText(int32_t) {}
inline void MarkTextLayersForRedraw() {}
inline void ClearTypedCaptions() {}
inline bool IsMessageShown() { return false; }
inline bool IsMessageActive() { return false; }
inline bool IsSkipOrReadSkip() { return false; }
inline void ResetWindowShownFlags() {}
inline bool IsNovelMode() { return false; }
inline bool IsWindowForcedOn() { return false; }
inline bool IsWindowAnimating() { return false; }
inline void DrawChoiceWindow(int32_t, int32_t, int32_t) {}
inline bool IsChoiceDrawPending() { return false; }
inline bool IsChoiceMenuOpen() { return false; }
inline void DrawNovelText() {}
inline void DrawMessageWindow() {}
inline void DrawFaceImage() {}
inline void DrawClickWaitIcon() {}
inline void DrawSkipAutoIndicators(uint32_t, int32_t) {}
inline int32_t DrawTicker() { return 0; }
inline void DrawCaption(int, uint32_t) {}
inline bool BacklogHasEntries() { return false; }
inline bool IsSoundEffectChannelBusy() { return false; }
inline void ApplyVoicePan() {}

// ---- Transitions and the 3D chip layer ----
inline bool IsTransitionActive() { return false; }
inline void StartTransition(int32_t, uint32_t, uint32_t, uint32_t) {}
inline void RunTransition() {}
inline void CancelTransition() {}
inline void ShiftTransitionStart(uint32_t) {}
inline void ClearTransitionLiveLayer(int) {}
inline bool Is3DModeOn() { return false; }
inline void Draw3DFrame(uint32_t) {}

// ---- Effects: weather, fog, fairies, effect animations, screen effects, overlays ----
inline int32_t UpdateWeather(int32_t) { return 0; }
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
inline int32_t DrawCrosshair(int) { return 0; }
inline bool IsScreenEffectRunning() { return false; }
inline void UpdateScreenEffect(int32_t) {}
inline int32_t DrawFrameOverlay(uint32_t) { return 0; }
inline void StartFrameOverlayFade(uint32_t) {}
inline bool IsOverlayPictureShown() { return false; }
inline void DrawOverlayPicture(uint32_t) {}
inline void ShiftOverlayPictureTimer(uint32_t) {}

// ---- Movies ----
inline int32_t MoviePlayMode() { return 0; }
inline int32_t UpdateMovie(int32_t, const Rect&, int32_t) { return 0; }
inline void StopMovie() {}
inline void PauseMovieForClock() {}
inline void ResumeMovieForClock() {}

// ---- System screens, the system menu and the confirmation dialog ----
inline bool IsSystemScreenOpen() { return false; }
inline void RedrawOpenSystemScreen() {}
inline void DrawConfigScreen(int32_t) {}
// The open screen's draw into the back page; true when the pages must flip.
inline bool DrawOpenSystemScreen(int32_t) { return false; }
inline void DrawSystemMenu(int32_t) {}
inline void DrawConfirmDialog(int32_t) {}

}  // namespace hs::pending
