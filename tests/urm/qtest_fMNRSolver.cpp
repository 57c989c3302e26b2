/*
 * Drives the interpreter's window through a whole session: loading, checking, tracing, running,
 * pausing, editing registers, saving and closing. Dialogs::Script stands in for the user in modal
 * dialogs, so answers are queued before the action that asks for them. A run handles events inside
 * the click that starts it and returns only when it stops; whatever must happen during a run is
 * therefore put on a timer beforehand. Files live in a temporary program folder made for each
 * test. Results are read from the status panels, the register grid and the processor.
 */
#include "app/fModules.h"
#include "base/fDialogs.h"
#include "base/fHint.h"
#include "base/fSolverCommon.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "urm/fMNREditor.h"
#include "urm/fMNRSolver.h"
#include "urm/uMNR.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace nerrik;

namespace {

// The folder inside the program's folder where the file dialogs are expected to open.
const QString kSamples = QStringLiteral("Примеры программ");

// The cell texts from top to bottom. A cell without an item counts as empty, so a missing value
// shows up in the comparison instead of crashing the test. Row 0 is IP, the registers follow.
QStringList Column(const QTableWidget* grid, int column)
{
    QStringList cells;
    for (int row = 0; row < grid->rowCount(); ++row)
        cells << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return cells;
}

// A file that cannot be opened gives no bytes, so the caller's comparison fails.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY leaves only this function: the failure is recorded, but the caller goes on. The
// bytes are on the disk once the QFile is destroyed at the end, so the file can be loaded right
// after the call.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Whether a status panel shows its whole text, given the room a framed label leaves it.
bool ShowsWhole(const QLabel* panel)
{
    // A framed QLabel with no indent set keeps half the width of an "x" free beside its text, so
    // that much is taken off the inner width.
    const int room = panel->contentsRect().width() - panel->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    return panel->fontMetrics().horizontalAdvance(panel->text()) <= room;
}

} // namespace

