/*
 * Shows the database's tree in three dependent lists and turns clicks and keys into changes of it.
 * FacultyIndex, GroupIndex and StudentIndex hold the selected rows, which are also positions in
 * the database's own sequences, with -1 for no selection. A handler changes the database, sets
 * Modified and refreshes what the change affects. Fill works downwards from one level to the
 * students, then FillMoveArea, FillTargets and Enable bring the move boxes and the buttons into
 * line. The indexes must therefore be current before any of these is called.
 */
#include "admin/fSEditor.h"

#include "admin/fAdminIcons.h"
#include "admin/fSREditor.h"
#include "admin/uSEditor.h"
#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "storage/uDataBase.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nerrik {

namespace {

using TLevel = TSEditorForm::TLevel;

// What each level asks and tells.
struct TLevelTexts {
    // The texts are UTF-8 bytes and have to pass through Utf before they are shown.
    const char* AddCaption;
    const char* AddPrompt;
    const char* Invalid;
    // Shown under AddCaption when AddClick finds the name among the items of the same parent.
    const char* Exists;
    const char* RenameCaption;
    const char* RenamePrompt;
    const char* DeleteCaption;
    // The question is put together as DeleteBefore, the quoted name, DeleteAfter, so both parts
    // carry their own spaces or line break next to the name.
    const char* DeleteBefore;
    const char* DeleteAfter;
};

// The rows stand in the order of TLevel, because Texts uses the level's number as the index: Group
// is 1 and takes the second row. A new or moved level needs the same change here.
const TLevelTexts kTexts[] = {
    {"Добавление нового факультета", "Введите название добавляемого факультета",
     "Введено неправильное название для факультета", "Факультет с таким названием уже существует",
     "Переименование факультета", "Введите новое название факультета", "Удаление факультета",
     "Вы действительно хотите удалить факультет ", "\r\nсо всеми группами и студентами?"},
    {"Добавление новой группы", "Введите название (номер) добавляемой группы",
     "Введено неправильное название для группы", "Группа с таким названием (номером) уже существует",
     "Переименование группы", "Введите новое название (номер) группы", "Удаление группы",
     "Вы действительно хотите удалить группу ", " со всеми ее студентами?"},
    {"Добавление нового студента", "Введите Ф.И.О. добавляемого студента", "Введено неправильное имя для студента",
     "Студент с таким именем уже существует", "Редактирование имени студента", "Введите новые Ф.И.О. студента",
     "Удаление студента", "Вы действительно хотите удалить студента ", " и все его данные?"},
};

const TLevelTexts& Texts(TLevel Level)
{
    return kTexts[int(Level)];
}

QString Utf(const char* Text)
{
    return QString::fromUtf8(Text);
}

QString Quoted(const std::string& Name)
{
    return QStringLiteral("\"") + ToQString(Name) + QStringLiteral("\"");
}

QListWidget* NameList(QWidget* Parent, const char* Name)
{
    auto* list = new QListWidget(Parent);
    list->setObjectName(QString::fromLatin1(Name));
    // With single selection the list's current row can stand for the one chosen item, which is
    // what the three index fields record.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A group may hold thousands of names: all rows are one height, measured once.
    list->setUniformItemSizes(true);
    return list;
}

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Caption, const QString& Hint)
{
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setToolTip(Hint);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. With this off, Enter is left to the button made default explicitly,
    // SaveButton.
    button->setAutoDefault(false);
    return button;
}

// Builds a drop-down list whose entry 0 is the placeholder. Real entries start at 1, so readers
// subtract one from currentIndex(), and -1 then means that nothing is chosen.
QComboBox* TargetList(QWidget* Parent, const char* Name, const QString& Placeholder, const QString& Hint)
{
    auto* list = new QComboBox(Parent);
    list->setObjectName(QString::fromLatin1(Name));
    list->setToolTip(Hint);
    // The width follows the fixed minimum length and not the longest entry, so a long faculty or
    // group name doesn't widen the box.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(14);
    list->addItem(Placeholder);
    return list;
}

// A level's list with its delete and add buttons below it, and what else goes in that row.
QVBoxLayout* ListColumn(QListWidget* List, QToolButton* Delete, QToolButton* Add, QWidget* Rest)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(Delete);
    row->addWidget(Add);
    // The stretch keeps the two small buttons at the left and pushes Rest to the right edge.
    row->addStretch();
    // The student column passes null here, since its further buttons go into a grid under the row.
    if (Rest)
        row->addWidget(Rest);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(List, 1);
    column->addLayout(row);
    return column;
}

