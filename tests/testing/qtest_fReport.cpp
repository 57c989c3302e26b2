/*
 * Checks the report window against text built straight from the same database, first on screen,
 * then in the clipboard and in a saved file. A fresh in-memory database is set before each test,
 * most tests fill it with the same school, and a helper shows the window and waits until the
 * report has replaced the waiting text. The tests then work the lists, search field, memo and Save
 * button through simulated keys and clicks. Since the expected text comes from the report builder
 * itself, a wrong range, selection or encoding is caught here, but not a mistake in the report's
 * own wording.
 */
#include "testing/fReport.h"

#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "testing/fReportMemo.h"
#include "tests/support/qtKeys.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Fill adds 0 to 119 days to this, so the attempts run from 45356 to 45475, one student per day.
constexpr TDateTime kMarch5 = 45356; // 05.03.2024

// Two faculties: the first of two groups, 120 students in the first of them
// with one attempt each; the second of one group with one student.
void Fill(TDataBase& db)
{
    const TUID test = db.AddTest("Алгоритмы"_cp);
    const TUID math = db.AddFaculty("Математический"_cp);
    const TUID m11 = db.AddItem("М-11"_cp, math);
    // The numbers 1000 to 1119 keep the names equally long and distinct, so a search for one of
    // them, such as 1007, can match only that student's name.
    for (int i = 0; i < 120; ++i) {
        const TUID student = db.AddItem("Студент "_cp + std::to_string(1000 + i), m11);
        db.AddTestLog(1, 600 + i, {{1, 2}}, 3.5, kMarch5 + i, test, student);
    }
    db.AddItem("Иванова Ирина"_cp, db.AddItem("М-12"_cp, math));
    db.AddItem("Сидоров Сидор"_cp, db.AddItem("Ф-21"_cp, db.AddFaculty("Физический"_cp)));
}

// Records what a widget shows each time it is painted.
class TPaintLog final : public QObject {
public:
    // The filter has no parent, so its owner decides how long it lives; Qt drops it from the
    // widget when either of the two is destroyed.
    TPaintLog(QWidget* widget, std::function<void()> note) : FNote(std::move(note))
    {
        widget->installEventFilter(this);
    }
    // A filter runs before the widget handles the event, so the note reads the state that is about
    // to be painted. Returning false passes the event on; true would swallow the painting itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            FNote();
        return false;
    }

private:
    std::function<void()> FNote;
};

// Moves through the list with arrow keys, so the form reacts as it does to a user, including to
// the entries passed on the way. The index must exist in the list, because the loops end only on
// reaching it. A disabled list gives false and is left alone.
bool Choose(QComboBox* list, int index)
{
    if (!list->isEnabled())
        return false;
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
    return true;
}

// Reads in binary mode so that line ends are compared as they are on disk. A file that cannot be
// opened gives an empty string.
std::string ReadBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void init();

    void waitingTextIsPaintedBeforeTheReport();
    void reportForAllThenAFacultyThenAGroup();
    void oneFacultyOfOneGroupIsFixed();
    void emptyRangeShowsNoData();
    void quickSearchSelectsAndScrollsToTheName();
    void memoSelectsWithTheMouseAndCopies();
    void saveWritesTheReportByteForByte();
    void saveIntoAFolderThatCannotBeWrittenIsRefused();

private:
    // Returns a form that still refers to m_db, so it has to be destroyed before the next init
    // replaces the contents; a local variable of the test does that.
    std::unique_ptr<TReportForm> Shown();
    // Expected report for a range, with -1 standing for all faculties or all groups. It reads m_db
    // at the moment of the call, so the data must not change between showing the form and
    // comparing.
    std::string Text(std::int32_t faculty, std::int32_t group) const
    {
        return BuildReportText(m_db, faculty, group, SystemReportFormats());
    }

    // The tests fill this database in memory and never load it from the folder named here.
    TDataBase m_db{"/nonexistent/"};
};

// Qt Test calls this before each test function, so no test sees the students of an earlier one.
void TestReport::init()
{
    m_db = TDataBase("/nonexistent/");
}

// The window as its owner shows it: the report is built once it is on screen.
std::unique_ptr<TReportForm> TestReport::Shown()
{
    auto form = std::make_unique<TReportForm>(nullptr, m_db);
    form->show();
    // Two states come before the report: an empty memo and the waiting text. A range without data
    // also ends the wait, because its message is neither of them.
    const auto built = [&] {
        const std::string& shown = form->ReportMemo->Text();
        return !shown.empty() && shown != "Подождите, формируется отчет..."_cp;
    };
    // qWaitFor runs the event loop while it polls, which the delayed building needs. QVERIFY
    // returns without a value and so cannot stand in this function; after a timeout the warning is
    // printed and the caller's own checks fail.
    if (!QTest::qWaitFor(built))
        qWarning("the report was not built");
    return form;
}

