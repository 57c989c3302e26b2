/*
 * Drives the interpreter window for URM programs: the embedded editor supplies the text, the
 * processor checks and executes it, and a grid shows and edits the registers. A successful check
 * sets FVerified, which tracing and running require; an edit, a new program or a load clears it.
 * FExecuting means the run loop in Button4Click is active, while the processor's Running() also
 * holds when a started program is paused or traced. That loop handles events between batches, so
 * other handlers can run nested inside it and steer it through these two states. Processor lines
 * and columns count from 1, the editor's from 0.
 */
#include "urm/fMNRSolver.h"

#include "base/fAbout.h"
#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/fHelp.h"
#include "base/fHint.h"
#include "base/fSolverCommon.h"
#include "base/qtText.h"
#include "base/uModules.h"
#include "base/uUtils.h"
#include "urm/fMNREditor.h"
#include "urm/uMNR.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>

#include <cmath>
#include <string>

namespace nerrik {

namespace {

const QString kCaption = QStringLiteral("Интерпретатор МНР");
const QString kFilter = QStringLiteral("Программы МНР (*.mnr);;Все файлы (*)");
// Batches of a run end where the cycle count is a multiple of this; Button4Click works out the
// remainder.
constexpr std::int64_t kChunk = 1000000;
// Shared by BuildWindow and RefreshRegisters, which gives the value column what this one leaves of
// the grid's width.
constexpr int kFirstColumnWidth = 42;

QString Grouped(std::int64_t value)
{
    return ToQString(GroupDigits(std::to_string(value)));
}

// Pads with a leading zero to at least two characters: 5 gives "05", 12 stays "12", and 123 is not
// cut.
QString TwoDigits(std::int32_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString SamplesDir()
{
    return ToQString(ResourceFolder()) + QStringLiteral("Примеры программ");
}

// Cells are drawn on the face colour, the values right-aligned.
class RegsDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the whole cell itself, without the base class, so the background, selection, text and
    // focus frame must all be handled here. The painter is shared by the cells of the view, hence
    // the save and restore around the changes.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.button());
        painter->setPen(selected ? palette.highlightedText().color() : palette.windowText().color());
        painter->setFont(option.font);
        const QString text = index.data().toString();
        const QRect area = TextArea(option);
        const bool fits = Fits(option, text);
        // Only a value that fits goes to the right edge. A shortened one starts at the left, so
        // its leading digits stay in view before the ellipsis.
        const Qt::Alignment align = index.column() == 1 && fits ? Qt::AlignRight : Qt::AlignLeft;
        // A value too long for its cell ends in an ellipsis; its hint shows it whole.
        painter->drawText(area, int(align | Qt::AlignTop),
                          fits ? text : option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.palette = palette;
            focus.state = option.state;
            focus.backgroundColor = selected ? palette.highlight().color() : palette.button().color();
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
        }
        painter->restore();
    }

    // Shows the full value only for a cell whose text paint had to shorten: both ask Fits, so the
    // hint and the ellipsis appear together. Other events, and cells whose text fits, go to the
    // base class.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        // The cell texts begin with a space as padding, which the hint does not need. Fits below
        // still measures the untrimmed text, because that is what paint draws.
        const QString text = index.data().toString().trimmed();
        if (event->type() != QEvent::ToolTip || Fits(option, index.data().toString()))
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // In the program's hint window, where the grid's own hint would show.
        if (TDMHintWindow* window = HintWindow())
            window->ActivateHint(event->globalPos(), text, view);
        else
            QToolTip::showText(event->globalPos(), text, view, option.rect);
        event->accept();
        return true;
    }

private:
    static QRect TextArea(const QStyleOptionViewItem& option) { return option.rect.adjusted(2, 2, -2, 0); }

    // Compares with the padded area, not the whole cell: a column 113 pixels wide leaves 109 for
    // the text, including its leading space.
    static bool Fits(const QStyleOptionViewItem& option, const QString& text)
    {
        return option.fontMetrics.horizontalAdvance(text) <= TextArea(option).width();
    }
};

} // namespace

