#include "turing/fMTSolver.h"

#include "app/fAbout.h"
#include "app/fDialogs.h"
#include "app/fHelp.h"
#include "app/qtText.h"
#include "app/uClock.h"
#include "app/uErrors.h"
#include "app/uModules.h"
#include "storage/uText.h"
#include "storage/uUtils.h"
#include "turing/fMTGrid.h"
#include "turing/fMTTape.h"
#include "turing/uMT.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTime>
#include <QTimer>

#include <cmath>
#include <string>

namespace nerrik {

namespace {

const QString kCaption = QStringLiteral("Интерпретатор машины Тьюринга");
const QString kFilter = QStringLiteral("Программы МТ (*.mt);;Все файлы (*)");
constexpr std::int64_t kChunk = 10000;

// A file name for a message: characters the code page lacks become "?".
std::string MessageName(const QString& path)
{
    std::string name;
    for (const QChar c : QFileInfo(path).fileName())
        name += FromQString(QString(c)).value_or("?");
    return name;
}

// The date in the system's short format, three spaces, the time in its long format.
QString ClockText(const QDateTime& moment)
{
    const QLocale locale = QLocale::system();
    // The long time format without the time zone Qt appends to it.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(moment.date(), QLocale::ShortFormat) + QStringLiteral("   ") +
           locale.toString(moment.time(), timeFormat.trimmed());
}

bool OneEnding(std::int64_t N)
{
    return N % 10 == 1 && N % 100 != 11;
}

} // namespace

QString TMTSolverForm::CycleText(std::int64_t N)
{
    const QString text = ToQString(GroupDigits(std::to_string(N))) + QStringLiteral(" цикл");
    if (OneEnding(N))
        return text;
    const std::int64_t last = N % 10;
    const std::int64_t lastTwo = N % 100;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return text + QStringLiteral("а");
    return text + QStringLiteral("ов");
}

TMTSolverForm::TMTSolverForm(QWidget* parent) : QMainWindow(parent), FProcessor(std::make_unique<TMTProcessor>())
{
    setObjectName(QStringLiteral("MTSolverForm"));
    setWindowTitle(kCaption);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    BuildMenu();
    BuildWindow();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    MTTapeFrame->Init();
    MTOperatorsFrame->Init();
    MTTapeFrame->OnAlphabetChange = [this](TMTTapeFrame*) { MergeAlphabet(); };
    MTOperatorsFrame->OnAlphabetChange = [this](TMTOperatorsFrame*) { MergeAlphabet(); };
    MTOperatorsFrame->OnProgramChange = [this](TMTOperatorsFrame*) { TableChanged(); };
    MTTapeFrame->SetTape(&FProcessor->Tape());
    SetModeText(QStringLiteral("Редактирование"));
    MTOperatorsFrame->StringGrid->setFocus();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(55);
    connect(Timer, &QTimer::timeout, this, &TMTSolverForm::TimerTimer);
    Timer->start();
}

TMTSolverForm::~TMTSolverForm() = default;

void TMTSolverForm::BuildMenu()
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                             void (TMTSolverForm::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    MMFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    MMFile->setObjectName(QStringLiteral("MMFile"));
    MINew =
        item(MMFile, "MINew", QStringLiteral("&Новый"), QKeySequence(Qt::CTRL | Qt::Key_N), &TMTSolverForm::MINewClick);
    MILoad = item(MMFile, "MILoad", QStringLiteral("&Загрузить..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                  &TMTSolverForm::MILoadClick);
    MMFile->addSeparator();
    MISave = item(MMFile, "MISave", QStringLiteral("&Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S),
                  &TMTSolverForm::MISaveClick);
    MISaveAs = item(MMFile, "MISaveAs", QStringLiteral("Сохранить &как..."), {}, &TMTSolverForm::MISaveAsClick);
    MMFile->addSeparator();
    MIExit = MMFile->addAction(QStringLiteral("&Выход"));
    MIExit->setObjectName(QStringLiteral("MIExit"));
    connect(MIExit, &QAction::triggered, this, &QWidget::close);

    MMInterpreter = menuBar()->addMenu(QStringLiteral("&Интерпретатор"));
    MMInterpreter->setObjectName(QStringLiteral("MMInterpreter"));
    MIBreak = item(MMInterpreter, "MIBreak", QStringLiteral("П&рервать"), QKeySequence(Qt::CTRL | Qt::Key_F2),
                   &TMTSolverForm::Button1Click);
    MITrace = item(MMInterpreter, "MITrace", QStringLiteral("&Трассировать"), QKeySequence(Qt::Key_F7),
                   &TMTSolverForm::Button2Click);
    MIRun = item(MMInterpreter, "MIRun", QStringLiteral("&Выполнить"), QKeySequence(Qt::Key_F9),
                 &TMTSolverForm::Button3Click);
    MMInterpreter->addSeparator()->setEnabled(false);
    MIClearTape = item(MMInterpreter, "MIClearTape", QStringLiteral("&Очистить ленту"), QKeySequence(Qt::Key_F6),
                       &TMTSolverForm::Button4Click);

    MMHelp = menuBar()->addMenu(QStringLiteral("&Справка"));
    MMHelp->setObjectName(QStringLiteral("MMHelp"));
    MIContents = MMHelp->addAction(QStringLiteral("&Содержание"));
    MIContents->setObjectName(QStringLiteral("MIContents"));
    connect(MIContents, &QAction::triggered, this, [] { ShowHelp("Module_MT"); });
    MMHelp->addSeparator();
    MIAbout = MMHelp->addAction(QStringLiteral("&О программе..."));
    MIAbout->setObjectName(QStringLiteral("MIAbout"));
    connect(MIAbout, &QAction::triggered, this, [this] {
        TAboutForm about(this);
        about.exec();
    });

    for (QAction* action : {MISave, MISaveAs, MIBreak})
        action->setEnabled(false);
}

void TMTSolverForm::BuildWindow()
{
    auto* client = new QWidget(this);
    setCentralWidget(client);

    MTTapeFrame = new TMTTapeFrame(client);
    MTTapeFrame->setObjectName(QStringLiteral("MTTapeFrame"));
    MTTapeFrame->move(8, 4);

    MTOperatorsFrame = new TMTOperatorsFrame(client);
    MTOperatorsFrame->setObjectName(QStringLiteral("MTOperatorsFrame"));
    MTOperatorsFrame->move(8, 112);
    MTOperatorsFrame->SetCaption(QStringLiteral("Алфавит, состояния и функциональная схема программы МТ"));

    const struct {
        QPushButton** button;
        const char* name;
        QString caption;
        QString hint;
        void (TMTSolverForm::*handler)();
        bool enabled;
    } buttons[] = {
        {&Button1, "Button1", QStringLiteral("Прервать"), QStringLiteral("Комбинация клавиш: Ctrl-F2"),
         &TMTSolverForm::Button1Click, false},
        {&Button2, "Button2", QStringLiteral("Трассировать"), QStringLiteral("Комбинация клавиш: F7"),
         &TMTSolverForm::Button2Click, true},
        {&Button3, "Button3", QStringLiteral("Выполнить"), QStringLiteral("Комбинация клавиш: F9"),
         &TMTSolverForm::Button3Click, true},
        {&Button4, "Button4", QStringLiteral("Очистить ленту"), QStringLiteral("Комбинация клавиш: F6"),
         &TMTSolverForm::Button4Click, true},
    };
    int x = 8;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, client);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(b.hint);
        button->setGeometry(x, 419, 124, 25);
        button->setEnabled(b.enabled);
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, this, b.handler);
        *b.button = button;
        x += 130;
    }

    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setToolTip(QStringLiteral("Текущие дата, время и состояние программы"));
    const int widths[] = {120, 100, 0};
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QLabel(StatusBar);
        FPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[i] > 0)
            FPanels[i]->setFixedWidth(widths[i]);
        else
            FPanels[i]->setMinimumWidth(120);
        StatusBar->addWidget(FPanels[i], widths[i] > 0 ? 0 : 1);
    }
    FPanels[0]->setAlignment(Qt::AlignCenter);
    FPanels[0]->setText(QStringLiteral("01.05.2005   00:00:00"));
    // Panels keep their widths unless a wider font would cut the clock or the longest mode.
    const QFontMetrics metrics(StatusBar->font());
    const QDateTime sample(QDate(2005, 12, 28), QTime(23, 59, 59));
    FPanels[0]->setFixedWidth(std::max(120, metrics.horizontalAdvance(ClockText(sample)) + 12));
    FPanels[1]->setFixedWidth(std::max(100, metrics.horizontalAdvance(QStringLiteral(" Редактирование")) + 12));

    // The client area is 529 x 473 with the status bar in it.
    client->setFixedSize(529, std::max(452, 473 - StatusBar->sizeHint().height()));
}

