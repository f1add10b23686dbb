/*
 * Loads pictures, masks and raw data from archive members or loose files, and turns stored
 * pictures into colour planes or texture pixels. The by-name readers open a member, parse its
 * header and frame table, decode one frame, apply a tone and close the stream again before
 * returning. The open-container calls instead keep the whole container in memory and decode frames
 * from there on demand. Both routes get their offsets from the same layout parser, and both ask
 * whether a frame is readable before they size a buffer from its record. Running out of memory
 * becomes an ordinary failure result at the public entry points.
 */
#include "platform/yip.h"

#include "host/ascii.h"
#include "host/bytes.h"
#include "platform/archive.h"
#include "platform/lzss.h"
#include "platform/png_replace.h"
#include "platform/settings.h"
#include "platform/work_meter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace hs {
namespace {

// A body must decode to exactly the planes the record promises: a short one
// is a corrupt file, not a picture with a zeroed tail.
bool DecodeBodyExactly(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen) {
    size_t produced = 0;
    ptrdiff_t r = DecodeLzss(in, inLen, out, outLen, &produced);
    if (r == kLzssOutputOverflow) return produced == outLen;  // trailing junk past the planes
    // The whole body was consumed without filling past outLen, so the count must match: 900 bytes
    // decoded for 1000 promised is a failure. Negative results are error codes and are ruled out
    // before the cast to size_t.
    return r >= 0 && size_t(r) == outLen;
}

bool HasArchive(const char* archive) { return archive && archive[0]; }

// Runs a reader, turning an allocation failure into its failure result.
template <class R, class F>
R OrOnNoMemory(R failure, F&& read) {
    // Locals of the reader are unwound before the failure value is returned, so a MemberStream
    // opened inside still closes its file. Output objects captured by reference keep whatever was
    // written to them; callers that promise an empty result must reset it themselves.
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return failure;
    }
}

// Bytes of a decoded frame, one per pixel and plane: 640 x 480 with three planes is 921600. Width
// and height must have passed YipFrameSizeOk, because a negative side would turn into a huge
// size_t.
size_t PlaneBytes(const YipLayout& layout, const YipFrame& f) {
    return size_t(f.width) * size_t(f.height) * size_t(layout.planeCount());
}

// An open member or loose file read at offsets within its own bounds.
class MemberStream {
public:
    MemberStream() = default;
    // The destructor closes the file, so a copy would close the same stream twice.
    MemberStream(const MemberStream&) = delete;
    MemberStream& operator=(const MemberStream&) = delete;
    ~MemberStream() {
        if (file_) std::fclose(file_);
    }

    // Archive member through the install-folder rule, or a loose file that
    // must exist.
    bool OpenForReader(const char* archive, const char* name) {
        // Open a stream object once only: a second successful open would replace file_ without
        // closing the first. DataMemberFound makes a second object for this reason.
        if (!name || !name[0]) return false;
        if (HasArchive(archive)) {
            int32_t size = 0;
            file_ = OpenArchiveMember(archive, name, &size, g_settings.InstallType != 0);
            if (!file_) return false;
            // The position the opened stream stands at becomes offset 0 of the member; ReadAt adds
            // it to each offset.
            start_ = std::ftell(file_);
            // file_ is already set here, so on this refusal the destructor closes it.
            if (start_ < 0 || size < 0) return false;
            limit_ = size;
            return true;
        }
        return Adopt(OpenArchiveFile(nullptr, name, nullptr));
    }
    // OpenArchiveFile from the working folder (the open-container and PNG readers).
    bool OpenFromWorkingFolder(const char* archive, const char* name) {
        if (!name || !name[0]) return false;
        return Adopt(OpenArchiveFile(HasArchive(archive) ? archive : nullptr, name, nullptr));
    }

    // Valid after a successful open, which guarantees that limit_ is not negative.
    uint64_t size() const { return uint64_t(limit_); }

