// The system file as start-up reads it: the input as the whole file (most
// inputs are short and must be refused, nothing read), then laid over a file
// of zeros of the right size (taken), written back and compared: what was
// read is what is written, but for keyword states held to "opened".
#include "fuzz/fuzz_support.h"
#include "state/keyword_states.h"
#include "script/system_file.h"

#include <algorithm>
#include <cstring>

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Folder();
    if (ReadSystemFileBytes(data, size) != (size == kSystemFileSize)) __builtin_trap();
    fuzz::Bytes file(kSystemFileSize, 0);
    std::memcpy(file.data(), data, std::min(size, file.size()));
    if (!ReadSystemFileBytes(file.data(), file.size())) __builtin_trap();
    fuzz::Bytes back;
    WriteSystemFileBytes(back);
    if (back.size() != kSystemFileSize) __builtin_trap();
    const size_t keywords = kSystemFileSize - kKeywordCount;
    if (std::memcmp(back.data(), file.data(), keywords) != 0) __builtin_trap();
    for (size_t i = keywords; i < kSystemFileSize; ++i)
        if (back[i] != std::min<uint8_t>(file[i], kKeywordRead)) __builtin_trap();
    return 0;
}
