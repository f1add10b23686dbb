// Rows of a picture drawn from other places of a picture, nearest pixel: a
// row stretched to another length, the rows of a column wave, and the rows
// of a picture turned about its centre; at 32 bits in vector lanes where
// the processor has them, the same pixels as the portable rows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/surface.h"

namespace hs {

// `srcLen` pixels of `bpp` bytes (2, 3 or 4) stretched into `destLen`: each
// destination pixel d is source pixel (2d + 1) srcLen div 2 destLen, the one
// under its centre.
void StretchRowAny(int32_t bpp, uint8_t* dest, const uint8_t* src, int32_t srcLen, int32_t destLen);

// The columns of a column wave over a picture `height` rows high: column x
// of the destination moved down by shifts[x] (up when below 0) takes rows
// [tops[x], bottoms[x]), the part of the picture the move leaves it, from
// the same column of the source, the whole column stretched into them as
// StretchRowAny stretches a row; the rows outside keep their pixels. Each
// column's stretch is kept as its place and its step in two arrays, so
// that a vector of columns loads them as they lie. Between inner0 and
// inner1 every column is drawn. Drawn row by row, so that reads and writes
// stream.
struct ColumnWave {
    ColumnWave(int32_t height, const std::vector<int32_t>& shifts);
    // Column x's source row for its next destination row; the column steps on.
    int32_t Next(int32_t x) {
        const int32_t i = int32_t(places[size_t(x)] >> 33);
        places[size_t(x)] += steps[size_t(x)];
        return i;
    }
    std::vector<int32_t> tops, bottoms;
    std::vector<uint64_t> places, steps;
    int32_t inner0 = 0, inner1 = 0;
};

// Row y of the column wave of `src` (as wide as the wave, `bpp` bytes a
// pixel) into `out`; the rows must come in order from the first.
void ColumnWaveRowAny(int32_t bpp, ColumnWave& wave, const Surface& src, int32_t y, uint8_t* out);

// The turn's fixed-point mapping: pixel (x, y) of the result reads source
// pixel (cx + (c (x - cx) - s (y - cy)) >> 10, cy + (s (x - cx) + c (y - cy)) >> 10).
struct Turn {
    const uint8_t* base;
    size_t pitch;
    int32_t w, h, c, s;
};

// The turn of `src` by `angle` degrees: c and s are 1024 cos and 1024 sin,
// truncated.
Turn TurnOf(const Surface& src, int32_t angle);

struct WidestTurnPlan;

// A turn made ready once for all the rows it draws: with `wrap` a place
// outside the picture comes back once by its size, else (and when still
// outside) the pixel is black.
class ReadyTurn {
public:
    ReadyTurn(const Turn& t, int32_t bpp, bool wrap);
    ~ReadyTurn();
    // The plan points at the turn it holds.
    ReadyTurn(const ReadyTurn&) = delete;
    ReadyTurn& operator=(const ReadyTurn&) = delete;

    // Row y of the turned picture into `out` (a row of the source's width).
    void Row(int32_t y, uint8_t* out) const;

private:
    Turn t_;
    int32_t bpp_;
    bool wrap_;
    // Where the 512-bit kernels draw the turn.
    std::unique_ptr<WidestTurnPlan> widest_;
};

}  // namespace hs
