#pragma once

// Inside the codec: the byte-run pre-pass. The run form starts with its
// escape byte E; then a byte other than E stands for itself, E 0 for one E,
// and E H L B for 2 × (H × 256 + L) bytes of value B.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nerrik::cml {

/// The run form of the input, or an empty vector when it does not pay. Its
/// length is worked out first, so that a text with few runs, the usual case,
/// costs no copy.
std::vector<std::uint8_t> RunEncode(const std::uint8_t* src, std::int32_t size);

/// Expands the run form into exactly size bytes; false when the data does not
/// fit that size or ends inside an escape.
bool RunDecode(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst, std::size_t size);

} // namespace nerrik::cml
