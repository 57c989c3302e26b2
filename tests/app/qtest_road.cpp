// The student's whole road through the real windows: the main window's load
// and cascade, the testing window, the task dialogs of all three types, the
// check, the result and the log entry in the saved file.

#include "app/fMain.h"
#include "app/fModules.h"
#include "base/fDialogs.h"
#include "base/uClock.h"
#include "base/uModules.h"
#include "base/qtText.h"
#include "tasks/choice/fEx01T.h"
#include "tasks/choice/uEx01Data.h"
#include "testing/fTest.h"
#include "testing/uGrading.h"
#include "tests/app/appTestSupport.h"
#include "tests/support/qtModal.h"
#include "turing/fEx03T.h"
#include "turing/fMTGrid.h"
#include "turing/uMTTable.h"
#include "urm/fEx02T.h"
#include "urm/fMNREditor.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <fstream>
#include <functional>
#include <sstream>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// A whole number is midnight of that day and the fraction is the time of day, so init() stops the
// clock at noon.
const double kToday = 45700; // 2025-02-12

// Opens task `number` in the testing window and answers it with `option`.
void AnswerTask(TTestForm* form, int number, int option)
{
    // The handler has to be in place before the click at the end: the click opens a modal dialog,
    // and control comes back here only after something has closed it. Tasks are numbered from 1
    // and the buttons from 0, hence number - 1; `option` already counts from 0.
    WhenModalOf<TEx01TForm>([option](TEx01TForm* task) {
        task->OptionButtons[std::size_t(option)]->click();
        task->AcceptButton->click();
    });
    QTest::mouseClick(form->TaskButtons[std::size_t(number - 1)], Qt::LeftButton);
}

// Opens task `number`, types `keys` into the URM task's program editor and
// accepts; `typed` is the program the editor then holds.
void AnswerUrmTask(TTestForm* form, int number, const QString& keys, QString& typed)
{
    // `keys` is copied into the handler, but `typed` is written through a reference, so the
    // caller's string must still exist when the dialog opens.
    WhenModalOf<TEx02TForm>([keys, &typed](TEx02TForm* task) {
        // Keys go in one at a time because a line break has to arrive as the Return key. "s1\ns1"
        // becomes s, 1, Return, s, 1, and the editor turns that into two numbered commands.
        for (const QChar key : keys) {
            if (key == QLatin1Char('\n'))
                QTest::keyClick(task->MNREditorFrame->CommandEdit, Qt::Key_Return);
            else
                QTest::keyClicks(task->MNREditorFrame->CommandEdit, QString(key));
        }
        // Read before Accept, while the dialog is certain to be open with its editor filled.
        typed = ToQString(task->MNREditorFrame->GetText());
        task->AcceptButton->click();
        // An answer that Accept does not take leaves the dialog open. Skip then closes it, so that
        // a wrong expectation shows up as a failed comparison and not as a test that hangs.
        if (task->isVisible())
            task->SkipButton->click();
    });
    QTest::mouseClick(form->TaskButtons[std::size_t(number - 1)], Qt::LeftButton);
}

// Opens task `number` and accepts `program`, pasted into the table, in the Turing task's dialog.
void AnswerTuringTask(TTestForm* form, int number, std::string_view program)
{
    // Only the view is captured, not the characters, so `program` must refer to text that outlives
    // the click; a string literal does.
    WhenModalOf<TEx03TForm>([program](TEx03TForm* task) {
        TMTTable table;
        table.Init();
        QVERIFY(table.FillTableFromText(program));
        // The program travels as a user's paste would: a separate table parses the text and gives
        // it in its clipboard form, and the dialog's own menu item takes it from there.
        QApplication::clipboard()->setText(ToQString(table.ClipboardText()));
        // The menu is not really opened, so its signal is sent by hand. trigger() does nothing on
        // a disabled action, so whatever the menu's handler sets on opening must be set before the
        // item is used.
        emit task->MTOperatorsFrame->PopupMenu->aboutToShow();
        task->MTOperatorsFrame->N5->trigger();
        task->AcceptButton->click();
        if (task->isVisible())
            task->SkipButton->click();
    });
    QTest::mouseClick(form->TaskButtons[std::size_t(number - 1)], Qt::LeftButton);
}

