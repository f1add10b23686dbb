#include "state/image_map.h"

#include <utility>

namespace hs {

ImageMapState g_imageMap;

void Sync(RecordSync& io, ImageMapState& s) {
    io.Field(s.loaded);
    io.Text(s.tblName);
    io.Field(s.decidedId);
    io.Field(s.hoveredId);
    io.Zeros(2);
    io.Field(s.tblWord);
    io.Field(s.maskWidth);
    io.Field(s.maskHeight);
    io.Field(s.cursorColumn);
    io.Field(s.cursorRow);
    io.Words(s.idVariable);
    io.Zeros(8);  // the mask's two run-time references
    io.Bytes(s.keyGrid, sizeof s.keyGrid);
    io.Check(s.cursorColumn >= 0 && s.cursorColumn < kImageMapGridColumns && s.cursorRow >= 0 &&
             s.cursorRow < kImageMapGridRows);
    // No plane yet: until it is loaded again nothing is hit.
    if (io.reading()) s.maskWidth = s.maskHeight = 0;
}

}  // namespace hs
