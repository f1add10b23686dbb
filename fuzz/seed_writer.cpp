// Writes the seeds hstool does not make: "seed_writer crafted-ogg OUT" writes
// the Ogg stream whose decoder cannot be set up (it must fail, never seek).
#include <cstdio>
#include <cstring>
#include <string>

#include "host/paths.h"
#include "tests/support/crafted_ogg.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "crafted-ogg") == 0) {
        std::string error;
        if (hs::WriteFileAtomic(argv[2], hs::testing::CraftedOggWithBrokenCodebook(), &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: seed_writer crafted-ogg OUT\n");
    return 2;
}
