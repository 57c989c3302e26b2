/*
 * Drives the student editor through its lists, buttons, keys and boxes, then checks what the
 * window shows and what reaches the data files. Before each test init writes the standard database
 * into a fresh program folder. Open shows the editor directly on a database read from there, while
 * LoadedMain starts the main window, whose menu item opens the editor and saves after it. Message
 * and input boxes are answered by a Dialogs::Script, real modal windows by a WhenModal callback;
 * both have to be set up before the click or trigger that opens the box, since that call returns
 * after the box has closed. SaveAndRead closes the loop by reading the saved files into a second
 * database.
 */
#include "admin/fSEditor.h"
#include "admin/fSREditor.h"
#include "app/fMain.h"
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tests/app/appTestSupport.h"
#include "tests/support/qtKeys.h"
#include "tests/support/qtModal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Two faculties, stored in name order: Исторический with И-1 (Зайцев) and
// Физико-математический with ФМ-1 (Андреев, with two attempts and variant 2
// of Тест А forbidden; Борисов) and ФМ-2 (борисов БОРИС, with one attempt).
struct TIds {
    // The tests' UIDs as AddTest returned them, so that a restriction read back from the files can
    // be matched to its test.
    TUID TestA = 0, TestB = 0;
};

// Adding a member returns its UID, which is the parent for the next level, so a faculty has to
// exist before its groups and a group before its students. The indexes used in the tests follow
// the name order of the stored tree, not the order of the calls here.
TIds FillStandard(TDataBase& db)
{
    TIds ids;
    ids.TestA = AddTest(db, "Тест А"_cp, 3, 1);
    ids.TestB = AddTest(db, "Тест Б"_cp, 1, 1);
    db.AddItem("Зайцев Захар"_cp, db.AddItem("И-1"_cp, db.AddFaculty("Исторический"_cp)));
    const TUID physics = db.AddFaculty("Физико-математический"_cp);
    const TUID fm1 = db.AddItem("ФМ-1"_cp, physics);
    const TUID fm2 = db.AddItem("ФМ-2"_cp, physics);
    const TUID andreev = db.AddItem("Андреев Андрей"_cp, fm1);
    db.AddItem("Борисов Борис"_cp, fm1);
    // Андреев's two entries differ in variant, duration, grade, start, test and number of unsolved
    // tasks, so entries swapped or mixed up by a move show in the comparison of
    // movedStudentTakesLogAndRestrictions.
    db.AddTestLog(2, 754, {{1, 1}}, 4.37, 45000.25, ids.TestA, andreev);
    db.AddTestLog(1, 60, {}, 0, 45001.5, ids.TestB, andreev);
    // The bit number is the variant number: bit 2 forbids variant 2, the same number as the row
    // ticked in forbiddenVariantStopsTheStartButton.
    db.SetRestriction(TDBForbidden().set(2), ids.TestA, andreev);
    // This name differs from the Борисов of ФМ-1 in letter case alone, which makes moving that one
    // here a clash of names. The log entry shows whether the replaced student's data went, and
    // whether clearing Андреев's log leaves other students' logs alone.
    db.AddTestLog(1, 300, {}, 3.5, 45002, ids.TestB, db.AddItem("борисов БОРИС"_cp, fm2));
    return ids;
}

// Takes the texts in display order, so comparing with a list checks order and count along with the
// names. An empty list widget gives an empty result.
QStringList Rows(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Works for faculties, groups and students alike, as it needs no more than a Name in each item.
// The names are converted to QString to be comparable with the literals of the tests.
template <class TItems> QStringList Names(const TItems& items)
{
    QStringList names;
    for (const auto& item : items)
        names << ToQString(item.Name);
    return names;
}

// Indexes are those of the stored tree, from zero. at() throws std::out_of_range for a missing
// member, so a wrong index stops the test instead of reading past the end. The result refers into
// db: copy it when the tree is going to change.
const TDBStudent& StudentAt(const TDataBase& db, int f, int g, int s)
{
    return db.Faculties().at(std::size_t(f)).Groups.at(std::size_t(g)).Students.at(std::size_t(s));
}

// Changing the current row emits the list's signals, through which the editor refills the lower
// lists and updates its buttons. The focus is set first because the editor's keys act on the
// focused level.
void Select(QListWidget* list, int row)
{
    list->setFocus();
    list->setCurrentRow(row);
}

} // namespace

// Qt Test runs each private slot as a test of its own, with init before and cleanup after it.
// Helpers such as Open stand outside the slots section, otherwise they would be run as tests too.
class TestSEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyDatabaseOffersOnlyTheNewFaculty();
    void addingChecksTheNamesAndLandsOnDisk();
    void typedNameRefusesCharactersOutsideTheCodePage();
    void renamingAndDeletingAskAndLandOnDisk();
    void movedStudentTakesLogAndRestrictions();
    void moveOntoTheSameNameAsksFirst();
    void logsAndRestrictionsCleared();
    void keysActOnTheFocusedLevel();
    void closingAsksOnlyAfterChanges();

    // From here on the tests start at the main window, so they cover the password prompt, the
    // saving and the reloading around the editor as well.
    void mainWindowAsksForThePassword();
    void mainWindowSavesOnlyTheStudentsFile();
    void cancelDiscardsEveryChange();
    void failedSaveKeepsTheOldFiles();
    void forbiddenVariantStopsTheStartButton();