    bool ReadAt(uint64_t offset, void* out, size_t n) {
        // The offset is tested first so that the subtraction cannot wrap. In a 100-byte member,
        // offset 90 leaves 10 bytes: a read of 10 passes, one of 11 is refused before it can run
        // into the data of the next member.
        if (!file_ || offset > uint64_t(limit_) || n > uint64_t(limit_) - offset) return false;
        if (fseeko(file_, off_t(start_ + int64_t(offset)), SEEK_SET) != 0) return false;
        // Counted before the read, so that a script repeating a failing read still uses up its
        // work allowance.
        AddWork(n);
        // An empty read succeeds without calling fread, since an empty vector may hand in a null
        // pointer.
        return n == 0 || std::fread(out, 1, n, file_) == n;
    }
    bool ReadAll(std::vector<uint8_t>& out) {
        // Allocates the full member size and may throw, so callers run under OrOnNoMemory.
        out.resize(size_t(limit_));
        return ReadAt(0, out.data(), out.size());
    }

private:
    // Takes over the stream. A negative limit fails the open, and the destructor then closes the
    // file.
    bool Adopt(ArchiveFile f) {
        if (!f.stream) return false;
        file_ = f.stream;
        start_ = f.start;
        limit_ = f.limit;
        return limit_ >= 0;
    }
    std::FILE* file_ = nullptr;
    int64_t start_ = 0;
    int64_t limit_ = 0;
};

bool ReadLayout(MemberStream& s, YipLayout& layout) {
    // The table's length depends on the frame count, so the header is read alone first. Header and
    // table are then joined in one buffer, because ParseYipLayout expects them contiguous; the
    // member's full size goes along separately to judge which frames are complete.
    uint8_t head[kYipHeaderSize];
    if (!s.ReadAt(0, head, sizeof head)) return false;
    const size_t count = LoadU16(head + 4);
    // A table the member cannot hold is refused before its buffer is made.
    if (kYipHeaderSize + count * kYipFrameRecordSize > s.size()) return false;
    std::vector<uint8_t> table(kYipHeaderSize + count * kYipFrameRecordSize);
    std::memcpy(table.data(), head, kYipHeaderSize);
    if (!s.ReadAt(kYipHeaderSize, table.data() + kYipHeaderSize, table.size() - kYipHeaderSize)) return false;
    return ParseYipLayout(table.data(), table.size(), s.size(), layout);
}

// Reads frame `index`'s palette (when there is one) and decodes its body
// into `out`, which must hold the frame's planes (`outSize` bytes).
bool ReadFrameInto(MemberStream& s, const YipLayout& layout, size_t index, uint8_t* out, size_t outSize,
                   uint8_t* palette) {
    // Must come first: it bounds the index for both arrays below and keeps PlaneBytes within the
    // size limits.
    if (!layout.FrameReadable(index)) return false;
    const YipFrame& f = layout.frames[index];
    uint64_t pos = layout.dataOffset[index];
    uint8_t pal[kYipPaletteSize];
    // The palette stands directly before the packed body. It is read even when the caller passes
    // no palette buffer, and pos moves past it in either case.
    if (layout.hasPalette()) {
        if (!s.ReadAt(pos, pal, sizeof pal)) return false;
        if (palette) std::memcpy(palette, pal, sizeof pal);
        pos += kYipPaletteSize;
    }
    const size_t want = PlaneBytes(layout, f);
    if (!out || want > outSize) return false;
    // packedSize is bounded here: a readable frame ends inside the member, so this buffer cannot
    // be larger than the member itself.
    OverwrittenBytes packed(f.packedSize);
    return s.ReadAt(pos, packed.data(), packed.size()) && DecodeBodyExactly(packed.data(), packed.size(), out, want);
}

// The same into a buffer made to the frame's size.
template <class Bytes>
bool ReadFrame(MemberStream& s, const YipLayout& layout, size_t index, Bytes& planes, uint8_t* palette) {
    // ReadFrameInto tests this again, but here it has to precede the resize, or a bad record would
    // choose the allocation size.
    if (!layout.FrameReadable(index)) return false;
    planes.resize(PlaneBytes(layout, layout.frames[index]));
    return ReadFrameInto(s, layout, index, planes.data(), planes.size(), palette);
}

