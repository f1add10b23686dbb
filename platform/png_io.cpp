#include "platform/png_io.h"

#include <csetjmp>
#include <cstring>

namespace hs {
namespace {

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngMemorySource*>(png_get_io_ptr(png));
    if (n > src->size - src->pos) png_error(png, "the PNG data ends early");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void SilentWarning(png_structp, png_const_charp) {}
void ErrorToJump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

png_structp CreatePngMemoryReader(PngMemorySource* src) {
    // The installed library's own version string: an older one makes the
    // library refuse to create the structures, and no PNG would ever be used.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorToJump, SilentWarning);
    if (png) png_set_read_fn(png, src, ReadFromMemory);
    return png;
}

}  // namespace hs
