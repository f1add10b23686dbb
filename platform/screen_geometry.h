// Where the 800x600 game picture lands on the output (window client area or
// monitor), which part of it is shown, and the mapping of points both ways.
#pragma once

#include <cstdint>

#include "platform/screen_size.h"
#include "platform/surface.h"

namespace hs {

struct GeometryVertex {
    float x = 0, y = 0, z = 0, w = 0;
};

struct ScreenGeometry {
    // 0 full stretch; 1 keep 4:3 with black bars; 2 side cut (keep 4:3, fill,
    // cut the long side); 3 no correction (unscaled in the centre).
    int32_t aspectMode = 0;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    // Corners of the final quad in this order; pre-transformed vertices with
    // the half-pixel shift already applied.
    GeometryVertex topLeft, topRight, bottomRight, bottomLeft;
    Rect sourceCrop = kScreenRect;
};

void UpdateScreenGeometry(ScreenGeometry& geometry);

// The program's one object, made at game start-up, freed at shutdown.
ScreenGeometry* GetScreenGeometry();  // null while it does not exist
ScreenGeometry* CreateScreenGeometry(int32_t aspectMode, int32_t outputWidth, int32_t outputHeight);
void FreeScreenGeometry();

// Steps the program's object's mode and recomputes.
void CycleAspectMode();
// Sets the program object's output size and recomputes; ignores sizes <= 0
// (a minimised window).
void NotifyClientSize(int32_t width, int32_t height);
// Output (client) coordinates to game coordinates and back, on the program's
// object; nothing while it does not exist.
void MapClientToGame(int32_t* x, int32_t* y);
void MapPointToGame(Point* point);
void MapGameToClient(int32_t* x, int32_t* y);

// The same mappings on a given object.
void MapClientToGame(const ScreenGeometry& geometry, int32_t* x, int32_t* y);
void MapGameToClient(const ScreenGeometry& geometry, int32_t* x, int32_t* y);
void CycleAspectMode(ScreenGeometry& geometry);

}  // namespace hs
