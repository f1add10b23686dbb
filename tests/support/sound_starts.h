// The sounds the game starts, by member name: the sound manager's decoder is
// replaced by one that notes the name and plays silence of a tenth of a
// second, so a frame test hears which screen sound a move or a click set off.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound_manager.h"
#include "platform/sound_stream.h"

namespace hs::testing {

class SoundStarts {
public:
    // From now on, every sound `manager` starts is noted.
    explicit SoundStarts(SoundManager* manager) {
        Names().clear();
        if (manager) manager->device.makeSource = Record;
    }
    ~SoundStarts() { Names().clear(); }
    SoundStarts(const SoundStarts&) = delete;
    SoundStarts& operator=(const SoundStarts&) = delete;

    void Clear() { Names().clear(); }
    const std::vector<std::string>& names() const { return Names(); }
    // How often `name` was started since the last Clear.
    int Count(const std::string& name) const { return int(std::count(Names().begin(), Names().end(), name)); }

private:
    struct Silence : PcmSource {
        bool Open() override { return true; }
        int channels() const override { return 2; }
        int rate() const override { return 44100; }
        int64_t totalFrames() override { return 4410; }
        std::string Comment(const char*) override { return {}; }
        long Read(char* dest, int bytes) override {
            const int64_t n = std::min<int64_t>(bytes / 4, 4410 - frame);
            std::fill(dest, dest + n * 4, char(0));
            frame += n;
            return long(n * 4);
        }
        bool SeekFrame(int64_t to) override {
            frame = std::clamp<int64_t>(to, 0, 4410);
            return true;
        }
        int64_t frame = 0;
    };
    static std::vector<std::string>& Names() {
        static std::vector<std::string> names;
        return names;
    }
    static std::unique_ptr<PcmSource> Record(ArchiveFile*, const char* member) {
        Names().emplace_back(member ? member : "");
        return std::make_unique<Silence>();
    }
};

}  // namespace hs::testing
