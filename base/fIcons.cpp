#include "base/fIcons.h"

#include "base/qtText.h"
#include "base/uModules.h"

#include <QBitmap>

void NerrikInitResources();

namespace nerrik {

namespace {

// The pictures live in a static library, whose resources must be registered
// by hand; windows built in tests get them too.
void EnsureResources()
{
    static const bool registered = [] {
        NerrikInitResources();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

QPixmap ResourceIcon(const std::string& name)
{
    EnsureResources();
    QPixmap pixmap(QStringLiteral(":/app/") + ToQString(name) + QStringLiteral(".png"));
    if (!pixmap.isNull())
        pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
    return pixmap;
}

QPixmap ResourcePicture(const QString& path, const QColor& Transparent)
{
    EnsureResources();
    QPixmap pixmap(path);
    if (!pixmap.isNull() && Transparent.isValid())
        pixmap.setMask(pixmap.createMaskFromColor(Transparent));
    return pixmap;
}

QPixmap ExerciseIcon(const TExerciseInfo& info)
{
    return ResourceIcon(info.IconResource);
}

QPixmap ProgramPicture()
{
    EnsureResources();
    return QPixmap(QStringLiteral(":/app/Nerrik.png"));
}

} // namespace nerrik
