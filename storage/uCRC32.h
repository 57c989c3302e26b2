#pragma once

// CRC-32 of ISO-HDLC (the one of zlib and PKZIP), used to check the data files.

#include <cstdint>

namespace nerrik {

/// Continues a CRC-32 over Size bytes: from 0 it gives the CRC-32 of the block,
/// and feeding a result back continues it over a following block.
std::uint32_t Crc32Update(std::uint32_t Crc, const void* Data, std::uint32_t Size);

} // namespace nerrik
