/*
 * Drives the interpreter window: hands the program in the table frame to the processor, steps or
 * runs it, and keeps menus, buttons and status panels in line. Two facts steer the handlers:
 * FExecuting, true while the loop in Button3Click turns, and the processor's Running flag, which
 * also stays true across a pause or between trace steps. The loop handles window events between
 * frames, so other handlers can run inside it and end it by clearing FExecuting. Table edits
 * arrive through callbacks and set FModified, which New, Load and the saves clear.
 */
#include "turing/fMTSolver.h"

#include "base/fAbout.h"
#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/fHelp.h"
#include "base/fSolverCommon.h"
#include "base/qtText.h"
#include "base/uModules.h"
#include "turing/fMTGrid.h"
#include "turing/fMTTape.h"
#include "turing/uMT.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace nerrik {

namespace {

const QString kCaption = QStringLiteral("Интерпретатор машины Тьюринга");
const QString kFilter = QStringLiteral("Программы МТ (*.mt);;Все файлы (*)");
constexpr std::int64_t kChunk = 10000;

} // namespace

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

    // Init gives the tape frame its head marker and buffer, so it comes before SetTape, which
    // draws at once. The callbacks are attached after both Init calls, so nothing Init does to the
    // table can reach TableChanged and mark a fresh program as modified.
    MTTapeFrame->Init();
    MTOperatorsFrame->Init();
    MTTapeFrame->OnAlphabetChange = [this](TMTTapeFrame*) { MergeAlphabet(); };
    MTOperatorsFrame->OnAlphabetChange = [this](TMTOperatorsFrame*) { MergeAlphabet(); };
    MTOperatorsFrame->OnProgramChange = [this](TMTOperatorsFrame*) { TableChanged(); };
    // The frame gets the address of the processor's own tape: the user's edits are what the
    // machine reads, and a run's writes show after a Refresh.
    MTTapeFrame->SetTape(&FProcessor->Tape());
    SetModeText(QStringLiteral("Редактирование"));
    MTOperatorsFrame->StringGrid->setFocus();

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(55);
    Connect(Timer, &QTimer::timeout, this, &TMTSolverForm::TimerTimer);
    Timer->start();
}

TMTSolverForm::~TMTSolverForm() = default;

void TMTSolverForm::BuildMenu()
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                             void (TMTSolverForm::*handler)()) {
        return AddMenuItem(this, menu, name, caption, keys, handler);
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
    Connect(MIExit, &QAction::triggered, this, &QWidget::close);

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
    Connect(MIContents, &QAction::triggered, this, [] { ShowHelp("Module_MT"); });
    MMHelp->addSeparator();
    MIAbout = MMHelp->addAction(QStringLiteral("&О программе..."));
    MIAbout->setObjectName(QStringLiteral("MIAbout"));
    Connect(MIAbout, &QAction::triggered, this, [this] {
        TAboutForm about(this);
        about.exec();
    });

    // These states suit an empty table and a machine at rest. They are set by hand because
    // UpdateFileMenu and UpdateButtons need the table frame and the buttons, which BuildWindow
    // creates later.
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
        // Focus by Tab alone: a click on a button leaves the keyboard with the grid or the tape.
        button->setFocusPolicy(Qt::TabFocus);
        Connect(button, &QPushButton::clicked, this, b.handler);
        *b.button = button;
        x += 130;
    }

    StatusBar = statusBar();
    BuildStatusPanels(StatusBar, FPanels);
    // The clock panel keeps its width unless a wider font would cut the clock.
    const QFontMetrics metrics(StatusBar->font());
    const QDateTime sample(QDate(2005, 12, 28), QTime(23, 59, 59));
    // Takes the wider of 120 pixels and the sample's width plus 12: a width of 100 gives 112, so
    // 120 stands, while 115 gives 127.
    FPanels[0]->setFixedWidth(std::max(120, metrics.horizontalAdvance(ClockText(sample)) + 12));

    // The client area is 529 x 473 with the status bar in it.
    client->setFixedSize(529, std::max(452, 473 - StatusBar->sizeHint().height()));
}

QString TMTSolverForm::PanelText(int Index) const
{
    return FPanels[Index]->text();
}

