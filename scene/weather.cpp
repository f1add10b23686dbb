/*
 * Moves and draws the weather over the scene: sprites that fall or rise for kinds 1 to 8 and 11 to
 * 16, sun glare for 9 and wandering lights for 10. SetWeather writes the kind and intensity into
 * the shared g_weather, and UpdateWeather then spawns, moves and draws by the number of steps it
 * is given. Particles are cut to a clip area taken from the background or a loaded clip mask, and
 * hidden behind picture layers, overlays and the picture view; glare and lights skip both. The
 * clip must be rebuilt when the background's zoom changes, since a zoomed background reads a
 * separate screen-sized copy of the bits.
 */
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
#include "platform/lzss.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/small_data.h"
#include "platform/sprite_blend.h"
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

namespace hs {

namespace {

// Glare and lights turn steps into milliseconds with this; the falling kinds multiply their speeds
// by the steps directly.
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
    // Row 0 serves intensity 0 and row 1 every higher one; SetWeather expresses more than that
    // through the burst.
    uint16_t interval[2][kWeatherDepthCount];
    // A particle's own speedVariant is added before multiplying by the steps. For kind 6 the unit
    // is half a pixel.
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
// Indexed directly by kind, so the order of the entries matters. UpdateWeather turns away kinds
// outside 1 to kWeatherKindCount before the table is read.
constexpr KindTable kKinds[kWeatherKindCount + 1] = {
    kNoSpawn,    kSnowFall,    kRainFall,    kSnowDrift, kSnowDrift, kSnowDrift, kLargeFlakes,
    kDrivingSnow, kDrivingSnow, kNoSpawn,    kNoSpawn,   kSnowFall,  kRainFall,  kRainFall,
    kPetals14,   kPetals15,    kPetals16,
};

// Rain differs from the other kinds in several places: it spawns in bursts, obeys the interval
// variable, has five speed variants at spawning and is seeded without a sway phase.
bool IsRainKind(int32_t kind) { return kind == 2 || kind == 12 || kind == 13; }
bool IsPetalKind(int32_t kind) { return kind >= 14 && kind <= 16; }

// Petals: per depth layer, each shape's strip (left edge, width, height).
struct PetalShape {
    int32_t x, width, height;
};
// The strips lie side by side, so each left edge is the sum of the widths before it: 0 + 91 = 91,
// then 91 + 86 = 177. Within a strip the frames are stacked downwards, one height apart.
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
// With 15 ms steps the first multiple past 415 is 420, so a glare can start 28 steps after the one
// before it.
constexpr uint32_t kGlareStartAfterMs = 415;
constexpr int kLightCount = 4;
constexpr uint32_t kLightPeriodMs = 2000;
constexpr uint32_t kLightHalfPeriodMs = 1000;
constexpr double kLightRadius = 50.0;

// Seeding by the instruction: particles per depth layer for an even and an
// odd intensity.
constexpr int32_t kWeatherCounts[6] = {17, 11, 11, 8, 8, 7};

// C++'s % keeps the sign of the dividend, so m is added once more: -1 with m = 240 gives -1, then
// 239. m must be positive.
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
bool CellInside(const Cell& c) { return SpriteCellInside(c.slot, c.mask, c.rect); }

const MaskPlane* WeatherMask(int index) { return &g_systemPlanes.weather[index]; }

// The scratch alpha of one sprite.
std::vector<uint8_t>& Scratch(size_t bytes) {
    // One buffer shared by every caller. It grows but doesn't shrink, keeps stale bytes, and may
    // move when it grows, so a caller must finish with it before anything else asks for it.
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
    // Step 5 of 20 gives 5 * 255 / 20 = 63. The clamp keeps a late frame at 255 and an early one
    // at 0.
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
    // Rule 0 leaves the weather at full strength through a transition. Any other rule fades it.
    if (IsTransitionActive() && rule != 0) {
        m.transition = true;
        m.fade = TransitionFadeByte(now);
        // Rule 2 runs the fade backwards, from 255 to 0. Once the transition has ended the branch
        // below keeps the weather hidden, so it doesn't flash back.
        if (rule == 2) m.fade = 255 - m.fade;
    } else if (rule == 2) {
        m.hidden = true;
    }
    return m;
}

// ---- Drawing -----------------------------------------------------------------

// Draws one sprite onto the screen image through its clipped alpha.
void DrawSprite(const Cell& cell, Point at, bool additive, const DrawMode& mode) {
    // The mask is dereferenced and its bytes are read without further checks from here on, so this
    // test has to come first.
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
            // Scaling by fade / 256 leaves a byte of 255 at 254 even for the full fade of 255.
            for (int32_t x = 0; x < vis.Width(); ++x) row[x] = uint8_t((row[x] * mode.fade) >> 8);
        }
        // A sprite that normally adds its light is blended linearly while a transition runs.
        flags = 0;
    }
    // `vis` is in screen coordinates, so the part cut off at the left and top has to be skipped in
    // the sheet as well. A cell at sheet x 14 drawn at screen x -5 and cut at 0 starts from 14 + 0
    // + 5 = 19.
    const Point src{cell.rect.left + vis.left - at.x, cell.rect.top + vis.top - at.y};
    BlendThroughRectAlpha(Size{vis.Width(), vis.Height()}, src, slot::kScreenImage, cell.slot, Point{vis.left, vis.top},
                          scratch.data(), size.width, flags);
}