// The PNG of the picture's stem in the same archive, read the way the
// container would be read, so "the same archive" is the same file.
bool OpenReplacementPng(const char* name, const char* archive, bool headerOnly, PngImage& png) {
    // Loose pictures have no replacement; the PNG is looked for only when an archive is named.
    if (!HasArchive(archive) || !name) return false;
    const std::string pngName = PngNameForPicture(name);
    MemberStream s;
    if (!s.OpenForReader(archive, pngName.c_str())) return false;
    std::vector<uint8_t> bytes;
    if (!s.ReadAll(bytes)) return false;
    png = ReadPngImage(bytes.data(), bytes.size(), headerOnly);
    return png.error == 0;
}

// Frame n (from 1) of a "YIPF" container: its layout and index, or false.
bool OpenYipfFrame(MemberStream& s, const char* archive, const char* name, int frame, YipLayout& layout) {
    if (!s.OpenForReader(archive, name)) return false;
    // ReadLayout accepts both container tags, so the picture tag is tested separately. A true
    // result puts the frame number in range but does not mean that the frame can be read; callers
    // still need FrameReadable, directly or through ReadFrame.
    if (!ReadLayout(s, layout) || layout.tag != kYipfTag) return false;
    return frame >= 1 && frame <= int(layout.frameCount);
}

}  // namespace

// Besides lying wholly inside the member, a frame must have a plausible size: a record claiming
// more plane bytes than its packed body could ever expand to is refused before memory is reserved
// for it. The size test runs first because PlaneBytes relies on it.
bool YipLayout::FrameReadable(size_t i) const {
    if (i >= readableFrames) return false;
    const YipFrame& f = frames[i];
    return YipFrameSizeOk(f.width, f.height) && PlaneBytes(*this, f) <= LzssMaxDecodedSize(f.packedSize);
}

// Each side is limited on its own and the product is taken in 64 bits, so the pixel count cannot
// overflow.
bool YipFrameSizeOk(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= kYipMaxSide && height <= kYipMaxSide &&
           int64_t(width) * int64_t(height) <= kYipMaxPixels;
}

// headerBytes needs to hold only the header and the frame table, while memberSize is the length of
// the whole container; the table must fit in both. Frame data missing at the end does not fail the
// parse, it only lowers readableFrames.
bool ParseYipLayout(const uint8_t* headerBytes, size_t headerLen, uint64_t memberSize, YipLayout& out) {
    out = YipLayout{};
    if (!headerBytes || headerLen < kYipHeaderSize || memberSize < kYipHeaderSize) return false;
    ByteReader r(headerBytes, headerLen);
    out.tag = r.u32();
    out.frameCount = r.u16();
    out.bitDepth = r.u16();
    if (out.tag != kYipfTag && out.tag != kYapfTag) return false;
    const uint64_t tableEnd = kYipHeaderSize + uint64_t(out.frameCount) * kYipFrameRecordSize;
    if (tableEnd > memberSize || tableEnd > headerLen) return false;
    out.frames.resize(out.frameCount);
    out.dataOffset.resize(out.frameCount);
    const uint64_t palette = out.hasPalette() ? kYipPaletteSize : 0;
    uint64_t pos = tableEnd;
    bool readable = true;
    for (size_t i = 0; i < out.frameCount; ++i) {
        YipFrame& f = out.frames[i];
        f.width = r.i32();
        f.height = r.i32();
        f.x = r.i32();
        f.y = r.i32();
        f.keyFlag = r.u32();
        f.packedSize = r.u32();
        out.dataOffset[i] = pos;
        pos += palette + f.packedSize;  // at most 65535 * (2^32 + 1024): no overflow
        // Offsets accumulate, so the first frame that runs past the end makes all later ones
        // unreadable too. With 1000 bytes, no palettes, data from 80 and packed sizes 500, 600 and
        // 10, the frames end at 580, 1180 and 1190, and readableFrames stays 1.
        if (readable && pos <= memberSize)
            out.readableFrames = i + 1;
        else
            readable = false;
    }
    return r.ok();
}