// The widgets must exist before the editor callback, the registers and the status texts are set,
// so both Build methods come first. SetText does not fire OnChange, so the empty program does not
// mark the window as modified.
TMNRSolverForm::TMNRSolverForm(QWidget* parent) : QMainWindow(parent), FProcessor(std::make_unique<TMNRProcessor>())
{
    setObjectName(QStringLiteral("MNRSolverForm"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    BuildMenu();
    BuildWindow();
    // Ties the window to the size its fixed central widget asks for, so the user cannot resize it
    // and the absolute positions in BuildWindow stay valid.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    MNREditorFrame->OnChange = [this](TMNREditorFrame*) { EditorChanged(); };
    MNREditorFrame->SetText({});
    RefreshRegisters(true);
    SetModeText(QStringLiteral("Редактирование"));
    SetStateText(QStringLiteral("Программа не проверена"));

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(55);
    Connect(Timer, &QTimer::timeout, this, &TMNRSolverForm::TimerTimer);
    Timer->start();
}

// Defaulted here, where uMNR.h is included, because deleting the processor through its unique_ptr
// needs the complete type.
TMNRSolverForm::~TMNRSolverForm() = default;

// The interpreter items call the same handlers as the buttons below the editor, so each pair must
// be enabled and disabled together; UpdateButtons and SetCheckEnabled do this.
void TMNRSolverForm::BuildMenu()
{
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
                             void (TMNRSolverForm::*handler)()) {
        return AddMenuItem(this, menu, name, caption, keys, handler);
    };

    MMFile = menuBar()->addMenu(QStringLiteral("&Файл"));
    MMFile->setObjectName(QStringLiteral("MMFile"));
    MINew = item(MMFile, "MINew", QStringLiteral("&Новый"), QKeySequence(Qt::CTRL | Qt::Key_N),
                 &TMNRSolverForm::MINewClick);
    MILoad = item(MMFile, "MILoad", QStringLiteral("&Загрузить..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                  &TMNRSolverForm::MILoadClick);
    MMFile->addSeparator();
    MISave = item(MMFile, "MISave", QStringLiteral("&Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_S),
                  &TMNRSolverForm::MISaveClick);
    MISaveAs = item(MMFile, "MISaveAs", QStringLiteral("Сохранить &как..."), {}, &TMNRSolverForm::MISaveAsClick);
    MMFile->addSeparator();
    MIPrint = item(MMFile, "MIPrint", QStringLiteral("&Распечатать"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   &TMNRSolverForm::MIPrintClick);
    MMFile->addSeparator();
    MIExit = MMFile->addAction(QStringLiteral("&Выход"));
    MIExit->setObjectName(QStringLiteral("MIExit"));
    Connect(MIExit, &QAction::triggered, this, &QWidget::close);

    MMInterpreter = menuBar()->addMenu(QStringLiteral("&Интерпретатор"));
    MMInterpreter->setObjectName(QStringLiteral("MMInterpreter"));
    MICheck = item(MMInterpreter, "MICheck", QStringLiteral("&Проверить"), QKeySequence(Qt::CTRL | Qt::Key_F9),
                   &TMNRSolverForm::Button1Click);
    MMInterpreter->addSeparator();
    MIBreak = item(MMInterpreter, "MIBreak", QStringLiteral("П&рервать"), QKeySequence(Qt::CTRL | Qt::Key_F2),
                   &TMNRSolverForm::Button2Click);
    MITrace = item(MMInterpreter, "MITrace", QStringLiteral("&Трассировать"), QKeySequence(Qt::Key_F7),
                   &TMNRSolverForm::Button3Click);
    MIRun = item(MMInterpreter, "MIRun", QStringLiteral("&Выполнить"), QKeySequence(Qt::Key_F9),
                 &TMNRSolverForm::Button4Click);
    MMInterpreter->addSeparator();
    MIClearRegs = item(MMInterpreter, "MIClearRegs", QStringLiteral("&Очистить регистры"), QKeySequence(Qt::Key_F6),
                       &TMNRSolverForm::Button5Click);

    MMHelp = menuBar()->addMenu(QStringLiteral("&Справка"));
    MMHelp->setObjectName(QStringLiteral("MMHelp"));
    MIContents = MMHelp->addAction(QStringLiteral("&Содержание"));
    MIContents->setObjectName(QStringLiteral("MIContents"));
    Connect(MIContents, &QAction::triggered, this, [] { ShowHelp("Module_MNR"); });
    MIAbout = MMHelp->addAction(QStringLiteral("&О программе..."));
    MIAbout->setObjectName(QStringLiteral("MIAbout"));
    Connect(MIAbout, &QAction::triggered, this, [this] {
        TAboutForm about(this);
        about.exec();
    });

    // These match the starting state: no program, nothing modified and nothing verified. A
    // disabled action ignores its shortcut as well, so the keys are blocked until the update
    // methods enable it.
    for (QAction* action : {MISave, MISaveAs, MIPrint, MICheck, MIBreak, MITrace, MIRun})
        action->setEnabled(false);
}

void TMNRSolverForm::BuildWindow()
{
    auto* client = new QWidget(this);
    client->setFixedSize(626, 289);
    setCentralWidget(client);

    MNREditorFrame = new TMNREditorFrame(client);
    MNREditorFrame->move(4, 4);

    GroupBox1 = new QGroupBox(QStringLiteral(" Регистры МНР "), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(434, 4, 188, 242);

    RegsStringGrid = new QTableWidget(1, 2, GroupBox1);
    RegsStringGrid->setObjectName(QStringLiteral("RegsStringGrid"));
    RegsStringGrid->setGeometry(8, 22, 172, 212);
    RegsStringGrid->setToolTip(
        QStringLiteral("Выберите нужный регистр и задайте его значение двойным щелчком по его полю"));
    RegsStringGrid->horizontalHeader()->hide();
    RegsStringGrid->verticalHeader()->hide();
    RegsStringGrid->verticalHeader()->setMinimumSectionSize(17);
    RegsStringGrid->verticalHeader()->setDefaultSectionSize(17);
    RegsStringGrid->horizontalHeader()->setMinimumSectionSize(10);
    RegsStringGrid->setColumnWidth(0, kFirstColumnWidth);
    RegsStringGrid->setColumnWidth(1, 113);
    // The table's own cell editor stays off. Values change through EditRegister, which checks them
    // and writes them to the processor before the grid is refreshed.
    RegsStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RegsStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RegsStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RegsStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RegsStringGrid->setWordWrap(false);
    RegsStringGrid->setItemDelegate(new RegsDelegate(RegsStringGrid));
    // Below the last register the grid shows the face colour, as its cells do.
    QPalette gridPalette = RegsStringGrid->palette();
    gridPalette.setColor(QPalette::Base, gridPalette.color(QPalette::Button));
    RegsStringGrid->setPalette(gridPalette);
    // Routes the grid's key presses through eventFilter, where Enter or a digit opens the register
    // input box.
    RegsStringGrid->installEventFilter(this);
    Connect(RegsStringGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { EditRegister(row, QString()); });

    // One row per button, holding the address of the member to fill, so the loop below can create,
    // place and connect them alike. The order must match buttonWidths, which is read by the same
    // index.
    const struct {
        QPushButton** button;
        const char* name;
        QString caption;
        QString hint;
        void (TMNRSolverForm::*handler)();
        bool enabled;
    } buttons[] = {
        {&Button1, "Button1", QStringLiteral("Проверить"), QStringLiteral("Комбинация клавиш: Ctrl+F9"),
         &TMNRSolverForm::Button1Click, false},
        {&Button2, "Button2", QStringLiteral("Прервать"), QStringLiteral("Комбинация клавиш: Ctrl-F2"),
         &TMNRSolverForm::Button2Click, false},
        {&Button3, "Button3", QStringLiteral("Трассировать"), QStringLiteral("Комбинация клавиш: F7"),
         &TMNRSolverForm::Button3Click, false},
        {&Button4, "Button4", QStringLiteral("Запустить"), QStringLiteral("Комбинация клавиш: F9"),
         &TMNRSolverForm::Button4Click, false},
        {&Button5, "Button5", QStringLiteral("Очистить регистры"), QStringLiteral("Комбинация клавиш: F6"),
         &TMNRSolverForm::Button5Click, true},
    };
    // Wider where the caption is longer, so that every caption fits.
    const int buttonWidths[] = {108, 108, 118, 108, 152};
    // With gaps of 6 the buttons start at 4, 118, 232, 356 and 470, and the last ends at 622,
    // level with the right edge of the register box (434 + 188). A wider button needs the space
    // taken from another.
    int x = 4;
    int index = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, client);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(b.hint);
        button->setGeometry(x, 256, buttonWidths[index], 27);
        button->setEnabled(b.enabled);
        Connect(button, &QPushButton::clicked, this, b.handler);
        *b.button = button;
        x += buttonWidths[index++] + 6;
    }

    StatusBar = statusBar();
    QFont statusFont = StatusBar->font();
    statusFont.setPointSize(8);
    StatusBar->setFont(statusFont);
    BuildStatusPanels(StatusBar, FPanels);
    // Starts wide enough for the clock text plus 12 pixels, but not below 120; TimerTimer widens
    // it later if needed.
    FPanels[0]->setFixedWidth(std::max(120, FPanels[0]->fontMetrics().horizontalAdvance(FPanels[0]->text()) + 12));
}

QString TMNRSolverForm::PanelText(int Index) const
{
    return FPanels[Index]->text();
}

void TMNRSolverForm::SetModeText(const QString& Text)
{
    SetPanelText(FPanels[1], QLatin1Char(' ') + Text);
}

void TMNRSolverForm::SetStateText(const QString& Text)
{
    SetPanelText(FPanels[2], QLatin1Char(' ') + Text);
}

// Must be called after each change of FVerified, FExecuting or the processor's running state.
// Break is available during a run and also while a program is paused or traced. Run stays enabled
// during execution because the same button then pauses it, whereas tracing is blocked.
void TMNRSolverForm::UpdateButtons()
{
    const bool canBreak = FExecuting || FProcessor->Running();
    Button2->setEnabled(canBreak);
    MIBreak->setEnabled(canBreak);
    Button3->setEnabled(FVerified && !FExecuting);
    MITrace->setEnabled(FVerified && !FExecuting);
    Button4->setEnabled(FVerified);
    MIRun->setEnabled(FVerified);
}

// Saving needs both a change and a program, so a program emptied by the user cannot be saved over
// its file. Saving under a new name and printing need just a program.
void TMNRSolverForm::UpdateFileMenu()
{
    const bool program = MNREditorFrame->HasProgram();
    MISave->setEnabled(FModified && program);
    MISaveAs->setEnabled(program);
    MIPrint->setEnabled(program);
}

void TMNRSolverForm::SetCheckEnabled(bool Value)
{
    Button1->setEnabled(Value);
    MICheck->setEnabled(Value);
}

void TMNRSolverForm::SetRunCaption(const QString& Caption)
{
    Button4->setText(Caption);
    MIRun->setText(Caption);
}

// Called for changes the user makes, not for SetText. The processor still holds the previously
// checked program, so FVerified is dropped to keep tracing and running from using text that no
// longer matches it.
void TMNRSolverForm::EditorChanged()
{
    SetCheckEnabled(MNREditorFrame->HasProgram());
    FModified = true;
    FVerified = false;
    UpdateButtons();
    UpdateFileMenu();
    SetStateText(QStringLiteral("Программа не проверена"));
}

// Row 0 is the IP and row i + 1 is the processor's register at position i. A full refresh rebuilds
// the rows and labels and is needed when the set of registers may have changed, as after a check
// or a load; a partial one rewrites the values only.
void TMNRSolverForm::RefreshRegisters(bool Full)
{
    const std::int32_t count = FProcessor->RegisterCount();
    if (Full) {
        RegsStringGrid->setRowCount(count + 1);
        RegsStringGrid->setItem(0, 0, new QTableWidgetItem(QStringLiteral(" R IP")));
        for (std::int32_t i = 0; i < count; ++i)
            RegsStringGrid->setItem(
                i + 1, 0, new QTableWidgetItem(QStringLiteral(" R ") + TwoDigits(FProcessor->RegisterNumber(i))));
        // From the grid's own size: the viewport is not laid out before the window is shown.
        const int clientWidth = RegsStringGrid->width() - 2 * RegsStringGrid->frameWidth() -
                                RegsStringGrid->verticalScrollBar()->sizeHint().width();
        // The value column takes the rest of the width. For example, a frame of 1 and a scroll bar
        // of 17 leave 172 - 2 - 17 = 153, so the column gets 153 - 42 - 1 = 110.
        RegsStringGrid->setColumnWidth(1, clientWidth - kFirstColumnWidth - 1);
    }
    // Reuses an existing cell instead of replacing it, which matters because a run refreshes the
    // values over and over. New items become the table's property.
    const auto setCell = [this](int row, const QString& text) {
        if (QTableWidgetItem* cell = RegsStringGrid->item(row, 1))
            cell->setText(text);
        else
            RegsStringGrid->setItem(row, 1, new QTableWidgetItem(text));
    };
    setCell(0, QLatin1Char(' ') + QString::number(FProcessor->IP()));
    // A partial refresh does not add rows, so the count is limited to those the table already has,
    // without the IP row.
    const std::int32_t rows = std::min(count, std::int32_t(RegsStringGrid->rowCount() - 1));
    for (std::int32_t i = 0; i < rows; ++i)
        setCell(i + 1, QLatin1Char(' ') + Grouped(FProcessor->GetRegister(FProcessor->RegisterNumber(i))));
}

// An empty name means the program has no file yet; MISaveClick then turns to MISaveAsClick.
void TMNRSolverForm::SetFileName(const QString& Name)
{
    FFileName = Name;
    setWindowTitle(CaptionWithFile(windowTitle(), Name));
}

void TMNRSolverForm::TimerTimer()
{
    FPanels[0]->setText(ClockText(ClockMoment()));
    // The panel only ever grows, so the panels beside it do not shift back and forth as the
    // clock's digits change width.
    const int width = FPanels[0]->fontMetrics().horizontalAdvance(FPanels[0]->text()) + 12;
    if (width > FPanels[0]->width())
        FPanels[0]->setFixedWidth(width);
}

void TMNRSolverForm::Button1Click()
{
    // Loads the editor's current text into the processor, so later steps and runs work on this
    // copy until the next check.
    FVerified = FProcessor->LoadProgram(MNREditorFrame->GetText());
    if (!FVerified) {
        SetStateText(QStringLiteral("При проверке обнаружена ошибка: ") + ToQString(FProcessor->ErrorText()));
        MNREditorFrame->SelectPosition(FProcessor->ErrorLine() - 1, FProcessor->ErrorColumn() - 1);
    } else {
        SetStateText(QStringLiteral("Программа проверена"));
        // Nothing is left to check until the text changes; EditorChanged enables the command
        // again. After a failed check it stays enabled.
        SetCheckEnabled(false);
        RefreshRegisters(true);
    }
    UpdateButtons();
}

// Ends a run, a pause or a trace. During a run it is called from the event handling inside
// Button4Click: the loop then sees the processor stopped and leaves through FinishRun, which
// restores the button captions.
void TMNRSolverForm::Button2Click()
{
    if (!FProcessor->Running() && !FExecuting)
        return;
    FProcessor->Stop();
    MNREditorFrame->SetReadOnly(false);
    SetModeText(QStringLiteral("Редактирование"));
    // Chosen while FExecuting still tells a run from a trace, so the flag must be cleared after
    // this line.
    SetStateText(FExecuting ? QStringLiteral("Выполнение прервано") : QStringLiteral("Трассировка прервана"));
    FExecuting = false;
    UpdateButtons();
}

void TMNRSolverForm::ShowRunState(const QString& EndedPrefix)
{
    SetStateText(RunStateText(FProcessor->CycleCount(), FProcessor->Running(), EndedPrefix));
}

// Executes one command, or starts the program and does so if it was not running. The editor is
// locked before the step and unlocked afterwards only if the program has ended.
void TMNRSolverForm::Button3Click()
{
    if (!FVerified || FExecuting)
        return;
    MNREditorFrame->SetReadOnly(true);
    SetModeText(QStringLiteral("Трассировка"));
    try {
        FProcessor->Step();
    } catch (...) {
        // The machine stays running at the failing command, as after a pause.
        ShowMachine(QStringLiteral("Трассировка окончена за "));
        UpdateButtons();
        throw;
    }
    MNREditorFrame->SelectPosition(FProcessor->IP() - 1, 0);
    MNREditorFrame->SetReadOnly(FProcessor->Running());
    if (!MNREditorFrame->ReadOnly())
        SetModeText(QStringLiteral("Редактирование"));
    ShowRunState(QStringLiteral("Трассировка окончена за "));
    RefreshRegisters(false);
    UpdateButtons();
}

// Starts or resumes the program, and pauses it when pressed again during a run. The second press
// arrives nested, through processEvents in the loop of the first call, so it only changes state
// and returns; the first call does the finishing work.
void TMNRSolverForm::Button4Click()
{
    if (!FVerified)
        return;
    if (FExecuting) {
        // Pause: the loop below notices; the machine stays running.
        FExecuting = false;
        Button4->setText(QStringLiteral("Запустить"));
        SetModeText(QStringLiteral("Трассировка"));
        Button5->setEnabled(true);
        MIClearRegs->setEnabled(true);
        UpdateButtons();
        return;
    }

    MNREditorFrame->SetReadOnly(true);
    SetRunCaption(QStringLiteral("Остановить"));
    SetModeText(QStringLiteral("Выполнение"));
    Button5->setEnabled(false);
    MIClearRegs->setEnabled(false);
    // Set before events are handled again, so that a nested click on the same button is taken as a
    // pause and not as a second run.
    FExecuting = true;
    UpdateButtons();

    // The window may be deleted while events are handled. The guarded pointer then becomes null
    // and the method returns without touching any member.
    const QPointer<TMNRSolverForm> self(this);
    try {
        while (FExecuting) {
            // Chunks end where they always did; the display shows the machine at the
            // end of the last chunk of each screen frame.
            RunForAFrame([this] {
                // Runs up to the next multiple of kChunk, wherever the last pause or trace
                // stopped. At 2300000 cycles it asks for 700000 more; at an exact multiple it asks
                // for a full 1000000, never for 0.
                FProcessor->Run(0, kChunk - FProcessor->CycleCount() % kChunk);
                return FProcessor->Running();
            });
            // Displayed before events are handled, so a break made by the user during them keeps
            // its own status text.
            ShowMachine(QStringLiteral("Выполнение окончено за "));
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!self)
                return;
            if (!FProcessor->Running())
                break;
        }
    } catch (...) {
        // A machine error pauses the run at the failing command.
        ShowMachine(QStringLiteral("Выполнение окончено за "));
        FinishRun();
        throw;
    }
    FinishRun();
}

// Brings the editor's selected line, the status text and the register values in line with the
// processor. Buttons, mode text and the editor's lock are left to the caller.
void TMNRSolverForm::ShowMachine(const QString& EndedPrefix)
{
    MNREditorFrame->SelectPosition(FProcessor->IP() - 1, 0);
    ShowRunState(EndedPrefix);
    RefreshRegisters(false);
}

// Common end of a run, whether it finished, was paused, was broken off or failed. It reads
// Running() afresh: a program still running is left as a trace with the editor locked, otherwise
// editing is opened again.
void TMNRSolverForm::FinishRun()
{
    FExecuting = false;
    SetRunCaption(QStringLiteral("Запустить"));
    Button5->setEnabled(true);
    MIClearRegs->setEnabled(true);
    MNREditorFrame->SetReadOnly(FProcessor->Running());
    if (!MNREditorFrame->ReadOnly())
        SetModeText(QStringLiteral("Редактирование"));
    else
        SetModeText(QStringLiteral("Трассировка"));
    UpdateButtons();
}

// Zeroes the registers one by one and leaves the IP as it is, so it may also be used in the middle
// of a trace.
void TMNRSolverForm::Button5Click()
{
    if (FExecuting)
        return;
    for (std::int32_t i = 0; i < FProcessor->RegisterCount(); ++i)
        FProcessor->SetRegister(FProcessor->RegisterNumber(i), 0);
    RefreshRegisters(false);
}

// Enter opens the input box with the current value, a digit opens it with that digit already
// typed. Both are consumed even if EditRegister declines, so the grid does not act on them too.
bool TMNRSolverForm::eventFilter(QObject* watched, QEvent* event)
{
    return Guard(this, true, [&] {
        if (watched == RegsStringGrid && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int row = RegsStringGrid->currentRow();
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                EditRegister(row, QString());
                return true;
            }
            const QString text = key->text();
            // isDigit also accepts digits of other scripts, so the code limit keeps this to 0 to
            // 9.
            if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128) {
                EditRegister(row, text);
                return true;
            }
        }
        return QMainWindow::eventFilter(watched, event);
    });
}

void TMNRSolverForm::EditRegister(int Row, const QString& Typed)
{
    if (FExecuting || Row < 0 || Row > FProcessor->RegisterCount())
        return;
    // The IP can be changed only while a program is started, that is, paused or being traced.
    if (Row == 0 && !FProcessor->Running())
        return;
    const std::int32_t number = Row > 0 ? FProcessor->RegisterNumber(Row - 1) : 0;
    const QString prompt =
        QStringLiteral("Введите новое значение регистра R ") + (Row == 0 ? QStringLiteral("IP") : TwoDigits(number));
    QString text = Typed;
    // Offers plain digits rather than the grouped form shown in the grid, because toLongLong below
    // has to read the text back.
    if (text.isEmpty())
        text = QString::number(Row == 0 ? std::int64_t(FProcessor->IP()) : FProcessor->GetRegister(number));
    // The input box puts the colon after the prompt itself.
    if (!Dialogs::InputBox(this, QStringLiteral("Изменение значения регистра МНР"), prompt, 0, Typed.isEmpty(), text) ||
        text.isEmpty())
        return;

    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // The conversion also fails for values beyond 64 bits. Registers accept 0 and up; the IP must
    // lie between 1 and 2147483647, since it is narrowed to 32 bits below.
    if (!ok || value < 0 || (Row == 0 && (value == 0 || value > 2147483647))) {
        Dialogs::Message(this, QStringLiteral("Ошибка ввода"),
                         QStringLiteral("Значение регистра должно быть целым неотрицательным\r\nчислом (для "
                                        "регистра IP - целым положительным)"),
                         Dialogs::Icon::Error);
        return;
    }
    if (Row == 0) {
        FProcessor->SetIP(std::int32_t(value));
        RefreshRegisters(false);
        MNREditorFrame->SelectPosition(FProcessor->IP() - 1, 0);
    } else {
        FProcessor->SetRegister(number, value);
        RefreshRegisters(false);
    }
}

bool TMNRSolverForm::ConfirmDrop(DropReason Reason)
{
    // MISaveClick returns nothing, so success is read from FModified: if the user cancels the file
    // dialog, the flag stays set and the save counts as not done.
    return nerrik::ConfirmDrop(this, Reason, FExecuting, FModified && MNREditorFrame->HasProgram(), [this] {
        MISaveClick();
        return !FModified;
    });
}

void TMNRSolverForm::MINewClick()
{
    if (!ConfirmDrop(DropReason::NewFile))
        return;
    // Stops the old program before its text and registers are replaced; this also ends a run loop
    // that may be waiting further up the stack.
    if (FExecuting || FProcessor->Running())
        Button2Click();
    SetFileName(QString());
    MNREditorFrame->SetText({});
    FProcessor->ClearRegisters();
    FModified = false;
    FVerified = false;
    UpdateFileMenu();
    SetCheckEnabled(false);
    UpdateButtons();
    RefreshRegisters(true);
    SetModeText(QStringLiteral("Редактирование"));
    SetStateText(QStringLiteral("Программа не проверена"));
}

void TMNRSolverForm::MILoadClick()
{
    if (!ConfirmDrop(DropReason::LoadFile))
        return;
    // Happens before the file dialog, so a run or trace is over even if the user then cancels; the
    // program text is still kept.
    if (FExecuting || FProcessor->Running())
        Button2Click();

    const QString path = Dialogs::OpenFile(this, QStringLiteral("Загрузка файла"), SamplesDir(), kFilter);
    if (path.isEmpty())
        return;
    // The file is read before anything is replaced, so an exception here leaves the present
    // program, name and flags as they were.
    const QByteArray contents = ReadProgramFile(path);

    SetFileName(path);
    MNREditorFrame->SetText(std::string_view(contents.constData(), std::size_t(contents.size())));
    FProcessor->ClearRegisters();
    // SetText does not report a change, so EditorChanged does not run and the flags and commands
    // are set by hand here.
    FModified = false;
    FVerified = false;
    UpdateFileMenu();
    SetCheckEnabled(MNREditorFrame->HasProgram());
    UpdateButtons();
    RefreshRegisters(true);
    SetModeText(QStringLiteral("Редактирование"));
    SetStateText(QStringLiteral("Программа не проверена"));
    // A program whose lines have no errors is checked at once, so it can be run without a separate
    // check.
    if (!MNREditorFrame->HasErrors())
        Button1Click();
}

void TMNRSolverForm::MISaveClick()
{
    if (!MNREditorFrame->HasProgram())
        return;
    if (FFileName.isEmpty()) {
        MISaveAsClick();
        return;
    }
    WriteProgramFile(FFileName, MNREditorFrame->GetText());
    // Cleared only after the write returns, so an exception during it leaves the program marked as
    // modified.
    FModified = false;
    UpdateFileMenu();
}

void TMNRSolverForm::MISaveAsClick()
{
    if (!MNREditorFrame->HasProgram())
        return;
    // Opens in the folder of the current file, or in the samples folder for a program without one.
    const QString directory = FFileName.isEmpty() ? SamplesDir() : QFileInfo(FFileName).absolutePath();
    const QString path = Dialogs::SaveFile(this, QStringLiteral("Сохранение файла"), directory, kFilter,
                                           QStringLiteral("mnr"), FFileName);
    if (path.isEmpty())
        return;
    WriteProgramFile(path, MNREditorFrame->GetText());
    FModified = false;
    SetFileName(path);
    UpdateFileMenu();
}

void TMNRSolverForm::MIPrintClick()
{
    if (!MNREditorFrame->HasProgram())
        return;
    QPrinter printer;
    printer.setDocName(windowTitle());
    if (!Dialogs::Print(this, printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;

    // Logical dots per inch divided by 2.54 give a margin of one centimetre, for example 236 dots
    // at 600 dpi.
    const int mx = int(std::lround(printer.logicalDpiX() / 2.54));
    const int my = int(std::lround(printer.logicalDpiY() / 2.54));
    QFont font(QStringLiteral("Courier New"), 10, QFont::Bold);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font, &printer);
    const int h = std::max(1, metrics.height());
    const int pageWidth = printer.width();
    const int pageHeight = printer.height();
    const int perColumn = std::max(1, (pageHeight - 2 * my) / h);
    // drawText places the baseline, so the ascent is added to let y mean the top of a line.
    const auto print = [&](int x, int y, const QString& text) { painter.drawText(x, y + metrics.ascent(), text); };

    print(mx, my, windowTitle());
    int x = mx;
    int y = my + 2 * h;
    int inColumn = 0;
    bool leftColumn = true;
    for (const std::string& line : MNREditorFrame->Lines()) {
        if (line.empty())
            continue;
        print(x, y, ToQString(line));
        y += h;
        if (++inColumn < perColumn)
            continue;
        inColumn = 0;
        y = my;
        // leftColumn tells which column has just been filled: after the left one printing moves to
        // the middle of the page, after the right one to a new page.
        if (leftColumn) {
            x = mx + pageWidth / 2;
        } else {
            printer.newPage();
            x = mx;
        }
        leftColumn = !leftColumn;
    }
    painter.end();
}

// The event is accepted only at the very end, once the user has agreed and an active run has been
// stopped, so that the loop in Button4Click does not go on behind a closed window.
void TMNRSolverForm::closeEvent(QCloseEvent* event)
{
    // A failed save while asking keeps the window open.
    event->ignore();
    Guard(this, [&] {
        if (!ConfirmDrop(DropReason::CloseWindow))
            return;
        if (FExecuting)
            Button2Click();
        event->accept();
    });
}

// Centres the window on its first showing only, so later showings keep the place the user gave it.
// A window with a parent is not centred here.
void TMNRSolverForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FCentred || parentWidget())
        return;
    FCentred = true;
    CentreOnScreen(this);
}

} // namespace nerrik
