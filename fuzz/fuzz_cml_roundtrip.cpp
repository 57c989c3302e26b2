// Arbitrary bytes through the compressor and back: the stream must be even
// and expand to exactly the input. The first byte picks the chain settings;
// the codec is set up again only when they change, so that compressions also
// follow each other on grown rings. With bit 3 of it set, the input is also
// compressed on a fresh set-up, and the matches of that stream must be the
// ones a plain walk over the rings chooses.
#include "storage/cMain.h"
#include "tests/storage/cmlReference.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> Compress(const std::uint8_t* src, std::int32_t srcSize)
{
    std::unique_ptr<std::uint8_t[]> stream;
    std::int32_t streamSize = 0;
    if (!nerrik::CmlCompress(src, srcSize, stream, streamSize) || streamSize % 2 != 0)
        std::abort();
    return std::vector<std::uint8_t>(stream.get(), stream.get() + streamSize);
}

} // namespace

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
    const std::vector<std::uint8_t> stream = Compress(src, srcSize);
    std::vector<std::uint8_t> back(static_cast<std::size_t>(srcSize));
    if (!nerrik::CmlDecompress(stream.data(), std::int32_t(stream.size()), back.data(), srcSize) ||
        std::memcmp(back.data(), src, std::size_t(srcSize)) != 0)
        std::abort();

    if ((data[0] & 8) == 0)
        return 0;
    nerrik::CmlDone();
    current = -1;
    if (!nerrik::CmlInit(&params))
        std::abort();
    const cmlref::Parsed parsed = cmlref::ReadTokens(Compress(src, srcSize));
    nerrik::CmlDone();
    static const std::uint64_t physical =
        std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGE_SIZE));
    cmlref::RefFinder finder((data[0] & 4) ? 1024 * 1024 : physical - physical / 4, chain[0], chain[1]);
    if (parsed.tokens != cmlref::RefParse(parsed.data, finder, parsed.header))
        std::abort();
    return 0;
}