// The background picture's pixel (0, 0) on the screen.
Point BackgroundOrigin() {
    const LayerRecord& bg = Layer(0);
    // With the destination's left at 0 and the source's left at 100 the origin is -100, so the
    // clip scrolls along with the background.
    return Point{bg.dstRect.left - bg.srcRect.left, bg.dstRect.top - bg.srcRect.top};
}

// Where the weather may show (the clip mask's size, the background picture,
// or the screen under a zoom) and the clip bits that cut it; false when
// there is neither a clip nor a background picture: nothing shows.
bool FindClipArea(SpriteClip& c) {
    const WeatherState& w = g_weather;
    c = SpriteClip{};
    // Under a zoom the clip's own pixels no longer match the screen's, so the copy scaled to the
    // screen is used and the area and offsets stay at their defaults.
    if (w.clipBits && Layer(0).zoomed) {
        c.bits = w.screenClipBits.get();
        c.bitStride = kWeatherScreenClipStride;
        c.bitBytes = size_t(kWeatherScreenClipStride) * size_t(kScreenH);
        return true;
    }
    // A loaded clip supplies the size; without one the background picture's size takes its place
    // and no bits are tested.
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
    // The area is the picture cut to the screen. An origin of -100 and a width of 600 give 0 to
    // 500 on a screen at least that wide. Every position inside it therefore falls inside the clip
    // bits.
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
        // A negative result means that no fade is running, and the mask then hides at its full
        // strength.
        const int32_t fade = MoveFadeAlpha(l, now);
        if (fade >= 0) {
            // A layer fading in hides nothing until its fade has ended.
            if (l.moveFade == 1) continue;
            // A layer fading out hides less and less, so the weather shows through as the layer
            // goes.
            scale = fade;
        }
        if (l.zoomed) {
            // A zoomed layer off the screen is not drawn and hides nothing.
            if (!l.onScreen || !l.zoomMask) continue;
            const Rect& z = l.zoomDstRect;
            // The zoomed mask starts at the corner of the drawn rectangle, so no source offset is
            // taken off as in the branch below.
            hide(l.zoomMask.plane, l.zoomMask.width, l.zoomMask.height, int64_t(z.left), int64_t(z.top), z, scale);
        } else if (l.mask) {
            // The mask covers the whole picture while only srcRect is shown, so its byte (0, 0)
            // lies left of and above dstRect by the source offset.
            hide(l.mask.plane, l.mask.width, l.mask.height, int64_t(l.dstRect.left) - l.srcRect.left,
                 int64_t(l.dstRect.top) - l.srcRect.top, l.dstRect, scale);
        }
    }
    // The shown sprite overlays of visible layers.
    for (int k = 0; k < kPictureLayerCount; ++k) {
        const SpriteOverlay& o = g_sceneLayers.overlays[k];
        const LayerRecord& l = PictureLayer(k);
        // An overlay hides only together with its layer, but a fade of that layer doesn't weaken
        // it: the scale passed below is -1.
        if (!l.visible || !o.shown || !o.mask) continue;
        // Summed in 64 bits so that a far offset can't overflow before it is clamped.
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

// The frame's sprites drawn along their sheets' runs, begun with the clip
// area and the occluders as ClipWeatherSprite finds them; null when nothing
// shows.
SpriteBlender* BeginFrameDrawing(const DrawMode& mode) {
    // Kept between frames and handed out by pointer, so only one frame may be open at a time. A
    // caller given a non-null pointer has to close it with EndFrame.
    static SpriteBlender blender;
    SpriteClip clip;
    if (!FindClipArea(clip)) return nullptr;
    // 256 means unscaled, as (a * 256) >> 8 is a; a transition passes its fade of 0 to 255, the
    // same scale DrawSprite uses.
    blender.BeginFrame(slot::kScreenImage, clip, mode.transition ? mode.fade : 256);
    const auto hide = [&](const uint8_t* plane, int32_t stride, int32_t rows, int64_t x, int64_t y,
                          const Rect& cover, int32_t scale) {
        blender.AddOccluder(plane, stride, rows, x, y, cover, scale);
    };
    ForEachOccluder(hide, [&](const Rect& cover) { blender.AddClearing(cover); });
    return &blender;
}

// Chooses how DrawParticle draws: true sends each sprite through DrawSprite, false through the
// frame's SpriteBlender. Glare and lights don't look at it.
bool g_wholeRectangleDrawing = false;

// A whole picture added onto the screen image at `at` through `mask` (or at
// a constant alpha when mask is null) scaled by alpha / 256.
void AddPicture(int32_t pictureSlot, const MaskPlane* mask, Point at, int32_t alpha) {
    // Neither the clip area nor the occluders are consulted here, so what this adds also shows
    // over the picture layers.
    int32_t w = 0, h = 0;
    if (alpha <= 0 || !GetSlotSize(pictureSlot, &w, &h)) return;
    // The mask is read below with the picture's width as its stride, so a mask that doesn't fit
    // the picture must not get past this line.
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
        // Starts at the first visible pixel: rows and columns cut off by the screen's edge are
        // skipped in the mask too.
        const uint8_t* m = mask->plane + size_t(y - at.y) * size_t(w) + size_t(r.left - at.x);
        for (int32_t x = 0; x < r.Width(); ++x) out[x] = uint8_t(std::min((m[x] * alpha) >> 8, 255));
    }
    BlendThroughRectAlpha(Size{r.Width(), r.Height()}, Point{r.left - at.x, r.top - at.y}, slot::kScreenImage,
                          pictureSlot, Point{r.left, r.top}, scratch.data(), r.Width(), kBlendAdditive);
}

