/*
 * Shows a finished picture in an SDL window and draws triangle scenes into an offscreen target.
 * DrawScreenQuad and UploadBackBuffer only store a picture in a texture; Present and
 * ReadBackBuffer both go through Draw, which repaints the window's target from whichever picture
 * was stored last. Scenes take a separate path: BeginScene redirects drawing to a target texture,
 * DrawTriangles adds to it, and EndScene reads the pixels back and restores the window's target.
 * SDL's reset events set atomic flags in Watch, and DropLostTextures acts on them at the start of
 * later calls.
 */
#include "host/renderer.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace hs {

namespace {

Uint32 SdlFormat(const HostPixels& p) {
    switch (p.depth) {
    case 16: return p.rgb555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
    case 24: return SDL_PIXELFORMAT_BGR24;  // blue byte first in memory
    default: return SDL_PIXELFORMAT_RGB888;  // XRGB, little endian
    }
}

// True when the renderer's OpenGL draws on the processor (Mesa's llvmpipe,
// softpipe or swrast): every present then redraws the whole window in software.
bool RasterizesInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo ri{};
    if (SDL_GetRendererInfo(renderer, &ri) != 0 || !ri.name || std::strncmp(ri.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // Asking SDL for the entry point avoids linking against a GL library. glGetString needs a
    // current context, which the renderer that Create has just made supplies.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, soft)) return true;
    return false;
}

// An accelerated renderer brings in a GL driver (libGL, its vendor library,
// Mesa's DRI module), and SDL unloads it again when the window goes, or when
// a software renderer takes over. The driver keeps allocations that only its
// own globals point at: unloaded before the program ends, they are memory
// nothing points at any more, which the leak checker rightly reports and no
// one can free. A library once loaded therefore stays for the program's life
// (as it would have if it had been linked in), whichever renderer ends up
// drawing.
void KeepLoadedLibraries() {
    // RTLD_NOLOAD finds a library only if it is already loaded, and RTLD_NODELETE then marks it as
    // permanent. That mark outlives the dlclose, which gives back just the reference taken here.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // Only absolute paths are collected: the main program has an empty name and the
            // kernel's vDSO a bare one, so neither gives a file to reopen.
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the walk: it holds the loader's list lock.
    for (const std::string& name : names)
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
}

bool StartVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// A texture kept across frames, made again when size or layout change.
struct Texture {
    // Owned, but without a destructor: the owner has to call Reset while the SDL_Renderer still
    // exists, since destroying the renderer frees its textures too.
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    Uint32 format = 0;
    void Reset() {
        if (texture) SDL_DestroyTexture(texture);
        texture = nullptr;
        w = h = 0;
        format = 0;
    }
    bool Ensure(SDL_Renderer* r, int width, int height, Uint32 fmt) {
        // On a match the old pixels stay, so a partial upload leaves the rest of the texture as it
        // was.
        if (texture && w == width && h == height && format == fmt) return true;
        Reset();
        texture = SDL_CreateTexture(r, fmt, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture) return false;
        w = width;
        h = height;
        format = fmt;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        return true;
    }
};

class SdlRenderer final : public HostRenderer {
public:
    ~SdlRenderer() override {
        // The watch goes first, so that no event reaches an object being torn down; if Create
        // failed before adding it, SDL finds no match and does nothing. Textures must go before
        // the renderer that owns them.
        SDL_DelEventWatch(&SdlRenderer::Watch, this);
        screen_.Reset();
        backBuffer_.Reset();
        scene_.Reset();
        for (auto& [id, t] : chips_)
            if (t.texture) SDL_DestroyTexture(t.texture);
        if (renderer_) SDL_DestroyRenderer(renderer_);
    }

    bool Create(const HostRendererOptions& o, std::string* error) {
        window_ = static_cast<SDL_Window*>(o.window);
        if (!window_) return Fail(error, "no window");
        if (o.exclusive) {
            SDL_DisplayMode want{};
            want.w = o.width;
            want.h = o.height;
            SDL_DisplayMode got{};
            const int display = SDL_GetWindowDisplayIndex(window_);
            if (display < 0 || !SDL_GetClosestDisplayMode(display, &want, &got)) return Fail(error, SDL_GetError());
            if (SDL_SetWindowDisplayMode(window_, &got) != 0) return Fail(error, SDL_GetError());
            if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) return Fail(error, SDL_GetError());
        }
        const Uint32 vsync = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
        // Must come before the SDL_DestroyRenderer below, which could unload the driver just
        // brought in. The second call covers libraries loaded by a replacement renderer.
        KeepLoadedLibraries();
        int w = 0, h = 0;
        // The output size stands in for an option left at 0: with no size given, a 640x480 window
        // and a 640x480 picture count as 1:1.
        if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
        // A picture shown 1:1 through a software OpenGL goes to the window as
        // a copy into its own surface, sent to the display as it stands (the
        // window surface not turned into an OpenGL texture in turn). A renderer
        // the user named is kept.
        const bool oneToOne = !o.exclusive && o.pictureWidth > 0 && o.pictureHeight > 0 &&
                              (o.width > 0 ? o.width : w) == o.pictureWidth &&
                              (o.height > 0 ? o.height : h) == o.pictureHeight;
        if (renderer_ && oneToOne && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && RasterizesInSoftware(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            // The hint has to be in place before SDL makes the window surface for the software
            // renderer. It holds for the whole process, not just this window.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
        }
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
        KeepLoadedLibraries();
        if (!renderer_) return Fail(error, SDL_GetError());
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_RendererInfo created{};
        software_ = SDL_GetRendererInfo(renderer_, &created) == 0 && (created.flags & SDL_RENDERER_SOFTWARE) != 0;
        // In a window, a size given in the options wins over the output size. In exclusive mode
        // the display may offer only a larger mode, so the requested size is kept when both sides
        // are given: 640x480 on an 800x600 mode still has a 640x480 back buffer.
        width_ = (o.width > 0 && !o.exclusive) ? o.width : w;
        height_ = (o.height > 0 && !o.exclusive) ? o.height : h;
        if (o.exclusive && o.width > 0 && o.height > 0) {
            width_ = o.width;
            height_ = o.height;
        }
        if (width_ <= 0 || height_ <= 0) return Fail(error, "the window has no client area");
        SDL_AddEventWatch(&SdlRenderer::Watch, this);
        return true;
    }

    HostRendererInfo Info() const override {
        HostRendererInfo info;
        SDL_RendererInfo ri{};
        if (SDL_GetRendererInfo(renderer_, &ri) == 0) {
            info.name = ri.name ? ri.name : "";
            info.flags = ri.flags;
            info.accelerated = (ri.flags & SDL_RENDERER_ACCELERATED) != 0;
            info.presentVsync = (ri.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
            info.targetTexture = (ri.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
            info.maxTextureWidth = ri.max_texture_width;
            info.maxTextureHeight = ri.max_texture_height;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        info.videoDriver = driver ? driver : "";
        return info;
    }

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }

    // Stores the texture and the quad for Draw; nothing reaches the window before Present. On
    // failure fromQuad_ is untouched, so Draw's choice of source does not change.
    bool DrawScreenQuad(const HostPixels& texture, int32_t uploadWidth, int32_t uploadHeight,
                        const HostQuadCorner corners[4]) override {
        if (!texture.pixels || texture.width <= 0 || texture.height <= 0) return false;
        DropLostTextures();
        if (!screen_.Ensure(renderer_, texture.width, texture.height, SdlFormat(texture))) return false;
        SDL_SetTextureScaleMode(screen_.texture, SDL_ScaleModeLinear);
        // The texture keeps its full size even when less is uploaded, because u and v are
        // fractions of the whole: 640 columns used of 1024 end at u = 0.625.
        const SDL_Rect upload{0, 0, std::min(uploadWidth, texture.width), std::min(uploadHeight, texture.height)};
        if (SDL_UpdateTexture(screen_.texture, &upload, texture.pixels, texture.pitch) != 0) return false;
        for (int i = 0; i < 4; ++i) {
            quad_[i].position = SDL_FPoint{corners[i].x, corners[i].y};
            quad_[i].color = SDL_Color{255, 255, 255, 255};
            quad_[i].tex_coord = SDL_FPoint{corners[i].u, corners[i].v};
        }
        fromQuad_ = true;
        return true;
    }

    bool UploadBackBuffer(const HostPixels& picture) override {
        if (!picture.pixels) return false;
        DropLostTextures();
        // The texture has the size of the back buffer, not of the picture: a larger picture is cut
        // at the right and bottom, and a smaller one leaves the remaining area with what the
        // texture held.
        if (!backBuffer_.Ensure(renderer_, width_, height_, SdlFormat(picture))) return false;
        const SDL_Rect area{0, 0, std::min(picture.width, width_), std::min(picture.height, height_)};
        if (SDL_UpdateTexture(backBuffer_.texture, &area, picture.pixels, picture.pitch) != 0) return false;
        fromQuad_ = false;
        return true;
    }

    bool Present() override {
        // Redrawn for each present, since SDL does not promise to keep the target's contents after
        // SDL_RenderPresent.
        if (!Draw()) return false;
        SDL_RenderPresent(renderer_);
        return true;
    }

    bool ReadBackBuffer(uint32_t* out) override {
        // Draws afresh, so no Present has to come first. `out` must hold width_ * height_ pixels,
        // in rows without padding.
        if (!out || !Draw()) return false;
        const SDL_Rect area{0, 0, width_, height_};
        return SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGB888, out, width_ * 4) == 0;
    }

    // exchange reads and clears in one step, so a reset arriving in between is not lost.
    // deviceLost_ is a separate flag, so taking the reset does not keep DropLostTextures from its
    // work.
    bool TakeReset() override { return reset_.exchange(false); }

    bool CheckTexture(int32_t& width, int32_t& height, HostTextureFormat& format) override {
        SDL_RendererInfo ri{};
        if (SDL_GetRendererInfo(renderer_, &ri) != 0) return false;
        // A limit of 0 leaves the size unchanged. With a limit of 2048 each way, a request for
        // 4096x1024 becomes 2048x1024.
        if (ri.max_texture_width > 0) width = std::min(width, ri.max_texture_width);
        if (ri.max_texture_height > 0) height = std::min(height, ri.max_texture_height);
        if (format == HostTextureFormat::kOther) format = HostTextureFormat::kArgb8888;
        return true;
    }

    HostTextureId CreateTexture(int32_t width, int32_t height, HostTextureFormat format) override {
        DropLostTextures();
        if (width <= 0 || height <= 0 || format == HostTextureFormat::kOther) return 0;
        ChipTexture t;
        t.width = width;
        t.height = height;
        t.format = format;
        if (!Make(t)) return 0;
        // Ids start at 1, because 0 reports failure here and means an untextured draw in
        // DrawTriangles.
        const HostTextureId id = nextId_++;
        chips_[id] = t;
        return id;
    }

    bool UpdateTexture(HostTextureId texture, const void* pixels, int32_t pitch) override {
        DropLostTextures();
        auto it = chips_.find(texture);
        if (it == chips_.end() || !it->second.texture || !pixels) return false;
        return SDL_UpdateTexture(it->second.texture, nullptr, pixels, pitch) == 0;
    }

    bool IsTextureLost(HostTextureId texture) const override {
        auto it = chips_.find(texture);
        // A const method cannot drop the textures itself, so a reset still pending in deviceLost_
        // counts as a loss for every id. An unknown id is reported lost too.
        return it == chips_.end() || it->second.lost || deviceLost_;
    }

    bool RestoreTexture(HostTextureId texture) override {
        // The pending reset is handled first; otherwise a texture just lost would still look valid
        // and stay as it is. A remade texture is all zero, so its pixels have to be uploaded
        // again.
        DropLostTextures();
        auto it = chips_.find(texture);
        if (it == chips_.end()) return false;
        if (!it->second.lost) return true;
        return Make(it->second);
    }

    void DestroyTexture(HostTextureId texture) override {
        auto it = chips_.find(texture);
        if (it == chips_.end()) return;
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        chips_.erase(it);
    }

    bool BeginScene(int32_t width, int32_t height) override {
        DropLostTextures();
        // Ensure does not serve here: it makes streaming textures, and SDL draws only into ones
        // created with TARGET access.
        if (!scene_.texture || scene_.w != width || scene_.h != height) {
            scene_.Reset();
            scene_.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
            if (!scene_.texture) return false;
            scene_.w = width;
            scene_.h = height;
            scene_.format = SDL_PIXELFORMAT_ARGB8888;
        }
        if (SDL_SetRenderTarget(renderer_, scene_.texture) != 0) return false;
        inScene_ = true;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        return SDL_RenderClear(renderer_) == 0;
    }

    bool DrawTriangles(HostTextureId texture, const HostVertex* vertices, int32_t count) override {
        if (!inScene_ || !vertices || count < 3) return false;
        SDL_Texture* t = nullptr;
        if (texture) {
            auto it = chips_.find(texture);
            if (it == chips_.end() || it->second.lost || !it->second.texture) return false;
            t = it->second.texture;
        }
        // Vertices left over from an incomplete triangle are dropped: 8 are drawn as 6. The vector
        // is a member, so its memory is reused between calls.
        geometry_.resize(size_t(count - count % 3));
        for (size_t i = 0; i < geometry_.size(); ++i) {
            const HostVertex& v = vertices[i];
            geometry_[i].position = SDL_FPoint{v.x, v.y};
            geometry_[i].color = SDL_Color{v.r, v.g, v.b, v.a};
            geometry_[i].tex_coord = SDL_FPoint{v.u, v.v};
        }
        return SDL_RenderGeometry(renderer_, t, geometry_.data(), int(geometry_.size()), nullptr, 0) == 0;
    }

    bool EndScene(uint32_t* out, int32_t pitch) override {
        if (!inScene_) return false;
        inScene_ = false;
        const SDL_Rect area{0, 0, scene_.w, scene_.h};
        // SDL_RenderReadPixels reads the current target, so it must run before the target is
        // switched back. `pitch` is in bytes. With `out` null the scene still ends, and the result
        // is false.
        const bool read = out && SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGB888, out, pitch) == 0;
        SDL_SetRenderTarget(renderer_, nullptr);
        return read;
    }

private:
    // A chip texture and what it takes to make it again after a device reset.
    struct ChipTexture {
        SDL_Texture* texture = nullptr;
        int32_t width = 0, height = 0;
        HostTextureFormat format = HostTextureFormat::kArgb8888;
        bool lost = false;
    };

    bool Make(ChipTexture& t) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        const Uint32 fmt = t.format == HostTextureFormat::kArgb4444 ? SDL_PIXELFORMAT_ARGB4444 : SDL_PIXELFORMAT_ARGB8888;
        t.texture = SDL_CreateTexture(renderer_, fmt, SDL_TEXTUREACCESS_STATIC, t.width, t.height);
        t.lost = t.texture == nullptr;
        if (!t.texture) return false;
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
        const int bpp = t.format == HostTextureFormat::kArgb4444 ? 2 : 4;
        // SDL leaves a new texture's contents undefined, so it starts out fully transparent. The
        // buffer must match the format: 64x64 in ARGB4444 takes 2 bytes a pixel, 8192 in all with
        // a pitch of 128.
        std::vector<uint8_t> zero(size_t(t.width) * size_t(t.height) * size_t(bpp), 0);
        return SDL_UpdateTexture(t.texture, nullptr, zero.data(), t.width * bpp) == 0;
    }

    static bool Fail(std::string* error, const char* why) {
        if (error) *error = why ? why : "";
        return false;
    }

    // The back buffer's picture onto the window's target, 1:1 from the top left.
    bool Draw() {
        // Has to come before the texture checks: after a device reset both textures are gone, and
        // Draw fails until a picture is uploaded again.
        DropLostTextures();
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (fromQuad_) {
            if (!screen_.texture) return false;
            // The software renderer samples triangles to the nearest texel; a
            // quad that shows the texture 1:1 is copied as it stands.
            SDL_Rect from{}, to{};
            if (software_ && OneToOneQuad(from, to)) return SDL_RenderCopy(renderer_, screen_.texture, &from, &to) == 0;
            // Two triangles share the diagonal from corner 0 to corner 2, so the corners must
            // follow the quad's outline.
            static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
            return SDL_RenderGeometry(renderer_, screen_.texture, quad_, 4, kIndices, 6) == 0;
        }
        if (!backBuffer_.texture) return false;
        const SDL_Rect area{0, 0, width_, height_};
        return SDL_RenderCopy(renderer_, backBuffer_.texture, &area, &area) == 0;
    }

    // True when the quad is an upright rectangle on whole pixels showing a
    // texture rectangle of its own size: `from` in the texture, `to` on the target.
    bool OneToOneQuad(SDL_Rect& from, SDL_Rect& to) const {
        const SDL_Vertex& a = quad_[0];
        const SDL_Vertex& c = quad_[2];
        if (quad_[1].position.y != a.position.y || quad_[1].position.x != c.position.x ||
            quad_[3].position.x != a.position.x || quad_[3].position.y != c.position.y ||
            quad_[1].tex_coord.y != a.tex_coord.y || quad_[1].tex_coord.x != c.tex_coord.x ||
            quad_[3].tex_coord.x != a.tex_coord.x || quad_[3].tex_coord.y != c.tex_coord.y)
            return false;
        const float values[8] = {a.position.x, a.position.y, c.position.x, c.position.y,
                                 a.tex_coord.x * float(screen_.w), a.tex_coord.y * float(screen_.h),
                                 c.tex_coord.x * float(screen_.w), c.tex_coord.y * float(screen_.h)};
        int whole[8];
        for (int i = 0; i < 8; ++i) {
            // Texture coordinates were scaled to texels above: u = 0.625 on a texture 1024 wide
            // gives 640 and passes, while a corner at x = -0.5 fails and Draw falls back to
            // triangles.
            if (values[i] != std::floor(values[i])) return false;
            whole[i] = int(values[i]);
        }
        to = SDL_Rect{whole[0], whole[1], whole[2] - whole[0], whole[3] - whole[1]};
        from = SDL_Rect{whole[4], whole[5], whole[6] - whole[4], whole[7] - whole[5]};
        // A mirrored or empty quad has a side of zero or less and is refused.
        return to.w > 0 && to.h > 0 && from.w == to.w && from.h == to.h;
    }

    // The textures went with the device: they are made and uploaded anew;
    // the chip textures wait for their owner to restore them.
    void DropLostTextures() {
        // The first caller clears the flag, so the textures go once per reset. chips_ keeps its
        // entries, so the ids their owner holds still work with RestoreTexture.
        if (deviceLost_.exchange(false)) {
            screen_.Reset();
            backBuffer_.Reset();
            scene_.Reset();
            for (auto& [id, t] : chips_) {
                if (t.texture) SDL_DestroyTexture(t.texture);
                t.texture = nullptr;
                t.lost = true;
            }
        }
    }

    static int SDLCALL Watch(void* user, SDL_Event* event) {
        auto* self = static_cast<SdlRenderer*>(user);
        // SDL may run a watch on the thread that adds the event, so only atomic flags are touched
        // here and the textures are left to DropLostTextures. A targets reset spoils contents but
        // not the textures themselves, hence no deviceLost_.
        if (event->type == SDL_RENDER_TARGETS_RESET) self->reset_ = true;
        if (event->type == SDL_RENDER_DEVICE_RESET) {
            self->reset_ = true;
            self->deviceLost_ = true;
        }
        return 1;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    Texture screen_;
    Texture backBuffer_;
    Texture scene_;  // the target the chip layer draws into
    bool inScene_ = false;
    std::map<HostTextureId, ChipTexture> chips_;
    HostTextureId nextId_ = 1;
    std::vector<SDL_Vertex> geometry_;
    SDL_Vertex quad_[4]{};
    bool fromQuad_ = false;
    bool software_ = false;  // SDL's software renderer
    std::atomic<bool> reset_{false};
    std::atomic<bool> deviceLost_{false};
};

}  // namespace

std::unique_ptr<HostRenderer> CreateSdlRenderer(const HostRendererOptions& options, std::string* error) {
    if (!StartVideo()) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    auto r = std::make_unique<SdlRenderer>();
    // On failure the unique_ptr destroys the half-made object, and its destructor releases the
    // renderer if Create had got that far.
    if (!r->Create(options, error)) return nullptr;
    return r;
}

}  // namespace hs
