/*
 * Turns picture files into slots, and decoded images into pixmaps. LoadPictureFile reads the bytes
 * and picks the path by how they begin, not by the file's extension: JPEG goes to LoadJpeg,
 * anything else to LoadOther. Both assign the caller's slot only after the last check has passed,
 * so a refusal or an exception leaves it as it was. FramedPicture and PreviewPicture draw through
 * ToQImage.
 */
#include "tasks/common/fPictures.h"

#include "base/uErrors.h"
#include "base/uText.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <span>

namespace nerrik {

namespace {

// A task picture is at most 310 x 150; a file this large is no such picture,
// and reading it whole would only cost memory.
constexpr qint64 kMaxPictureFileBytes = 64 * 1024 * 1024;

[[noreturn]] void LoadFailed()
{
    throw ENerrikError("Ошибка загрузки изображения"_cp);
}

bool TooLarge(int width, int height)
{
    // One side over its limit is enough; a picture of exactly 310 x 150 passes.
    return width > kMaxTaskPictureWidth || height > kMaxTaskPictureHeight;
}

// Transparent parts are laid on white, as the picture will be shown.
TRgbImage FromQImage(const QImage& image)
{
    QImage rgb(image.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    }
    TRgbImage result;
    result.Width = rgb.width();
    result.Height = rgb.height();
    const std::size_t stride = std::size_t(result.Width) * 3;
    result.Pixels.resize(stride * std::size_t(result.Height));
    // QImage pads each line to a multiple of four bytes while TRgbImage has no padding, so rows
    // are copied singly: at width 5, 15 bytes are taken from a 16-byte line.
    for (int y = 0; y < result.Height; ++y) {
        const uchar* line = rgb.constScanLine(y);
        std::copy(line, line + stride, result.Pixels.begin() + std::ptrdiff_t(stride * std::size_t(y)));
    }
    return result;
}

TPictureFile LoadJpeg(const QByteArray& bytes, TPictureSlot& slot)
{
    const std::span<const std::uint8_t> jpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                             std::size_t(bytes.size()));
    const auto size = ReadJpegSize(jpeg);
    if (!size)
        LoadFailed();
    if (TooLarge(size->Width, size->Height))
        return TPictureFile::TooLarge;
    TPictureSlot loaded;
    if (DecodeJpeg(jpeg, loaded.Image) != TJpegStatus::Ok)
        LoadFailed();
    loaded.Jpeg.assign(jpeg.begin(), jpeg.end());
    slot = std::move(loaded);
    return TPictureFile::Loaded;
}

TPictureFile LoadOther(QByteArray& bytes, TPictureSlot& slot)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        LoadFailed();
    // Not every format tells its size before decoding; then the size is invalid here and the check
    // after reading decides.
    const QSize declared = reader.size();
    if (declared.isValid() && TooLarge(declared.width(), declared.height()))
        return TPictureFile::TooLarge;
    const QImage image = reader.read();
    if (image.isNull())
        LoadFailed();
    if (TooLarge(image.width(), image.height()))
        return TPictureFile::TooLarge;
    slot = TPictureSlot{{}, FromQImage(image)};
    return TPictureFile::Loaded;
}

} // namespace

QImage ToQImage(const TRgbImage& Image)
{
    if (Image.Empty())
        return {};
    // A QImage built on foreign memory does not own it; copy() gives the result pixels that
    // outlive Image. The line length is passed because the rows are unpadded.
    return QImage(Image.Pixels.data(), Image.Width, Image.Height, Image.Width * 3, QImage::Format_RGB888).copy();
}

QPixmap FramedPicture(const TRgbImage& Image, const QColor& Fill)
{
    QPixmap pixmap(Image.Width + 2, Image.Height + 2);
    pixmap.fill(Fill);
    QPainter painter(&pixmap);
    painter.setPen(kPictureFrameColor);
    // A one-pixel outline covers one pixel more than the size given: for width 310 it spans
    // columns 0 to 311 of a 312-pixel bitmap.
    painter.drawRect(0, 0, Image.Width + 1, Image.Height + 1);
    painter.drawImage(1, 1, ToQImage(Image));
    return pixmap;
}

QPixmap PreviewPicture(const TRgbImage& Image, const QColor& Fill)
{
    QPixmap pixmap(kPreviewWidth, kPreviewHeight);
    pixmap.fill(Fill);
    QPainter painter(&pixmap);
    painter.setPen(kPictureFrameColor);
    painter.drawRect(0, 0, kPreviewWidth - 1, kPreviewHeight - 1);
    // An empty image leaves just the fill and frame. A 310 x 150 picture lands at (5, 5).
    if (!Image.Empty())
        painter.drawImage((kPreviewWidth - Image.Width) / 2, (kPreviewHeight - Image.Height) / 2, ToQImage(Image));
    return pixmap;
}

TPictureFile LoadPictureFile(const QString& Path, TPictureSlot& Slot)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        LoadFailed();
    // Asking for one byte beyond the limit reveals a larger file without reading it whole.
    QByteArray bytes = file.read(kMaxPictureFileBytes + 1);
    if (bytes.size() > kMaxPictureFileBytes)
        LoadFailed();
    const std::span<const std::uint8_t> head(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                             std::size_t(bytes.size()));
    if (LooksLikeJpeg(head))
        return LoadJpeg(bytes, Slot);
    return LoadOther(bytes, Slot);
}

} // namespace nerrik
