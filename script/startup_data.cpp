/*
 * Defines the shared start-up pointers, null until something is assigned.
 */
#include "script/startup_data.h"

namespace hs {

ScriptTrailerTotals* g_scriptTrailerTotals = nullptr;
TipsData* g_tipsData = nullptr;
PanTable* g_panTable = nullptr;

}  // namespace hs
