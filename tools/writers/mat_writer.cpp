/*
 * Reads an effect animation source line by line into a MatHeader and serialises that header as the
 * output file. Field ranges are checked while reading; the limit on the total time is left to
 * ParseMatHeader, which is run on the finished bytes. `out` is assigned only after that check, so
 * a failed call leaves it unchanged.
 */
#include "tools/writers/mat_writer.h"

#include <cstdlib>
#include <sstream>

#include "host/bytes.h"
#include "tools/writers/source_text.h"
#include "state/effect_anim_record.h"

namespace hs {

using source_text::Fail;
using source_text::ParseNumber;
using source_text::Words;

bool MatFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    MatHeader h;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        const auto where = [&](const std::string& m) { return Fail(error, "line " + std::to_string(lineNo) + ": " + m); };
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        int64_t n = 0, ms = 0;
        if (w[0] == "loops") {
            if (w.size() != 2 || !ParseNumber(w[1], INT32_MIN, INT32_MAX, n)) return where("loops N");
            // A repeated loops line overwrites the earlier value; only frame lines add up.
            h.loops = int32_t(n);
        } else if (w[0] == "blend") {
            if (w.size() != 2) return where("blend linear|masked|additive|N");
            if (w[1] == "linear")
                h.blendMode = kMatBlendLinear;
            else if (w[1] == "masked")
                h.blendMode = kMatBlendMasked;
            else if (w[1] == "additive")
                h.blendMode = kMatBlendAdditive;
            else if (ParseNumber(w[1], 0, INT32_MAX, n))
                h.blendMode = int32_t(n);
            else
                return where("blend linear|masked|additive|N");
        } else if (w[0] == "fadein") {
            if (w.size() != 1) return where("fadein takes nothing");
            h.fadeIn = 1;
        } else if (w[0] == "end") {
            if (w.size() != 2 || (w[1] != "fade" && w[1] != "hold")) return where("end fade|hold");
            h.endMode = w[1] == "fade" ? kMatEndFadeOut : kMatEndHold;
        } else if (w[0] == "frame") {
            if (w.size() != 3 || !ParseNumber(w[1], 0, kEffectAnimMaxImages - 1, n) ||
                !ParseNumber(w[2], 0, UINT32_MAX, ms))
                return where("frame IMAGE MS, IMAGE 0..29");
            // Checked before the arrays are indexed with frameCount, so a frame too many is
            // refused rather than written past the end.
            if (h.frameCount >= kMatFrameCapacity) return where("more than 100 frames");
            h.frameImage[h.frameCount] = int32_t(n);
            h.frameMs[h.frameCount] = uint32_t(ms);
            ++h.frameCount;
        } else {
            return where("unknown statement '" + w[0] + "'");
        }
    }
    if (h.frameCount == 0) return Fail(error, "no frame line");
    ByteWriter w;
    WriteMatHeader(w, h);
    // A single MS may be as large as 4294967295, so lines that are legal one by one can exceed the
    // total the format allows. Parsing the bytes back applies the reader's own rule instead of a
    // second copy of it.
    MatHeader check;
    if (!ParseMatHeader(w.buffer().data(), w.size(), check))
        return Fail(error, "the frame times add up past 2147483647 ms");
    *out = std::move(w.buffer());
    return true;
}

}  // namespace hs
