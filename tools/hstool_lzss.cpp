// hstool lzss: pack and unpack raw LZSS streams.
#include "tools/command.h"

#include "host/paths.h"
#include "platform/lzss.h"

#include <cstdlib>

namespace {

using hstool::Args;
using hstool::Fail;

// A stream holds no length; unpack stops at the end marker, within this
// bound unless the caller names another.
constexpr size_t kDefaultMaxUnpacked = size_t(256) << 20;

// Each branch tests the action and the argument count together, so a wrong action and a wrong
// count both fall through to the usage line at the end.
int RunLzss(const Args& args) {
    if (args.size() == 3 && args[0] == "pack") {
        std::vector<uint8_t> in;
        if (!hs::ReadWholeFile(args[1], in)) return Fail(args[1] + ": cannot read");
        std::vector<uint8_t> packed = hs::EncodeLzss(in.data(), in.size());
        std::string error;
        if (!hs::WriteFileAtomic(args[2], packed, &error)) return Fail(error);
        return 0;
    }
    if (args.size() >= 3 && args.size() <= 4 && args[0] == "unpack") {
        size_t maxSize = kDefaultMaxUnpacked;
        if (args.size() == 4) {
            char* end = nullptr;
            unsigned long long v = std::strtoull(args[3].c_str(), &end, 10);
            // The empty check is needed because strtoull leaves end on the closing zero of an
            // empty string, which *end alone would accept as 0.
            if (args[3].empty() || *end) return Fail("MAXSIZE must be a number of bytes");
            maxSize = size_t(v);
        }
        std::vector<uint8_t> in, out;
        if (!hs::ReadWholeFile(args[1], in)) return Fail(args[1] + ": cannot read");
        // A false result covers both a stream without an end marker and one that outgrows maxSize,
        // 268435456 bytes by default. The output file is written only after the whole stream has
        // been decoded.
        if (!hs::DecodeLzssToVector(in.data(), in.size(), &out, maxSize))
            return Fail(args[1] + ": damaged stream (no end marker) or more than " +
                        std::to_string(maxSize) + " bytes unpacked");
        std::string error;
        if (!hs::WriteFileAtomic(args[2], out, &error)) return Fail(error);
        return 0;
    }
    return Fail("usage: hstool lzss pack IN OUT | hstool lzss unpack IN OUT [MAXSIZE]");
}

}  // namespace

HSTOOL_COMMAND(lzss, "pack and unpack LZSS streams", RunLzss);
