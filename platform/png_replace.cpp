#include "platform/png_replace.h"

#include "platform/png_io.h"
#include "platform/work_meter.h"
#include "platform/yip.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace hs {
namespace {

// Deflate packs at most 1032 bytes into one: the filtered rows (a filter byte
// and three bytes a pixel each) can be no longer than that many times the file.
constexpr uint64_t kMaxInflateRatio = 1032;

// Kept apart from anything with a destructor: libpng leaves by longjmp.
// The pixel block and row pointers are the caller's, sized after the header
// pass; `stage` tells the caller how far it got.
struct ReadJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    PngMemorySource src{};
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

bool ReadHeader(ReadJob* job) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_read_info(job->png, job->info);
    int interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(job->png, job->info, &job->width, &job->height, &job->bitDepth, &job->colourType,
                 &interlace, &compression, &filter);
    return true;
}

bool ReadPixels(ReadJob* job, png_bytepp rows) {
    if (setjmp(png_jmpbuf(job->png))) return false;
    png_set_bgr(job->png);
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    png_read_image(job->png, rows);
    png_read_end(job->png, job->endInfo);
    return true;
}

}  // namespace

PngImage ReadPngImage(const uint8_t* data, size_t size, bool headerOnly) {
    PngImage img;
    if (!data) return img;  // -1
    ReadJob job;
    job.src = {data, size, 0};
    job.png = CreatePngMemoryReader(&job.src);
    if (job.png) job.info = png_create_info_struct(job.png);
    if (job.info) job.endInfo = png_create_info_struct(job.png);
    if (!job.png || !job.info || !job.endInfo) {
        png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr,
                                job.endInfo ? &job.endInfo : nullptr);
        img.error = -2;
        return img;
    }
    img.error = 0;
    if (!ReadHeader(&job)) {
        img.error = -3;
    } else if (job.colourType != PNG_COLOR_TYPE_RGB || job.bitDepth != 8) {
        img.error = -3;
    } else if (!YipFrameSizeOk(int32_t(job.width > 0x7FFFFFFF ? 0 : job.width),
                               int32_t(job.height > 0x7FFFFFFF ? 0 : job.height))) {
        img.error = -4;
    } else if (uint64_t(job.height) * (1 + 3 * uint64_t(job.width)) > kMaxInflateRatio * uint64_t(size)) {
        img.error = -3;  // more rows than the file's compressed data can hold
    } else {
        img.width = int32_t(job.width);
        img.height = int32_t(job.height);
        img.bitsPerPixel = 24;
        img.stride = ((img.width * 24 + 31) / 32) * 4;
        if (!headerOnly) {
            try {
                img.pixels.assign(size_t(img.stride) * size_t(img.height), 0);
                AddWork(img.pixels.size());
                std::vector<png_bytep> rows(size_t(img.height));
                // Bottom-up, as a device-independent bitmap holds them.
                for (int32_t y = 0; y < img.height; ++y)
                    rows[size_t(y)] = img.pixels.data() + size_t(img.height - 1 - y) * size_t(img.stride);
                if (!ReadPixels(&job, rows.data())) {
                    img.error = -3;
                    img.pixels.clear();
                }
            } catch (const std::bad_alloc&) {
                img.error = -4;
            }
        }
    }
    png_destroy_read_struct(&job.png, &job.info, &job.endInfo);
    if (img.error != 0) {
        img.width = img.height = img.stride = 0;
        img.pixels.clear();
    }
    return img;
}

void SplitPngPlanes(const PngImage& png, uint8_t* planes) {
    if (png.pixels.empty()) return;
    const size_t w = size_t(png.width), h = size_t(png.height), plane = w * h;
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row = png.pixels.data() + (h - 1 - y) * size_t(png.stride);
        uint8_t* b = planes + y * w;
        uint8_t* g = b + plane;
        uint8_t* r = g + plane;
        for (size_t x = 0; x < w; ++x) {
            b[x] = row[3 * x];
            g[x] = row[3 * x + 1];
            r[x] = row[3 * x + 2];
        }
    }
}

void ClosePngImage(PngImage& png) {
    png.pixels.clear();
    png.pixels.shrink_to_fit();
}

std::string PngNameForPicture(const std::string& name) {
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".png";
}

}  // namespace hs
