#include "scene/weather.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/random.h"
#include "platform/archive.h"
#include "platform/cpu_features.h"
#include "platform/lzss.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/small_data.h"
#include "platform/work_meter.h"
#include "platform/yip.h"
#include "scene/layers.h"
#include "scene/transition_steps.h"
#include "state/scene_tweens.h"
#include "state/screen_modes.h"
#include "state/script_variables.h"
#include "state/system_planes.h"
#include "state/wait_flags.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hs {

namespace {

constexpr uint32_t kStepMs = 15;

// The sprite sheets start-up loads.
constexpr int32_t kSlotSnow = 2045;
constexpr int32_t kSlotRain = 2043;
constexpr int32_t kSlotRain2 = 2044;
constexpr int32_t kSlotRain3 = 2001;
constexpr int32_t kSlotSun = 2007;
constexpr int32_t kSlotLight = 2004;
constexpr int32_t kSlotSakura[kWeatherDepthCount] = {1997, 1998, 1999};
constexpr int32_t kSakuraMask[kWeatherDepthCount] = {kWeatherMaskSakuraL, kWeatherMaskSakuraM, kWeatherMaskSakuraS};

// Spawn intervals (ms) by intensity row and depth layer, and base speeds (px
// per step) by depth layer, of kinds 1 to 16 (9 and 10 move by their own rules).
struct KindTable {
    uint16_t interval[2][kWeatherDepthCount];
    int16_t speed[kWeatherDepthCount];
};
constexpr KindTable kSnowFall{{{150, 120, 60}, {90, 45, 30}}, {2, 2, 1}};
constexpr KindTable kRainFall{{{24, 12, 8}, {8, 4, 2}}, {30, 40, 80}};
constexpr KindTable kSnowDrift{{{160, 120, 100}, {120, 100, 80}}, {8, 6, 4}};
constexpr KindTable kLargeFlakes{{{1320, 880, 720}, {660, 440, 360}}, {2, 2, 1}};
constexpr KindTable kDrivingSnow{{{24, 12, 8}, {8, 4, 2}}, {16, 12, 10}};
constexpr KindTable kNoSpawn{{{0, 0, 0}, {0, 0, 0}}, {0, 0, 0}};
constexpr KindTable kPetals14{{{800, 300, 100}, {400, 150, 50}}, {24, 10, 4}};
constexpr KindTable kPetals15{{{800, 300, 100}, {400, 150, 50}}, {10, 10, 4}};
constexpr KindTable kPetals16{{{800, 300, 100}, {400, 150, 50}}, {10, 4, 1}};
constexpr KindTable kKinds[kWeatherKindCount + 1] = {
    kNoSpawn,    kSnowFall,    kRainFall,    kSnowDrift, kSnowDrift, kSnowDrift, kLargeFlakes,
    kDrivingSnow, kDrivingSnow, kNoSpawn,    kNoSpawn,   kSnowFall,  kRainFall,  kRainFall,
    kPetals14,   kPetals15,    kPetals16,
};

bool IsRainKind(int32_t kind) { return kind == 2 || kind == 12 || kind == 13; }
bool IsPetalKind(int32_t kind) { return kind >= 14 && kind <= 16; }

// Petals: per depth layer, each shape's strip (left edge, width, height).
struct PetalShape {
    int32_t x, width, height;
};
constexpr PetalShape kPetalShapes[kWeatherDepthCount][kPetalShapeCount] = {
    {{0, 91, 72}, {91, 86, 84}, {177, 35, 68}, {212, 33, 64}, {245, 82, 76}, {327, 81, 80}},
    {{0, 46, 36}, {46, 43, 42}, {89, 18, 34}, {107, 17, 32}, {124, 41, 38}, {165, 41, 40}},
    {{0, 23, 18}, {23, 22, 21}, {45, 9, 17}, {54, 9, 16}, {63, 21, 19}, {84, 21, 20}},
};
// The horizontal drift of each shape's frames.
constexpr int32_t kPetalDrift[kPetalShapeCount][15] = {
    {0, 42, 42, 46, 40, 36, 38, 40, 57, 41, 38, 46, 47, 39, 32},
    {0, 62, 35, 54, 41, 64, 91, 55, 43, 90},
    {0, 51, 50, 33, 35, 41, 49, 40, 45, 35},
    {0, 3, -17, -13, 2, -7, -21, -26, 4, -10},
    {0, 100, 41, 82, 43, 87, 72, 75},
    {0, 100, 92, 91, 104, 99},
};

// Sun glare and lights.
constexpr int kGlareCount = 8;
constexpr uint32_t kGlarePeriodMs = 1000;
constexpr uint32_t kGlareStartAfterMs = 415;
constexpr int kLightCount = 4;
constexpr uint32_t kLightPeriodMs = 2000;
constexpr uint32_t kLightHalfPeriodMs = 1000;
constexpr double kLightRadius = 50.0;

// Seeding by the instruction: particles per depth layer for an even and an
// odd intensity.
constexpr int32_t kWeatherCounts[6] = {17, 11, 11, 8, 8, 7};

int PositiveModulo(int64_t v, int32_t m) { return int(((v % m) + m) % m); }

// rand() mod n, as the engine's generator gives it.
int32_t Random(int32_t n) { return NextRandom() % n; }

// ---- Sheets ------------------------------------------------------------------

// One cell of a sprite sheet and the mask that gives its alpha.
struct Cell {
    int32_t slot = 0;
    const MaskPlane* mask = nullptr;
    Rect rect;
};

// A cell outside its sheet or its mask would be read past their ends: such a
// cell shows nothing.
bool CellInside(const Cell& c) {
    int32_t w = 0, h = 0;
    if (!c.mask || !*c.mask || !GetSlotSize(c.slot, &w, &h)) return false;
    const Rect& r = c.rect;
    return !r.Empty() && r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.right <= c.mask->width &&
           r.bottom <= c.mask->height;
}

const MaskPlane* WeatherMask(int index) { return &g_systemPlanes.weather[index]; }

// The scratch alpha of one sprite.
std::vector<uint8_t>& Scratch(size_t bytes) {
    static std::vector<uint8_t> scratch;
    if (scratch.size() < bytes) scratch.resize(bytes);
    return scratch;
}

// ---- Transitions -------------------------------------------------------------

// How far the running transition has come on its kind's steps, as a byte:
// trunc(step / steps * 255), the step taken from the time so that it never
// passes the kind's last step; 0 for a kind without steps.
int32_t TransitionFadeByte(uint32_t now) {
    const int32_t count = GetTransitionStepCount(g_transitionState.kind);
    if (count <= 0) return 0;
    const int32_t step = std::clamp(GetTransitionProgressAt(count, now), 0, count);
    return int32_t(int64_t(step) * 255 / count);
}

// How the weather is drawn this frame.
struct DrawMode {
    bool hidden = false;      // variable 987 is 2 and no transition runs
    bool transition = false;  // scaled by `fade` and blended linearly
    int32_t fade = 255;
};

DrawMode CurrentDrawMode(uint32_t now) {
    DrawMode m;
    const int16_t rule = Var(kVarWeatherTransition);
    if (IsTransitionActive() && rule != 0) {
        m.transition = true;
        m.fade = TransitionFadeByte(now);
        if (rule == 2) m.fade = 255 - m.fade;
    } else if (rule == 2) {
        m.hidden = true;
    }
    return m;
}

// ---- Occlusion ---------------------------------------------------------------

// One row of the occlusion: v = (255 - K) * v >> 8, K scaled first when
// asked. Every product stays below 2^16 with bytes for the plane, the alpha
// and the scale, so 16-bit lanes hold them.
template <bool kScaled>
void OccludeRow(uint8_t* v, const uint8_t* k, int32_t n, int32_t scale) {
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), s16 = _mm_set1_epi16(int16_t(scale));
    const auto lanes = [&](__m128i kv, __m128i vv) {
        if (kScaled) kv = _mm_srli_epi16(_mm_mullo_epi16(kv, s16), 8);
        return _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, kv), vv), 8);
    };
    for (; x + 16 <= n; x += 16) {
        const __m128i kb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
        const __m128i lo = lanes(_mm_unpacklo_epi8(kb, zero), _mm_unpacklo_epi8(vb, zero));
        const __m128i hi = lanes(_mm_unpackhi_epi8(kb, zero), _mm_unpackhi_epi8(vb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) {
        int32_t kv = k[x];
        if (kScaled) kv = (kv * scale) >> 8;
        v[x] = uint8_t(((255 - kv) * v[x]) >> 8);
    }
}

// Lowers the alpha of `r` (rows of `stride` from `out`, (0, 0) at r's corner)
// behind a plane whose byte (0, 0) lies at screen `origin`, rows `planeStride`
// apart, `planeRows` rows, where it covers `cover`: v = (255 - K) * v >> 8,
// with K scaled by `scale` / 256 when scale is 0..255.
void Occlude(uint8_t* out, int32_t stride, const Rect& r, const uint8_t* plane, int32_t planeStride,
             int32_t planeRows, int64_t originX, int64_t originY, const Rect& cover, int32_t scale) {
    const int64_t left = std::max<int64_t>({r.left, cover.left, originX});
    const int64_t top = std::max<int64_t>({r.top, cover.top, originY});
    const int64_t right = std::min<int64_t>({r.right, cover.right, originX + planeStride});
    const int64_t bottom = std::min<int64_t>({r.bottom, cover.bottom, originY + planeRows});
    if (right <= left || bottom <= top) return;
    const int32_t n = int32_t(right - left);
    for (int64_t y = top; y < bottom; ++y) {
        const uint8_t* k = plane + (y - originY) * planeStride + (left - originX);
        uint8_t* v = out + (y - r.top) * stride + (left - r.left);
        if (scale >= 0)
            OccludeRow<true>(v, k, n, scale);
        else
            OccludeRow<false>(v, k, n, 0);
    }
}

// The background picture's pixel (0, 0) on the screen.
Point BackgroundOrigin() {
    const LayerRecord& bg = Layer(0);
    return Point{bg.dstRect.left - bg.srcRect.left, bg.dstRect.top - bg.srcRect.top};
}

bool ClipBit(const uint8_t* bits, int32_t stride, int64_t x, int64_t y) {
    return (bits[y * stride + (x >> 3)] & (0x80 >> (x & 7))) != 0;
}

// ---- Drawing -----------------------------------------------------------------

// Draws one sprite onto the screen image through its clipped alpha.
void DrawSprite(const Cell& cell, Point at, bool additive, const DrawMode& mode) {
    if (!CellInside(cell)) return;
    const Size size{cell.rect.Width(), cell.rect.Height()};
    std::vector<uint8_t>& scratch = Scratch(size_t(size.width) * size_t(size.height));
    Rect vis;
    if (!ClipWeatherSprite(size, Point{cell.rect.left, cell.rect.top}, at, cell.mask->plane, cell.mask->width,
                           scratch.data(), size.width, &vis))
        return;
    uint32_t flags = additive ? kBlendAdditive : 0u;
    if (mode.transition) {
        for (int32_t y = 0; y < vis.Height(); ++y) {
            uint8_t* row = scratch.data() + size_t(y) * size_t(size.width);
            for (int32_t x = 0; x < vis.Width(); ++x) row[x] = uint8_t((row[x] * mode.fade) >> 8);
        }
        flags = 0;
    }
    const Point src{cell.rect.left + vis.left - at.x, cell.rect.top + vis.top - at.y};
    BlendThroughRectAlpha(Size{vis.Width(), vis.Height()}, src, slot::kScreenImage, cell.slot, Point{vis.left, vis.top},
                          scratch.data(), size.width, flags);
}

// ---- Drawing along the sheet's runs ----------------------------------------------
//
// A sheet is mostly clear: a streak is a thin line through its cell. Each cell
// a frame draws is read once into blocks, runs of bytes that hold anything
// and stand in the same columns on rows one below the other; every sprite of
// that cell then reads, clips, hides and blends those blocks alone. Outside
// them the alpha is 0, and an alpha of 0 leaves the screen as it is, so the
// picture is the one ClipWeatherSprite and a blend through the whole
// rectangle give.

// Columns and rows of a cell, its top left corner at (0, 0).
struct AlphaBlock {
    int32_t left, right, top, bottom;
};

// The pixels of a cell's narrow blocks, read once a frame: each one's place
// in the cell, the sheet's pixel and the mask's byte, side by side so that
// the vector kernels load a run of any of them at once.
struct CellPixels {
    std::vector<int32_t> x, y;
    std::vector<uint32_t> colour, alpha;
    void Resize(size_t n) {
        x.resize(n);
        y.resize(n);
        colour.resize(n);
        alpha.resize(n);
    }
};

// Blocks at least this wide are blended through the row kernels, narrower
// ones pixel by pixel.
constexpr int32_t kWideBlock = 16;
// Screen rows a band of sprites drawn in place holds.
constexpr int32_t kBandRows = 32;

struct CellBlocks {
    int32_t slot = 0;
    const uint8_t* plane = nullptr;
    int32_t maskWidth = 0;
    Rect rect;
    std::vector<AlphaBlock> blocks;
    std::vector<size_t> open, next;  // blocks the row above ended, and this row's
    // For drawing in place, once the frame first does: the narrow blocks'
    // pixels row by row (row y's are pixels[rowStart[y]] up to
    // pixels[rowStart[y + 1]]) and the wide blocks.
    bool pixelsRead = false;
    CellPixels pixels;
    std::vector<uint32_t> rowStart;
    std::vector<AlphaBlock> wide;
};

// A gap this long between two runs of a row splits them; a shorter one is
// blended through (its zeros cost less than a second run).
constexpr int32_t kRunGap = 16;

// Adds row `y`'s runs, each to the block of the row above in the same columns
// or as a block of its own.
void AddRowRuns(CellBlocks& c, const uint8_t* row, int32_t w, int32_t y) {
    c.next.clear();
    const auto add = [&](int32_t left, int32_t right) {
        for (size_t i : c.open) {
            AlphaBlock& b = c.blocks[i];
            if (b.left == left && b.right == right) {
                b.bottom = y + 1;
                c.next.push_back(i);
                return;
            }
        }
        c.next.push_back(c.blocks.size());
        c.blocks.push_back(AlphaBlock{left, right, y, y + 1});
    };
    int32_t x = 0;
    while (x < w) {
        while (x + 8 <= w) {
            uint64_t v;
            std::memcpy(&v, row + x, 8);
            if (v) break;
            x += 8;
        }
        while (x < w && row[x] == 0) ++x;
        if (x >= w) break;
        const int32_t left = x;
        int32_t last = x;
        for (; x < w && x - last < kRunGap; ++x)
            if (row[x]) last = x;
        add(left, last + 1);
        x = last + 1;
    }
    std::swap(c.open, c.next);
}

// Where the weather may show (the clip mask's size, the background picture,
// or the screen under a zoom) and the clip bits that cut it.
struct ClipArea {
    Rect area = kScreenRect;
    const uint8_t* bits = nullptr;  // the clip bits and the screen position of their (0, 0)
    int32_t bitStride = 0;
    int64_t bitsX = 0, bitsY = 0;
    size_t bitBytes = 0;  // all the bits there are to read
};

// False when there is neither a clip nor a background picture: nothing shows.
bool FindClipArea(ClipArea& c) {
    const WeatherState& w = g_weather;
    c = ClipArea{};
    if (w.clipBits && Layer(0).zoomed) {
        c.bits = w.screenClipBits.get();
        c.bitStride = kWeatherScreenClipStride;
        c.bitBytes = size_t(kWeatherScreenClipStride) * size_t(kScreenH);
        return true;
    }
    int32_t cw = w.clipWidth, ch = w.clipHeight;
    if (w.clipBits) {
        c.bits = w.clipBits.get();
        c.bitStride = w.clipStride;
        c.bitBytes = size_t(w.clipStride) * size_t(w.clipHeight);
    } else if (!GetSlotSize(slot::kBackgroundPicture, &cw, &ch)) {
        return false;
    }
    const Point origin = BackgroundOrigin();
    c.bitsX = origin.x;
    c.bitsY = origin.y;
    c.area = Rect{int32_t(std::max<int64_t>(c.bitsX, 0)), int32_t(std::max<int64_t>(c.bitsY, 0)),
                  int32_t(std::clamp<int64_t>(c.bitsX + cw, 0, kScreenW)),
                  int32_t(std::clamp<int64_t>(c.bitsY + ch, 0, kScreenH))};
    return true;
}

// What hides the weather, in the order it lowers the alpha:
// `hide(plane, stride, rows, x, y, cover, scale)` for a plane whose byte
// (0, 0) lies at screen (x, y), hiding within `cover`, its K scaled by
// scale / 256 (-1: as it stands); `clear(rect)` where all is hidden.
template <class Hide, class Clear>
void ForEachOccluder(Hide&& hide, Clear&& clear) {
    // The visible picture layers.
    const uint32_t now = NowMs();
    for (int k = 0; k < kPictureLayerCount; ++k) {
        const LayerRecord& l = PictureLayer(k);
        if (!l.visible) continue;
        int32_t scale = -1;
        const int32_t fade = MoveFadeAlpha(l, now);
        if (fade >= 0) {
            // A layer fading in hides nothing until its fade has ended.
            if (l.moveFade == 1) continue;
            scale = fade;
        }
        if (l.zoomed) {
            // A zoomed layer off the screen is not drawn and hides nothing.
            if (!l.onScreen || !l.zoomMask) continue;
            const Rect& z = l.zoomDstRect;
            hide(l.zoomMask.plane, l.zoomMask.width, l.zoomMask.height, int64_t(z.left), int64_t(z.top), z, scale);
        } else if (l.mask) {
            hide(l.mask.plane, l.mask.width, l.mask.height, int64_t(l.dstRect.left) - l.srcRect.left,
                 int64_t(l.dstRect.top) - l.srcRect.top, l.dstRect, scale);
        }
    }
    // The shown sprite overlays of visible layers.
    for (int k = 0; k < kPictureLayerCount; ++k) {
        const SpriteOverlay& o = g_sceneLayers.overlays[k];
        const LayerRecord& l = PictureLayer(k);
        if (!l.visible || !o.shown || !o.mask) continue;
        const int64_t ox = int64_t(l.dstRect.left) + o.offsetX, oy = int64_t(l.dstRect.top) + o.offsetY;
        const Rect cover{FarClamp(ox), FarClamp(oy), FarClamp(ox + o.width), FarClamp(oy + o.height)};
        hide(o.mask.plane, o.mask.width, o.mask.height, ox, oy, cover, -1);
    }
    // The shown picture view: without a mask it hides all it covers.
    const PictureView& v = g_sceneTweens.view;
    if (!v.shown) return;
    if (!v.mask)
        clear(v.dstRect);
    else
        hide(v.mask.plane, v.mask.width, v.mask.height, int64_t(v.dstRect.left) - v.srcRect.left,
             int64_t(v.dstRect.top) - v.srcRect.top, v.dstRect, -1);
}

// What one frame's drawing shares between its sprites: step 1, the clip
// area, and the occluders.
struct FrameClip : ClipArea {
    bool drawable = false;
    struct Occluder {
        const uint8_t* plane;  // byte (0, 0) at screen (x, y)
        int32_t stride;
        int64_t x, y;
        int64_t bytes;  // all the plane holds
        Rect box;       // where it hides anything, inside its plane
        int32_t scale;  // K scaled by scale / 256, or -1 as it stands
        bool clears;    // the picture view without a mask: alpha 0
    };
    std::vector<Occluder> occluders;  // in the order they lower the alpha
    std::vector<CellBlocks> cells;
    size_t cellCount = 0;
    std::vector<AlphaSpan> spans;
    // The screen image when its layout lets the blocks be blended in place
    // (32 bits, byte channels, the whole screen), and its channel bits.
    Surface* screen = nullptr;
    uint32_t channels = 0;
    // The sprites to blend in place, in drawing order: their cell, sheet,
    // place and visible rectangle, and the first of their wide blocks not
    // yet wholly drawn.
    struct Pending {
        size_t cell;
        const Surface* sheet;
        Point at;
        Rect r;
        bool additive;
        size_t wideBlock;
    };
    std::vector<Pending> pending;
    std::vector<const Occluder*> bandOccluders;
    // An occluder as one sprite meets it in one band: whether it covers all
    // of the sprite's part there, or only some of it.
    struct SpriteOccluder {
        const Occluder* o;
        bool whole;
    };
    std::vector<SpriteOccluder> spriteOccluders;
    // Every place the narrow pixels read (the screen's rows, the clip bits,
    // the occluders' planes) lies within 32-bit offsets of its start, each
    // plane holding a whole word: the vector kernels may draw them.
    bool laneOffsets = false;
};

FrameClip& SharedFrameClip() {
    static FrameClip clip;
    return clip;
}

Rect OccluderBox(const Rect& cover, int64_t x, int64_t y, int32_t stride, int32_t rows) {
    return Rect{int32_t(std::clamp<int64_t>(std::max<int64_t>(cover.left, x), 0, kScreenW)),
                int32_t(std::clamp<int64_t>(std::max<int64_t>(cover.top, y), 0, kScreenH)),
                int32_t(std::clamp<int64_t>(std::min<int64_t>(cover.right, x + stride), 0, kScreenW)),
                int32_t(std::clamp<int64_t>(std::min<int64_t>(cover.bottom, y + rows), 0, kScreenH))};
}

// The vector kernels read words through 32-bit offsets: a word at the last
// byte of a plane is read from the plane's last word instead, so a plane
// must hold one.
bool LaneOffsetsFit(const FrameClip& f) {
    constexpr int64_t kNear = int64_t(1) << 24;
    const auto fits = [](int64_t bytes, int64_t x, int64_t y) {
        return bytes >= 4 && bytes <= INT32_MAX && x > -kNear && x < kNear && y > -kNear && y < kNear;
    };
    if (!f.screen || int64_t(f.screen->pitch) * kScreenH > INT32_MAX) return false;
    if (f.bits && !fits(int64_t(f.bitBytes), f.bitsX, f.bitsY)) return false;
    for (const FrameClip::Occluder& o : f.occluders)
        if (!o.clears && !fits(o.bytes, o.x, o.y)) return false;
    return true;
}

// The clip area and the occluders as ClipWeatherSprite finds them, once.
FrameClip& PrepareFrameClip() {
    FrameClip& f = SharedFrameClip();
    f.cellCount = 0;
    f.occluders.clear();
    f.drawable = false;
    f.laneOffsets = false;
    if (!FindClipArea(f)) return f;
    f.drawable = true;
    f.screen = nullptr;
    f.pending.clear();
    if (Surface* screen = SlotSurface(slot::kScreenImage);
        screen && HasByteChannels32(screen->format) && screen->width >= kScreenW && screen->height >= kScreenH) {
        f.screen = screen;
        f.channels = screen->format.redMask | screen->format.greenMask | screen->format.blueMask;
    }
    const auto hide = [&](const uint8_t* plane, int32_t stride, int32_t rows, int64_t x, int64_t y,
                          const Rect& cover, int32_t scale) {
        const Rect box = OccluderBox(cover, x, y, stride, rows);
        if (!box.Empty())
            f.occluders.push_back(
                FrameClip::Occluder{plane, stride, x, y, int64_t(stride) * int64_t(rows), box, scale, false});
    };
    const auto clear = [&](const Rect& cover) {
        const Rect box = OccluderBox(cover, 0, 0, kScreenW, kScreenH);
        if (!box.Empty()) f.occluders.push_back(FrameClip::Occluder{nullptr, 0, 0, 0, 0, box, -1, true});
    };
    ForEachOccluder(hide, clear);
    f.laneOffsets = LaneOffsetsFit(f);
    return f;
}

// The index of the cell's blocks in f.cells, read from its sheet the first
// time a frame draws it.
size_t BlocksOf(FrameClip& f, const Cell& cell) {
    for (size_t i = 0; i < f.cellCount; ++i) {
        const CellBlocks& c = f.cells[i];
        if (c.slot == cell.slot && c.plane == cell.mask->plane && c.maskWidth == cell.mask->width &&
            c.rect.left == cell.rect.left &&
            c.rect.top == cell.rect.top && c.rect.right == cell.rect.right && c.rect.bottom == cell.rect.bottom)
            return i;
    }
    if (f.cellCount == f.cells.size()) f.cells.emplace_back();
    CellBlocks& c = f.cells[f.cellCount++];
    c.slot = cell.slot;
    c.pixelsRead = false;
    c.plane = cell.mask->plane;
    c.maskWidth = cell.mask->width;
    c.rect = cell.rect;
    c.blocks.clear();
    c.open.clear();
    const int32_t w = cell.rect.Width();
    for (int32_t y = 0; y < cell.rect.Height(); ++y)
        AddRowRuns(c, c.plane + size_t(cell.rect.top + y) * size_t(c.maskWidth) + size_t(cell.rect.left), w, y);
    return f.cellCount - 1;
}

// ---- Sprites blended in place ------------------------------------------------------
//
// A streak's block is a pixel or two over two or three rows: handed to the
// blend as a rectangle of its own, its calls, clipping and short loops cost
// far more than its pixels. When the screen and the sheet share a 32-bit
// layout the sprites are blended here instead, by the same per-pixel rules:
// each pixel of the narrow blocks in one go from a list the cell makes once
// a frame (its place, alpha and sheet pixel), sixteen or eight of them at
// once in vector lanes where the processor has them, the wide blocks through
// the row kernels. The sprites are kept until the frame's last one, then drawn band
// by band down the screen, every sprite in its drawing order in each band: a
// pixel still meets the sprites in their order, and the screen and occluder
// rows of a band stay near at hand while all its sprites go by.

// Reads the cell's narrow pixels and wide blocks out of its blocks, its
// sheet and its mask.
void ReadCellPixels(CellBlocks& c, const Surface& sheet) {
    c.wide.clear();
    const int32_t h = c.rect.Height();
    c.rowStart.assign(size_t(h) + 1, 0);
    for (const AlphaBlock& b : c.blocks) {
        if (b.right - b.left >= kWideBlock) {
            c.wide.push_back(b);
            continue;
        }
        for (int32_t y = b.top; y < b.bottom; ++y) c.rowStart[size_t(y) + 1] += uint32_t(b.right - b.left);
    }
    for (int32_t y = 0; y < h; ++y) c.rowStart[size_t(y) + 1] += c.rowStart[size_t(y)];
    c.pixels.Resize(c.rowStart[size_t(h)]);
    c.next.assign(c.rowStart.begin(), c.rowStart.end() - 1);
    for (const AlphaBlock& b : c.blocks) {
        if (b.right - b.left >= kWideBlock) continue;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const uint8_t* m = c.plane + size_t(c.rect.top + y) * size_t(c.maskWidth) + size_t(c.rect.left);
            const uint8_t* s = sheet.At(c.rect.left, c.rect.top + y);
            for (int32_t x = b.left; x < b.right; ++x) {
                uint32_t colour;
                std::memcpy(&colour, s + size_t(x) * 4, 4);
                const size_t i = c.next[size_t(y)]++;
                c.pixels.x[i] = x;
                c.pixels.y[i] = y;
                c.pixels.colour[i] = colour;
                c.pixels.alpha[i] = m[x];
            }
        }
    }
    c.pixelsRead = true;
}

