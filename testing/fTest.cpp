/*
 * Runs a test attempt in a dialog. StartAttempt builds the attempt and its task buttons, and the
 * first click on a task starts the clock. A repeating timer refreshes the counters and the time
 * strip and ends the attempt once the time is gone; the finish button can end it sooner. Both ways
 * lead to Finish, which checks the answers on a worker thread while the window keeps painting,
 * shows the grade, then logs and saves. Ticks and clicks can arrive while a handler waits for a
 * dialog or a check, so FFinished, FTaskOpen, FAsking and FChecking decide what each handler may
 * still do.
 */
#include "testing/fTest.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "storage/uDataBase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

// Declared outside the namespace so that the call in Strips refers to the global function.
void NerrikInitResources();

namespace nerrik {

namespace {

constexpr int kTimerInterval = 55;
constexpr int kButtonSize = 40;
constexpr int kButtonStep = 45;
constexpr int kButtonsPerRow = 10;
// Ten steps of 45 plus 15 give 465 pixels. The first button starts at x = 10 and the tenth ends at
// 10 + 9 * 45 + 40 = 455, which leaves the same 10 pixels on the right.
constexpr int kTasksBoxWidth = kButtonsPerRow * kButtonStep + 15;

// The tasks box holds rows of buttons 45 pixels apart; two rows are the
// window's design height, and every row more or less moves it by 45.
int TasksBoxHeight(int rows)
{
    // Two rows give 111 pixels and three give 156.
    return rows * kButtonStep + 21;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    // The parent widget owns the label, so nothing here deletes it.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* MakeValue(QWidget* parent, const char* name, const QString& text)
{
    QLabel* label = MakeLabel(parent, name, text);
    // The font is changed on a copy and set back, since a widget hands out its font as read-only.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(75, 25);
    return button;
}

char DecimalSeparator()
{
    // ResultText takes a single char, so a system separator that does not come out as exactly one
    // byte is replaced by a point.
    const std::optional<std::string> point = FromQString(QLocale::system().decimalPoint());
    return point && point->size() == 1 ? point->front() : '.';
}

// Sets a flag for the life of a scope, also when the scope is left by an exception.
class TFlagScope {
public:
    // The destructor sets the flag to false instead of its earlier value, so two scopes on the
    // same flag must not be nested.
    explicit TFlagScope(bool& flag) : flag(flag) { flag = true; }
    ~TFlagScope() { flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag;
};

} // namespace

TEButton::TEButton(QWidget* parent, std::int32_t Number) : QToolButton(parent)
{
    setObjectName(QStringLiteral("TaskButton%1").arg(Number));
    // TaskButtonClick reads the task's index back from this caption, so it has to stay a plain
    // number.
    setText(QString::number(Number));
    setFixedSize(kButtonSize, kButtonSize);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void TEButton::ShowOutcome(std::int32_t Outcome)
{
    if (Outcome != 1 && Outcome != 2)
        return;
    // Each call sets the colour afresh, so a task that got outcome 1 and later 2 turns from
    // fuchsia to green.
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, Outcome == 2 ? QColor(0, 128, 0) : QColor(255, 0, 255));
    setPalette(colours);
}

QImage TTimeStripRenderer::Strips()
{
    // The initializer of a local static runs once, so the resources are registered before the
    // first picture is loaded and not again for later windows.
    static const bool registered = [] {
        NerrikInitResources();
        return true;
    }();
    Q_UNUSED(registered);
    return QImage(QStringLiteral(":/testing/TimeStrip.png"));
}

void TTimeStripRenderer::Draw(QPainter& painter, const QImage& strips, const TTimeStrip& strip)
{
    // The blue strip with its frame first; red and green then cover the
    // columns of used time and of accepted tasks.
    painter.drawImage(QPoint(0, 0), strips, QRect(0, 0, Width, Height));
    // The strip's inside starts at column 2, after the frame, so red begins right behind the green
    // part. With SolvedWidth 84 and TimeMark 213, green covers columns 2 to 85 and red the 127
    // columns from 86 to 212. When the accepted share is level with the used time or ahead of it,
    // no red is drawn.
    const int x = strip.SolvedWidth + 2;
    if (strip.TimeMark > x)
        painter.drawImage(QPoint(x, 0), strips, QRect(x, 2 * Height, strip.TimeMark - x, Height));
    if (strip.SolvedWidth > 0)
        painter.drawImage(QPoint(2, 0), strips, QRect(2, Height, strip.SolvedWidth, Height));
}

TTimeImage::TTimeImage(QWidget* parent) : QWidget(parent), FStrips(TTimeStripRenderer::Strips())
{
    setFixedSize(TTimeStripRenderer::Width, TTimeStripRenderer::Height);
}

void TTimeImage::SetStrip(const TTimeStrip& strip)
{
    // The timer calls this many times a second, while the strip moves by whole pixels; a repaint
    // is asked for only when one of the two values has changed.
    if (strip.TimeMark == FStrip.TimeMark && strip.SolvedWidth == FStrip.SolvedWidth)
        return;
    FStrip = strip;
    update();
}

void TTimeImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TTimeStripRenderer::Draw(painter, FStrips, FStrip);
}

// The title bar is asked for without a close button. The widgets made here are children of the
// window or of its boxes and go with them.
TTestForm::TTestForm(QWidget* owner, TDataBase& DataBase)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), DataBase(DataBase)
{
    setObjectName(QStringLiteral("TestForm"));
    setWindowTitle(QStringLiteral("Nerrik - тестирование"));

    GroupBox1 = new QGroupBox(QStringLiteral(" Информация "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    StudentLabel = MakeLabel(GroupBox1, "StudentLabel", QStringLiteral("Студент:"));
    StudentValue = MakeValue(GroupBox1, "StudentValue", QString());
    TestLabel = MakeLabel(GroupBox1, "TestLabel", QStringLiteral("Тест:"));
    TestValue = MakeValue(GroupBox1, "TestValue", QString());
    VariantLabel = MakeLabel(GroupBox1, "VariantLabel", QStringLiteral("Вариант:"));
    VariantValue = MakeValue(GroupBox1, "VariantValue", QStringLiteral("-"));
    SolvedLabel = MakeLabel(GroupBox1, "SolvedLabel", QStringLiteral("Решено:"));
    SolvedValue = MakeValue(GroupBox1, "SolvedValue", QStringLiteral("0"));
    LeftLabel = MakeLabel(GroupBox1, "LeftLabel", QStringLiteral("Осталось:"));
    LeftValue = MakeValue(GroupBox1, "LeftValue", QStringLiteral("0"));
    TimeLabel = MakeLabel(GroupBox1, "TimeLabel", QStringLiteral("Время:"));
    TimeValue = MakeValue(GroupBox1, "TimeValue", QStringLiteral("00:00"));
    auto* info = new QGridLayout(GroupBox1);
    info->setContentsMargins(10, 6, 10, 8);
    info->setHorizontalSpacing(8);
    info->setVerticalSpacing(3);
    QLabel* const rows[3][4] = {{StudentLabel, StudentValue, SolvedLabel, SolvedValue},
                                {TestLabel, TestValue, LeftLabel, LeftValue},
                                {VariantLabel, VariantValue, TimeLabel, TimeValue}};
    // Grid columns 0, 1, 3 and 4 take the labels. Column 2 stays empty and stretches, which pushes
    // the counters and the time to the right edge.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            info->addWidget(rows[row][column], row, column < 2 ? column : column + 1);
    info->setColumnStretch(2, 1);
    info->setColumnMinimumWidth(2, 16);
    info->setColumnMinimumWidth(4, 40);

    GroupBox2 = new QGroupBox(QStringLiteral(" Задания теста "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setFixedSize(kTasksBoxWidth, TasksBoxHeight(2));
    ResultLabel = MakeValue(GroupBox2, "ResultLabel", QStringLiteral("Результат тестирования"));
    ResultLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ResultLabel->hide();
    WaitLabel = MakeLabel(GroupBox2, "WaitLabel", QStringLiteral("Подождите, выполняется проверка заданий теста..."));
    WaitLabel->setAlignment(Qt::AlignCenter);
    WaitLabel->hide();
    ProgressBar = new QProgressBar(GroupBox2);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();

    TimeImage = new TTimeImage(this);
    TimeImage->setObjectName(QStringLiteral("TimeImage"));
    TimeImage->setToolTip(QStringLiteral("Красная полоска показывает истекающее время, зеленая - решенные задания"));
    Button1 = MakeButton(this, "Button1", QStringLiteral("Прервать"));
    Button2 = MakeButton(this, "Button2", QStringLiteral("Завершить"));
    // There is nothing to finish until TaskButtonClick has started the attempt, which enables this
    // button.
    Button2->setEnabled(false);
    Connect(Button1, &QPushButton::clicked, this, &TTestForm::Button1Click);
    Connect(Button2, &QPushButton::clicked, this, &TTestForm::Button2Click);

    // What the database says while the result is saved; it never widens the window.
    SaveLabel = MakeLabel(this, "SaveLabel", QString());
    SaveLabel->setWordWrap(true);
    SaveLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SaveLabel->hide();

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(TimeImage, 0, Qt::AlignVCenter);
    bottom->addWidget(SaveLabel, 1);
    bottom->addStretch();
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(bottom);
    // The window follows its layout's size hint, so a new fixed height of GroupBox2 resizes the
    // whole window without further code.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kTimerInterval);
    Connect(Timer, &QTimer::timeout, this, &TTestForm::TimerTimer);
    // Ticks may come before StartAttempt has built the attempt, which is why the handlers test
    // FAttempt first.
    Timer->start();
}

TTestForm::~TTestForm() = default;

// Call it once per window, before exec(): it appends to TaskButtons and does not remove buttons
// made earlier. The clock does not run yet.
void TTestForm::StartAttempt(std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t Variant,
                             std::int32_t TestIndex, std::int32_t StudentIndex)
{
    FAttempt = std::make_unique<TAttempt>(DataBase, FacultyIndex, GroupIndex, Variant, TestIndex, StudentIndex);
    StudentValue->setText(ToQString(FAttempt->Student().Name) + QStringLiteral("  (группа ") +
                          ToQString(FAttempt->Group().Name) + QStringLiteral(")"));
    TestValue->setText(ToQString(FAttempt->Test().Name));

    const std::int32_t n = FAttempt->TaskCount();
    // Rounds up to whole rows: 23 tasks give (23 + 9) / 10 = 3 rows and a height of 156.
    GroupBox2->setFixedHeight(TasksBoxHeight((n + kButtonsPerRow - 1) / kButtonsPerRow));
    for (std::int32_t i = 0; i < n; ++i) {
        auto* button = new TEButton(GroupBox2, i + 1);
        // Index 12, the thirteenth task, lands in column 2 of row 1, at x = 100 and y = 61.
        button->move((i % kButtonsPerRow) * kButtonStep + 10, (i / kButtonsPerRow) * kButtonStep + 16);
        button->show();
        Connect(button, &QToolButton::clicked, this, [this, button] { TaskButtonClick(button); });
        TaskButtons.push_back(button);
    }
    Refresh();
}

void TTestForm::Refresh()
{
    if (!FAttempt)
        return;
    const std::int32_t accepted = FAttempt->AcceptedCount();
    SolvedValue->setText(QString::number(accepted));
    // Tasks answered with outcome 1 still count as left, because only outcome 2 marks a task
    // accepted.
    LeftValue->setText(QString::number(FAttempt->TaskCount() - accepted));
    // The remaining time has to be brought up to date before the text and the strip are made from
    // it.
    FAttempt->UpdateRemaining();
    TimeValue->setText(ToQString(TimeText(FAttempt->RemainingMs)));
    TimeImage->SetStrip(FAttempt->TimeStrip());
}

void TTestForm::TaskButtonClick(TEButton* Sender)
{
    if (!FAttempt || FFinished)
        return;
    // The first opened task starts the time, and only from then on does the window tell anything
    // about the variant.
    if (!FAttempt->Started()) {
        FAttempt->Start();
        Button2->setEnabled(true);
        if (DataBase.Settings.HideVariant)
            VariantValue->setText(QStringLiteral("?"));
        else if (FAttempt->VariantNumber == 0)
            VariantValue->setText(QStringLiteral("Комбинация"));
        else
            VariantValue->setText(QString::number(FAttempt->VariantNumber));
    }
    const std::int32_t p = Sender->text().toInt() - 1;
    // An accepted task cannot be opened again, so its answer stays as it is.
    if (FAttempt->Accepted[std::size_t(p)])
        return;
    const TDBExercise& task = FAttempt->Task(p);
    std::unique_ptr<TExercise> exercise = CreateExercise(task.TypeId, this);
    TBlob answer;
    std::int32_t outcome = 0;
    {
        // While the task's dialog is open, ticks go on refreshing the display but cannot finish
        // the attempt under it. The scope ends before the TimerTimer call below, which would
        // otherwise do nothing.
        TFlagScope open(FTaskOpen);
        outcome = exercise->Solve(p + 1, task.Data, FAttempt->Answers[std::size_t(p)], answer);
    }
    exercise.reset();
    // The answer is handed over for every outcome, also 0; the outcome decides only whether the
    // accepted mark changes.
    FAttempt->TakeAnswer(p, std::move(answer), outcome);
    Sender->ShowOutcome(outcome);
    // Time that ran out under the dialog ends the attempt now, before another task can be opened.
    TimerTimer();
}

void TTestForm::TimerTimer()
{
    Refresh();
    // A time-out met while a task or a question is open is not lost: RemainingMs stays 0, and a
    // later call finishes the attempt once the flag is clear.
    if (!FAttempt || FFinished || FTaskOpen || FAsking || FAttempt->RemainingMs != 0)
        return;
    Timer->stop();
    // Set before the message is shown, so a tick or click that arrives meanwhile cannot start a
    // second Finish.
    FFinished = true;
    Dialogs::Message(this, QStringLiteral("Тестирование окончено"),
                     QStringLiteral("Время, отведенное на выполнение теста, вышло"), Dialogs::Icon::Information);
    Finish();
}

// Before the first task is opened the window closes at once, with no question and no log entry.
// Later the student has to confirm, and the interruption is logged with grade 0.
void TTestForm::Button1Click()
{
    if (!FAttempt || FFinished)
        return;
    const bool started = FAttempt->Started();
    bool interrupt = true;
    if (started) {
        TFlagScope asking(FAsking);
        interrupt =
            Dialogs::Message(this, QStringLiteral("Прерывание тестирования..."),
                             QStringLiteral("В случае прерываниятестирования результаты выполнения\r\nтекущего теста "
                                            "сохранены не будут! В журнал учета будет\r\nзанесена отметка о "
                                            "прерванном тестировании\r\n\r\nВы действительно хотите прервать "
                                            "тестирование?"),
                             Dialogs::Icon::Warning, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
    }
    if (!interrupt)
        return;
    FFinished = true;
    Timer->stop();
    // The logged duration is derived from RemainingMs, so it is refreshed just before
    // LogInterrupted.
    FAttempt->UpdateRemaining();
    if (started) {
        FAttempt->LogInterrupted();
        // A failed save is shown and the entry stays in memory and in the
        // journal; the window closes all the same.
        SaveResult();
    }
    QDialog::reject();
}

void TTestForm::Button2Click()
{
    if (!FAttempt)
        return;
    // After the attempt has ended this same button serves as the close button, but not while the
    // check or the save is still running.
    if (FFinished) {
        if (!FChecking)
            accept();
        return;
    }
    FAttempt->UpdateRemaining();
    const std::int32_t open = FAttempt->TaskCount() - FAttempt->AcceptedCount();
    bool finish = true;
    // The question is asked only with tasks still open and at least 5000 ms left; otherwise the
    // attempt finishes straight away.
    if (open > 0 && FAttempt->RemainingMs > 4999) {
        TFlagScope asking(FAsking);
        finish = Dialogs::Message(this, QStringLiteral("Завершение тестирования..."),
                                  QStringLiteral("У вас еще осталось время, чтобы доделать оставшиеся и пропущенные\r\n"
                                                 "задания! В случае немедленного завершения тестирования они могут\r\n"
                                                 "оказаться выполненными неверно!\r\n\r\nВы действительно хотите "
                                                 "завершить тестирование?"),
                                  Dialogs::Icon::Warning, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
    }
    // FFinished is tested again because the question may have been open for a while since the
    // first test.
    if (!finish || FFinished)
        return;
    FFinished = true;
    Finish();
}

// Both callers set FFinished first. The order matters: stop the clock, clear the task buttons,
// check, show the result, log, save, and only then let the window be closed.
void TTestForm::Finish()
{
    Timer->stop();
    FAttempt->UpdateRemaining();
    // Held to the end of the function, so neither reject nor the close button can close the window
    // while events are processed during the check and the save.
    TFlagScope checking(FChecking);
    Button2->setEnabled(false);
    // The click that got here may come from a task button; it goes once control is back in the event loop.
    for (TEButton* button : TaskButtons) {
        button->hide();
        button->deleteLater();
    }
    TaskButtons.clear();
    // Lets the hidden buttons disappear from the screen before the box is filled with other
    // widgets.
    QCoreApplication::processEvents();
    GroupBox2->setTitle(QStringLiteral(" Результаты тестирования "));
    TimeImage->hide();
    Button1->hide();
    Button2->setText(QStringLiteral("Закрыть"));
    Button2->setDefault(true);
    const int width = GroupBox2->width();
    const int height = GroupBox2->height();
    // Centres the 15 pixel label and the 16 pixel bar as one block. In a box 111 high the label
    // starts at 39 and the bar at 55.
    const int waitTop = (height - 36) / 2 + 2;
    WaitLabel->setGeometry(8, waitTop, width - 16, 15);
    ProgressBar->setGeometry((width - 300) / 2, waitTop + 16, 300, 16);
    WaitLabel->show();
    ProgressBar->show();
    QCoreApplication::processEvents();

    const std::int32_t n = FAttempt->TaskCount();
    // Each answer goes through RunCheck. An exception from one is passed to
    // HandleCurrentException, and the check then goes on with the next task.
    const TAttemptResult result = FAttempt->Check(
        this,
        [this](TExercise& exercise, const TBlob& data, const TBlob& answer) {
            return RunCheck(exercise, data, answer);
        },
        [this] { HandleCurrentException(this); },
        [this, n](std::int32_t done) {
            // With 3 tasks the bar goes to 33, 66 and 100. The division cannot meet zero, as Check
            // reports progress once per task and so not at all without tasks.
            ProgressBar->setValue(done * 100 / n);
            QCoreApplication::processEvents();
        });

    WaitLabel->hide();
    ProgressBar->hide();
    ResultLabel->setText(
        ToQString(ResultText(n, result.SolvedCount, result.Mark.Score, DecimalSeparator())).remove(QLatin1Char('\r')));
    // Below the box's title where the style draws it lower than the usual
    // 16 pixels; the box grows where the two labels would not fit in it.
    const int resultTop = std::max(16, GroupBox2->contentsRect().top());
    ResultLabel->setGeometry(8, resultTop, width - 16, ResultLabel->sizeHint().height());
    ResultLabel->show();

    GradeLabel = new QLabel(GroupBox2);
    GradeLabel->setObjectName(QStringLiteral("GradeLabel"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(n > 10 ? 19 : 10);
    font.setBold(true);
    GradeLabel->setFont(font);
    GradeLabel->setText(QStringLiteral("Ваша оценка:  ") + ToQString(GradeText(result.Mark)));
    GradeLabel->adjustSize();
    // ResultText ends with a line break. Trimming drops it, so the two lines of text count as 2
    // and the grade is not pushed down by an empty third line.
    const int resultLines = int(ResultLabel->text().trimmed().count(QLatin1Char('\n'))) + 1;
    const int resultBottom = resultTop + ResultLabel->fontMetrics().lineSpacing() * resultLines;
    // The grade sits 21 pixels below the middle of the box, or lower if the result text reaches
    // further. In a box 111 high a label of 31 starts at 61 unless the text ends below 59.
    const int gradeTop = std::max((height - GradeLabel->height()) / 2 + 21, resultBottom + 2);
    GradeLabel->move((width - GradeLabel->width()) / 2, gradeTop);
    GradeLabel->show();
    GroupBox2->setFixedHeight(std::max(height, gradeTop + GradeLabel->height() + 6));

    // The entry has to be made before SaveResult, because without one TAttempt::Save stores no
    // result and removes the journal.
    FAttempt->LogFinished(result);
    SaveResult();
    Button2->setEnabled(true);
    Button2->setFocus();
}

// The save may wait for another program holding the database folder. The
// main window, whose status bar takes the database's messages, is hidden
// meanwhile, so this window shows them too until the save has ended.
void TTestForm::SaveResult()
{
    const auto shown = DataBase.ShowStatus;
    // The replacement handler refers to this window and must not outlive it, so the earlier one is
    // put back however this function is left.
    const auto restore = qScopeGuard([&] {
        DataBase.ShowStatus = shown;
        SaveLabel->hide();
    });
    DataBase.ShowStatus = [this, shown](const std::string& Text) {
        if (shown)
            shown(Text);
        SaveLabel->setText(ToQString(Text));
        if (!SaveLabel->isVisible()) {
            TimeImage->hide();
            SaveLabel->show();
            // Applies the layout at once, so the label has its place before it is painted.
            layout()->activate();
        }
        // The save occupies this thread, so an ordinary update would wait until control is back in
        // the event loop; repaint draws the message immediately.
        SaveLabel->repaint();
    };
    Guard(this, [this] { FAttempt->Save(); });
}

// Runs the exercise's check on a worker thread and waits in a local event loop, then returns the
// result or rethrows the worker's exception in the window's thread.
bool TTestForm::RunCheck(TExercise& Exercise, const TBlob& TaskData, const TBlob& Answer)
{
    // An answer may run for seconds; the window keeps painting meanwhile.
    QEventLoop loop;
    bool solved = false;
    std::exception_ptr error;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                solved = Exercise.Check(TaskData, Answer);
            } catch (...) {
                // An exception that left the thread's function would terminate the program, so it
                // is carried over to the window's thread.
                error = std::current_exception();
            }
            // The call is queued to the loop's own thread. If the check ends before loop.exec() is
            // reached, the request is still waiting there and ends the loop as soon as it runs.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the check runs here, the window waiting for it.
        return Exercise.Check(TaskData, Answer);
    }
    loop.exec();
    // The worker uses this function's locals by reference, so it must have ended before they are
    // read or go away.
    worker.join();
    if (error)
        std::rethrow_exception(error);
    return solved;
}

// A running attempt cannot be closed this way; it has to go through the interrupt or finish
// button.
bool TTestForm::MayClose() const
{
    if (FChecking)
        return false;
    return FFinished || !FAttempt || !FAttempt->Started();
}

// Qt sends Escape and a close request of the window system through reject, so the rule of MayClose
// holds for both.
void TTestForm::reject()
{
    if (MayClose())
        QDialog::reject();
}

void TTestForm::keyPressEvent(QKeyEvent* event)
{
    // Escape closes only once "Закрыть" is the window's cancel button.
    if (event->key() == Qt::Key_Escape && !FFinished) {
        // Accepting the event keeps it from travelling on to the parent widget.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace nerrik
