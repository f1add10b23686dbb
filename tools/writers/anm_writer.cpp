/*
 * Turns a line-based animation source, or an already filled AnmSource, into a file image of fixed
 * size. AnmFromText reads one statement per line into an AnmSource, remembering the sequence that
 * later step lines extend, and hands the result to BuildAnm, which checks it again and writes it.
 * Both leave `out` alone until everything has passed, so a caller gets a whole file or a false
 * return with the reason.
 */
#include "tools/writers/anm_writer.h"

#include <cstdlib>
#include <sstream>

#include "host/bytes.h"
#include "tools/writers/source_text.h"

namespace hs {

namespace {

using source_text::Fail;
using source_text::ParseNumber;
using source_text::Words;

constexpr size_t kSequences = 100;
constexpr size_t kSteps = 100;
// One byte more than the longest accepted name of 12 characters.
constexpr size_t kNameBytes = 13;

}  // namespace

bool BuildAnm(const AnmSource& source, std::vector<uint8_t>* out, std::string* error) {
    if (source.name.empty() || source.name.size() >= kNameBytes) return Fail(error, "name must be 1 to 12 characters");
    for (char c : source.name)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
            return Fail(error, "name must be plain ASCII without spaces");
    if (source.sequences.size() > kSequences) return Fail(error, "more than 100 sequences");
    ByteWriter w;
    w.fixedString(source.name, kNameBytes);
    // All 100 sequences of 100 steps are written whatever the source holds, so the size is 13 +
    // 100 * (4 + 100 * 12) = 120413 bytes.
    for (size_t s = 0; s < kSequences; ++s) {
        const AnmSequenceSource* seq = s < source.sequences.size() ? &source.sequences[s] : nullptr;
        if (seq && seq->steps.size() > kSteps) return Fail(error, "sequence " + std::to_string(s) + ": more than 100 steps");
        w.u32(seq ? seq->loop : 0);
        for (size_t i = 0; i < kSteps; ++i) {
            if (seq && i < seq->steps.size()) {
                const AnmStepSource& st = seq->steps[i];
                // A negative image could be confused with the -1 that marks the end of a sequence.
                if (st.image < 0) return Fail(error, "sequence " + std::to_string(s) + ": negative cel");
                w.i32(st.image);
                w.u32(st.duration);
                w.u32(st.blendPercent);
            } else {
                // The first slot after the given steps gets -1 and the rest zeros: two steps put
                // the mark in slot 2, a missing sequence puts it in slot 0, and a full 100 steps
                // leave no room for one.
                const bool endMark = i == (seq ? seq->steps.size() : 0);
                w.i32(endMark ? -1 : 0);
                w.u32(0);
                w.u32(0);
            }
        }
    }
    *out = std::move(w.buffer());
    return true;
}

bool AnmFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    AnmSource source;
    AnmSequenceSource* current = nullptr;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        const auto where = [&](const std::string& m) { return Fail(error, "line " + std::to_string(lineNo) + ": " + m); };
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "name") {
            if (w.size() != 2) return where("name BASE");
            source.name = w[1];
        } else if (w[0] == "sequence") {
            int64_t n = 0;
            if (w.size() < 2 || w.size() > 3 || !ParseNumber(w[1], 0, int64_t(kSequences) - 1, n) ||
                (w.size() == 3 && w[2] != "loop"))
                return where("sequence N [loop], N from 0 to 99");
            // Resizing may move the elements, so `current` is taken only afterwards. Starting with
            // sequence 5 creates 0 to 5, the first five empty.
            if (source.sequences.size() <= size_t(n)) source.sequences.resize(size_t(n) + 1);
            current = &source.sequences[size_t(n)];
            current->loop = w.size() == 3 ? 1 : 0;
            // Naming a sequence a second time replaces its earlier steps.
            current->steps.clear();
        } else if (w[0] == "step") {
            if (!current) return where("step before any sequence");
            int64_t cel = 0, ms = 0, blend = 0;
            if (w.size() < 3 || w.size() > 4 || !ParseNumber(w[1], 0, 99, cel) ||
                !ParseNumber(w[2], 0, UINT32_MAX, ms) || (w.size() == 4 && !ParseNumber(w[3], 0, 100, blend)))
                return where("step CEL MS [BLEND%], CEL 0..99, BLEND 0..100");
            if (current->steps.size() >= kSteps) return where("more than 100 steps");
            current->steps.push_back(AnmStepSource{int32_t(cel), uint32_t(ms), uint32_t(blend)});
        } else {
            return where("unknown statement '" + w[0] + "'");
        }
    }
    if (source.name.empty()) return Fail(error, "no name line");
    return BuildAnm(source, out, error);
}

}  // namespace hs
