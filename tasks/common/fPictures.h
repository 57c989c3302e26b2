#pragma once

// Task pictures on the window side: drawing them framed, and turning a
// picture file into a picture slot. JPEG files are decoded by libjpeg and keep
// their bytes; other formats go through Qt's image readers and are converted.

#include "tasks/common/uTaskPictures.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace nerrik {

/// The outline of every task picture and preview: RGB(127, 157, 185).
inline const QColor kPictureFrameColor(127, 157, 185);

/// The largest picture a task takes.
inline constexpr int kMaxTaskPictureWidth = 310;
inline constexpr int kMaxTaskPictureHeight = 150;

/// The size of the preview of the picture dialogs.
inline constexpr int kPreviewWidth = 320;
inline constexpr int kPreviewHeight = 160;

QImage ToQImage(const TRgbImage& Image);

/// The picture on a bitmap two pixels wider and higher, filled with Fill and
/// outlined in the frame colour, the picture at (1, 1).
QPixmap FramedPicture(const TRgbImage& Image, const QColor& Fill);

/// The preview of the picture dialogs: Fill, the frame, the picture centred.
QPixmap PreviewPicture(const TRgbImage& Image, const QColor& Fill);

enum class TPictureFile { Loaded, TooLarge };

/// Reads a picture file into Slot. TooLarge, with Slot untouched, when the
/// picture is wider than 310 or higher than 150 pixels (told by its header,
/// before it is decoded). Throws ENerrikError "Ошибка загрузки изображения"
/// when the file cannot be read or holds no picture that decodes.
TPictureFile LoadPictureFile(const QString& Path, TPictureSlot& Slot);

} // namespace nerrik
