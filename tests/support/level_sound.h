// A decoder that plays a constant level named by the archive member's text,
// so that every mixed sample can be checked exactly, and a folder of
// archives of such members.
#pragma once

#include "platform/archive.h"
#include "platform/sound_stream.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/archive_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace hs::testing {

struct LevelSource : PcmSource {
    int16_t level = 0;
    bool Open() override { return level != 0; }
    int channels() const override { return 2; }
    int rate() const override { return 44100; }
    int64_t totalFrames() override { return 44100 * 100; }
    std::string Comment(const char*) override { return {}; }
    long Read(char* dest, int bytes) override {
        auto* out = reinterpret_cast<int16_t*>(dest);
        for (int i = 0; i < bytes / 2; ++i) out[i] = level;
        return bytes - bytes % 4;
    }
    bool SeekFrame(int64_t) override { return true; }
};

inline std::unique_ptr<PcmSource> MakeLevelSource(ArchiveFile* file, const char*) {
    auto src = std::make_unique<LevelSource>();
    std::vector<uint8_t> bytes;
    if (ReadArchiveMember(*file, bytes, 64))
        src->level = int16_t(std::atoi(std::string(bytes.begin(), bytes.end()).c_str()));
    return src;
}

// A temporary folder that takes archives of text members.
struct ArchiveDir : TempDir {
    explicit ArchiveDir(const char* name) : TempDir(std::string("hs_sm_") + name) {}
    void Archive(const char* arc, std::vector<std::pair<std::string, std::string>> members) const {
        std::vector<ArchiveSourceMember> list;
        for (auto& [name, text] : members) list.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
        std::string error;
        ASSERT_TRUE(WriteArchive(Path(arc), list, &error)) << error;
    }
};

}  // namespace hs::testing
