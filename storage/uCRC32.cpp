#include "storage/uCRC32.h"

#include <array>

namespace nerrik {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

} // namespace

std::uint32_t Crc32Update(std::uint32_t Crc, const void* Data, std::uint32_t Size)
{
    auto p = static_cast<const std::uint8_t*>(Data);
    std::uint32_t c = ~Crc;
    for (; Size >= 2; Size -= 2, p += 2) {
        c = kTable[(c ^ p[0]) & 0xFF] ^ (c >> 8);
        c = kTable[(c ^ p[1]) & 0xFF] ^ (c >> 8);
    }
    if (Size)
        c = kTable[(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

} // namespace nerrik
