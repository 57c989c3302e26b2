/*
 * Checks the JPEG encoder and decoder, the reading of a size from the header alone, and the
 * slider's quality scale. Gradient supplies pictures for round trips, EncodeAs makes files of
 * other kinds with libjpeg itself, and WithDeclaredSize alters a header while leaving the picture
 * data as it was. Damaged input is expected to give a status and an empty picture, and an
 * oversized one to be refused before memory is taken.
 */
#include "tasks/common/uJpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace nerrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A smooth colour gradient, which JPEG keeps closely.
TRgbImage Gradient(int width, int height)
{
    TRgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.Pixels.push_back(std::uint8_t(x * 255 / width));
            image.Pixels.push_back(std::uint8_t(y * 255 / height));
            image.Pixels.push_back(128);
        }
    return image;
}

// Mean absolute difference per colour value, from 0 to 255. The loop runs over a, so b must be at
// least as long, and a must not be empty or the division is 0 by 0; the caller asserts equal sizes
// first.
double MeanError(const TRgbImage& a, const TRgbImage& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); ++i)
        sum += std::abs(int(a.Pixels[i]) - int(b.Pixels[i]));
    return sum / double(a.Pixels.size());
}

// A file written by libjpeg directly, in a colour space or scan order our encoder never writes.
Bytes EncodeAs(J_COLOR_SPACE space, int components, const Bytes& pixels, int width, int height, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // Must be set before jpeg_create_compress, which already reports its errors through it. The
    // standard handler ends the process on a fatal error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates and grows its own; buffer and size are final
    // after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    // Relies on in_color_space being set, as the file's colour space is chosen from it. It also
    // resets the other parameters, so quality and progression come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        // libjpeg's row type is not const, though the compressor just reads the rows.
        auto row = const_cast<JSAMPROW>(pixels.data() + std::size_t(y * width * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied out before the free: the buffer belongs to the caller, and jpeg_destroy_compress does
    // not release it.
    Bytes jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

// The JPEG with the size its start-of-frame marker declares changed.
Bytes WithDeclaredSize(Bytes jpeg, int width, int height)
{
    // Starts after the two-byte start marker, and i + 8 keeps the last byte written inside the
    // data. FF C0 is a baseline frame and FF C2 a progressive one. After the marker come a
    // two-byte length and one precision byte, then height and width, high byte first: 65000 is
    // stored as FD E8.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = std::uint8_t(height >> 8);
            jpeg[i + 6] = std::uint8_t(height);
            jpeg[i + 7] = std::uint8_t(width >> 8);
            jpeg[i + 8] = std::uint8_t(width);
            return jpeg;
        }
    ADD_FAILURE() << "no frame marker";
    return jpeg;
}

TEST(Jpeg, RoundTripKeepsThePicture)
{
    const TRgbImage image = Gradient(41, 27);
    const Bytes best = EncodeJpeg(image, 100);
    const Bytes worst = EncodeJpeg(image, 10);
    ASSERT_TRUE(LooksLikeJpeg(best));
    EXPECT_LT(worst.size(), best.size()) << "the quality reaches the encoder";
    EXPECT_EQ(EncodeJpeg(image, 0), worst) << "below 10 the quality is 10";

    TRgbImage decoded;
    ASSERT_EQ(DecodeJpeg(best, decoded), TJpegStatus::Ok);
    EXPECT_EQ(decoded.Width, 41);
    EXPECT_EQ(decoded.Height, 27);
    ASSERT_EQ(decoded.Pixels.size(), image.Pixels.size());
    EXPECT_LT(MeanError(decoded, image), 3.0);
    const auto size = ReadJpegSize(worst);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->Width, 41);
    EXPECT_EQ(size->Height, 27);

    // An empty picture and one with too few pixels, 5 bytes where 2 x 2 needs 12, both give no
    // bytes at all.
    EXPECT_TRUE(EncodeJpeg({}, 60).empty());
    EXPECT_TRUE(EncodeJpeg({2, 2, Bytes(5)}, 60).empty()) << "pixels do not match the size";
}

TEST(Jpeg, GreyProgressiveAndCmykFilesDecodeToRgb)
{
    // One byte per pixel going in, three coming out. The file is also progressive, so both
    // features are tried at once.
    const Bytes grey(16 * 8, 200);
    TRgbImage image;
    ASSERT_EQ(DecodeJpeg(EncodeAs(JCS_GRAYSCALE, 1, grey, 16, 8, true), image), TJpegStatus::Ok);
    ASSERT_EQ(image.Pixels.size(), 16u * 8 * 3);
    EXPECT_NEAR(image.Pixels[0], 200, 2);
    EXPECT_NEAR(image.Pixels[2], 200, 2);

    // Full cyan ink and no black, stored inverted as files with Adobe's
    // marker (which libjpeg writes for CMYK) have it: no red, full green and blue.
    Bytes cmyk;
    for (int i = 0; i < 8 * 8; ++i)
        cmyk.insert(cmyk.end(), {0, 255, 255, 255});
    ASSERT_EQ(DecodeJpeg(EncodeAs(JCS_CMYK, 4, cmyk, 8, 8, false), image), TJpegStatus::Ok);
    EXPECT_NEAR(image.Pixels[0], 0, 3);
    EXPECT_NEAR(image.Pixels[1], 255, 3);
    EXPECT_NEAR(image.Pixels[2], 255, 3);
}

TEST(Jpeg, DamagedDataGivesNoPicture)
{
    const Bytes jpeg = EncodeJpeg(Gradient(64, 64), 80);
    TRgbImage image;
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}},
        {"start marker only", {0xFF, 0xD8, 0xFF}},
        {"cut in the header", Bytes(jpeg.begin(), jpeg.begin() + 100)},
        {"cut in the data", Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 2 / 3))},
        {"no size", WithDeclaredSize(jpeg, 0, 0)},
    };
    for (const auto& [name, bytes] : cases) {
        // Filled anew for each case, so that the check below proves a failed decode empties the
        // picture instead of leaving the old one.
        image = Gradient(2, 2);
        EXPECT_EQ(DecodeJpeg(bytes, image), TJpegStatus::Damaged) << name;
        EXPECT_TRUE(image.Empty() && image.Pixels.empty()) << name;
    }
    // Cases are picked by position, so a new one inserted above these would shift them.
    EXPECT_FALSE(ReadJpegSize(cases[3].second));
    EXPECT_TRUE(ReadJpegSize(cases[4].second)) << "the header is whole";

    // Bytes overwritten in the middle of the picture data: never read beyond
    // the buffer (the sanitizers watch), and a picture only when it is whole.
    for (std::size_t at = jpeg.size() / 2; at + 16 < jpeg.size(); at += 97) {
        Bytes broken = jpeg;
        std::memset(broken.data() + at, 0xFF, 16);
        // Damaged data may still decode, so neither status is required; Ok just has to come with
        // all 64 x 64 x 3 bytes.
        if (DecodeJpeg(broken, image) == TJpegStatus::Ok) {
            EXPECT_EQ(image.Pixels.size(), 64u * 64 * 3);
        }
    }
}