template <bool kAdditive>
uint64_t BlendWideBlocks(const FrameClip& f, FrameClip::Pending& sprite, const Rect& r,
                         const FrameClip::SpriteOccluder* occluders, size_t occluderCount, const DrawMode& mode);

#if defined(__x86_64__)
#define HS_WIDEST __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

// The whole-register forms of these leave their unused source undefined,
// which the compiler takes for a read before a write; the masked forms say
// what they take.
constexpr __mmask16 kAllLanes = 0xFFFF;
HS_WIDEST inline __m512i LanesSrlv(__m512i a, __m512i n) { return _mm512_maskz_srlv_epi32(kAllLanes, a, n); }
HS_WIDEST inline __m512i LanesSlli(__m512i a, unsigned n) { return _mm512_maskz_slli_epi32(kAllLanes, a, n); }
HS_WIDEST inline __m512i LanesSrli(__m512i a, unsigned n) { return _mm512_maskz_srli_epi32(kAllLanes, a, n); }
HS_WIDEST inline __m512i LanesMin(__m512i a, __m512i b) { return _mm512_maskz_min_epi32(kAllLanes, a, b); }
HS_WIDEST inline __m512i LanesUnpackLo(__m512i a, __m512i b) { return _mm512_maskz_unpacklo_epi32(kAllLanes, a, b); }
HS_WIDEST inline __m512i LanesUnpackHi(__m512i a, __m512i b) { return _mm512_maskz_unpackhi_epi32(kAllLanes, a, b); }

