/*
 * Runs the restriction editor form against a small database built in memory and checks both what
 * its widgets show and what reaches the student's records. Each test function starts from fresh
 * data, opens the form on a student given by faculty, group and student positions, and then drives
 * the real buttons, lists and keys. The form edits the database it was given directly, so a test
 * can read the stored entries right after a click. Stored sets use number 0 for a whole test and n
 * for its variant n, the same numbering as the rows of the check list.
 */
#include "admin/fSREditor.h"
#include "base/qtText.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tests/app/appTestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

QStringList Names(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// The check marks as a set of item numbers.
TDBForbidden Marks(const QListWidget* list)
{
    // Row i becomes number i, so the result compares directly with a stored set: row 0 is "Все
    // варианты", row 2 is "Вариант 2".
    TDBForbidden set;
    for (int i = 0; i < list->count(); ++i)
        set.set(std::size_t(i), list->item(i)->checkState() == Qt::Checked);
    return set;
}

// Set({0}) stands for a whole test, Set({1, 2}) for its first two variants, and Set({}) for an
// entry with nothing forbidden.
TDBForbidden Set(std::initializer_list<int> numbers)
{
    TDBForbidden set;
    for (int n : numbers)
        set.set(std::size_t(n));
    return set;
}

// Clicks a check item as the keyboard does.
void Toggle(QListWidget* list, int row)
{
    // The space key acts on the current item, so the row has to be made current first.
    list->setCurrentRow(row);
    QTest::keyClick(list, Qt::Key_Space);
}

} // namespace

class TestSREditor : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and cleanup after it, so no test sees another's
    // changes.
    void init();
    void cleanup();

    void fillsForTheStudent();
    void checkListRules();
    void emptiedEntryGoesWhenTheStudentIsLeft();
    void addAndRemoveKeepThePlaces();
    void stepsRoundEveryStudent();
    void loneStudentStaysShown();

private:
    // Takes positions, not TUIDs: Student(0, 0, 1) is the second student of the first group of the
    // first faculty.
    const TDBStudent& Student(int f, int g, int s) const
    {
        return m_db->Faculties()[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)];
    }
    // Null means that the student has no entry for the test, which differs from an entry whose set
    // is empty. The pointer leads into the student's own list, so ask again after every edit
    // rather than keep it.
    const TDBForbidden* Stored(const TDBStudent& student, TUID test) const
    {
        for (const auto& entry : student.Restricted)
            if (entry.TestUID == test)
                return &entry.Forbidden;
        return nullptr;
    }
    void Open(int f, int g, int s);

    std::unique_ptr<TDataBase> m_db;
    // Declared after the database so that it is destroyed first, as the form works on that
    // database.
    std::unique_ptr<TSREditorForm> m_form;
    TUID m_a = 0, m_b = 0, m_none = 0, m_gone = 0, m_student = 0;
};

// Tests А (three variants), Б (two), "Без вариантов"; faculties Ф1 (groups
// Г1 with two students, an empty one) and Ф2 (Г3 with one). The first student
// has the whole of Б forbidden and an entry of a deleted test.
void TestSREditor::init()
{
    // The data is filled in below by calls, so the path needs no real folder.
    m_db = std::make_unique<TDataBase>("/nonexistent/");
    TDataBase& db = *m_db;
    m_a = AddTest(db, "Тест А"_cp, 3, 1);
    m_b = AddTest(db, "Тест Б"_cp, 2, 1);
    // Added directly, without variants, to cover the check list that has a single item.
    m_none = db.AddTest("Без вариантов"_cp);
    // This test has to exist while its restriction is set and is deleted last, which leaves an
    // entry that refers to no listed test.
    m_gone = AddTest(db, "Удаленный"_cp, 1, 1);
    const TUID f1 = db.AddFaculty("Ф1"_cp);
    const TUID g1 = db.AddItem("Г1"_cp, f1);
    db.AddItem("Пустая"_cp, f1);
    m_student = db.AddItem("Андреев Андрей"_cp, g1);
    db.AddItem("Борисов Борис"_cp, g1);
    // The calls nest from the inside out: faculty, then group, then student, each passing its TUID
    // to the next. This student ends up at positions (1, 0, 0).
    db.AddItem("Васильев Василий"_cp, db.AddItem("Г3"_cp, db.AddFaculty("Ф2"_cp)));
    db.SetRestriction(Set({0}), m_gone, m_student);
    db.SetRestriction(Set({0}), m_b, m_student);
    db.DeleteItem(m_gone);
}