QString TMTSolverForm::PanelText(int Index) const
{
    return FPanels[Index]->text();
}

void TMTSolverForm::SetModeText(const QString& Text)
{
    FPanels[1]->setText(QLatin1Char(' ') + Text);
}

void TMTSolverForm::SetStateText(const QString& Text)
{
    FPanels[2]->setText(QLatin1Char(' ') + Text);
}

void TMTSolverForm::UpdateButtons()
{
    const bool canBreak = FExecuting || FProcessor->Running();
    Button1->setEnabled(canBreak);
    MIBreak->setEnabled(canBreak);
    Button2->setEnabled(!FExecuting);
    MITrace->setEnabled(!FExecuting);
}

void TMTSolverForm::UpdateFileMenu()
{
    const bool program = MTOperatorsFrame->Table.HasProgram();
    MISave->setEnabled(FModified && program);
    MISaveAs->setEnabled(program);
}

void TMTSolverForm::SetRunCaption(const QString& Caption)
{
    Button3->setText(Caption);
    MIRun->setText(Caption);
}

void TMTSolverForm::SetClearTapeEnabled(bool Value)
{
    Button4->setEnabled(Value);
    MIClearTape->setEnabled(Value);
}

void TMTSolverForm::TableChanged()
{
    FModified = true;
    UpdateButtons();
    UpdateFileMenu();
    SetStateText(QStringLiteral("Программа изменена"));
}

