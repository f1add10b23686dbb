/*
 * Stands in for the desktop, renderer, sound device, input, message boxes and start-up dialog, so
 * that tests run without real ones. FakeHost installs most of the fakes for its lifetime; the
 * three hook setters at the top instead install function-local objects and take them out again
 * when given an empty function. Windows and renderers made by FakeWindowSystem register themselves
 * with it, which lets a test reach them, and they note calls in its log, whose list of failing
 * names decides some results. The renderer draws in software and keeps two pictures apart: the
 * back buffer, and the scene filled between BeginScene and EndScene. Textures must be updated,
 * lost and restored in the order a device would demand.
 */
#include "tests/support/fake_host.h"

#include <time.h>

#include "host/cp932.h"
#include "platform/input.h"
#include "platform/message_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace hs {

namespace {

// Message boxes through a hook, for tests that want a function.
class HookBoxes : public MessageBoxHost {
public:
    // Called without a check, so this object must be the installed host only while the hook is
    // set; SetMessageBoxHook sees to that.
    MessageBoxHook hook;
    // The record holds CP932 text although the host interface speaks UTF-8, so tests can compare
    // it with the program's own strings. What the hook returns becomes the button the caller sees.
    int Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) override {
        MessageBoxRecord r;
        r.owner = owner;
        r.type = errorIcon ? MB_ICONHAND : MB_OK;
        r.caption = Utf8ToCp932(captionUtf8);
        r.text = Utf8ToCp932(textUtf8);
        return hook(r);
    }
};

// A function-local static, because the installed host is kept by pointer and has to outlive the
// call that installs it.
HookBoxes& Hooked() {
    static HookBoxes boxes;
    return boxes;
}

// SDL's desktop with other displays.
class DisplayOverride : public WindowSystem {
public:
    // EnumDisplays calls this without a check, so it must be set before the override is installed.
    DisplaySource source;
    // Everything but the list of displays is forwarded here, so windows and renderers made under
    // the override are still SDL's own.
    WindowSystem& sdl = SdlWindowSystem();
    VideoStart InitVideo() override { return sdl.InitVideo(); }
    void QuitVideo() override { sdl.QuitVideo(); }
    std::vector<HostDisplay> EnumDisplays() override { return source(); }
    std::unique_ptr<HostWindow> CreateWindow(const std::string& t, int x, int y, int w, int h, bool f, bool e,
                                             int d) override {
        return sdl.CreateWindow(t, x, y, w, h, f, e, d);
    }
    std::unique_ptr<HostRenderer> CreateRenderer(HostWindow& w, const HostRendererOptions& o,
                                                 std::string* error) override {
        return sdl.CreateRenderer(w, o, error);
    }
    bool PollMessage(WindowMessage& out) override { return sdl.PollMessage(out); }
    void PostClose() override { sdl.PostClose(); }
    void PostQuit(int code) override { sdl.PostQuit(code); }
    void PostMixerChange() override { sdl.PostMixerChange(); }
    void* CreateSystemCursor(HostCursorKind kind) override { return sdl.CreateSystemCursor(kind); }
    void FreeCursor(void* c) override { sdl.FreeCursor(c); }
    void SetCursor(void* c) override { sdl.SetCursor(c); }
    void ShowCursor(bool shown) override { sdl.ShowCursor(shown); }
    void StopTextInput() override { sdl.StopTextInput(); }
};

DisplayOverride& Displays() {
    static DisplayOverride d;
    return d;
}

test::FakeStartupDialog& ScriptedDialog() {
    static test::FakeStartupDialog d;
    return d;
}

}  // namespace

// The hook is stored before the host is installed, so the first box already finds it. An empty
// hook removes the host by installing null.
void SetMessageBoxHook(MessageBoxHook hook) {
    Hooked().hook = std::move(hook);
    SetMessageBoxHost(Hooked().hook ? &Hooked() : nullptr);
}

void SetDisplaySource(DisplaySource source) {
    Displays().source = std::move(source);
    SetWindowSystem(Displays().source ? &Displays() : nullptr);
}

