/*
 * Checks the window with a student's results: walking from student to student, the summary figures
 * with the detailed text, and the password question before the report. Each test builds its own
 * small school in memory, hands the form a callback that answers the password question, and reads
 * the labels after ShowStudent or a click. The school includes an empty group and a faculty
 * without groups, so the walk has gaps to step over.
 */
#include "testing/fSInfo.h"

#include "base/qtText.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "testing/fReport.h"
#include "testing/fReportMemo.h"
#include "tests/support/qtModal.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

constexpr TDateTime kMarch5 = 45356; // 05.03.2024

// Математический: М-11 with Иванов (a finished combined attempt and an
// interrupted one) and Петров (none), М-12 empty; Химический without groups;
// Физический: Ф-21 with Сидоров.
struct TFixture {
    TDataBase db{"/nonexistent/"};
    // Kept because the expected report is built by UID, while the form is addressed by indexes.
    TUID ivanov = 0;

    TFixture()
    {
        const TUID test = db.AddTest("Алгоритмы"_cp);
        const TUID math = db.AddFaculty("Математический"_cp);
        const TUID m11 = db.AddItem("М-11"_cp, math);
        ivanov = db.AddItem("Иванов Иван"_cp, m11);
        db.AddItem("Петров Петр"_cp, m11);
        db.AddItem("М-12"_cp, math);
        db.AddFaculty("Химический"_cp);
        db.AddItem("Сидоров Сидор"_cp, db.AddItem("Ф-21"_cp, db.AddFaculty("Физический"_cp)));
        // In {2, 5} the variant comes first and the task second: the details show 2.5, and only 5
        // when variants are hidden.
        db.AddTestLog(0, 3725, {{2, 5}}, 4.25, kMarch5, test, ivanov);
        // Interrupted: no grade and no list of unsolved tasks. It must count as unfinished and
        // stay out of the average, which would otherwise be 2.125 instead of 4.25.
        db.AddTestLog(1, 65, {}, 0, kMarch5 + 1, test, ivanov);
    }
};

QStringList Shown(const TSInfoForm& form)
{
    return {form.FacultyLabel->text(), form.GroupLabel->text(), form.NameLabel->text()};
}

QStringList Figures(const TSInfoForm& form)
{
    return {form.TestsChosenLabel->text(), form.AverageLabel->text(), form.FinishedLabel->text(),
            form.UnfinishedLabel->text()};
}

} // namespace

class TestSInfo : public QObject {
    Q_OBJECT
private slots:
    void walkCoversEveryStudentAndWraps();
    void studentWithAndWithoutResults();
    void hiddenVariantLeavesItOut();
    void emptyDatabaseDisablesTheWalk();
    void reportButtonAsksForThePassword();
};

void TestSInfo::walkCoversEveryStudentAndWraps()
{
    TFixture f;
    TSInfoForm form(nullptr, f.db, [] { return true; });
    // The indexes are faculty, group and student. From the empty М-12 the search also passes
    // Химический, which has no groups, and stops at Сидоров.
    form.ShowStudent({0, 1, 0}); // the empty group: its next student
    form.show();
    QCOMPARE(Shown(form),
             (QStringList{QStringLiteral("Физический"), QStringLiteral("Ф-21"), QStringLiteral("Сидоров Сидор")}));
    QCOMPARE(form.focusWidget(), form.CloseButton);
    QVERIFY(form.CloseButton->isDefault());

    // Starting from the last student, three steps forward wrap to the first and return to Сидоров;
    // three steps back then visit the others in reverse and wrap at the beginning.
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(form.NextButton, Qt::LeftButton);
        names << form.NameLabel->text();
    }
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(form.PrevButton, Qt::LeftButton);
        names << form.NameLabel->text();
    }
    QCOMPARE(names, (QStringList{QStringLiteral("Иванов Иван"), QStringLiteral("Петров Петр"),
                                 QStringLiteral("Сидоров Сидор"), QStringLiteral("Петров Петр"),
                                 QStringLiteral("Иванов Иван"), QStringLiteral("Сидоров Сидор")}));
    QCOMPARE(form.NextButton->toolTip(), QStringLiteral("Выбор следующего студента"));
    QCOMPARE(form.PrevButton->toolTip(), QStringLiteral("Выбор предыдущего студента"));
}

