/*
 * Saves the ticker's position, run state and start settings, but not its scroll offset or strip.
 */
#include "state/captions.h"

namespace hs {

CaptionState g_captions;

void Sync(RecordSync& io, Ticker& t) {
    io.Field(t.x);
    io.Field(t.y);
    io.Field(t.active);
    io.Field(t.speed);
    io.Field(t.once);
    io.Name(t.text);
    io.Field(t.cellWidth);
    io.Field(t.cellHeight);
    io.Field(t.colorIndex);
    io.Field(t.specialFont);
    io.Field(t.rawWindowWidth);
}

}  // namespace hs