// ---- Particles of kinds 1 to 8 and 11 to 16 ------------------------------------

const PetalShape& PetalOf(int depth, const WeatherParticle& p) { return kPetalShapes[depth][p.shape]; }

// Used for particles that arrive while the weather runs, so they begin at or beyond the edge they
// come from; SeedParticle instead scatters most kinds over the screen. The record is reset first
// so that no travel, frame or shape of its previous user remains.
void StartParticle(int32_t kind, int depth, WeatherParticle& p) {
    p = WeatherParticle{};
    p.active = 1;
    switch (kind) {
    case 1:
    case 11:
        p.x = Random(kScreenW);
        // Kind 1 falls in from above the top edge, kind 11 rises from the bottom.
        p.y = kind == 1 ? -14 : kScreenH;
        if (kind == 11) p.shape = Random(4);
        break;
    case 2:
        p.x = Random(kScreenW);
        p.y = -Random(149);
        break;
    case 12:
    case 13:
        // From -150 to 799: the cells are 150 wide, so one starting at -150 lies just left of the
        // screen.
        p.x = Random(950) - 150;
        p.y = -Random(129);
        break;
    case 3:
    case 4:
    case 5:
        // Kind 4 drifts left and starts at 0 to 899; kinds 3 and 5 start at -100 to 799.
        p.x = Random(900) - (kind == 4 ? 0 : 100);
        p.y = -14;
        break;
    case 6:
        p.x = Random(kScreenW);
        p.y = -118;  // the flake's height above the screen, in half pixels
        break;
    case 7:
    case 8:
        // These move sideways as fast as they fall, so the range reaches far out on the side they
        // come from: 0 to 1999 for kind 7, going left, and -1200 to 799 for kind 8, going right.
        p.x = Random(2000) - (kind == 8 ? 1200 : 0);
        p.y = -28;
        break;
    default:  // petals
        p.x = Random(1200);
        p.shape = Random(kPetalShapeCount);
        // The frame also indexes kPetalDrift, so no shape may have more than its 15 entries.
        p.frame = Random(kPetalFrameCounts[p.shape]);
        // Starts with its upper half above the screen: a height of 72 gives -36.
        p.y = -(PetalOf(depth, p).height / 2);
        break;
    }
    p.swayPhase = Random(240);
    p.speedVariant = Random(IsRainKind(kind) ? 5 : 3);
}

