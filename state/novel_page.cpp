#include "state/novel_page.h"

#include "host/bytes.h"

#include <algorithm>

namespace hs {

NovelPage g_novelPage;

bool IsNovelMode() { return g_novelPage.novelMode != 0; }

void WriteNovelPage(ByteWriter& out, const NovelPage& p) {
    out.i32(p.displayMode);
    out.i32(p.novelMode);
    out.i32(p.modeSwitchAnimation);
    out.i32(p.lastX);
    out.i32(p.linesUsed);
    out.i32(p.messagesOnPage);
    out.i32(p.linesCounted);
    out.i32(p.messageCount);
}

bool ReadNovelPage(ByteReader& in, NovelPage& page) {
    NovelPage p;
    p.displayMode = in.i32();
    p.novelMode = in.i32() != 0;
    p.modeSwitchAnimation = in.i32() != 0;
    p.lastX = in.i32();
    p.linesUsed = std::clamp(in.i32(), 0, kNovelPageLines);
    p.messagesOnPage = std::max(in.i32(), 0);
    p.linesCounted = in.i32() != 0;
    p.messageCount = std::max(in.i32(), 0);
    if (!in.ok()) return false;
    page = p;
    return true;
}

}  // namespace hs
