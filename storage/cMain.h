#pragma once

// The database's own compression codec: dictionary compression with Huffman
// coding in a stream format of its own. Compression keeps process-wide state
// and serves one thread at a time; decompression keeps none and may run on
// several threads at once. No operation throws; a failure gives false and
// leaves its code for CmlLastError() on the thread that called it.

#include <cstdint>
#include <functional>
#include <memory>

namespace nerrik {

/// Parameters of CmlInit; a field counts only when its flag bit is set.
struct TCmlParams {
    std::uint32_t Flags = 0;     ///< bit 0 MemoryKB, bit 1 MaxChain, bit 2 ChainStep, bit 3 OnProgress
    std::uint32_t MemoryKB = 0;  ///< match-finder budget; 0 = three quarters of physical memory
    std::uint32_t MaxChain = 0;  ///< most positions one hash bucket may hold
    std::uint32_t ChainStep = 0; ///< initial bucket size and growth step
    std::function<void(std::int32_t percent)> OnProgress;
};

inline constexpr std::uint32_t CML_MEMORY = 1;
inline constexpr std::uint32_t CML_MAXCHAIN = 2;
inline constexpr std::uint32_t CML_CHAINSTEP = 4;
inline constexpr std::uint32_t CML_PROGRESS = 8;

bool CmlInit(const TCmlParams* Params);
void CmlDone();

/// Compresses Src; on success Dst (null on entry) owns the new stream of DstSize bytes.
bool CmlCompress(const std::uint8_t* Src, std::int32_t SrcSize, std::unique_ptr<std::uint8_t[]>& Dst,
                 std::int32_t& DstSize);

/// Told how many bytes at the start of Dst are final, as they become so.
using TCmlWritten = std::function<void(std::int32_t Written)>;

/// Expands a stream into exactly DstSize bytes at Dst. Written, when given,
/// hears of the text in pieces while the rest is decoded, from the thread that
/// decodes; a damaged stream can still fail the call after some of them.
bool CmlDecompress(const std::uint8_t* Src, std::int32_t SrcSize, std::uint8_t* Dst, std::int32_t DstSize,
                   const TCmlWritten& Written = {});

std::int32_t CmlLastError();

} // namespace nerrik