// Works for faculties, groups and students alike, as it needs just a size, iteration and a Name.
// The rows keep the order of Items, which lets a row number serve as a position in the database.
// Clearing and refilling can change the current row, so the caller blocks the list's signals and
// sets the row afterwards.
template <class TItems> void FillNames(QListWidget* List, const TItems& Items)
{
    QStringList names;
    names.reserve(qsizetype(Items.size()));
    for (const auto& item : Items)
        names.append(ToQString(item.Name));
    List->clear();
    List->addItems(names);
    // A long name ends in an ellipsis in the narrow lists: the hint shows it whole.
    for (int i = 0; i < List->count(); ++i)
        List->item(i)->setToolTip(names[i]);
}

// Refills a drop-down list after its placeholder, keeping the item chosen before when its text is still there.
void RefillKeeping(QComboBox* Box, const QStringList& Items)
{
    // Entry 0 is the placeholder and counts as no choice, so its text isn't searched for among the
    // new items.
    const QString chosen = Box->currentIndex() > 0 ? Box->currentText() : QString();
    const QSignalBlocker quiet(Box);
    // Removing entry 1 until one entry is left spares the placeholder at 0.
    while (Box->count() > 1)
        Box->removeItem(1);
    Box->addItems(Items);
    // The position in Items is one less than the entry in the box. If the chosen text is second in
    // Items, indexOf gives 1 and entry 2 is selected; if it is gone, -1 leads back to the
    // placeholder. With equal texts the first one wins.
    const int at = chosen.isEmpty() ? -1 : Items.indexOf(chosen);
    Box->setCurrentIndex(at < 0 ? 0 : at + 1);
}

} // namespace

