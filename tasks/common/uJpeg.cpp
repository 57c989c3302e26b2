#include "tasks/common/uJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

// After jpeglib.h, whose configuration decides which messages exist.
#include <jerror.h>

namespace nerrik {

namespace {

// Progressive files may repeat scans without end; real ones have a few dozen.
constexpr int kMaxScans = 500;

// libjpeg reports errors through a callback that must not return: it jumps
// back to the setjmp of Protected. No C++ object with a destructor lives
// between the two points; the codec's state is in a heap-allocated context.
struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1);
}

// Warnings that mean image data is missing or garbled end the decode; the
// others (unknown JFIF revision, stray bytes between markers, ...) leave a
// complete picture and are passed over.
void EmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        ErrorExit(info);
    default:
        break;
    }
}

void OutputMessage(j_common_ptr) {}

// Runs Work where libjpeg's errors jump back to; false when one did. Work's
// results go to objects outside this frame, so a jump leaves them consistent.
template <class TWork> bool Protected(TErrorManager& error, TWork&& work)
{
    if (setjmp(error.Jump) != 0)
        return false;
    work();
    return true;
}

void LimitScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        ErrorExit(info);
}

struct TDecoder {
    jpeg_decompress_struct Info{};
    TErrorManager Error{};
    jpeg_progress_mgr Progress{};
    std::vector<std::uint8_t> Row;
    TRgbImage Image;
};

void Prepare(TDecoder& decoder)
{
    decoder.Info.err = jpeg_std_error(&decoder.Error.Base);
    decoder.Error.Base.error_exit = ErrorExit;
    decoder.Error.Base.emit_message = EmitMessage;
    decoder.Error.Base.output_message = OutputMessage;
    decoder.Progress.progress_monitor = LimitScans;
}

bool Declared(const jpeg_decompress_struct& info, TJpegSize& size)
{
    if (info.image_width == 0 || info.image_height == 0)
        return false;
    size = {std::int32_t(info.image_width), std::int32_t(info.image_height)};
    return true;
}

std::int64_t Pixels(const TJpegSize& size)
{
    return std::int64_t(size.Width) * size.Height;
}

// Adobe's CMYK files store the inks inverted; others as they are.
void CmykToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, std::size_t width, bool inverted)
{
    for (std::size_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = std::uint8_t((ink * k + 127) / 255);
        }
    }
}

// An error leaves through the jump instead; the caller destroys the codec.
TJpegStatus DecodeInto(TDecoder& d, std::span<const std::uint8_t> jpeg)
{
    jpeg_mem_src(&d.Info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    TJpegSize size;
    if (jpeg_read_header(&d.Info, TRUE) != JPEG_HEADER_OK || !Declared(d.Info, size))
        return TJpegStatus::Damaged;
    if (Pixels(size) > kMaxPicturePixels)
        return TJpegStatus::TooLarge;
    const bool cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
    d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    d.Info.progress = &d.Progress;
    jpeg_start_decompress(&d.Info);
    const std::size_t width = d.Info.output_width;
    const std::size_t rowBytes = width * std::size_t(d.Info.output_components);
    d.Row.resize(rowBytes);
    // Reserved, not filled: a file that declares a large picture and then
    // breaks off costs no more than the rows it really holds.
    d.Image.Pixels.reserve(width * 3 * d.Info.output_height);
    JSAMPROW row = d.Row.data();
    while (d.Info.output_scanline < d.Info.output_height) {
        if (jpeg_read_scanlines(&d.Info, &row, 1) != 1)
            return TJpegStatus::Damaged;
        const std::size_t at = d.Image.Pixels.size();
        d.Image.Pixels.resize(at + width * 3);
        if (cmyk)
            CmykToRgb(d.Row.data(), d.Image.Pixels.data() + at, width, d.Info.saw_Adobe_marker);
        else
            std::copy(d.Row.begin(), d.Row.end(), d.Image.Pixels.begin() + std::ptrdiff_t(at));
    }
    jpeg_finish_decompress(&d.Info);
    d.Image.Width = std::int32_t(d.Info.output_width);
    d.Image.Height = std::int32_t(d.Info.output_height);
    return TJpegStatus::Ok;
}

bool ReadHeader(TDecoder& d, std::span<const std::uint8_t> jpeg, TJpegSize& size)
{
    jpeg_mem_src(&d.Info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    return jpeg_read_header(&d.Info, TRUE) == JPEG_HEADER_OK && Declared(d.Info, size);
}

struct TEncoder {
    jpeg_compress_struct Info{};
    TErrorManager Error{};
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
};

void EncodeInto(TEncoder& e, const TRgbImage& image, int quality)
{
    jpeg_mem_dest(&e.Info, &e.Buffer, &e.Size);
    e.Info.image_width = JDIMENSION(image.Width);
    e.Info.image_height = JDIMENSION(image.Height);
    e.Info.input_components = 3;
    e.Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e.Info);
    jpeg_set_quality(&e.Info, quality, TRUE);
    jpeg_start_compress(&e.Info, TRUE);
    const std::size_t stride = std::size_t(image.Width) * 3;
    while (e.Info.next_scanline < e.Info.image_height) {
        auto row = const_cast<JSAMPROW>(image.Pixels.data() + stride * e.Info.next_scanline);
        jpeg_write_scanlines(&e.Info, &row, 1);
    }
    jpeg_finish_compress(&e.Info);
}

} // namespace

