// The host's renderer: what stands in for the DirectDraw / Direct3D device.
// Engine code sees no SDL type; pixels cross this interface as plain views.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace hs {

// A block of pixels owned by the caller. depth 16 uses `rgb555` to tell the
// two 16-bit layouts apart; 24 is packed blue-first; 32 is XRGB.
struct HostPixels {
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 32;
    bool rgb555 = false;
};

struct HostRendererInfo {
    std::string name;          // the renderer's own name ("opengl", "software", ...)
    std::string videoDriver;   // the video driver ("x11", "wayland", "dummy", ...)
    uint32_t flags = 0;        // SDL_RendererFlags
    bool accelerated = false;
    bool presentVsync = false;
    bool targetTexture = false;
    int32_t maxTextureWidth = 0;
    int32_t maxTextureHeight = 0;
};

// One corner of the screen quad: position on the back buffer (pixel centres at
// +0.5, the host convention) and texture coordinates in 0..1.
struct HostQuadCorner {
    float x = 0, y = 0, u = 0, v = 0;
};

// Chip textures: the layouts the chip layer asks for. Pixels cross as 32-bit
// words A8R8G8B8 or 16-bit words A4R4G4B4, little endian, alpha not premultiplied.
enum class HostTextureFormat : int32_t {
    kArgb8888 = 0,
    kArgb4444 = 1,
    kOther = 2,  // what a device may offer instead of the two
};
// A texture of the renderer; 0 is none.
using HostTextureId = uint32_t;

// One corner of a textured triangle: place on the target (pixel centres at
// +0.5, the host convention), the colour and alpha that multiply the texel,
// texture coordinates in 0..1.
struct HostVertex {
    float x = 0, y = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

class HostRenderer {
public:
    virtual ~HostRenderer() = default;
    virtual HostRendererInfo Info() const = 0;
    // Size of the back buffer (the render target that presents 1:1).
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Clears the back buffer black and draws `texture` (the region `upload`
    // of it uploaded first) as one textured quad with linear filtering and
    // clamped addressing; corners top-left, top-right, bottom-right, bottom-left.
    virtual bool DrawScreenQuad(const HostPixels& texture, int32_t uploadWidth, int32_t uploadHeight,
                                const HostQuadCorner corners[4]) = 0;
    // Replaces the back buffer with a software-drawn picture of its size.
    virtual bool UploadBackBuffer(const HostPixels& picture) = 0;
    // Shows the back buffer in the window; false when the targets were lost.
    virtual bool Present() = 0;
    // Reads the back buffer as 32-bit XRGB (pitch width * 4).
    virtual bool ReadBackBuffer(uint32_t* out) = 0;
    // Set by SDL's render-targets-reset and render-device-reset events; taking
    // it clears it. The renderer re-creates its own textures by itself.
    virtual bool TakeReset() = 0;

    // ---- Textures and triangles (the chip layer) ----
    // What the device would give for a texture of this size and format: the
    // three are changed to what it can make. False when it cannot say.
    virtual bool CheckTexture(int32_t& width, int32_t& height, HostTextureFormat& format) = 0;
    // A texture cleared to zero (transparent black); 0 when it cannot be made.
    virtual HostTextureId CreateTexture(int32_t width, int32_t height, HostTextureFormat format) = 0;
    // Replaces the whole texture from rows `pitch` bytes apart in its format.
    virtual bool UpdateTexture(HostTextureId texture, const void* pixels, int32_t pitch) = 0;
    // A device reset took the texture's content (and the texture) with it;
    // RestoreTexture makes it again, cleared.
    virtual bool IsTextureLost(HostTextureId texture) const = 0;
    virtual bool RestoreTexture(HostTextureId texture) = 0;
    virtual void DestroyTexture(HostTextureId texture) = 0;
    // Starts an off-screen picture of width x height, cleared black.
    virtual bool BeginScene(int32_t width, int32_t height) = 0;
    // `count` vertices, three a triangle, either winding, over the scene:
    // linear filtering, clamped addressing, source alpha over the target.
    // Texture 0 draws the vertex colours.
    virtual bool DrawTriangles(HostTextureId texture, const HostVertex* vertices, int32_t count) = 0;
    // Ends the scene and reads it as 32-bit XRGB, rows `pitch` bytes apart.
    virtual bool EndScene(uint32_t* out, int32_t pitch) = 0;
};

struct HostRendererOptions {
    void* window = nullptr;   // SDL_Window*
    int32_t width = 0;        // back-buffer size
    int32_t height = 0;
    bool vsync = false;
    // Exclusive full screen: switch the window's display to width x height.
    bool exclusive = false;
    // The size of the picture the back buffer shows (0 when unknown). Where
    // the window shows it 1:1 and the accelerated renderer rasterizes on the
    // processor anyway (a software OpenGL), SDL's software renderer takes its
    // place: it copies the picture in place of drawing it again.
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

// An SDL_Renderer on options.window (accelerated where available, the
// software renderer otherwise). Null with the reason in `error`. Host code
// only: the engine asks the window system for its renderer.
std::unique_ptr<HostRenderer> CreateSdlRenderer(const HostRendererOptions& options, std::string* error);

}  // namespace hs
