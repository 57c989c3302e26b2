/*
 * Drives a shown Turing machine window the way a user does, with clicks, shortcuts, menu actions
 * and scripted dialog answers, then compares the status panels, buttons, table and tape with the
 * expected outcome. A test builds a Fixture, puts a program in with Load or LoadFile, and starts
 * it with Button2 (one command at a time) or Button3 (a run). A run takes place inside the call
 * that starts it and handles window events between chunks of commands, so anything that has to
 * happen during a run is queued beforehand with When. The tests share a temporary directory that
 * also serves as the program's folder.
 */
#include "base/fDialogs.h"
#include "base/fSolverCommon.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "tests/support/qtKeys.h"
#include "turing/fMTGrid.h"
#include "turing/fMTSolver.h"
#include "turing/fMTTape.h"
#include "turing/uMT.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

void NerrikInitResources();

using namespace nerrik;
using nerrik::testing::Type;

namespace {

// NERRIK_SOURCE_DIR has to be a string literal, because it is joined to the path at compile time.
// The closing slash lets a file name be appended directly.
const QString kSamples = QStringLiteral(NERRIK_SOURCE_DIR "/resources/samples/");

// Calls `action` from a timer once `ready` holds; runs inside the window's run loop.
void When(std::function<bool()> ready, std::function<void()> action)
{
    // The timer has no parent, so it lives until its own callback disposes of it.
    auto* timer = new QTimer;
    timer->setInterval(1);
    // Both functions are captured by value and outlive this call. What they in turn hold by
    // reference, such as a test's fixture, must still exist when the timer fires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, action] {
        if (!ready())
            return;
        // The timer stops before the action runs, because an action that handles events itself
        // would otherwise be started a second time. Deletion is deferred since the timer is still
        // emitting its signal here.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// The used part of the tape without blanks at its ends, "." for a blank inside.
QString TapeText(const TMTTape& tape)
{
    // For example, cells "..11.1." give "11.1": the result depends neither on where the word
    // stands nor on how far the bounds reach. A blank tape gives an empty string.
    QString text;
    for (std::int32_t p = tape.LeftBound(); p <= tape.RightBound(); ++p) {
        const char c = tape.Read(p);
        text += c == kMTBlank ? QStringLiteral(".") : ToQString(std::string_view(&c, 1));
    }
    // On a blank tape this loop already removes everything, and the next one finds nothing to do.
    while (text.startsWith(QLatin1Char('.')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Whether a status panel shows its whole text, given the room a framed label leaves it.
bool ShowsWhole(const QLabel* panel)
{
    // contentsRect leaves out the frame but not the indent, which for a framed QLabel without one
    // of its own is half the width of an "x".
    const int room = panel->contentsRect().width() - panel->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    return panel->fontMetrics().horizontalAdvance(panel->text()) <= room;
}

// Owns one window for the length of a test, so no program, tape or run state carries over to the
// next.
struct Fixture {
    std::unique_ptr<TMTSolverForm> form = std::make_unique<TMTSolverForm>();

    Fixture()
    {
        form->show();
        form->activateWindow();
        // Shortcuts such as F7 and Ctrl+F2 reach their actions only in an active window, so the
        // tests must not send keys before this.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // Changes made through this reference go past the tape view. Tests that move the head this way
    // call MTTapeFrame->Refresh() afterwards.
    TMTTape& Tape() { return *form->MTTapeFrame->Tape(); }
    TMTTable& Table() { return form->MTOperatorsFrame->Table; }
    // Panel texts start with a space, so the expected strings do too, and a state panel with
    // nothing to say holds a single space.
    QString Mode() const { return form->PanelText(1); }
    QString State() const { return form->PanelText(2); }

    // A command such as "aQ1->1R2" means: on a blank ("a") in state Q1 write 1, move right, go to
    // Q2. "L" moves left, "E" stays put, and state 0 halts the machine. Empty text is accepted and
    // gives an empty table. Tests that need the program to count as modified call OnProgramChange
    // themselves.
    void Load(const char* program)
    {
        QVERIFY(Table().FillTableFromText(program));
        form->MTOperatorsFrame->Refresh(true);
    }

    // The scroll bar is the widget of the tape view that takes the keys.
    void TypeOnTape(const QString& text) { Type(form->MTTapeFrame->ScrollBar, text); }

    void LoadFile(const QString& path)
    {
        // The script must exist before the action is triggered, because it answers the dialog that
        // the action opens.
        Dialogs::Script script;
        script.openFile(path);
        form->MILoad->trigger();
        // `value` is what the form handed to the dialog as its starting point, not the scripted
        // answer. Loading proposes nothing, while saving proposes a folder.
        QCOMPARE(script.asked().front().value, QString());
    }
};

} // namespace

// QTest calls the slots in the order of their declaration, and each "_data" slot supplies the rows
// for the slot of the same name. Files written to m_dir have a different name in each test, and
// "нет.mt" must not be created there, since one test relies on its absence.
class TestMTSolverForm final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        NerrikInitResources();
        QVERIFY(m_dir.isValid());
        // ProgramDir is global and is set once for all tests, so the form's default folder lies in
        // the temporary directory. The slash is part of the value.
        ProgramDir = *FromQString(m_dir.path() + QLatin1Char('/'));
        // saveAsStartsInTheSamplesFolder expects the save dialog to start in this folder.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Примеры программ")));
    }

    // The rows cover the Russian plural forms. A number ending in 1 takes "цикл", 2 to 4 take
    // "цикла" and the rest "циклов", but 11 to 14 take "циклов" as well: 21 gives "цикл", while
    // 111 ends in 11 and gives "циклов".
    void cycleText_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 циклов");
        QTest::newRow("1") << qint64(1) << QStringLiteral("1 цикл");
        QTest::newRow("2") << qint64(2) << QStringLiteral("2 цикла");
        QTest::newRow("5") << qint64(5) << QStringLiteral("5 циклов");
        QTest::newRow("11") << qint64(11) << QStringLiteral("11 циклов");
        QTest::newRow("12") << qint64(12) << QStringLiteral("12 циклов");
        QTest::newRow("21") << qint64(21) << QStringLiteral("21 цикл");
        QTest::newRow("104") << qint64(104) << QStringLiteral("104 цикла");
        QTest::newRow("111") << qint64(111) << QStringLiteral("111 циклов");
        // Thousands are separated by apostrophes; the last digit 7 then selects "циклов".
        QTest::newRow("1234567") << qint64(1234567) << QStringLiteral("1'234'567 циклов");
    }

    void cycleText()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(CycleText(n), text);
    }

    void freshWindow()
    {
        Fixture f;
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Интерпретатор машины Тьюринга"));
        QCOMPARE(f.form->centralWidget()->width(), 529);
        // The height is the sum of the central widget and the status bar, so the menu bar does not
        // count towards the 473 pixels.
        QCOMPARE(f.form->centralWidget()->height() + f.form->statusBar()->height(), 473);
        QCOMPARE(f.form->Button1->text(), QStringLiteral("Прервать"));
        // This caption belongs to a window that has not run anything yet. After a run or a pause
        // the same button reads "Запустить", which the later tests expect.
        QCOMPARE(f.form->Button3->text(), QStringLiteral("Выполнить"));
        QVERIFY(!f.form->Button1->isEnabled());
        QVERIFY(f.form->Button2->isEnabled());
        // With no program there is nothing to save, so both save actions start out disabled.
        QVERIFY(!f.form->MISave->isEnabled());
        QVERIFY(!f.form->MISaveAs->isEnabled());
        QCOMPARE(f.Mode(), QStringLiteral(" Редактирование"));
        QCOMPARE(f.form->MTOperatorsFrame->GroupBox->title(),
                 QStringLiteral(" Алфавит, состояния и функциональная схема программы МТ "));
        QCOMPARE(f.form->MIRun->shortcut(), QKeySequence(Qt::Key_F9));
        QCOMPARE(f.form->MIBreak->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F2));
        QVERIFY(f.form->MTTapeFrame->TapeImage->isVisible());
    }

