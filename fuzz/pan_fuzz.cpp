// "pan.dat" loaded from the install folder, then the pan of voices named
// after its own prefixes for layers showing its own pictures, at places
// taken from the input (the arithmetic meets every extreme).
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "platform/small_data.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(kPanFileName, data, size);
    const PanTable table = LoadPanTable();
    if (table.records.size() != table.count) __builtin_trap();
    fuzz::InputSplitter in(data, size);
    PanLayer layers[7];
    for (int k = 1; k < 7; ++k) {
        PanLayer& l = layers[k];
        l.visible = (in.Byte() & 1) != 0;
        if (!table.records.empty()) l.pictureName = table.records[size_t(k) % table.records.size()].imageName;
        l.destLeft = int32_t(in.Word());
        l.srcLeft = int32_t(in.Word());
        l.srcRight = int32_t(in.Word());
    }
    for (size_t r = 0; r < std::min<size_t>(table.records.size(), 16); ++r) {
        const std::string voice = table.records[r].voicePrefix + "001";
        int32_t referenceX = 0, layer = 0;
        const int32_t pan = GetVoicePan(table, voice.c_str(), layers, 7, &referenceX, &layer);
        if (pan != kNoVoicePan && (pan < -1000 || pan > 1000)) __builtin_trap();
        for (int k = 1; k < 7; ++k) {
            const int32_t p = GetLayerPan(layers[k], table.records[r].referenceX);
            if (p < -1000 || p > 1000) __builtin_trap();
        }
    }
    return 0;
}