// A script serves one run: FakeStartupDialog::Run takes it out before using it. The dialog stays
// installed afterwards and answers later runs with its `result` until this is called with an empty
// script.
void SetStartupDialogScript(StartupDialogScript script) {
    ScriptedDialog().script = std::move(script);
    SetStartupDialogHost(ScriptedDialog().script ? &ScriptedDialog() : nullptr);
}

}  // namespace hs

namespace hs::test {

// --- FakeRenderer -------------------------------------------------------------

FakeRenderer::FakeRenderer(CallLog& log, int32_t width, int32_t height, FakeRenderer** registry)
    : log_(log), width_(width), height_(height), back_(size_t(width) * size_t(height), 0), registry_(registry) {}

// The registry is cleared only if it still names this renderer. When a replacement is made before
// the old one is destroyed, the registry already points at the new one and must keep doing so.
FakeRenderer::~FakeRenderer() {
    log_.Note("DestroyRenderer");
    if (registry_ && *registry_ == this) *registry_ = nullptr;
}

// The texture limit is only reported; CreateTexture does not enforce it.
HostRendererInfo FakeRenderer::Info() const {
    HostRendererInfo info;
    info.name = "fake";
    info.videoDriver = "fake";
    info.maxTextureWidth = info.maxTextureHeight = 16384;
    return info;
}

namespace {
// Fills the texture from the engine's rows of its own format. Kept here, with
// the other reads of the engine's pixels, so the sanitizers watch it.
void LoadSoftTexture(SoftTexture& t, const void* pixels, int32_t pitch) {
    // Rows are stored tightly as 32-bit ARGB whatever the source format, so the rasteriser has one
    // layout to read.
    t.argb.assign(size_t(t.width) * size_t(t.height), 0);
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    for (int32_t y = 0; y < t.height; ++y) {
        // The pitch counts bytes and may exceed the width's worth of pixels, so each row start is
        // worked out from it.
        const uint8_t* row = bytes + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < t.width; ++x) {
            uint32_t p;
            if (t.format == HostTextureFormat::kArgb4444) {
                uint16_t v;
                // Copied rather than read through a cast pointer, since the row need not be
                // aligned for 16-bit values.
                std::memcpy(&v, row + 2 * x, 2);
                // Multiplying by 17 repeats the four bits in both halves of the byte: 0xF becomes
                // 255, 0x8 becomes 0x88 and 0 stays 0, so full and empty remain exact.
                auto widen = [v](int shift) { return uint32_t((v >> shift) & 0xF) * 17; };
                p = widen(12) << 24 | widen(8) << 16 | widen(4) << 8 | widen(0);
            } else {
                std::memcpy(&p, row + 4 * x, 4);
            }
            t.argb[size_t(y) * size_t(t.width) + size_t(x)] = p;
        }
    }
}

// Bytes lie blue, green, red in memory. The fourth is dropped, which leaves the top byte zero and
// lets results be compared without masking.
inline uint32_t ReadXrgb32(const uint8_t* row, int32_t x) {
    const uint8_t* q = row + size_t(x) * 4;
    return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
}

// Any depth other than 32 or 24 is read as 16 bits a pixel, split 5-5-5 or 5-6-5 by the rgb555
// flag. The result is 0x00RRGGBB in every case.
uint32_t ReadXrgb(const HostPixels& p, int32_t x, int32_t y) {
    const uint8_t* row = p.pixels + size_t(y) * size_t(p.pitch);
    if (p.depth == 32) return ReadXrgb32(row, x);
    if (p.depth == 24) {
        const uint8_t* q = row + size_t(x) * 3;
        return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
    }
    const uint8_t* q = row + size_t(x) * 2;
    const uint32_t v = uint32_t(q[0]) | uint32_t(q[1]) << 8;
    uint32_t r, g, b;
    if (p.rgb555) {
        r = (v >> 10) & 31;
        g = (v >> 5) & 31;
        b = v & 31;
        // The top bits are repeated below to fill eight: 31 gives 248 | 7 = 255 and 16 gives 128 |
        // 4 = 132. Red and blue are widened the same way after the branches.
        g = g << 3 | g >> 2;
    } else {
        r = (v >> 11) & 31;
        g = (v >> 5) & 63;
        b = v & 31;
        // Six bits need a shift of two: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
        g = g << 2 | g >> 4;
    }
    r = r << 3 | r >> 2;
    b = b << 3 | b >> 2;
    return r << 16 | g << 8 | b;
}
}  // namespace