bool DecodeYipBody(const uint8_t* data, size_t size, const YipLayout& layout, size_t index,
                   std::vector<uint8_t>& planes, uint8_t* palette) {
    // Mirrors ReadFrameInto for a container already in memory. The bounds are tested again against
    // size, since the layout may have been parsed with a different member size. When false comes
    // back, planes may already have been resized or partly filled.
    if (!layout.FrameReadable(index) || !data) return false;
    const YipFrame& f = layout.frames[index];
    uint64_t pos = layout.dataOffset[index];
    if (layout.hasPalette()) {
        if (pos + kYipPaletteSize > size) return false;
        if (palette) std::memcpy(palette, data + pos, kYipPaletteSize);
        pos += kYipPaletteSize;
    }
    if (pos + f.packedSize > size) return false;
    const size_t want = PlaneBytes(layout, f);
    return OrOnNoMemory(false, [&] {
        planes.resize(want);
        return DecodeBodyExactly(data + pos, f.packedSize, planes.data(), want);
    });
}

// ---- Colour tones ----------------------------------------------------------

uint8_t GammaByte(uint8_t v, int gamma) {
    if (gamma == 0) return v;
    // The exponent halves for every 100 steps, so positive gamma brightens and negative darkens,
    // while 0 and 255 stay fixed. Gamma 100 gives exponent 0.5 and takes 64 to 127; gamma -100
    // gives exponent 2 and takes 128 to 64.
    const double e = std::pow(0.5, double(gamma) / 100.0);
    const double r = 255.0 * std::pow(double(v) / 255.0, e);
    const int t = int(r);  // truncation toward zero
    return uint8_t(t < 0 ? 0 : t > 255 ? 255 : t);
}

void ApplyPlaneGamma(int width, int height, int redGamma, int greenGamma, int blueGamma, int brightness,
                     uint8_t* planes) {
    // planes must hold three consecutive planes of width x height bytes. The curve is worked out
    // once for the 256 possible values, then applied by lookup. Brightness is added after the
    // gamma, to all three planes alike.
    if (!planes || width <= 0 || height <= 0) return;
    const size_t n = size_t(width) * size_t(height);
    const int gammas[3] = {blueGamma, greenGamma, redGamma};  // planes are blue, green, red
    for (int p = 0; p < 3; ++p) {
        uint8_t table[256];
        for (int v = 0; v < 256; ++v) {
            int t = GammaByte(uint8_t(v), gammas[p]);
            if (brightness != 0) t = std::clamp(t + brightness, 0, 255);
            table[v] = uint8_t(t);
        }
        if (gammas[p] == 0 && brightness == 0) continue;
        uint8_t* plane = planes + n * size_t(p);
        for (size_t i = 0; i < n; ++i) plane[i] = table[plane[i]];
    }
}

void ApplyPictureTone(int tone, int width, int height, uint8_t* planes) {
    struct Tone {
        int red, green, blue, brightness;
    };
    // Indexed by tone; the order is red, green, blue, brightness. Tone 3 raises red by gamma 40
    // and then every plane by 10. Tones 9 to 13 have zero rows because they act on masks in
    // ApplyMaskTone; tone 17 acts on both.
    static const Tone kTones[21] = {
        {0, 0, 0, 0},      {0, 0, 0, -10},     {15, 0, 0, 0},      {40, 0, 0, 10},   {0, 0, 10, -10},
        {0, 0, 25, -25},   {0, 0, 25, -40},    {0, 0, 10, -5},     {0, 0, 15, -40},  {0, 0, 0, 0},
        {0, 0, 0, 0},      {0, 0, 0, 0},       {0, 0, 0, 0},       {0, 0, 0, 0},     {0, 0, 0, 0},
        {0, 0, 0, 0},      {0, 0, 20, 10},     {40, 0, 0, 10},     {-55, 100, -53, -40},
        {-55, 100, -53, -40}, {-55, 100, -53, -40},
    };
    if (!planes || width <= 0 || height <= 0 || tone < 0 || tone > 20) return;
    const size_t n = size_t(width) * size_t(height) * 3;
    // The two fills must come before the table lookup: their rows are zero and would leave the
    // picture unchanged.
    if (tone == 14) { std::memset(planes, 0, n); return; }
    if (tone == 15) { std::memset(planes, 255, n); return; }
    const Tone& t = kTones[tone];
    ApplyPlaneGamma(width, height, t.red, t.green, t.blue, t.brightness, planes);
}