private:
    /// The editor on the standard database as the files hold it.
    void Open();
    /// Saves as the main window does after "Сохранить" and reads the files back.
    std::unique_ptr<TDataBase> SaveAndRead();
    /// A main window on the files, shown and loaded.
    std::unique_ptr<TMainForm> LoadedMain();

    // The order of these members matters: they are destroyed from the last to the first, so the
    // form goes before the database it was built on, and the database before the folder with its
    // files.
    std::unique_ptr<TProgramFolder> m_folder;
    std::unique_ptr<TDataBase> m_db;
    std::unique_ptr<TSEditorForm> m_form;
    // Set by the callback that fills the files, and set anew when a test writes the files a second
    // time.
    TIds m_ids;
};

// A new folder for each test keeps what one test saves from reaching the next.
void TestSEditor::init()
{
    m_folder = std::make_unique<TProgramFolder>();
    m_folder->Write([this](TDataBase& db) { m_ids = FillStandard(db); });
}

// Takes the objects down in the reverse order of their use: the form was built on *m_db, and the
// files of the folder are needed for as long as a test reads them.
void TestSEditor::cleanup()
{
    m_form.reset();
    m_db.reset();
    m_folder.reset();
}

void TestSEditor::Open()
{
    // The editor works on this object in memory; the files keep their old content until
    // SaveAndRead or the main window saves.
    m_db = m_folder->Read();
    m_form = std::make_unique<TSEditorForm>(nullptr, *m_db);
    m_form->show();
}

// The result is a second database, independent of m_db, so the checks see what was written and not
// what is still in memory. m_db and the form stay usable, which lets a test save, go on editing
// and save again.
std::unique_ptr<TDataBase> TestSEditor::SaveAndRead()
{
    m_db->Save(SaveStudents);
    return m_folder->Read();
}

std::unique_ptr<TMainForm> TestSEditor::LoadedMain()
{
    auto form = std::make_unique<TMainForm>();
    form->show();
    // Loading goes on while events are processed, so the loop runs until the second panel says it
    // is ready. When the time limit passes first, a warning is printed and the form is returned
    // all the same.
    if (!QTest::qWaitFor([&] { return form->PanelText(1) == QStringLiteral(" Готово"); }))
        qWarning("the database did not load");
    return form;
}

void TestSEditor::emptyDatabaseOffersOnlyTheNewFaculty()
{
    // Replaces the folder made by init, as this test needs files without any faculty, group or
    // student.
    m_folder = std::make_unique<TProgramFolder>();
    m_folder->Write([](TDataBase&) {});
    Open();
    TSEditorForm& form = *m_form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Редактор студентов"));
    QVERIFY(form.FacultyAddButton->isEnabled());
    // The element type is spelled out because the controls are pointers to different widget
    // classes, from which no common type could be deduced. The object name in the failure text
    // tells which control was enabled.
    for (QWidget* control : std::initializer_list<QWidget*>{
             form.ListBox1, form.FacultyDeleteButton, form.FacultyRenameButton, form.ListBox2, form.GroupDeleteButton,
             form.GroupAddButton, form.GroupRenameButton, form.ListBox3, form.StudentDeleteButton,
             form.StudentAddButton, form.ForbiddenButton, form.StudentRenameButton, form.ClearLogButton,
             form.AllowAllButton, form.ComboBox1, form.ComboBox2, form.MoveButton})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));

    Dialogs::Script script;
    script.input(QStringLiteral("Математический"));
    form.FacultyAddButton->click();
    QCOMPARE(script.asked().at(0).caption, QStringLiteral("Добавление нового факультета"));
    QCOMPARE(script.asked().at(0).text, QStringLiteral("Введите название добавляемого факультета"));
    QCOMPARE(script.asked().at(0).value, QString());
    QCOMPARE(Rows(form.ListBox1), QStringList{QStringLiteral("Математический")});
    QCOMPARE(form.ListBox1->currentRow(), 0);
    // The new faculty is selected at once, so a group can be added to it. A student still needs a
    // group, and the choice of a move target needs a student.
    QVERIFY(form.GroupAddButton->isEnabled());
    QVERIFY(!form.StudentAddButton->isEnabled());
    QVERIFY(!form.ComboBox1->isEnabled());
    QVERIFY(form.Modified);
}