void TMTSolverForm::MergeAlphabet()
{
    MTTapeFrame->AddAlphabet(MTOperatorsFrame->Table.AlphabetSet());
}

bool TMTSolverForm::PrepareProgram()
{
    const bool loaded = FProcessor->LoadProgram(MTOperatorsFrame->Table.BuildProgram());
    if (!loaded)
        SetStateText(QStringLiteral("Ошибка: ") + ToQString(FProcessor->ErrorText()));
    return loaded;
}

void TMTSolverForm::SetFileName(const QString& Name)
{
    FFileName = Name;
    QString caption = windowTitle();
    const qsizetype dash = caption.indexOf(QStringLiteral(" - "));
    if (dash >= 0)
        caption.truncate(dash);
    const QString base = QFileInfo(Name).completeBaseName();
    if (!base.isEmpty())
        caption += QStringLiteral(" - ") + base;
    setWindowTitle(caption);
}

void TMTSolverForm::TimerTimer()
{
    // The clock counts days since 1899-12-30, the fraction being the time of day.
    const double now = Clock::Now();
    const double days = std::floor(now);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(std::lround((now - days) * 86400000.0)) % 86400000);
    FPanels[0]->setText(ClockText(QDateTime(date, time)));
}

void TMTSolverForm::ShowRunState(const QString& EndedPrefix)
{
    const std::int64_t cycles = FProcessor->CycleCount();
    if (!FProcessor->Running())
        SetStateText(EndedPrefix + CycleText(cycles));
    else if (OneEnding(cycles))
        SetStateText(QStringLiteral("Выполнен ") + CycleText(cycles));
    else
        SetStateText(QStringLiteral("Выполнено ") + CycleText(cycles));
}

void TMTSolverForm::ShowMachine()
{
    MTOperatorsFrame->SelectCell(FProcessor->Tape().ReadAtHead(), FProcessor->State());
    MTTapeFrame->Refresh();
}

void TMTSolverForm::Button1Click()
{
    if (!FProcessor->Running() && !FExecuting)
        return;
    FProcessor->Stop();
    MTTapeFrame->SetReadOnly(false);
    MTOperatorsFrame->SetReadOnly(false);
    SetModeText(QStringLiteral("Редактирование"));
    SetStateText(FExecuting ? QStringLiteral("Выполнение прервано") : QStringLiteral("Трассировка прервана"));
    FExecuting = false;
    UpdateButtons();
}

