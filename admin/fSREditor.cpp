/*
 * Edits one student's forbidden tests in a modal window and writes each edit straight into the
 * database. SetStudent stores three positions, and Fill turns the student's entries into
 * ChosenTests, the two row tables and the widgets. The list handlers translate a row into
 * ChosenIndex, TestIndex or AvailableIndex, which the buttons and the variant marks then work
 * from. After an edit the row tables are rebuilt first, then the lists, then the marks, then the
 * enabled states, because each step reads what the one before it set. LeaveStudent must run before
 * the positions change or the window closes, as it tidies the student still shown.
 */
#include "admin/fSREditor.h"

#include "admin/fAdminIcons.h"
#include "admin/uSREditor.h"
#include "base/fGuard.h"
#include "base/qtText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nerrik {

namespace {

QListWidget* TestList(QWidget* Parent, const char* Name)
{
    auto* list = new QListWidget(Parent);
    list->setObjectName(QString::fromLatin1(Name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Shows a dash until Fill supplies the text. The format is plain text because the names come from
// the database, and a label left on automatic detection would render something like "<b>" in a
// name as markup.
QLabel* Value(QWidget* Parent, const char* Name)
{
    auto* label = new QLabel(QStringLiteral("-"), Parent);
    label->setObjectName(QString::fromLatin1(Name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TSREditorForm::TSREditorForm(QWidget* Owner, TDataBase& DataBase)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FDataBase(DataBase)
{
    setObjectName(QStringLiteral("SREditorForm"));
    setWindowTitle(QStringLiteral("Редактирование списка запрещенных тестов"));

    StudentGroupBox = new QGroupBox(QStringLiteral(" Выбор студента "), this);
    StudentGroupBox->setObjectName(QStringLiteral("StudentGroupBox"));
    FacultyLabel = Value(StudentGroupBox, "FacultyLabel");
    GroupLabel = Value(StudentGroupBox, "GroupLabel");
    StudentLabel = Value(StudentGroupBox, "StudentLabel");
    PrevButton = SpeedButton(StudentGroupBox, "PrevButton", ArrowIcon(true),
                             QStringLiteral("Нажмите эту кнопку, чтобы выбрать предыдущего студента"));
    NextButton = SpeedButton(StudentGroupBox, "NextButton", ArrowIcon(false),
                             QStringLiteral("Нажмите эту кнопку, чтобы выбрать следующего студента"));
    auto* who = new QGridLayout(StudentGroupBox);
    who->setContentsMargins(10, 6, 10, 8);
    who->setHorizontalSpacing(8);
    who->setVerticalSpacing(2);
    const QString captions[] = {QStringLiteral("Факультет:"), QStringLiteral("Группа:"), QStringLiteral("Ф.И.О.")};
    QLabel* values[] = {FacultyLabel, GroupLabel, StudentLabel};
    for (int row = 0; row < 3; ++row) {
        who->addWidget(new QLabel(captions[row], StudentGroupBox), row, 0);
        who->addWidget(values[row], row, 1);
    }
    who->setColumnStretch(1, 1);
    auto* steps = new QHBoxLayout;
    steps->setSpacing(4);
    steps->addWidget(PrevButton);
    steps->addWidget(NextButton);
    who->addLayout(steps, 0, 2, 3, 1, Qt::AlignRight | Qt::AlignVCenter);

    ListGroupBox = new QGroupBox(QStringLiteral(" Редактирование списка "), this);
    ListGroupBox->setObjectName(QStringLiteral("ListGroupBox"));
    ListBox1 = TestList(ListGroupBox, "ListBox1");
    ListBox2 = TestList(ListGroupBox, "ListBox2");
    CheckListBox1 = TestList(ListGroupBox, "CheckListBox1");
    AddButton = SpeedButton(ListGroupBox, "AddButton", ArrowIcon(true),
                            QStringLiteral("Добавление теста в список запрещенных тестов"));
    RemoveButton = SpeedButton(ListGroupBox, "RemoveButton", ArrowIcon(false),
                               QStringLiteral("Удаление теста из списка запрещенных тестов"));
    auto* lists = new QGridLayout(ListGroupBox);
    lists->setContentsMargins(10, 6, 10, 10);
    lists->setHorizontalSpacing(8);
    lists->setVerticalSpacing(2);
    lists->addWidget(new QLabel(QStringLiteral("Выбранные тесты:"), ListGroupBox), 0, 0);
    lists->addWidget(ListBox1, 1, 0);
    lists->addItem(new QSpacerItem(0, 6), 2, 0);
    lists->addWidget(new QLabel(QStringLiteral("Запрещенные варианты теста:"), ListGroupBox), 3, 0);
    lists->addWidget(CheckListBox1, 4, 0);
    auto* move = new QVBoxLayout;
    move->addStretch();
    move->addWidget(AddButton);
    move->addWidget(RemoveButton);
    move->addStretch();
    lists->addLayout(move, 1, 1);
    lists->addWidget(new QLabel(QStringLiteral("Доступные тесты:"), ListGroupBox), 0, 2);
    // Spans rows 1 to 4, so the available tests stand beside the chosen list, the spacer, the
    // caption and the variant list together.
    lists->addWidget(ListBox2, 1, 2, 4, 1);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);
    // Spare height is shared three parts to the chosen tests and two to the variants.
    lists->setRowStretch(1, 3);
    lists->setRowStretch(4, 2);

    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    CloseButton->setMinimumWidth(90);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(StudentGroupBox);
    layout->addWidget(ListGroupBox, 1);
    layout->addLayout(bottom);

    Connect(PrevButton, &QToolButton::clicked, this, &TSREditorForm::PrevButtonClick);
    Connect(NextButton, &QToolButton::clicked, this, &TSREditorForm::NextButtonClick);
    Connect(AddButton, &QToolButton::clicked, this, &TSREditorForm::AddButtonClick);
    Connect(RemoveButton, &QToolButton::clicked, this, &TSREditorForm::RemoveButtonClick);
    // currentRowChanged also fires for keyboard moves and for rows set by code, so FillTests
    // blocks signals while it rebuilds a list.
    Connect(ListBox1, &QListWidget::currentRowChanged, this, &TSREditorForm::ListBox1Click);
    Connect(ListBox2, &QListWidget::currentRowChanged, this, &TSREditorForm::ListBox2Click);
    Connect(CheckListBox1, &QListWidget::itemChanged, this, &TSREditorForm::CheckListBox1Click);
    Connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    // The lists' own size hints are larger than the window's drawing; the
    // window takes its drawn size, or what a wider font needs.
    ListBox1->setMinimumSize(200, 90);
    ListBox2->setMinimumSize(200, 90);
    CheckListBox1->setMinimumSize(200, 70);
    // expandedTo takes the larger value of each dimension separately: a hint of 600 by 340 gives a
    // window of 600 by 359. The hint has to be read after the minimum sizes above are set, since
    // it is computed from them.
    setFixedSize(minimumSizeHint().expandedTo(QSize(569, 359)));
}

// The three positions must be stored before Fill, which reads them through Student. Whatever was
// selected for the previous student is replaced there.
void TSREditorForm::SetStudent(std::int32_t Faculty, std::int32_t Group, std::int32_t Student)
{
    FacultyIndex = Faculty;
    GroupIndex = Group;
    StudentIndex = Student;
    Fill();
}

// Looks the student up anew on each call, so no reference is kept across database writes. A
// position out of range, including the initial -1 once cast to an unsigned size, makes at() throw
// std::out_of_range.
const TDBStudent& TSREditorForm::Student() const
{
    return FDataBase.Faculties()
        .at(std::size_t(FacultyIndex))
        .Groups.at(std::size_t(GroupIndex))
        .Students.at(std::size_t(StudentIndex));
}

// Finds the student's entry for the test selected in the forbidden list by its UID. The result is
// null when no test is selected or the student has no such entry. It points into the student's own
// list, so take what is needed from it before writing to the database.
const TDBRestriction* TSREditorForm::Entry() const
{
    if (TestIndex < 0)
        return nullptr;
    const TUID test = FDataBase.Tests()[std::size_t(TestIndex)].UID;
    for (const TDBRestriction& entry : Student().Restricted)
        if (entry.TestUID == test)
            return &entry;
    return nullptr;
}

void TSREditorForm::Fill()
{
    const TDBFaculty& faculty = FDataBase.Faculties().at(std::size_t(FacultyIndex));
    const TDBGroup& group = faculty.Groups.at(std::size_t(GroupIndex));
    FacultyLabel->setText(ToQString(faculty.Name));
    GroupLabel->setText(ToQString(group.Name));
    StudentLabel->setText(ToQString(Student().Name));
    ChosenTests.clear();
    for (const TDBRestriction& entry : Student().Restricted)
        ChosenTests.push_back(entry.TestUID);
    FChosenRows = ListedTests(FDataBase, ChosenTests, true);
    FAvailableRows = ListedTests(FDataBase, ChosenTests, false);
    // This call sets TestIndex, which FillCheckList needs to find the entry whose variants it
    // shows.
    FillTests(ListBox1, FChosenRows, 0);
    FillTests(ListBox2, FAvailableRows, 0);
    FillCheckList();
    Enable();
}

// Serves both lists, and the list passed in decides which index fields are updated. Signals are
// blocked during the rebuild, so the click handlers do not run and those fields have to be set
// here by hand.
void TSREditorForm::FillTests(QListWidget* List, const std::vector<std::int32_t>& Rows, std::int32_t Row)
{
    const QSignalBlocker quiet(List);
    List->clear();
    for (const std::int32_t t : Rows) {
        // A test's name is often wider than the list: the hint shows it whole.
        const QString name = ToQString(FDataBase.Tests()[std::size_t(t)].Name);
        List->addItem(name);
        List->item(List->count() - 1)->setToolTip(name);
    }
    // Clamping lets callers pass a row that has just disappeared. With Rows {2, 5, 7} and Row 3,
    // the selected row is 2 and, for ListBox1, TestIndex becomes 7. An empty list gives -1.
    const std::int32_t at = Rows.empty() ? -1 : std::clamp<std::int32_t>(Row, 0, std::int32_t(Rows.size()) - 1);
    List->setCurrentRow(at);
    if (List == ListBox1) {
        ChosenIndex = at;
        TestIndex = at < 0 ? -1 : Rows[std::size_t(at)];
    } else {
        AvailableIndex = at;
    }
}

// Row 0 stands for the whole test and row k for variant k, the same numbering as the bits of
// TDBForbidden, so a row number can be used as a bit number directly. Without an entry the list
// stays empty.
void TSREditorForm::FillCheckList()
{
    const QSignalBlocker quiet(CheckListBox1);
    CheckListBox1->clear();
    const TDBRestriction* entry = Entry();
    if (!entry)
        return;
    const auto variants = std::int32_t(FDataBase.Tests()[std::size_t(TestIndex)].Variants.size());
    CheckListBox1->addItem(QStringLiteral("Все варианты"));
    for (std::int32_t k = 1; k <= variants; ++k)
        CheckListBox1->addItem(QStringLiteral("Вариант %1").arg(k));
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    ShowMarks(entry->Forbidden);
}

// Setting a check state emits itemChanged, which would send CheckListBox1Click back to the
// database, hence the blocker. It may be nested inside the one in FillCheckList, because a
// QSignalBlocker restores the state it found. Rows beyond the size of the set are shown unchecked.
void TSREditorForm::ShowMarks(const TDBForbidden& Set)
{
    const QSignalBlocker quiet(CheckListBox1);
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(std::size_t(i) < Set.size() && Set.test(std::size_t(i)) ? Qt::Checked
                                                                                                      : Qt::Unchecked);
}

void TSREditorForm::Enable()
{
    ListBox1->setEnabled(ListBox1->count() > 0);
    ListBox2->setEnabled(ListBox2->count() > 0);
    AddButton->setEnabled(AvailableIndex >= 0);
    RemoveButton->setEnabled(ChosenIndex >= 0);
    CheckListBox1->setEnabled(ChosenIndex >= 0);
}

void TSREditorForm::ListBox1Click()
{
    const std::int32_t row = ListBox1->currentRow();
    ChosenIndex = row;
    // ChosenIndex is a row of the list, while TestIndex is the position in Tests that FChosenRows
    // holds for that row.
    TestIndex = row < 0 || std::size_t(row) >= FChosenRows.size() ? -1 : FChosenRows[std::size_t(row)];
    FillCheckList();
    Enable();
}

void TSREditorForm::ListBox2Click()
{
    const std::int32_t row = ListBox2->currentRow();
    AvailableIndex = row < 0 || std::size_t(row) >= FAvailableRows.size() ? -1 : row;
    Enable();
}

// Forbids the selected available test as a whole by storing a set with just bit 0, then selects it
// in the forbidden list so that its variants can be marked at once.
void TSREditorForm::AddButtonClick()
{
    if (AvailableIndex < 0)
        return;
    // Taken before FAvailableRows is rebuilt, since the same row then belongs to another test.
    const std::int32_t test = FAvailableRows[std::size_t(AvailableIndex)];
    const TUID uid = FDataBase.Tests()[std::size_t(test)].UID;
    FDataBase.SetRestriction(TDBForbidden().set(0), uid, Student().UID);
    ChosenTests.push_back(uid);
    FChanged = true;
    FChosenRows = ListedTests(FDataBase, ChosenTests, true);
    FAvailableRows = ListedTests(FDataBase, ChosenTests, false);
    const auto added = std::find(FChosenRows.begin(), FChosenRows.end(), test) - FChosenRows.begin();
    FillTests(ListBox1, FChosenRows, std::int32_t(added));
    // Keeping the row number selects the test that followed the added one: with {1, 4, 6} and row
    // 1, test 4 leaves, and row 1 of {1, 6} is test 6. If the last row left, FillTests clamps to
    // the new last one.
    FillTests(ListBox2, FAvailableRows, AvailableIndex);
    FillCheckList();
    Enable();
}

void TSREditorForm::RemoveButtonClick()
{
    if (TestIndex < 0)
        return;
    const TUID uid = FDataBase.Tests()[std::size_t(TestIndex)].UID;
    // Remembers the selected available test by its position in Tests, because the removed test
    // enters that list and can shift its rows. With {1, 6} and test 6 selected, the return of test
    // 4 gives {1, 4, 6}, and test 6 is found again at row 2.
    const std::int32_t available = AvailableIndex < 0 ? -1 : FAvailableRows[std::size_t(AvailableIndex)];
    FDataBase.SetRestriction({}, uid, Student().UID);
    std::erase(ChosenTests, uid);
    FChanged = true;
    FChosenRows = ListedTests(FDataBase, ChosenTests, true);
    FAvailableRows = ListedTests(FDataBase, ChosenTests, false);
    FillTests(ListBox1, FChosenRows, ChosenIndex);
    const auto kept = std::find(FAvailableRows.begin(), FAvailableRows.end(), available) - FAvailableRows.begin();
    FillTests(ListBox2, FAvailableRows, std::size_t(kept) < FAvailableRows.size() ? std::int32_t(kept) : 0);
    FillCheckList();
    Enable();
}

// Collects the marks into a set and writes it when it differs from the stored one. Equal sets end
// the handler early, because itemChanged also reports changes that are not about check marks.
void TSREditorForm::CheckListBox1Click()
{
    const TDBRestriction* entry = Entry();
    if (!entry)
        return;
    TDBForbidden checked;
    for (int i = 0; i < CheckListBox1->count() && std::size_t(i) < checked.size(); ++i)
        checked.set(std::size_t(i), CheckListBox1->item(i)->checkState() == Qt::Checked);
    // A copy, because the entry lives in the database that is written to below.
    const TDBForbidden old = entry->Forbidden;
    if (checked == old)
        return;
    // CheckedSet receives both sets, so it can tell which mark was just changed. Its result may
    // differ from the marks on screen, and ShowMarks therefore redraws them from what was stored.
    const TDBForbidden stored = CheckedSet(old, checked);
    FDataBase.StoreRestriction(stored, FDataBase.Tests()[std::size_t(TestIndex)].UID, Student().UID);
    FChanged = true;
    ShowMarks(stored);
}

// Drops the entries of the shown student in which nothing is forbidden. This waits until the
// student is left, so a test whose marks have all been cleared can stay listed while its variants
// are still being edited. Before the first SetStudent there is no student to tidy.
void TSREditorForm::LeaveStudent()
{
    if (FacultyIndex < 0)
        return;
    for (const TUID dropped : DropEmptyRestrictions(FDataBase, Student().UID))
        std::erase(ChosenTests, dropped);
}

// The tidying comes first, since it works on the student at the current positions and SetStudent
// replaces them.
void TSREditorForm::PrevButtonClick()
{
    LeaveStudent();
    const TStudentPlace place = StepStudent(FDataBase, {FacultyIndex, GroupIndex, StudentIndex}, -1);
    SetStudent(place.Faculty, place.Group, place.Student);
}

void TSREditorForm::NextButtonClick()
{
    LeaveStudent();
    const TStudentPlace place = StepStudent(FDataBase, {FacultyIndex, GroupIndex, StudentIndex}, 1);
    SetStudent(place.Faculty, place.Group, place.Student);
}

// Escape and the title bar's close button reach QDialog through reject, so they end in the same
// way as the button.
void TSREditorForm::reject()
{
    accept();
}

// accept ends here too, which makes this the one place where the last student is tidied. The
// closing call stands outside the guarded block and follows it.
void TSREditorForm::done(int Result)
{
    Guard(this, [this] { LeaveStudent(); });
    QDialog::done(Result);
}

} // namespace nerrik