void ApplyMaskTone(int tone, size_t count, uint8_t* mask) {
    // Scales mask values down, truncating: tone 13 turns 255 into 76. Tones without a factor leave
    // the mask as it is.
    double factor;
    switch (tone) {
    case 9: factor = 0.8; break;
    case 10: factor = 0.7; break;
    case 11: factor = 0.6; break;
    case 12: factor = 0.4; break;
    case 13: case 17: factor = 0.3; break;
    default: return;
    }
    if (!mask) return;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = uint8_t(int(double(v) * factor));
    for (size_t i = 0; i < count; ++i) mask[i] = table[mask[i]];
}

// ---- File-level readers ----------------------------------------------------

bool ReadDataMember(const char* archive, const char* name, std::vector<uint8_t>& out, size_t maxSize) {
    out.clear();
    return OrOnNoMemory(false, [&] {
        MemberStream s;
        // The size limit is tested before ReadAll makes its buffer.
        if (!s.OpenForReader(archive, name) || s.size() > maxSize) return false;
        return s.ReadAll(out);
    });
}

bool ReadDataMemberStart(const char* archive, const char* name, std::vector<uint8_t>& out, size_t count) {
    out.clear();
    return OrOnNoMemory(false, [&] {
        MemberStream s;
        if (!s.OpenForReader(archive, name)) return false;
        // A shorter member is no failure: asking for 64 bytes of a 10-byte member returns true
        // with 10 bytes, so callers must look at out.size().
        out.resize(size_t(std::min<uint64_t>(s.size(), count)));
        return s.ReadAt(0, out.data(), out.size());
    });
}

bool DataMemberFound(const char* archive, const char* name) {
    return OrOnNoMemory(false, [&] {
        MemberStream s;
        if (s.OpenForReader(archive, name)) return true;
        // Masks are never taken from a PNG.
        const std::string_view n(name ? name : "");
        // The length test keeps size() - 4 from wrapping, and also rules out a null name before
        // PngNameForPicture gets it.
        if (!HasArchive(archive) || n.size() < 4 || !AsciiEqualNoCase(n.substr(n.size() - 4), ".yip")) return false;
        MemberStream png;
        return png.OpenForReader(archive, PngNameForPicture(name).c_str());
    });
}

// Takes the count from the header alone, without checking the table or the data. A frame counted
// here can therefore still be refused by GetYipFrameInfo or the loaders. Failure and an empty
// container both give 0.
int GetYipFrameCount(const char* archive, const char* name) {
    return OrOnNoMemory(0, [&] {
        MemberStream s;
        if (!s.OpenForReader(archive, name)) return 0;
        uint8_t head[kYipHeaderSize];
        if (!s.ReadAt(0, head, sizeof head) || LoadU32(head) != kYipfTag) return 0;
        return int(LoadU16(head + 4));
    });
}

int GetYipFrameInfo(const char* name, const char* archive, YipFrame* out, int* outBitDepth, int frame,
                    int noPng) {
    return OrOnNoMemory(0, [&] {
        // A replacement PNG stands for frame 1 only; other frames come from the container. Only
        // its header is requested, as the size is all that is needed, and its position and key
        // flag read as 0.
        if (frame == 1 && !noPng) {
            PngImage png;
            if (OpenReplacementPng(name, archive, true, png)) {
                if (out) *out = YipFrame{png.width, png.height, 0, 0, 0, 0};
                if (outBitDepth) *outBitDepth = 24;
                return 1;
            }
        }
        MemberStream s;
        YipLayout layout;
        if (!OpenYipfFrame(s, archive, name, frame, layout)) return 0;
        // The caller sizes its buffers from the record: only a frame that can
        // be read answers.
        if (!layout.FrameReadable(size_t(frame - 1))) return 0;
        const YipFrame& f = layout.frames[size_t(frame - 1)];
        if (out) *out = f;
        if (outBitDepth) *outBitDepth = layout.bitDepth;
        return 1;
    });
}