void TMTSolverForm::SetModeText(const QString& Text)
{
    SetPanelText(FPanels[1], QLatin1Char(' ') + Text);
}

void TMTSolverForm::SetStateText(const QString& Text)
{
    SetPanelText(FPanels[2], QLatin1Char(' ') + Text);
}

// A paused or traced machine can still be interrupted, so the break command follows either flag.
// Tracing is barred just while the loop turns.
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

// AddAlphabet rebuilds the set from the tape and then adds the table's symbols. This is needed
// after a change on either side, since the tape frame's own rescan leaves out symbols that stand
// in the table alone.
void TMTSolverForm::MergeAlphabet()
{
    MTTapeFrame->AddAlphabet(MTOperatorsFrame->Table.AlphabetSet());
}

// Called only while the machine is not running; a running one keeps the program it has, and the
// table is locked meanwhile. On failure the error goes to the state panel and the callers return
// before they change any mode.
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
    setWindowTitle(CaptionWithFile(windowTitle(), Name));
}

void TMTSolverForm::TimerTimer()
{
    FPanels[0]->setText(ClockText(ClockMoment()));
}

void TMTSolverForm::ShowRunState(const QString& EndedPrefix)
{
    SetStateText(RunStateText(FProcessor->CycleCount(), FProcessor->Running(), EndedPrefix));
}

// The symbol under the head and the machine's state together name the cell to select, so this must
// follow the step or chunk. The tape's Refresh also scrolls the head into the middle.
void TMTSolverForm::ShowMachine()
{
    MTOperatorsFrame->SelectCell(FProcessor->Tape().ReadAtHead(), FProcessor->State());
    MTTapeFrame->Refresh();
}

// Returns the window to editing from a run, a pause or a trace. During a run it is called from the
// loop's processEvents; the loop then ends, and its FinishRun restores the caption and the clear
// command.
void TMTSolverForm::Button1Click()
{
    if (!FProcessor->Running() && !FExecuting)
        return;
    FProcessor->Stop();
    MTTapeFrame->SetReadOnly(false);
    MTOperatorsFrame->SetReadOnly(false);
    SetModeText(QStringLiteral("Редактирование"));
    // The message depends on FExecuting, so it is chosen before the flag is cleared.
    SetStateText(FExecuting ? QStringLiteral("Выполнение прервано") : QStringLiteral("Трассировка прервана"));
    FExecuting = false;
    UpdateButtons();
}

// Executes one command. The first click loads the program; later clicks find Running set and go on
// from where the machine stands, also after a paused run.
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
        ShowMachine();
        ShowRunState(QStringLiteral("Трассировка окончена за "));
        UpdateButtons();
        throw;
    }
    ShowMachine();
    MTOperatorsFrame->SetReadOnly(FProcessor->Running());
    if (!FProcessor->Running())
        SetModeText(QStringLiteral("Редактирование"));
    ShowRunState(QStringLiteral("Трассировка окончена за "));
    UpdateButtons();
    // Written last, as ShowRunState would replace the error text.
    if (!stepped)
        SetStateText(QStringLiteral("Ошибка: ") + ToQString(FProcessor->ErrorText()));
}

// Starts a run, resumes a paused one or pauses the one in progress. A pause click arrives as a
// nested call, made from processEvents in the outer call's loop.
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

    // Event handling may destroy the window; the pointer then reads null and the loop returns
    // without touching a member.
    const QPointer<TMTSolverForm> self(this);
    bool failed = false;
    try {
        while (FExecuting) {
            // Chunks end where they always did; the display shows the machine at the
            // end of the last chunk of each screen frame.
            RunForAFrame([&] {
                // Cuts the chunk at the next multiple of kChunk: after three traced steps
                // CycleCount is 3 and the chunk is 9997 long; at 10000 it is a full 10000. Another
                // chunk follows only while Running holds, so failed tells of the last one.
                failed = !FProcessor->Run(0, kChunk - FProcessor->CycleCount() % kChunk);
                return FProcessor->Running();
            });
            ShowMachine();
            ShowRunState(QStringLiteral("Выполнение окончено за "));
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!self)
                return;
            // The machine has halted or was interrupted. After a halt FExecuting is still set, so
            // the loop condition alone would not end the loop.
            if (!FProcessor->Running())
                break;
        }
    } catch (...) {
        // A tape error pauses the run at the failing command.
        ShowMachine();
        ShowRunState(QStringLiteral("Выполнение окончено за "));
        FinishRun();
        throw;
    }
    FinishRun();
    if (failed)
        SetStateText(QStringLiteral("Ошибка: ") + ToQString(FProcessor->ErrorText()));
}

