/*
 * Checks the tape strip on two levels: the renderer on its own, through pixels of an image and hit
 * tests, and the frame around it, through mouse, keyboard and menu actions. The frame tests
 * compare the tape's content, the cursor, the number of change events and the colours in the
 * picture the frame has drawn. Pixel positions come from the strip's geometry, 17 cells at a pitch
 * of 27 pixels. A tape changed directly, rather than through the frame, has to be followed by
 * Refresh before the view is examined.
 */
#include "base/qtText.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "tests/support/qtKeys.h"
#include "turing/fMTTape.h"
#include "turing/uMT.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

void NerrikInitResources();

using namespace nerrik;
using nerrik::testing::Type;

namespace {

// Backgrounds of an ordinary cell, the head's cell and the cursor's cell. Where head and cursor
// share a cell, the head's colour wins.
const QColor kWhite(255, 255, 255);
const QColor kHead(152, 255, 152);
const QColor kCursor(255, 224, 184);

// The cells from position 0 or the left bound, whichever is further left, to the right bound; "." for the blank.
QString Cells(const TMTTape& tape)
{
    QString text;
    // Starting no further right than 0 keeps leading blanks visible: "123" shifted right by one
    // cell reads ".123". A new tape reads ".".
    for (std::int32_t p = std::min(0, tape.LeftBound()); p <= tape.RightBound(); ++p) {
        const char c = tape.Read(p);
        text += c == kMTBlank ? QStringLiteral(".") : ToQString(std::string_view(&c, 1));
    }
    return text;
}

QPoint CellPoint(int cell)
{
    // The middle of a cell: cell 8 gives x = 20 + 216 + 13 = 249.
    return {20 + 27 * cell + 13, 40};
}

QColor CellBackground(const QImage& image, int cell)
{
    // Samples just inside the lower left corner, 2 pixels from the start of the cell; for cell 8
    // that is x = 238.
    return image.pixelColor(20 + 27 * cell + 2, 50);
}

// A shown frame over its own tape, counting the events it fires.
struct Fixture {
    // Declared before the frame and so destroyed after it, because the frame keeps using this tape
    // until its own end.
    TMTTape tape;
    std::unique_ptr<TMTTapeFrame> frame = std::make_unique<TMTTapeFrame>();
    int alphabetChanges = 0;
    int tapeChanges = 0;

    Fixture()
    {
        frame->Init();
        frame->OnAlphabetChange = [this](TMTTapeFrame*) { ++alphabetChanges; };
        frame->OnTapeChange = [this](TMTTapeFrame*) { ++tapeChanges; };
        frame->SetTape(&tape);
        frame->show();
        // The scroll bar receives the keys for the whole strip.
        frame->ScrollBar->setFocus();
    }

    // Fills cells from `from` on, "." standing for a blank. The symbols go straight to the tape,
    // so the event counters stay as they are.
    void Write(std::int32_t from, const char* symbols)
    {
        for (std::int32_t p = from; *symbols; ++p, ++symbols)
            tape.Write(p, *symbols == '.' ? kMTBlank : *symbols);
        frame->Refresh();
    }

    void Click(int cell, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(frame->TapeImage, button, {}, CellPoint(cell));
        // A right click may open the menu, which would otherwise stay up and catch the next click.
        frame->PopupMenu->hide();
    }

    // QImage shares its data until one side changes, so a picture taken earlier keeps its content
    // when the frame draws again.
    QImage Picture() const { return frame->TapeImage->Buffer; }
};

} // namespace