bool LooksLikeJpeg(std::span<const std::uint8_t> Bytes)
{
    return Bytes.size() >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF;
}

std::optional<TJpegSize> ReadJpegSize(std::span<const std::uint8_t> Jpeg)
{
    if (Jpeg.empty())
        return std::nullopt;
    const auto decoder = std::make_unique<TDecoder>();
    Prepare(*decoder);
    jpeg_create_decompress(&decoder->Info);
    TJpegSize size;
    bool read = false;
    const bool done = Protected(decoder->Error, [&] { read = ReadHeader(*decoder, Jpeg, size); });
    jpeg_destroy_decompress(&decoder->Info);
    if (!done || !read)
        return std::nullopt;
    return size;
}

TJpegStatus DecodeJpeg(std::span<const std::uint8_t> Jpeg, TRgbImage& Image)
{
    Image = {};
    if (Jpeg.empty())
        return TJpegStatus::Damaged;
    const auto decoder = std::make_unique<TDecoder>();
    Prepare(*decoder);
    jpeg_create_decompress(&decoder->Info);
    TJpegStatus status = TJpegStatus::Damaged;
    Protected(decoder->Error, [&] { status = DecodeInto(*decoder, Jpeg); });
    jpeg_destroy_decompress(&decoder->Info);
    if (status == TJpegStatus::Ok)
        Image = std::move(decoder->Image);
    return status;
}

std::vector<std::uint8_t> EncodeJpeg(const TRgbImage& Image, std::int32_t Quality)
{
    if (Image.Empty() || Image.Pixels.size() != std::size_t(Image.Width) * std::size_t(Image.Height) * 3)
        return {};
    const auto encoder = std::make_unique<TEncoder>();
    encoder->Info.err = jpeg_std_error(&encoder->Error.Base);
    encoder->Error.Base.error_exit = ErrorExit;
    encoder->Error.Base.output_message = OutputMessage;
    jpeg_create_compress(&encoder->Info);
    const bool done = Protected(encoder->Error, [&] { EncodeInto(*encoder, Image, std::clamp(Quality, 10, 100)); });
    jpeg_destroy_compress(&encoder->Info);
    std::vector<std::uint8_t> jpeg;
    if (done && encoder->Buffer)
        jpeg.assign(encoder->Buffer, encoder->Buffer + encoder->Size);
    std::free(encoder->Buffer);
    return jpeg;
}

std::int32_t JpegQuality(std::int32_t Position)
{
    return std::max(10, 100 - 5 * Position);
}

} // namespace nerrik