void TMTSolverForm::Button2Click()
{
    if (FExecuting)
        return;
    if (!FProcessor->Running() && !PrepareProgram())
        return;
    MTOperatorsFrame->SetReadOnly(true);
    SetModeText(QStringLiteral("Трассировка"));
    bool stepped = false;
    try {
        stepped = FProcessor->Step();
    } catch (...) {
        // The machine stays running at the failing command, as between two steps.
        MTTapeFrame->Refresh();
        UpdateButtons();
        throw;
    }
    ShowMachine();
    MTOperatorsFrame->SetReadOnly(FProcessor->Running());
    if (!FProcessor->Running())
        SetModeText(QStringLiteral("Редактирование"));
    ShowRunState(QStringLiteral("Трассировка окончена за "));
    UpdateButtons();
    if (!stepped)
        SetStateText(QStringLiteral("Ошибка: ") + ToQString(FProcessor->ErrorText()));
}

void TMTSolverForm::Button3Click()
{
    if (!FProcessor->Running() && !PrepareProgram())
        return;
    if (FExecuting) {
        // Pause: the loop below notices; the machine stays running.
        FExecuting = false;
        SetModeText(QStringLiteral("Трассировка"));
        SetClearTapeEnabled(true);
        MTTapeFrame->SetReadOnly(false);
        UpdateButtons();
        return;
    }

    MTTapeFrame->SetReadOnly(true);
    MTOperatorsFrame->SetReadOnly(true);
    SetRunCaption(QStringLiteral("Остановить"));
    SetModeText(QStringLiteral("Выполнение"));
    SetClearTapeEnabled(false);
    FExecuting = true;
    UpdateButtons();

    const QPointer<TMTSolverForm> self(this);
    bool failed = false;
    try {
        while (FExecuting) {
            failed = !FProcessor->Run(0, kChunk - FProcessor->CycleCount() % kChunk);
            ShowMachine();
            ShowRunState(QStringLiteral("Выполнение окончено за "));
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!self)
                return;
            if (!FProcessor->Running())
                break;
        }
    } catch (...) {
        // A tape error pauses the run at the failing command.
        MTTapeFrame->Refresh();
        FinishRun();
        throw;
    }
    FinishRun();
    if (failed)
        SetStateText(QStringLiteral("Ошибка: ") + ToQString(FProcessor->ErrorText()));
}

void TMTSolverForm::FinishRun()
{
    FExecuting = false;
    SetRunCaption(QStringLiteral("Запустить"));
    SetClearTapeEnabled(true);
    MTTapeFrame->SetReadOnly(false);
    MTOperatorsFrame->SetReadOnly(FProcessor->Running());
    if (!FProcessor->Running())
        SetModeText(QStringLiteral("Редактирование"));
    else
        SetModeText(QStringLiteral("Трассировка"));
    UpdateButtons();
}

void TMTSolverForm::Button4Click()
{
    if (FExecuting)
        return;
    MTTapeFrame->Clear();
    MergeAlphabet();
}

bool TMTSolverForm::ConfirmReplace(const QString& Caption, const QString& RunningText)
{
    if (FExecuting && Dialogs::Message(this, Caption, RunningText, Dialogs::Icon::Warning,
                                       Dialogs::Buttons::OkCancel) != Dialogs::Button::Ok)
        return false;
    if (FModified && MTOperatorsFrame->Table.HasProgram()) {
        const auto answer = Dialogs::Message(this, Caption, QStringLiteral("Программа была изменена. Сохранить ее?"),
                                             Dialogs::Icon::Question, Dialogs::Buttons::YesNoCancel);
        if (answer == Dialogs::Button::Cancel)
            return false;
        if (answer == Dialogs::Button::Yes) {
            MISaveClick();
            // A save the user cancelled keeps the program where it is.
            if (FModified)
                return false;
        }
    }
    return true;
}

