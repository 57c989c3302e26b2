#pragma once

// The pictures of task data are JPEG files. Decoding and encoding go straight
// through libjpeg; the bytes are outside input, so a decode never allocates
// for more than kMaxPicturePixels and refuses damaged data rather than show a
// made-up picture.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nerrik {

/// The most pixels a picture may have; a larger declared size is refused before anything is allocated for it.
inline constexpr std::int64_t kMaxPicturePixels = 64'000'000;

/// A decoded picture: 24-bit RGB, rows top to bottom, three bytes a pixel, no padding.
struct TRgbImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0; }
};

struct TJpegSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

enum class TJpegStatus {
    Ok,
    Damaged,  ///< not a JPEG, or its data is broken or cut short
    TooLarge, ///< it declares more than kMaxPicturePixels
};

/// True when the bytes begin as a JPEG file does.
bool LooksLikeJpeg(std::span<const std::uint8_t> Bytes);

/// The size a JPEG's header declares, read without decoding; nothing when the header is unreadable.
std::optional<TJpegSize> ReadJpegSize(std::span<const std::uint8_t> Jpeg);

/// Decodes a JPEG (baseline or progressive; grey, colour or CMYK) into RGB.
/// Image is empty unless the status is Ok.
TJpegStatus DecodeJpeg(std::span<const std::uint8_t> Jpeg, TRgbImage& Image);

/// A JFIF file of the image at a quality of 10..100 (clamped); empty for an empty image.
std::vector<std::uint8_t> EncodeJpeg(const TRgbImage& Image, std::int32_t Quality);

/// The quality of the compression slider's position: max(10, 100 - 5 * Position).
std::int32_t JpegQuality(std::int32_t Position);

} // namespace nerrik
