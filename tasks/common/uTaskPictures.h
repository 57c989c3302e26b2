#pragma once

// The picture block that begins the data of every task type: the signed
// 32-bit BlockSize (the whole block, header included, so also the offset of
// the type's own part) and PictureCount, then the entries. The multiple-choice
// type writes indexed entries (index, size, JPEG bytes); the program types a
// single entry (size, JPEG bytes) that belongs to the task text. Readers stay
// inside both the block and the blob: an entry that is not wholly there, and
// every entry after it, is absent.

#include "base/uModules.h"
#include "tasks/common/uJpeg.h"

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

/// The indexed block without the picture of answer option Option (1-based),
/// the pictures of later options moved down one index, so that every picture
/// stays with its option when option Option is deleted.
std::vector<std::uint8_t> RemoveOptionPicture(std::span<const std::uint8_t> Block, std::int32_t Option);

/// The pictures of an indexed block as the student's dialog shows them: slot
/// i (0..LastIndex) holds the last entry of index i, decoded. Entries of other
/// indexes are passed over; the first picture that does not decode is left
/// out and ends the reading.
std::vector<TRgbImage> DecodeTaskPictures(std::span<const std::uint8_t> Block, std::int32_t LastIndex);

/// A picture as the picture dialogs hold it. One from JPEG data (a JPEG file
/// or a stored picture) keeps its bytes and is written back with them; one
/// converted from another format has no bytes and is encoded on saving.
struct TPictureSlot {
    std::vector<std::uint8_t> Jpeg;
    TRgbImage Image;

    bool Empty() const { return Image.Empty(); }
};

/// The JPEG bytes a slot is saved with: its own, else its image at Quality.
std::vector<std::uint8_t> SlotJpeg(const TPictureSlot& Slot, std::int32_t Quality);

/// The slots 0..SlotCount-1 of the picture dialog: the block's entries are
/// taken in stored order, each into the slot of its index while the slots are
/// walked upwards. The reading stops at the first picture that does not
/// decode, whose slot stays empty.
std::vector<TPictureSlot> LoadPictureSlots(std::span<const std::uint8_t> Block, std::int32_t SlotCount);
/// The indexed block of the slots that hold a picture.
std::vector<std::uint8_t> SavePictureSlots(const std::vector<TPictureSlot>& Slots, std::int32_t Quality);

/// The one picture of a single-entry block; empty when it has none or it does not decode.
TPictureSlot LoadSinglePictureSlot(std::span<const std::uint8_t> Block);
/// The single-entry block of a slot.
std::vector<std::uint8_t> SaveSinglePictureSlot(const TPictureSlot& Slot, std::int32_t Quality);

} // namespace nerrik
