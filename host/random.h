// The engine's random generator: values 0..32767, the same on every machine
// and C library. The real one is a seedable linear congruential sequence;
// tests may put a scripted one in its place.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int kRandMax = 32767;

class Generator {
public:
    virtual ~Generator() = default;
    virtual void Seed(uint32_t seed) = 0;
    virtual int Next() = 0;  // 0..32767
};

// The program's generator (seed 1 until seeded).
Generator& LcgGenerator();
// The generator the engine draws from: the one installed, the LCG when none is.
void SetGenerator(Generator* generator);
Generator& CurrentGenerator();

inline void SeedRandom(uint32_t seed) { CurrentGenerator().Seed(seed); }
inline int NextRandom() { return CurrentGenerator().Next(); }

}  // namespace hs
