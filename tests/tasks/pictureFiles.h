#pragma once

// Pictures for the tests of the task dialogs: JPEG bytes of one colour, and
// picture files of every kind the dialogs read.

#include "tasks/common/uJpeg.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace nerrik::testing {

using Bytes = std::vector<std::uint8_t>;

inline TRgbImage Plain(int width, int height, std::uint8_t red)
{
    TRgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.Pixels.insert(image.Pixels.end(), {red, 60, 200});
    return image;
}

inline Bytes PlainJpeg(int width, int height, std::uint8_t red = 220)
{
    return EncodeJpeg(Plain(width, height, red), 90);
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool WriteBytes(const QString& path, const Bytes& bytes)
{
    return WriteBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

/// A picture file in a format Qt writes ("PNG", "BMP", "ICO"), of one colour.
inline bool WriteImage(const QString& path, int width, int height, const char* format, QColor colour = Qt::green)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format);
}

/// A bitmap header that declares width x height 24-bit pixels and holds none of them.
inline QByteArray HugeBitmap(std::int32_t width, std::int32_t height)
{
    QByteArray bytes(54, '\0');
    const auto put = [&bytes](int at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 54, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return bytes;
}

/// The JPEG with the size its frame header declares changed.
inline Bytes WithDeclaredSize(Bytes jpeg, int width, int height)
{
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = std::uint8_t(height >> 8);
            jpeg[i + 6] = std::uint8_t(height);
            jpeg[i + 7] = std::uint8_t(width >> 8);
            jpeg[i + 8] = std::uint8_t(width);
            break;
        }
    return jpeg;
}

} // namespace nerrik::testing