namespace {

// Fills out from the replacement PNG or the container. Failures after the record was copied reset
// out here; an allocation failure leaves it half filled for LoadPicture to clear.
template <class Picture>
bool ReadYipPicture(const char* name, const char* archive, int frame, int tone, Picture& out) {
    PngImage png;
    if (frame == 1 && OpenReplacementPng(name, archive, false, png)) {
        out.frame = YipFrame{png.width, png.height, 0, 0, 0, 0};
        out.bitDepth = 24;
        out.planes.resize(size_t(png.width) * size_t(png.height) * 3);
        SplitPngPlanes(png, out.planes.data());
    } else {
        MemberStream s;
        YipLayout layout;
        if (!OpenYipfFrame(s, archive, name, frame, layout)) return false;
        const size_t index = size_t(frame - 1);
        out.frame = layout.frames[index];
        out.bitDepth = layout.bitDepth;
        if (layout.hasPalette()) {
            uint8_t palette[kYipPaletteSize];
            OverwrittenBytes indices;
            if (!ReadFrame(s, layout, index, indices, palette)) {
                out = Picture{};
                return false;
            }
            // Palette pictures are widened to the same blue, green, red plane order as the others.
            // Entries take four bytes, of which the first three are used: index 5 reads palette
            // bytes 20, 21 and 22.
            const size_t n = indices.size();
            out.planes.resize(n * 3);
            uint8_t* b = out.planes.data();
            uint8_t* g = b + n;
            uint8_t* r = g + n;
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* e = palette + 4 * indices[i];
                b[i] = e[0];
                g[i] = e[1];
                r[i] = e[2];
            }
        } else if (!ReadFrame(s, layout, index, out.planes, nullptr)) {
            out = Picture{};
            return false;
        }
    }
    // Runs last because tones change colours; applied before the palette lookup they would change
    // indices instead.
    ApplyPictureTone(tone, out.frame.width, out.frame.height, out.planes.data());
    return true;
}

template <class Picture>
bool LoadPicture(const char* name, const char* archive, int frame, int tone, Picture& out) {
    out = Picture{};
    if (OrOnNoMemory(false, [&] { return ReadYipPicture(name, archive, frame, tone, out); })) return true;
    out = Picture{};
    return false;
}

}  // namespace

bool LoadYipPicture(const char* name, const char* archive, int frame, int tone, YipPicture& out) {
    return LoadPicture(name, archive, frame, tone, out);
}

bool LoadYipPlanes(const char* name, const char* archive, int frame, int tone, YipPlanes& out) {
    return LoadPicture(name, archive, frame, tone, out);
}

int LoadYipImage(const char* name, YipFrame* out, const char* archive, uint8_t* planes, size_t planesSize,
                 int frame, int tone) {
    // Decoded into a temporary first, so the caller's buffer and record stay untouched when
    // loading fails or the planes do not fit.
    YipPlanes pic;
    if (!planes || !LoadYipPlanes(name, archive, frame, tone, pic)) return 0;
    if (pic.planes.size() > planesSize) return 0;
    std::memcpy(planes, pic.planes.data(), pic.planes.size());
    if (out) *out = pic.frame;
    return 1;
}

int LoadYipMask(const char* name, const char* archive, YipFrame* out, uint8_t* mask, size_t maskSize, int frame,
                int tone) {
    if (!mask) return 0;
    return OrOnNoMemory(0, [&] {
        MemberStream s;
        YipLayout layout;
        // Masks must be 8 bits deep and come from the container only. Unlike LoadYipImage, the
        // frame is decoded straight into the caller's buffer, so a failed decode can leave it
        // partly written; out is set only on success.
        if (!OpenYipfFrame(s, archive, name, frame, layout) || layout.bitDepth != 8) return 0;
        const size_t index = size_t(frame - 1);
        if (!ReadFrameInto(s, layout, index, mask, maskSize, nullptr)) return 0;
        ApplyMaskTone(tone, PlaneBytes(layout, layout.frames[index]), mask);
        if (out) *out = layout.frames[index];
        return 1;
    });
}