// Builds the controls, lays them out, connects them and only then fills the lists. Fill must come
// after all the controls exist, because it ends in Enable, which touches the buttons of all three
// levels and the move boxes. The widgets belong to their Qt parents, so nothing is deleted by
// hand.
TSEditorForm::TSEditorForm(QWidget* Owner, TDataBase& DataBase)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FDataBase(DataBase)
{
    setObjectName(QStringLiteral("SEditorForm"));
    setWindowTitle(QStringLiteral("Редактор студентов"));

    FacultyGroupBox = new QGroupBox(QStringLiteral(" Список факультетов "), this);
    FacultyGroupBox->setObjectName(QStringLiteral("FacultyGroupBox"));
    ListBox1 = NameList(FacultyGroupBox, "ListBox1");
    FacultyDeleteButton = SpeedButton(FacultyGroupBox, "FacultyDeleteButton", DeleteIcon(),
                                      QStringLiteral("Удаление выбранного факультета"));
    FacultyAddButton =
        SpeedButton(FacultyGroupBox, "FacultyAddButton", AddIcon(), QStringLiteral("Добавление нового факультета"));
    FacultyRenameButton = Button(FacultyGroupBox, "FacultyRenameButton", QStringLiteral("Переименовать"),
                                 QStringLiteral("Переименование выбранного факультета"));
    auto* faculties = ListColumn(ListBox1, FacultyDeleteButton, FacultyAddButton, FacultyRenameButton);
    faculties->setContentsMargins(8, 4, 8, 8);
    FacultyGroupBox->setLayout(faculties);

    GroupGroupBox = new QGroupBox(QStringLiteral(" Список групп "), this);
    GroupGroupBox->setObjectName(QStringLiteral("GroupGroupBox"));
    ListBox2 = NameList(GroupGroupBox, "ListBox2");
    GroupDeleteButton =
        SpeedButton(GroupGroupBox, "GroupDeleteButton", DeleteIcon(), QStringLiteral("Удаление выбранной группы"));
    GroupAddButton = SpeedButton(GroupGroupBox, "GroupAddButton", AddIcon(), QStringLiteral("Добавление новой группы"));
    GroupRenameButton = Button(GroupGroupBox, "GroupRenameButton", QStringLiteral("Переименовать"),
                               QStringLiteral("Переименование выбранной группы"));
    auto* groups = ListColumn(ListBox2, GroupDeleteButton, GroupAddButton, GroupRenameButton);
    groups->setContentsMargins(8, 4, 8, 8);
    GroupGroupBox->setLayout(groups);

    StudentGroupBox = new QGroupBox(QStringLiteral(" Список студентов "), this);
    StudentGroupBox->setObjectName(QStringLiteral("StudentGroupBox"));
    ListBox3 = NameList(StudentGroupBox, "ListBox3");
    StudentDeleteButton = SpeedButton(StudentGroupBox, "StudentDeleteButton", DeleteIcon(),
                                      QStringLiteral("Удаление выбранного студента"));
    StudentAddButton =
        SpeedButton(StudentGroupBox, "StudentAddButton", AddIcon(), QStringLiteral("Добавление нового студента"));
    ForbiddenButton = Button(StudentGroupBox, "ForbiddenButton", QStringLiteral("Запрещенные тесты"),
                             QStringLiteral("Редактирование списка запрещенных тестов для выбранного студента"));
    StudentRenameButton = Button(StudentGroupBox, "StudentRenameButton", QStringLiteral("Редактировать имя"),
                                 QStringLiteral("Редактирование имени студента"));
    ClearLogButton = Button(StudentGroupBox, "ClearLogButton", QStringLiteral("Очистить журнал"),
                            QStringLiteral("Очистка журнала тестирования выбранного студента"));
    AllowAllButton = Button(StudentGroupBox, "AllowAllButton", QStringLiteral("Разрешить все тесты"),
                            QStringLiteral("Отмена запрещения всех тестов для выбранного студента"));
    ComboBox1 = TargetList(StudentGroupBox, "ComboBox1", QStringLiteral("Выберите факультет"),
                           QStringLiteral("Выберите факультет, куда следует переместить учащегося"));
    ComboBox2 = TargetList(StudentGroupBox, "ComboBox2", QStringLiteral("Выберите группу"),
                           QStringLiteral("Выберите группу, куда следует переместить учащегося"));
    MoveButton = SpeedButton(StudentGroupBox, "MoveButton", ArrowIcon(false),
                             QStringLiteral("Перемещение выбранного учащегося"));
    // SpeedButton fixed the size at 28 by 26, too narrow for a caption. Resetting the minimum and
    // maximum lets the layout size the button by its text, with the height still at least 26.
    MoveButton->setMinimumSize(0, 26);
    MoveButton->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    MoveButton->setText(QStringLiteral("Переместить"));
    MoveButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* studentButtons = new QGridLayout;
    studentButtons->setSpacing(4);
    studentButtons->addWidget(ForbiddenButton, 0, 0);
    studentButtons->addWidget(StudentRenameButton, 0, 1);
    studentButtons->addWidget(ClearLogButton, 1, 0);
    studentButtons->addWidget(AllowAllButton, 1, 1);
    auto* students = ListColumn(ListBox3, StudentDeleteButton, StudentAddButton, nullptr);
    students->addLayout(studentButtons);

    auto* move = new QVBoxLayout;
    move->setSpacing(2);
    move->addWidget(new QLabel(QStringLiteral("Факультет:"), StudentGroupBox));
    move->addWidget(ComboBox1);
    move->addSpacing(6);
    move->addWidget(new QLabel(QStringLiteral("Группа:"), StudentGroupBox));
    move->addWidget(ComboBox2);
    move->addSpacing(8);
    move->addWidget(MoveButton, 0, Qt::AlignRight);
    move->addStretch();
    auto* studentBox = new QHBoxLayout(StudentGroupBox);
    studentBox->setContentsMargins(8, 4, 8, 8);
    studentBox->setSpacing(10);
    studentBox->addLayout(students, 1);
    studentBox->addLayout(move);

    ClearAllLogsButton = Button(this, "ClearAllLogsButton", QStringLiteral("Очистить журнал тестирования"),
                                QStringLiteral("Очистка журналов тестирования всех студентов"));
    SaveButton = Button(this, "SaveButton", QStringLiteral("Сохранить"), QString());
    // Enter presses this button when the control with the focus doesn't use the key itself.
    SaveButton->setDefault(true);
    CancelButton = Button(this, "CancelButton", QStringLiteral("Отмена"), QString());
    for (QPushButton* button : {SaveButton, CancelButton})
        button->setMinimumWidth(90);

    auto* left = new QVBoxLayout;
    left->addWidget(FacultyGroupBox, 1);
    left->addWidget(GroupGroupBox, 1);
    auto* tree = new QHBoxLayout;
    // Spare width is shared 2 to 5 between the left column and the student box.
    tree->addLayout(left, 2);
    tree->addWidget(StudentGroupBox, 5);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ClearAllLogsButton);
    bottom->addStretch();
    bottom->addWidget(SaveButton);
    bottom->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tree, 1);
    layout->addLayout(bottom);

    // Wires the same four actions for each level. The lambdas capture level by value, since the
    // loop variable is gone by the time a signal arrives.
    for (const TLevel level : {TLevel::Faculty, TLevel::Group, TLevel::Student}) {
        const QToolButton* add = level == TLevel::Faculty ? FacultyAddButton
                                 : level == TLevel::Group ? GroupAddButton
                                                          : StudentAddButton;
        const QToolButton* remove = level == TLevel::Faculty ? FacultyDeleteButton
                                    : level == TLevel::Group ? GroupDeleteButton
                                                             : StudentDeleteButton;
        const QPushButton* rename = level == TLevel::Faculty ? FacultyRenameButton
                                    : level == TLevel::Group ? GroupRenameButton
                                                             : StudentRenameButton;
        Connect(add, &QToolButton::clicked, this, [this, level] { AddClick(level); });
        Connect(remove, &QToolButton::clicked, this, [this, level] { DeleteClick(level); });
        Connect(rename, &QPushButton::clicked, this, [this, level] { RenameClick(level); });
        // A double click on a row does the same as the level's rename button.
        Connect(List(level), &QListWidget::itemDoubleClicked, this, [this, level] { RenameClick(level); });
    }
    // currentRowChanged reports moves made with the arrow keys as well as with the mouse, so the
    // lists below follow both.
    Connect(ListBox1, &QListWidget::currentRowChanged, this, &TSEditorForm::ListBox1Click);
    Connect(ListBox2, &QListWidget::currentRowChanged, this, &TSEditorForm::ListBox2Click);
    Connect(ListBox3, &QListWidget::currentRowChanged, this, &TSEditorForm::ListBox3Click);
    Connect(ForbiddenButton, &QPushButton::clicked, this, &TSEditorForm::ForbiddenButtonClick);
    Connect(ClearLogButton, &QPushButton::clicked, this, &TSEditorForm::ClearLogButtonClick);
    Connect(AllowAllButton, &QPushButton::clicked, this, &TSEditorForm::AllowAllButtonClick);
    Connect(ClearAllLogsButton, &QPushButton::clicked, this, &TSEditorForm::ClearAllLogsButtonClick);
    // activated is emitted for a choice made by the user, not for setCurrentIndex, so refilling
    // the boxes in code doesn't come back into these handlers.
    Connect(ComboBox1, &QComboBox::activated, this, &TSEditorForm::ComboBox1Change);
    Connect(ComboBox2, &QComboBox::activated, this, &TSEditorForm::ComboBox2Change);
    Connect(MoveButton, &QToolButton::clicked, this, &TSEditorForm::MoveButtonClick);
    Connect(SaveButton, &QPushButton::clicked, this, &QDialog::accept);
    // Goes to this class's reject, not straight to QDialog's, so that unsaved changes are asked
    // about.
    Connect(CancelButton, &QPushButton::clicked, this, &TSEditorForm::reject);

    // The keys act on the level whose list or buttons have the focus.
    for (QWidget* watched : std::initializer_list<QWidget*>{ListBox1, FacultyRenameButton, ListBox2, GroupRenameButton,
                                                            ListBox3, ForbiddenButton, StudentRenameButton})
        watched->installEventFilter(this);

    // The lists' own size hints are larger than the window's drawing; the
    // window takes its drawn size, or what a wider font needs.
    ListBox1->setMinimumSize(160, 80);
    ListBox2->setMinimumSize(160, 80);
    ListBox3->setMinimumSize(220, 170);
    // One call fills all three lists, since each level goes on to fill the one below.
    Fill(TLevel::Faculty, 0);
    // expandedTo takes the larger value in each direction: a hint of 640 by 300 gives 640 by 352.
    // The lists are filled and the minimum sizes set before the hint is read.
    setFixedSize(minimumSizeHint().expandedTo(QSize(601, 352)));
}