// The word at `offset` from `base` in the lanes of `m` (0 elsewhere), shifted
// right so that its first byte, and bit `bit` from its top, comes first: an
// offset within the last word reads that word, so no lane reads past `last`,
// the offset of the plane's last word.
HS_WIDEST inline __m512i GatherByteAt(const uint8_t* base, __m512i offset, __m512i last, __mmask16 m) {
    const __m512i at = LanesMin(offset, last);
    const __m512i word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, at, base, 1);
    return LanesSrlv(word, LanesSlli(_mm512_sub_epi32(offset, at), 3));
}

// BlendPixel32's blend of bytes widened to 16-bit lanes, by factors 0..256.
template <bool kAdditive>
HS_WIDEST inline __m512i MixLanes(__m512i a, __m512i b, __m512i factor) {
    if (kAdditive) return _mm512_add_epi16(a, _mm512_srli_epi16(_mm512_mullo_epi16(b, factor), 8));
    const __m512i scaled = _mm512_mullo_epi16(_mm512_sub_epi16(b, a), factor);
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_slli_epi16(a, 8), scaled), 8);
}

// The narrow pixels from..to of one sprite within `r`, sixteen at once by the
// rules of BlendSpriteInPlace's own loop: the clip bit, the occluders in
// their order, the fade, then BlendPixel32's blend in 16-bit lanes. A
// sprite's pixels lie at distinct places, so its lanes never meet.
template <bool kAdditive>
HS_WIDEST uint64_t BlendNarrowPixelsWidest(const FrameClip& f, const CellBlocks& c, Point at, const Rect& r,
                                           uint32_t from, uint32_t to, const FrameClip::SpriteOccluder* occluders,
                                           size_t occluderCount, const DrawMode& mode) {
    uint8_t* screen = f.screen->pixels.data();
    const __m512i zero = _mm512_setzero_si512(), byte = _mm512_set1_epi32(0xFF), full = byte;
    const __m512i atX = _mm512_set1_epi32(at.x), atY = _mm512_set1_epi32(at.y);
    const __m512i left = _mm512_set1_epi32(r.left), width = _mm512_set1_epi32(r.Width());
    const __m512i pitch = _mm512_set1_epi32(f.screen->pitch);
    const __m512i channels = _mm512_set1_epi32(int32_t(f.channels));
    const __m512i fade = _mm512_set1_epi32(mode.fade);
    const __m512i bitsX = _mm512_set1_epi32(int32_t(f.bitsX)), bitsY = _mm512_set1_epi32(int32_t(f.bitsY));
    const __m512i bitStride = _mm512_set1_epi32(f.bitStride);
    const __m512i bitsLast = _mm512_set1_epi32(int32_t(f.bitBytes) - 4);
    uint64_t pixels = 0;
    for (uint32_t i = from; i < to; i += 16) {
        const __mmask16 rest = to - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (to - i)) - 1);
        const __m512i x = _mm512_add_epi32(atX, _mm512_maskz_loadu_epi32(rest, c.pixels.x.data() + i));
        const __mmask16 m = _mm512_mask_cmplt_epu32_mask(rest, _mm512_sub_epi32(x, left), width);
        if (!m) continue;
        const __m512i y = _mm512_add_epi32(atY, _mm512_maskz_loadu_epi32(m, c.pixels.y.data() + i));
        __m512i a = _mm512_maskz_loadu_epi32(m, c.pixels.alpha.data() + i);
        if (f.bits) {
            const __m512i bx = _mm512_sub_epi32(x, bitsX);
            const __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(y, bitsY), bitStride),
                                                    LanesSrli(bx, 3));
            const __mmask16 shown = _mm512_mask_test_epi32_mask(m, a, a);
            const __m512i bits = GatherByteAt(f.bits, offset, bitsLast, shown);
            const __m512i seven = _mm512_set1_epi32(7);
            const __m512i bit = LanesSrlv(bits, _mm512_sub_epi32(seven, _mm512_and_si512(bx, seven)));
            a = _mm512_mask_mov_epi32(a, _mm512_mask_test_epi32_mask(shown, bit, _mm512_set1_epi32(1)), zero);
        }
        for (size_t k = 0; k < occluderCount; ++k) {
            const FrameClip::Occluder& o = *occluders[k].o;
            __mmask16 in = m;
            if (!occluders[k].whole) {
                in = _mm512_mask_cmplt_epu32_mask(in, _mm512_sub_epi32(x, _mm512_set1_epi32(o.box.left)),
                                                 _mm512_set1_epi32(o.box.Width()));
                in = _mm512_mask_cmplt_epu32_mask(in, _mm512_sub_epi32(y, _mm512_set1_epi32(o.box.top)),
                                                 _mm512_set1_epi32(o.box.Height()));
            }
            if (!in) continue;
            if (o.clears) {
                a = _mm512_mask_mov_epi32(a, in, zero);
                continue;
            }
            const __m512i offset =
                _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(y, _mm512_set1_epi32(int32_t(o.y))),
                                                    _mm512_set1_epi32(o.stride)),
                                 _mm512_sub_epi32(x, _mm512_set1_epi32(int32_t(o.x))));
            const __m512i last = _mm512_set1_epi32(int32_t(o.bytes - 4));
            __m512i kv = _mm512_and_si512(GatherByteAt(o.plane, offset, last, in), byte);
            if (o.scale >= 0) kv = LanesSrli(_mm512_mullo_epi32(kv, _mm512_set1_epi32(o.scale)), 8);
            a = _mm512_mask_mov_epi32(a, in, LanesSrli(_mm512_mullo_epi32(_mm512_sub_epi32(full, kv), a), 8));
        }
        if (mode.transition) a = LanesSrli(_mm512_mullo_epi32(a, fade), 8);
        // MaskFactor of the alpha's low byte, copied into both 16-bit halves.
        a = _mm512_and_si512(a, byte);
        __m512i factor = _mm512_mask_add_epi32(zero, _mm512_test_epi32_mask(a, a), a, _mm512_set1_epi32(1));
        factor = _mm512_or_si512(factor, LanesSlli(factor, 16));
        const __m512i place = _mm512_add_epi32(_mm512_mullo_epi32(y, pitch), LanesSlli(x, 2));
        const __m512i pa = _mm512_mask_i32gather_epi32(zero, m, place, screen, 1);
        const __m512i pb = _mm512_maskz_loadu_epi32(m, c.pixels.colour.data() + i);
        const __m512i lo = MixLanes<kAdditive>(_mm512_unpacklo_epi8(pa, zero), _mm512_unpacklo_epi8(pb, zero),
                               LanesUnpackLo(factor, factor));
        const __m512i hi = MixLanes<kAdditive>(_mm512_unpackhi_epi8(pa, zero), _mm512_unpackhi_epi8(pb, zero),
                               LanesUnpackHi(factor, factor));
        const __m512i out = _mm512_and_si512(_mm512_packus_epi16(lo, hi), channels);
        _mm512_mask_i32scatter_epi32(screen, m, place, out, 1);
        pixels += uint64_t(__builtin_popcount(m));
    }
    return pixels * 4;
}