void SpawnParticles(WeatherState& w, uint32_t now) {
    const KindTable& table = kKinds[w.kind];
    double stretch = 1.0;
    // The variable counts thousandths: 500 gives a factor of 1.5, and an interval of 24 ms becomes
    // 36. Zero or less changes nothing.
    if (IsRainKind(w.kind) && Var(kVarRainInterval) > 0) stretch = 1.0 + Var(kVarRainInterval) * 0.001;
    for (int d = 0; d < kWeatherDepthCount; ++d) {
        const double interval = table.interval[w.intensityRow][d] * stretch;
        // The unsigned difference stays right when the clock wraps. However long the last frame
        // took, a depth layer gets at most one batch per call.
        if (!(double(now - w.lastSpawn[d]) > interval)) continue;
        // Higher intensities thicken rain by starting several drops at once, while the other kinds
        // start one.
        const int32_t wanted = IsRainKind(w.kind) ? w.burst : 1;
        int32_t started = 0;
        for (WeatherParticle& p : w.particles[d]) {
            if (started >= wanted) break;
            if (p.active) continue;
            StartParticle(w.kind, d, p);
            ++started;
        }
        // With every slot taken the time stays as it was, so the layer tries again on the next
        // update instead of waiting out another interval.
        if (started > 0) w.lastSpawn[d] = now;
    }
}

// Moves one particle by `steps`; false when it has left.
bool MoveParticle(int32_t kind, int depth, WeatherParticle& p, int32_t steps) {
    // Kind 1 at depth 0 with variant 2 and 3 steps moves (2 + 2) * 3 = 12 pixels. With 0 steps
    // nothing moves, and `moved` holds back the fixed sideways shifts too.
    const int32_t d = (kKinds[kind].speed[depth] + p.speedVariant) * steps;
    const bool moved = steps > 0;
    switch (kind) {
    case 1: p.y += d; return p.y < kScreenH;
    case 11: p.y -= d; return p.y >= -14;
    case 2: p.y += d; return p.y < kScreenH;
    case 12:
    case 13:
        p.y += d;
        // A fixed shift per call, whatever the number of steps: kind 12 goes right, kind 13 left.
        if (moved) p.x += kind == 12 ? 15 : -15;
        return p.y < kScreenH;
    case 3:
    case 4:
    case 5:
        p.y += d;
        if (moved && kind != 3) p.x += kind == 4 ? -2 : 2;
        return p.y < kScreenH;
    case 6:
        // y counts half pixels for this kind, which is why its limit is twice the screen height.
        // Hurrying doubles the fall.
        p.y += IsHurried() ? 2 * d : d;
        return p.y < 2 * kScreenH;
    case 7:
        p.y += d;
        p.x -= d;
        // Leaves by the left edge or well below the screen. One still right of the screen stays
        // alive, as it is on its way in.
        return p.x >= -14 && p.y < 2 * kScreenH;
    case 8:
        p.y += d;
        p.x += d;
        return p.x < kScreenW && p.y < 2 * kScreenH;
    default: {  // petals
        p.y += d;
        p.travel += d;
        if (p.travel > kPetalFrameTravel) {
            // At most one frame is advanced per call, and the modulo below drops any further whole
            // frames of travel.
            p.frame = (p.frame + 1) % kPetalFrameCounts[p.shape];
            // Deeper layers drift less, by integer division: 42 gives 14 at depth 0, 7 at depth 1
            // and 4 at depth 2. A negative drift moves the petal right.
            p.x -= kPetalDrift[p.shape][p.frame] / (depth + 1) / 3;
            p.travel %= kPetalFrameTravel;
        }
        return p.y < kScreenH;
    }
    }
}

Rect CellRect(int32_t x, int32_t y, int32_t w, int32_t h) { return Rect{x, y, x + w, y + h}; }