QListWidget* TSEditorForm::List(TLevel Level) const
{
    return Level == TLevel::Faculty ? ListBox1 : Level == TLevel::Group ? ListBox2 : ListBox3;
}

// Refills one list from the database, stores the resulting row in that level's index and then
// calls itself for the next level down. The indexes of the levels above must already be right, as
// they pick the groups or students to show.
void TSEditorForm::Fill(TLevel Level, std::int32_t Row)
{
    const TDBFaculties& faculties = FDataBase.Faculties();
    QListWidget* list = List(Level);
    std::int32_t count = 0;
    {
        // Clearing and filling would otherwise emit currentRowChanged and run the ListBox click
        // handlers halfway through, against a half-built list. The index is therefore set by hand
        // below. The block ends before the lower levels are filled.
        const QSignalBlocker quiet(list);
        if (Level == TLevel::Faculty) {
            FillNames(list, faculties);
        } else if (Level == TLevel::Group) {
            if (FacultyIndex >= 0)
                FillNames(list, faculties[std::size_t(FacultyIndex)].Groups);
            else
                list->clear();
        } else if (GroupIndex >= 0) {
            // A GroupIndex of 0 or more implies a valid FacultyIndex: without a faculty the group
            // list is emptied and its index becomes -1.
            FillNames(list, faculties[std::size_t(FacultyIndex)].Groups[std::size_t(GroupIndex)].Students);
        } else {
            list->clear();
        }
        count = std::int32_t(list->count());
        // Keeps the wanted row inside the list. With 4 items left, Row 4 becomes 3, so deleting
        // the last item selects the new last one; an empty list gives -1.
        const std::int32_t at = count == 0 ? -1 : std::clamp<std::int32_t>(Row, 0, count - 1);
        list->setCurrentRow(at);
        (Level == TLevel::Faculty ? FacultyIndex : Level == TLevel::Group ? GroupIndex : StudentIndex) = at;
    }
    // A changed selection here makes the lists below stale, so they start again at their first
    // row, down to the students.
    if (Level == TLevel::Faculty)
        Fill(TLevel::Group, 0);
    else if (Level == TLevel::Group)
        Fill(TLevel::Student, 0);
    else {
        FillMoveArea();
        Enable();
    }
}

