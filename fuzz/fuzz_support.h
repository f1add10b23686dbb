// What the fuzz targets share: a private folder for the files the readers
// open (the engine's working and install folders point at it), writing the
// input there as a loose file or an archive member, and quiet message boxes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hs::fuzz {

using Bytes = std::vector<uint8_t>;

// The one monitor of the desktop the targets run on.
inline constexpr int kDesktopWidth = 1920;
inline constexpr int kDesktopHeight = 1080;

// Makes the folder on first use (removed when the process ends), points
// g_settings.InstallDir, InstallSrc and the working folder at it, sets
// InstallType 1, and puts in message boxes nobody sees and a desktop whose
// one monitor shows nothing.
const std::string& Folder();
std::string PathIn(const std::string& name);

// How many message boxes were shown since the process started.
size_t BoxesShown();

// Writes a file of the folder whole (a link standing there is replaced).
void WriteFile(const std::string& name, const uint8_t* data, size_t size);
inline void WriteFile(const std::string& name, const Bytes& data) { WriteFile(name, data.data(), data.size()); }

// Writes an archive of the folder holding these members (names the archive
// format takes: the targets choose them).
void WriteArchive(const std::string& archive, const std::vector<std::pair<std::string, Bytes>>& members);

// Takes bytes off the front of a fuzz input (zeros once it is used up).
class InputSplitter {
public:
    InputSplitter(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    uint8_t Byte() { return n_ ? (--n_, *p_++) : 0; }
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    // The next piece of an input made of pieces, as `seed_writer pieces`
    // writes them: a 32-bit length, then that many bytes (fewer when the
    // input ends first).
    Bytes Piece() {
        const uint32_t n = Word();
        const size_t take = std::min<size_t>(n, n_);
        Bytes out(p_, p_ + take);
        p_ += take;
        n_ -= take;
        return out;
    }
    const uint8_t* rest() const { return p_; }
    size_t restSize() const { return n_; }

private:
    const uint8_t* p_;
    size_t n_;
};

// Changes `file` by the rest of the input, patches until it ends: a 24-bit
// offset scaled to the file's size (the small early blocks of a save are
// reached directly, the later ones through the high byte), a length, the
// bytes (those past the file's end dropped).
void ApplyPatches(InputSplitter& in, Bytes& file);

}  // namespace hs::fuzz
