// The register machine that skips loops against the plain one, on programs and
// calls made of the input's bytes: any difference in what either shows aborts.

#include "fuzz/mnrDifferential.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string differs = nerrik::mnrdiff::Differential(data, size);
    if (!differs.empty()) {
        std::fprintf(stderr, "%s\n", differs.c_str());
        std::abort();
    }
    return 0;
}