void TestSInfo::studentWithAndWithoutResults()
{
    TFixture f;
    TSInfoForm form(nullptr, f.db, [] { return true; });
    form.ShowStudent({0, 0, 0});
    // One finished attempt, its average in the locale's own notation, then one finished and one
    // unfinished.
    QCOMPARE(Figures(form), (QStringList{QStringLiteral("1"), QLocale().toString(4.25, 'f', 2), QStringLiteral("1"),
                                         QStringLiteral("1")}));
    QVERIFY(form.DetailsMemo->isEnabled());
    QVERIFY(form.DetailsMemo->Text() == BuildStudentReport(f.db, false, true, f.ivanov, SystemReportFormats()));
    QVERIFY(form.DetailsMemo->Text().find("Вариант теста:     Комбинация\r\n"_cp) != std::string::npos);
    QVERIFY(form.DetailsMemo->Text().find("Не решены задания: 2.5\r\n"_cp) != std::string::npos);
    QCOMPARE(form.DetailsMemo->font().pixelSize(), 12);

    QTest::mouseClick(form.NextButton, Qt::LeftButton);
    QCOMPARE(form.NameLabel->text(), QStringLiteral("Петров Петр"));
    // A student without attempts gets four dashes, not zeros, and the details left by Иванов must
    // be gone.
    QCOMPARE(Figures(form), QStringList(4, QStringLiteral("-")));
    QVERIFY(form.DetailsMemo->Text().empty());
    QVERIFY(!form.DetailsMemo->isEnabled());
}

void TestSInfo::hiddenVariantLeavesItOut()
{
    TFixture f;
    // Set before the form is made, so the first text it builds already follows the option.
    f.db.Settings.HideVariant = true;
    TSInfoForm form(nullptr, f.db, [] { return true; });
    form.ShowStudent({0, 0, 0});
    QVERIFY(form.DetailsMemo->Text().find("Вариант"_cp) == std::string::npos);
    QVERIFY(form.DetailsMemo->Text().find("Не решены задания: 5\r\n"_cp) != std::string::npos);
}

void TestSInfo::emptyDatabaseDisablesTheWalk()
{
    TDataBase db("/nonexistent/");
    // A group exists but has no student. The buttons must be off straight from the constructor, as
    // ShowStudent is not called here.
    db.AddItem("М-11"_cp, db.AddFaculty("Математический"_cp));
    TSInfoForm form(nullptr, db, [] { return true; });
    QVERIFY(!form.NextButton->isEnabled());
    QVERIFY(!form.PrevButton->isEnabled());
}

void TestSInfo::reportButtonAsksForThePassword()
{
    TFixture f;
    bool granted = false;
    int asked = 0;
    // Both variables are captured by reference, so the test can change the answer between clicks
    // on the same form.
    TSInfoForm form(nullptr, f.db, [&] {
        ++asked;
        return granted;
    });
    form.ShowStudent({0, 0, 0});
    form.show();

    QStringList opened;
    // Set up before the clicks, because a window run modally keeps mouseClick from returning until
    // it is closed. The first click must open nothing, so the handler is still waiting at the
    // second.
    WhenModal([&](QWidget* window) {
        opened << window->objectName();
        window->close();
    });
    QTest::mouseClick(form.ReportButton, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QVERIFY(opened.isEmpty());

    granted = true;
    QTest::mouseClick(form.ReportButton, Qt::LeftButton);
    // The password is asked again on the second click; the earlier refusal is not remembered.
    QCOMPARE(asked, 2);
    QCOMPARE(opened, QStringList{QStringLiteral("ReportForm")});
}

// The moc output for the class above follows here because the class is declared in this .cpp.
QTEST_MAIN(TestSInfo)
#include "qtest_fSInfo.moc"