void TMTSolverForm::MINewClick()
{
    if (!ConfirmReplace(QStringLiteral("Новый файл"),
                        QStringLiteral("Программа выполняется. Создание нового файла прервет\r\nее выполнение с "
                                       "потерей всех результатов")))
        return;
    if (FExecuting || FProcessor->Running())
        Button1Click();
    SetFileName(QString());
    MTOperatorsFrame->Reset();
    MTTapeFrame->Clear();
    FModified = false;
    UpdateFileMenu();
    UpdateButtons();
    SetModeText(QStringLiteral("Редактирование"));
    SetStateText(QString());
}

void TMTSolverForm::MILoadClick()
{
    if (!ConfirmReplace(QStringLiteral("Загрузка файла"),
                        QStringLiteral("Программа выполняется. Загрузка нового файла прервет\r\nее выполнение с "
                                       "потерей всех результатов")))
        return;
    if (FExecuting || FProcessor->Running())
        Button1Click();

    const QString path = Dialogs::OpenFile(this, QStringLiteral("Загрузка файла"), QString(), kFilter);
    if (path.isEmpty())
        return;
    QByteArray contents;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ENerrikError("Не удалось открыть файл "_cp + MessageName(path));
        contents = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw ENerrikError("Не удалось прочитать файл"_cp);
    }

    SetFileName(path);
    MTOperatorsFrame->Reset();
    MTTapeFrame->Clear();
    if (!MTOperatorsFrame->Table.FillTableFromText(
            std::string_view(contents.constData(), std::size_t(contents.size()))))
        Dialogs::Message(this, QStringLiteral("Загрузка файла"),
                         QStringLiteral("Программа не может быть загружена, так как\r\nфайл содержит неисправимые "
                                        "ошибки"),
                         Dialogs::Icon::Warning);
    MergeAlphabet();
    FModified = false;
    UpdateFileMenu();
    UpdateButtons();
    SetModeText(QStringLiteral("Редактирование"));
    SetStateText(QString());
}

void TMTSolverForm::WriteProgram(const QString& Path)
{
    // Written beside the old file and swapped in whole, so a failed save leaves the old program.
    const std::string text = MTOperatorsFrame->Table.ProgramText();
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        throw ENerrikError("Не удалось сохранить файл"_cp);
}

void TMTSolverForm::MISaveClick()
{
    if (!MTOperatorsFrame->Table.HasProgram())
        return;
    if (FFileName.isEmpty()) {
        MISaveAsClick();
        return;
    }
    WriteProgram(FFileName);
    FModified = false;
    UpdateFileMenu();
}

void TMTSolverForm::MISaveAsClick()
{
    if (!MTOperatorsFrame->Table.HasProgram())
        return;
    const QString directory = FFileName.isEmpty() ? ToQString(ProgramDir) + QStringLiteral("Примеры программ")
                                                  : QFileInfo(FFileName).absolutePath();
    const QString path = Dialogs::SaveFile(this, QStringLiteral("Сохранение файла"), directory, kFilter,
                                           QStringLiteral("mt"), FFileName);
    if (path.isEmpty())
        return;
    WriteProgram(path);
    FModified = false;
    SetFileName(path);
    UpdateFileMenu();
}

void TMTSolverForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (FExecuting &&
        Dialogs::Message(this, QStringLiteral("Закрытие окна"),
                         QStringLiteral("Программа выполняется. Закрытие окна прервет\r\nее выполнение с потерей "
                                        "всех результатов"),
                         Dialogs::Icon::Warning, Dialogs::Buttons::OkCancel) != Dialogs::Button::Ok)
        return;
    if (FModified && MTOperatorsFrame->Table.HasProgram()) {
        const auto answer = Dialogs::Message(this, QStringLiteral("Закрытие окна"),
                                             QStringLiteral("Программа была изменена. Сохранить ее?"),
                                             Dialogs::Icon::Question, Dialogs::Buttons::YesNoCancel);
        if (answer == Dialogs::Button::Cancel)
            return;
        if (answer == Dialogs::Button::Yes) {
            MISaveClick();
            if (FModified)
                return;
        }
    }
    if (FExecuting)
        Button1Click();
    event->accept();
}

void TMTSolverForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FCentred || parentWidget())
        return;
    FCentred = true;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace nerrik
