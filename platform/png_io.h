#pragma once

// libpng reading from a byte block in memory, shared by the PNG readers.
// Errors leave by longjmp to the caller's setjmp; warnings are dropped.

#include <png.h>

#include <cstddef>
#include <cstdint>

namespace hs {

struct PngMemorySource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// A read struct with the quiet warning and longjmp error handlers, reading
// from `src` (which must outlive it); null when libpng cannot start.
png_structp CreatePngMemoryReader(PngMemorySource* src);

}  // namespace hs