void TestSEditor::addingChecksTheNamesAndLandsOnDisk()
{
    Open();
    TSEditorForm& form = *m_form;
    Select(form.ListBox1, 1);
    QCOMPARE(Rows(form.ListBox2), (QStringList{QStringLiteral("ФМ-1"), QStringLiteral("ФМ-2")}));
    QCOMPARE(Rows(form.ListBox3), (QStringList{QStringLiteral("Андреев Андрей"), QStringLiteral("Борисов Борис")}));
    // Starts from row 1 so that the cases can tell a selection left alone (1) from one moved to
    // the existing namesake (0).
    Select(form.ListBox3, 1);

    // What each typed name meets; the refused ones add nothing.
    const struct {
        // Names are compared exactly: "андреев андрей" is new beside "Андреев Андрей". Each line
        // break, CR LF or LF, becomes one space. Blanks alone and characters without a place in
        // the code page, such as Ω, are refused.
        QString typed;
        QString message; ///< empty: added
        QStringList names;
        // The row after the click: an invalid name leaves row 1, a duplicate selects the student
        // who has it, row 0, and an added name takes the new last row, 2 and then 3.
        int selected;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("Введено неправильное имя для студента"), {}, 1},
        {QStringLiteral("Ωмега Ω"), QStringLiteral("Введено неправильное имя для студента"), {}, 1},
        {QStringLiteral("Андреев Андрей"), QStringLiteral("Студент с таким именем уже существует"), {}, 0},
        {QStringLiteral("андреев андрей"), QString(), {QStringLiteral("андреев андрей")}, 2},
        {QStringLiteral("Иванов\r\nИван\nИванович"), QString(), {QStringLiteral("Иванов Иван Иванович")}, 3},
    };
    // Grows with the cases: an accepted name is appended, while a refused one has an empty names
    // list and leaves it as it was.
    QStringList expected = Rows(form.ListBox3);
    for (const auto& c : cases) {
        Dialogs::Script script;
        script.input(c.typed);
        if (!c.message.isEmpty())
            script.message(Dialogs::Button::Ok);
        form.StudentAddButton->click();
        // Nothing left over means that the message box queued for a refused name really was shown.
        QCOMPARE(script.pending(), std::size_t(0));
        QCOMPARE(script.asked().at(0).caption, QStringLiteral("Добавление нового студента"));
        QCOMPARE(script.asked().at(0).text, QStringLiteral("Введите Ф.И.О. добавляемого студента"));
        if (!c.message.isEmpty()) {
            QCOMPARE(script.lastMessage(), c.message);
            // The two refusals look different: an invalid name gives an error box under "Ошибка",
            // a duplicate an information box under the caption of the input box.
            const bool invalid = c.message.startsWith(QStringLiteral("Введено"));
            QCOMPARE(script.asked().at(1).caption,
                     invalid ? QStringLiteral("Ошибка") : QStringLiteral("Добавление нового студента"));
            QCOMPARE(script.asked().at(1).icon, invalid ? Dialogs::Icon::Error : Dialogs::Icon::Information);
        }
        expected << c.names;
        QCOMPARE(Rows(form.ListBox3), expected);
        QCOMPARE(form.ListBox3->currentRow(), c.selected);
        QCOMPARE(form.StudentIndex, c.selected);
    }

    // A group name of the other faculty is new here; one of this faculty is not.
    {
        Dialogs::Script script;
        // The answers serve two clicks: the first takes the duplicate name and the message, the
        // second the new name. The input box of the second click is therefore number 2 in asked().
        script.input(QStringLiteral("ФМ-2")).message(Dialogs::Button::Ok).input(QStringLiteral("И-1"));
        form.GroupAddButton->click();
        QCOMPARE(script.lastMessage(), QStringLiteral("Группа с таким названием (номером) уже существует"));
        QCOMPARE(form.ListBox2->currentRow(), 1);
        form.GroupAddButton->click();
        QCOMPARE(script.asked().at(2).text, QStringLiteral("Введите название (номер) добавляемой группы"));
    }
    QCOMPARE(Rows(form.ListBox2), (QStringList{QStringLiteral("ФМ-1"), QStringLiteral("ФМ-2"), QStringLiteral("И-1")}));
    QCOMPARE(form.ListBox2->currentRow(), 2);
    // The new group is selected and has no students yet, but one can already be added.
    QVERIFY(Rows(form.ListBox3).isEmpty());
    QVERIFY(form.StudentAddButton->isEnabled());
    {
        Dialogs::Script script;
        script.input(QStringLiteral("Исторический")).message(Dialogs::Button::Ok);
        form.FacultyAddButton->click();
        QCOMPARE(script.lastMessage(), QStringLiteral("Факультет с таким названием уже существует"));
        // The refused name leads to the faculty that has it, so the selection jumps from row 1 to
        // row 0.
        QCOMPARE(form.ListBox1->currentRow(), 0);
    }

    // In the window added names stand last; after saving and reading they are in name order. И-1
    // comes before ФМ-1, which moves ФМ-1 from index 0 to 1.
    const auto back = SaveAndRead();
    const TDBFaculty& physics = back->Faculties().at(1);
    QCOMPARE(Names(physics.Groups),
             (QStringList{QStringLiteral("И-1"), QStringLiteral("ФМ-1"), QStringLiteral("ФМ-2")}));
    QCOMPARE(Names(physics.Groups[1].Students),
             (QStringList{QStringLiteral("андреев андрей"), QStringLiteral("Андреев Андрей"),
                          QStringLiteral("Борисов Борис"), QStringLiteral("Иванов Иван Иванович")}));
    QCOMPARE(back->Faculties().size(), std::size_t(2));
}