class TestMTTapeFrame final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { NerrikInitResources(); }

    void rendererDrawsTheStripOfANewTape()
    {
        TMTTape tape;
        QImage marker(QStringLiteral(":/turing/Ex03DownArrow.png"));
        // Also shows that the resource was found, since an image that fails to load has size 0 by
        // 0.
        QCOMPARE(marker.size(), QSize(12, 6));
        QImage image(498, 82, QImage::Format_RGB888);
        {
            // The painter has its own block because it must be finished before the image is read.
            QPainter painter(&image);
            TMTTapeRenderer::Draw(painter, image.size(), {&tape, 0, 0, false}, marker);
        }
        QCOMPARE(image.pixelColor(0, 0), QColor(127, 157, 185));
        QCOMPARE(image.pixelColor(200, 12), QColor(51, 64, 153));
        QCOMPARE(image.pixelColor(200, 53), QColor(51, 64, 153));
        QCOMPARE(image.pixelColor(4, 28), QColor(51, 64, 153));
        QCOMPARE(image.pixelColor(6, 28), kWhite); // the gap between two dashes
        // x = 478 is the line that closes the last of the 17 cells.
        QCOMPARE(image.pixelColor(19 + 27 * 17, 30), QColor(51, 64, 153));
        // The head is on position 0, which the scroll position 0 puts in the middle cell.
        QCOMPARE(CellBackground(image, 8), kHead);
        QCOMPARE(image.pixelColor(20 + 27 * 8 + 2, 15), kHead);
        QCOMPARE(CellBackground(image, 7), kWhite);
        // The marker is 12 pixels wide and starts at 27 + 27 * cell, so this samples its middle, x
        // = 249 for cell 8.
        QCOMPARE(image.pixelColor(27 + 27 * 8 + 6, 5), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(27 + 27 * 7 + 6, 5), kWhite);

        // With the head hidden the cursor's cell shows instead.
        {
            QPainter painter(&image);
            TMTTapeRenderer::Draw(painter, image.size(), {&tape, 0, 0, true}, marker);
        }
        QCOMPARE(CellBackground(image, 8), kCursor);
        QCOMPARE(image.pixelColor(27 + 27 * 8 + 6, 5), kWhite);
    }

    // Cells cover y from 13 to 53. A dividing line belongs to the cell on its right, so x = 46 is
    // already cell 1, but the outer lines at x = 19 and x = 478 belong to no cell.
    void rendererHitTest_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("cell");
        QTest::newRow("left of the cells") << QPoint(19, 30) << -1;
        QTest::newRow("first cell") << QPoint(20, 30) << 0;
        QTest::newRow("first cell, last pixel") << QPoint(45, 13) << 0;
        QTest::newRow("second cell") << QPoint(46, 53) << 1;
        QTest::newRow("above the cells") << QPoint(100, 12) << -1;
        QTest::newRow("below the cells") << QPoint(100, 54) << -1;
        QTest::newRow("last cell") << QPoint(19 + 27 * 17 - 1, 30) << 16;
        QTest::newRow("right of the cells") << QPoint(19 + 27 * 17, 30) << -1;
    }

    void rendererHitTest()
    {
        QFETCH(QPoint, point);
        QFETCH(int, cell);
        QCOMPARE(TMTTapeRenderer::CellAt(point), cell);
    }

    void newTapeShowsPositionsAroundTheHead()
    {
        Fixture f;
        QVERIFY(f.frame->TapeImage->isVisible());
        QCOMPARE(f.frame->ScrollBar->maximum(), 0);
        QCOMPARE(f.frame->Cursor(), 0);
        // With 17 cells the middle one is cell 8, so at scroll position 0 a cell shows position
        // cell - 8 while the tape is new.
        QCOMPARE(TMTTapeRenderer::PositionOfCell(f.tape, f.frame->ScrollBar->value(), 0), -8);
        QCOMPARE(TMTTapeRenderer::PositionOfCell(f.tape, f.frame->ScrollBar->value(), 16), 8);
        QCOMPARE(CellBackground(f.Picture(), 8), kHead);
        // What is drawn reaches the screen.
        QCOMPARE(f.frame->TapeImage->grab().toImage().pixelColor(20 + 27 * 8 + 2, 50), kHead);
    }

    void clickMovesTheCursorAndDoubleClickPlacesTheHead()
    {
        Fixture f;
        f.Click(10);
        // Cell 10 shows position 10 - 8 = 2. Moving the cursor alone does not count as a tape
        // change, whereas placing the head does.
        QCOMPARE(f.frame->Cursor(), 2);
        QCOMPARE(CellBackground(f.Picture(), 10), kCursor);
        QCOMPARE(CellBackground(f.Picture(), 8), kHead);
        QCOMPARE(f.tapeChanges, 0);

        QTest::mouseDClick(f.frame->TapeImage, Qt::LeftButton, {}, CellPoint(10));
        QCOMPARE(f.tape.HeadPosition(), 2);
        QCOMPARE(f.tapeChanges, 1);
        // The bounds now sit at the head, so the strip centres on it.
        QCOMPARE(CellBackground(f.Picture(), 8), kHead);
    }

    void readOnlyViewTakesNoInput()
    {
        Fixture f;
        // Mouse and keyboard are both tried, since either could move the cursor or write.
        f.frame->SetReadOnly(true);
        f.Click(10);
        Type(f.frame->ScrollBar, QStringLiteral("12"));
        QCOMPARE(f.frame->Cursor(), 0);
        QCOMPARE(Cells(f.tape), QStringLiteral("."));
        QCOMPARE(f.tapeChanges, 0);
    }

    void typingWritesAtTheCursor()
    {
        Fixture f;
        Type(f.frame->ScrollBar, QStringLiteral("abc"));
        QCOMPARE(Cells(f.tape), QStringLiteral("ABC"));
        QCOMPARE(f.frame->Cursor(), 3);
        QCOMPARE(f.tapeChanges, 3);
        // Each letter is new to the tape, so each one changes the alphabet as well as the tape.
        QCOMPARE(f.alphabetChanges, 3);
        QVERIFY(f.frame->Alphabet().test('C'));

        // Backspace steps back from 3 to 2 and blanks that cell. "C" occurred nowhere else, so it
        // leaves the alphabet too.
        QTest::keyClick(f.frame->ScrollBar, Qt::Key_Backspace);
        QCOMPARE(Cells(f.tape), QStringLiteral("AB"));
        QCOMPARE(f.frame->Cursor(), 2);
        QCOMPARE(f.tapeChanges, 4);
        QVERIFY(!f.frame->Alphabet().test('C'));
    }

    void typedCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cells");
        QTest::newRow("space is the blank") << QStringLiteral("1 2") << QStringLiteral("1.2");
        QTest::newRow("small cyrillic letters become capitals") << QStringLiteral("яблоко") << QStringLiteral("ЯБЛОКО");
        // A rejected character does not move the cursor, so no gap appears between 1 and 2. Only
        // the typed capital is refused: the small "л" in the row above does arrive as "Л".
        QTest::newRow("capital Л is not taken") << QStringLiteral("1Л2") << QStringLiteral("12");
        QTest::newRow("characters outside the code page are ignored") << QStringLiteral("1€✓2") << QStringLiteral("12");
    }

    void typedCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cells);
        Fixture f;
        Type(f.frame->ScrollBar, typed);
        QCOMPARE(Cells(f.tape), cells);
    }

    void typingPastTheStripScrollsIt()
    {
        Fixture f;
        // Ten symbols bring the cursor to 10, while the unscrolled strip ends at position 8.
        Type(f.frame->ScrollBar, QStringLiteral("1234567890"));
        QCOMPARE(f.frame->Cursor(), 10);
        // The cursor shows in the second cell from the right.
        QCOMPARE(TMTTapeRenderer::PositionOfCell(f.tape, f.frame->ScrollBar->value(), 15), 10);
        QCOMPARE(CellBackground(f.Picture(), 15), kCursor);
    }

    void rightClickCyclesTheCursorCellThroughTheAlphabet()
    {
        Fixture f;
        f.Write(0, "1");
        TMTAlphabet program;
        program.set('1');
        program.set('2');
        // The tape itself holds just 1 and the blank; the added alphabet makes 2 available to the
        // cycle.
        f.frame->AddAlphabet(program);
        QCOMPARE(f.frame->Cursor(), 0);
        // Cell 8 shows position 0, where the cursor already is. Only then does a right click
        // change the symbol, here 1 to 2, then to the blank, then back to 1.
        f.Click(8, Qt::RightButton);
        QCOMPARE(f.tape.Read(0), '2');
        f.Click(8, Qt::RightButton);
        QCOMPARE(f.tape.Read(0), kMTBlank);
        // The tape's own alphabet no longer holds the program's symbols; the owner merges them back.
        QCOMPARE(f.alphabetChanges, 2);
        f.frame->AddAlphabet(program);
        f.Click(8, Qt::RightButton);
        QCOMPARE(f.tape.Read(0), '1');
        QCOMPARE(f.tapeChanges, 3);
    }

    void rightClickElsewhereMovesTheCursorAndOpensTheMenu()
    {
        Fixture f;
        // Sent directly rather than through Click, which would hide the menu before it can be
        // checked.
        QTest::mouseClick(f.frame->TapeImage, Qt::RightButton, {}, CellPoint(9));
        QCOMPARE(f.frame->Cursor(), 1);
        QVERIFY(f.frame->PopupMenu->isVisible());
        f.frame->PopupMenu->hide();
        QCOMPARE(Cells(f.tape), QStringLiteral("."));
    }

    void insertAndDeleteShiftTheCells_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<int>("head");
        QTest::addColumn<int>("changes");
        const QString insert = QStringLiteral("N4");
        const QString remove = QStringLiteral("N5");
        QTest::newRow("insert") << insert << 1 << QStringLiteral("1.23") << 0 << 1;
        // Only blanks lie at or beyond the cursor, so nothing would move and no change is
        // reported.
        QTest::newRow("insert right of every symbol") << insert << 3 << QStringLiteral("123") << 0 << 0;
        // The head stays with its symbol: inserting at 0 moves the 1 and the head to position 1.
        QTest::newRow("insert on the head moves it") << insert << 0 << QStringLiteral(".123") << 1 << 1;
        QTest::newRow("delete") << remove << 1 << QStringLiteral("13") << 0 << 1;
        QTest::newRow("delete right of every symbol") << remove << 5 << QStringLiteral("123") << 0 << 0;
    }

    void insertAndDeleteShiftTheCells()
    {
        QFETCH(QString, action);
        QFETCH(int, cursor);
        QFETCH(QString, cells);
        QFETCH(int, head);
        QFETCH(int, changes);
        Fixture f;
        f.Write(0, "123");
        // The head is at 0 and shown in cell 8, so position `cursor` is in cell 8 + cursor; the
        // comparison below confirms it.
        f.Click(8 + cursor);
        QCOMPARE(f.frame->Cursor(), cursor);
        f.frame->findChild<QAction*>(action)->trigger();
        QCOMPARE(Cells(f.tape), cells);
        QCOMPARE(f.tape.HeadPosition(), head);
        QCOMPARE(f.tapeChanges, changes);
    }

    void insertAndDeleteKeys()
    {
        Fixture f;
        f.Write(0, "123");
        f.Click(9);
        QTest::keyClick(f.frame->ScrollBar, Qt::Key_Insert);
        QCOMPARE(Cells(f.tape), QStringLiteral("1.23"));
        // The first Delete removes the inserted blank and gives "123" again, the second removes
        // the 2.
        QTest::keyClick(f.frame->ScrollBar, Qt::Key_Delete);
        QTest::keyClick(f.frame->ScrollBar, Qt::Key_Delete);
        QCOMPARE(Cells(f.tape), QStringLiteral("13"));
    }

    void clearTapeBlanksItAndReports()
    {
        Fixture f;
        // The symbols occupy -3 to -1 and the head stands at -2, so clearing has to bring the head
        // back to 0 as well as blank the cells.
        f.Write(-3, "XYZ");
        f.tape.SetHeadPosition(-2);
        f.frame->Refresh();
        f.frame->N7->trigger();
        QCOMPARE(Cells(f.tape), QStringLiteral("."));
        QCOMPARE(f.tape.HeadPosition(), 0);
        QCOMPARE(f.frame->Cursor(), 0);
        // The one symbol left is the blank.
        QCOMPARE(f.frame->Alphabet().count(), std::size_t(1));
        QCOMPARE(f.alphabetChanges, 1);
        QCOMPARE(f.tapeChanges, 1);
    }

    void headBeyondTheBoundIsNotFollowed()
    {
        Fixture f;
        f.Write(0, "1");
        // Moving writes nothing, so the right bound stays behind. The cursor goes to 100 with the
        // head, but the strip does not scroll and none of its cells shows the head.
        for (int i = 0; i < 100; ++i)
            f.tape.MoveRight();
        f.frame->Refresh();
        QCOMPARE(f.frame->Cursor(), 100);
        QCOMPARE(f.frame->ScrollBar->value(), 0);
        for (int cell = 0; cell < TMTTapeRenderer::CellCount; ++cell)
            QVERIFY(CellBackground(f.Picture(), cell) != kHead);
    }

    void writeBeyondTheTapeLimitRaises()
    {
        Fixture f;
        // Leads to position 16896; moving there is allowed, and only writing fails.
        for (int i = 0; i < 511 + 16385; ++i)
            f.tape.MoveRight();
        f.frame->Refresh();
        TMTAlphabet one;
        // Without a second symbol in the alphabet the blank would have no other symbol to change
        // to.
        one.set('1');
        f.frame->AddAlphabet(one);
        QVERIFY_THROWS_EXCEPTION(EMTException, f.frame->NextSymbolAtCursor());
        // The failed write must leave the cell as it was.
        QCOMPARE(f.tape.Read(f.tape.HeadPosition()), kMTBlank);
    }

    void hiddenHeadIsNeitherMarkedNorHighlighted()
    {
        Fixture f;
        f.frame->SetHideHead(true);
        // Head and cursor share cell 8 here, so hiding the head uncovers the cursor's colour, and
        // the marker above the cell goes too.
        QCOMPARE(CellBackground(f.Picture(), 8), kCursor);
        QCOMPARE(f.Picture().pixelColor(27 + 27 * 8 + 6, 5), kWhite);
    }
};

QTEST_MAIN(TestMTTapeFrame)
#include "qtest_fMTTape.moc"
