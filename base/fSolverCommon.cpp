/*
 * Gathers what the interpreter windows share: Russian count texts, clock text, status panels,
 * program files and the questions asked before a program is dropped. File functions report failure
 * by throwing ENerrikError, while ConfirmDrop reports a refusal by returning false. Status panels
 * are handed out as plain QLabel pointers but are really TStatusPanel, so their text should go
 * through SetPanelText, which also brings the hint up to date.
 */
#include "base/fSolverCommon.h"

#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "base/uUtils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

namespace nerrik {

namespace {

// True for 1, 21 and 101 but not for 11 or 111, which take the plural form in Russian.
bool OneEnding(std::int64_t N)
{
    return N % 10 == 1 && N % 100 != 11;
}

// A file name for a message: characters the code page lacks become "?".
std::string MessageName(const QString& path)
{
    std::string name;
    // Converted one character at a time because FromQString rejects a whole string for a single
    // character it cannot hold.
    for (const QChar c : QFileInfo(path).fileName())
        name += FromQString(QString(c)).value_or("?");
    return name;
}

// A status panel that ends a text too long for it with an ellipsis and keeps
// the whole text in its hint.
class TStatusPanel final : public QLabel {
public:
    using QLabel::QLabel;

    /// Where the text stands; a wider text is cut.
    QRect TextRoom() const
    {
        // A framed label indents its text by half an "x".
        const int indentation = indent() >= 0 ? indent() : fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
        // Mirrors where QLabel itself starts left-aligned text, so that the fit test and the
        // shortened drawing agree with the ordinary one.
        return contentsRect().adjusted(margin() + indentation, margin(), -margin(), -margin());
    }

    // UpdateHint and paintEvent both decide by this test, so a shortened text and its hint appear
    // together.
    bool Fits() const { return fontMetrics().horizontalAdvance(text()) <= TextRoom().width(); }

    void UpdateHint()
    {
        // Without a hint of its own the panel shows the status bar's.
        setToolTip(Fits() ? QString() : text().trimmed());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // A new width can change whether the text fits, so the hint is decided again even though
        // the text is the same.
        QLabel::resizeEvent(event);
        UpdateHint();
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (Fits()) {
            QLabel::paintEvent(event);
            return;
        }
        // QLabel's own painting is skipped for a text that is too long, so the frame has to be
        // drawn here as well.
        QPainter painter(this);
        drawFrame(&painter);
        const QRect room = TextRoom();
        painter.drawText(room, int(Qt::AlignLeft | Qt::AlignVCenter),
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};

} // namespace

QString CycleText(std::int64_t N)
{
    const QString text = ToQString(GroupDigits(std::to_string(N))) + QStringLiteral(" цикл");
    if (OneEnding(N))
        return text;
    const std::int64_t last = N % 10;
    const std::int64_t lastTwo = N % 100;
    // Picks the ending by the last digit, except for 12 to 14: 1234 ends in 4 with 34 as its last
    // two digits and gives "цикла", while 12 gives "циклов". Zero and 5 to 9 also fall through to
    // "ов".
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return text + QStringLiteral("а");
    return text + QStringLiteral("ов");
}

// The verb agrees with the count: 21 gives "Выполнен 21 цикл", 22 gives "Выполнено 22 цикла".
// `EndedPrefix` is joined as it is, so the caller supplies any space at its end.
QString RunStateText(std::int64_t Cycles, bool Running, const QString& EndedPrefix)
{
    if (!Running)
        return EndedPrefix + CycleText(Cycles);
    if (OneEnding(Cycles))
        return QStringLiteral("Выполнен ") + CycleText(Cycles);
    return QStringLiteral("Выполнено ") + CycleText(Cycles);
}

QString ClockText(const QDateTime& Moment)
{
    const QLocale locale = QLocale::system();
    // The long time format without the time zone Qt appends to it.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Drops the zone letter from the pattern, and the trim below removes the space left by it:
    // "HH:mm:ss t" becomes "HH:mm:ss".
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(Moment.date(), QLocale::ShortFormat) + QStringLiteral("   ") +
           locale.toString(Moment.time(), timeFormat.trimmed());
}

QDateTime ClockMoment()
{
    // The clock counts days since 1899-12-30, the fraction being the time of day.
    const double now = Clock::Now();
    // The floor splits off whole days and leaves a fraction that is not negative: 2.75 becomes 1
    // January 1900 at 18:00, and -0.25 becomes 29 December 1899 at 18:00.
    const double days = std::floor(now);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(std::lround((now - days) * 86400000.0)) % 86400000);
    return QDateTime(date, time);
}

// Fills the caller's array in the order clock, mode, state. The panels are children of the status
// bar, so the caller must not delete them.
void BuildStatusPanels(QStatusBar* StatusBar, QLabel* (&Panels)[3])
{
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setToolTip(QStringLiteral("Текущие дата, время и состояние программы"));
    const int modeWidth = QFontMetrics(StatusBar->font()).horizontalAdvance(QStringLiteral(" Редактирование")) + 12;
    // A width of 0 marks the panel that is not fixed: it gets a minimum of 120 and a stretch
    // factor of 1, while the others keep their size.
    const int widths[] = {120, std::max(100, modeWidth), 0};
    for (int i = 0; i < 3; ++i) {
        Panels[i] = new TStatusPanel(StatusBar);
        Panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        Panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[i] > 0)
            Panels[i]->setFixedWidth(widths[i]);
        else
            Panels[i]->setMinimumWidth(120);
        StatusBar->addWidget(Panels[i], widths[i] > 0 ? 0 : 1);
    }
    Panels[0]->setAlignment(Qt::AlignCenter);
    Panels[0]->setText(QStringLiteral("01.05.2005   00:00:00"));
}

void SetPanelText(QLabel* Panel, const QString& Text)
{
    Panel->setText(Text);
    // TStatusPanel has no Q_OBJECT, so qobject_cast cannot identify it. A plain QLabel simply gets
    // the text.
    if (auto* panel = dynamic_cast<TStatusPanel*>(Panel))
        panel->UpdateHint();
}

QString CaptionWithFile(const QString& Caption, const QString& FileName)
{
    QString caption = Caption;
    // Cutting at the first dash lets the window's current caption be passed back in: "Editor - a"
    // with b.txt becomes "Editor - b" instead of growing. The fixed part of a caption must
    // therefore not contain " - " itself.
    const qsizetype dash = caption.indexOf(QStringLiteral(" - "));
    if (dash >= 0)
        caption.truncate(dash);
    // Drops only the last extension: "my.prog.txt" gives "my.prog".
    const QString base = QFileInfo(FileName).completeBaseName();
    if (!base.isEmpty())
        caption += QStringLiteral(" - ") + base;
    return caption;
}

QByteArray ReadProgramFile(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        throw ENerrikError("Не удалось открыть файл "_cp + MessageName(Path));
    QByteArray contents = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partly read program
    // would pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        throw ENerrikError("Не удалось прочитать файл"_cp);
    return contents;
}

void WriteProgramFile(const QString& Path, const std::string& Text)
{
    // Data goes to a temporary file that replaces the target only in commit. If opening, writing
    // or committing fails, the exception destroys `file` and the temporary one is discarded. The
    // text is written byte for byte, without converting line ends.
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Text.data(), qint64(Text.size())) != qint64(Text.size()) ||
        !file.commit())
        throw ENerrikError("Не удалось сохранить файл"_cp);
}

