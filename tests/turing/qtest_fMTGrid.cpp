/*
 * Drives a TMTOperatorsFrame through simulated keys, clicks and direct calls, then checks the
 * texts, colours, selection and change counters that result. A Fixture owns a shown frame and
 * counts its callbacks, so a test loads a program as text, acts on the grid and reads the cells
 * back. Modal windows would block the test, so their answers are arranged beforehand:
 * OnCommandForm starts a timer that fills in the command dialog, and Dialogs::Script queues
 * replies for message and input boxes. Coordinates are given as column, then row; row 0 holds the
 * states, column 0 the symbols, and row 1 belongs to the blank "a".
 */
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "tests/support/qtKeys.h"
#include "turing/fMTGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Declared at global scope on purpose: inside the unnamed namespace below, this line would declare
// a different function, local to this source.
void NerrikInitResources();

using namespace nerrik;
using nerrik::testing::Type;

namespace {

// The expected colours are written out as numbers, so changing a colour in the frame means
// changing it here too. kValid is also expected for an empty cell inside the table; kInvalid is
// expected where a command names a symbol or state the table lacks.
const QColor kValid(255, 248, 244);
const QColor kInvalid(255, 200, 255);
const QColor kSymbolHeader(204, 255, 204);
const QColor kStateHeader(200, 224, 255);

// The starting values the command dialog showed.
struct Proposed {
    QString nextState;
    QString writeSymbol;
    // Holds the text shown by the combo box, such as "R", while Enter chooses the move by its
    // index.
    QString move;
};

// Answers the next command dialog from a timer: records what it proposes, then
// lets `act` fill it in and close it.
void OnCommandForm(Proposed& proposed, std::function<void(TMTCommandForm*)> act)
{
    // Must be started before the action that opens the dialog, because that action does not return
    // until the dialog closes. The timer fires inside the dialog's own event loop. `proposed` is
    // held by reference and has to outlive the dialog; `act` is copied.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &proposed, act] {
        // The cast gives null while no modal window is active or another kind of window is on top,
        // so the timer simply tries again 5 ms later.
        auto* form = qobject_cast<TMTCommandForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        // Stopped before `act` runs, since a click there can open a message box whose event loop
        // would fire the timer again. Deletion is deferred because this code is still running
        // inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        proposed = {form->Edit1->text(), form->Edit2->text(), form->ComboBox1->currentText()};
        act(form);
    });
    timer->start();
}

// Fills the dialog with a command and confirms it.
std::function<void(TMTCommandForm*)> Enter(const QString& next, const QString& symbol, int move)
{
    // Captures by value: the strings passed in are often temporaries, and the returned function
    // runs later, from the timer. Index 0 is expected to give the move L and index 1 the move R.
    return [=](TMTCommandForm* form) {
        form->Edit1->setText(next);
        form->Edit2->setText(symbol);
        form->ComboBox1->setCurrentIndex(move);
        form->Button1->click();
    };
}

// Owns one visible frame and counts its notifications. `grid` is read from `frame`, so `frame`
// must stay declared first. The callbacks capture `this`, so a Fixture has to stay where it was
// built; a moved one would leave them pointing at the old counters.
struct Fixture {
    std::unique_ptr<TMTOperatorsFrame> frame = std::make_unique<TMTOperatorsFrame>();
    QTableWidget* grid = frame->StringGrid;
    int alphabetChanges = 0;
    int programChanges = 0;

    Fixture()
    {
        frame->Init();
        // Hooked up after Init, so the counters start at 0 for whatever the test does next.
        frame->OnAlphabetChange = [this](TMTOperatorsFrame*) { ++alphabetChanges; };
        frame->OnProgramChange = [this](TMTOperatorsFrame*) { ++programChanges; };
        frame->show();
        grid->setFocus();
    }

    // Takes the column first, like CellText and CellColor, while Qt's setCurrentCell and index
    // take the row first. Swapping them compiles without complaint.
    void Select(int column, int row) { grid->setCurrentCell(row, column); }

    /// Double-clicks a cell of the grid.
    void DoubleClick(int column, int row)
    {
        // The first click of a double click presses the cell.
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // QVERIFY returns only from this helper: a failed load marks the test as failed, but the
    // calling test carries on with its next line.
    void Load(const char* text) { QVERIFY(frame->Table.FillTableFromText(text)); }

    QString Text(int column, int row) const { return frame->CellText(column, row); }
    QPoint Selected() const { return {grid->currentColumn(), grid->currentRow()}; }
};

} // namespace