#undef HS_WIDEST

#define HS_WIDE __attribute__((target("avx2")))

// GatherByteAt in eight lanes, `m` a mask of whole lanes.
HS_WIDE inline __m256i GatherByteAt8(const uint8_t* base, __m256i offset, __m256i last, __m256i m) {
    const __m256i at = _mm256_min_epi32(offset, last);
    const __m256i word =
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(base), at, m, 1);
    return _mm256_srlv_epi32(word, _mm256_slli_epi32(_mm256_sub_epi32(offset, at), 3));
}

// The lanes where 0 <= v < n (n positive).
HS_WIDE inline __m256i Below8(__m256i v, int32_t n) {
    const __m256i negative = _mm256_cmpgt_epi32(_mm256_setzero_si256(), v);
    return _mm256_andnot_si256(negative, _mm256_cmpgt_epi32(_mm256_set1_epi32(n), v));
}

template <bool kAdditive>
HS_WIDE inline __m256i MixLanes8(__m256i a, __m256i b, __m256i factor) {
    if (kAdditive) return _mm256_add_epi16(a, _mm256_srli_epi16(_mm256_mullo_epi16(b, factor), 8));
    const __m256i scaled = _mm256_mullo_epi16(_mm256_sub_epi16(b, a), factor);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(a, 8), scaled), 8);
}