// Asks about the run first and about unsaved changes second; refusing the first skips the second.
// It only asks and saves: stopping the machine and dropping the program are left to the caller
// once it returns true.
bool ConfirmDrop(QWidget* Owner, DropReason Reason, bool Executing, bool Unsaved, const std::function<bool()>& Save)
{
    QString caption;
    QString running;
    switch (Reason) {
    case DropReason::NewFile:
        caption = QStringLiteral("Новый файл");
        running = QStringLiteral("Программа выполняется. Создание нового файла прервет\r\nее выполнение с потерей "
                                 "всех результатов");
        break;
    case DropReason::LoadFile:
        caption = QStringLiteral("Загрузка файла");
        running = QStringLiteral("Программа выполняется. Загрузка нового файла прервет\r\nее выполнение с потерей "
                                 "всех результатов");
        break;
    case DropReason::CloseWindow:
        caption = QStringLiteral("Закрытие окна");
        running = QStringLiteral("Программа выполняется. Закрытие окна прервет\r\nее выполнение с потерей всех "
                                 "результатов");
        break;
    }
    if (Executing && Dialogs::Message(Owner, caption, running, Dialogs::Icon::Warning, Dialogs::Buttons::OkCancel) !=
                         Dialogs::Button::Ok)
        return false;
    if (Unsaved) {
        // "No" falls through to true and the changes are given up; `Save` is called only after
        // "Yes".
        const auto answer = Dialogs::Message(Owner, caption, QStringLiteral("Программа была изменена. Сохранить ее?"),
                                             Dialogs::Icon::Question, Dialogs::Buttons::YesNoCancel);
        if (answer == Dialogs::Button::Cancel)
            return false;
        // A save the user cancelled keeps the program where it is.
        if (answer == Dialogs::Button::Yes && !Save())
            return false;
    }
    return true;
}

// Works from the window's present size, so the size should be settled before the call.
void CentreOnScreen(QWidget* Window)
{
    if (const QScreen* screen = Window->screen())
        Window->move(screen->availableGeometry().center() - Window->rect().center());
}

} // namespace nerrik