void DrawParticle(SpriteBlender* frame, int32_t kind, int depth, const WeatherParticle& p, const DrawMode& mode) {
    if (mode.hidden) return;
    const int32_t y = kind == 6 ? p.y / 2 : p.y;
    // The sway follows the height, so a particle swings as it falls. Above the screen y counts as
    // 0 and the particle hangs at its own phase. Only the drawn position sways; p.x is untouched.
    const int32_t s = WeatherSway(depth, PositiveModulo(int64_t(p.swayPhase) + std::max(y, 0), kWeatherSwayPeriod));
    const MaskPlane* snow = WeatherMask(kWeatherMaskSnow);
    Cell cell;
    Point at{p.x + s, y};
    bool additive = true;
    switch (kind) {
    case 1:
        // The sway's parity picks the cell; the sway itself is halved.
        cell = Cell{kSlotSnow, snow, CellRect((s & 1) ? 56 + 14 * depth : 14 * depth, 0, 14, 14)};
        // Replaces the position set above, which had the whole sway added.
        at.x = p.x + s / 2;
        break;
    case 11: {
        const int16_t row = Var(kVarWeatherVariant);
        // Values 0 to 3 force one row of cells on all particles; any other value leaves each its
        // own random shape.
        const int32_t r = row >= 0 && row < 4 ? row : p.shape;
        // Three depth cells make up one shape: depth 1 of shape 2 begins at 14 * (1 + 6) = 98.
        cell = Cell{kSlotSnow, snow, CellRect(14 * (depth + 3 * r), 101, 14, 14)};
        break;
    }
    case 2:
        // The variable changes the sheet but not the mask, so both sheets must suit the same mask.
        // Each depth is a column one pixel wide.
        cell = Cell{Var(kVarWeatherVariant) ? kSlotRain2 : kSlotRain, WeatherMask(kWeatherMaskRain),
                    CellRect(depth, 0, 1, 298)};
        // A jitter of -3 to 2 pixels, drawn anew each frame and not stored, so the drop doesn't
        // wander from its path.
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
        // Frame 2 of shape 0 at depth 0 begins at y = 2 * 72 = 144.
        cell = Cell{kSlotSakura[depth], WeatherMask(kSakuraMask[depth]),
                    CellRect(shape.x, p.frame * shape.height, shape.width, shape.height)};
        // Spreads the current frame's drift over its travel: at travel 10 with drift 42 and depth
        // 0 the petal is drawn 10 * 0.05 * 42 / 3 = 7 pixels further left.
        at.x -= int32_t(p.travel * 0.05 * drift / (depth + 1) / 3);
        // Petals are blended linearly even without a transition; the snow and rain sprites add
        // their light.
        additive = false;
        break;
    }
    }
    if (g_wholeRectangleDrawing)
        DrawSprite(cell, at, additive, mode);
    else if (frame)
        frame->Draw(cell.slot, cell.mask, cell.rect, at, additive && !mode.transition);
}

// Spawning comes first, so a new particle already moves in the update that started it. Movement
// goes on when the weather is hidden or has no clip area, and it reappears in mid-course.
void UpdateParticles(WeatherState& w, int32_t steps, uint32_t now, const DrawMode& mode) {
    SpawnParticles(w, now);
    SpriteBlender* const frame = BeginFrameDrawing(mode);
    // The highest depth index is drawn first, so depth 0 ends up in front.
    for (int d = kWeatherDepthCount - 1; d >= 0; --d)
        for (WeatherParticle& p : w.particles[d]) {
            if (!p.active) continue;
            if (!MoveParticle(w.kind, d, p, steps)) {
                // Frees the slot for SpawnParticles, from the next update on.
                p.active = 0;
                continue;
            }
            DrawParticle(frame, w.kind, d, p, mode);
        }
    if (frame) frame->EndFrame();
}

// ---- Kind 9: sun glare ---------------------------------------------------------

