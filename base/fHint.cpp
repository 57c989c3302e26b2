/*
 * Replaces Qt's tooltips with one shared window for the whole application. InstallHints sets a
 * style that shortens or lengthens the wake-up delay and an application event filter that catches
 * tooltip events. The filter passes the text and its widget to ActivateHint, which sizes, places
 * and shows the window and starts the hide timer. ReleaseHint ends a hint, whether the timer, the
 * owner's leaving or hiding, or other user input asks for it.
 */
#include "base/fHint.h"

#include "base/fGuard.h"
#include "base/uHintWindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QToolTip>

namespace nerrik {

namespace {

// Measuring in ActivateHint and drawing in paintEvent share these flags; if they differed, the
// text could wrap differently from the size computed for it.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// Hints come after a short rest of the pointer, whatever the platform's habit.
class THintStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return kHintPause;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Routes every control's hint to the one hint window and hides it when the
// user does anything else.
class THintFilter final : public QObject {
public:
    // The window is only borrowed; the filter itself belongs to `parent`.
    THintFilter(QObject* parent, TDMHintWindow* window) : QObject(parent), FWindow(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ToolTip: {
            // An application-wide filter also sees events of objects that are not widgets, hence
            // the checked cast.
            auto* widget = qobject_cast<QWidget*>(watched);
            // Controls without a hint of their own pass the event on to their parent.
            if (!widget || widget->toolTip().isEmpty())
                return false;
            const auto* help = static_cast<QHelpEvent*>(event);
            FWindow->ActivateHint(help->globalPos(), widget->toolTip(), widget);
            event->accept();
            // Stopping the event here keeps Qt from showing its own tooltip as well.
            return true;
        }
        case QEvent::Leave:
        case QEvent::Hide:
            // Leave and Hide arrive for every widget, so only those of the hint's owner count;
            // otherwise an unrelated widget disappearing would end the hint.
            if (FWindow->isVisible() && watched == FWindow->HintOwner())
                FWindow->ReleaseHint();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::ApplicationDeactivate:
            if (FWindow->isVisible())
                FWindow->ReleaseHint();
            break;
        default:
            break;
        }
        // The event goes on to its target, so the click or key that dismisses a hint still does
        // its normal work.
        return false;
    }

private:
    TDMHintWindow* FWindow;
};

QPointer<TDMHintWindow>& Instance()
{
    static QPointer<TDMHintWindow> window;
    return window;
}

} // namespace

TDMHintWindow::TDMHintWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), FHideTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("HintWindow"));
    // Showing a hint must not take the keyboard focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Mouse events pass through the hint, so it does not get in the pointer's way when it lies
    // over a control.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
    FHideTimer->setObjectName(QStringLiteral("HintHideTimer"));
    FHideTimer->setSingleShot(true);
    FHideTimer->setInterval(kHintHidePause);
    Connect(FHideTimer, &QTimer::timeout, this, &TDMHintWindow::ReleaseHint);
}

void TDMHintWindow::ActivateHint(const QPoint& globalPos, const QString& text, QWidget* owner)
{
    FText = text;
    FOwner = owner;
    const int maxWidth = HintMaxWidth(std::size_t(text.size()));
    // The zero height is only a start: the returned rectangle grows downwards to hold the wrapped
    // lines.
    const QRect textRect = fontMetrics().boundingRect(QRect(0, 0, maxWidth, 0), kTextFlags, text);
    const THintSize size = HintWindowSize(textRect.width(), textRect.height());
    resize(size.Width, size.Height);

    // Below the pointer, kept on its screen.
    QRect rect(globalPos + QPoint(0, 20), QSize(size.Width, size.Height));
    // A hint that would run off the bottom flips above the pointer: with the area ending at 1079,
    // the pointer at y 1070 and a height of 20, the top would be 1090, so the bottom edge moves to
    // 1066. The left and top checks come last, so a hint too large for the screen keeps its
    // beginning visible.
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        if (rect.right() > area.right())
            rect.moveRight(area.right());
        if (rect.bottom() > area.bottom())
            rect.moveBottom(globalPos.y() - 4);
        if (rect.left() < area.left())
            rect.moveLeft(area.left());
        if (rect.top() < area.top())
            rect.moveTop(area.top());
    }
    move(rect.topLeft());
    show();
    raise();
    // A new text of the same size causes no resize, so a hint already on screen needs an explicit
    // repaint.
    update();
    // Restarts a running timer, giving a new hint its full time rather than the remainder of the
    // last one's.
    FHideTimer->start();
}

// Stopping the timer first keeps an old timeout from cutting short a later hint. Clearing the
// owner makes HintOwner null between hints.
void TDMHintWindow::ReleaseHint()
{
    FHideTimer->stop();
    hide();
    FOwner = nullptr;
}

void TDMHintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle given, so it is
    // shrunk by one to keep the whole frame inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect textRect = rect().adjusted(1 + kHintTextLeft, 1, -1 - kHintTextRight, -1);
    painter.drawText(textRect, kTextFlags, FText);
}

void InstallHints(QApplication& app)
{
    // A second call changes nothing; otherwise two filters and two windows would compete for the
    // same events.
    if (Instance())
        return;
    // The application takes ownership of the style.
    QApplication::setStyle(new THintStyle);
    auto* window = new TDMHintWindow;
    Instance() = window;
    // The window has no parent widget: it goes first thing when the application goes.
    qAddPostRoutine([] { delete Instance().data(); });
    app.installEventFilter(new THintFilter(&app, window));
}

TDMHintWindow* HintWindow()
{
    return Instance();
}

} // namespace nerrik