// Reads the faculty names again, as they may have been added, renamed or deleted, and keeps the
// chosen one by its text because positions may have shifted. FillTargets must follow, since the
// groups offered depend on the faculty that ends up chosen.
void TSEditorForm::FillMoveArea()
{
    QStringList faculties;
    for (const TDBFaculty& faculty : FDataBase.Faculties())
        faculties.append(ToQString(faculty.Name));
    RefillKeeping(ComboBox1, faculties);
    FillTargets();
}

// Refills the list of destination groups and FTargets together; the two must stay in step. Entry k
// of ComboBox2 stands for FTargets[k - 1], so with FTargets holding 0 and 2, entry 2 means the
// group at position 2.
void TSEditorForm::FillTargets()
{
    // The placeholder gives -1 here, which is passed on to MoveTargets as no faculty chosen.
    const std::int32_t faculty = ComboBox1->currentIndex() - 1;
    FTargets = MoveTargets(FDataBase, faculty, FacultyIndex, GroupIndex);
    QStringList groups;
    for (const std::int32_t g : FTargets)
        groups.append(ToQString(FDataBase.Faculties()[std::size_t(faculty)].Groups[std::size_t(g)].Name));
    RefillKeeping(ComboBox2, groups);
    Enable();
}

// Works out the state of the buttons and lists anew from the three indexes and the selected
// student's record. It has to be called after each change to a selection, a test log or a list of
// restrictions, or the buttons show the earlier state.
void TSEditorForm::Enable()
{
    const bool faculty = FacultyIndex >= 0;
    const bool group = GroupIndex >= 0;
    const bool student = StudentIndex >= 0;
    for (QWidget* control : std::initializer_list<QWidget*>{ListBox1, FacultyDeleteButton, FacultyRenameButton})
        control->setEnabled(faculty);
    for (QWidget* control : std::initializer_list<QWidget*>{ListBox2, GroupDeleteButton, GroupRenameButton})
        control->setEnabled(group);
    // Adding needs a parent, not a selected item: a faculty with no groups yet still allows the
    // first one. FacultyAddButton needs no parent and isn't touched here, so it works with an
    // empty database too.
    GroupAddButton->setEnabled(faculty);
    for (QWidget* control :
         std::initializer_list<QWidget*>{ListBox3, StudentDeleteButton, ForbiddenButton, StudentRenameButton})
        control->setEnabled(student);
    StudentAddButton->setEnabled(group);
    // The three positions are followed only when a student is selected, as -1 turned into
    // std::size_t would be far out of range. The pointer is used just within this call.
    const TDBStudent* record = student ? &FDataBase.Faculties()[std::size_t(FacultyIndex)]
                                              .Groups[std::size_t(GroupIndex)]
                                              .Students[std::size_t(StudentIndex)]
                                       : nullptr;
    ClearLogButton->setEnabled(record && !record->TestLog.empty());
    AllowAllButton->setEnabled(record && !record->Restricted.empty());
    ComboBox1->setEnabled(faculty && group);
    ComboBox2->setEnabled(faculty && group && ComboBox1->currentIndex() > 0);
    // Relies on the state given to ComboBox2 in the line before, so the order matters. Moving
    // needs a faculty, a group and a student selected, and real entries chosen in both boxes.
    MoveButton->setEnabled(ComboBox2->isEnabled() && student && ComboBox2->currentIndex() > 0);
}

// Converts the typed text to the stored form and leaves the result in Name. Text that can't be
// converted and text that ends up empty are treated alike: the level's own error message appears,
// Name is empty and the caller must stop.
bool TSEditorForm::TakeName(TLevel Level, const QString& Text, std::string& Name)
{
    const auto typed = FromQString(Text);
    Name = typed ? StoredText(*typed) : std::string();
    if (!Name.empty())
        return true;
    Dialogs::Message(this, QStringLiteral("Ошибка"), Utf(Texts(Level).Invalid), Dialogs::Icon::Error);
    return false;
}