// BlendNarrowPixelsWidest eight at a time, for processors without the
// 512-bit vectors: gathered likewise, the pixels stored one by one.
template <bool kAdditive>
HS_WIDE uint64_t BlendNarrowPixelsWide(const FrameClip& f, const CellBlocks& c, Point at, const Rect& r, uint32_t from,
                                       uint32_t to, const FrameClip::SpriteOccluder* occluders, size_t occluderCount,
                                       const DrawMode& mode) {
    uint8_t* screen = f.screen->pixels.data();
    const __m256i zero = _mm256_setzero_si256(), byte = _mm256_set1_epi32(0xFF), one = _mm256_set1_epi32(1);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i atX = _mm256_set1_epi32(at.x), atY = _mm256_set1_epi32(at.y), left = _mm256_set1_epi32(r.left);
    const __m256i pitch = _mm256_set1_epi32(f.screen->pitch), channels = _mm256_set1_epi32(int32_t(f.channels));
    const __m256i bitsX = _mm256_set1_epi32(int32_t(f.bitsX)), bitsY = _mm256_set1_epi32(int32_t(f.bitsY));
    const __m256i bitStride = _mm256_set1_epi32(f.bitStride), bitsLast = _mm256_set1_epi32(int32_t(f.bitBytes) - 4);
    alignas(32) uint32_t out[8];
    alignas(32) int32_t places[8];
    uint64_t pixels = 0;
    for (uint32_t i = from; i < to; i += 8) {
        const __m256i rest = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(std::min<uint32_t>(to - i, 8))), lane);
        const __m256i x = _mm256_add_epi32(atX, _mm256_maskload_epi32(c.pixels.x.data() + i, rest));
        const __m256i m = _mm256_and_si256(rest, Below8(_mm256_sub_epi32(x, left), r.Width()));
        const uint32_t lanes = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
        if (!lanes) continue;
        const __m256i y = _mm256_add_epi32(atY, _mm256_maskload_epi32(c.pixels.y.data() + i, m));
        __m256i a = _mm256_maskload_epi32(reinterpret_cast<const int*>(c.pixels.alpha.data() + i), m);
        if (f.bits) {
            const __m256i bx = _mm256_sub_epi32(x, bitsX);
            const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(y, bitsY), bitStride),
                                                    _mm256_srli_epi32(bx, 3));
            const __m256i shown = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), m);
            const __m256i bits = GatherByteAt8(f.bits, offset, bitsLast, shown);
            const __m256i seven = _mm256_set1_epi32(7);
            const __m256i bit = _mm256_srlv_epi32(bits, _mm256_sub_epi32(seven, _mm256_and_si256(bx, seven)));
            a = _mm256_andnot_si256(_mm256_and_si256(shown, _mm256_cmpeq_epi32(_mm256_and_si256(bit, one), one)), a);
        }
        for (size_t k = 0; k < occluderCount; ++k) {
            const FrameClip::Occluder& o = *occluders[k].o;
            __m256i in = m;
            if (!occluders[k].whole)
                in = _mm256_and_si256(
                    in, _mm256_and_si256(Below8(_mm256_sub_epi32(x, _mm256_set1_epi32(o.box.left)), o.box.Width()),
                                         Below8(_mm256_sub_epi32(y, _mm256_set1_epi32(o.box.top)), o.box.Height())));
            if (_mm256_testz_si256(in, in)) continue;
            if (o.clears) {
                a = _mm256_andnot_si256(in, a);
                continue;
            }
            const __m256i offset =
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(y, _mm256_set1_epi32(int32_t(o.y))),
                                                    _mm256_set1_epi32(o.stride)),
                                 _mm256_sub_epi32(x, _mm256_set1_epi32(int32_t(o.x))));
            const __m256i last = _mm256_set1_epi32(int32_t(o.bytes - 4));
            __m256i kv = _mm256_and_si256(GatherByteAt8(o.plane, offset, last, in), byte);
            if (o.scale >= 0) kv = _mm256_srli_epi32(_mm256_mullo_epi32(kv, _mm256_set1_epi32(o.scale)), 8);
            a = _mm256_blendv_epi8(a, _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(byte, kv), a), 8), in);
        }
        if (mode.transition) a = _mm256_srli_epi32(_mm256_mullo_epi32(a, _mm256_set1_epi32(mode.fade)), 8);
        a = _mm256_and_si256(a, byte);
        __m256i factor = _mm256_add_epi32(a, _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), one));
        factor = _mm256_or_si256(factor, _mm256_slli_epi32(factor, 16));
        const __m256i place = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), _mm256_slli_epi32(x, 2));
        const __m256i pa = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(screen), place, m, 1);
        const __m256i pb = _mm256_maskload_epi32(reinterpret_cast<const int*>(c.pixels.colour.data() + i), m);
        const __m256i lo = MixLanes8<kAdditive>(_mm256_unpacklo_epi8(pa, zero), _mm256_unpacklo_epi8(pb, zero),
                                                _mm256_unpacklo_epi32(factor, factor));
        const __m256i hi = MixLanes8<kAdditive>(_mm256_unpackhi_epi8(pa, zero), _mm256_unpackhi_epi8(pb, zero),
                                                _mm256_unpackhi_epi32(factor, factor));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(_mm256_packus_epi16(lo, hi), channels));
        _mm256_store_si256(reinterpret_cast<__m256i*>(places), place);
        for (uint32_t bits = lanes; bits; bits &= bits - 1) {
            const int j = __builtin_ctz(bits);
            std::memcpy(screen + places[j], &out[j], 4);
        }
        pixels += uint64_t(__builtin_popcount(lanes));
    }
    return pixels * 4;
}

#undef HS_WIDE
#endif

// One sprite's part within `r` (inside one band): its narrow pixels, then
// its wide blocks from p.wideBlock on. The work done, as the blend counts it.
template <bool kAdditive>
uint64_t BlendSpriteInPlace(const FrameClip& f, FrameClip::Pending& sprite, const Rect& r,
                            const FrameClip::SpriteOccluder* occluders, size_t occluderCount, const DrawMode& mode) {
    Surface& screen = *f.screen;
    const CellBlocks& c = f.cells[sprite.cell];
    const Point at = sprite.at;
    const uint32_t channels = f.channels;
    const uint32_t rw = uint32_t(r.Width());
    uint64_t work = 0;
    const uint32_t from = c.rowStart[size_t(r.top - at.y)], to = c.rowStart[size_t(r.bottom - at.y)];
#if defined(__x86_64__)
    if (f.laneOffsets && WidestVectorKernels())
        return BlendNarrowPixelsWidest<kAdditive>(f, c, at, r, from, to, occluders, occluderCount, mode) +
               BlendWideBlocks<kAdditive>(f, sprite, r, occluders, occluderCount, mode);
    if (f.laneOffsets && WideVectorKernels())
        return BlendNarrowPixelsWide<kAdditive>(f, c, at, r, from, to, occluders, occluderCount, mode) +
               BlendWideBlocks<kAdditive>(f, sprite, r, occluders, occluderCount, mode);
#endif
    for (uint32_t i = from; i < to; ++i) {
        const int32_t x = at.x + c.pixels.x[i];
        if (uint32_t(x - r.left) >= rw) continue;
        const int32_t y = at.y + c.pixels.y[i];
        uint32_t a = c.pixels.alpha[i];
        if (f.bits && a && ClipBit(f.bits, f.bitStride, x - f.bitsX, y - f.bitsY)) a = 0;
        for (size_t k = 0; k < occluderCount; ++k) {
            const FrameClip::Occluder& o = *occluders[k].o;
            if (!occluders[k].whole && !(x >= o.box.left && x < o.box.right && y >= o.box.top && y < o.box.bottom))
                continue;
            if (o.clears) {
                a = 0;
                continue;
            }
            int32_t kv = o.plane[(y - o.y) * o.stride + (x - o.x)];
            if (o.scale >= 0) kv = (kv * o.scale) >> 8;
            a = (uint32_t(255 - kv) * a) >> 8;
        }
        if (mode.transition) a = (a * uint32_t(mode.fade)) >> 8;
        uint8_t* d = screen.Row(y) + size_t(x) * 4;
        uint32_t pa;
        std::memcpy(&pa, d, 4);
        const uint32_t out = BlendPixel32<kAdditive>(pa, c.pixels.colour[i], MaskFactor(uint8_t(a)), channels);
        std::memcpy(d, &out, 4);
        work += 4;
    }
    return work + BlendWideBlocks<kAdditive>(f, sprite, r, occluders, occluderCount, mode);
}

// One sprite's wide blocks within `r` from p.wideBlock on, through a scratch
// alpha laid over r; the blocks go down the cell by their first rows.
template <bool kAdditive>
uint64_t BlendWideBlocks(const FrameClip& f, FrameClip::Pending& sprite, const Rect& r,
                         const FrameClip::SpriteOccluder* occluders, size_t occluderCount, const DrawMode& mode) {
    const CellBlocks& c = f.cells[sprite.cell];
    if (c.wide.empty()) return 0;
    Surface& screen = *f.screen;
    const Point at = sprite.at;
    uint64_t work = 0;
    const Surface& sheet = *sprite.sheet;
    const int32_t width = r.Width();
    std::vector<uint8_t>& scratch = Scratch(size_t(width) * size_t(r.Height()));
    const uint8_t* mask = c.plane + size_t(c.rect.top) * size_t(c.maskWidth) + size_t(c.rect.left);
    while (sprite.wideBlock < c.wide.size() && int64_t(at.y) + c.wide[sprite.wideBlock].bottom <= r.top)
        ++sprite.wideBlock;
    for (size_t k = sprite.wideBlock; k < c.wide.size(); ++k) {
        const AlphaBlock& b = c.wide[k];
        if (int64_t(at.y) + b.top >= r.bottom) break;
        const Rect q{std::max(at.x + b.left, r.left), std::max(at.y + b.top, r.top), std::min(at.x + b.right, r.right),
                     std::min(at.y + b.bottom, r.bottom)};
        if (q.Empty()) continue;
        const int32_t n = q.Width(), rows = q.Height();
        uint8_t* first = scratch.data() + size_t(q.top - r.top) * size_t(width) + size_t(q.left - r.left);
        const uint8_t* m = mask + size_t(q.top - at.y) * size_t(c.maskWidth) + size_t(q.left - at.x);
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(first + size_t(y) * size_t(width), m + size_t(y) * size_t(c.maskWidth), size_t(n));
        if (f.bits)
            for (int32_t y = q.top; y < q.bottom; ++y) {
                uint8_t* a = first + size_t(y - q.top) * size_t(width);
                for (int32_t x = q.left; x < q.right; ++x)
                    if (a[x - q.left] && ClipBit(f.bits, f.bitStride, x - f.bitsX, y - f.bitsY)) a[x - q.left] = 0;
            }
        for (size_t j = 0; j < occluderCount; ++j) {
            const FrameClip::Occluder& o = *occluders[j].o;
            const Rect cut{std::max(q.left, o.box.left), std::max(q.top, o.box.top), std::min(q.right, o.box.right),
                           std::min(q.bottom, o.box.bottom)};
            if (cut.Empty()) continue;
            uint8_t* v = first + size_t(cut.top - q.top) * size_t(width) + size_t(cut.left - q.left);
            for (int32_t y = cut.top; y < cut.bottom; ++y, v += width) {
                if (o.clears) {
                    std::memset(v, 0, size_t(cut.Width()));
                    continue;
                }
                const uint8_t* kp = o.plane + (y - o.y) * o.stride + (cut.left - o.x);
                if (o.scale >= 0)
                    OccludeRow<true>(v, kp, cut.Width(), o.scale);
                else
                    OccludeRow<false>(v, kp, cut.Width(), 0);
            }
        }
        if (mode.transition)
            for (int32_t y = 0; y < rows; ++y) {
                uint8_t* a = first + size_t(y) * size_t(width);
                for (int32_t i = 0; i < n; ++i) a[i] = uint8_t((a[i] * mode.fade) >> 8);
            }
        uint8_t* d = screen.At(q.left, q.top);
        const uint8_t* s = sheet.At(c.rect.left + (q.left - at.x), c.rect.top + (q.top - at.y));
        BlendRows(screen.format, d, screen.pitch, d, screen.pitch, s, sheet.pitch, first, width, n, rows, 0, 0,
                  kBlendMask | (kAdditive ? kBlendAdditive : 0u));
        work += uint64_t(n) * uint64_t(rows) * 4;
    }
    return work;
}

