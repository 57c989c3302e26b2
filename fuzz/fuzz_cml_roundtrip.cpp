// Arbitrary bytes through the compressor and back: the stream must be even
// and expand to exactly the input. The first byte picks the chain settings;
// the codec is set up again only when they change, so that compressions also
// follow each other on grown rings.
#include "storage/cMain.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const std::uint32_t chains[4][2] = {{65408, 128}, {128, 128}, {2, 1}, {300, 7}};
    const auto& chain = chains[data[0] & 3];
    nerrik::TCmlParams params;
    params.Flags = nerrik::CML_MAXCHAIN | nerrik::CML_CHAINSTEP | ((data[0] & 4) ? nerrik::CML_MEMORY : 0);
    params.MaxChain = chain[0];
    params.ChainStep = chain[1];
    params.MemoryKB = 1024;
    static int current = -1;
    if (current != (data[0] & 7)) {
        if (!nerrik::CmlInit(&params))
            std::abort();
        current = data[0] & 7;
    }
    const std::uint8_t* src = data + 1;
    const auto srcSize = std::int32_t(size - 1);
    std::unique_ptr<std::uint8_t[]> stream;
    std::int32_t streamSize = 0;
    if (!nerrik::CmlCompress(src, srcSize, stream, streamSize) || streamSize % 2 != 0)
        std::abort();
    std::vector<std::uint8_t> back(static_cast<std::size_t>(srcSize));
    if (!nerrik::CmlDecompress(stream.get(), streamSize, back.data(), srcSize) ||
        std::memcmp(back.data(), src, std::size_t(srcSize)) != 0)
        std::abort();
    return 0;
}