    void startErrors_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("state");
        QTest::newRow("empty table") << QString() << QStringLiteral(" Ошибка: В программе нет ни одной команды");
        // The machine starts in Q1, so a table that defines only Q2 is refused before any command
        // is carried out.
        QTest::newRow("no Q1") << QStringLiteral("1Q2->1R0") << QStringLiteral(" Ошибка: Отсутствует состояние Q1");
    }

    void startErrors()
    {
        QFETCH(QString, program);
        QFETCH(QString, state);
        // Tracing (Button2) and running (Button3) must refuse a bad program in the same way. Each
        // gets its own window, so the message of the first cannot pass for that of the second.
        for (const int which : {2, 3}) {
            Fixture f;
            // The programs are plain ASCII, so toLatin1 loses nothing. The temporary byte array
            // lives until Load returns.
            f.Load(program.toLatin1().constData());
            QTest::mouseClick(which == 2 ? f.form->Button2 : f.form->Button3, Qt::LeftButton);
            QCOMPARE(f.State(), state);
            QCOMPARE(f.Mode(), QStringLiteral(" Редактирование"));
            // A refused start leaves no trace: the machine is stopped, there is nothing to
            // interrupt and the table can still be edited.
            QVERIFY(!f.form->Processor().Running());
            QVERIFY(!f.form->Button1->isEnabled());
            QVERIFY(!f.form->MTOperatorsFrame->ReadOnly());
        }
    }

    void traceToTheEnd()
    {
        Fixture f;
        f.Load("aQ1->1R0\r\n");
        QTest::keyClick(f.form.get(), Qt::Key_F7);
        // The first F7 only starts the machine and marks the command to come, hence zero cycles.
        // The second F7 carries that command out.
        QCOMPARE(f.State(), QStringLiteral(" Выполнено 0 циклов"));
        QCOMPARE(f.Mode(), QStringLiteral(" Трассировка"));
        QVERIFY(f.form->MTOperatorsFrame->ReadOnly());
        QVERIFY(f.form->Button1->isEnabled());
        // Grid row 1 is the blank symbol and column 1 is state Q1, the configuration the machine
        // starts from.
        QCOMPARE(f.form->MTOperatorsFrame->StringGrid->currentRow(), 1);
        QCOMPARE(f.form->MTOperatorsFrame->StringGrid->currentColumn(), 1);

        QTest::keyClick(f.form.get(), Qt::Key_F7);
        QCOMPARE(f.State(), QStringLiteral(" Трассировка окончена за 1 цикл"));
        QCOMPARE(f.Mode(), QStringLiteral(" Редактирование"));
        QVERIFY(!f.form->MTOperatorsFrame->ReadOnly());
        QVERIFY(!f.form->Button1->isEnabled());
        // The single command wrote 1 at position 0 and moved right, so head and cursor both stand
        // on 1.
        QCOMPARE(f.Tape().Read(0), '1');
        QCOMPARE(f.Tape().HeadPosition(), 1);
        QCOMPARE(f.form->MTTapeFrame->Cursor(), 1);
    }

    void tapeIsEditableBetweenSteps()
    {
        Fixture f;
        f.LoadFile(kSamples + QStringLiteral("Унарный инкремент.mt"));
        f.TypeOnTape(QStringLiteral("1"));
        // One key press to start the machine, one for the first command, which steps over the
        // typed 1.
        QTest::keyClick(f.form.get(), Qt::Key_F7);
        QTest::keyClick(f.form.get(), Qt::Key_F7);
        QCOMPARE(f.Tape().HeadPosition(), 1);
        // The cursor follows the head; the user writes two more ones there.
        f.TypeOnTape(QStringLiteral("11"));
        // Three more commands after the first make the 4 cycles: the machine takes in the two ones
        // added during the trace, and its last command writes the fourth.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(f.form.get(), Qt::Key_F7);
        QCOMPARE(f.State(), QStringLiteral(" Трассировка окончена за 4 цикла"));
        QCOMPARE(TapeText(f.Tape()), QStringLiteral("1111"));
    }

    void runPauseTraceAndInterrupt()
    {
        Fixture f;
        // On a blank tape this program never halts: each command writes 1, moves right onto
        // another blank and stays in Q1. The run can therefore end only by the user's hand.
        f.Load("aQ1->1R1\r\n");
        bool checked = false;
        // Waiting for 20000 cycles means that at least two chunks have been completed, so the
        // display has been updated during the run.
        When([&] { return f.form->Processor().CycleCount() >= 20000; },
             [&] {
                 QCOMPARE(f.form->Button3->text(), QStringLiteral("Остановить"));
                 QCOMPARE(f.form->MIRun->text(), QStringLiteral("Остановить"));
                 QCOMPARE(f.Mode(), QStringLiteral(" Выполнение"));
                 // The display is brought up to date once a chunk of 10'000 commands.
                 const std::int64_t count = f.form->Processor().CycleCount();
                 // Events are handled between chunks, so the callback cannot see a count in the
                 // middle of one.
                 QCOMPARE(count % 10000, 0);
                 QCOMPARE(f.State(), QStringLiteral(" Выполнено ") + CycleText(count));
                 QVERIFY(!f.form->Button2->isEnabled());
                 QVERIFY(!f.form->Button4->isEnabled());
                 QVERIFY(f.form->Button1->isEnabled());
                 QVERIFY(f.form->MTTapeFrame->ReadOnly());
                 checked = true;
                 // During a run Button3 pauses. The request is noticed by the run loop further up
                 // the stack, which then lets the outer click return.
                 QTest::mouseClick(f.form->Button3, Qt::LeftButton);
             });
        // This call contains the whole run and returns only after the callback has paused it.
        QTest::mouseClick(f.form->Button3, Qt::LeftButton);
        QVERIFY(checked);

        // Paused: the machine still runs and goes on one command at a time.
        QVERIFY(f.form->Processor().Running());
        QCOMPARE(f.form->Button3->text(), QStringLiteral("Запустить"));
        QCOMPARE(f.Mode(), QStringLiteral(" Трассировка"));
        QVERIFY(f.form->Button4->isEnabled());
        // A pause gives the tape back to the user but keeps the table locked, since the machine is
        // still in the middle of its program.
        QVERIFY(!f.form->MTTapeFrame->ReadOnly());
        QVERIFY(f.form->MTOperatorsFrame->ReadOnly());
        const std::int64_t cycles = f.form->Processor().CycleCount();
        QCOMPARE(cycles % 10000, 0);
        QTest::keyClick(f.form.get(), Qt::Key_F7);
        QCOMPARE(f.form->Processor().CycleCount(), cycles + 1);
        // The head started at 0 and moves right once per command, so its position equals the cycle
        // count: paused at 20000, one step leads to 20001.
        QCOMPARE(std::int64_t(f.Tape().HeadPosition()), cycles + 1);
        QCOMPARE(std::int64_t(f.form->MTTapeFrame->Cursor()), cycles + 1);

        // Interrupting, unlike pausing, ends the machine and returns the window to editing. The
        // message names tracing because the run had been paused by then.
        QTest::keyClick(f.form.get(), Qt::Key_F2, Qt::ControlModifier);
        QCOMPARE(f.State(), QStringLiteral(" Трассировка прервана"));
        QCOMPARE(f.Mode(), QStringLiteral(" Редактирование"));
        QVERIFY(!f.form->Processor().Running());
        QVERIFY(!f.form->MTOperatorsFrame->ReadOnly());
        QVERIFY(!f.form->Button1->isEnabled());
    }

    void interruptARun()
    {
        Fixture f;
        f.Load("aQ1->1R1\r\n");
        // Button1 ends the run outright, with no paused state in between, so the message speaks of
        // execution and the machine no longer runs.
        When([&] { return f.form->Processor().CycleCount() >= 10000; },
             [&] { QTest::mouseClick(f.form->Button1, Qt::LeftButton); });
        QTest::mouseClick(f.form->Button3, Qt::LeftButton);
        QCOMPARE(f.State(), QStringLiteral(" Выполнение прервано"));
        QCOMPARE(f.Mode(), QStringLiteral(" Редактирование"));
        QCOMPARE(f.form->Button3->text(), QStringLiteral("Запустить"));
        QVERIFY(!f.form->Executing());
        QVERIFY(!f.form->Processor().Running());
        QVERIFY(!f.form->MTOperatorsFrame->ReadOnly());
        QVERIFY(!f.form->MTTapeFrame->ReadOnly());
        QVERIFY(f.form->Button4->isEnabled());
    }

    // In each row the first command writes 1 at position 0 and moves right to a blank, which is
    // why runEnds finds a 1 there even after an error.
    void runEnds_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("state");
        QTest::newRow("halts") << QStringLiteral("aQ1->1R0\r\n") << QStringLiteral(" Выполнение окончено за 1 цикл");
        QTest::newRow("undefined state") << QStringLiteral("aQ1->1R2\r\n")
                                         << QStringLiteral(" Ошибка: Переход в недопустимое состояние");
        // Q2 exists here but has a command only for the symbol 1, while the head stands on a
        // blank. In the row above Q2 has no commands at all, which is reported differently.
        QTest::newRow("undefined configuration") << QStringLiteral("aQ1->1R2\r\n1Q2->1L0\r\n")
                                                 << QStringLiteral(" Ошибка: Переход в недопустимую конфигурацию");
    }

    void runEnds()
    {
        QFETCH(QString, program);
        QFETCH(QString, state);
        Fixture f;
        f.Load(program.toLatin1().constData());
        QTest::mouseClick(f.form->Button3, Qt::LeftButton);
        QCOMPARE(f.State(), state);
        // The whole text is in the panel, or in its hint where the panel is too narrow for it.
        auto* panel = f.form->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
        // QRect::right() is the last column inside the rectangle, so the panel reaches the very
        // edge of the status bar.
        QCOMPARE(panel->geometry().right(), f.form->StatusBar->width() - 1);
        // The hint drops the leading space of the panel text and stays empty when the text fits.
        // Which case applies depends on the fonts of the system.
        QCOMPARE(panel->toolTip(), ShowsWhole(panel) ? QString() : state.trimmed());
        QCOMPARE(f.Mode(), QStringLiteral(" Редактирование"));
        QCOMPARE(f.form->Button3->text(), QStringLiteral("Запустить"));
        QVERIFY(!f.form->Button1->isEnabled());
        QVERIFY(f.form->Button2->isEnabled());
        QCOMPARE(f.Tape().Read(0), '1');
    }

    // In unary a number is a row of ones and zero is no symbol at all, so "+11" is 0 + 2.
    void samplePrograms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("unary increment") << QStringLiteral("Унарный инкремент.mt") << QStringLiteral("111")
                                         << QStringLiteral("1111");
        QTest::newRow("unary increment of zero")
            << QStringLiteral("Унарный инкремент.mt") << QString() << QStringLiteral("1");
        QTest::newRow("unary addition") << QStringLiteral("Унарное сложение.mt") << QStringLiteral("11+111")
                                        << QStringLiteral("11111");
        QTest::newRow("unary addition with zero")
            << QStringLiteral("Унарное сложение.mt") << QStringLiteral("+11") << QStringLiteral("11");
        QTest::newRow("binary increment")
            << QStringLiteral("Двоичный инкремент.mt") << QStringLiteral("1011") << QStringLiteral("1100");
        // The carry goes past the first digit, 7 + 1 = 8, so the result is one cell longer than
        // the input.
        QTest::newRow("binary increment with carry")
            << QStringLiteral("Двоичный инкремент.mt") << QStringLiteral("111") << QStringLiteral("1000");
        QTest::newRow("copying a word") << QStringLiteral("Копирование слова.mt") << QStringLiteral("0110")
                                        << QStringLiteral("0110=0110");
        QTest::newRow("copying an empty word")
            << QStringLiteral("Копирование слова.mt") << QString() << QStringLiteral("=");
    }

    void samplePrograms()
    {
        QFETCH(QString, file);
        QFETCH(QString, input);
        QFETCH(QString, output);
        Fixture f;
        f.LoadFile(kSamples + file);
        QVERIFY(f.Table().HasProgram());
        QCOMPARE(f.State(), QStringLiteral(" "));
        f.TypeOnTape(input);
        // Typing moves the cursor but not the head, so the machine starts on the first symbol of
        // the input.
        QCOMPARE(f.Tape().HeadPosition(), 0);
        QTest::mouseClick(f.form->Button3, Qt::LeftButton);
        // Only the beginning is compared, because the number of cycles differs from sample to
        // sample.
        QVERIFY2(f.State().startsWith(QStringLiteral(" Выполнение окончено за ")), qPrintable(f.State()));
        QCOMPARE(TapeText(f.Tape()), output);
    }

    void loadAndSave()
    {
        Fixture f;
        f.LoadFile(kSamples + QStringLiteral("Унарное сложение.mt"));
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Интерпретатор машины Тьюринга - Унарное сложение"));
        QVERIFY(!f.form->Modified());
        QVERIFY(!f.form->MISave->isEnabled());
        QVERIFY(f.form->MISaveAs->isEnabled());
        // CellText takes the column first and then the row: column 1 is Q1, and row 3 is the
        // symbol 1, after the blank and "+".
        QCOMPARE(f.form->MTOperatorsFrame->CellText(1, 3), QStringLiteral("1R1"));
        // The tape view offers the program's symbols too.
        QVERIFY(f.form->MTTapeFrame->Alphabet().test('+'));

        // Edit a cell through the command dialog.
        When([] { return qobject_cast<TMTCommandForm*>(QApplication::activeModalWidget()) != nullptr; },
             [] {
                 auto* dialog = qobject_cast<TMTCommandForm*>(QApplication::activeModalWidget());
                 // The fields take the new state, the symbol to write and the move. State 0,
                 // symbol 1 and the third move, "E", make up the cell text "1E0".
                 dialog->Edit1->setText(QStringLiteral("0"));
                 dialog->Edit2->setText(QStringLiteral("1"));
                 dialog->ComboBox1->setCurrentIndex(2);
                 dialog->Button1->click();
             });
        QTableWidget* grid = f.form->MTOperatorsFrame->StringGrid;
        // setCurrentCell takes the row first, so this is the blank in state Q2, the cell that
        // CellText(2, 1) reads below.
        grid->setCurrentCell(1, 2);
        // The command dialog is modal and this call returns only once it is closed, so the
        // callback that fills it in has to be queued beforehand.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(f.form->MTOperatorsFrame->CellText(2, 1), QStringLiteral("1E0"));
        QCOMPARE(f.State(), QStringLiteral(" Программа изменена"));
        QVERIFY(f.form->Modified());
        QVERIFY(f.form->MISave->isEnabled());

        // Save as: the dialog opens in the samples folder beside the program.
        const QString path = m_dir.filePath(QStringLiteral("Сложение.mt"));
        {
            Dialogs::Script script;
            script.saveFile(path);
            f.form->MISaveAs->trigger();
            // cleanPath removes the closing slash of kSamples, which the folder given to the
            // dialog does not have.
            QCOMPARE(script.asked().front().value, QDir::cleanPath(kSamples));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Commands are saved symbol by symbol, the blank first, and by state within a symbol, each
        // ending in CR LF. The edited cell comes out as the first line.
        QCOMPARE(file.readAll(), QByteArray("aQ2->1E0\r\n+Q1->1R2\r\n1Q1->1R1\r\n1Q2->1R2\r\n1Q3->aE0\r\n"));
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Интерпретатор машины Тьюринга - Сложение"));
        QVERIFY(!f.form->Modified());

        // "Новый" clears the name from the caption, the table and the tape.
        f.TypeOnTape(QStringLiteral("11"));
        // No question is expected: the program has just been saved, and typing on the tape does
        // not count as changing it.
        f.form->MINew->trigger();
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Интерпретатор машины Тьюринга"));
        QVERIFY(!f.Table().HasProgram());
        QCOMPARE(TapeText(f.Tape()), QString());
        QCOMPARE(f.State(), QStringLiteral(" "));
    }

    void saveAsStartsInTheSamplesFolder()
    {
        Fixture f;
        f.Load("aQ1->1R0\r\n");
        // Calling the handler directly marks the program as modified, as an edit in the table
        // would.
        f.form->MTOperatorsFrame->OnProgramChange(f.form->MTOperatorsFrame);
        Dialogs::Script script;
        // An empty path stands for a cancelled dialog, so nothing is saved and the program must
        // stay modified.
        script.saveFile(QString());
        // The program has no file yet, so plain saving has to ask for a name as well.
        f.form->MISave->trigger();
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked().front().caption, QStringLiteral("Сохранение файла"));
        QCOMPARE(script.asked().front().value, m_dir.path() + QStringLiteral("/Примеры программ"));
        QVERIFY(f.form->Modified());
    }

    void loadingAFileThatDoesNotParse()
    {
        Fixture f;
        f.Load("aQ1->1R0\r\n");
        const QString path = m_dir.filePath(QStringLiteral("Ошибка.mt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first line is valid and the second fails on its small "r". The table must end up
        // empty, holding neither the valid line nor the program that was there before.
        file.write("aQ1->1R0\r\n1Q1->1r0\r\n");
        // Closing writes the buffered text to disk before the form reads the file.
        file.close();
        Dialogs::Script script;
        // Answers are used up in the order in which they are given: first the file, then the
        // warning.
        script.openFile(path).message(Dialogs::Button::Ok);
        f.form->MILoad->trigger();
        QCOMPARE(script.lastMessage(),
                 QStringLiteral("Программа не может быть загружена, так как\r\nфайл содержит неисправимые ошибки"));
        QCOMPARE(script.asked().back().caption, QStringLiteral("Загрузка файла"));
        QCOMPARE(script.asked().back().icon, Dialogs::Icon::Warning);
        QVERIFY(!f.Table().HasProgram());
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Интерпретатор машины Тьюринга - Ошибка"));
    }

    void loadingAMissingFileRaises()
    {
        Fixture f;
        Dialogs::Script script;
        script.openFile(m_dir.filePath(QStringLiteral("нет.mt")));
        try {
            // The handler is called directly, so the exception reaches this catch block without
            // passing through Qt's signal delivery.
            f.form->MILoadClick();
            QFAIL("no exception");
        } catch (const ENerrikError& e) {
            QCOMPARE(ToQString(e.what()), QStringLiteral("Не удалось открыть файл нет.mt"));
        }
        // A file that cannot be opened must not leave its name in the caption, unlike one that
        // opens but does not parse.
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Интерпретатор машины Тьюринга"));
    }

    void questionsBeforeReplacingAChangedProgram()
    {
        Fixture f;
        f.Load("aQ1->1R0\r\n");
        f.form->MTOperatorsFrame->OnProgramChange(f.form->MTOperatorsFrame);
        Dialogs::Script script;
        // The first attempt is cancelled and must keep the program. The second answers "No", which
        // discards the changes.
        script.message(Dialogs::Button::Cancel).message(Dialogs::Button::No);
        f.form->MINew->trigger();
        QCOMPARE(script.lastMessage(), QStringLiteral("Программа была изменена. Сохранить ее?"));
        QCOMPARE(script.asked().back().caption, QStringLiteral("Новый файл"));
        QCOMPARE(script.asked().back().icon, Dialogs::Icon::Question);
        QVERIFY(f.Table().HasProgram());
        f.form->MINew->trigger();
        QVERIFY(!f.Table().HasProgram());
        QVERIFY(!f.form->Modified());
    }

    void closingDuringARunAsksFirst()
    {
        Fixture f;
        f.Load("aQ1->1R1\r\n");
        Dialogs::Script script;
        script.message(Dialogs::Button::Cancel).message(Dialogs::Button::Ok);
        bool stayedOpen = false;
        When([&] { return f.form->Processor().CycleCount() >= 10000; },
             [&] {
                 // The first close meets "Cancel": the window stays and the run goes on. The
                 // second meets "Ok", which ends the run and lets the outer click return.
                 f.form->close();
                 stayedOpen = f.form->isVisible() && f.form->Executing();
                 f.form->close();
             });
        QTest::mouseClick(f.form->Button3, Qt::LeftButton);
        QVERIFY(stayedOpen);
        QCOMPARE(script.asked().size(), std::size_t(2));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Закрытие окна"));
        QCOMPARE(script.asked()[0].text,
                 QStringLiteral("Программа выполняется. Закрытие окна прервет\r\nее выполнение с потерей всех "
                                "результатов"));
        QVERIFY(!f.form->isVisible());
        QVERIFY(!f.form->Processor().Running());
        QVERIFY(!f.form->Executing());
    }

    void tapeErrorDuringARunLeavesTheWindowPaused()
    {
        Fixture f;
        f.Load("aQ1->1E0\r\n");
        // This is position 16896, where writing a 1 to an otherwise blank tape raises
        // EMTException.
        f.Tape().SetHeadPosition(511 + 16385);
        f.form->MTTapeFrame->Refresh();
        QVERIFY_THROWS_EXCEPTION(EMTException, f.form->Button3Click());
        QVERIFY(!f.form->Executing());
        QCOMPARE(f.form->Button3->text(), QStringLiteral("Запустить"));
        QVERIFY(f.form->Button4->isEnabled());
        QVERIFY(!f.form->MTTapeFrame->ReadOnly());
        // The machine has not finished, so the window stays in trace mode and the run can still be
        // interrupted.
        QCOMPARE(f.Mode(), QStringLiteral(" Трассировка"));
        QVERIFY(f.form->Button1->isEnabled());
    }

    void aTapeErrorShowsTheMachineWhereItStopped()
    {
        // The second command writes beyond the tape's reach; the machine is then in Q3.
        const char* program = "aQ1->aL2\r\naQ2->1E3\r\naQ3->aE0\r\n";
        // The start is 16897. The first command leaves a blank there and moves left to 16896,
        // where the second fails to write its 1.
        const std::int32_t start = 511 + 16386;
        for (const bool tracing : {false, true}) {
            Fixture f;
            f.Load(program);
            f.Tape().SetHeadPosition(start);
            f.form->MTTapeFrame->Refresh();
            if (tracing) {
                // The first call starts the machine, the second carries out the first command, and
                // the third meets the error.
                f.form->Button2Click();
                f.form->Button2Click();
                QVERIFY_THROWS_EXCEPTION(EMTException, f.form->Button2Click());
            } else {
                QVERIFY_THROWS_EXCEPTION(EMTException, f.form->Button3Click());
            }
            // The failed command is not counted, although the state has already changed to its
            // target, Q3.
            QCOMPARE(f.form->Processor().CycleCount(), 1);
            QCOMPARE(f.form->Processor().State(), 3);
            QCOMPARE(f.State(), QStringLiteral(" Выполнен 1 цикл"));
            QCOMPARE(f.form->MTOperatorsFrame->StringGrid->currentRow(), 1);
            // Column 3 is Q3 and row 1 the blank still under the head, so the grid shows the
            // configuration where the machine stopped.
            QCOMPARE(f.form->MTOperatorsFrame->StringGrid->currentColumn(), 3);
            QCOMPARE(f.form->MTTapeFrame->Cursor(), start - 1);
            QCOMPARE(f.Mode(), QStringLiteral(" Трассировка"));
        }
    }

    void aRunComputesAScreenFrameBetweenDisplays()
    {
        // With the clock standing still no frame is ever due: the three chunks of a
        // walk over 25'000 ones run back to back, and the window handles its events
        // once, after the last.
        Fixture f;
        f.Load("1Q1->1R1\r\naQ1->aE0\r\n");
        // The ones fill positions 0 to 24999. The walk takes 25000 commands and one more on the
        // blank at 25000, in chunks of 10000, 10000 and 5001.
        for (std::int32_t p = 0; p < 25000; ++p)
            f.Tape().Write(p, '1');
        Clock::Freeze(38000.5, 1000);
        std::int64_t seen = -1;
        QString shown;
        // A zero timer fires the first time events are handled, so the count it records tells when
        // that was. Handling events after the first chunk would give 10000.
        QTimer::singleShot(0, f.form.get(), [&] {
            seen = f.form->Processor().CycleCount();
            shown = f.State();
        });
        f.form->Button3Click();
        // The clock is shared by the whole process, so it has to run again before later tests
        // start.
        Clock::Release();
        QCOMPARE(seen, std::int64_t(25001));
        QCOMPARE(shown, QStringLiteral(" Выполнение окончено за 25'001 цикл"));
        QCOMPARE(f.form->MTTapeFrame->Cursor(), 25000);
    }

    void clearTape()
    {
        Fixture f;
        f.Load("1Q1->1R0\r\n");
        // The 2 occurs only on the tape and the 1 also in the program, so clearing the tape must
        // take just the 2 out of the alphabet.
        f.TypeOnTape(QStringLiteral("12"));
        QTest::keyClick(f.form.get(), Qt::Key_F6);
        QCOMPARE(TapeText(f.Tape()), QString());
        QVERIFY(f.form->MTTapeFrame->Alphabet().test('1'));
        QVERIFY(!f.form->MTTapeFrame->Alphabet().test('2'));
    }
};

QTEST_MAIN(TestMTSolverForm)
#include "qtest_fMTSolver.moc"
