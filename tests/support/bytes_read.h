// The bytes this process has had from its read calls (read, pread and their
// kin, whatever they read from), as the kernel counts them: what a piece of
// work read is the difference across it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace hs::testing {

// 0 where the kernel does not tell.
inline uint64_t BytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

}  // namespace hs::testing