void TestSEditor::typedNameRefusesCharactersOutsideTheCodePage()
{
    Open();
    Select(m_form->ListBox1, 1);
    // No script is set here, so the real input box opens and its edit field is tested. In the test
    // before, the script handed over Ω directly, and the check after the box had to refuse it.
    WhenModal([](QWidget* box) {
        auto* edit = box->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
        QVERIFY(edit);
        Type(edit, QStringLiteral("Ωмега Ω Петров"));
        // Both Ω are dropped while typing and everything else is kept, so the blanks on either
        // side of the second one end up next to each other.
        QCOMPARE(edit->text(), QStringLiteral("мега  Петров"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    m_form->StudentAddButton->click();
    QCOMPARE(m_form->ListBox3->currentItem()->text(), QStringLiteral("мега  Петров"));
    const auto back = SaveAndRead();
    // The name sorts behind Андреев and Борисов, and its double blank survives the saving.
    QCOMPARE(Names(back->Faculties().at(1).Groups.at(0).Students).last(), QStringLiteral("мега  Петров"));
}

void TestSEditor::renamingAndDeletingAskAndLandOnDisk()
{
    Open();
    TSEditorForm& form = *m_form;
    Select(form.ListBox1, 1);
    Select(form.ListBox2, 1);
    {
        // A double click renames; the box starts from the name.
        Dialogs::Script script;
        // The line break at the end is removed, not turned into a blank: the row reads "ФМ-3".
        script.input(QStringLiteral("ФМ-3\r\n"));
        // Emits the list's signal directly, so the test needs no mouse position inside the item.
        emit form.ListBox2->itemDoubleClicked(form.ListBox2->item(1));
        QCOMPARE(script.asked().at(0).caption, QStringLiteral("Переименование группы"));
        QCOMPARE(script.asked().at(0).text, QStringLiteral("Введите новое название (номер) группы"));
        QCOMPARE(script.asked().at(0).value, QStringLiteral("ФМ-2"));
    }
    QCOMPARE(Rows(form.ListBox2), (QStringList{QStringLiteral("ФМ-1"), QStringLiteral("ФМ-3")}));
    {
        // An empty name is refused and the name stays.
        Dialogs::Script script;
        script.input(QString()).message(Dialogs::Button::Ok);
        form.GroupRenameButton->click();
        QCOMPARE(script.lastMessage(), QStringLiteral("Введено неправильное название для группы"));
    }
    QCOMPARE(form.ListBox2->item(1)->text(), QStringLiteral("ФМ-3"));
    Select(form.ListBox2, 0);
    Select(form.ListBox3, 1);
    {
        Dialogs::Script script;
        script.input(QStringLiteral("Борисов Борис Борисович"));
        form.StudentRenameButton->click();
        QCOMPARE(script.asked().at(0).caption, QStringLiteral("Редактирование имени студента"));
        QCOMPARE(script.asked().at(0).text, QStringLiteral("Введите новые Ф.И.О. студента"));
        QCOMPARE(script.asked().at(0).value, QStringLiteral("Борисов Борис"));
    }
    {
        // "No" keeps the student, "Yes" deletes it and the list keeps its place.
        Dialogs::Script script;
        script.message(Dialogs::Button::No).message(Dialogs::Button::Yes);
        // The first click meets "No" and the row count stays 2; the second meets "Yes". The
        // question quotes the new name, so it uses the result of the renaming above.
        form.StudentDeleteButton->click();
        QCOMPARE(Rows(form.ListBox3).size(), 2);
        form.StudentDeleteButton->click();
        QCOMPARE(script.asked().at(1).caption, QStringLiteral("Удаление студента"));
        QCOMPARE(
            script.asked().at(1).text,
            QStringLiteral("Вы действительно хотите удалить студента \"Борисов Борис Борисович\" и все его данные?"));
        QCOMPARE(script.asked().at(1).icon, Dialogs::Icon::Question);
        QCOMPARE(script.asked().at(1).buttons, Dialogs::Buttons::YesNo);
    }
    QCOMPARE(Rows(form.ListBox3), QStringList{QStringLiteral("Андреев Андрей")});
    QCOMPARE(form.ListBox3->currentRow(), 0);
    QCOMPARE(form.focusWidget(), form.ListBox3);
    {
        Dialogs::Script script;
        script.message(Dialogs::Button::Yes);
        Select(form.ListBox1, 0);
        form.FacultyDeleteButton->click();
        QCOMPARE(script.lastMessage(), QStringLiteral("Вы действительно хотите удалить факультет "
                                                      "\"Исторический\"\r\nсо всеми группами и студентами?"));
        QCOMPARE(script.asked().at(0).caption, QStringLiteral("Удаление факультета"));
    }
    // With Исторический gone the remaining faculty moves to row 0 and is selected, and its groups
    // appear without another click.
    QCOMPARE(Rows(form.ListBox1), QStringList{QStringLiteral("Физико-математический")});
    QCOMPARE(Rows(form.ListBox2), (QStringList{QStringLiteral("ФМ-1"), QStringLiteral("ФМ-3")}));
    QCOMPARE(form.ListBox2->currentRow(), 0);
    {
        Dialogs::Script script;
        script.message(Dialogs::Button::Yes);
        Select(form.ListBox2, 1);
        form.GroupDeleteButton->click();
        QCOMPARE(script.lastMessage(),
                 QStringLiteral("Вы действительно хотите удалить группу \"ФМ-3\" со всеми ее студентами?"));
    }

    const auto back = SaveAndRead();
    QCOMPARE(Names(back->Faculties()), QStringList{QStringLiteral("Физико-математический")});
    QCOMPARE(Names(back->Faculties()[0].Groups), QStringList{QStringLiteral("ФМ-1")});
    QCOMPARE(Names(back->Faculties()[0].Groups[0].Students), QStringList{QStringLiteral("Андреев Андрей")});
    QCOMPARE(back->StudentCount(), 1);
}

void TestSEditor::movedStudentTakesLogAndRestrictions()
{
    Open();
    TSEditorForm& form = *m_form;
    Select(form.ListBox1, 1);
    // A copy and not a reference, because the move takes this student out of the tree.
    const TDBStudent before = StudentAt(*m_db, 1, 0, 0);

    // The student's own group is not offered.
    QVERIFY(form.ComboBox1->isEnabled());
    QVERIFY(!form.ComboBox2->isEnabled());
    // Item 0 is the prompt, so item 2 is the student's own faculty. Of its two groups just ФМ-2 is
    // offered, as ФМ-1 is where the student already is.
    QVERIFY(Choose(form.ComboBox1, 2));
    QCOMPARE(Items(form.ComboBox2), (QStringList{QStringLiteral("Выберите группу"), QStringLiteral("ФМ-2")}));
    // A faculty alone is no target; the button waits until a group is chosen too.
    QVERIFY(!form.MoveButton->isEnabled());
    QVERIFY(Choose(form.ComboBox1, 1));
    QCOMPARE(Items(form.ComboBox2), (QStringList{QStringLiteral("Выберите группу"), QStringLiteral("И-1")}));
    QVERIFY(Choose(form.ComboBox2, 1));
    QVERIFY(form.MoveButton->isEnabled());
    form.MoveButton->click();
    QCOMPARE(Rows(form.ListBox3), QStringList{QStringLiteral("Борисов Борис")});
    // The choice of the target stays for the next student.
    QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("И-1"));
    QVERIFY(form.Modified);

    const auto back = SaveAndRead();
    const auto& history = back->Faculties().at(0).Groups.at(0).Students;
    QCOMPARE(Names(history), (QStringList{QStringLiteral("Андреев Андрей"), QStringLiteral("Зайцев Захар")}));
    const TDBStudent& after = history[0];
    // A move gives the student a new UID, so a UID remembered from before no longer leads
    // anywhere; the search for the old one at the end confirms it.
    QVERIFY(after.UID != before.UID);
    QCOMPARE(after.TestLog.size(), std::size_t(2));
    // Compared position by position, so the order of the entries has to survive as well. For the
    // unsolved tasks the number is compared.
    for (std::size_t i = 0; i < 2; ++i) {
        QCOMPARE(after.TestLog[i].TestUID, before.TestLog[i].TestUID);
        QCOMPARE(after.TestLog[i].Variant, before.TestLog[i].Variant);
        QCOMPARE(after.TestLog[i].Duration, before.TestLog[i].Duration);
        QCOMPARE(after.TestLog[i].Grade, before.TestLog[i].Grade);
        QCOMPARE(after.TestLog[i].StartTime, before.TestLog[i].StartTime);
        QCOMPARE(after.TestLog[i].UsExercises.size(), before.TestLog[i].UsExercises.size());
    }
    QCOMPARE(after.Restricted.size(), std::size_t(1));
    QCOMPARE(after.Restricted[0].TestUID, m_ids.TestA);
    QCOMPARE(after.Restricted[0].Forbidden, TDBForbidden().set(2));
    std::int32_t f, g, s;
    QVERIFY(!back->FindMember(before.UID, f, g, s));
}

void TestSEditor::moveOntoTheSameNameAsksFirst()
{
    Open();
    TSEditorForm& form = *m_form;
    Select(form.ListBox1, 1);
    Select(form.ListBox3, 1);
    QVERIFY(Choose(form.ComboBox1, 2));
    QVERIFY(Choose(form.ComboBox2, 1));
    {
        Dialogs::Script script;
        // One answer for each of two clicks: Cancel must leave both the list and Modified
        // untouched, and Ok then carries out the move.
        script.message(Dialogs::Button::Cancel).message(Dialogs::Button::Ok);
        form.MoveButton->click();
        QCOMPARE(script.asked().at(0).caption, QStringLiteral("Перемещение студента"));
        QCOMPARE(script.asked().at(0).text, QStringLiteral("В группе назначения уже есть студент с точно таким "
                                                           "же\r\nименем. При перемещении его данные будут утеряны"));
        QCOMPARE(script.asked().at(0).buttons, Dialogs::Buttons::OkCancel);
        QCOMPARE(Rows(form.ListBox3).size(), 2);
        QVERIFY(!form.Modified);
        form.MoveButton->click();
    }
    const auto back = SaveAndRead();
    const auto& target = back->Faculties().at(1).Groups.at(1).Students;
    // One student is left, under the spelling of the one who moved: "борисов БОРИС" was replaced,
    // not joined by a second entry.
    QCOMPARE(Names(target), QStringList{QStringLiteral("Борисов Борис")});
    // The replaced student's log went with it.
    QVERIFY(target[0].TestLog.empty());
}

void TestSEditor::logsAndRestrictionsCleared()
{
    Open();
    TSEditorForm& form = *m_form;
    Select(form.ListBox1, 1);
    // Андреев, selected along with the group, has a log and a restriction, so both buttons are on.
    // Борисов has neither, and nothing could be cleared for him.
    QVERIFY(form.ClearLogButton->isEnabled());
    QVERIFY(form.AllowAllButton->isEnabled());
    Select(form.ListBox3, 1);
    QVERIFY(!form.ClearLogButton->isEnabled());
    QVERIFY(!form.AllowAllButton->isEnabled());
    Select(form.ListBox3, 0);
    {
        Dialogs::Script script;
        // The first two answers go to the restrictions, refused and then confirmed, and the third
        // to the log, which is why the log's question is number 2 in asked().
        script.message(Dialogs::Button::No).message(Dialogs::Button::Yes).message(Dialogs::Button::Yes);
        form.AllowAllButton->click();
        QVERIFY(form.AllowAllButton->isEnabled());
        form.AllowAllButton->click();
        QCOMPARE(script.asked().at(1).caption, QStringLiteral("Разрешение тестов"));
        QCOMPARE(script.asked().at(1).text,
                 QStringLiteral("Вы действительно хотите разрешить для студента \"Андреев Андрей\" все тесты?"));
        // With the last restriction gone there is nothing more to allow, so the button turns
        // itself off; the log button does the same below.
        QVERIFY(!form.AllowAllButton->isEnabled());
        form.ClearLogButton->click();
        QCOMPARE(script.asked().at(2).caption, QStringLiteral("Очистка журнала тестирования"));
        QCOMPARE(script.lastMessage(),
                 QStringLiteral("Вы действительно хотите очистить журнал тестирования студента \"Андреев Андрей\"?"));
        QVERIFY(!form.ClearLogButton->isEnabled());
    }
    {
        const auto back = SaveAndRead();
        QVERIFY(StudentAt(*back, 1, 0, 0).TestLog.empty());
        QVERIFY(StudentAt(*back, 1, 0, 0).Restricted.empty());
        // The others keep theirs.
        QCOMPARE(StudentAt(*back, 1, 1, 0).TestLog.size(), std::size_t(1));
    }
    {
        Dialogs::Script script;
        script.message(Dialogs::Button::Yes);
        // Before this click the one log left belongs to the student in ФМ-2, who is not in the
        // lists shown, so the clearing has to reach past the selection.
        form.ClearAllLogsButton->click();
        QCOMPARE(script.asked().at(0).caption, QStringLiteral("Очистка журналов тестирования"));
        QCOMPARE(script.lastMessage(),
                 QStringLiteral("Вы действительно хотите очистить журналы тестирования всех студентов?"));
    }
    const auto back = SaveAndRead();
    for (const auto& faculty : back->Faculties())
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students)
                QVERIFY(student.TestLog.empty());
}

void TestSEditor::keysActOnTheFocusedLevel()
{
    Open();
    TSEditorForm& form = *m_form;
    // Without an active window setFocus would merely be remembered, and the editor would not see
    // the focus change to another level.
    QApplication::setActiveWindow(&form);
    // Selects a member on all three levels, which deleting and renaming need.
    Select(form.ListBox1, 1);
    // A column's buttons count as its level just like its list. Plus and minus of the keypad act
    // as Insert and Delete, while the minus of the main keys and Insert or Delete with Shift or
    // Ctrl do nothing.
    const struct {
        QWidget* widget;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString caption; ///< empty: nothing opens
    } cases[] = {
        {form.ListBox3, Qt::Key_Insert, Qt::NoModifier, QStringLiteral("Добавление нового студента")},
        {form.ForbiddenButton, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("Добавление нового студента")},
        {form.StudentRenameButton, Qt::Key_F2, Qt::NoModifier, QStringLiteral("Редактирование имени студента")},
        {form.ListBox3, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("Удаление студента")},
        {form.ListBox2, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("Удаление группы")},
        {form.GroupRenameButton, Qt::Key_F2, Qt::NoModifier, QStringLiteral("Переименование группы")},
        {form.ListBox1, Qt::Key_Insert, Qt::NoModifier, QStringLiteral("Добавление нового факультета")},
        {form.FacultyRenameButton, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("Удаление факультета")},
        {form.ListBox1, Qt::Key_Delete, Qt::ShiftModifier, QString()},
        {form.ListBox3, Qt::Key_Insert, Qt::ControlModifier, QString()},
        {form.ListBox2, Qt::Key_Minus, Qt::NoModifier, QString()},
    };
    for (const auto& c : cases) {
        Dialogs::Script script;
        // Adding and renaming open an input box, which is cancelled; the remaining captions belong
        // to delete questions, which are answered "No".
        const bool input = c.caption.startsWith(QStringLiteral("Добав")) ||
                           c.caption.startsWith(QStringLiteral("Пере")) ||
                           c.caption.startsWith(QStringLiteral("Редакт"));
        if (!c.caption.isEmpty()) {
            if (input)
                script.cancelInput();
            else
                script.message(Dialogs::Button::No);
        }
        c.widget->setFocus();
        QTest::keyClick(c.widget, c.key, c.modifiers);
        QCOMPARE(script.asked().size(), std::size_t(c.caption.isEmpty() ? 0 : 1));
        if (!c.caption.isEmpty())
            QCOMPARE(script.asked()[0].caption, c.caption);
    }
    // All boxes were cancelled or refused, so merely opening them must not mark the database as
    // changed.
    QVERIFY(!form.Modified);
}

void TestSEditor::closingAsksOnlyAfterChanges()
{
    Open();
    // Nothing was changed, so the window closes without a question and no script is needed.
    m_form->CancelButton->click();
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Rejected));

    const struct {
        Dialogs::Button answer;
        bool open;
        // Compared when the window has closed; -1 just fills the place for the answer that keeps
        // it open.
        int result;
    } cases[] = {
        {Dialogs::Button::Cancel, true, -1},
        {Dialogs::Button::No, false, QDialog::Rejected},
        {Dialogs::Button::Yes, false, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        Open();
        {
            Dialogs::Script script;
            script.input(QStringLiteral("Новый")).message(c.answer);
            m_form->FacultyAddButton->click();
            // Escape asks the same question as closing by the button would have to: the faculty
            // added just before has set Modified.
            QTest::keyClick(m_form.get(), Qt::Key_Escape);
            QCOMPARE(script.asked().at(1).caption, QStringLiteral("Выход из редактора"));
            QCOMPARE(script.lastMessage(), QStringLiteral("В базу данных были внесены изменения. Сохранить их?"));
            QCOMPARE(script.asked().at(1).buttons, Dialogs::Buttons::YesNoCancel);
        }
        QCOMPARE(m_form->isVisible(), c.open);
        if (!c.open)
            QCOMPARE(m_form->result(), c.result);
    }
    // Saving accepts the window without a question, even when nothing was changed.
    Open();
    m_form->SaveButton->click();
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
}

void TestSEditor::mainWindowAsksForThePassword()
{
    // Writes the files again, now with a password, before the main window loads them.
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        db.ChangePassword({}, "учитель"_cp);
    });
    const auto main = LoadedMain();
    for (const auto& [typed, opened] :
         {std::pair{QStringLiteral("ученик"), false}, {QStringLiteral("учитель"), true}}) {
        QStringList shown;
        // The first callback handles the password prompt. For the right password it sets up the
        // second one before pressing OK, because the editor opens as soon as the prompt is
        // accepted.
        WhenModal([&, typed = typed, opened = opened](QWidget* prompt) {
            shown << prompt->objectName();
            prompt->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->setText(typed);
            if (opened)
                WhenModal([&](QWidget* next) {
                    shown << next->objectName();
                    QTest::keyClick(next, Qt::Key_Escape);
                });
            prompt->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        });
        Dialogs::Script script;
        if (!opened)
            script.message(Dialogs::Button::Ok);
        main->MIStudentsEditor->trigger();
        // A wrong password shows the prompt and a message but no editor; the right one shows both
        // windows.
        QCOMPARE(shown.size(), opened ? 2 : 1);
        QCOMPARE(shown.back(), opened ? QStringLiteral("SEditorForm") : QStringLiteral("AccessForm"));
    }
}