// Qt Test runs the private slots as tests, with initTestCase once before them and a slot ending in
// _data supplying rows to its namesake. Frames are built anew per test, but the clipboard is
// shared by the whole process, so tests that depend on its text set it first.
class TestMTOperatorsFrame final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { NerrikInitResources(); }

    void freshFrame()
    {
        Fixture f;
        QCOMPARE(f.grid->columnCount(), 12);
        QCOMPARE(f.grid->rowCount(), 15);
        // Cells of 41, 40 and 17 pixels, each with its grid line.
        QCOMPARE(f.grid->columnWidth(0), 42);
        QCOMPARE(f.grid->columnWidth(1), 41);
        QCOMPARE(f.grid->rowHeight(1), 18);
        QCOMPARE(f.Text(0, 0), QStringLiteral("A\\Q"));
        QCOMPARE(f.Text(0, 1), QStringLiteral("a"));
        QCOMPARE(f.Text(1, 0), QStringLiteral("Q1"));
        // Column 2 is the free column after the only state, Q1. Its header is an empty string,
        // while an empty cell inside the table reads as a single space.
        QCOMPARE(f.Text(2, 0), QString());
        QCOMPARE(f.Selected(), QPoint(1, 1));
        QCOMPARE(f.frame->CellColor(0, 3), kSymbolHeader);
        QCOMPARE(f.frame->CellColor(3, 0), kStateHeader);
        QCOMPARE(f.frame->CellColor(1, 1), kValid);
        QCOMPARE(f.frame->CellColor(2, 1), f.grid->palette().color(QPalette::Base));
        QVERIFY(f.frame->CellBold(1, 1));
        QVERIFY(!f.frame->CellBold(0, 1));
    }

    void gridShowsTextsAndValidity()
    {
        Fixture f;
        // The lines start with the symbols a and 1 and the states 1 and 2, which fill rows 1 and 2
        // and columns 1 and 2. X and state 3 occur only to the right of an arrow, so the cell at
        // column 1, row 2 is expected to be pink.
        f.Load("aQ1->1R2\r\n1Q2->1L0\r\n1Q1->XR3\r\n");
        QCOMPARE(f.Text(0, 2), QStringLiteral("1"));
        QCOMPARE(f.Text(2, 0), QStringLiteral("Q2"));
        QCOMPARE(f.Text(1, 1), QStringLiteral("1R2"));
        QCOMPARE(f.Text(2, 2), QStringLiteral("1L0"));
        QCOMPARE(f.Text(1, 2), QStringLiteral("XR3"));
        QCOMPARE(f.Text(2, 1), QStringLiteral(" "));
        QCOMPARE(f.frame->CellColor(1, 1), kValid);
        QCOMPARE(f.frame->CellColor(1, 2), kInvalid);
        QCOMPARE(f.frame->CellColor(2, 1), kValid);

        // The picture on the screen uses those colours; the selected cell is highlighted.
        f.Select(2, 1);
        const QImage image = f.grid->viewport()->grab().toImage();
        const auto at = [&](int column, int row) {
            // Samples two pixels right of and one below the cell's top left corner, to read the
            // background rather than the text.
            return image.pixelColor(f.grid->visualRect(f.grid->model()->index(row, column)).topLeft() + QPoint(2, 1));
        };
        QCOMPARE(at(1, 2), kInvalid);
        QCOMPARE(at(1, 1), kValid);
        QCOMPARE(at(0, 2), kSymbolHeader);
        QCOMPARE(at(2, 1), f.grid->palette().color(QPalette::Active, QPalette::Highlight));
    }

    void typingOnTheEmptyRowAddsASymbol()
    {
        Fixture f;
        f.Load("aQ1->aR1\r\nBQ1->BE0\r\n");
        // The symbols a and B take rows 1 and 2, so row 3 is the empty row where a typed character
        // becomes a new symbol.
        f.Select(0, 3);
        Type(f.grid, QStringLiteral("x"));
        QCOMPARE(f.Text(0, 2), QStringLiteral("B"));
        QCOMPARE(f.Text(0, 3), QStringLiteral("X"));
        QCOMPARE(f.Selected(), QPoint(0, 3));
        QCOMPARE(f.alphabetChanges, 1);
        // Adding a symbol alters the alphabet but no command, so only the first counter moves.
        // Renaming B below carries its command along and does count as a program change.
        QCOMPARE(f.programChanges, 0);

        // Typing on a symbol renames it and it sorts into place; its cells move with it.
        f.Select(0, 2);
        Type(f.grid, QStringLiteral("я"));
        QCOMPARE(f.Text(0, 2), QStringLiteral("X"));
        QCOMPARE(f.Text(0, 3), QStringLiteral("Я"));
        QCOMPARE(f.Text(1, 3), QStringLiteral("BE0"));
        QCOMPARE(f.programChanges, 1);
        // Table indices start at 0 and skip the header, so index 2 is row 3, the symbol Я.
        // Lower-case x counts as X, which is already present, so the rename must throw.
        QVERIFY_THROWS_EXCEPTION(ENerrikError, f.frame->Table.SetSymbol(2, 'x'));

        // A symbol typed twice is refused with the table's message; the grid goes on.
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok);
        f.Select(0, 4);
        Type(f.grid, QStringLiteral("x"));
        QCOMPARE(script.lastMessage(), QStringLiteral("Символ X уже существует в алфавите"));
        QCOMPARE(f.Text(0, 4), QString());
        Type(f.grid, QStringLiteral("z"));
        // Z sorts between X and Я: it lands in row 3 although it was typed in row 4.
        QCOMPARE(f.Text(0, 3), QStringLiteral("Z"));
    }

    void commandDialogProposesTheLastCommand()
    {
        Fixture f;
        Proposed proposed;
        OnCommandForm(proposed, Enter(QStringLiteral("2"), QStringLiteral("1"), 1));
        f.DoubleClick(1, 1);
        // With no earlier command to repeat, the empty cell proposes next state 0, the blank and
        // the move E.
        QCOMPARE(proposed.nextState, QStringLiteral("0"));
        QCOMPARE(proposed.writeSymbol, QStringLiteral("a"));
        QCOMPARE(proposed.move, QStringLiteral("E"));
        QCOMPARE(f.Text(1, 1), QStringLiteral("1R2"));
        // The write symbol and the next state got their row and column.
        QCOMPARE(f.Text(0, 2), QStringLiteral("1"));
        QCOMPARE(f.Text(2, 0), QStringLiteral("Q2"));
        QCOMPARE(f.frame->CellColor(1, 1), kValid);
        QCOMPARE(f.programChanges, 1);

        OnCommandForm(proposed, Enter(QStringLiteral("4"), QStringLiteral("a"), 0));
        // This cell is empty, so the dialog is expected to propose the command just entered: 2, 1
        // and R.
        f.Select(2, 2);
        QTest::keyClick(f.grid, Qt::Key_Return);
        QCOMPARE(proposed.nextState, QStringLiteral("2"));
        QCOMPARE(proposed.writeSymbol, QStringLiteral("1"));
        QCOMPARE(proposed.move, QStringLiteral("R"));
        QCOMPARE(f.Text(2, 2), QStringLiteral("aL4"));
        // Columns follow the sorted list of states, not their numbers: with states 1, 2 and 4, Q4
        // stands in column 3.
        QCOMPARE(f.Text(3, 0), QStringLiteral("Q4"));
        QCOMPARE(f.frame->CellColor(2, 2), kValid);

        // A filled cell proposes its own command; cancelling changes nothing.
        OnCommandForm(proposed, [](TMTCommandForm* form) { form->Button2->click(); });
        f.DoubleClick(1, 1);
        // The last command entered was 4, a, L, so these values can only come from the cell
        // itself. The counter stays at 2, one for each confirmed command.
        QCOMPARE(proposed.nextState, QStringLiteral("2"));
        QCOMPARE(proposed.writeSymbol, QStringLiteral("1"));
        QCOMPARE(proposed.move, QStringLiteral("R"));
        QCOMPARE(f.programChanges, 2);
    }

    void commandDialogChecksItsFields_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QStringList>("messages");
        const QString badState = QStringLiteral("Номер состояния должен быть целым неотрицательным числом");
        const QString badSymbol = QStringLiteral("Недопустимый символ алфавита");
        QTest::newRow("empty state") << QString() << QStringLiteral("1") << QStringList{badState};
        QTest::newRow("negative state") << QStringLiteral("-1") << QStringLiteral("1") << QStringList{badState};
        QTest::newRow("not a number") << QStringLiteral("1x") << QStringLiteral("1") << QStringList{badState};
        QTest::newRow("empty symbol") << QStringLiteral("1") << QString() << QStringList{badSymbol};
        QTest::newRow("symbol outside the alphabet's codes")
            << QStringLiteral("1") << QStringLiteral("№") << QStringList{badSymbol};
        // Both fields are checked even when the first is wrong, and the state's message comes
        // before the symbol's.
        QTest::newRow("both") << QString() << QString() << QStringList{badState, badSymbol};
    }

    void commandDialogChecksItsFields()
    {
        QFETCH(QString, next);
        QFETCH(QString, symbol);
        QFETCH(QStringList, messages);
        Fixture f;
        Dialogs::Script script;
        // Queues one Ok for each expected message before the dialog opens; the comparison of sizes
        // below then catches a message too many or too few.
        for (qsizetype i = 0; i < messages.size(); ++i)
            script.message(Dialogs::Button::Ok);
        bool stayedOpen = false;
        Proposed proposed;
        OnCommandForm(proposed, [&](TMTCommandForm* form) {
            form->Edit1->setText(next);
            form->Edit2->setText(symbol);
            form->Button1->click();
            // Read between the two clicks: a refused command must leave the form open, and the
            // cancelling click that follows closes it so that DoubleClick can return.
            stayedOpen = form->isVisible();
            form->Button2->click();
        });
        f.DoubleClick(1, 1);
        QVERIFY(stayedOpen);
        QCOMPARE(script.asked().size(), std::size_t(messages.size()));
        for (qsizetype i = 0; i < messages.size(); ++i) {
            QCOMPARE(script.asked()[std::size_t(i)].caption, QStringLiteral("Ошибка ввода"));
            QCOMPARE(script.asked()[std::size_t(i)].text, messages[i]);
            QCOMPARE(script.asked()[std::size_t(i)].icon, Dialogs::Icon::Error);
        }
        QCOMPARE(f.Text(1, 1), QStringLiteral(" "));
    }

    void commandDialogTypingRules()
    {
        Fixture f;
        Proposed proposed;
        OnCommandForm(proposed, [](TMTCommandForm* form) {
            // A space typed in the symbol field stands for the blank and shows as "a". The letter
            // typed next replaces it instead of joining it, and turns to upper case.
            QTest::keyClick(form->Edit2, Qt::Key_Space);
            QCOMPARE(form->Edit2->text(), QStringLiteral("a"));
            Type(form->Edit2, QStringLiteral("ж"));
            QCOMPARE(form->Edit2->text(), QStringLiteral("Ж"));
            form->Button1->click();
        });
        f.DoubleClick(1, 1);
        // Only the symbol was changed, so the proposed move E and next state 0 complete the
        // command as ЖE0.
        QCOMPARE(f.Text(1, 1), QStringLiteral("ЖE0"));
        QCOMPARE(f.Text(0, 2), QStringLiteral("Ж"));
    }

    void stateHeaderInputBox()
    {
        Fixture f;
        Dialogs::Script script;
        // The replies are used in order: 57 for the new state, 0 for the renaming, then Ok for the
        // message that refuses 0. State 0 is accepted as a command's next state, as in ЖE0, but
        // not as the number of a column.
        script.input(QStringLiteral("57")).input(QStringLiteral("0")).message(Dialogs::Button::Ok);
        f.Select(2, 0);
        Type(f.grid, QStringLiteral("5"));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Добавление нового состояния машины"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Введите номер нового состояния машины"));
        // The key that opened the box is its starting value; the script then answers with 57 in
        // its place.
        QCOMPARE(script.asked()[0].value, QStringLiteral("5"));
        QCOMPARE(f.Text(2, 0), QStringLiteral("Q57"));

        QTest::keyClick(f.grid, Qt::Key_Return);
        QCOMPARE(script.asked()[1].caption, QStringLiteral("Изменение номера состояния машины"));
        QCOMPARE(script.asked()[1].text, QStringLiteral("Введите новый номер состояния машины"));
        QCOMPARE(script.asked()[1].value, QStringLiteral("57"));
        QCOMPARE(script.lastMessage(),
                 QStringLiteral("Значение номера состояния должно быть целым положительным числом"));
        QCOMPARE(f.Text(2, 0), QStringLiteral("Q57"));
    }

    void symbolHeaderInputBox()
    {
        Fixture f;
        f.Load("1Q1->1R1\r\n");
        Dialogs::Script script;
        // Three replies: z adds a symbol, the empty string asks to delete one, and Ok confirms
        // that deletion.
        script.input(QStringLiteral("z")).input(QString()).message(Dialogs::Button::Ok);
        f.DoubleClick(0, 3);
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Добавление символа в алфавит"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Введите новый символ алфавита"));
        QCOMPARE(f.Text(0, 3), QStringLiteral("Z"));

        // An empty entry deletes the symbol after the confirmation.
        f.Select(0, 2);
        QTest::keyClick(f.grid, Qt::Key_Return);
        QCOMPARE(script.asked()[1].caption, QStringLiteral("Изменение символа алфавита"));
        QCOMPARE(script.asked()[1].value, QStringLiteral("1"));
        QCOMPARE(script.asked()[2].caption, QStringLiteral("Удаление символа алфавита"));
        QCOMPARE(script.asked()[2].icon, Dialogs::Icon::Warning);
        // With 1 gone, Z moves up from row 3 to row 2. The only command stood in the row of 1, so
        // the program is now empty.
        QCOMPARE(f.Text(0, 2), QStringLiteral("Z"));
        QCOMPARE(f.frame->Table.HasProgram(), false);
    }

    void deletingAStateTurnsCellsNamingItPink()
    {
        Fixture f;
        f.Load("aQ1->1R2\r\n1Q2->1L1\r\n");
        QCOMPARE(f.frame->CellColor(2, 2), kValid);
        Dialogs::Script script;
        // Cancel must leave the state, its commands and the counter untouched; Ok to the same
        // question then deletes it.
        script.message(Dialogs::Button::Cancel).message(Dialogs::Button::Ok);
        f.Select(1, 0);
        QTest::keyClick(f.grid, Qt::Key_Delete);
        QCOMPARE(script.lastMessage(),
                 QStringLiteral("При удалении состояния машины будут также удалены\r\nвсе соответствующие команды "
                                "программы"));
        QCOMPARE(f.Text(1, 0), QStringLiteral("Q1"));
        QCOMPARE(f.programChanges, 0);

        QTest::keyClick(f.grid, Qt::Key_Delete);
        QCOMPARE(script.asked().back().caption, QStringLiteral("Удаление состояния машины"));
        // Q2 shifts from column 2 to column 1 and brings 1L1 along. That command still names state
        // 1, which no longer exists, so the text stays and the cell turns pink.
        QCOMPARE(f.Text(1, 0), QStringLiteral("Q2"));
        QCOMPARE(f.Text(1, 2), QStringLiteral("1L1"));
        QCOMPARE(f.frame->CellColor(1, 2), kInvalid);
        QCOMPARE(f.programChanges, 1);
    }

    void deleteKeyClearsACell()
    {
        Fixture f;
        f.Load("aQ1->1R1\r\n");
        f.Select(1, 1);
        QTest::keyClick(f.grid, Qt::Key_Delete);
        // Trimmed because a cleared cell inside the table may read as a single space.
        QCOMPARE(f.Text(1, 1).trimmed(), QString());
        QVERIFY(!f.frame->Table.HasProgram());
        QCOMPARE(f.programChanges, 1);
        // The blank's row and the corner cannot be edited.
        f.Select(0, 1);
        QTest::keyClick(f.grid, Qt::Key_Delete);
        QTest::keyClick(f.grid, Qt::Key_Return);
        QCOMPARE(f.Text(0, 1), QStringLiteral("a"));
    }

    void selectionFollowsItsSymbolAndState()
    {
        Fixture f;
        f.Load("1Q1->1R3\r\n1Q3->1R1\r\n5Q1->5E0\r\n");
        f.Select(2, 3); // symbol "5", state 3
        // Index 3 is one past the symbols a, 1 and 5, so this adds 3. It sorts into row 3 and
        // pushes 5 to row 4, and the selection goes with 5.
        f.frame->Table.SetSymbol(3, '3');
        QCOMPARE(f.Text(0, 3), QStringLiteral("3"));
        QCOMPARE(f.Selected(), QPoint(2, 4));
        // States work the same way: index 2 is one past states 1 and 3, so state 2 is added in
        // column 2 and state 3, with the selection, moves to column 3.
        f.frame->Table.SetState(2, 2);
        QCOMPARE(f.Text(2, 0), QStringLiteral("Q2"));
        QCOMPARE(f.Selected(), QPoint(3, 4));
        // A renamed symbol is gone: the selection moves on to the next one.
        f.Select(3, 2); // symbol "1", state 3
        // Index 1 is an existing symbol, so this renames 1 to 9. The order becomes a, 3, 5, 9, and
        // the selection stays in row 2, now the row of 3.
        f.frame->Table.SetSymbol(1, '9');
        QCOMPARE(f.Text(0, 4), QStringLiteral("9"));
        QCOMPARE(f.Selected(), QPoint(3, 2));
        QCOMPARE(f.Text(0, 2), QStringLiteral("3"));
    }

    void cellsFillTheGridAndWidenToTheirTexts()
    {
        Fixture f;
        // No band is left beside or below the cells; the grid's last line may stand a pixel short.
        QVERIFY(f.grid->viewport()->width() - f.grid->horizontalHeader()->length() <= 1);
        QVERIFY(f.grid->viewport()->height() - f.grid->verticalHeader()->length() <= 1);

        f.Load("aQ1215752191->aR10001\r\n");
        QCOMPARE(f.Text(1, 0), QStringLiteral("Q1215752191"));
        QCOMPARE(f.Text(1, 1), QStringLiteral("aR10001"));
        QFont bold = f.grid->font();
        bold.setBold(true);
        // One pixel of the column's width is the grid line, so a 41 pixel column leaves 40 for its
        // text.
        const int room = f.grid->columnWidth(1) - 1;
        QVERIFY(QFontMetrics(f.grid->font()).horizontalAdvance(f.Text(1, 0)) < room);
        // Commands are drawn in bold, which is usually wider, so they are measured with the bold
        // font and the header with the plain one.
        QVERIFY(QFontMetrics(bold).horizontalAdvance(f.Text(1, 1)) < room);
        QCOMPARE(f.grid->columnWidth(2), 41);

        // A column is narrow again once its long texts are gone.
        f.frame->Reset();
        QCOMPARE(f.grid->columnWidth(1), 41);
    }

    void manySymbolsGrowTheGrid()
    {
        Fixture f;
        TMTSymbolSet set;
        // Sets the 19 letters from B to T. With the blank that makes 20 symbols, and the 22 rows
        // are the header, those 20 and the empty row for adding another.
        for (char c = 'B'; c < 'B' + 19; ++c)
            set.set(static_cast<unsigned char>(c));
        f.frame->Table.AddSymbols(set);
        QCOMPARE(f.frame->Table.Symbols.size(), std::size_t(20));
        QCOMPARE(f.grid->rowCount(), 22);
        QCOMPARE(f.Text(0, 20), QStringLiteral("T"));
        QCOMPARE(f.Text(0, 21), QString());
    }

    void copyAndPaste()
    {
        Fixture f;
        f.Load("aQ1->1R2\r\n1Q2->1L0\r\n");
        f.frame->CopyProgram();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("Nerrik MT program text\r\naQ1->1R2\r\n1Q2->1L0\r\n"));

        // A second frame shows that the program travels by clipboard text alone. It holds no
        // program yet, so the paste asks nothing.
        Fixture g;
        QVERIFY(g.frame->CanPaste());
        g.frame->PasteProgram();
        QCOMPARE(g.Text(1, 1), QStringLiteral("1R2"));
        QCOMPARE(g.Text(2, 2), QStringLiteral("1L0"));
        QCOMPARE(g.programChanges, 1);

        // Over a program the paste asks first.
        QApplication::clipboard()->setText(QStringLiteral("Nerrik MT program text\r\nBQ1->BE0"));
        Dialogs::Script script;
        script.message(Dialogs::Button::No).message(Dialogs::Button::Yes);
        g.frame->PasteProgram();
        QCOMPARE(script.lastMessage(), QStringLiteral("Заменить текущую программу?"));
        QCOMPARE(script.asked().back().caption, QStringLiteral("Вставка программы"));
        QCOMPARE(g.Text(1, 1), QStringLiteral("1R2"));
        g.frame->PasteProgram();
        QCOMPARE(g.Text(0, 2), QStringLiteral("B"));
        QCOMPARE(g.Text(1, 2), QStringLiteral("BE0"));
        // One for the first paste and one for the confirmed replacement; the refused paste must
        // not count.
        QCOMPARE(g.programChanges, 2);
    }

    void popupMenuItems()
    {
        Fixture f;
        // The header line is present, but the command breaks off before its next state, and the
        // frame has no program of its own.
        QApplication::clipboard()->setText(QStringLiteral("Nerrik MT program text\r\n1Q1->1R"));
        const QRect corner = f.grid->visualRect(f.grid->model()->index(1, 0));
        QTest::mouseClick(f.grid->viewport(), Qt::RightButton, {}, corner.center());
        QVERIFY(f.frame->PopupMenu->isVisible());
        QVERIFY(!f.frame->N1->isEnabled());
        QVERIFY(!f.frame->N2->isEnabled());
        QVERIFY(!f.frame->N4->isEnabled());
        QVERIFY(!f.frame->N5->isEnabled());
        // Hidden before going on, so that a later check of visibility sees a newly opened menu and
        // not this one.
        f.frame->PopupMenu->hide();

        f.Load("1Q1->1R1\r\n");
        // Leading spaces and trailing empty lines around the program text must not prevent
        // pasting.
        QApplication::clipboard()->setText(QStringLiteral("  Nerrik MT program text\r\n1Q1->1R0\r\n\r\n"));
        const QRect cell = f.grid->visualRect(f.grid->model()->index(2, 1));
        QTest::mouseClick(f.grid->viewport(), Qt::RightButton, {}, cell.center());
        // The right click also selects the cell under it; index(2, 1) is row 2, column 1.
        QCOMPARE(f.Selected(), QPoint(1, 2));
        QVERIFY(f.frame->PopupMenu->isVisible());
        QVERIFY(f.frame->N1->isEnabled());
        QVERIFY(f.frame->N2->isEnabled());
        QVERIFY(f.frame->N4->isEnabled());
        QVERIFY(f.frame->N5->isEnabled());
        f.frame->PopupMenu->hide();

        // Beyond the table no menu opens.
        const QRect beyond = f.grid->visualRect(f.grid->model()->index(5, 5));
        QTest::mouseClick(f.grid->viewport(), Qt::RightButton, {}, beyond.center());
        QVERIFY(!f.frame->PopupMenu->isVisible());
    }

    void readOnlyFrame()
    {
        Fixture f;
        f.Load("aQ1->1R2\r\n1Q2->1L0\r\n");
        // Starts away from the first cell, so that the jump back to column 1, row 1 on becoming
        // read-only can be seen.
        f.Select(2, 2);
        f.frame->SetReadOnly(true);
        QVERIFY(!f.grid->isEnabled());
        QCOMPARE(f.Selected(), QPoint(1, 1));
        // SelectCell takes a symbol and a state number, not grid positions. Symbol 1 is in row 2
        // and state 2 in column 2; an unknown pair such as Z and 9 falls back to the first cell.
        f.frame->SelectCell('1', 2);
        QCOMPARE(f.Selected(), QPoint(2, 2));
        f.frame->SelectCell('Z', 9);
        QCOMPARE(f.Selected(), QPoint(1, 1));

        const QRect cell = f.grid->visualRect(f.grid->model()->index(2, 2));
        QTest::mouseClick(f.grid->viewport(), Qt::RightButton, {}, cell.center());
        QVERIFY(!f.frame->PopupMenu->isVisible());
        // Called directly, these bypass the disabled grid, so the frame itself must refuse to edit
        // or paste. Nothing is arranged here to answer a dialog.
        f.frame->EditCell();
        f.frame->PasteProgram();
        QCOMPARE(f.Text(2, 2), QStringLiteral("1L0"));
    }
};

// QTEST_MAIN creates the QApplication that widgets need and runs the slots. The moc output is
// included afterwards because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestMTOperatorsFrame)
#include "qtest_fMTGrid.moc"
