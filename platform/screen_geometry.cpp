/*
 * Places the 800x600 picture on the output and converts points between the two.
 * UpdateScreenGeometry turns the mode and the output size into a quad and a source crop, and the
 * mapping functions work from those stored results. Each change of mode or size must therefore be
 * followed by a recompute, which creation, cycling and size notices do. The cycling, resizing and
 * mapping functions without a geometry argument act on one owned object and do nothing while there
 * is none.
 */
#include "platform/screen_geometry.h"
#include "platform/screen_size.h"

#include <cmath>
#include <memory>

namespace hs {

namespace {

std::unique_ptr<ScreenGeometry> g_geometry;

// The single-precision constants the scales are made with.
constexpr float kInv600 = 0.0016666667f;
constexpr float kInv800 = 0.00125f;

void SetQuad(ScreenGeometry& g, double left, double top, double right, double bottom) {
    g.topLeft = {float(left), float(top), 0, 0};
    g.topRight = {float(right), float(top), 0, 0};
    g.bottomRight = {float(right), float(bottom), 0, 0};
    g.bottomLeft = {float(left), float(bottom), 0, 0};
}

// The scales are single-precision values: at 800x600 they round to exactly 1,
// which keeps client and game coordinates equal there.
void Scales(const ScreenGeometry& g, double& sx, double& sy) {
    sx = float(std::trunc(double(g.bottomRight.x) - double(g.topLeft.x)) * double(kInv800));
    sy = float(std::trunc(double(g.bottomRight.y) - double(g.topLeft.y)) * double(kInv600));
    // The side cut shows only part of the picture, so the cut axis would give too small a scale;
    // the uncut axis serves both. At 1920x1080 the crop is at the top, and sy takes sx = 2.4
    // instead of 1.8.
    if (g.aspectMode == 2) {
        if (g.sourceCrop.left != 0) sx = sy;
        else sy = sx;
    }
}

// Truncates toward zero into int32, saturating far outside the output.
int32_t TruncToInt(double v) {
    v = std::trunc(v);
    // The negated test also catches NaN; converting NaN or an out-of-range double to int32_t is
    // undefined.
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    return int32_t(v);
}

}  // namespace

void UpdateScreenGeometry(ScreenGeometry& g) {
    // Cleared first, so the early return below leaves scales of 0, on which MapClientToGame keeps
    // its point unchanged.
    g.topLeft = g.topRight = g.bottomRight = g.bottomLeft = GeometryVertex{};
    g.sourceCrop = kScreenRect;
    // A stored mode the game does not know is taken as full stretch.
    if (g.aspectMode < 0 || g.aspectMode > 3) g.aspectMode = 0;
    // No output (a minimised window): nothing to place, and no division by zero.
    if (g.outputWidth <= 0 || g.outputHeight <= 0) return;
    const double W = g.outputWidth, H = g.outputHeight;
    if (g.aspectMode == 3) {
        const double left = (W - 800) * 0.5, top = (H - 600) * 0.5;
        SetQuad(g, left, top, left + 800, top + 600);
    } else {
        // Modes 0 and 2 take h = H, so they fall through to the full-output quad. Mode 1 at
        // 1920x1080 has h = 1440, more than H, and gets a quad 1440 wide starting at x = 240.
        const double h = g.aspectMode == 1 ? 3 * (W / 4) : H;
        if (H < h) {
            const double p = 4 * (H / 3);
            const double left = (W - p) * 0.5;
            SetQuad(g, left, 0, p + left, H);
        } else {
            const double top = g.aspectMode == 1 ? (H - h) * 0.5 : 0;
            SetQuad(g, 0, top, W, h + top);
        }
    }
    // The shift is half a game pixel divided by the output size: 0.5 at a width of 800, 0.25 at
    // 1600.
    for (GeometryVertex* v : {&g.topLeft, &g.topRight, &g.bottomRight, &g.bottomLeft}) {
        v->x = float(double(v->x) - 0.5 * 800 / W);
        v->y = float(double(v->y) - 0.5 * 600 / H);
    }
    if (g.aspectMode == 2) {
        const double s = H * double(kInv600), k = W * double(kInv800);
        if (W < 800 * s) {
            const int32_t c = int32_t(std::trunc((800 * s - W) * 0.5 * (1 / s)));
            g.sourceCrop.left = c;
            g.sourceCrop.right = 800 - c;
        } else if (W > 800 * s) {
            // At 1920x1080 k is 2.4, so the picture would be 1440 high; half the excess, 180, is
            // 75 game rows, and rows 75 to 525 remain.
            const int32_t c = int32_t(std::trunc((600 * k - H) * 0.5 * (1 / k)));
            g.sourceCrop.top = c;
            g.sourceCrop.bottom = 600 - c;
        }
    }
}

void CycleAspectMode(ScreenGeometry& g) {
    // At this size every mode gives the same quad and crop, so a step would change nothing
    // visible.
    if (g.outputWidth == 800 && g.outputHeight == 600) return;
    // On a 4:3 output modes 0, 1 and 2 all fill it alike, so only full stretch and unscaled
    // alternate.
    if (g.outputHeight > 0 && double(g.outputWidth) / double(g.outputHeight) == 4.0 / 3.0)
        g.aspectMode = g.aspectMode == 3 ? 0 : 3;
    else
        g.aspectMode = (g.aspectMode + 1) & 3;
    UpdateScreenGeometry(g);
}

void MapClientToGame(const ScreenGeometry& g, int32_t* x, int32_t* y) {
    double sx, sy;
    Scales(g, sx, sy);
    // The scales are 0 while there is no output, and dividing by them must not happen.
    if (!(sx > 0) || !(sy > 0) || !x || !y) return;
    *x = TruncToInt((double(*x) - double(g.topLeft.x)) / sx - 0.5);
    *y = TruncToInt((double(*y) - double(g.topLeft.y)) / sy - 0.5);
    if (g.aspectMode == 2) {
        if (g.sourceCrop.left != 0) *x = TruncToInt(double(*x) + g.sourceCrop.left);
        else *y = TruncToInt(double(*y) + g.sourceCrop.top);
    }
}

void MapGameToClient(const ScreenGeometry& g, int32_t* x, int32_t* y) {
    if (!x || !y) return;
    double sx, sy;
    Scales(g, sx, sy);
    double gx = *x, gy = *y;
    if (g.aspectMode == 2) {
        if (g.sourceCrop.left != 0) gx -= g.sourceCrop.left;
        else gy -= g.sourceCrop.top;
    }
    *x = TruncToInt(double(g.topLeft.x) + sx * gx);
    *y = TruncToInt(double(g.topLeft.y) + sy * gy);
}

ScreenGeometry* GetScreenGeometry() { return g_geometry.get(); }

// Destroys any former object, so pointers got earlier become invalid.
ScreenGeometry* CreateScreenGeometry(int32_t aspectMode, int32_t outputWidth, int32_t outputHeight) {
    g_geometry = std::make_unique<ScreenGeometry>();
    g_geometry->aspectMode = aspectMode;
    g_geometry->outputWidth = outputWidth;
    g_geometry->outputHeight = outputHeight;
    UpdateScreenGeometry(*g_geometry);
    return g_geometry.get();
}

void FreeScreenGeometry() { g_geometry.reset(); }

void CycleAspectMode() {
    if (g_geometry) CycleAspectMode(*g_geometry);
}

void NotifyClientSize(int32_t width, int32_t height) {
    if (!g_geometry || width <= 0 || height <= 0) return;
    g_geometry->outputWidth = width;
    g_geometry->outputHeight = height;
    UpdateScreenGeometry(*g_geometry);
}

void MapClientToGame(int32_t* x, int32_t* y) {
    if (g_geometry) MapClientToGame(*g_geometry, x, y);
}

void MapPointToGame(Point* point) {
    if (g_geometry && point) MapClientToGame(*g_geometry, &point->x, &point->y);
}

void MapGameToClient(int32_t* x, int32_t* y) {
    if (g_geometry) MapGameToClient(*g_geometry, x, y);
}

}  // namespace hs