// Common end of a run. With Running clear the window goes back to editing; with Running set, after
// a pause or an exception, it goes into trace mode with the table still locked, while the tape can
// be edited.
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

// Clear fires no callback, so the table's symbols are put back into the tape's alphabet here.
void TMTSolverForm::Button4Click()
{
    if (FExecuting)
        return;
    MTTapeFrame->Clear();
    MergeAlphabet();
}

bool TMTSolverForm::ConfirmDrop(DropReason Reason)
{
    // A changed but emptied table counts as nothing to save. The callback reads success from
    // FModified: when the user cancels the file dialog, MISaveClick leaves it set and the callback
    // returns false.
    return nerrik::ConfirmDrop(this, Reason, FExecuting, FModified && MTOperatorsFrame->Table.HasProgram(), [this] {
        MISaveClick();
        return !FModified;
    });
}

void TMTSolverForm::MINewClick()
{
    if (!ConfirmDrop(DropReason::NewFile))
        return;
    if (FExecuting || FProcessor->Running())
        Button1Click();
    SetFileName(QString());
    MTOperatorsFrame->Reset();
    MTTapeFrame->Clear();
    // Cleared after Reset and Clear, so that a TableChanged call made on the way cannot leave it
    // set.
    FModified = false;
    UpdateFileMenu();
    UpdateButtons();
    SetModeText(QStringLiteral("Редактирование"));
    SetStateText(QString());
}

void TMTSolverForm::MILoadClick()
{
    if (!ConfirmDrop(DropReason::LoadFile))
        return;
    // Interrupted before the file dialog opens, so cancelling the dialog keeps the program but not
    // the run.
    if (FExecuting || FProcessor->Running())
        Button1Click();

    const QString path = Dialogs::OpenFile(this, QStringLiteral("Загрузка файла"), QString(), kFilter);
    if (path.isEmpty())
        return;
    // Read before anything is replaced: an exception here leaves the old program, its name and the
    // tape in place.
    const QByteArray contents = ReadProgramFile(path);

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

void TMTSolverForm::MISaveClick()
{
    if (!MTOperatorsFrame->Table.HasProgram())
        return;
    if (FFileName.isEmpty()) {
        MISaveAsClick();
        return;
    }
    // FModified is cleared after the write, so a write that throws leaves the program marked as
    // unsaved.
    WriteProgramFile(FFileName, MTOperatorsFrame->Table.ProgramText());
    FModified = false;
    UpdateFileMenu();
}

void TMTSolverForm::MISaveAsClick()
{
    if (!MTOperatorsFrame->Table.HasProgram())
        return;
    const QString directory = FFileName.isEmpty() ? ToQString(ResourceFolder()) + QStringLiteral("Примеры программ")
                                                  : QFileInfo(FFileName).absolutePath();
    const QString path = Dialogs::SaveFile(this, QStringLiteral("Сохранение файла"), directory, kFilter,
                                           QStringLiteral("mt"), FFileName);
    if (path.isEmpty())
        return;
    // The new name is taken over after the write, so a failure keeps the old one.
    WriteProgramFile(path, MTOperatorsFrame->Table.ProgramText());
    FModified = false;
    SetFileName(path);
    UpdateFileMenu();
}

void TMTSolverForm::closeEvent(QCloseEvent* event)
{
    // A failed save while asking keeps the window open.
    event->ignore();
    Guard(this, [&] {
        if (!ConfirmDrop(DropReason::CloseWindow))
            return;
        // The close event may arrive from inside the run loop, which Button1Click causes to end
        // once the events are handled. A paused machine needs nothing, as no loop is turning.
        if (FExecuting)
            Button1Click();
        event->accept();
    });
}

void TMTSolverForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FCentred || parentWidget())
        return;
    FCentred = true;
    CentreOnScreen(this);
}

} // namespace nerrik