// One set of totals for all renderers. DrawTimer only adds to it, so the cost of one piece of work
// is the difference across it.
FakeDrawTime& FakeDrawing() {
    static FakeDrawTime time;
    return time;
}

namespace {
// Counts the calling thread's processor time alone, so waiting and the work of other threads do
// not show in it.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Adds the time of the scope's software drawing to FakeDrawing().
class DrawTimer {
public:
    // Timers must not nest, or the inner span would be added twice; no timed method of the
    // renderer calls another.
    DrawTimer() : wall_(std::chrono::steady_clock::now()), cpu_(ThreadCpuMs()) {}
    ~DrawTimer() {
        FakeDrawing().wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_).count();
        FakeDrawing().cpuMs += ThreadCpuMs() - cpu_;
    }

private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};
}  // namespace

// Samples the nearest texel with no filtering, so a test can work out each pixel exactly. The
// log's verdict is not used: the call succeeds even when there is nothing to draw.
bool FakeRenderer::DrawScreenQuad(const HostPixels& texture, int32_t uploadWidth, int32_t uploadHeight,
                                  const HostQuadCorner corners[4]) {
    DrawTimer timer;
    log_.Note("DrawScreenQuad");
    // Cleared before the early return below, so an empty quad or a missing picture gives a black
    // screen, as do the parts the quad leaves uncovered.
    std::fill(back_.begin(), back_.end(), 0);
    // An axis-aligned quad: corners 0 (top-left) and 2 (bottom-right).
    const float x0 = corners[0].x - 0.5f, y0 = corners[0].y - 0.5f;
    // The half pixel is taken off so that edges fall on whole pixels: corners at 0.5 and 800.5
    // become 0 and 800, which covers columns 0 to 799.
    const float x1 = corners[2].x - 0.5f, y1 = corners[2].y - 0.5f;
    const float u0 = corners[0].u, v0 = corners[0].v, u1 = corners[2].u, v1 = corners[2].v;
    if (x1 <= x0 || y1 <= y0 || !texture.pixels) return true;
    // Every row samples the same columns: they are worked out once.
    const int32_t left = std::max(0, int32_t(std::ceil(x0))), right = std::min(width_, int32_t(std::ceil(x1)));
    std::vector<int32_t> columns;
    for (int32_t x = left; x < right; ++x) {
        // Taken at the pixel's centre. With 800 texels stretched over 1600 pixels from x0 = 0,
        // pixels 0, 1 and 2 land on 0.25, 0.75 and 1.25, hence texels 0, 0 and 1.
        const float u = u0 + (u1 - u0) * ((float(x) + 0.5f - x0) / (x1 - x0));
        const int32_t tx = int32_t(u * float(texture.width));
        // Kept inside the uploaded part, as the texture may be larger than the picture in it. The
        // upload must be at least one texel wide, since std::clamp needs its upper bound not below
        // the lower.
        columns.push_back(std::clamp(tx, 0, std::min(uploadWidth, texture.width) - 1));
    }
    // True when the source columns rise by exactly one per pixel. An empty list counts as not
    // straight, so the first element is not touched when there is none.
    bool straight = !columns.empty();
    for (size_t i = 1; straight && i < columns.size(); ++i) straight = columns[i] == columns[0] + int32_t(i);
    for (int32_t y = std::max(0, int32_t(std::ceil(y0))); y < std::min(height_, int32_t(std::ceil(y1))); ++y) {
        const float v = v0 + (v1 - v0) * ((float(y) + 0.5f - y0) / (y1 - y0));
        int32_t ty = int32_t(v * float(texture.height));
        ty = std::clamp(ty, 0, std::min(uploadHeight, texture.height) - 1);
        uint32_t* out = &back_[size_t(y) * size_t(width_)];
        if (texture.depth == 32) {
            // The usual depth, read without a call and the depth's branches a
            // pixel: this loop is much of what a frame test draws. A screen
            // drawn one to one reads a row's run of pixels straight.
            const uint8_t* row = texture.pixels + size_t(ty) * size_t(texture.pitch);
            if (straight) {
                // The distance from a screen column to its source column. With left = 10 and a
                // first source column of 0 it is -10, so x = 10 reads texel 0.
                const int32_t first = columns.front() - left;
                for (int32_t x = left; x < right; ++x) out[x] = ReadXrgb32(row, first + x);
                continue;
            }
            for (int32_t x = left; x < right; ++x) out[x] = ReadXrgb32(row, columns[size_t(x - left)]);
            continue;
        }
        for (int32_t x = left; x < right; ++x) out[x] = ReadXrgb(texture, columns[size_t(x - left)], ty);
    }
    return true;
}

