// Packed ".fil" weather clips, from a loose file and from an archive: the
// header alone and the body into a buffer of the size the header gives (and
// into one too small), and the same over the bytes in memory.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "platform/small_data.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Bytes bytes(data, data + size);
    fuzz::WriteFile("w.fil", bytes);
    fuzz::WriteArchive("effect.arc", {{"w.fil", bytes}});
    // Clips larger than this are read into a buffer of this size: the
    // readers stop at its end all the same.
    constexpr uint64_t kMaxTargetBytes = uint64_t(1) << 18;
    std::vector<uint8_t> dest;
    for (const char* archive : {static_cast<const char*>(nullptr), "effect.arc"}) {
        uint32_t width = 0, height = 0;
        if (!LoadPackedFileHeader("w.fil", archive, &width, &height)) continue;
        const size_t want = std::min<uint64_t>(uint64_t(width) * height, kMaxTargetBytes);
        dest.assign(archive ? want / 2 : want, 0);
        size_t produced = 0;
        (void)LoadPackedFile("w.fil", archive, dest.data(), dest.size(), nullptr, nullptr, &produced);
        if (produced > dest.size()) __builtin_trap();
    }
    uint32_t width = 0, height = 0;
    size_t produced = 0;
    dest.assign(std::min<size_t>(dest.size() + 1, kMaxTargetBytes), 0);
    (void)ParsePackedFile(data, size, dest.data(), dest.size(), &width, &height, &produced);
    if (produced > dest.size()) __builtin_trap();
    return 0;
}
