#include "platform/pen_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/pixel_format.h"

namespace hs {

namespace {

// Pixels x0..x1 - 1 of row y, cut at the surface's edges.
void FillRun(Surface& s, uint32_t pixel, int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= s.height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, s.width);
    for (int64_t x = x0; x < x1; ++x) s.SetPixel(int32_t(x), int32_t(y), pixel);
}

// The pen's square at a point of the path: `width` pixels each way, the
// point at its lower right middle as a wide pen lays it.
void Stamp(Surface& s, uint32_t pixel, int64_t x, int64_t y, int32_t width) {
    const int64_t left = x - width / 2, top = y - width / 2;
    for (int64_t row = top; row < top + width; ++row) FillRun(s, pixel, row, left, left + width);
}

}  // namespace

int32_t DrawPenLine(int32_t slot, Point from, Point to, int32_t width, uint32_t colour) {
    Surface* s = SlotSurface(slot);
    if (!s) return 0;
    width = std::max(width, 1);
    const uint32_t pixel = ColourToPixel(s->format, colour);
    const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    if (steps == 0) return 1;
    // Only the steps whose square can touch the surface are walked: the
    // path's parameter range inside the surface grown by the pen's width.
    double t0 = 0.0, t1 = 1.0;
    const auto clip = [&](double p0, double d, double lo, double hi) {
        if (d == 0.0) {
            if (p0 < lo || p0 > hi) t0 = 2.0;
            return;
        }
        double a = (lo - p0) / d, b = (hi - p0) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    };
    clip(from.x, double(dx), -double(width), double(s->width) + width);
    clip(from.y, double(dy), -double(width), double(s->height) + width);
    if (t0 > t1) return 1;
    const int64_t first = std::max<int64_t>(0, int64_t(std::floor(t0 * double(steps))) - 1);
    const int64_t last = std::min<int64_t>(steps - 1, int64_t(std::ceil(t1 * double(steps))) + 1);
    for (int64_t i = first; i <= last; ++i) {
        // The point nearest the path at this step of the longer axis.
        const int64_t x = from.x + (2 * dx * i + (dx < 0 ? -steps : steps)) / (2 * steps);
        const int64_t y = from.y + (2 * dy * i + (dy < 0 ? -steps : steps)) / (2 * steps);
        Stamp(*s, pixel, x, y, width);
    }
    return 1;
}

int32_t DrawPenEllipse(int32_t slot, const Rect& box, int32_t width, uint32_t colour) {
    Surface* s = SlotSurface(slot);
    if (!s) return 0;
    if (box.Empty()) return 1;
    width = std::max(width, 1);
    const uint32_t pixel = ColourToPixel(s->format, colour);
    // The path runs through the centres of the box's outer pixels.
    const double cx = (double(box.left) + double(box.right) - 1.0) / 2.0;
    const double cy = (double(box.top) + double(box.bottom) - 1.0) / 2.0;
    const double a = std::max((double(box.right) - double(box.left) - 1.0) / 2.0, 0.0);
    const double b = std::max((double(box.bottom) - double(box.top) - 1.0) / 2.0, 0.0);
    const double half = width / 2.0;
    const double ao = a + half, bo = b + half;
    const double ai = a - half, bi = b - half;
    const int64_t rowFirst = std::max<int64_t>(int64_t(std::floor(cy - bo)), 0);
    const int64_t rowLast = std::min<int64_t>(int64_t(std::ceil(cy + bo)), int64_t(s->height) - 1);
    for (int64_t y = rowFirst; y <= rowLast; ++y) {
        const double ry = double(y) - cy;
        const double outer = 1.0 - (ry * ry) / (bo * bo);
        if (outer <= 0.0) continue;
        const double xo = ao * std::sqrt(outer);
        double xi = 0.0;
        if (ai > 0.0 && bi > 0.0 && std::abs(ry) < bi) xi = ai * std::sqrt(1.0 - (ry * ry) / (bi * bi));
        // Pixels whose distance from the centre along the row lies in [xi, xo).
        FillRun(*s, pixel, y, int64_t(std::floor(cx - xo)) + 1, int64_t(std::floor(cx - xi)) + 1);
        FillRun(*s, pixel, y, int64_t(std::ceil(cx + xi)), int64_t(std::ceil(cx + xo)));
    }
    return 1;
}

}  // namespace hs