void TestSEditor::mainWindowSavesOnlyTheStudentsFile()
{
    // Taken before the main window starts, so the comparison also covers anything it might write
    // while loading.
    const QByteArray tests = m_folder->Bytes(QStringLiteral("Tests.dat"));
    const QByteArray students = m_folder->Bytes(QStringLiteral("Students.dat"));
    const auto main = LoadedMain();
    Dialogs::Script script;
    script.input(QStringLiteral("Экономический"));
    WhenModal([](QWidget* window) {
        auto* editor = qobject_cast<TSEditorForm*>(window);
        QVERIFY(editor);
        editor->FacultyAddButton->click();
        editor->SaveButton->click();
    });
    main->MIStudentsEditor->trigger();
    QCOMPARE(m_folder->Bytes(QStringLiteral("Tests.dat")), tests);
    QVERIFY(m_folder->Bytes(QStringLiteral("Students.dat")) != students);
    // The main window's choice has the new faculty right after the editor closes, behind its
    // prompt item.
    QCOMPARE(Items(main->FacultyComboBox),
             (QStringList{QStringLiteral("Выберите свой факультет"), QStringLiteral("Исторический"),
                          QStringLiteral("Физико-математический"), QStringLiteral("Экономический")}));
    QCOMPARE(main->PanelText(1), QStringLiteral(" Готово"));
}