void UpdateGlare(WeatherState& w, int32_t steps, uint32_t now) {
    const bool transition = IsTransitionActive();
    const int16_t rule = Var(kVarWeatherTransition);
    // Returns before the clock advances, so hidden glare stands still, unlike hidden particles and
    // lights.
    if (rule == 2 && !transition) return;
    // For this kind the slot holds elapsed milliseconds, not a moment of the clock.
    uint32_t& sum = w.lastSpawn[0];
    sum += kStepMs * uint32_t(steps);
    // The sum restarts when a glare starts. While all eight are busy it runs on, and the modulo
    // lets a new one start only in the later part of each second.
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
    // Negative means no scaling; a transition under rule 1 or 2 replaces it with 0 to 1.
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
        // Glare doesn't move, so this field serves as its age in steps.
        g.speedVariant += steps;
        if (g.speedVariant >= kGlareLifeSteps) {
            g.active = 0;
            continue;
        }
        // Brightens by one per step up to 255, then dims to 0 on its last step. Age 100 gives 100,
        // which is halved to 50 when drawn.
        int32_t alpha = g.speedVariant < 256 ? g.speedVariant : kGlareLifeSteps - 1 - g.speedVariant;
        if (progress >= 0.0) alpha = int32_t(alpha * progress);
        AddPicture(kSlotSun, WeatherMask(kWeatherMaskSun), Point{g.x, g.y}, alpha / 2);
    }
}

// ---- Kind 10: lights ---------------------------------------------------------

void UpdateLights(WeatherState& w, int32_t steps, const DrawMode& mode) {
    // Elapsed milliseconds within the current period, which also places the lights on their paths.
    uint32_t& sum = w.lastSpawn[0];
    sum += kStepMs * uint32_t(steps);
    if (sum >= kLightPeriodMs) {
        // Keeps the remainder, so a long frame doesn't slow the rhythm. The brightness is near 0
        // at this point, which covers the change of targets.
        sum %= kLightPeriodMs;
        for (int k = 0; k < kLightCount; ++k) {
            WeatherParticle& l = w.particles[0][k];
            // Picks the direction of the turn for the coming period.
            l.shape = Random(2);
            // The old target becomes the new start, so the path goes on where it ended. In the
            // first period start and target are equal, and a light circles on the spot.
            l.startX = l.x;
            l.startY = l.y;
            // Each light has three variables: a switch, then x and y. The target lies -100 to 99
            // pixels from them.
            l.x = Var(kVarWeatherLights + 1 + 3 * k) + Random(200) - 100;
            l.y = Var(kVarWeatherLights + 2 + 3 * k) + Random(200) - 100;
        }
    }
    // Tested after the clock and the targets, so hidden lights keep their rhythm.
    if (mode.hidden) return;
    const uint32_t c = sum;
    const double t = c * 0.0005;
    // Rises through the first second and falls through the next: 500 ms gives 127, 1500 ms gives
    // 255 - 127 = 128.
    int32_t alpha = c < kLightHalfPeriodMs ? int32_t(c * 0.001 * 255) : 255 - int32_t((c - kLightHalfPeriodMs) * 0.001 * 255);
    if (mode.transition) alpha = (alpha * mode.fade) >> 8;
    for (int k = 0; k < kLightCount; ++k) {
        // A light switched off still gets targets above, so it can be switched on at any moment.
        if (Var(kVarWeatherLights + 3 * k) == 0) continue;
        const WeatherParticle& l = w.particles[0][k];
        // One full turn per period, with the lights 45 degrees apart. As the angle is the same at
        // t = 0 and t = 1, a change of direction causes no jump.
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

// Scatters particles over the screen so that the weather seems to have been running already;
// petals instead all begin at y 500. The random numbers are drawn in a fixed order, and moving a
// line changes what the same generator state yields.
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
        // The amount taken off is the cell's height, so a particle may also begin wholly above the
        // screen.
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
        // An even intensity gives 17, 11 and 8 particles by depth, an odd one 11, 8 and 7.
        int32_t count = kWeatherCounts[2 * d + (intensity & 1)];
        // At intensity 0 the caps 1, 9 and 17 turn 17, 11 and 8 into 1, 9 and 8.
        if (kind == 6) count = std::min(count, kFlakeLast[d] + 1);
        // At intensity 1 the caps 1, 5 and 9 turn 11, 8 and 7 into 1, 5 and 7.
        if (IsPetalKind(kind)) count = std::min(count, kPetalLast[d] + 1);
        for (int32_t j = 0; j < count; ++j) SeedParticle(kind, w.particles[d][j]);
    }
}

// These three share one speed table and the same cells, so SetWeather can change between them
// without clearing the flakes already in the air.
bool InSnowDriftKinds(int32_t kind) { return kind >= 3 && kind <= 5; }

}  // namespace

// The tables are built once, on the first call. Truncation towards zero keeps both sides of the
// swing alike, reaching 8 pixels at depth 0. Any entry is wrapped into the period, negative ones
// too, and an unknown depth doesn't sway.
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