// Blends the kept sprites band by band down the screen.
void BlendPendingSprites(FrameClip& f, const DrawMode& mode) {
    if (f.pending.empty()) return;
    int32_t top = kScreenH, bottom = 0;
    for (const FrameClip::Pending& p : f.pending) {
        top = std::min(top, p.r.top);
        bottom = std::max(bottom, p.r.bottom);
    }
    uint64_t work = 0;
    std::vector<FrameClip::SpriteOccluder>& near = f.spriteOccluders;
    for (int32_t bandTop = top; bandTop < bottom; bandTop += kBandRows) {
        const int32_t bandBottom = std::min(bandTop + kBandRows, bottom);
        f.bandOccluders.clear();
        for (const FrameClip::Occluder& o : f.occluders)
            if (o.box.top < bandBottom && bandTop < o.box.bottom) f.bandOccluders.push_back(&o);
        for (FrameClip::Pending& p : f.pending) {
            const Rect r{p.r.left, std::max(p.r.top, bandTop), p.r.right, std::min(p.r.bottom, bandBottom)};
            if (r.Empty()) continue;
            near.clear();
            for (const FrameClip::Occluder* o : f.bandOccluders) {
                const Rect& b = o->box;
                if (b.left >= r.right || r.left >= b.right || b.top >= r.bottom || r.top >= b.bottom) continue;
                near.push_back(FrameClip::SpriteOccluder{o, b.left <= r.left && b.right >= r.right && b.top <= r.top &&
                                                     b.bottom >= r.bottom});
            }
            work += p.additive ? BlendSpriteInPlace<true>(f, p, r, near.data(), near.size(), mode)
                               : BlendSpriteInPlace<false>(f, p, r, near.data(), near.size(), mode);
        }
    }
    f.pending.clear();
    AddWork(work);
}

void DrawSpriteAlongRuns(FrameClip& f, const Cell& cell, Point at, bool additive, const DrawMode& mode) {
    if (!f.drawable || !CellInside(cell)) return;
    const int64_t right = int64_t(at.x) + cell.rect.Width(), bottom = int64_t(at.y) + cell.rect.Height();
    const Rect r{int32_t(std::clamp<int64_t>(at.x, f.area.left, f.area.right)),
                 int32_t(std::clamp<int64_t>(at.y, f.area.top, f.area.bottom)),
                 int32_t(std::clamp<int64_t>(right, f.area.left, f.area.right)),
                 int32_t(std::clamp<int64_t>(bottom, f.area.top, f.area.bottom))};
    if (r.Empty()) return;
    const size_t cellIndex = BlocksOf(f, cell);
    const CellBlocks& cb = f.cells[cellIndex];
    const int32_t rw = r.Width();
    std::vector<uint8_t>& scratch = Scratch(size_t(rw) * size_t(r.Height()));
    const uint8_t* sheet = cb.plane + size_t(cell.rect.top) * size_t(cb.maskWidth) + size_t(cell.rect.left);
    if (const Surface* pixels = f.screen ? SlotSurface(cell.slot) : nullptr) {
        // A sheet of another layout draws nothing, as the blend refuses it.
        const PixelFormatInfo &x = pixels->format, &y = f.screen->format;
        if (x.depth != y.depth || x.redMask != y.redMask || x.greenMask != y.greenMask || x.blueMask != y.blueMask)
            return;
        if (!f.cells[cellIndex].pixelsRead) ReadCellPixels(f.cells[cellIndex], *pixels);
        f.pending.push_back(FrameClip::Pending{cellIndex, pixels, at, r, additive && !mode.transition, 0});
        return;
    }
    f.spans.clear();
    for (const AlphaBlock& b : cb.blocks) {
        const Rect q{std::max(at.x + b.left, r.left), std::max(at.y + b.top, r.top), std::min(at.x + b.right, r.right),
                     std::min(at.y + b.bottom, r.bottom)};
        if (q.Empty()) continue;
        const int32_t n = q.Width();
        uint8_t* first = scratch.data() + size_t(q.top - r.top) * size_t(rw) + size_t(q.left - r.left);
        const uint8_t* from = sheet + size_t(q.top - at.y) * size_t(cb.maskWidth) + size_t(q.left - at.x);
        for (int32_t y = q.top; y < q.bottom; ++y) {
            uint8_t* a = first + size_t(y - q.top) * size_t(rw);
            const uint8_t* m = from + size_t(y - q.top) * size_t(cb.maskWidth);
            if (n == 1)
                a[0] = m[0];
            else
                std::memcpy(a, m, size_t(n));
            if (f.bits)
                for (int32_t x = q.left; x < q.right; ++x)
                    if (a[x - q.left] && ClipBit(f.bits, f.bitStride, x - f.bitsX, y - f.bitsY)) a[x - q.left] = 0;
        }
        for (const FrameClip::Occluder& o : f.occluders) {
            const Rect c{std::max(q.left, o.box.left), std::max(q.top, o.box.top), std::min(q.right, o.box.right),
                         std::min(q.bottom, o.box.bottom)};
            if (c.Empty()) continue;
            for (int32_t y = c.top; y < c.bottom; ++y) {
                uint8_t* v = first + size_t(y - q.top) * size_t(rw) + size_t(c.left - q.left);
                if (o.clears) {
                    std::memset(v, 0, size_t(c.Width()));
                    continue;
                }
                const uint8_t* kp = o.plane + (y - o.y) * o.stride + (c.left - o.x);
                if (c.Width() == 1) {
                    // A streak's column: one byte a row, no lanes to fill.
                    const int32_t kv = o.scale >= 0 ? (kp[0] * o.scale) >> 8 : kp[0];
                    v[0] = uint8_t(((255 - kv) * v[0]) >> 8);
                } else if (o.scale >= 0) {
                    OccludeRow<true>(v, kp, c.Width(), o.scale);
                } else {
                    OccludeRow<false>(v, kp, c.Width(), 0);
                }
            }
        }
        if (mode.transition)
            for (int32_t y = q.top; y < q.bottom; ++y) {
                uint8_t* a = first + size_t(y - q.top) * size_t(rw);
                for (int32_t i = 0; i < n; ++i) a[i] = uint8_t((a[i] * mode.fade) >> 8);
            }
        f.spans.push_back(AlphaSpan{q.left, q.top, n, q.Height(), first, rw});
    }
    const uint32_t flags = additive && !mode.transition ? kBlendAdditive : 0u;
    BlendAlphaSpans(slot::kScreenImage, cell.slot, Point{cell.rect.left - at.x, cell.rect.top - at.y},
                    f.spans.data(), f.spans.size(), flags);
}

bool g_wholeRectangleDrawing = false;

// A whole picture added onto the screen image at `at` through `mask` (or at
// a constant alpha when mask is null) scaled by alpha / 256.
void AddPicture(int32_t pictureSlot, const MaskPlane* mask, Point at, int32_t alpha) {
    int32_t w = 0, h = 0;
    if (alpha <= 0 || !GetSlotSize(pictureSlot, &w, &h)) return;
    if (mask && !MaskFits(*mask, pictureSlot)) return;
    const Rect r{std::max(at.x, 0), std::max(at.y, 0), std::min(at.x + w, kScreenW), std::min(at.y + h, kScreenH)};
    if (r.Empty()) return;
    std::vector<uint8_t>& scratch = Scratch(size_t(r.Width()) * size_t(r.Height()));
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* out = scratch.data() + size_t(y - r.top) * size_t(r.Width());
        if (!mask) {
            std::memset(out, std::min(alpha, 255), size_t(r.Width()));
            continue;
        }
        const uint8_t* m = mask->plane + size_t(y - at.y) * size_t(w) + size_t(r.left - at.x);
        for (int32_t x = 0; x < r.Width(); ++x) out[x] = uint8_t(std::min((m[x] * alpha) >> 8, 255));
    }
    BlendThroughRectAlpha(Size{r.Width(), r.Height()}, Point{r.left - at.x, r.top - at.y}, slot::kScreenImage,
                          pictureSlot, Point{r.left, r.top}, scratch.data(), r.Width(), kBlendAdditive);
}

// ---- Particles of kinds 1 to 8 and 11 to 16 ------------------------------------

const PetalShape& PetalOf(int depth, const WeatherParticle& p) { return kPetalShapes[depth][p.shape]; }

void StartParticle(int32_t kind, int depth, WeatherParticle& p) {
    p = WeatherParticle{};
    p.active = 1;
    switch (kind) {
    case 1:
    case 11:
        p.x = Random(kScreenW);
        p.y = kind == 1 ? -14 : kScreenH;
        if (kind == 11) p.shape = Random(4);
        break;
    case 2:
        p.x = Random(kScreenW);
        p.y = -Random(149);
        break;
    case 12:
    case 13:
        p.x = Random(950) - 150;
        p.y = -Random(129);
        break;
    case 3:
    case 4:
    case 5:
        p.x = Random(900) - (kind == 4 ? 0 : 100);
        p.y = -14;
        break;
    case 6:
        p.x = Random(kScreenW);
        p.y = -118;  // the flake's height above the screen, in half pixels
        break;
    case 7:
    case 8:
        p.x = Random(2000) - (kind == 8 ? 1200 : 0);
        p.y = -28;
        break;
    default:  // petals
        p.x = Random(1200);
        p.shape = Random(kPetalShapeCount);
        p.frame = Random(kPetalFrameCounts[p.shape]);
        p.y = -(PetalOf(depth, p).height / 2);
        break;
    }
    p.swayPhase = Random(240);
    p.speedVariant = Random(IsRainKind(kind) ? 5 : 3);
}

void SpawnParticles(WeatherState& w, uint32_t now) {
    const KindTable& table = kKinds[w.kind];
    double stretch = 1.0;
    if (IsRainKind(w.kind) && Var(kVarRainInterval) > 0) stretch = 1.0 + Var(kVarRainInterval) * 0.001;
    for (int d = 0; d < kWeatherDepthCount; ++d) {
        const double interval = table.interval[w.intensityRow][d] * stretch;
        if (!(double(now - w.lastSpawn[d]) > interval)) continue;
        const int32_t wanted = IsRainKind(w.kind) ? w.burst : 1;
        int32_t started = 0;
        for (WeatherParticle& p : w.particles[d]) {
            if (started >= wanted) break;
            if (p.active) continue;
            StartParticle(w.kind, d, p);
            ++started;
        }
        if (started > 0) w.lastSpawn[d] = now;
    }
}