// Copies one to one from the top left, over the area both pictures share. Unlike DrawScreenQuad it
// does not clear first, so the rest keeps its earlier pixels.
bool FakeRenderer::UploadBackBuffer(const HostPixels& picture) {
    DrawTimer timer;
    log_.Note("UploadBackBuffer");
    for (int32_t y = 0; y < std::min(height_, picture.height); ++y)
        for (int32_t x = 0; x < std::min(width_, picture.width); ++x)
            back_[size_t(y) * size_t(width_) + size_t(x)] = ReadXrgb(picture, x, y);
    return true;
}

// Counted before the log is asked, so a present made to fail is counted too.
bool FakeRenderer::Present() {
    ++presents;
    return log_.Note("Present");
}

// The caller's buffer must hold the whole back buffer, width times height pixels with no padding
// between rows.
bool FakeRenderer::ReadBackBuffer(uint32_t* out) {
    DrawTimer timer;
    std::copy(back_.begin(), back_.end(), out);
    return true;
}

// A reset is reported once: reading the flag clears it, and the next call returns false until a
// test sets it again.
bool FakeRenderer::TakeReset() {
    const bool r = reset;
    reset = false;
    return r;
}

// Answers by rewriting the request in place. With offerOtherFormat the caller gets a format that
// CreateTexture then refuses; a non-zero offerSide turns any size into a square of that side.
bool FakeRenderer::CheckTexture(int32_t& width, int32_t& height, HostTextureFormat& format) {
    if (offerOtherFormat) format = HostTextureFormat::kOther;
    if (offerSide) width = height = offerSide;
    return true;
}

HostTextureId FakeRenderer::CreateTexture(int32_t width, int32_t height, HostTextureFormat format) {
    if (failTextures || width <= 0 || height <= 0 || format == HostTextureFormat::kOther) return 0;
    SoftTexture t;
    t.width = width;
    t.height = height;
    t.format = format;
    t.argb.assign(size_t(width) * size_t(height), 0);
    // Ids count upwards and are not reused after DestroyTexture, so a stale id is found missing
    // instead of naming a newer texture. Zero is kept for failure and for drawing without a
    // texture.
    const HostTextureId id = nextTexture_++;
    textures_[id] = std::move(t);
    return id;
}

bool FakeRenderer::UpdateTexture(HostTextureId texture, const void* pixels, int32_t pitch) {
    DrawTimer timer;
    auto it = textures_.find(texture);
    // A lost texture refuses new pixels, so the caller has to call RestoreTexture first.
    if (it == textures_.end() || it->second.lost || !pixels) return false;
    LoadSoftTexture(it->second, pixels, pitch);
    return true;
}

// An id that is unknown or already destroyed counts as lost.
bool FakeRenderer::IsTextureLost(HostTextureId texture) const {
    auto it = textures_.find(texture);
    return it == textures_.end() || it->second.lost;
}