std::string DemoText(const char* name)
{
    // Binary mode keeps the bytes and line ends as they are on disk. A file that cannot be opened
    // yields an empty string.
    std::ifstream in(std::string(NERRIK_SOURCE_DIR) + "/resources/demo/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Qt Test calls init() before and cleanup() after each test slot, also when the slot failed, so
// neither the stopped clock nor the registered modules leak into the next one. That is why each
// test registers the modules itself.
class TestRoad : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::Freeze(kToday + 0.5, 1000); }
    void cleanup()
    {
        Clock::Release();
        ReleaseRegistries();
    }
    void studentTakesATestToTheLoggedGrade();
    void studentTakesTheMixedDemoTest();
};

// Builds a small database, walks the main window down to the Start button, answers one task right
// and one wrong, then compares what the windows showed with what the folder holds afterwards.
void TestRoad::studentTakesATestToTheLoggedGrade()
{
    // Declared before the form so that it is destroyed after it: the form works on the files in
    // this folder.
    TProgramFolder folder;
    TUID student = 0;
    TUID test = 0;
    folder.Write([&](TDataBase& db) {
        const TUID group = db.AddItem("ФМ-101"_cp, db.AddFaculty("Физико-математический"_cp));
        db.AddItem("Андреев Андрей"_cp, group);
        student = db.AddItem("Борисов Борис"_cp, group);
        test = AddTest(db, "Машины Тьюринга"_cp, 1, 2);
    });
    RegisterModules();

    TMainForm form;
    form.show();
    // Polls while events are processed, since the window is ready only some time after show(). The
    // combo boxes are not to be touched before that.
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    // The faculty is already selected without a click. The first real entry has index 1, not 0,
    // and the same shift holds for the boxes below.
    QCOMPARE(form.FacultyComboBox->currentIndex(), 1);
    QVERIFY(Choose(form.GroupComboBox, 1));
    // Item 2 is the second student, Борисов, who is Students[1] in the saved data checked at the
    // end.
    QVERIFY(Choose(form.StudentComboBox, 2));
    QVERIFY(Choose(form.TestComboBox, 1));
    QCOMPARE(form.VariantComboBox->currentText(), QStringLiteral("Вариант 1"));
    QVERIFY(form.StartButton->isEnabled());

    Dialogs::Script script; // nothing may be asked on this road
    QString result;
    QString grade;
    bool mainHidden = false;
    // Set up before Start is clicked, because that click returns only when the attempt is over.
    // The labels are copied out inside the handler, as the testing window may not outlast it.
    WhenModalOf<TTestForm>([&](TTestForm* attempt) {
        mainHidden = !form.isVisible();
        AnswerTask(attempt, 1, 0); // the right option
        AnswerTask(attempt, 2, 1); // a wrong one
        // The same button is clicked twice: first it ends the attempt and starts the check, and
        // once its text has changed to "Закрыть" it closes the window. Clicking again without the
        // wait could hit it in the middle of the check.
        QTest::mouseClick(attempt->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return attempt->Button2->text() == QStringLiteral("Закрыть"); }, 10000));
        result = attempt->ResultLabel->text();
        grade = attempt->GradeLabel ? attempt->GradeLabel->text() : QString();
        QTest::mouseClick(attempt->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(form.StartButton, Qt::LeftButton);

    QVERIFY(mainHidden);
    QVERIFY(form.isVisible());
    QVERIFY(script.asked().empty());
    QVERIFY(result.startsWith(QStringLiteral("Из 2 заданий правильно решено всего 1 (50%)")));

    const auto saved = folder.Read();
    const TDBTest& stored = saved->Tests()[0];
    // The expected mark is worked out from the same pattern of answers, task 1 solved and task 2
    // not, so the window, the log and the grading rules must agree.
    const TMark mark = TestMark(stored, {true, false});
    QCOMPARE(grade, QStringLiteral("Ваша оценка:  ") + ToQString(GradeText(mark)));
    const TDBStudent& borisov = saved->Faculties()[0].Groups[0].Students[1];
    QCOMPARE(borisov.UID, student);
    QCOMPARE(borisov.TestLog.size(), std::size_t(1));
    const TDBTestLog& entry = borisov.TestLog[0];
    QCOMPARE(entry.TestUID, test);
    QCOMPARE(entry.Variant, 1);
    QCOMPARE(entry.Grade, mark.Mark);
    // The log lists the unsolved tasks only, numbered from 1: task 2 is there and task 1 is not.
    QCOMPARE(entry.UsExercises.size(), std::size_t(1));
    QCOMPARE(entry.UsExercises[0].TaskNo, 2);

    // Back in the main window the statistics count the attempt.
    QCOMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    QCOMPARE(form.AttemptsLabel->text(), QStringLiteral("1"));
}

void TestRoad::studentTakesTheMixedDemoTest()
{
    TProgramFolder folder;
    folder.Write([](TDataBase& db) {
        db.ParseStudentsText(DemoText("Students.ini"));
        db.ParseTestsText(DemoText("Tests.ini"));
    });
    RegisterModules();

    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    QVERIFY(Choose(form.GroupComboBox, 1));
    QVERIFY(Choose(form.StudentComboBox, 1));
    const int mixed = form.TestComboBox->findText(QStringLiteral("5. Смешанный тест: вопрос, программа МНР и программа МТ"));
    // findText gives -1 for a missing name, and index 0 is not a test, so only a positive index
    // will do.
    QVERIFY(mixed > 0);
    QVERIFY(Choose(form.TestComboBox, mixed));
    QVERIFY(Choose(form.VariantComboBox, 1));
    QVERIFY(form.StartButton->isEnabled());

    // This snapshot must live to the end of the test, because `stored` and `student` refer into
    // it.
    const auto before = folder.Read();
    // The prefix is plain ASCII and so needs no conversion from the stored code page. The search
    // above has already shown that the test exists.
    const TDBTest& stored = *std::find_if(before->Tests().begin(), before->Tests().end(),
                                          [](const TDBTest& t) { return t.Name.starts_with("5. "); });
    const TDBStudent& student = before->Faculties()[0].Groups[0].Students[0];
    const int right = ReadEx01Data(stored.Variants[0][0].Data).RightOption;

    Dialogs::Script script;
    QString result;
    QString grade;
    QString typed;
    WhenModalOf<TTestForm>([&](TTestForm* attempt) {
        AnswerTask(attempt, 1, right);
        AnswerUrmTask(attempt, 2, QStringLiteral("s1\ns1"), typed); // adds two: right
        AnswerTuringTask(attempt, 3, "1Q1->1E0\r\n");          // stops at once: wrong
        QTest::mouseClick(attempt->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return attempt->Button2->text() == QStringLiteral("Закрыть"); }, 30000));
        result = attempt->ResultLabel->text();
        grade = attempt->GradeLabel ? attempt->GradeLabel->text() : QString();
        QTest::mouseClick(attempt->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(form.StartButton, Qt::LeftButton);
    QVERIFY(script.asked().empty());
    QCOMPARE(typed, QStringLiteral("01: S(1)\r\n02: S(1)"));
    // Two of three is 66.7 percent, shown rounded to 67.
    QVERIFY2(result.startsWith(QStringLiteral("Из 3 заданий правильно решено 2 (67%)")), qPrintable(result));

    const TMark mark = TestMark(stored, {true, true, false});
    QCOMPARE(grade, QStringLiteral("Ваша оценка:  ") + ToQString(GradeText(mark)));
    // The literal text pins the grade itself; the comparison above would also pass if the window
    // and TestMark were wrong in the same way.
    QCOMPARE(GradeText(mark), std::string("3 (+,08)"));
    const auto saved = folder.Read();
    const TDBStudent& after = saved->Faculties()[0].Groups[0].Students[0];
    QCOMPARE(after.UID, student.UID);
    // Counted against the snapshot, as the demo's students may already have attempts in their
    // logs. The new entry is the last one.
    QCOMPARE(after.TestLog.size(), student.TestLog.size() + 1);
    const TDBTestLog& entry = after.TestLog.back();
    QCOMPARE(entry.TestUID, stored.UID);
    QCOMPARE(entry.Variant, 1);
    QCOMPARE(entry.Grade, mark.Mark);
    QCOMPARE(entry.UsExercises.size(), std::size_t(1));
    QCOMPARE(entry.UsExercises[0].TaskNo, 3);
}

QTEST_MAIN(TestRoad)

#include "qtest_road.moc"