// Moves one particle by `steps`; false when it has left.
bool MoveParticle(int32_t kind, int depth, WeatherParticle& p, int32_t steps) {
    const int32_t d = (kKinds[kind].speed[depth] + p.speedVariant) * steps;
    const bool moved = steps > 0;
    switch (kind) {
    case 1: p.y += d; return p.y < kScreenH;
    case 11: p.y -= d; return p.y >= -14;
    case 2: p.y += d; return p.y < kScreenH;
    case 12:
    case 13:
        p.y += d;
        if (moved) p.x += kind == 12 ? 15 : -15;
        return p.y < kScreenH;
    case 3:
    case 4:
    case 5:
        p.y += d;
        if (moved && kind != 3) p.x += kind == 4 ? -2 : 2;
        return p.y < kScreenH;
    case 6:
        p.y += IsHurried() ? 2 * d : d;
        return p.y < 2 * kScreenH;
    case 7:
        p.y += d;
        p.x -= d;
        return p.x >= -14 && p.y < 2 * kScreenH;
    case 8:
        p.y += d;
        p.x += d;
        return p.x < kScreenW && p.y < 2 * kScreenH;
    default: {  // petals
        p.y += d;
        p.travel += d;
        if (p.travel > kPetalFrameTravel) {
            p.frame = (p.frame + 1) % kPetalFrameCounts[p.shape];
            p.x -= kPetalDrift[p.shape][p.frame] / (depth + 1) / 3;
            p.travel %= kPetalFrameTravel;
        }
        return p.y < kScreenH;
    }
    }
}

Rect CellRect(int32_t x, int32_t y, int32_t w, int32_t h) { return Rect{x, y, x + w, y + h}; }

void DrawParticle(FrameClip& frame, int32_t kind, int depth, const WeatherParticle& p, const DrawMode& mode) {
    if (mode.hidden) return;
    const int32_t y = kind == 6 ? p.y / 2 : p.y;
    const int32_t s = WeatherSway(depth, PositiveModulo(int64_t(p.swayPhase) + std::max(y, 0), kWeatherSwayPeriod));
    const MaskPlane* snow = WeatherMask(kWeatherMaskSnow);
    Cell cell;
    Point at{p.x + s, y};
    bool additive = true;
    switch (kind) {
    case 1:
        // The sway's parity picks the cell; the sway itself is halved.
        cell = Cell{kSlotSnow, snow, CellRect((s & 1) ? 56 + 14 * depth : 14 * depth, 0, 14, 14)};
        at.x = p.x + s / 2;
        break;
    case 11: {
        const int16_t row = Var(kVarWeatherVariant);
        const int32_t r = row >= 0 && row < 4 ? row : p.shape;
        cell = Cell{kSlotSnow, snow, CellRect(14 * (depth + 3 * r), 101, 14, 14)};
        break;
    }
    case 2:
        cell = Cell{Var(kVarWeatherVariant) ? kSlotRain2 : kSlotRain, WeatherMask(kWeatherMaskRain),
                    CellRect(depth, 0, 1, 298)};
        at.x += Random(6) - 3;
        break;
    case 12:
    case 13:
        cell = Cell{kSlotRain3, WeatherMask(kWeatherMaskRain3), CellRect(150 * depth, kind == 12 ? 0 : 259, 150, 259)};
        at.x += Random(6) - 3;
        break;
    case 3:
    case 4:
    case 5: cell = Cell{kSlotSnow, snow, CellRect(28 * depth, 14, 28, 28)}; break;
    case 6: cell = Cell{kSlotSnow, snow, CellRect(57 * depth, 42, 57, 59)}; break;
    case 7:
    case 8: cell = Cell{kSlotSnow, snow, CellRect(14 * depth, 0, 14, 14)}; break;
    default: {  // petals, drawn further left as they near their next frame
        const PetalShape& shape = PetalOf(depth, p);
        const int32_t drift = kPetalDrift[p.shape][p.frame];
        cell = Cell{kSlotSakura[depth], WeatherMask(kSakuraMask[depth]),
                    CellRect(shape.x, p.frame * shape.height, shape.width, shape.height)};
        at.x -= int32_t(p.travel * 0.05 * drift / (depth + 1) / 3);
        additive = false;
        break;
    }
    }
    if (g_wholeRectangleDrawing)
        DrawSprite(cell, at, additive, mode);
    else
        DrawSpriteAlongRuns(frame, cell, at, additive, mode);
}

void UpdateParticles(WeatherState& w, int32_t steps, uint32_t now, const DrawMode& mode) {
    SpawnParticles(w, now);
    FrameClip& frame = PrepareFrameClip();
    for (int d = kWeatherDepthCount - 1; d >= 0; --d)
        for (WeatherParticle& p : w.particles[d]) {
            if (!p.active) continue;
            if (!MoveParticle(w.kind, d, p, steps)) {
                p.active = 0;
                continue;
            }
            DrawParticle(frame, w.kind, d, p, mode);
        }
    BlendPendingSprites(frame, mode);
}

// ---- Kind 9: sun glare ---------------------------------------------------------

void UpdateGlare(WeatherState& w, int32_t steps, uint32_t now) {
    const bool transition = IsTransitionActive();
    const int16_t rule = Var(kVarWeatherTransition);
    if (rule == 2 && !transition) return;
    uint32_t& sum = w.lastSpawn[0];
    sum += kStepMs * uint32_t(steps);
    if (sum % kGlarePeriodMs > kGlareStartAfterMs) {
        for (int i = 0; i < kGlareCount; ++i) {
            WeatherParticle& g = w.particles[0][i];
            if (g.active) continue;
            g = WeatherParticle{};
            g.active = 1;
            g.x = -Random(300);
            g.y = Random(300) - 200;
            sum = 0;
            break;
        }
    }
    double progress = -1.0;
    if (transition && (rule == 1 || rule == 2)) {
        const int32_t count = GetTransitionStepCount(g_transitionState.kind);
        const int32_t step = count > 0 ? std::clamp(GetTransitionProgressAt(count, now), 0, count) : 0;
        progress = count > 0 ? double(step) / count : 0.0;
        if (rule == 2) progress = 1.0 - progress;
    }
    for (int i = 0; i < kGlareCount; ++i) {
        WeatherParticle& g = w.particles[0][i];
        if (!g.active) continue;
        g.speedVariant += steps;
        if (g.speedVariant >= kGlareLifeSteps) {
            g.active = 0;
            continue;
        }
        int32_t alpha = g.speedVariant < 256 ? g.speedVariant : kGlareLifeSteps - 1 - g.speedVariant;
        if (progress >= 0.0) alpha = int32_t(alpha * progress);
        AddPicture(kSlotSun, WeatherMask(kWeatherMaskSun), Point{g.x, g.y}, alpha / 2);
    }
}

// ---- Kind 10: lights ---------------------------------------------------------

void UpdateLights(WeatherState& w, int32_t steps, const DrawMode& mode) {
    uint32_t& sum = w.lastSpawn[0];
    sum += kStepMs * uint32_t(steps);
    if (sum >= kLightPeriodMs) {
        sum %= kLightPeriodMs;
        for (int k = 0; k < kLightCount; ++k) {
            WeatherParticle& l = w.particles[0][k];
            l.shape = Random(2);
            l.startX = l.x;
            l.startY = l.y;
            l.x = Var(kVarWeatherLights + 1 + 3 * k) + Random(200) - 100;
            l.y = Var(kVarWeatherLights + 2 + 3 * k) + Random(200) - 100;
        }
    }
    if (mode.hidden) return;
    const uint32_t c = sum;
    const double t = c * 0.0005;
    int32_t alpha = c < kLightHalfPeriodMs ? int32_t(c * 0.001 * 255) : 255 - int32_t((c - kLightHalfPeriodMs) * 0.001 * 255);
    if (mode.transition) alpha = (alpha * mode.fade) >> 8;
    for (int k = 0; k < kLightCount; ++k) {
        if (Var(kVarWeatherLights + 3 * k) == 0) continue;
        const WeatherParticle& l = w.particles[0][k];
        const double degrees = (l.shape == 0 ? 360.0 - 360.0 * t : 360.0 * t) + 45.0 * k;
        const double phi = degrees * std::numbers::pi / 180.0;
        const int32_t x = int32_t(kLightRadius * std::sin(phi) + (l.x - l.startX) * t + l.startX);
        const int32_t y = int32_t(kLightRadius * std::cos(phi) + (l.y - l.startY) * t + l.startY);
        AddPicture(kSlotLight, nullptr, Point{x, y}, alpha);
    }
}

// ---- Seeding -----------------------------------------------------------------

void ClearParticles(WeatherState& w) {
    for (auto& depth : w.particles)
        for (WeatherParticle& p : depth) p = WeatherParticle{};
}

void SeedParticle(int32_t kind, WeatherParticle& p) {
    p = WeatherParticle{};
    p.active = 1;
    const bool sways = !IsRainKind(kind);
    switch (kind) {
    case 14:
    case 15:
    case 16:
        p.x = Random(kScreenW) + 400;
        if (sways) p.swayPhase = Random(240);
        p.y = 500;
        p.travel = 0;
        p.frame = 0;
        p.shape = Random(kPetalShapeCount);
        break;
    case 3:
    case 4:
    case 5:
        p.x = Random(900) - (kind == 4 ? 0 : 100);
        if (sways) p.swayPhase = Random(240);
        p.y = Random(kScreenH) - 28;
        break;
    case 7:
    case 8:
    case 12:
    case 13:
        p.x = Random(2000) - (kind == 8 ? 1200 : 0);
        if (sways) p.swayPhase = Random(240);
        p.y = Random(kScreenH) - (kind >= 12 ? 259 : 28);
        break;
    default: {  // 0 to 2, 6, 11
        p.x = Random(kScreenW);
        if (sways) p.swayPhase = Random(240);
        int32_t lift = 28;
        if (kind == 2) lift = 298;
        if (kind == 1 || kind == 11) lift = 14;
        if (kind == 6) lift = 118;
        p.y = Random(kScreenH) - lift;
        break;
    }
    }
    p.speedVariant = Random(3);
}

