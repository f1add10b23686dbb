// A small software rasteriser of textured triangles, the fake renderer's
// stand-in for the device: pixel centres at +0.5, a top-left fill rule (an
// edge two triangles share is drawn once), affine coordinates, bilinear
// sampling with clamped addressing and channels filtered apart (alpha not
// premultiplied), the texel times the vertex colour, source alpha over the
// target. Exact at integer positions drawn 1:1.
#pragma once

#include <cstdint>
#include <vector>

#include "host/renderer.h"

namespace hs::test {

// A texture held as 32-bit ARGB words; a 4-4-4-4 texture is widened (v * 17).
struct SoftTexture {
    int32_t width = 0;
    int32_t height = 0;
    HostTextureFormat format = HostTextureFormat::kArgb8888;
    std::vector<uint32_t> argb;
    bool lost = false;
};

// Draws `count` vertices (three a triangle) over `target` (ARGB words,
// width x height, rows packed). A null texture draws the vertex colours.
void RasterizeTriangles(std::vector<uint32_t>& target, int32_t width, int32_t height, const SoftTexture* texture,
                        const HostVertex* vertices, int32_t count);

}  // namespace hs::test