// The old kind and enabled flag decide whether particles survive, so they are compared before
// being overwritten. Glare and lights begin afresh on every call, even for the same kind.
void SetWeather(int32_t kind, int32_t intensity, int32_t restart) {
    WeatherState& w = g_weather;
    if (intensity < 0) intensity = 0;
    if (kind == 9 || kind == 10) {
        ClearParticles(w);
        // These kinds count elapsed time here, so a clock time left by another kind would start
        // them at a random point.
        for (uint32_t& t : w.lastSpawn) t = 0;
        if (kind == 10) {
            for (int k = 0; k < kLightCount; ++k) {
                WeatherParticle& l = w.particles[0][k];
                l.active = 1;
                // Start and target are set alike, so the first period has no straight path to
                // follow.
                l.x = l.startX = Var(kVarWeatherLights + 1 + 3 * k);
                l.y = l.startY = Var(kVarWeatherLights + 2 + 3 * k);
            }
        }
    } else if ((w.enabled || restart) && kind != w.kind && !(InSnowDriftKinds(kind) && InSnowDriftKinds(w.kind))) {
        ClearParticles(w);
        // Without a restart the screen begins empty and fills by ordinary spawning.
        if (restart) SeedParticles(w, kind, intensity);
    }
    w.enabled = kind != 0 ? 1 : 0;
    w.kind = kind;
    // Intensity 1 gives row 1 with a burst of 1; intensity 5 gives row 1 with a burst of 5, which
    // only rain uses. The cap is the number of slots in a depth layer.
    if (intensity <= 1) {
        w.intensityRow = intensity;
        w.burst = 1;
    } else {
        w.intensityRow = 1;
        w.burst = std::min<int32_t>(intensity, kWeatherParticlesPerDepth);
    }
    if (!w.enabled) RequestMessageRebuild();
}

// Returns 1 when the weather was advanced, even if it is hidden, and 0 when it is off, of an
// unknown kind, or the settings or save screen is open.
int32_t UpdateWeather(int32_t steps) {
    WeatherState& w = g_weather;
    if (ConfigOrSaveLoadOpen() || !w.enabled) return 0;
    if (w.kind < 1 || w.kind > kWeatherKindCount) return 0;
    // A negative count would move particles backwards and wrap to a huge value in the unsigned
    // clocks of glare and lights.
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

// Keeps the kind and the particles, so SetWeather with the same kind carries on with them. Unlike
// SetWeather with kind 0 it asks for no message rebuild.
void SwitchWeatherOff() { g_weather.enabled = 0; }

void DrawWeatherThroughWholeRectangles(bool whole) { g_wholeRectangleDrawing = whole; }

// Moves the stamps past a pause so that it doesn't count as waiting time: a stamp of 1000 shifted
// by 5000 is 100 ms old at 6100. Glare and lights hold sums there, which must not be shifted.
void ShiftWeatherSpawnTimes(uint32_t span) {
    WeatherState& w = g_weather;
    if (!w.enabled || w.kind == 9 || w.kind == 10) return;
    for (uint32_t& t : w.lastSpawn) t += span;
}

// ---- The clip mask -----------------------------------------------------------

void FreeWeatherClip() {
    // Afterwards FindClipArea falls back to the background picture's size. The cleared name tells
    // ReloadWeatherClip that there is nothing to load.
    WeatherState& w = g_weather;
    w.clipBits.reset();
    w.screenClipBits.reset();
    w.clipWidth = w.clipHeight = w.clipStride = 0;
    std::memset(w.clipName, 0, sizeof w.clipName);
}

int32_t LoadWeatherFilter(const char* name, const char* archive) {
    // The old clip goes first, so after any failure below there is no clip and no name.
    FreeWeatherClip();
    // The length must leave room for the terminator in clipName.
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
    // One bit per pixel, rounded up to whole bytes: a width of 13 takes 2 bytes per row.
    const uint32_t stride = (width + 7) >> 3;
    const uint64_t size = uint64_t(stride) * height;
    // The smaller of the stated and the actual body size counts, so a header can't claim more than
    // the file holds.
    if (size > LzssMaxDecodedSize(std::min<uint64_t>(packed, bytes.size() - kPackedFileHeaderSize))) return 0;
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[size]());
    if (!bits) return 0;
    size_t produced = 0;
    // A body that unpacks to fewer bytes than the size calls for is refused too, so a partly
    // filled clip isn't installed.
    if (!ParsePackedFile(bytes.data(), bytes.size(), bits.get(), size_t(size), nullptr, nullptr, &produced) ||
        produced != size)
        return 0;
    WeatherState& w = g_weather;
    // The state is written only from here on, after every check has passed.
    w.clipBits = std::move(bits);
    w.clipWidth = int32_t(width);
    w.clipHeight = int32_t(height);
    w.clipStride = int32_t(stride);
    // Copies no terminator; FreeWeatherClip has zeroed the whole name, which supplies it.
    std::memcpy(w.clipName, name, std::strlen(name));
    // Under a zoom the sprites read the clip through the screen's bits.
    const LayerRecord& bg = Layer(0);
    if (bg.zoomed) RebuildWeatherClipUnderZoom(bg.zoomSrcRect);
    return 1;
}

