/*
 * Draws a triangle list in software, one triangle after another, straight into the target words.
 * For each pixel centre three edge functions decide coverage and also give the weights that blend
 * the corners' colours and texture coordinates. The result is multiplied with the bilinear texel
 * if there is a texture, then blended over what the target holds, so later triangles see the
 * earlier ones.
 */
#include "tests/support/triangle_raster.h"

#include <algorithm>
#include <cmath>

namespace hs::test {

namespace {

struct Texel {
    float a = 0, r = 0, g = 0, b = 0;
};

Texel Unpack(uint32_t p) {
    return Texel{float(p >> 24), float((p >> 16) & 0xFF), float((p >> 8) & 0xFF), float(p & 0xFF)};
}

Texel Sample(const SoftTexture& t, float u, float v) {
    // Texel centres lie at half steps: on a texture 4 wide, u = 0.125 gives fx = 0 and so texel 0
    // alone, with no share of its neighbour.
    const float fx = u * float(t.width) - 0.5f, fy = v * float(t.height) - 0.5f;
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float wx = fx - x0f, wy = fy - y0f;
    auto at = [&t](int32_t x, int32_t y) {
        x = std::clamp(x, 0, t.width - 1);
        y = std::clamp(y, 0, t.height - 1);
        return Unpack(t.argb[size_t(y) * size_t(t.width) + size_t(x)]);
    };
    const int32_t x0 = int32_t(x0f), y0 = int32_t(y0f);
    const Texel p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1), p11 = at(x0 + 1, y0 + 1);
    auto mix = [wx, wy](float c00, float c10, float c01, float c11) {
        const float top = c00 + (c10 - c00) * wx;
        const float bottom = c01 + (c11 - c01) * wx;
        return top + (bottom - top) * wy;
    };
    return Texel{mix(p00.a, p10.a, p01.a, p11.a), mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
                 mix(p00.b, p10.b, p01.b, p11.b)};
}

// Twice the signed area of a, b and the point. With y downwards it is positive inside a triangle
// whose corners run clockwise on the screen.
double Edge(const HostVertex& a, const HostVertex& b, double px, double py) {
    return (double(b.x) - a.x) * (py - a.y) - (double(b.y) - a.y) * (px - a.x);
}

// Pixels on an edge belong to the triangle whose top or left edge it is.
bool TopLeft(const HostVertex& a, const HostVertex& b) {
    // For clockwise corners, an edge going up is a left edge and a level one going right is a top
    // edge.
    const double dy = double(b.y) - a.y, dx = double(b.x) - a.x;
    return dy < 0 || (dy == 0 && dx > 0);
}

bool Inside(double e, bool topLeft) { return e > 0 || (e == 0 && topLeft); }

// Rounds half away from zero into a byte, as lround then a clamp would, with
// no call into the maths library for each channel of each pixel: a float
// plus a half is exact as a double, and truncating a positive one floors it.
uint8_t Round(float v) {
    const double d = v;
    if (!(d > 0)) return 0;
    if (d >= 255) return 255;
    return uint8_t(int32_t(d + 0.5));
}

void Triangle(std::vector<uint32_t>& target, int32_t width, int32_t height, const SoftTexture* texture,
              HostVertex a, HostVertex b, HostVertex c) {
    double area = Edge(a, b, c.x, c.y);
    if (area == 0) return;
    // Swapping two corners makes either winding clockwise, which the inside test and the top-left
    // rule both rely on.
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    const bool tlAB = TopLeft(a, b), tlBC = TopLeft(b, c), tlCA = TopLeft(c, a);
    const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    // The box may be a pixel too wide, which the edge tests sort out, but clamping it to the
    // target is what keeps the writes below in range.
    const int32_t x0 = std::max(0, int32_t(std::floor(minX - 0.5))), x1 = std::min(width - 1, int32_t(std::ceil(maxX - 0.5)));
    const int32_t y0 = std::max(0, int32_t(std::floor(minY - 0.5))), y1 = std::min(height - 1, int32_t(std::ceil(maxY - 0.5)));
    for (int32_t y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        for (int32_t x = x0; x <= x1; ++x) {
            const double px = x + 0.5;
            const double eBC = Edge(b, c, px, py), eCA = Edge(c, a, px, py), eAB = Edge(a, b, px, py);
            if (!Inside(eBC, tlBC) || !Inside(eCA, tlCA) || !Inside(eAB, tlAB)) continue;
            // Each corner is weighted by the edge opposite it: at corner a, eBC equals the area,
            // so wa is 1 and the others 0.
            const float wa = float(eBC / area), wb = float(eCA / area), wc = float(eAB / area);
            auto lerp = [&](float va, float vb, float vc) { return va * wa + vb * wb + vc * wc; };
            Texel src{lerp(a.a, b.a, c.a), lerp(a.r, b.r, c.r), lerp(a.g, b.g, c.g), lerp(a.b, b.b, c.b)};
            if (texture) {
                const Texel t = Sample(*texture, lerp(a.u, b.u, c.u), lerp(a.v, b.v, c.v));
                src = Texel{t.a * src.a / 255.0f, t.r * src.r / 255.0f, t.g * src.g / 255.0f, t.b * src.b / 255.0f};
            }
            uint32_t& out = target[size_t(y) * size_t(width) + size_t(x)];
            const Texel dst = Unpack(out);
            const float k = src.a / 255.0f;
            const uint8_t r = Round(src.r * k + dst.r * (1.0f - k));
            const uint8_t g = Round(src.g * k + dst.g * (1.0f - k));
            const uint8_t bl = Round(src.b * k + dst.b * (1.0f - k));
            // Alpha adds up instead of mixing: source 51 over 255 has k = 0.2 and gives 51 + 204 =
            // 255, so an opaque target stays opaque.
            const uint8_t al = Round(src.a + dst.a * (1.0f - k));
            out = uint32_t(al) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | bl;
        }
    }
}

}  // namespace

void RasterizeTriangles(std::vector<uint32_t>& target, int32_t width, int32_t height, const SoftTexture* texture,
                        const HostVertex* vertices, int32_t count) {
    // One or two vertices left over at the end draw nothing.
    for (int32_t i = 0; i + 2 < count; i += 3)
        Triangle(target, width, height, texture, vertices[i], vertices[i + 1], vertices[i + 2]);
}

}  // namespace hs::test
