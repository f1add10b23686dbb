// hstool movie: writes a small MPEG-1 movie of solid-colour frames, with an
// optional tone, for the demo and for fixtures.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/tools/movie_writer.h"
#include "tools/command.h"

namespace hstool {
namespace {

// Builds a list with one colour per frame from the command line and passes it to WriteTestMovie
// along with the size, rate and tone. Numbers go through ParseLong, which applies a range, and
// AddColour expands repeat counts. The movie is written under a temporary name and renamed at the
// end, so a failed run does not leave a partial target.
const char kUsage[] =
    "usage: hstool movie OUT.mpg WIDTH HEIGHT FPS [--tone HZ] COLOUR[xCOUNT]...\n"
    "  COLOUR is RRGGBB in hex; xCOUNT repeats it for COUNT frames";

// Succeeds only if the whole string is a number within lo..hi. On failure *out keeps its old
// value.
bool ParseLong(const std::string& s, int base, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, base);
    if (s.empty() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "RRGGBB" or "RRGGBBxN" onto the frame list.
bool AddColour(const std::string& arg, std::vector<uint32_t>* frames) {
    const size_t x = arg.find('x');
    long colour = 0, count = 1;
    // "FF8000x24" has its x at 6 and gives 24 frames of 0xFF8000. Without an x, substr takes the
    // whole string. An x elsewhere is refused, so "0x1234" is not read as a hex prefix.
    if (arg.size() < 6 || !ParseLong(arg.substr(0, x), 16, 0, 0xFFFFFF, &colour) || (x != std::string::npos && x != 6))
        return false;
    if (x != std::string::npos && !ParseLong(arg.substr(x + 1), 10, 1, 100000, &count)) return false;
    // ParseLong limits one argument's count; this limits the sum over several.
    if (frames->size() + size_t(count) > 100000) return false;
    frames->insert(frames->end(), size_t(count), uint32_t(colour));
    return true;
}

int RunMovie(const Args& args) {
    if (args.size() < 5) return Fail(kUsage);
    long width = 0, height = 0, fps = 0;
    if (!ParseLong(args[1], 10, 2, 4096, &width) || !ParseLong(args[2], 10, 2, 4096, &height) ||
        !ParseLong(args[3], 10, 1, 60, &fps) || width % 2 || height % 2)
        return Fail(std::string("the size must be even, 2..4096, and the rate 1..60\n") + kUsage);
    double toneHz = 0;
    std::vector<uint32_t> frames;
    for (size_t i = 4; i < args.size(); ++i) {
        // A --tone in last place has no value, so it falls to AddColour and is reported as a bad
        // colour.
        if (args[i] == "--tone" && i + 1 < args.size()) {
            toneHz = std::atof(args[++i].c_str());
            // Written as a negated range so that NaN, which fails every comparison, is refused as
            // well.
            if (!(toneHz > 0 && toneHz < 20000)) return Fail("--tone needs a frequency below 20000 Hz");
        } else if (!AddColour(args[i], &frames)) {
            return Fail("bad colour " + args[i] + "\n" + kUsage);
        }
    }
    if (frames.empty()) return Fail(kUsage);
    // Written beside the target, then renamed over it: whole or not at all.
    const std::string temp = args[0] + ".tmp";
    std::string error;
    std::error_code ec;
    if (!hs::WriteTestMovie(temp, int(width), int(height), int(fps), frames, toneHz, &error)) {
        std::filesystem::remove(temp, ec);
        return Fail("cannot write " + args[0] + ": " + error);
    }
    std::filesystem::rename(temp, args[0], ec);
    if (ec) {
        // This reuses ec, so the rename's own error code is gone afterwards.
        std::filesystem::remove(temp, ec);
        return Fail("cannot write " + args[0]);
    }
    return 0;
}

}  // namespace

HSTOOL_COMMAND(movie, "write an MPEG-1 movie of solid-colour frames with an optional tone", RunMovie);

}  // namespace hstool