// Brings back the storage but not the picture: the texture comes out fully transparent and needs
// UpdateTexture before it shows anything.
bool FakeRenderer::RestoreTexture(HostTextureId texture) {
    auto it = textures_.find(texture);
    if (it == textures_.end() || failTextures) return false;
    it->second.lost = false;
    std::fill(it->second.argb.begin(), it->second.argb.end(), 0);
    return true;
}

void FakeRenderer::DestroyTexture(HostTextureId texture) { textures_.erase(texture); }

// The ids stay valid but the contents are overwritten with opaque grey, so no old picture survives
// the loss. Drawing and updating fail until each texture is restored.
void FakeRenderer::LoseTextures() {
    for (auto& [id, t] : textures_) {
        t.lost = true;
        std::fill(t.argb.begin(), t.argb.end(), 0xFFCDCDCDu);
    }
}

// The scene has a size and buffer of its own and starts opaque black; the back buffer is
// untouched. Beginning again before EndScene discards what was drawn.
bool FakeRenderer::BeginScene(int32_t width, int32_t height) {
    DrawTimer timer;
    ++scenes;
    sceneWidth_ = width;
    sceneHeight_ = height;
    scene_.assign(size_t(width) * size_t(height), 0xFF000000u);
    inScene_ = true;
    return true;
}

bool FakeRenderer::DrawTriangles(HostTextureId texture, const HostVertex* vertices, int32_t count) {
    DrawTimer timer;
    if (!inScene_ || !vertices) return false;
    const SoftTexture* t = nullptr;
    // Id 0 means plain coloured triangles, passed on as a null texture. A non-zero id that is
    // missing or lost fails the draw before anything is counted.
    if (texture) {
        auto it = textures_.find(texture);
        if (it == textures_.end() || it->second.lost) return false;
        t = &it->second;
    }
    triangles += count / 3;
    // The engine's vertices are copied here, where the sanitizers watch the
    // read; the rasteriser then draws from the copy.
    const std::vector<HostVertex> copied(vertices, vertices + std::max(count, 0));
    RasterizeTriangles(scene_, sceneWidth_, sceneHeight_, t, copied.data(), count);
    return true;
}

// Hands the scene to the caller's memory, not to the back buffer. The scene is closed even when
// `out` is null, so a failed call cannot be repeated without a new BeginScene.
bool FakeRenderer::EndScene(uint32_t* out, int32_t pitch) {
    DrawTimer timer;
    if (!inScene_) return false;
    inScene_ = false;
    if (!out) return false;
    for (int32_t y = 0; y < sceneHeight_; ++y) {
        // The pitch is in bytes, hence the step through a byte pointer before going back to
        // pixels.
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + size_t(y) * size_t(pitch));
        for (int32_t x = 0; x < sceneWidth_; ++x) row[x] = scene_[size_t(y) * size_t(sceneWidth_) + size_t(x)] & 0xFFFFFFu;
    }
    return true;
}

// --- FakeWindow / FakeWindowSystem ----------------------------------------------

FakeWindow::FakeWindow(FakeWindowSystem& system, int x, int y, int w, int h, bool fullScreen)
    : system(system), x(x), y(y), width(w), height(h), fullScreen(fullScreen) {
    // The newest window takes the place of any earlier one, so the destructor clears the pointer
    // only if it still names the window being destroyed.
    system.window = this;
}

FakeWindow::~FakeWindow() {
    system.log.Note("DestroyWindow");
    if (system.window == this) system.window = nullptr;
}

void FakeWindow::Show() { system.log.Note("ShowWindow"); }
void FakeWindow::Restore() {
    system.log.Note("RestoreWindow");
    minimized = false;
}

// The new place and size are stored before the log answers, so they change even when the test
// makes the call fail.
bool FakeWindow::SetWindowed(int nx, int ny, int w, int h) {
    x = nx;
    y = ny;
    width = w;
    height = h;
    fullScreen = false;
    return system.log.Note("SetWindowed");
}

