/*
 * Draws pages of text through SDL_ttf onto an off-screen surface and counts the images blitted.
 * Open loads three handles on one face and makes the surface, and it must succeed before Flush or
 * DrawPage runs, since neither checks for null. DrawPage clears the surface first, so pages do not
 * mix. The destructor closes the fonts before TTF_Quit shuts the library down.
 */
#include "host/bench/ttf_peer.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace hs::bench {

struct TtfPeer::Fonts {
    TTF_Font* text = nullptr;
    TTF_Font* outline = nullptr;
    TTF_Font* ruby = nullptr;
    SDL_Surface* target = nullptr;
    int textSize = 0, rubySize = 0, dpi = 72, rubyDpi = 72;
};

TtfPeer::TtfPeer() : fonts_(std::make_unique<Fonts>()) { TTF_Init(); }

TtfPeer::~TtfPeer() {
    for (TTF_Font* f : {fonts_->text, fonts_->outline, fonts_->ruby})
        if (f) TTF_CloseFont(f);
    if (fonts_->target) SDL_FreeSurface(fonts_->target);
    TTF_Quit();
}

namespace {

// A point size and resolution giving `pixels` pixels per em.
void SizeFor(double pixels, int& points, int& dpi) {
    // Points are whole numbers, so the fraction moves into the dpi: 20.5 pixels gives 20 points at
    // int(73.8 + 0.5) = 74 dpi, or about 20.56 pixels.
    points = int(pixels);
    if (points < 1) points = 1;
    dpi = int(72.0 * pixels / points + 0.5);
}

}  // namespace

bool TtfPeer::Open(const std::string& path, int faceIndex, double textPixels, double rubyPixels) {
    Fonts& f = *fonts_;
    SizeFor(textPixels, f.textSize, f.dpi);
    SizeFor(rubyPixels, f.rubySize, f.rubyDpi);
    f.text = TTF_OpenFontIndexDPI(path.c_str(), f.textSize, faceIndex, unsigned(f.dpi), unsigned(f.dpi));
    // The outline width is a setting of the font handle, so outlined and plain text need separate
    // handles on the same face.
    f.outline = TTF_OpenFontIndexDPI(path.c_str(), f.textSize, faceIndex, unsigned(f.dpi), unsigned(f.dpi));
    f.ruby = TTF_OpenFontIndexDPI(path.c_str(), f.rubySize, faceIndex, unsigned(f.rubyDpi), unsigned(f.rubyDpi));
    if (!f.text || !f.outline || !f.ruby) return false;
    TTF_SetFontOutline(f.outline, 1);
    f.target = SDL_CreateRGBSurfaceWithFormat(0, 800, 222, 32, SDL_PIXELFORMAT_ARGB8888);
    return f.target != nullptr;
}

void TtfPeer::Flush() {
    Fonts& f = *fonts_;
    // Setting the size again empties the font's glyph cache.
    TTF_SetFontSizeDPI(f.text, f.textSize, unsigned(f.dpi), unsigned(f.dpi));
    TTF_SetFontSizeDPI(f.outline, f.textSize, unsigned(f.dpi), unsigned(f.dpi));
    TTF_SetFontSizeDPI(f.ruby, f.rubySize, unsigned(f.rubyDpi), unsigned(f.rubyDpi));
}

int TtfPeer::DrawPage(const std::vector<std::string>& rows, const std::vector<PeerRuby>& ruby, bool outline) {
    Fonts& f = *fonts_;
    const SDL_Color white{255, 255, 255, 255}, edge{75, 39, 20, 255};
    int drawn = 0;
    auto lay = [&](SDL_Surface* s, int x, int y) {
        // A render that failed is skipped and not counted, yet its row still takes up its 33
        // pixels.
        if (!s) return;
        SDL_Rect at{x, y, s->w, s->h};
        SDL_BlitSurface(s, nullptr, f.target, &at);
        SDL_FreeSurface(s);
        ++drawn;
    };
    SDL_FillRect(f.target, nullptr, 0);
    int y = 56;
    for (const std::string& row : rows) {
        // The outline adds a pixel on every side, so starting one pixel left and up centres it
        // under the fill at 18, y.
        if (outline) lay(TTF_RenderUTF8_Blended(f.outline, row.c_str(), edge), 17, y - 1);
        lay(TTF_RenderUTF8_Blended(f.text, row.c_str(), white), 18, y);
        y += 33;
    }
    for (const PeerRuby& r : ruby) lay(TTF_RenderUTF8_Blended(f.ruby, r.utf8.c_str(), white), r.x, r.y);
    return drawn;
}

}  // namespace hs::bench
