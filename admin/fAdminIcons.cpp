/*
 * Paints the small button pictures at run time and builds the tool buttons that carry them. Drawn
 * hands the plus and the cross a clear 16 by 16 pixmap, while ArrowIcon prepares its own because
 * its painting depends on an argument.
 */
#include "admin/fAdminIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace nerrik {

namespace {

QIcon Drawn(void (*draw)(QPainter&))
{
    QPixmap pixmap(16, 16);
    // A new pixmap starts with undefined pixels, so it is cleared before any stroke goes on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon AddIcon()
{
    return Drawn([](QPainter& p) {
        p.setPen(QPen(QColor(0, 140, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    });
}

QIcon DeleteIcon()
{
    return Drawn([](QPainter& p) {
        p.setPen(QPen(QColor(192, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
}

QIcon ArrowIcon(bool Left)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The path below points left; for the right arrow x becomes 16 - x, so the tip at (2, 8) lands
    // on (14, 8).
    if (!Left)
        painter.setTransform(QTransform(-1, 0, 0, 1, 16, 0));
    QPainterPath arrow;
    arrow.moveTo(2, 8);
    arrow.lineTo(8, 2);
    arrow.lineTo(8, 5.5);
    arrow.lineTo(14, 5.5);
    arrow.lineTo(14, 10.5);
    arrow.lineTo(8, 10.5);
    arrow.lineTo(8, 14);
    arrow.closeSubpath();
    painter.fillPath(arrow, QColor(0, 70, 170));
    painter.end();
    return QIcon(pixmap);
}

QToolButton* SpeedButton(QWidget* Parent, const char* Name, const QIcon& Icon, const QString& Hint)
{
    // Qt's parent ownership deletes the button together with Parent.
    auto* button = new QToolButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setIcon(Icon);
    button->setToolTip(Hint);
    button->setFixedSize(28, 26);
    return button;
}

} // namespace nerrik
