/*
 * Draws advance one shared 32-bit state unless an installed generator takes over.
 */
#include "host/random.h"

namespace hs {
namespace {

class Lcg final : public Generator {
public:
    void Seed(uint32_t seed) override { state_ = seed; }
    int Next() override {
        // Unsigned wraparound supplies the modulus 2^32; state 1 becomes 2745024, which yields 41.
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_ = 1;
};

Generator* g_installed = nullptr;

}  // namespace

Generator& LcgGenerator() {
    static Lcg lcg;
    return lcg;
}

// The pointer is borrowed and must outlive its use; null restores the LCG.
void SetGenerator(Generator* generator) { g_installed = generator; }
Generator& CurrentGenerator() { return g_installed ? *g_installed : LcgGenerator(); }

}  // namespace hs
