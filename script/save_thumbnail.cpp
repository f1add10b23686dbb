#include "script/save_thumbnail.h"

#include "host/bytes.h"
#include "platform/image_ops.h"
#include "platform/lzss.h"
#include "platform/yip.h"
#include "scene/compositor.h"
#include "state/screen_modes.h"
#include "text/message_text_draw.h"

namespace hs {

SaveThumbnail g_saveThumbnail;

void CaptureSaveThumbnail() {
    FreeSaveThumbnail();
    RedrawMessageText(0);
    ComposeScreen(1, 1);
    if (CaptureThumbnail(g_saveThumbnail.planes) &&
        g_saveThumbnail.planes.size() == size_t(kThumbnailWidth) * kThumbnailHeight * 3)
        g_saveThumbnail.captured = 1;
    else
        g_saveThumbnail.planes.clear();
    ComposeScreen(0, 1);
    RedrawMessageText(0);
    // Both compositions went through the pages, where a screen up over the
    // game had its picture: it is drawn there again on the next frame.
    if (IsSystemScreenOpen()) RedrawOpenSystemScreen();
}

void FreeSaveThumbnail() {
    std::vector<uint8_t>().swap(g_saveThumbnail.planes);
    g_saveThumbnail.captured = 0;
}

std::vector<uint8_t> EncodeSaveThumbnail(const SaveThumbnail& thumbnail) {
    const size_t planeBytes = size_t(kThumbnailWidth) * kThumbnailHeight * 3;
    if (!thumbnail.captured || thumbnail.planes.size() != planeBytes) return {};
    const std::vector<uint8_t> body = EncodeLzss(thumbnail.planes.data(), planeBytes);
    ByteWriter w;
    w.u32(kYipfTag);
    w.u16(1);   // one frame
    w.u16(24);  // three planes
    w.i32(kThumbnailWidth);
    w.i32(kThumbnailHeight);
    w.i32(0);
    w.i32(0);
    w.u32(0);  // no key colour
    w.u32(uint32_t(body.size()));
    w.bytes(body.data(), body.size());
    return std::move(w.buffer());
}

}  // namespace hs