void TestSEditor::cancelDiscardsEveryChange()
{
    const QByteArray students = m_folder->Bytes(QStringLiteral("Students.dat"));
    const auto main = LoadedMain();
    Dialogs::Script script;
    // "Yes" confirms the deletion in the editor, "No" refuses to save when it is closed.
    script.message(Dialogs::Button::Yes).message(Dialogs::Button::No);
    WhenModal([](QWidget* window) {
        auto* editor = qobject_cast<TSEditorForm*>(window);
        QVERIFY(editor);
        editor->FacultyDeleteButton->click();
        editor->CancelButton->click();
    });
    main->MIStudentsEditor->trigger();
    QCOMPARE(script.pending(), std::size_t(0));
    QCOMPARE(m_folder->Bytes(QStringLiteral("Students.dat")), students);
    // The deleted faculty came back from the files.
    QCOMPARE(main->DataBase()->Faculties().size(), std::size_t(2));
    // The two faculties and the prompt item: the list on screen was refilled along with the
    // database.
    QCOMPARE(main->FacultyComboBox->count(), 3);
}

void TestSEditor::failedSaveKeepsTheOldFiles()
{
    const QByteArray students = m_folder->Bytes(QStringLiteral("Students.dat"));
    const QByteArray settings = m_folder->Bytes(QStringLiteral("Settings.dat"));
    const auto main = LoadedMain();
    Dialogs::Script script;
    script.input(QStringLiteral("Экономический")).message(Dialogs::Button::Ok);
    WhenModal([&main](QWidget* window) {
        auto* editor = qobject_cast<TSEditorForm*>(window);
        QVERIFY(editor);
        editor->FacultyAddButton->click();
        // Set when the editor is already open, so that it strikes in the save that follows
        // SaveButton. Throwing at step 1 breaks that save off as a failed write would, and the
        // message box has to show the text of the error.
        main->DataBase()->SaveStepHook = [](int step) {
            if (step == 1)
                throw ENerrikError("Ошибка записи файла Students.dat"_cp);
        };
        editor->SaveButton->click();
    });
    main->MIStudentsEditor->trigger();
    QCOMPARE(script.asked().back().caption, QStringLiteral("Nerrik"));
    QCOMPARE(script.lastMessage(), QStringLiteral("Ошибка записи файла Students.dat"));
    // The interrupted save must leave the files as they were, byte for byte, the settings file
    // included.
    QCOMPARE(m_folder->Bytes(QStringLiteral("Students.dat")), students);
    QCOMPARE(m_folder->Bytes(QStringLiteral("Settings.dat")), settings);
    QCOMPARE(m_folder->Read()->Faculties().size(), std::size_t(2));
    QCOMPARE(main->PanelText(1), QStringLiteral(" Готово"));
    // The faculty added in the editor is gone from memory too, so the main window agrees with the
    // files again.
    QCOMPARE(main->DataBase()->Faculties().size(), std::size_t(2));
}