void TestSREditor::cleanup()
{
    // The form goes before the database it works on.
    m_form.reset();
    m_db.reset();
}

void TestSREditor::Open(int f, int g, int s)
{
    // A second call within one test replaces the form but keeps the database, with whatever was
    // changed in it.
    m_form = std::make_unique<TSREditorForm>(nullptr, *m_db);
    m_form->SetStudent(f, g, s);
    m_form->show();
}

void TestSREditor::fillsForTheStudent()
{
    m_form = std::make_unique<TSREditorForm>(nullptr, *m_db);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Редактирование списка запрещенных тестов"));
    // Before a student is set the label holds a dash.
    QCOMPARE(m_form->StudentLabel->text(), QStringLiteral("-"));
    m_form->SetStudent(0, 0, 0);
    m_form->show();
    TSREditorForm& form = *m_form;
    QCOMPARE(form.FacultyLabel->text(), QStringLiteral("Ф1"));
    QCOMPARE(form.GroupLabel->text(), QStringLiteral("Г1"));
    QCOMPARE(form.StudentLabel->text(), QStringLiteral("Андреев Андрей"));
    QVERIFY(form.StudentLabel->font().bold());
    // The deleted test's entry is neither listed nor touched.
    QCOMPARE(Names(form.ListBox1), QStringList{QStringLiteral("Тест Б")});
    // The available list holds the tests for which the student has no entry, in database order.
    QCOMPARE(Names(form.ListBox2), (QStringList{QStringLiteral("Тест А"), QStringLiteral("Без вариантов")}));
    QCOMPARE(form.ListBox1->currentRow(), 0);
    QCOMPARE(form.ListBox2->currentRow(), 0);
    QCOMPARE(Names(form.CheckListBox1),
             (QStringList{QStringLiteral("Все варианты"), QStringLiteral("Вариант 1"), QStringLiteral("Вариант 2")}));
    QCOMPARE(Marks(form.CheckListBox1), Set({0}));
    for (QWidget* control : std::initializer_list<QWidget*>{form.ListBox1, form.ListBox2, form.AddButton,
                                                            form.RemoveButton, form.CheckListBox1})
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    // Filling the lists and setting the marks must not count as an edit.
    QVERIFY(!form.Changed());

    // A student without restrictions: nothing to remove or to check.
    Open(0, 0, 1);
    QVERIFY(m_form->ListBox1->count() == 0);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_form->ListBox1, m_form->RemoveButton, m_form->CheckListBox1})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // Four tests were added and one deleted, so three are on offer.
    QCOMPARE(m_form->ListBox2->count(), 3);
}