// ---- Open-container interface ----------------------------------------------

namespace {

// Fills the open-container record from its bytes; the error code tells how.
void ParseYipFile(YipFile& f) {
    // Codes set here: -1 too short for a header, -3 unknown tag, -4 bad frame table. OpenYipBytes
    // adds -2 for lack of memory. The other calls refuse a file whose error is not 0.
    if (f.bytes.size() < kYipHeaderSize) {
        f.error = -1;
        return;
    }
    const uint32_t tag = LoadU32(f.bytes.data());
    if (tag != kYipfTag && tag != kYapfTag) {
        f.error = -3;
        f.bytes.clear();
        return;
    }
    if (!ParseYipLayout(f.bytes.data(), f.bytes.size(), f.bytes.size(), f.layout)) {
        f.error = -4;
        f.bytes.clear();
        return;
    }
    f.error = 0;
    f.tag = tag;
    f.frameCount = f.layout.frameCount;
    f.bitDepth = f.layout.bitDepth;
    // DecodeYipFrame chooses its output by this: 0 is the masked texture kind, 2 an 8-bit picture,
    // 1 any other picture depth.
    f.kind = tag == kYapfTag ? 0 : (f.bitDepth == 8 ? 2 : 1);
    f.frames = f.layout.frames;
    f.dataPos = kYipHeaderSize + uint64_t(f.frameCount) * kYipFrameRecordSize;
}

}  // namespace

YipFile OpenYipBytes(std::vector<uint8_t> bytes) {
    YipFile f;
    f.bytes = std::move(bytes);
    // The comma yields true after the parse whatever error it recorded, so false here means lack
    // of memory alone, and the half-filled record is dropped.
    if (!OrOnNoMemory(false, [&] { return ParseYipFile(f), true; })) {
        f = YipFile{};
        f.error = -2;
    }
    return f;
}

YipFile OpenYipFile(const char* archive, const char* name) {
    std::vector<uint8_t> bytes;
    // -1 tells that the file could not be opened or read, -2 that memory ran out; later codes come
    // from OpenYipBytes. The stream is closed when the lambda ends, so an open YipFile holds no
    // file handle.
    const int read = OrOnNoMemory(-2, [&] {
        MemberStream s;
        return s.OpenFromWorkingFolder(archive, name) && s.ReadAll(bytes) ? 0 : -1;
    });
    if (read != 0) {
        YipFile failed;
        failed.error = read;
        return failed;
    }
    return OpenYipBytes(std::move(bytes));
}

void CloseYipFile(YipFile& file) {
    file = YipFile{};
}

int GetYipFrameSize(const YipFile& file, int index, int* width, int* height, uint32_t* keyFlag) {
    // Frames count from 0 in the open-container calls, but from 1 in the readers that take a name.
    if (file.error != 0 || index < 0 || index >= int(file.frameCount)) return 0;
    if (!file.layout.FrameReadable(size_t(index))) return 0;
    const YipFrame& f = file.frames[size_t(index)];
    if (width) *width = f.width;
    if (height) *height = f.height;
    if (keyFlag) *keyFlag = f.keyFlag;
    return 1;
}