// Asks for a name, checks it, looks for it among the items of the same parent and then adds it.
// The same name under another parent isn't looked at, so two faculties can each have a group with
// that name.
void TSEditorForm::AddClick(TLevel Level)
{
    // The Insert key comes here without the add button, so the parent is checked again and not
    // taken for granted from the button's state. Without it the indexing below would run with -1.
    if ((Level == TLevel::Group && FacultyIndex < 0) || (Level == TLevel::Student && GroupIndex < 0))
        return;
    const TLevelTexts& texts = Texts(Level);
    QString text;
    if (!Dialogs::InputBox(this, Utf(texts.AddCaption), Utf(texts.AddPrompt), 0, true, text))
        return;
    std::string name;
    if (!TakeName(Level, text, name))
        return;
    const TDBFaculties& faculties = FDataBase.Faculties();
    const std::int32_t same =
        Level == TLevel::Faculty ? FindName(faculties, name)
        : Level == TLevel::Group
            ? FindName(faculties[std::size_t(FacultyIndex)].Groups, name)
            : FindName(faculties[std::size_t(FacultyIndex)].Groups[std::size_t(GroupIndex)].Students, name);
    // A name already present adds nothing and leaves Modified alone; the list is refilled with the
    // existing item selected.
    if (same >= 0) {
        Dialogs::Message(this, Utf(texts.AddCaption), Utf(texts.Exists), Dialogs::Icon::Information);
        Fill(Level, same);
        return;
    }
    // A faculty has no parent, while groups and students are attached by the UID of the selected
    // faculty or group.
    if (Level == TLevel::Faculty)
        FDataBase.AddFaculty(name);
    else if (Level == TLevel::Group)
        FDataBase.AddItem(name, faculties[std::size_t(FacultyIndex)].UID);
    else
        FDataBase.AddItem(name, faculties[std::size_t(FacultyIndex)].Groups[std::size_t(GroupIndex)].UID);
    Modified = true;
    // The list hasn't been refilled yet, so its count is the old one. With 3 items before, Row is
    // 3, the last row of the new 4, which selects the new item when it was added at the end.
    Fill(Level, List(Level)->count());
}

// Collects the selected item's row, UID and name for the level, offers the name for editing and
// renames by UID. The name is copied, so the dialog edits its own text and the record stays as it
// is until RenameItem.
void TSEditorForm::RenameClick(TLevel Level)
{
    const TDBFaculties& faculties = FDataBase.Faculties();
    std::int32_t row = -1;
    TUID uid = 0;
    std::string current;
    if (Level == TLevel::Faculty && FacultyIndex >= 0) {
        row = FacultyIndex;
        uid = faculties[std::size_t(row)].UID;
        current = faculties[std::size_t(row)].Name;
    } else if (Level == TLevel::Group && GroupIndex >= 0) {
        row = GroupIndex;
        const TDBGroup& group = faculties[std::size_t(FacultyIndex)].Groups[std::size_t(row)];
        uid = group.UID;
        current = group.Name;
    } else if (Level == TLevel::Student && StudentIndex >= 0) {
        row = StudentIndex;
        const TDBStudent& student =
            faculties[std::size_t(FacultyIndex)].Groups[std::size_t(GroupIndex)].Students[std::size_t(row)];
        uid = student.UID;
        current = student.Name;
    }
    // The row is still -1 when the level has no selection, and there is nothing to rename.
    if (row < 0)
        return;
    const TLevelTexts& texts = Texts(Level);
    QString text = ToQString(current);
    if (!Dialogs::InputBox(this, Utf(texts.RenameCaption), Utf(texts.RenamePrompt), 0, true, text))
        return;
    std::string name;
    if (!TakeName(Level, text, name))
        return;
    FDataBase.RenameItem(name, uid);
    Modified = true;
    // Only the text of this row changes, so the selection and the lists below stay where they are,
    // unlike after Fill. The stored form of the name is shown, not the text as typed.
    List(Level)->item(row)->setText(ToQString(name));
    // The move boxes show faculty and group names too and have to pick up the new one.
    FillMoveArea();
}

