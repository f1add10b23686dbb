#include "host/renderer.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace hs {

namespace {

Uint32 SdlFormat(const HostPixels& p) {
    switch (p.depth) {
    case 16: return p.rgb555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
    case 24: return SDL_PIXELFORMAT_BGR24;  // blue byte first in memory
    default: return SDL_PIXELFORMAT_RGB888;  // XRGB, little endian
    }
}

bool StartVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// A texture kept across frames, made again when size or layout change.
struct Texture {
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
        SDL_DelEventWatch(&SdlRenderer::Watch, this);
        screen_.Reset();
        backBuffer_.Reset();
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
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
        if (!renderer_) return Fail(error, SDL_GetError());
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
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

    bool DrawScreenQuad(const HostPixels& texture, int32_t uploadWidth, int32_t uploadHeight,
                        const HostQuadCorner corners[4]) override {
        if (!texture.pixels || texture.width <= 0 || texture.height <= 0) return false;
        DropLostTextures();
        if (!screen_.Ensure(renderer_, texture.width, texture.height, SdlFormat(texture))) return false;
        SDL_SetTextureScaleMode(screen_.texture, SDL_ScaleModeLinear);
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
        if (!backBuffer_.Ensure(renderer_, width_, height_, SdlFormat(picture))) return false;
        const SDL_Rect area{0, 0, std::min(picture.width, width_), std::min(picture.height, height_)};
        if (SDL_UpdateTexture(backBuffer_.texture, &area, picture.pixels, picture.pitch) != 0) return false;
        fromQuad_ = false;
        return true;
    }

    bool Present() override {
        if (!Draw()) return false;
        SDL_RenderPresent(renderer_);
        return true;
    }

    bool ReadBackBuffer(uint32_t* out) override {
        if (!out || !Draw()) return false;
        const SDL_Rect area{0, 0, width_, height_};
        return SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGB888, out, width_ * 4) == 0;
    }

    bool TakeReset() override { return reset_.exchange(false); }

private:
    static bool Fail(std::string* error, const char* why) {
        if (error) *error = why ? why : "";
        return false;
    }

    // The back buffer's picture onto the window's target, 1:1 from the top left.
    bool Draw() {
        DropLostTextures();
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (fromQuad_) {
            if (!screen_.texture) return false;
            static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
            return SDL_RenderGeometry(renderer_, screen_.texture, quad_, 4, kIndices, 6) == 0;
        }
        if (!backBuffer_.texture) return false;
        const SDL_Rect area{0, 0, width_, height_};
        return SDL_RenderCopy(renderer_, backBuffer_.texture, &area, &area) == 0;
    }

    // The textures went with the device: they are made and uploaded anew.
    void DropLostTextures() {
        if (deviceLost_.exchange(false)) {
            screen_.Reset();
            backBuffer_.Reset();
        }
    }

    static int SDLCALL Watch(void* user, SDL_Event* event) {
        auto* self = static_cast<SdlRenderer*>(user);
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
    SDL_Vertex quad_[4]{};
    bool fromQuad_ = false;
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
    if (!r->Create(options, error)) return nullptr;
    return r;
}

}  // namespace hs
