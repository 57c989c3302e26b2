#pragma once

// Typing into a widget as a user does.

#include <QString>
#include <QTest>
#include <QWidget>

namespace nerrik::testing {

/// Types a text character by character; QTest::keyClicks takes Latin-1 only.
inline void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

} // namespace nerrik::testing