// Takes the UID and a copy of the name before asking, then deletes by UID once the answer is yes.
// Any other answer leaves the database and Modified unchanged.
void TSEditorForm::DeleteClick(TLevel Level)
{
    const TDBFaculties& faculties = FDataBase.Faculties();
    std::int32_t row = -1;
    TUID uid = 0;
    std::string name;
    if (Level == TLevel::Faculty && FacultyIndex >= 0) {
        row = FacultyIndex;
        uid = faculties[std::size_t(row)].UID;
        name = faculties[std::size_t(row)].Name;
    } else if (Level == TLevel::Group && GroupIndex >= 0) {
        row = GroupIndex;
        const TDBGroup& group = faculties[std::size_t(FacultyIndex)].Groups[std::size_t(row)];
        uid = group.UID;
        name = group.Name;
    } else if (Level == TLevel::Student && StudentIndex >= 0) {
        row = StudentIndex;
        const TDBStudent& student =
            faculties[std::size_t(FacultyIndex)].Groups[std::size_t(GroupIndex)].Students[std::size_t(row)];
        uid = student.UID;
        name = student.Name;
    }
    if (row < 0)
        return;
    const TLevelTexts& texts = Texts(Level);
    if (Dialogs::Message(this, Utf(texts.DeleteCaption),
                         Utf(texts.DeleteBefore) + Quoted(name) + Utf(texts.DeleteAfter), Dialogs::Icon::Question,
                         Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    FDataBase.DeleteItem(uid);
    Modified = true;
    // The same row now holds the item that followed the deleted one; Fill moves it back by one if
    // the last item was deleted, and clears the lists below if none is left.
    Fill(Level, row);
    // The next key press then acts on the same level, since the event filter watches the lists.
    List(Level)->setFocus();
}

void TSEditorForm::ListBox1Click()
{
    // The index already matches when the row was set by Fill, and the lists below must not be
    // rebuilt then, as that would lose their selection.
    if (ListBox1->currentRow() == FacultyIndex)
        return;
    FacultyIndex = ListBox1->currentRow();
    Fill(TLevel::Group, 0);
}

void TSEditorForm::ListBox2Click()
{
    if (ListBox2->currentRow() == GroupIndex)
        return;
    GroupIndex = ListBox2->currentRow();
    // Another group means other students, so the list below starts at its first one.
    Fill(TLevel::Student, 0);
}

void TSEditorForm::ListBox3Click()
{
    if (ListBox3->currentRow() == StudentIndex)
        return;
    StudentIndex = ListBox3->currentRow();
    // The student list itself doesn't change; this call ends in Enable, which sets the log and
    // restriction buttons for the newly selected student.
    FillMoveArea();
}

void TSEditorForm::ForbiddenButtonClick()
{
    if (StudentIndex < 0)
        return;
    TSREditorForm form(this, FDataBase);
    form.SetStudent(FacultyIndex, GroupIndex, StudentIndex);
    form.exec();
    // Combined with the earlier value, so closing the other form without changes doesn't forget
    // those made here before.
    Modified = Modified || form.Changed();
    // The other form may have changed the restrictions, on which AllowAllButton depends.
    Enable();
}

void TSEditorForm::ClearLogButtonClick()
{
    if (StudentIndex < 0)
        return;
    const TDBStudent& student = FDataBase.Faculties()[std::size_t(FacultyIndex)]
                                    .Groups[std::size_t(GroupIndex)]
                                    .Students[std::size_t(StudentIndex)];
    if (Dialogs::Message(this, QStringLiteral("Очистка журнала тестирования"),
                         QStringLiteral("Вы действительно хотите очистить журнал тестирования студента ") +
                             Quoted(student.Name) + QStringLiteral("?"),
                         Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    FDataBase.ClearTestLog(student.UID);
    Modified = true;
    // Reads the student's log again to decide whether ClearLogButton stays available. The lists
    // needn't be refilled, as no name or position changed.
    Enable();
}

void TSEditorForm::AllowAllButtonClick()
{
    if (StudentIndex < 0)
        return;
    const TDBStudent& student = FDataBase.Faculties()[std::size_t(FacultyIndex)]
                                    .Groups[std::size_t(GroupIndex)]
                                    .Students[std::size_t(StudentIndex)];
    if (Dialogs::Message(this, QStringLiteral("Разрешение тестов"),
                         QStringLiteral("Вы действительно хотите разрешить для студента ") + Quoted(student.Name) +
                             QStringLiteral(" все тесты?"),
                         Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    // Works by UID on the whole list of restrictions of this student, after a confirmed question,
    // in the same way as the log is cleared above.
    FDataBase.ClearRestrictions(student.UID);
    Modified = true;
    Enable();
}

void TSEditorForm::ClearAllLogsButtonClick()
{
    if (Dialogs::Message(this, QStringLiteral("Очистка журналов тестирования"),
                         QStringLiteral("Вы действительно хотите очистить журналы тестирования всех студентов?"),
                         Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    // Doesn't depend on the selection, so no index is checked before it.
    ClearAllTestLogs(FDataBase);
    Modified = true;
    Enable();
}

void TSEditorForm::ComboBox1Change()
{
    FillTargets();
}

void TSEditorForm::ComboBox2Change()
{
    // The chosen group affects no list, just whether MoveButton can be pressed.
    Enable();
}

// Moves the selected student to the group chosen in the two boxes. A student of the same name in
// that group is deleted first, after a confirmation, so the moved one takes that place. Pressing
// anything but OK leaves both where they were.
void TSEditorForm::MoveButtonClick()
{
    // Both boxes have the placeholder at entry 0, so -1 means no choice and is turned away below.
    const std::int32_t faculty = ComboBox1->currentIndex() - 1;
    const std::int32_t item = ComboBox2->currentIndex() - 1;
    if (StudentIndex < 0 || faculty < 0 || item < 0 || std::size_t(item) >= FTargets.size())
        return;
    const TDBFaculties& faculties = FDataBase.Faculties();
    // The box entry leads through FTargets to the group's position and from there to its UID.
    const TUID target = faculties[std::size_t(faculty)].Groups[std::size_t(FTargets[std::size_t(item)])].UID;
    const TDBStudent& student =
        faculties[std::size_t(FacultyIndex)].Groups[std::size_t(GroupIndex)].Students[std::size_t(StudentIndex)];
    // Source and destination are held as UIDs, because deleting a student can shift the positions
    // and leave the student reference pointing elsewhere.
    const TUID moved = student.UID;
    const std::int32_t clash = NameClash(FDataBase, target, student.Name);
    if (clash >= 0) {
        if (Dialogs::Message(this, QStringLiteral("Перемещение студента"),
                             QStringLiteral("В группе назначения уже есть студент с точно таким же\r\nименем. При "
                                            "перемещении его данные будут утеряны"),
                             Dialogs::Icon::Information, Dialogs::Buttons::OkCancel) != Dialogs::Button::Ok)
            return;
        std::int32_t f, g, s;
        FDataBase.FindMember(target, f, g, s);
        FDataBase.DeleteItem(faculties[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(clash)].UID);
    }
    MoveStudent(FDataBase, moved, target);
    Modified = true;
    // The next student moves up into the freed row and is selected. The refill also keeps the
    // chosen faculty and group by their texts, so several students can be sent to the same group
    // one after another.
    Fill(TLevel::Student, StudentIndex);
}

// Cancel, Esc and the window's close button all arrive here, as QDialog routes the last two to
// reject. SaveButton goes directly to accept and asks nothing.
void TSEditorForm::reject()
{
    if (!Modified) {
        QDialog::reject();
        return;
    }
    switch (Dialogs::Message(this, QStringLiteral("Выход из редактора"),
                             QStringLiteral("В базу данных были внесены изменения. Сохранить их?"),
                             Dialogs::Icon::Question, Dialogs::Buttons::YesNoCancel)) {
    case Dialogs::Button::Yes:
        // Closes with the same result as SaveButton, which is how the caller learns that the
        // changes are to be saved.
        accept();
        break;
    case Dialogs::Button::No:
        // Closes with the rejected result; the changes themselves are not undone here.
        QDialog::reject();
        break;
    // Any other answer, such as Cancel, returns without closing, and editing goes on.
    default:
        break;
    }
}

// Sees the key presses of the watched lists and buttons before they do. Returning true ends the
// event here, while false lets the widget handle it as usual.
bool TSEditorForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(Watched, Event);
    return Guard(this, false, [&] {
        const auto* key = static_cast<QKeyEvent*>(Event);
        // Combinations with Shift, Ctrl or Alt are left to the widget, so Ctrl+Insert, for
        // example, doesn't add an item. The keypad modifier isn't in this mask, as it is needed
        // below.
        if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        // The watched widgets not named here are the student list, ForbiddenButton and
        // StudentRenameButton, so the last case covers just them.
        const TLevel level = Watched == ListBox1 || Watched == FacultyRenameButton ? TLevel::Faculty
                             : Watched == ListBox2 || Watched == GroupRenameButton ? TLevel::Group
                                                                                   : TLevel::Student;
        // Minus counts only from the keypad; on the main keys it stays with the list, which uses
        // typed characters to search for a name. Plus is treated the same way below.
        if (key->key() == Qt::Key_Delete || (keypad && key->key() == Qt::Key_Minus)) {
            DeleteClick(level);
            return true;
        }
        if (key->key() == Qt::Key_Insert || (keypad && key->key() == Qt::Key_Plus)) {
            AddClick(level);
            return true;
        }
        if (key->key() == Qt::Key_F2) {
            RenameClick(level);
            return true;
        }
        return false;
    });
}

} // namespace nerrik