void TestSREditor::checkListRules()
{
    Open(0, 0, 1);
    TSREditorForm& form = *m_form;
    // The reference stays good through the test, since the form edits the student's entries and no
    // students are added or removed.
    const TDBStudent& student = Student(0, 0, 1);

    // Added, a test is forbidden as a whole.
    form.ListBox2->setCurrentRow(0);
    form.AddButton->click();
    QVERIFY(form.Changed());
    QCOMPARE(Names(form.ListBox1), QStringList{QStringLiteral("Тест А")});
    QCOMPARE(Marks(form.CheckListBox1), Set({0}));
    QVERIFY(Stored(student, m_a));
    QCOMPARE(*Stored(student, m_a), Set({0}));

    // Each click: the item, then what is checked and stored.
    const struct {
        int item;
        // Expected both as the marks on screen and as the stored set.
        TDBForbidden after;
    } clicks[] = {
        {2, Set({2})},       // a variant clears "Все варианты"
        {1, Set({1, 2})},    //
        {3, Set({1, 2, 3})}, // every variant stays as it is
        {0, Set({0})},       // "Все варианты" clears the variants
        {0, Set({})},        // nothing checked, kept empty while shown
        {3, Set({3})},
    };
    // The rows build on one another, so their order matters. They start from {0}, left by the add:
    // item 2 gives {2}, then item 1 gives {1, 2}. The last row shows that an emptied entry can be
    // filled again.
    for (const auto& c : clicks) {
        Toggle(form.CheckListBox1, c.item);
        QCOMPARE(Marks(form.CheckListBox1), c.after);
        QVERIFY(Stored(student, m_a));
        QCOMPARE(*Stored(student, m_a), c.after);
    }

    // A test without variants has the one item and is forbidden whole.
    form.ListBox2->setCurrentRow(form.ListBox2->count() - 1);
    QCOMPARE(form.ListBox2->currentItem()->text(), QStringLiteral("Без вариантов"));
    form.AddButton->click();
    QCOMPARE(form.ListBox1->currentItem()->text(), QStringLiteral("Без вариантов"));
    QCOMPARE(Names(form.CheckListBox1), QStringList{QStringLiteral("Все варианты")});
    QCOMPARE(*Stored(student, m_none), Set({0}));
}

void TestSREditor::emptiedEntryGoesWhenTheStudentIsLeft()
{
    Open(0, 0, 0);
    TSREditorForm& form = *m_form;
    // "Тест Б" is already selected and holds {0}, so clearing item 0 leaves its entry empty.
    Toggle(form.CheckListBox1, 0);
    QCOMPARE(Marks(form.CheckListBox1), Set({}));
    QVERIFY(Stored(Student(0, 0, 0), m_b));
    // Still listed while shown.
    QCOMPARE(Names(form.ListBox1), QStringList{QStringLiteral("Тест Б")});

    // Stepping away is what drops the emptied entry, not the click that emptied it.
    form.NextButton->click();
    QCOMPARE(form.StudentLabel->text(), QStringLiteral("Борисов Борис"));
    QVERIFY(!Stored(Student(0, 0, 0), m_b));
    // The deleted test's entry stays for the save to drop.
    QVERIFY(Stored(Student(0, 0, 0), m_gone));

    // Closing leaves the student too.
    form.ListBox2->setCurrentRow(0);
    // The second student gets a whole test, which the next key press clears, so closing meets an
    // empty entry.
    form.AddButton->click();
    Toggle(form.CheckListBox1, 0);
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    // QDialog rejects on Escape by default; this form has to report acceptance, as the edits are
    // already in the database.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(Student(0, 0, 1).Restricted.empty());
    // The student ends with no entries, as at the start, yet the flag stays set: it records that
    // edits took place, not a difference in the result.
    QVERIFY(form.Changed());
}

