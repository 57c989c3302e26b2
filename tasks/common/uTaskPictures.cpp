/*
 * Turns picture blocks into pictures and back again, keeping no state between calls. The readers
 * narrow the given bytes with BlockOf and walk the entries from offset 8; the writers work out the
 * total size beforehand, because it is the first field. RemoveOptionPicture and the slot functions
 * leave the layout to these readers and writers, and the slot functions add JPEG decoding and
 * encoding. Damaged data gives fewer pictures, not an error.
 */
#include "tasks/common/uTaskPictures.h"

#include "tasks/common/uTaskData.h"

#include <algorithm>

namespace nerrik {

namespace {

// The block as far as both its BlockSize and the bytes given allow.
std::span<const std::uint8_t> BlockOf(std::span<const std::uint8_t> bytes)
{
    const std::int32_t size = Int32At(bytes, 0, -1);
    if (size < kEmptyPictureBlockSize)
        return {};
    // A BlockSize beyond the data is cut here, where PictureBlockEnd refuses it: 100 claimed with
    // 40 bytes given leaves 40, and whole entries among them can still be read.
    return bytes.first(std::min(bytes.size(), std::size_t(size)));
}

} // namespace

std::int32_t PictureBlockEnd(const TBlob& TaskData)
{
    const std::int32_t size = Int32At(TaskData.Data, 0, -1);
    if (size < kEmptyPictureBlockSize || size > TaskData.Size())
        return -1;
    return size;
}

std::vector<std::uint8_t> PictureBlockBytes(const TBlob& TaskData)
{
    const std::int32_t end = PictureBlockEnd(TaskData);
    if (end < 0)
        return EmptyPictureBlock();
    return {TaskData.Data.begin(), TaskData.Data.begin() + end};
}

std::vector<std::uint8_t> EmptyPictureBlock()
{
    TBlobWriter writer;
    writer.Int32(kEmptyPictureBlockSize);
    writer.Int32(0);
    return std::move(writer.Data);
}

std::vector<TTaskPicture> ReadIndexedPictures(std::span<const std::uint8_t> Block)
{
    const auto block = BlockOf(Block);
    std::vector<TTaskPicture> pictures;
    if (block.empty())
        return pictures;
    // The count is only an upper limit: a negative one gives no pictures, one that is too large
    // ends at the first failed read.
    const std::int32_t count = Int32At(block, 4);
    TBlobReader reader(block, 8);
    for (std::int32_t i = 0; i < count; ++i) {
        TTaskPicture picture;
        std::int32_t size = 0;
        if (!reader.ReadInt32(picture.Index) || !reader.ReadInt32(size) || !reader.ReadBytes(size, picture.Jpeg))
            break;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

std::vector<std::uint8_t> WriteIndexedPictures(std::vector<TTaskPicture> Pictures)
{
    std::erase_if(Pictures, [](const TTaskPicture& p) { return p.Jpeg.empty(); });
    // Stable, so that entries with the same index keep their order; DecodeTaskPictures lets the
    // last of them win.
    std::stable_sort(Pictures.begin(), Pictures.end(),
                     [](const TTaskPicture& a, const TTaskPicture& b) { return a.Index < b.Index; });
    // Summed after the empty pictures are gone, or BlockSize would be too large. Pictures of 100
    // and 50 bytes give 8 + 108 + 58 = 174.
    std::size_t size = std::size_t(kEmptyPictureBlockSize);
    for (const auto& picture : Pictures)
        size += 8 + picture.Jpeg.size();
    TBlobWriter writer;
    writer.Data.reserve(size);
    writer.Int32(std::int32_t(size));
    writer.Int32(std::int32_t(Pictures.size()));
    for (const auto& picture : Pictures) {
        writer.Int32(picture.Index);
        writer.Int32(std::int32_t(picture.Jpeg.size()));
        writer.Bytes(picture.Jpeg);
    }
    return std::move(writer.Data);
}

std::vector<std::uint8_t> ReadSinglePicture(std::span<const std::uint8_t> Block)
{
    const auto block = BlockOf(Block);
    // A count above 1 still yields the first entry alone.
    if (block.empty() || Int32At(block, 4) <= 0)
        return {};
    TBlobReader reader(block, 8);
    std::int32_t size = 0;
    std::vector<std::uint8_t> jpeg;
    if (!reader.ReadInt32(size) || !reader.ReadBytes(size, jpeg))
        return {};
    return jpeg;
}

std::vector<std::uint8_t> WriteSinglePicture(std::span<const std::uint8_t> Jpeg)
{
    if (Jpeg.empty())
        return EmptyPictureBlock();
    TBlobWriter writer;
    writer.Data.reserve(12 + Jpeg.size());
    writer.Int32(std::int32_t(12 + Jpeg.size()));
    writer.Int32(1);
    writer.Int32(std::int32_t(Jpeg.size()));
    writer.Bytes(Jpeg);
    return std::move(writer.Data);
}

std::vector<std::uint8_t> RemoveOptionPicture(std::span<const std::uint8_t> Block, std::int32_t Option)
{
    std::vector<TTaskPicture> pictures = ReadIndexedPictures(Block);
    std::erase_if(pictures, [Option](const TTaskPicture& p) { return p.Index == Option; });
    // Removing option 2 from the indexes 0, 1, 2, 3, 5 leaves 0, 1, 2, 4.
    for (auto& picture : pictures)
        if (picture.Index > Option)
            --picture.Index;
    return WriteIndexedPictures(std::move(pictures));
}

std::vector<TRgbImage> DecodeTaskPictures(std::span<const std::uint8_t> Block, std::int32_t LastIndex)
{
    std::vector<TRgbImage> images(std::size_t(std::max(LastIndex + 1, 0)));
    for (const auto& picture : ReadIndexedPictures(Block)) {
        if (picture.Index < 0 || picture.Index > LastIndex)
            continue;
        TRgbImage image;
        if (DecodeJpeg(picture.Jpeg, image) != TJpegStatus::Ok)
            break;
        images[std::size_t(picture.Index)] = std::move(image);
    }
    return images;
}

std::vector<std::uint8_t> SlotJpeg(const TPictureSlot& Slot, std::int32_t Quality)
{
    // Stored bytes go back unchanged, so repeated saving loses no quality; Quality counts just for
    // images without bytes.
    if (!Slot.Jpeg.empty())
        return Slot.Jpeg;
    return EncodeJpeg(Slot.Image, Quality);
}

std::vector<TPictureSlot> LoadPictureSlots(std::span<const std::uint8_t> Block, std::int32_t SlotCount)
{
    std::vector<TPictureSlot> slots(std::size_t(std::max(SlotCount, 0)));
    const std::vector<TTaskPicture> pictures = ReadIndexedPictures(Block);
    std::size_t next = 0;
    for (std::size_t i = 0; i < slots.size() && next < pictures.size(); ++i) {
        // An entry waits until the walk reaches its index. One whose index is already passed is
        // never matched and holds back the rest: from stored indexes 0, 2, 1, 3 slots 0 and 2 are
        // filled, 1 and 3 stay empty.
        if (pictures[next].Index != std::int32_t(i))
            continue;
        TPictureSlot& slot = slots[i];
        if (DecodeJpeg(pictures[next].Jpeg, slot.Image) != TJpegStatus::Ok)
            break;
        // Set only after decoding, so that SlotJpeg does not get bytes that gave no image.
        slot.Jpeg = pictures[next].Jpeg;
        ++next;
    }
    return slots;
}

std::vector<std::uint8_t> SavePictureSlots(const std::vector<TPictureSlot>& Slots, std::int32_t Quality)
{
    std::vector<TTaskPicture> pictures;
    for (std::size_t i = 0; i < Slots.size(); ++i)
        if (!Slots[i].Empty())
            pictures.push_back({std::int32_t(i), SlotJpeg(Slots[i], Quality)});
    return WriteIndexedPictures(std::move(pictures));
}

TPictureSlot LoadSinglePictureSlot(std::span<const std::uint8_t> Block)
{
    TPictureSlot slot;
    slot.Jpeg = ReadSinglePicture(Block);
    // slot.Jpeg is already filled when decoding fails, so a fresh slot is returned in its place.
    if (slot.Jpeg.empty() || DecodeJpeg(slot.Jpeg, slot.Image) != TJpegStatus::Ok)
        return {};
    return slot;
}

std::vector<std::uint8_t> SaveSinglePictureSlot(const TPictureSlot& Slot, std::int32_t Quality)
{
    if (Slot.Empty())
        return EmptyPictureBlock();
    return WriteSinglePicture(SlotJpeg(Slot, Quality));
}

} // namespace nerrik
