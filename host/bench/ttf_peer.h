// The benchmark's peer: SDL_ttf drawing the same rows with the same font file
// at the same size, for comparison with the engine's own text drawing. Only
// the benchmark links it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace hs::bench {

// A reading drawn over its base, at a place on the target.
struct PeerRuby {
    std::string utf8;
    int x = 0;
    int y = 0;
};

class TtfPeer {
public:
    TtfPeer();
    ~TtfPeer();
    TtfPeer(const TtfPeer&) = delete;
    TtfPeer& operator=(const TtfPeer&) = delete;

    // Opens the face file at the text and ruby pixel sizes; false on failure.
    bool Open(const std::string& path, int faceIndex, double textPixels, double rubyPixels);
    // Empties SDL_ttf's glyph caches, so the next page starts cold.
    void Flush();
    // Renders each row with TTF_RenderUTF8_Blended (with `outline`, a second
    // pass of a one-pixel outline font under it) and each reading, and lays
    // every result onto an 800 x 222 target. Returns the surfaces drawn.
    int DrawPage(const std::vector<std::string>& rows, const std::vector<PeerRuby>& ruby, bool outline);

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};

}  // namespace hs::bench