void TestSREditor::addAndRemoveKeepThePlaces()
{
    Open(0, 0, 1);
    TSREditorForm& form = *m_form;
    // Adding the last available test keeps the available list at its end.
    form.ListBox2->setCurrentRow(2);
    // Row 2 was the last of three, so the selection falls back to row 1, "Тест Б", which the next
    // click adds.
    form.AddButton->click();
    QCOMPARE(Names(form.ListBox2), (QStringList{QStringLiteral("Тест А"), QStringLiteral("Тест Б")}));
    QCOMPARE(form.ListBox2->currentRow(), 1);
    form.AddButton->click();
    // The forbidden list follows database order, not the order of adding: "Тест Б" was added
    // second but stands first.
    QCOMPARE(Names(form.ListBox1), (QStringList{QStringLiteral("Тест Б"), QStringLiteral("Без вариантов")}));
    // The added test is selected.
    QCOMPARE(form.ListBox1->currentRow(), 0);
    QCOMPARE(form.ListBox2->currentRow(), 0);
    form.AddButton->click();
    QVERIFY(!form.ListBox2->isEnabled());
    QVERIFY(!form.AddButton->isEnabled());
    QCOMPARE(Names(form.ListBox1),
             (QStringList{QStringLiteral("Тест А"), QStringLiteral("Тест Б"), QStringLiteral("Без вариантов")}));

    // Removing keeps the forbidden list's place, within the list.
    form.ListBox1->setCurrentRow(2);
    form.RemoveButton->click();
    QCOMPARE(Names(form.ListBox1), (QStringList{QStringLiteral("Тест А"), QStringLiteral("Тест Б")}));
    // Row 2 is gone, so the selection moves to the new last row, and the check list must now show
    // the two variants of "Тест Б".
    QCOMPARE(form.ListBox1->currentRow(), 1);
    QCOMPARE(Names(form.CheckListBox1),
             (QStringList{QStringLiteral("Все варианты"), QStringLiteral("Вариант 1"), QStringLiteral("Вариант 2")}));
    QCOMPARE(form.ListBox2->currentRow(), 0);
    QVERIFY(form.AddButton->isEnabled());
    form.RemoveButton->click();
    form.RemoveButton->click();
    QVERIFY(!form.RemoveButton->isEnabled());
    QVERIFY(!form.CheckListBox1->isEnabled());
    QCOMPARE(form.CheckListBox1->count(), 0);
    // Removing drops the entry at once, without waiting for the student to be left.
    QVERIFY(Student(0, 0, 1).Restricted.empty());
    QCOMPARE(form.ListBox2->count(), 3);
}

void TestSREditor::stepsRoundEveryStudent()
{
    Open(0, 0, 0);
    TSREditorForm& form = *m_form;
    QStringList forward;
    // Four steps over three students show the wrap: positions 1, 2, 0, 1. The group "Пустая" has
    // nobody to show and is passed over.
    for (int i = 0; i < 4; ++i) {
        form.NextButton->click();
        forward << form.GroupLabel->text() + QLatin1Char(' ') + form.StudentLabel->text();
    }
    QCOMPARE(forward, (QStringList{QStringLiteral("Г1 Борисов Борис"), QStringLiteral("Г3 Васильев Василий"),
                                   QStringLiteral("Г1 Андреев Андрей"), QStringLiteral("Г1 Борисов Борис")}));
    form.PrevButton->click();
    // From "Борисов Борис" the first step back gives "Андреев Андрей", and the second wraps to the
    // last student, in the other faculty.
    form.PrevButton->click();
    QCOMPARE(form.StudentLabel->text(), QStringLiteral("Васильев Василий"));
    QCOMPARE(form.FacultyLabel->text(), QStringLiteral("Ф2"));
    QCOMPARE(Names(form.ListBox1), QStringList());
}

void TestSREditor::loneStudentStaysShown()
{
    // A separate database with one student; it is declared before the form so that it outlives it.
    TDataBase one("/nonexistent/");
    const TUID test = AddTest(one, "Тест"_cp, 2, 1);
    const TUID student = one.AddItem("Один"_cp, one.AddItem("Г"_cp, one.AddFaculty("Ф"_cp)));
    one.SetRestriction(Set({1}), test, student);
    TSREditorForm form(nullptr, one);
    form.SetStudent(0, 0, 0);
    form.show();
    // With nobody else to go to, a step either way comes back to the same student. The entry {1}
    // is not empty, so it survives, and stepping alone does not count as a change.
    for (QToolButton* step : {form.NextButton, form.PrevButton}) {
        step->click();
        QCOMPARE(form.StudentLabel->text(), QStringLiteral("Один"));
        QCOMPARE(Marks(form.CheckListBox1), Set({1}));
    }
    QVERIFY(!form.Changed());
}

// The Q_OBJECT class is defined in a .cpp file, so its moc code is included at the end.
QTEST_MAIN(TestSREditor)
#include "qtest_fSREditor.moc"