// The position is left as it was; the full-screen size alone is taken.
bool FakeWindow::SetFullScreen(int, int w, int h, bool) {
    width = w;
    height = h;
    fullScreen = true;
    return system.log.Note("SetFullScreen");
}

void FakeWindow::SetAlwaysOnTop(bool onTop) {
    topmost = onTop;
    system.log.Note(onTop ? "SetTopmost" : "ClearTopmost");
}

void FakeWindow::Minimize() {
    minimized = true;
    system.log.Note("Minimize");
}

void FakeWindow::WarpMouse(int clientX, int clientY) {
    mouseX = clientX;
    mouseY = clientY;
    system.log.Note("WarpMouse");
}

std::unique_ptr<HostWindow> FakeWindowSystem::CreateWindow(const std::string&, int x, int y, int w, int h,
                                                           bool fullScreen, bool, int) {
    // A refusal comes before any window is made, so `window` keeps pointing at whatever it did
    // before.
    if (!log.Note("CreateWindow")) return nullptr;
    return std::make_unique<FakeWindow>(*this, x, y, w, h, fullScreen);
}

std::unique_ptr<HostRenderer> FakeWindowSystem::CreateRenderer(HostWindow& w, const HostRendererOptions& options,
                                                               std::string* error) {
    if (!log.Note("CreateRenderer")) {
        if (error) *error = "refused";
        return nullptr;
    }
    lastRendererOptions = options;
    // Holds only for windows made by this system; any other kind of HostWindow must not be passed
    // in.
    auto& fake = static_cast<FakeWindow&>(w);
    // The back buffer takes the window's size unless a size is asked for.
    const int32_t width = options.width > 0 ? options.width : fake.width;
    const int32_t height = options.height > 0 ? options.height : fake.height;
    // The renderer keeps the address of `renderer` and clears it on destruction, so this object
    // has to outlive the renderers it makes.
    auto r = std::make_unique<FakeRenderer>(log, width, height, &renderer);
    renderer = r.get();
    return r;
}

bool FakeWindowSystem::PollMessage(WindowMessage& out) {
    // Runs before the queue is looked at, so a message it adds can be delivered by this same poll.
    // It runs on empty polls too, which lets a test act while the program idles.
    if (onPoll) onPoll();
    if (queue.empty()) return false;
    out = queue.front();
    queue.pop_front();
    return true;
}

void FakeWindowSystem::PostClose() {
    log.Note("PostClose");
    queue.push_back({WindowMessageKind::kClose, 0, 0});
}

// Nothing ends here: the code travels in the message and takes effect when PollMessage hands it
// out, after those queued earlier.
void FakeWindowSystem::PostQuit(int code) {
    log.Note("PostQuit");
    queue.push_back({WindowMessageKind::kQuit, code, 0});
}

void FakeWindowSystem::PostMixerChange() {
    log.Note("PostMixerChange");
    queue.push_back({WindowMessageKind::kMixerChange, 0, 0});
}

void* FakeWindowSystem::CreateSystemCursor(HostCursorKind kind) {
    // The addresses of two slots serve as handles: the same kind gives the same pointer each time,
    // so it can be compared with cursorSet, and there is nothing to free.
    return &cursors_[kind == HostCursorKind::kHand ? 1 : 0];
}
void FakeWindowSystem::FreeCursor(void*) {}
void FakeWindowSystem::SetCursor(void* cursor) { cursorSet = cursor; }
void FakeWindowSystem::ShowCursor(bool shown) {
    cursorShown = shown;
    log.Note(shown ? "ShowCursor" : "HideCursor");
}

// --- sound, boxes, dialog, input, generator ----------------------------------------

audio::Mixer* FakeAudioDevice::Open() {
    // A refused open leaves open_ as it was. Reopening after Close hands out the same mixer_
    // object.
    if (!log_.Note("OpenAudio")) return nullptr;
    open_ = true;
    return &mixer_;
}

void FakeAudioDevice::Close() {
    log_.Note("CloseAudio");
    open_ = false;
}

