#include "state/image_map.h"

#include <utility>

namespace hs {

ImageMapState g_imageMap;

void WriteImageMapState(const ImageMapState& s, ByteWriter& out) {
    out.i32(s.loaded);
    out.bytes(s.tblName, kImageMapNameBytes);
    out.i16(s.decidedId);
    out.i16(s.hoveredId);
    out.zeros(2);
    out.i32(s.tblWord);
    out.i32(s.maskWidth);
    out.i32(s.maskHeight);
    out.i32(s.cursorColumn);
    out.i32(s.cursorRow);
    for (int32_t v : s.idVariable) out.i32(v);
    out.zeros(8);  // the mask's two run-time references
    out.bytes(s.keyGrid, sizeof s.keyGrid);
}

bool ReadImageMapState(ByteReader& in, ImageMapState& state) {
    ImageMapState s;
    s.loaded = in.i32();
    in.fixedName(s.tblName, kImageMapNameBytes);
    s.decidedId = in.i16();
    s.hoveredId = in.i16();
    in.skip(2);
    s.tblWord = in.i32();
    s.maskWidth = in.i32();
    s.maskHeight = in.i32();
    s.cursorColumn = in.i32();
    s.cursorRow = in.i32();
    for (int32_t& v : s.idVariable) v = in.i32();
    in.skip(8);
    in.bytes(s.keyGrid, sizeof s.keyGrid);
    if (!in.ok() || s.cursorColumn < 0 || s.cursorColumn >= kImageMapGridColumns || s.cursorRow < 0 ||
        s.cursorRow >= kImageMapGridRows)
        return false;
    // No plane yet: until it is loaded again nothing is hit.
    s.maskWidth = s.maskHeight = 0;
    state = std::move(s);
    return true;
}

}  // namespace hs
