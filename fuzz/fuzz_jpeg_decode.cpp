// Arbitrary bytes through the JPEG reading path: as a JPEG file (header,
// decode, and a decoded picture encoded and read again), and as the picture
// block of task data, as the student's dialog and the picture dialogs read it.
#include "tasks/common/uJpeg.h"
#include "tasks/common/uTaskPictures.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nerrik;
    const std::span<const std::uint8_t> bytes(data, size);

    TRgbImage image;
    const auto declared = ReadJpegSize(bytes);
    const TJpegStatus status = DecodeJpeg(bytes, image);
    if (status == TJpegStatus::Ok) {
        if (!declared || image.Empty() || std::int64_t(image.Width) * image.Height > kMaxPicturePixels ||
            image.Pixels.size() != std::size_t(image.Width) * std::size_t(image.Height) * 3)
            __builtin_trap();
        if (std::int64_t(image.Width) * image.Height <= 256 * 256) {
            TRgbImage again;
            const auto jpeg = EncodeJpeg(image, JpegQuality(std::int32_t(size % 21)));
            if (DecodeJpeg(jpeg, again) != TJpegStatus::Ok || again.Width != image.Width ||
                again.Height != image.Height)
                __builtin_trap();
        }
    } else if (!image.Empty() || !image.Pixels.empty()) {
        __builtin_trap();
    }
    if (status == TJpegStatus::TooLarge &&
        (!declared || std::int64_t(declared->Width) * declared->Height <= kMaxPicturePixels))
        __builtin_trap();

    const auto shown = DecodeTaskPictures(bytes, 10);
    if (shown.size() != 11)
        __builtin_trap();
    const auto slots = LoadPictureSlots(bytes, 11);
    for (const auto& slot : slots)
        if (slot.Empty() != slot.Jpeg.empty())
            __builtin_trap();
    const auto block = SavePictureSlots(slots, 60);
    if (LoadPictureSlots(block, 11).size() != slots.size())
        __builtin_trap();
    LoadSinglePictureSlot(bytes);
    return 0;
}