// The form and its folder are made anew for each test, so a test may overwrite the samples.
class TestMNRSolverForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Shared by the whole program and set before the form is made. The path needs its final
        // slash.
        ProgramDir = FromQString(dir->path() + QLatin1Char('/')).value();
        QVERIFY(QDir(dir->path()).mkdir(kSamples));
        // Copies are used, because the saving test writes over one of them.
        for (const QString& name : {QStringLiteral("Сложение.mnr"), QStringLiteral("Умножение.mnr")})
            QVERIFY(QFile::copy(QStringLiteral(NERRIK_SOURCE_DIR "/resources/samples/") + name, Sample(name)));
        form = std::make_unique<TMNRSolverForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup()
    {
        // Undone here and not in the tests, so that a test that fails halfway does not leave the
        // clock frozen for the next one.
        Clock::Release();
        // The window goes before the folder its file is in.
        form.reset();
        dir.reset();
    }

    void startsEmpty()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Интерпретатор МНР"));
        QCOMPARE(form->PanelText(1), QStringLiteral(" Редактирование"));
        QCOMPARE(form->PanelText(2), QStringLiteral(" Программа не проверена"));
        // Without a checked program there are no register rows, and IP is 0, which is no line
        // number.
        QCOMPARE(Column(form->RegsStringGrid, 0), QStringList{QStringLiteral(" R IP")});
        QCOMPARE(Column(form->RegsStringGrid, 1), QStringList{QStringLiteral(" 0")});
        for (QPushButton* button : {form->Button1, form->Button2, form->Button3, form->Button4})
            QVERIFY(!button->isEnabled());
        // Clearing the registers is the one button that needs no program.
        QVERIFY(form->Button5->isEnabled());
        for (QAction* action :
             {form->MISave, form->MISaveAs, form->MIPrint, form->MICheck, form->MIBreak, form->MITrace, form->MIRun})
            QVERIFY(!action->isEnabled());
        QCOMPARE(form->MITrace->shortcut(), QKeySequence(Qt::Key_F7));
        QCOMPARE(form->MICheck->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
        // The clock shows the date and the time three blanks apart.
        QTRY_VERIFY(form->PanelText(0) != QStringLiteral("01.05.2005   00:00:00"));
        QVERIFY(form->PanelText(0).contains(QStringLiteral("   ")));
    }

    void loadingACleanFileChecksItAtOnce()
    {
        Load(QStringLiteral("Сложение.mnr"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Интерпретатор МНР - Сложение"));
        QCOMPARE(form->PanelText(2), QStringLiteral(" Программа проверена"));
        // The rows are the registers the program names. This one uses R1 to R3 and not R0, so R0
        // has no row.
        QCOMPARE(Column(form->RegsStringGrid, 0), (QStringList{QStringLiteral(" R IP"), QStringLiteral(" R 01"),
                                                               QStringLiteral(" R 02"), QStringLiteral(" R 03")}));
        QCOMPARE(Column(form->RegsStringGrid, 1), (QStringList{" 1", " 0", " 0", " 0"}));
        // Already checked, so there is nothing to check, and nothing is running that could be
        // interrupted. Saving under another name is possible, but plain saving waits for a change.
        QVERIFY(!form->Button1->isEnabled());
        QVERIFY(form->Button3->isEnabled() && form->Button4->isEnabled() && !form->Button2->isEnabled());
        QVERIFY(form->MISaveAs->isEnabled() && !form->MISave->isEnabled());

        // A new program takes the file name off the caption.
        form->MINewClick();
        QCOMPARE(form->windowTitle(), QStringLiteral("Интерпретатор МНР"));
        // The rows of the old program's registers go with it.
        QCOMPARE(Column(form->RegsStringGrid, 0), QStringList{QStringLiteral(" R IP")});
        QVERIFY(!form->MNREditorFrame->HasProgram());
    }

    void fileErrorsLeaveTheWindowAsItWas()
    {
        Load(QStringLiteral("Сложение.mnr"));
        Dialogs::Script script;
        script.openFile(Sample(QStringLiteral("нет такого.mnr")));
        try {
            // Called directly and not through the menu action, because Qt does not support
            // exceptions that pass through its signals.
            form->MILoadClick();
            QFAIL("no error raised");
        } catch (const ENerrikError& e) {
            // The message has the file's name without its folder.
            QCOMPARE(ToQString(e.what()), QStringLiteral("Не удалось открыть файл нет такого.mnr"));
        }
        QCOMPARE(form->windowTitle(), QStringLiteral("Интерпретатор МНР - Сложение"));
        // The failure comes before anything is replaced, so the old program even stays checked.
        QCOMPARE(form->PanelText(2), QStringLiteral(" Программа проверена"));
    }

    void checkShowsTheParseErrorAndItsPlace()
    {
        WriteFile(Sample(QStringLiteral("ошибка.mnr")), "01: Z(1)\r\n02: S(1\r\n");
        Load(QStringLiteral("ошибка.mnr"));
        QCOMPARE(form->PanelText(2), QStringLiteral(" Программа не проверена"));
        QVERIFY(form->Button1->isEnabled());
        form->Button1->click();
        QCOMPARE(form->PanelText(2), QStringLiteral(" При проверке обнаружена ошибка: Пропущена закрывающая скобка"));
        QCOMPARE(form->MNREditorFrame->CurrentLine(), 1);
        // The caret goes behind the seven characters of "02: S(1", where the bracket is missing.
        QCOMPARE(form->MNREditorFrame->CommandEdit->cursorPosition(), 7);
        QVERIFY(!form->Button3->isEnabled());
    }

    void tracingThreeCommands()
    {
        QLineEdit* edit = form->MNREditorFrame->CommandEdit;
        // Keystrokes, with "\n" for Return. A letter in the empty field writes a numbered command
        // and the digit goes between its brackets, so the program is 01: Z(1), 02: S(1), 03: S(1).
        for (const char* line : {"z", "1", "\n", "s", "1", "\n", "s", "1", "\n"}) {
            if (*line == '\n')
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::keyClicks(edit, QString::fromLatin1(line));
        }
        QVERIFY(form->Modified());
        QVERIFY(form->MISave->isEnabled());
        QVERIFY(form->Button1->isEnabled());
        // The check by its shortcut, sent to the window and not to the edit field.
        QTest::keyClick(form.get(), Qt::Key_F9, Qt::ControlModifier);
        QCOMPARE(form->PanelText(2), QStringLiteral(" Программа проверена"));

        // The first step only starts the trace and executes nothing, so the count is one behind
        // the number of key presses.
        const QStringList states = {QStringLiteral(" Выполнено 0 циклов"), QStringLiteral(" Выполнен 1 цикл"),
                                    QStringLiteral(" Выполнено 2 цикла")};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(form.get(), Qt::Key_F7);
            QCOMPARE(form->PanelText(2), states[i]);
            QCOMPARE(form->PanelText(1), QStringLiteral(" Трассировка"));
            QVERIFY(form->MNREditorFrame->ReadOnly());
            // The marked line is the command to be executed next.
            QCOMPARE(form->MNREditorFrame->ProgramListBox->currentRow(), i);
            QVERIFY(form->Button2->isEnabled());
        }
        QCOMPARE(Column(form->RegsStringGrid, 1), (QStringList{" 3", " 1"}));
        form->Button3->click();
        QCOMPARE(form->PanelText(2), QStringLiteral(" Трассировка окончена за 3 цикла"));
        QCOMPARE(form->PanelText(1), QStringLiteral(" Редактирование"));
        QVERIFY(!form->MNREditorFrame->ReadOnly());
        QVERIFY(!form->Button2->isEnabled());
        QCOMPARE(Column(form->RegsStringGrid, 1), (QStringList{" 4", " 2"}));

        // Interrupting a trace.
        form->Button3->click();
        form->Button3->click();
        // Two steps have started a new trace and executed one command, so there is something to
        // interrupt.
        form->Button2->click();
        QCOMPARE(form->PanelText(2), QStringLiteral(" Трассировка прервана"));
        QCOMPARE(form->PanelText(1), QStringLiteral(" Редактирование"));
        QVERIFY(!form->Processor().Running());
    }

    void editingRegistersAndIP()
    {
        Load(QStringLiteral("Сложение.mnr"));
        QTableWidget* grid = form->RegsStringGrid;
        {
            Dialogs::Script script;
            // Two good values and a refused one, in the order in which the cells are edited. The
            // message answer closes the error box that the -1 brings up.
            script.input(QStringLiteral("3")).input(QStringLiteral("4")).input(QStringLiteral("-1"));
            script.message(Dialogs::Button::Ok);
            grid->setCurrentCell(1, 1);
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(script.asked()[0].caption, QStringLiteral("Изменение значения регистра МНР"));
            QCOMPARE(script.asked()[0].text, QStringLiteral("Введите новое значение регистра R 01"));
            QCOMPARE(script.asked()[0].value, QStringLiteral("0"));
            grid->setCurrentCell(2, 1);
            QTest::keyClick(grid, Qt::Key_4);
            // A digit typed on the cell opens the box with that digit in place of the old value,
            // so typing can simply go on.
            QCOMPARE(script.asked()[1].value, QStringLiteral("4"));
            // The name column works as well as the value column.
            grid->setCurrentCell(3, 0);
            QTest::keyClick(grid, Qt::Key_Enter);
            QCOMPARE(script.asked()[3].caption, QStringLiteral("Ошибка ввода"));
            QCOMPARE(script.lastMessage(), QStringLiteral("Значение регистра должно быть целым неотрицательным\r\n"
                                                          "числом (для регистра IP - целым положительным)"));
            QCOMPARE(script.asked()[3].icon, Dialogs::Icon::Error);
            // IP is not editable while no run is in progress: no box appears.
            grid->setCurrentCell(0, 1);
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(script.asked().size(), 4u);
        }
        // R3 is still 0: the refused -1 changed nothing.
        QCOMPARE(Column(grid, 1), (QStringList{" 1", " 3", " 4", " 0"}));

        {
            Dialogs::Script script;
            script.input(QStringLiteral("0")).message(Dialogs::Button::Ok).input(QStringLiteral("4"));
            script.input(QStringLiteral("12345678901"));
            // Starts a trace, as IP can be edited only while the processor is running.
            form->Button3->click();
            grid->setCurrentCell(0, 1);
            QTest::keyClick(grid, Qt::Key_Return);
            // Registers take 0, but IP does not, as lines are numbered from 1.
            QCOMPARE(script.asked()[1].caption, QStringLiteral("Ошибка ввода"));
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(script.asked()[2].text, QStringLiteral("Введите новое значение регистра R IP"));
            QCOMPARE(form->Processor().IP(), 4);
            QCOMPARE(form->MNREditorFrame->ProgramListBox->currentRow(), 3);
            grid->setCurrentCell(3, 1);
            const QPoint cell = grid->visualItemRect(grid->item(3, 1)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
            // No answer is left over, so the double click did open the box for R3.
            QCOMPARE(script.pending(), 0u);
        }
        // 12345678901 does not fit in 32 bits, and it is shown whole, its digits in groups of
        // three.
        QCOMPARE(Column(grid, 1), (QStringList{" 4", " 3", " 4", " 12'345'678'901"}));

        form->Button5->click();
        // Clearing sets the registers to zero but leaves IP, so the trace keeps its place.
        QCOMPARE(Column(grid, 1), (QStringList{" 4", " 0", " 0", " 0"}));
    }

    void runningToTheEnd()
    {
        WriteFile(Sample(QStringLiteral("цикл.mnr")), "01: J(1,2,4)\r\n02: S(1)\r\n03: J(0,0,1)");
        Load(QStringLiteral("цикл.mnr"));
        {
            // Registers 0, 1, 2: R2 = 833333 makes 3 * 833333 + 1 commands.
            Dialogs::Script script;
            script.input(QStringLiteral("833333"));
            // Row 3 is R2 here: this program names R0 too, so the rows are IP, R0, R1, R2.
            form->RegsStringGrid->setCurrentCell(3, 1);
            QTest::keyClick(form->RegsStringGrid, Qt::Key_Return);
        }
        form->Button4->click();
        QCOMPARE(form->PanelText(2), QStringLiteral(" Выполнение окончено за 2'500'000 циклов"));
        QCOMPARE(form->PanelText(1), QStringLiteral(" Редактирование"));
        QCOMPARE(Column(form->RegsStringGrid, 1), (QStringList{" 4", " 0", " 833'333", " 833'333"}));
        QCOMPARE(form->Button4->text(), QStringLiteral("Запустить"));
        QVERIFY(!form->MNREditorFrame->ReadOnly());
        QVERIFY(form->Button3->isEnabled() && form->Button4->isEnabled());

        // Registers keep their values: a second run starts from them.
        form->Button4->click();
        // R1 and R2 are already equal, so the first jump leaves the program at once.
        QCOMPARE(form->PanelText(2), QStringLiteral(" Выполнение окончено за 1 цикл"));
    }

    void aLongMultiplicationEndsAtOnce()
    {
        // The textbook's nested loops, 30000 x 30000: 3'600'150'002 commands in
        // 3601 chunks, each skipping whole rounds.
        WriteFile(Sample(QStringLiteral("умножение.mnr")),
                  "01: J(2,4,9)\r\n02: Z(5)\r\n03: J(1,5,7)\r\n04: S(3)\r\n05: S(5)\r\n06: J(0,0,3)\r\n"
                  "07: S(4)\r\n08: J(0,0,1)\r\n09: T(3,1)");
        Load(QStringLiteral("умножение.mnr"));
        // Rows 2 and 3 hold the factors R1 and R2, because R0 has row 1.
        SetRegister(2, QStringLiteral("30000"));
        SetRegister(3, QStringLiteral("30000"));
        // A clock that stands still keeps screen updates from falling due, so the run does not
        // spend time on them.
        Clock::Freeze(38000.5, 1000);
        form->Button4->click();
        // An outer round takes 4 * 30000 commands in the inner loop and 5 around it, 120005 in
        // all. 30000 rounds make 3'600'150'000, and the last J and the T add 2.
        QCOMPARE(form->PanelText(2), QStringLiteral(" Выполнение окончено за 3'600'150'002 цикла"));
        // R1 gets its value only from the final T(3,1). Until then it holds the first factor,
        // which the inner loop compares with R5.
        QCOMPARE(Column(form->RegsStringGrid, 1),
                 (QStringList{" 10", " 0", " 900'000'000", " 30'000", " 900'000'000", " 30'000", " 30'000"}));
    }

    void pauseContinueAndInterrupt()
    {
        // Jumps to itself for ever, so only the user can stop this run.
        WriteFile(Sample(QStringLiteral("вечно.mnr")), "01: J(1,1,1)");
        Load(QStringLiteral("вечно.mnr"));

        QString captionDuringRun;
        bool clearEnabledDuringRun = true;
        // Set up before the click, which does not return until the run has stopped. The two
        // variables start with the opposite of what is expected, so a lambda that gives up early
        // makes the checks fail.
        QTimer::singleShot(30, this, [&] {
            captionDuringRun = form->MIRun->text();
            clearEnabledDuringRun = form->Button5->isEnabled();
            QCOMPARE(form->PanelText(1), QStringLiteral(" Выполнение"));
            QVERIFY(!form->Button3->isEnabled());
            form->Button4->click(); // "Остановить"
        });
        form->Button4->click();
        QCOMPARE(captionDuringRun, QStringLiteral("Остановить"));
        QVERIFY(!clearEnabledDuringRun);
        QVERIFY(!form->Executing());
        // Paused means that the form no longer executes while the processor still counts as
        // running. This is the state of a trace, so the editor stays locked and the registers can
        // be cleared.
        QVERIFY(form->Processor().Running());
        QCOMPARE(form->PanelText(1), QStringLiteral(" Трассировка"));
        QCOMPARE(form->Button4->text(), QStringLiteral("Запустить"));
        QVERIFY(form->Button5->isEnabled());
        QVERIFY(form->MNREditorFrame->ReadOnly());
        const std::int64_t paused = form->Processor().CycleCount();
        QVERIFY(paused > 0);
        // A run is left only between its chunks of a million commands, so the count is a multiple
        // of that.
        QCOMPARE(paused % 1000000, 0);

        // Tracing goes on from the paused command.
        form->Button3->click();
        QCOMPARE(form->Processor().CycleCount(), paused + 1);
        QVERIFY(form->PanelText(2).startsWith(QStringLiteral(" Выполнен")));

        // Continue, then interrupt.
        QTimer::singleShot(30, this, [&] { form->Button2->click(); });
        form->Button4->click();
        // The count went on from the pause and did not start at zero, and it can still be read
        // after the interruption.
        QVERIFY(form->Processor().CycleCount() > paused + 1);
        QCOMPARE(form->PanelText(2), QStringLiteral(" Выполнение прервано"));
        QCOMPARE(form->PanelText(1), QStringLiteral(" Редактирование"));
        QVERIFY(!form->Processor().Running());
        QVERIFY(!form->MNREditorFrame->ReadOnly());
        QCOMPARE(form->Button4->text(), QStringLiteral("Запустить"));
        QVERIFY(!form->Button2->isEnabled());
    }

    void closingDuringARunAsksFirst()
    {
        WriteFile(Sample(QStringLiteral("вечно.mnr")), "01: J(1,1,1)");
        Load(QStringLiteral("вечно.mnr"));
        Dialogs::Script script;
        script.message(Dialogs::Button::Cancel).message(Dialogs::Button::Ok);
        // "Cancel" must leave the window open and the run going, as the second close has to ask
        // the same question again.
        QTimer::singleShot(30, this, [&] {
            form->close();
            QVERIFY(form->isVisible());
            form->close();
        });
        form->Button4->click();
        QCOMPARE(script.asked().size(), 2u);
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Закрытие окна"));
        QCOMPARE(
            script.lastMessage(),
            QStringLiteral("Программа выполняется. Закрытие окна прервет\r\nее выполнение с потерей всех результатов"));
        // The window is only hidden by closing; the object stays with the test, which reads its
        // state here.
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Processor().Running());
        QVERIFY(!form->Executing());
    }

    void machineErrorsPauseTheRun()
    {
        // R1 overflows when command 2 runs the second time, after three commands.
        WriteFile(Sample(QStringLiteral("переполнение.mnr")), "01: J(1,1,2)\r\n02: S(1)\r\n03: J(1,1,2)");
        Load(QStringLiteral("переполнение.mnr"));
        // One below the largest 64-bit signed value: the first S(1) reaches the limit, the second
        // would pass it.
        SetRegister(1, QStringLiteral("9223372036854775806"));
        // The handler is called directly, so that the exception reaches the test without passing
        // through a Qt signal.
        QVERIFY_THROWS_EXCEPTION(EMNRException, form->Button4Click());
        QVERIFY(!form->Executing());
        // An error pauses the machine and does not end the program, so the user can look at it and
        // then interrupt or clear.
        QVERIFY(form->Processor().Running());
        QCOMPARE(form->Button4->text(), QStringLiteral("Запустить"));
        QCOMPARE(form->PanelText(1), QStringLiteral(" Трассировка"));
        QVERIFY(form->Button2->isEnabled() && form->Button5->isEnabled());
        // The display shows the machine where it stopped: the failing command, its count, its registers.
        QCOMPARE(form->PanelText(2), QStringLiteral(" Выполнено 3 цикла"));
        QCOMPARE(form->MNREditorFrame->ProgramListBox->currentRow(), 1);
        QCOMPARE(Column(form->RegsStringGrid, 1).at(0), QStringLiteral(" 2"));
        // The failing S(1) left the register at its largest value, without wrapping round.
        QCOMPARE(Column(form->RegsStringGrid, 1).at(1), QStringLiteral(" 9'223'372'036'854'775'807"));
        form->Button2->click();
        QCOMPARE(form->PanelText(2), QStringLiteral(" Трассировка прервана"));

        // The same when tracing meets the error.
        form->Button1->click();
        // The run left R1 at the limit, so it is set back for the trace to fail at the same
        // command.
        SetRegister(1, QStringLiteral("9223372036854775806"));
        // One call to start and three to execute commands 1, 2 and 3. The fifth call below meets
        // the overflow.
        for (int i = 0; i < 4; ++i)
            form->Button3Click();
        QCOMPARE(form->PanelText(2), QStringLiteral(" Выполнено 3 цикла"));
        QVERIFY_THROWS_EXCEPTION(EMNRException, form->Button3Click());
        // The failed step is not counted, and the trace stays on the same command.
        QCOMPARE(form->PanelText(2), QStringLiteral(" Выполнено 3 цикла"));
        QCOMPARE(form->MNREditorFrame->ProgramListBox->currentRow(), 1);
        QCOMPARE(form->PanelText(1), QStringLiteral(" Трассировка"));
    }

    void aRunComputesAScreenFrameBetweenDisplays()
    {
        // With the clock standing still no frame is ever due: the three chunks of
        // 2'500'000 commands run back to back, and the window handles its events
        // once, after the last.
        WriteFile(Sample(QStringLiteral("цикл.mnr")), "01: J(1,2,4)\r\n02: S(1)\r\n03: J(0,0,1)");
        Load(QStringLiteral("цикл.mnr"));
        SetRegister(3, QStringLiteral("833333"));
        Clock::Freeze(38000.5, 1000);
        // Stays -1 if the timer never fires, which no cycle count can equal.
        std::int64_t seen = -1;
        QString shown;
        // Due at once, so it fires when the run first handles events. The count it sees tells how
        // far the run got before that.
        QTimer::singleShot(0, this, [&] {
            seen = form->Processor().CycleCount();
            shown = form->PanelText(2);
        });
        form->Button4->click();
        QCOMPARE(seen, std::int64_t(2500000));
        // The final state is written before events are handled, so the user never sees a finished
        // run with an old count.
        QCOMPARE(shown, QStringLiteral(" Выполнение окончено за 2'500'000 циклов"));
    }

    void aLongLineSurvivesLoadingAndSaving()
    {
        // 4,000 commands with LF line ends are one line of some 43,000 characters.
        QByteArray line;
        for (int i = 1; i <= 4000; ++i)
            line += QStringLiteral("%1: S(%2)\n").arg(i, 2, 10, QLatin1Char('0')).arg(i % 7).toLatin1();
        WriteFile(Sample(QStringLiteral("длинная.mnr")), line);
        Load(QStringLiteral("длинная.mnr"));
        // A long line must not be cut or normalised on loading, as either would make the file
        // count as changed.
        QVERIFY(!form->Modified());
        QVERIFY(!form->MISave->isEnabled());
        // A bare LF does not separate lines in a loaded file.
        QCOMPARE(form->MNREditorFrame->Lines().size(), std::size_t(1));

        QLineEdit* edit = form->MNREditorFrame->CommandEdit;
        QTest::keyClick(edit, Qt::Key_PageDown);
        QTest::keyClicks(edit, QStringLiteral("z1"));
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        // The old bytes are unchanged, the final LF included, and CRLF joins the new line to them.
        QCOMPARE(ReadFile(Sample(QStringLiteral("длинная.mnr"))), line + "\r\n02: Z(1)");
    }

    void theRegisterGridShowsTheFaceColourBelowItsRows()
    {
        QTableWidget* grid = form->RegsStringGrid;
        QCOMPARE(grid->rowCount(), 1);
        // The grid has just the IP row here, so a point near the bottom lies below all rows. The
        // second point is inside the first row's name cell.
        const QImage image = grid->viewport()->grab().toImage();
        const QColor face = form->palette().color(QPalette::Button);
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 4), face);
        QCOMPARE(image.pixelColor(4, 4), face);
    }

    void aValueTooLongForItsCellIsInItsHint()
    {
        // Installed before the first help event is sent, because the hint window is what the
        // checks look at.
        InstallHints(*qApp);
        Load(QStringLiteral("Сложение.mnr"));
        SetRegister(1, QStringLiteral("9223372036854775807"));
        QTableWidget* grid = form->RegsStringGrid;
        // Sends the event that a resting mouse would cause, without its delay. sendEvent()
        // delivers it before it returns, so the event may live on the stack.
        const auto hint = [grid](int row) {
            const QPoint cell = grid->visualItemRect(grid->item(row, 1)).center();
            QHelpEvent help(QEvent::ToolTip, cell, grid->viewport()->mapToGlobal(cell));
            QCoreApplication::sendEvent(grid->viewport(), &help);
        };
        hint(1);
        QVERIFY(HintWindow()->isVisible());
        QCOMPARE(HintWindow()->HintText(), QStringLiteral("9'223'372'036'854'775'807"));

        // A value that fits leaves the grid's own hint.
        hint(2);
        // Row 2 holds 0, which fits.
        QCOMPARE(HintWindow()->HintText(), grid->toolTip());
    }

    void statusTextsAreShownWholeOrHinted()
    {
        auto* panel = form->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
        QVERIFY(panel);
        // The state panel takes what the clock and the mode leave of the bar.
        QCOMPARE(panel->geometry().right(), form->StatusBar->width() - 1);

        // A text that fits leaves the status bar's own hint in place.
        Load(QStringLiteral("Сложение.mnr"));
        QCOMPARE(form->PanelText(2), QStringLiteral(" Программа проверена"));
        QVERIFY(ShowsWhole(panel));
        QCOMPARE(panel->toolTip(), QString());
        QCOMPARE(form->StatusBar->toolTip(), QStringLiteral("Текущие дата, время и состояние программы"));

        // One that does not fit is in the panel's hint.
        WriteFile(Sample(QStringLiteral("лишнее.mnr")), "01: Z(1) Z");
        Load(QStringLiteral("лишнее.mnr"));
        form->Button1->click();
        const QString text = QStringLiteral("При проверке обнаружена ошибка: Лишние символы в конце строки");
        QCOMPARE(form->PanelText(2), QLatin1Char(' ') + text);
        QVERIFY(!ShowsWhole(panel));
        // The panel's text starts with a blank as a margin, and the hint leaves it out.
        QCOMPARE(panel->toolTip(), text);
    }

    void savingWritesTheProgramText()
    {
        Load(QStringLiteral("Сложение.mnr"));
        QLineEdit* edit = form->MNREditorFrame->CommandEdit;
        // Goes to the empty slot behind the five lines. The keys then make "06: Z(2)".
        QTest::keyClick(edit, Qt::Key_PageDown);
        QTest::keyClicks(edit, QStringLiteral("z"));
        QTest::keyClicks(edit, QStringLiteral("2"));
        QVERIFY(form->Modified());
        // Any edit takes back the check, and the program cannot run until it is checked again.
        QCOMPARE(form->PanelText(2), QStringLiteral(" Программа не проверена"));
        QVERIFY(!form->Button4->isEnabled());
        // No script is active: the program has a file already, so saving must not ask for one.
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!form->Modified());
        QVERIFY(!form->MISave->isEnabled());
        // Lines are joined by CRLF, with none after the last.
        const QByteArray expected = "01: Z(3)\r\n02: J(3,2,6)\r\n03: S(1)\r\n04: S(3)\r\n05: J(1,1,2)\r\n06: Z(2)";
        QCOMPARE(ReadFile(Sample(QStringLiteral("Сложение.mnr"))), expected);

        // Save as: the dialog opens beside the current file and the caption follows.
        const QString copy = dir->filePath(QStringLiteral("копия.mnr"));
        {
            Dialogs::Script script;
            script.saveFile(copy);
            form->MISaveAsClick();
            QCOMPARE(script.asked()[0].caption, QStringLiteral("Сохранение файла"));
            QCOMPARE(script.asked()[0].value, dir->filePath(kSamples));
        }
        QCOMPARE(ReadFile(copy), expected);
        QCOMPARE(form->windowTitle(), QStringLiteral("Интерпретатор МНР - копия"));

        // A new program is saved through the dialog, in the samples folder.
        form->MINewClick();
        form->MNREditorFrame->CTButton->click();
        QTest::keyClicks(edit, QStringLiteral("1"));
        // T is written with its comma in place. Right steps over it, so that the 2 becomes the
        // second parameter.
        QTest::keyClick(edit, Qt::Key_Right);
        QTest::keyClicks(edit, QStringLiteral("2"));
        {
            Dialogs::Script script;
            script.saveFile(Sample(QStringLiteral("новая.mnr")));
            // Plain saving turns into saving under a name, as MINewClick() has dropped the old
            // file.
            form->MISaveClick();
            QCOMPARE(script.asked()[0].value, dir->filePath(kSamples));
        }
        QCOMPARE(ReadFile(Sample(QStringLiteral("новая.mnr"))), QByteArray("01: T(1,2)"));
    }

    void closeQuestionsProtectChanges()
    {
        // Makes an unsaved program "01: S(7)", which must survive the first two attempts to close.
        form->MNREditorFrame->CSButton->click();
        QTest::keyClicks(form->MNREditorFrame->CommandEdit, QStringLiteral("7"));
        {
            Dialogs::Script script;
            script.message(Dialogs::Button::Cancel);
            form->close();
            QVERIFY(form->isVisible());
            QCOMPARE(script.asked()[0].caption, QStringLiteral("Закрытие окна"));
            QCOMPARE(script.lastMessage(), QStringLiteral("Программа была изменена. Сохранить ее?"));
            QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::YesNoCancel);
        }
        {
            // "Yes" and then cancelling the file dialog keeps the window and the program.
            Dialogs::Script script;
            // An empty file name is how the script cancels the file dialog.
            script.message(Dialogs::Button::Yes).saveFile(QString());
            form->close();
            QVERIFY(form->isVisible());
        }
        {
            Dialogs::Script script;
            script.message(Dialogs::Button::Yes).saveFile(Sample(QStringLiteral("s7.mnr")));
            form->close();
            QVERIFY(!form->isVisible());
        }
        // The window closed only after the file had been written.
        QCOMPARE(ReadFile(Sample(QStringLiteral("s7.mnr"))), QByteArray("01: S(7)"));
    }

    void loadingAsksAboutAModifiedProgram()
    {
        form->MNREditorFrame->CZButton->click();
        Dialogs::Script script;
        // "No" gives up the change, and only then does the file dialog open. The order of the two
        // is checked below.
        script.message(Dialogs::Button::No).openFile(Sample(QStringLiteral("Умножение.mnr")));
        form->MILoadClick();
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Загрузка файла"));
        QCOMPARE(script.asked()[1].kind, Dialogs::Kind::OpenFile);
        QCOMPARE(script.asked()[1].text, QStringLiteral("Программы МНР (*.mnr);;Все файлы (*)"));
        QCOMPARE(form->MNREditorFrame->Lines().size(), 11u);
        // Loading checks the new program at once, whatever state the discarded one was in.
        QVERIFY(form->Verified());
    }

    void printingToPdf()
    {
        Load(QStringLiteral("Умножение.mnr"));
        const QString pdf = dir->filePath(QStringLiteral("program.pdf"));
        Dialogs::Script script;
        // Sends the output to a file in place of a printer.
        script.print(pdf);
        form->MIPrintClick();
        const QByteArray bytes = ReadFile(pdf);
        // Tells that a PDF with a title was made. What its pages show is not checked.
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.contains("/Title"));
    }

    void cycleTextEndings()
    {
        // The last digit picks the ending, except that 11 to 14 take the form of 5. The same holds
        // for the last two digits of longer numbers: 111 goes like 11, 1234 like 34 and so like 4.
        const QList<QPair<qint64, QString>> cases = {
            {0, QStringLiteral("0 циклов")},
            {1, QStringLiteral("1 цикл")},
            {2, QStringLiteral("2 цикла")},
            {4, QStringLiteral("4 цикла")},
            {5, QStringLiteral("5 циклов")},
            {11, QStringLiteral("11 циклов")},
            {12, QStringLiteral("12 циклов")},
            {14, QStringLiteral("14 циклов")},
            {21, QStringLiteral("21 цикл")},
            {22, QStringLiteral("22 цикла")},
            {111, QStringLiteral("111 циклов")},
            {1234, QStringLiteral("1'234 цикла")},
            {2500000, QStringLiteral("2'500'000 циклов")},
        };
        for (const auto& [n, text] : cases)
            QCOMPARE(CycleText(n), text);
    }

    void registeredAsTheInterpreter()
    {
        // The registries are shared by the process. Emptying them first makes the interpreter's
        // place at the front depend on RegisterModules() alone, and emptying them again leaves
        // nothing behind.
        ReleaseRegistries();
        RegisterModules();
        QVERIFY(!SolverInfos().empty());
        QCOMPARE(ToQString(SolverInfos()[0].Caption), QStringLiteral("Интерпретатор МНР"));
        QCOMPARE(QString::fromStdString(SolverInfos()[0].Key), QStringLiteral("mnr"));
        // The factory makes a new window without a parent, so the caller has to own it.
        std::unique_ptr<QWidget> window(SolverInfos()[0].FormClass());
        QVERIFY(qobject_cast<TMNRSolverForm*>(window.get()));
        ReleaseRegistries();
    }

private:
    // The full path of a file in the samples folder, whether it exists or not.
    QString Sample(const QString& name) const { return dir->filePath(kSamples + QLatin1Char('/') + name); }

    // Sets a value the way a user does, through the input box. The row is that of the grid and not
    // the register's number: R1 is row 1 if the program does not name R0, and row 2 if it does.
    void SetRegister(int row, const QString& value)
    {
        Dialogs::Script script;
        script.input(value);
        form->RegsStringGrid->setCurrentCell(row, 1);
        QTest::keyClick(form->RegsStringGrid, Qt::Key_Return);
    }

    // Loads a sample through the file dialog and checks that the dialog opens in the samples
    // folder. Call it with an unmodified program: otherwise the question about saving comes first,
    // and this script has no answer for it.
    void Load(const QString& name)
    {
        Dialogs::Script script;
        script.openFile(Sample(name));
        form->MILoadClick();
        QCOMPARE(script.asked()[0].value, dir->filePath(kSamples));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Загрузка файла"));
    }

    // Declared before the form, so that the form is also destroyed first when the members go by
    // themselves.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TMNRSolverForm> form;
};

QTEST_MAIN(TestMNRSolverForm)
#include "qtest_fMNRSolver.moc"
