/*
 * A plain-text edit that filters its input by whether the text converts to the code page. Keys,
 * input methods and pasted data each arrive through their own override, and each applies the same
 * test before handing over to QPlainTextEdit. The callbacks run through Guard. SetText and Text
 * convert line ends in opposite directions.
 */
#include "tasks/common/fTaskMemo.h"

#include "base/fGuard.h"
#include "base/qtText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace nerrik {

namespace {

bool Representable(const QString& text)
{
    return FromQString(text).has_value();
}

} // namespace

TTaskMemo::TTaskMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

std::string TTaskMemo::Text() const
{
    QString text = toPlainText();
    // The widget separates lines with a bare LF, so each becomes CR LF before the conversion.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return FromQString(text).value_or(std::string());
}

void TTaskMemo::SetText(std::string_view Text)
{
    QString text = ToQString(Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(text);
}

void TTaskMemo::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is consumed even when OnEnter is empty, so the base class never sees it.
        event->accept();
        if (OnEnter)
            Guard(this, OnEnter);
        return;
    }
    if (key == Qt::Key_Escape && OnEscape) {
        event->accept();
        Guard(this, OnEscape);
        return;
    }
    // Keys that carry no text, such as the arrows, skip the test.
    if (!event->text().isEmpty() && !Representable(event->text())) {
        event->accept();
        QApplication::beep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TTaskMemo::inputMethodEvent(QInputMethodEvent* event)
{
    if (!Representable(event->commitString())) {
        event->accept();
        QApplication::beep();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool TTaskMemo::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText() && Representable(source->text());
}

void TTaskMemo::insertFromMimeData(const QMimeData* source)
{
    // One character that does not convert refuses the whole insertion; nothing is inserted in
    // part.
    if (!canInsertFromMimeData(source)) {
        QApplication::beep();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TTaskMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Switching to another program or opening a menu does not leave the memo.
    const Qt::FocusReason reason = event->reason();
    if (OnExit && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        Guard(this, OnExit);
}

} // namespace nerrik