void SeedParticles(WeatherState& w, int32_t kind, int32_t intensity) {
    // Kind 6 stops after particle 0, 8 or 16 of its depth layers, the petals
    // after particle 0, 4 or 8.
    static constexpr int32_t kFlakeLast[kWeatherDepthCount] = {0, 8, 16};
    static constexpr int32_t kPetalLast[kWeatherDepthCount] = {0, 4, 8};
    for (int d = 0; d < kWeatherDepthCount; ++d) {
        int32_t count = kWeatherCounts[2 * d + (intensity & 1)];
        if (kind == 6) count = std::min(count, kFlakeLast[d] + 1);
        if (IsPetalKind(kind)) count = std::min(count, kPetalLast[d] + 1);
        for (int32_t j = 0; j < count; ++j) SeedParticle(kind, w.particles[d][j]);
    }
}

bool InSnowDriftKinds(int32_t kind) { return kind >= 3 && kind <= 5; }

}  // namespace

int32_t WeatherSway(int depth, int32_t entry) {
    static const auto tables = [] {
        std::array<std::array<int8_t, kWeatherSwayPeriod>, kWeatherDepthCount> t{};
        constexpr double kBounds[kWeatherDepthCount] = {8.0, 6.0, 4.0};
        for (int d = 0; d < kWeatherDepthCount; ++d)
            for (int i = 0; i < kWeatherSwayPeriod; ++i)
                t[size_t(d)][size_t(i)] =
                    int8_t(std::trunc(kBounds[d] * std::sin(2.0 * std::numbers::pi * i / kWeatherSwayPeriod)));
        return t;
    }();
    if (depth < 0 || depth >= kWeatherDepthCount) return 0;
    return tables[size_t(depth)][size_t(PositiveModulo(entry, kWeatherSwayPeriod))];
}

void SetWeather(int32_t kind, int32_t intensity, int32_t restart) {
    WeatherState& w = g_weather;
    if (intensity < 0) intensity = 0;
    if (kind == 9 || kind == 10) {
        ClearParticles(w);
        for (uint32_t& t : w.lastSpawn) t = 0;
        if (kind == 10) {
            for (int k = 0; k < kLightCount; ++k) {
                WeatherParticle& l = w.particles[0][k];
                l.active = 1;
                l.x = l.startX = Var(kVarWeatherLights + 1 + 3 * k);
                l.y = l.startY = Var(kVarWeatherLights + 2 + 3 * k);
            }
        }
    } else if ((w.enabled || restart) && kind != w.kind && !(InSnowDriftKinds(kind) && InSnowDriftKinds(w.kind))) {
        ClearParticles(w);
        if (restart) SeedParticles(w, kind, intensity);
    }
    w.enabled = kind != 0 ? 1 : 0;
    w.kind = kind;
    if (intensity <= 1) {
        w.intensityRow = intensity;
        w.burst = 1;
    } else {
        w.intensityRow = 1;
        w.burst = std::min<int32_t>(intensity, kWeatherParticlesPerDepth);
    }
    if (!w.enabled) RequestMessageRebuild();
}

int32_t UpdateWeather(int32_t steps) {
    WeatherState& w = g_weather;
    if (ConfigOrSaveLoadOpen() || !w.enabled) return 0;
    if (w.kind < 1 || w.kind > kWeatherKindCount) return 0;
    steps = std::max(steps, 0);
    const uint32_t now = NowMs();
    const DrawMode mode = CurrentDrawMode(now);
    if (w.kind == 9)
        UpdateGlare(w, steps, now);
    else if (w.kind == 10)
        UpdateLights(w, steps, mode);
    else
        UpdateParticles(w, steps, now, mode);
    return 1;
}

void SwitchWeatherOff() { g_weather.enabled = 0; }

void DrawWeatherThroughWholeRectangles(bool whole) { g_wholeRectangleDrawing = whole; }

void ShiftWeatherSpawnTimes(uint32_t span) {
    WeatherState& w = g_weather;
    if (!w.enabled || w.kind == 9 || w.kind == 10) return;
    for (uint32_t& t : w.lastSpawn) t += span;
}

// ---- The clip mask -----------------------------------------------------------

void FreeWeatherClip() {
    WeatherState& w = g_weather;
    w.clipBits.reset();
    w.screenClipBits.reset();
    w.clipWidth = w.clipHeight = w.clipStride = 0;
    std::memset(w.clipName, 0, sizeof w.clipName);
}

int32_t LoadWeatherFilter(const char* name, const char* archive) {
    FreeWeatherClip();
    if (!name || std::strlen(name) >= size_t(kWeatherClipNameBytes)) return 0;
    const std::string file = std::string(name) + ".fil";
    std::vector<uint8_t> bytes;
    if (!ReadDataMember(archive, file.c_str(), bytes) || bytes.size() < kPackedFileHeaderSize) return 0;
    const uint32_t width = LoadU32(bytes.data()), height = LoadU32(bytes.data() + 4);
    const uint32_t packed = LoadU32(bytes.data() + 8);
    // A clip larger than any picture, or larger than its body can unpack
    // to, is refused before anything is allocated for it.
    if (width == 0 || height == 0 || width > uint32_t(kMaxSurfaceSide) || height > uint32_t(kMaxSurfaceSide))
        return 0;
    const uint32_t stride = (width + 7) >> 3;
    const uint64_t size = uint64_t(stride) * height;
    if (size > LzssMaxDecodedSize(std::min<uint64_t>(packed, bytes.size() - kPackedFileHeaderSize))) return 0;
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[size]());
    if (!bits) return 0;
    size_t produced = 0;
    if (!ParsePackedFile(bytes.data(), bytes.size(), bits.get(), size_t(size), nullptr, nullptr, &produced) ||
        produced != size)
        return 0;
    WeatherState& w = g_weather;
    w.clipBits = std::move(bits);
    w.clipWidth = int32_t(width);
    w.clipHeight = int32_t(height);
    w.clipStride = int32_t(stride);
    std::memcpy(w.clipName, name, std::strlen(name));
    // Under a zoom the sprites read the clip through the screen's bits.
    const LayerRecord& bg = Layer(0);
    if (bg.zoomed) RebuildWeatherClipUnderZoom(bg.zoomSrcRect);
    return 1;
}

bool ReloadWeatherClip() {
    char name[kWeatherClipNameBytes];
    std::memcpy(name, g_weather.clipName, sizeof name);
    name[kWeatherClipNameBytes - 1] = '\0';
    if (!name[0]) {
        FreeWeatherClip();
        return true;
    }
    const std::string picture = std::string(name) + ".yip";
    return LoadWeatherFilter(name, FindPictureArchive(picture.c_str())) != 0;
}

void RebuildWeatherClipUnderZoom(const Rect& viewport) {
    WeatherState& w = g_weather;
    if (!w.clipBits) return;
    if (!w.screenClipBits) {
        w.screenClipBits.reset(new (std::nothrow) uint8_t[size_t(kWeatherScreenClipStride) * kScreenH]());
        if (!w.screenClipBits) return;
    }
    BuildScaledFilterMask(viewport, w.clipBits.get(), w.clipStride, w.clipWidth, w.clipHeight,
                          w.screenClipBits.get());
}

// ---- One sprite's alpha --------------------------------------------------------

int32_t ClipWeatherSprite(Size size, Point sheet, Point at, const uint8_t* sheetMask, int32_t maskWidth,
                          uint8_t* out, int32_t outStride, Rect* visible) {
    // Step 1: the sprite cut to the screen and to the clip area.
    ClipArea clip;
    if (!FindClipArea(clip)) return 0;
    const Rect& area = clip.area;
    const int64_t right = int64_t(at.x) + size.width, bottom = int64_t(at.y) + size.height;
    const Rect r{int32_t(std::clamp<int64_t>(at.x, area.left, area.right)),
                 int32_t(std::clamp<int64_t>(at.y, area.top, area.bottom)),
                 int32_t(std::clamp<int64_t>(right, area.left, area.right)),
                 int32_t(std::clamp<int64_t>(bottom, area.top, area.bottom))};
    if (r.Empty()) return 0;

    // Step 2: the sheet's alpha, cleared under set clip bits.
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* row = out + size_t(y - r.top) * size_t(outStride);
        const uint8_t* src = sheetMask + size_t(sheet.y + (y - at.y)) * size_t(maskWidth) + size_t(sheet.x + (r.left - at.x));
        std::memcpy(row, src, size_t(r.Width()));
        if (!clip.bits) continue;
        for (int32_t x = r.left; x < r.right; ++x)
            if (row[x - r.left] && ClipBit(clip.bits, clip.bitStride, x - clip.bitsX, y - clip.bitsY)) row[x - r.left] = 0;
    }

    // Steps 3 to 5: behind the visible picture layers, the shown sprite
    // overlays of visible layers and the shown picture view.
    const auto hide = [&](const uint8_t* plane, int32_t stride, int32_t rows, int64_t x, int64_t y,
                          const Rect& cover, int32_t scale) {
        Occlude(out, outStride, r, plane, stride, rows, x, y, cover, scale);
    };
    const auto clear = [&](const Rect& cover) {
        const Rect c{std::max(r.left, cover.left), std::max(r.top, cover.top), std::min(r.right, cover.right),
                     std::min(r.bottom, cover.bottom)};
        for (int32_t y = c.top; y < c.bottom; ++y)
            if (!c.Empty()) std::memset(out + size_t(y - r.top) * size_t(outStride) + (c.left - r.left), 0, size_t(c.Width()));
    };
    ForEachOccluder(hide, clear);
    *visible = r;
    return 1;
}

}  // namespace hs
