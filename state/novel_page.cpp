#include "state/novel_page.h"

#include "host/record_sync.h"

#include <algorithm>

namespace hs {

NovelPage g_novelPage;

bool IsNovelMode() { return g_novelPage.novelMode != 0; }

void Sync(RecordSync& io, NovelPage& p) {
    io.Field(p.displayMode);
    io.Field(p.novelMode);
    io.Field(p.modeSwitchAnimation);
    io.Field(p.lastX);
    io.Field(p.linesUsed);
    io.Field(p.messagesOnPage);
    io.Field(p.linesCounted);
    io.Field(p.messageCount);
    if (!io.reading()) return;
    p.novelMode = p.novelMode != 0;
    p.modeSwitchAnimation = p.modeSwitchAnimation != 0;
    p.linesUsed = std::clamp(p.linesUsed, 0, kNovelPageLines);
    p.messagesOnPage = std::max(p.messagesOnPage, 0);
    p.linesCounted = p.linesCounted != 0;
    p.messageCount = std::max(p.messageCount, 0);
}

}  // namespace hs