int DecodeYipFrame(const uint32_t masks[4], int index, YipFile& file, void* dest, int pitch, YipRect* clip,
                   int destBitsPerPixel, size_t destSize) {
    if (file.error != 0 || index < 0 || index >= int(file.frameCount) || !dest) return 0;
    if (file.kind == 1) return 0;  // 24-bit pictures never go to textures
    if (file.kind == 2 && destBitsPerPixel != 8) return 0;
    if (file.kind == 0) {
        if (!masks) return 0;
        // A zero mask has no lowest bit: countr_zero would give 32, and shifting a 32-bit value
        // that far is undefined.
        for (int k = 0; k < 4; ++k)
            if (masks[k] == 0) return 0;
    }
    const YipFrame& f = file.frames[size_t(index)];
    YipRect r{0, 0, f.width, f.height};
    if (clip) {
        // Narrowed on all four sides; the caller sees what was used.
        clip->left = std::clamp(clip->left, 0, f.width);
        // Right and bottom are held at or beyond left and top, so a reversed clip becomes empty:
        // on a 100-wide frame, left 120 and right 50 both end as 100. The caller's clip is changed
        // even when a later check returns 0.
        clip->top = std::clamp(clip->top, 0, f.height);
        clip->right = std::clamp(clip->right, clip->left, f.width);
        clip->bottom = std::clamp(clip->bottom, clip->top, f.height);
        r = *clip;
    }
    const int bytesPerPixel = file.kind == 2 ? 1 : (destBitsPerPixel == 32 ? 4 : 2);
    const size_t rows = size_t(r.bottom - r.top), cols = size_t(r.right - r.left);
    if (rows && cols) {
        if (pitch <= 0 || size_t(pitch) < cols * size_t(bytesPerPixel)) return 0;
        // The last row needs only its pixels, not a full pitch: 3 rows of 10 four-byte pixels at
        // pitch 64 need 2 * 64 + 40 = 168 bytes.
        if ((rows - 1) * size_t(pitch) + cols * size_t(bytesPerPixel) > destSize) return 0;
    }
    std::vector<uint8_t> planes;
    if (!DecodeYipBody(file.bytes.data(), file.bytes.size(), file.layout, size_t(index), planes)) return 0;
    const size_t w = size_t(f.width), plane = w * size_t(f.height);
    auto* out = static_cast<uint8_t*>(dest);
    if (file.kind == 2) {
        // The clip's top left corner lands at the start of dest, not at its position in the frame;
        // the texture path below does the same.
        for (size_t y = 0; y < rows; ++y)
            std::memcpy(out + y * size_t(pitch), planes.data() + (size_t(r.top) + y) * w + size_t(r.left), cols);
        return 1;
    }
    int shift[4];
    // Plane k goes into the bits of masks[k], shifted to the mask's lowest set bit. With mask
    // 0x00FF0000 the shift is 16, and 0x80 becomes 0x00800000.
    for (int k = 0; k < 4; ++k) shift[k] = std::countr_zero(masks[k]);
    for (size_t y = 0; y < rows; ++y) {
        const size_t src = (size_t(r.top) + y) * w + size_t(r.left);
        uint8_t* row = out + y * size_t(pitch);
        for (size_t x = 0; x < cols; ++x) {
            uint32_t px = 0;
            if (bytesPerPixel == 4) {
                for (int k = 0; k < 4; ++k) px |= (uint32_t(planes[plane * size_t(k) + src + x]) << shift[k]) & masks[k];
                StoreU32(row + 4 * x, px);
            } else {
                // Sixteen-bit pixels keep the top four bits of each plane: 0xB7 under mask 0x0F00
                // becomes 0xB, shifted by 8 to 0x0B00.
                for (int k = 0; k < 4; ++k)
                    px |= (uint32_t(planes[plane * size_t(k) + src + x] >> 4) << shift[k]) & masks[k];
                StoreU16(row + 2 * x, uint16_t(px));
            }
        }
    }
    return 1;
}

// ---- PNG opened from the working folder ------------------------------------

PngImage OpenPngImage(const char* archive, const char* name, bool headerOnly) {
    // The failure result is built before the guarded read, ready to be returned if an allocation
    // inside it fails.
    PngImage noMemory;
    noMemory.error = -4;
    return OrOnNoMemory(noMemory, [&] {
        MemberStream s;
        std::vector<uint8_t> bytes;
        if (!s.OpenFromWorkingFolder(archive, name) || !s.ReadAll(bytes)) return PngImage{};
        return ReadPngImage(bytes.data(), bytes.size(), headerOnly);
    });
}

}  // namespace hs
