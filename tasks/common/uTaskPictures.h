#pragma once

// The picture block that begins the data of every task type: the signed
// 32-bit BlockSize (the whole block, header included, so also the offset of
// the type's own part) and PictureCount, then the entries. The multiple-choice
// type writes indexed entries (index, size, JPEG bytes); the program types a
// single entry (size, JPEG bytes) that belongs to the task text. Readers stay
// inside both the block and the blob: an entry that is not wholly there, and
// every entry after it, is absent.

#include "base/uModules.h"

#include <cstdint>
#include <span>
#include <vector>

namespace nerrik {

/// BlockSize of a block without pictures.
inline constexpr std::int32_t kEmptyPictureBlockSize = 8;

/// One picture of an indexed block.
struct TTaskPicture {
    std::int32_t Index = 0; ///< 0 = the task text, k = answer option k (1-based)
    std::vector<std::uint8_t> Jpeg;
};

/// The offset at which the type's own part of the task data starts, or -1 when
/// the data holds no usable picture block (empty, shorter than its header, or
/// a BlockSize below 8 or beyond the data).
std::int32_t PictureBlockEnd(const TBlob& TaskData);

/// The picture block's own bytes, as editors keep them; the empty block when
/// the data holds none.
std::vector<std::uint8_t> PictureBlockBytes(const TBlob& TaskData);

/// The block (8, 0).
std::vector<std::uint8_t> EmptyPictureBlock();

/// The indexed entries of a block (or of task data beginning with one), in
/// stored order.
std::vector<TTaskPicture> ReadIndexedPictures(std::span<const std::uint8_t> Block);
/// An indexed block of the pictures in ascending index; pictures without
/// bytes are left out.
std::vector<std::uint8_t> WriteIndexedPictures(std::vector<TTaskPicture> Pictures);

/// The one picture of a single-entry block, empty when it has none.
std::vector<std::uint8_t> ReadSinglePicture(std::span<const std::uint8_t> Block);
/// A single-entry block: (8, 0) without bytes, else (12 + size, 1, size, bytes).
std::vector<std::uint8_t> WriteSinglePicture(std::span<const std::uint8_t> Jpeg);

} // namespace nerrik