void TestReport::waitingTextIsPaintedBeforeTheReport()
{
    Fill(m_db);
    TReportForm form(nullptr, m_db);
    std::vector<std::string> painted;
    // The memo paints on its viewport, not on itself, so the filter has to sit there.
    TPaintLog log(form.ReportMemo->viewport(), [&] { painted.push_back(form.ReportMemo->Text()); });
    form.show();
    QTRY_VERIFY(form.SaveButton->isEnabled());
    // The button may be enabled before the finished report is painted; this lets the pending paint
    // arrive.
    QCoreApplication::processEvents();
    const auto waiting = std::find(painted.begin(), painted.end(), "Подождите, формируется отчет..."_cp);
    QVERIFY(waiting != painted.end());
    // The search starts at the waiting text, not at the beginning, which proves the order of the
    // two paintings.
    QVERIFY(std::find(waiting, painted.end(), Text(-1, -1)) != painted.end());
}

void TestReport::reportForAllThenAFacultyThenAGroup()
{
    Fill(m_db);
    const auto form = Shown();
    QCOMPARE(form->windowTitle(), QStringLiteral("Формирование отчета о результатах тестирования"));
    // Two faculties and the entry for all of them. List positions are therefore one above the
    // database indexes: position 1 is faculty 0, and below, group position 2 is group 1.
    QCOMPARE(form->FacultyComboBox->count(), 3);
    QCOMPARE(form->FacultyComboBox->itemText(0), QStringLiteral("Все факультеты"));
    QCOMPARE(form->GroupComboBox->currentText(), QStringLiteral("Все группы"));
    QVERIFY(!form->GroupComboBox->isEnabled());
    QVERIFY(form->ReportMemo->Text() == Text(-1, -1));
    QVERIFY(form->SearchEdit->isEnabled() && form->SaveButton->isEnabled() && form->ReportMemo->isEnabled());
    QVERIFY(form->SearchEdit->hasFocus());
    QCOMPARE(form->ReportMemo->font().pixelSize(), 12);

    QVERIFY(Choose(form->FacultyComboBox, 1));
    QVERIFY(form->GroupComboBox->isEnabled());
    QCOMPARE(form->GroupComboBox->count(), 3);
    QVERIFY(form->ReportMemo->Text() == Text(0, -1));
    QVERIFY(Choose(form->GroupComboBox, 2));
    QVERIFY(form->ReportMemo->Text() == Text(0, 1));
    QVERIFY(form->Report() == Text(0, 1));

    // A faculty of one group: that group, chosen and fixed.
    QVERIFY(Choose(form->FacultyComboBox, 2));
    QCOMPARE(form->GroupComboBox->currentText(), QStringLiteral("Ф-21"));
    QVERIFY(!form->GroupComboBox->isEnabled());
    QVERIFY(form->ReportMemo->Text() == Text(1, 0));
    QVERIFY(Choose(form->FacultyComboBox, 0));
    // Going back to the first entry must also lift the fixed group, or the report would stay
    // limited to Ф-21.
    QVERIFY(form->ReportMemo->Text() == Text(-1, -1));
}

void TestReport::oneFacultyOfOneGroupIsFixed()
{
    m_db.AddItem("Сидоров Сидор"_cp, m_db.AddItem("Ф-21"_cp, m_db.AddFaculty("Физический"_cp)));
    const auto form = Shown();
    QCOMPARE(form->FacultyComboBox->currentText(), QStringLiteral("Физический"));
    QCOMPARE(form->GroupComboBox->currentText(), QStringLiteral("Ф-21"));
    QVERIFY(!form->FacultyComboBox->isEnabled());
    QVERIFY(!form->GroupComboBox->isEnabled());
    // With no choice to make, the form goes straight to faculty 0 and group 0 instead of the range
    // for all.
    QVERIFY(form->ReportMemo->Text() == Text(0, 0));
}

void TestReport::emptyRangeShowsNoData()
{
    m_db.AddItem("М-11"_cp, m_db.AddFaculty("Математический"_cp));
    const auto form = Shown();
    QVERIFY(form->ReportMemo->Text() == "Нет данных..."_cp);
    // The message is only shown: Report() stays empty, so the message is not taken for a report.
    QVERIFY(form->Report().empty());
    QVERIFY(!form->SearchEdit->isEnabled());
    QVERIFY(!form->ReportMemo->isEnabled());
    QVERIFY(!form->SaveButton->isEnabled());
}

