// The accelerated Turing machine against the plain one: random machines,
// tapes and calls, whatever is observable compared after every call.

#include "fuzz/mtDifferential.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string difference = nerrik::mtdiff::RunCase(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