MessageBoxRecorder::MessageBoxRecorder(CallLog* log) : log_(log) { SetMessageBoxHost(this); }
// Installs null and not the host that was there before, so recorders cannot be nested and a
// message box hook set earlier does not come back.
MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHost(nullptr); }

int MessageBoxRecorder::Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                             const std::string& textUtf8) {
    if (log_) log_->Note("MessageBox");
    MessageBoxRecord r;
    r.owner = owner;
    r.type = errorIcon ? MB_ICONHAND : MB_OK;
    r.caption = Utf8ToCp932(captionUtf8);
    r.text = Utf8ToCp932(textUtf8);
    records.push_back(r);
    // Every box is answered with OK at once, so a caller waiting on the player carries on.
    return IDOK;
}

void MessageBoxRecorder::Notify(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                                const std::string& textUtf8) {
    Show(owner, errorIcon, captionUtf8, textUtf8);
    // Relies on Show having just appended its record, so the notice is the last one.
    records.back().notice = true;
}

int32_t FakeStartupDialog::Run(StartupDialogView& view, const StartupDialogLogic& logic) {
    ++runs;
    if (script) {
        StartupDialogScript once = std::move(script);
        // Cleared by hand because a moved-from function need not be empty. Done before the run, so
        // a script that sets another one leaves it for the next run.
        script = nullptr;
        return HostRunStartupDialog(view, logic, once);
    }
    return result;
}

void FakeInputDevices::SetJoypadAttached(bool attached, bool canRumble) {
    // The setters share this lock with SwapButtons, so a test may change the devices while another
    // thread asks about them.
    std::lock_guard<std::mutex> lock(mutex_);
    padAttached_ = attached;
    padCanRumble_ = canRumble;
}

void FakeInputDevices::SetSwapButtons(bool swap) {
    std::lock_guard<std::mutex> lock(mutex_);
    swap_ = swap;
}

void FakeInputDevices::SetDeviceLost(InputDeviceKind kind, bool lost) {
    std::lock_guard<std::mutex> lock(mutex_);
    lost_[int(kind)] = lost;
}

void FakeInputDevices::SetAcquireFails(InputDeviceKind kind, bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    acquireFails_[int(kind)] = fails;
}

bool FakeInputDevices::SwapButtons() {
    std::lock_guard<std::mutex> lock(mutex_);
    return swap_;
}

int FakeInputDevices::Open(bool forceFeedback) {
    if (log_) log_->Note("OpenInput");
    // Checked after the call is noted, so a refused attempt still shows in the log.
    if (failOpen) return 0;
    return HostInputState::Open(forceFeedback);
}

void FakeInputDevices::Close() {
    if (log_) log_->Note("CloseInput");
    HostInputState::Close();
}

// Scripted values come first and are returned as they are, without a range check. They do not
// advance the generator, so the sequence after them is the same however many were queued.
int ScriptedGenerator::Next() {
    if (!script.empty()) {
        const int v = script.front();
        script.pop_front();
        return v;
    }
    // The recurrence of the Microsoft C runtime's rand, giving 0 to 32767. From a state of 1 it
    // reaches 2745024, whose upper half is 41.
    lcg_ = lcg_ * 214013u + 2531011u;
    return int((lcg_ >> 16) & 0x7FFF);
}

// --- FakeHost ---------------------------------------------------------------------

FakeHost::FakeHost(uint32_t clockStart) : clock(clockStart) {
    SetClock(&clock);
    SetGenerator(&generator);
    SetWindowSystem(&windows);
    audio::SetAudioDevice(&audio);
    SetInputDevices(&input);
    SetClipboard(&clipboard);
    SetStartupDialogHost(&dialog);
}

FakeHost::~FakeHost() {
    // The destructor's body runs before the members are destroyed, so none of these services is
    // left pointing at a dead fake.
    SetClock(nullptr);
    SetGenerator(nullptr);
    SetWindowSystem(nullptr);
    audio::SetAudioDevice(nullptr);
    SetInputDevices(nullptr);
    SetClipboard(nullptr);
    SetStartupDialogHost(nullptr);
}

}  // namespace hs::test