TEST(Jpeg, HugeDeclaredSizeIsRefusedBeforeDecoding)
{
    const Bytes jpeg = EncodeJpeg(Gradient(16, 16), 60);
    TRgbImage image;
    EXPECT_EQ(DecodeJpeg(WithDeclaredSize(jpeg, 65000, 65000), image), TJpegStatus::TooLarge);
    EXPECT_TRUE(image.Pixels.empty() && image.Pixels.capacity() == 0) << "nothing allocated for the picture";
    // 8001 x 8000 is 64,008,000 pixels, one column over the limit.
    EXPECT_EQ(DecodeJpeg(WithDeclaredSize(jpeg, 8001, 8000), image), TJpegStatus::TooLarge);
    // 64,000,000 pixels exactly is allowed; this file then runs out of data.
    EXPECT_EQ(DecodeJpeg(WithDeclaredSize(jpeg, 8000, 8000), image), TJpegStatus::Damaged);

    // ReadJpegSize does not apply the pixel limit, so a caller has to expect sizes that DecodeJpeg
    // refuses.
    const auto size = ReadJpegSize(WithDeclaredSize(jpeg, 65000, 65000));
    ASSERT_TRUE(size) << "the header alone tells the size";
    EXPECT_EQ(size->Width, 65000);
}

TEST(Jpeg, QualityOfTheSlider)
{
    // Each position takes 5 off 100, so 8 gives 60 and 17 gives 15. From 18 on the result stays at
    // 10, where the formula would reach 0 at position 20.
    const std::vector<std::pair<int, int>> table = {{0, 100}, {1, 95}, {8, 60}, {17, 15}, {18, 10}, {20, 10}};
    for (const auto& [position, quality] : table)
        EXPECT_EQ(JpegQuality(position), quality) << position;
}

} // namespace
} // namespace nerrik
