// Arbitrary bytes as a compressed stream: the first two bytes give the
// expected size, the rest is the stream. The decoder must fail cleanly or
// fill exactly the expected size.
#include "storage/cMain.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const std::int32_t expected = 1 + (data[0] | (data[1] << 8));
    std::vector<std::uint8_t> out(std::size_t(expected), 0xAA);
    const bool ok = nerrik::CmlDecompress(data + 2, std::int32_t(size - 2), out.data(), expected);
    if (ok != (nerrik::CmlLastError() == 0))
        std::abort();
    return 0;
}