void TestSEditor::forbiddenVariantStopsTheStartButton()
{
    const auto main = LoadedMain();
    WhenModal([](QWidget* window) {
        auto* editor = qobject_cast<TSEditorForm*>(window);
        QVERIFY(editor);
        Select(editor->ListBox1, 1);
        // Борисов has no restriction at the start, so the one found at the end comes from this
        // dialog.
        Select(editor->ListBox3, 1);
        // Set up before ForbiddenButton is clicked, as that click does not return until the inner
        // window closes.
        WhenModal([](QWidget* inner) {
            auto* forbidden = qobject_cast<TSREditorForm*>(inner);
            QVERIFY(forbidden);
            QCOMPARE(forbidden->StudentLabel->text(), QStringLiteral("Борисов Борис"));
            forbidden->ListBox2->setCurrentRow(0);
            forbidden->AddButton->click();
            forbidden->CheckListBox1->setCurrentRow(2);
            // Space ticks the current row, 2, and so forbids variant 2.
            QTest::keyClick(forbidden->CheckListBox1, Qt::Key_Space);
            forbidden->CloseButton->click();
        });
        editor->ForbiddenButton->click();
        QVERIFY(editor->Modified);
        QVERIFY(editor->AllowAllButton->isEnabled());
        editor->SaveButton->click();
    });
    main->MIStudentsEditor->trigger();

    // The main window's lists begin with a prompt, so row 1 of the editor is item 2 here. The
    // faculty is already chosen when the editor closes; group, student and test are chosen below.
    QCOMPARE(main->FacultyComboBox->currentIndex(), 2);
    QVERIFY(Choose(main->GroupComboBox, 1));
    QVERIFY(Choose(main->StudentComboBox, 2));
    QVERIFY(Choose(main->TestComboBox, 1));
    // Going through the items shows that the restriction stops just variant 2 and that the button
    // comes back for variant 3.
    for (const auto& [item, allowed] : {std::pair{0, true}, {1, true}, {2, false}, {3, true}}) {
        QVERIFY(Choose(main->VariantComboBox, item));
        QVERIFY2(main->StartButton->isEnabled() == allowed, qPrintable(main->VariantComboBox->currentText()));
    }
    const auto back = m_folder->Read();
    QCOMPARE(StudentAt(*back, 1, 0, 1).Restricted.size(), std::size_t(1));
    QCOMPARE(StudentAt(*back, 1, 0, 1).Restricted[0].Forbidden, TDBForbidden().set(2));
}

// Supplies main with a QApplication and runs the slots. The moc file is included below because a
// Q_OBJECT class defined in a source file needs its generated code in the same unit.
QTEST_MAIN(TestSEditor)
#include "qtest_fSEditor.moc"
