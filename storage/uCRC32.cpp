/*
 * Computes CRC-32 with tables built at compile time. Crc32Update takes whole groups of eight bytes
 * through all eight tables, then the zero to seven bytes left over through table 0 alone.
 */
#include "storage/uCRC32.h"

#include <array>

namespace nerrik {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

using TCrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table 0 is the byte-wise table; table k advances a byte through k further
// zero bytes, so eight bytes are taken per step (slicing by eight).
constexpr TCrcTables MakeTables()
{
    TCrcTables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::size_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    return tables;
}

constexpr TCrcTables kTables = MakeTables();

// Built byte by byte, so the value is the same on a big-endian host and p needs no alignment.
std::uint32_t LoadLittle32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

std::uint32_t Crc32Update(std::uint32_t Crc, const void* Data, std::uint32_t Size)
{
    const auto& t = kTables;
    auto p = static_cast<const std::uint8_t*>(Data);
    // Undoes the inversion made on return, so a result fed back resumes the register where it
    // stopped.
    std::uint32_t c = ~Crc;
    for (; Size >= 8; Size -= 8, p += 8) {
        const std::uint32_t one = c ^ LoadLittle32(p);
        const std::uint32_t two = LoadLittle32(p + 4);
        // Byte 0 has seven more bytes after it in the step, so it goes through table 7; the last
        // byte has none and uses table 0.
        c = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^ t[3][two & 0xFF] ^
            t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
    }
    for (; Size > 0; --Size, ++p)
        c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return ~c;
}

} // namespace nerrik
