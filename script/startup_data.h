// The data start-up reads once and keeps for the whole game: the scripts'
// trailer totals, the tips and the voice pan table. Start-up owns and frees
// them; whoever only consults one includes this, not start-up itself.
#pragma once

namespace hs {

struct ScriptTrailerTotals;
struct TipsData;
struct PanTable;

// Long-lived objects; each null when it does not exist (before start-up,
// after shutdown, or its allocation failed).
extern ScriptTrailerTotals* g_scriptTrailerTotals;
extern TipsData* g_tipsData;
extern PanTable* g_panTable;

}  // namespace hs