bool ReloadWeatherClip() {
    char name[kWeatherClipNameBytes];
    // Works on a copy because LoadWeatherFilter clears clipName before it reads its argument;
    // passing the field itself would load an empty name.
    std::memcpy(name, g_weather.clipName, sizeof name);
    name[kWeatherClipNameBytes - 1] = '\0';
    // Having no clip to reload counts as success.
    if (!name[0]) {
        FreeWeatherClip();
        return true;
    }
    const std::string picture = std::string(name) + ".yip";
    // The filter is sought in the archive found for the picture of the same name.
    return LoadWeatherFilter(name, FindPictureArchive(picture.c_str())) != 0;
}

void RebuildWeatherClipUnderZoom(const Rect& viewport) {
    WeatherState& w = g_weather;
    if (!w.clipBits) return;
    if (!w.screenClipBits) {
        // Allocated at the first zoom and reused until FreeWeatherClip. If memory runs out the
        // pointer stays null.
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
    SpriteClip clip;
    if (!FindClipArea(clip)) return 0;
    const Rect& area = clip.area;
    // Widened before adding, so a sprite far off the screen can't overflow.
    const int64_t right = int64_t(at.x) + size.width, bottom = int64_t(at.y) + size.height;
    // Both edges are clamped to the area, so a sprite wholly to one side collapses to an empty
    // rectangle.
    const Rect r{int32_t(std::clamp<int64_t>(at.x, area.left, area.right)),
                 int32_t(std::clamp<int64_t>(at.y, area.top, area.bottom)),
                 int32_t(std::clamp<int64_t>(right, area.left, area.right)),
                 int32_t(std::clamp<int64_t>(bottom, area.top, area.bottom))};
    // `out` and `visible` are left untouched here, so a caller may read them only after a return
    // of 1.
    if (r.Empty()) return 0;

    // Step 2: the sheet's alpha, cleared under set clip bits.
    for (int32_t y = r.top; y < r.bottom; ++y) {
        // The output begins at the visible corner, not at the sprite's own, and DrawSprite reads
        // it in that way.
        uint8_t* row = out + size_t(y - r.top) * size_t(outStride);
        // Nothing checks the mask's bounds here; the caller must have made sure that the cell lies
        // inside its sheet and mask.
        const uint8_t* src = sheetMask + size_t(sheet.y + (y - at.y)) * size_t(maskWidth) + size_t(sheet.x + (r.left - at.x));
        std::memcpy(row, src, size_t(r.Width()));
        if (!clip.bits) continue;
        // Pixels that are already clear skip the bit test. The offsets turn screen positions into
        // positions in the clip.
        for (int32_t x = r.left; x < r.right; ++x)
            if (row[x - r.left] && ClipBitSet(clip.bits, clip.bitStride, x - clip.bitsX, y - clip.bitsY)) row[x - r.left] = 0;
    }

    // Steps 3 to 5: behind the visible picture layers, the shown sprite
    // overlays of visible layers and the shown picture view.
    const auto hide = [&](const uint8_t* plane, int32_t stride, int32_t rows, int64_t x, int64_t y,
                          const Rect& cover, int32_t scale) {
        OccludeAlpha(out, outStride, r, plane, stride, rows, x, y, cover, scale);
    };
    const auto clear = [&](const Rect& cover) {
        // Cut to the visible part, as `out` holds no bytes outside it.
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
