#include "state/novel_page.h"

namespace hs {

NovelPage g_novelPage;

bool IsNovelMode() { return g_novelPage.novelMode != 0; }

}  // namespace hs