void TestReport::quickSearchSelectsAndScrollsToTheName()
{
    Fill(m_db);
    const auto form = Shown();
    TReportMemo* memo = form->ReportMemo;
    // The report must be much longer than the window, otherwise the name would be visible without
    // any scrolling.
    QVERIFY(memo->LineCount() > 10 * memo->VisibleLines());
    QCOMPARE(memo->TopLine(), std::size_t(0));

    // Letter by letter, in any case: the whole typed text is selected.
    Type(form->SearchEdit, QStringLiteral("иВАНОВА и"));
    const std::string report = Text(-1, -1);
    const std::size_t at = report.find("Иванова Ирина"_cp);
    // Positions count bytes of the single-byte text, so they can be compared with std::string
    // offsets directly.
    QCOMPARE(memo->SelStart(), at);
    QVERIFY(memo->SelText() == "Иванова И"_cp);
    // The line's index, from 0, is the number of line breaks before the name.
    const std::size_t line = std::size_t(std::count(report.begin(), report.begin() + long(at), '\n'));
    QVERIFY(memo->TopLine() <= line && line < memo->TopLine() + memo->VisibleLines());

    // A text found nowhere changes nothing; an empty one clears the selection.
    Type(form->SearchEdit, QStringLiteral("я"));
    QCOMPARE(memo->SelStart(), at);
    // "Иванова И" is 9 characters and, in this encoding, 9 bytes.
    QCOMPARE(memo->SelLength(), std::size_t(9));
    form->SearchEdit->clear();
    QCOMPARE(memo->SelLength(), std::size_t(0));

    // Back up the report to an earlier name.
    Type(form->SearchEdit, QStringLiteral("студент 1007"));
    QCOMPARE(memo->SelStart(), report.find("Студент 1007"_cp));
    QVERIFY(memo->TopLine() < line);
}

void TestReport::memoSelectsWithTheMouseAndCopies()
{
    Fill(m_db);
    const auto form = Shown();
    TReportMemo* memo = form->ReportMemo;
    QWidget* view = memo->viewport();
    // Row n, counted from 0, spans n to n + 1 line heights. With a height of 15, the press at y =
    // 22 hits the second row and the release at y = 37 the third.
    const int line = memo->fontMetrics().lineSpacing();
    // From the start of the second line to the third: the second line and its line break.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(0, line + line / 2));
    // A drag in Qt's terms: no button caused the event, but the left one is listed as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(0, 2 * line + line / 2),
                     view->mapToGlobal(QPointF(0, 2 * line + line / 2)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(0, 2 * line + line / 2));
    const std::string report = Text(-1, -1);
    const std::size_t second = report.find('\n') + 1;
    // The + 1 takes in the line break that ends the second line.
    QVERIFY(memo->SelText() == report.substr(second, report.find('\n', second) + 1 - second));

    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), ToQString(report));
}

void TestReport::saveWritesTheReportByteForByte()
{
    Fill(m_db);
    // 45700.5 is noon on 12.02.2025, the date expected in the proposed name below.
    Clock::Freeze(45700.5, 0);
    const auto form = Shown();
    QVERIFY(Choose(form->FacultyComboBox, 2));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Отчет.txt"));
    {
        // The temporary stream is closed at the end of this statement, so the old text is on disk
        // before the click.
        std::ofstream(path.toStdString()) << "an older and longer file to be replaced whole";
        Dialogs::Script script;
        script.saveFile(path);
        QTest::mouseClick(form->SaveButton, Qt::LeftButton);
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Сохранение отчета"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"));
    }
    QVERIFY(ReadBytes(path) == Text(1, 0));
    QString today = QLocale::system().toString(QDate(2025, 2, 12), QLocale::ShortFormat);
    // A slash cannot stand in a file name: a short date such as 2/12/25 becomes 2.12.25.
    today.replace(QLatin1Char('/'), QLatin1Char('.'));
    QCOMPARE(form->ProposedFileName(), QStringLiteral("Отчет от ") + today + QStringLiteral(".txt"));

    // A cancelled dialog writes nothing.
    QFile::remove(path);
    Dialogs::Script script;
    script.saveFile(QString());
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);
    QVERIFY(!QFile::exists(path));
    Clock::Release();
}

void TestReport::saveIntoAFolderThatCannotBeWrittenIsRefused()
{
    Fill(m_db);
    const auto form = Shown();
    QTemporaryDir dir;
    Dialogs::Script script;
    // The subfolder does not exist, so creating the file fails whatever rights the user has. The
    // answers are queued in the order the form asks: the file name, then the message.
    script.saveFile(dir.filePath(QStringLiteral("нет/Отчет.txt"))).message(Dialogs::Button::Ok);
    QTest::mouseClick(form->SaveButton, Qt::LeftButton);
    QCOMPARE(script.lastMessage(), QStringLiteral("Не удалось создать файл отчета"));
    QCOMPARE(script.asked().back().caption, QStringLiteral("Nerrik"));
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestReport)
#include "qtest_fReport.moc"
