/*
 * Edits the tests of a database: their list, duration and description, their variants, and the
 * tasks of the selected variant on a strip of cells. CurrentTest and CurrentVariant select what is
 * shown, and the handlers write straight into FDataBase and set Modified. A change of test runs
 * through RefreshTest, and a change of tasks through AfterSlotChange; both settle the variant
 * before the strip is sized and drawn. The strip is an image painted by the renderer from a
 * TStripView, while the event filter turns mouse and key events on it into hovering, clicks and
 * drags. FShowing is true while code fills widgets, so that their change signals are not taken for
 * user edits.
 */
#include "admin/fTEditor.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/fIcons.h"
#include "base/qtText.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "base/uUtils.h"
#include "tasks/common/fTaskMemo.h"
#include "testing/fTEEditor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace nerrik {

namespace {

// The wide group boxes are 534 across, which leaves a margin of 4 on either side.
constexpr int kClientWidth = 542;
constexpr int kStripWidth = 510;
// Client height of a strip of one row; each further row adds 50.
constexpr int kBaseHeight = 355;
// A window of 355 gives a strip of 60 for one row, and one of 405 gives 110 for two.
constexpr int kStripTop = 295; // client height - strip height
const QColor kFrameColour(127, 157, 185);
const QColor kIncompleteColour(255, 0, 255);
const QColor kCompleteColour(0, 153, 0);
const QString kWrongName = QStringLiteral("Введено неправильное название для теста");
const QString kNameTaken = QStringLiteral("Тест с таким названием уже существует");

// Automatic default is switched off because a focused push button in a dialog would otherwise take
// the Enter key. Enter thus goes to the button that the form marks as default.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const char* picture, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(ResourcePicture(QStringLiteral(":/admin/%1.png").arg(QLatin1String(picture)), Qt::white));
    button->setAutoRaise(true);
    return button;
}

// The keypad flag is left out of the test on purpose: ListKey has to let keypad plus and minus
// through and tells them apart itself.
bool PlainKey(const QKeyEvent* event)
{
    return !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier));
}

// Ctrl together with Shift, Alt or Meta does not count, so a drag with Ctrl+Shift moves the task
// instead of copying it. The keypad flag is ignored.
bool CtrlAlone(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) ==
           Qt::ControlModifier;
}

QFont BoldFont()
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    return bold;
}

void Inform(QWidget* owner, const QString& caption, const QString& text)
{
    Dialogs::Message(owner, caption, text, Dialogs::Icon::Information);
}

} // namespace

// ---- Variant button ----

TVButton::TVButton(QWidget* parent, std::int32_t number) : QToolButton(parent), Number(number)
{
    setObjectName(QStringLiteral("VariantButton%1").arg(number));
    setCheckable(true);
    setAutoExclusive(true);
    // Button 1 starts at x 9, button 2 at 61 and button 3 at 113, which leaves 12 pixels between
    // buttons 40 wide.
    setGeometry(9 + 52 * (number - 1), 16, 40, 28);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

// A right press calls the handler without passing through QToolButton, so it does not press or
// check the button. Accepting the event keeps it from travelling on to the group box.
void TVButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (OnRightDown)
            Guard(this, OnRightDown);
        return;
    }
    QToolButton::mousePressEvent(event);
}

// ---- Strip drawing ----

TTaskStripRenderer::TTaskStripRenderer() : FBold(BoldFont()), FBoldMetrics(FBold)
{
    // The number in the resource name is the index in Pictures, and drawing picks pictures by
    // TCellPicture, so the pictures must be numbered in the order of that enumeration.
    for (std::size_t i = 0; i < Pictures.size(); ++i)
        Pictures[i] = ResourcePicture(QStringLiteral(":/admin/EBtnIcon%1.png").arg(i), Qt::black);
}

// Loads an icon on first use and keeps it by type. An unknown type is kept as a null pixmap, so it
// is looked up once, and DrawCell then leaves the icon out.
const QPixmap& TTaskStripRenderer::TypeIcon(std::int32_t TypeId)
{
    auto found = FIcons.find(TypeId);
    if (found == FIcons.end()) {
        const TExerciseInfo* info = FindExerciseInfo(TypeId);
        found = FIcons.emplace(TypeId, info ? ExerciseIcon(*info) : QPixmap()).first;
    }
    return found->second;
}

// Repaints one cell with a painter of its own. A cell outside the strip is ignored, which lets
// SetHover pass -1 for "no cell".
void TTaskStripRenderer::DrawCell(QImage& Image, const TStripView& View, std::int32_t Cell, bool Highlighted)
{
    if (Cell < 0 || Cell >= View.CellCount)
        return;
    QPainter painter(&Image);
    DrawCell(painter, View, Cell, Highlighted);
}

// Takes an open painter, so that DrawStrip can use it for a whole strip: an image can have one
// active painter at a time. The picture depends on three things: whether the cell is highlighted,
// whether the variant has a slot there, and whether that slot holds data. The number and icon are
// added for slots with data.
void TTaskStripRenderer::DrawCell(QPainter& painter, const TStripView& View, std::int32_t Cell, bool Highlighted)
{
    const bool hasSlot = View.Slots && std::size_t(Cell) < View.Slots->size();
    const TDBExercise* slot = hasSlot ? &(*View.Slots)[std::size_t(Cell)] : nullptr;
    const bool empty = slot && slot->Size() < 1;
    TCellPicture picture = kCellTask;
    if (Highlighted)
        picture = empty ? kCellEmptyHighlit : kCellHighlighted;
    else if (!slot)
        picture = kCellNoSlot;
    else if (empty)
        picture = kCellEmpty;

    // Cells lie on a grid of 50 with a 40 pixel square inset by 10. Cell 3 in the first row has
    // left 150 and fills x from 160 to 199 and y from 10 to 49.
    const int left = 50 * (Cell % kStripColumns);
    const int top = 50 * (Cell / kStripColumns);
    // The cell's own square first, so a highlight drawn over it goes away again.
    painter.fillRect(left + 10, top + 10, 40, 40, QApplication::palette().window());
    painter.drawPixmap(left + 12, top + 10, Pictures[picture]);
    if (!slot || empty)
        return;
    painter.setFont(FBold);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    const QString number = QString::number(Cell + 1);
    const int width = FBoldMetrics.horizontalAdvance(number);
    // The number is right-aligned at left + 42 by subtracting its width: 14 pixels of text start
    // at left + 28.
    painter.drawText(QRect(left + 42 - width, top + 13, width, FBoldMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     number);
    const QPixmap& icon = TypeIcon(slot->TypeId);
    // Icons stand on a common bottom line at top + 44, so one 16 high begins at top + 28.
    if (!icon.isNull())
        painter.drawPixmap(left + 16, top + 44 - icon.height(), icon);
}

void TTaskStripRenderer::DrawStrip(QImage& Image, const TStripView& View)
{
    QPainter painter(&Image);
    painter.fillRect(Image.rect(), QApplication::palette().window());
    painter.setPen(kFrameColour);
    painter.drawRect(0, 0, Image.width() - 1, Image.height() - 1);
    for (std::int32_t cell = 0; cell < View.CellCount; ++cell)
        DrawCell(painter, View, cell, cell == View.HoverCell);
    // A gap may equal CellCount, which means behind the last cell; -1 means there is no gap to
    // show.
    if (!View.Dragging || View.DropGap < 0 || View.DropGap > View.CellCount)
        return;
    const std::int32_t g = View.DropGap;
    // A gap at or before the dragged cell is marked in front of the cell it precedes, a later one
    // behind the cell it follows. Dragging cell 4 to gap 2 draws at x 104, and to gap 7 at x 350,
    // both in the first row.
    if (g - 1 < View.DragCell)
        painter.drawPixmap(50 * (g % kStripColumns) + 4, 50 * (g / kStripColumns) + 10, Pictures[kBarBefore]);
    else if (g % kStripColumns != 0)
        painter.drawPixmap(50 * (g % kStripColumns), 50 * (g / kStripColumns) + 10, Pictures[kBarAfter]);
    else
        painter.drawPixmap(500, 50 * (g / kStripColumns) - 40, Pictures[kBarAfter]);
}

TStripImage::TStripImage(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is down, and hovering would not work.
    // Click focus brings the keys pressed during a drag to the strip.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Copies the finished image and draws nothing itself, so whoever changes Bitmap must call update
// for the change to appear.
void TStripImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Bitmap);
}

// ---- Task-type chooser ----

TTaskTypeForm::TTaskTypeForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TaskTypeForm"));
    setWindowTitle(QStringLiteral("Создание нового задания"));
    const auto& types = ExerciseInfos();
    const int count = int(types.size());
    RadioGroup = new QGroupBox(QStringLiteral(" Выбор типа задания "), this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    // Rows grow with the font. At a font height of 20 they are 24 high and start at 22, so five
    // types end at 142; the group becomes max(123, 148) = 148 high, the buttons start at 158 and
    // the window is 191 high.
    const int rowHeight = std::max(20, fontMetrics().height() + 4);
    int y = fontMetrics().height() + 2;
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(ToQString(types[std::size_t(i)].Caption), RadioGroup);
        button->setObjectName(QStringLiteral("TypeButton%1").arg(i + 1));
        button->setGeometry(8, y, 288, rowHeight);
        // The first type is preselected, so accepting at once yields a usable choice.
        button->setChecked(i == 0);
        TypeButtons.push_back(button);
        y += rowHeight;
    }
    const int groupHeight = std::max(43 + 20 * (count - 1), y + 6);
    RadioGroup->setGeometry(8, 4, 304, groupHeight);
    OKButton = MakeButton(this, "OKButton", QStringLiteral("OK"), QString());
    OKButton->setDefault(true);
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Отмена"), QString());
    const int buttonsTop = 4 + groupHeight + 6;
    OKButton->setGeometry(77, buttonsTop, 75, 25);
    CancelButton->setGeometry(168, buttonsTop, 75, 25);
    setFixedSize(320, std::max(64 + 20 * count, buttonsTop + 33));
    Connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The buttons were created in the order of ExerciseInfos, so the index of the checked one finds
// its type. 0 means none is checked, the same value AskTaskType returns when the chooser is
// cancelled.
std::int32_t TTaskTypeForm::TypeId() const
{
    for (std::size_t i = 0; i < TypeButtons.size(); ++i)
        if (TypeButtons[i]->isChecked())
            return ExerciseInfos()[i].TypeId;
    return 0;
}

// ---- The editor ----

TTEditorForm::TTEditorForm(QWidget* owner, TDataBase& DataBase)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      FDataBase(DataBase)
{
    setObjectName(QStringLiteral("TEditorForm"));
    setWindowTitle(QStringLiteral("Редактор тестов"));

    GroupBox1 = new QGroupBox(QStringLiteral(" Список тестов "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(4, 4, 250, 174);
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 18, 234, 118);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list and the rename button share the list keys through the event filter, so Insert, F2
    // and Delete work with the focus on either.
    ListBox1->installEventFilter(this);
    SpeedButton1 =
        MakeSpeedButton(GroupBox1, "SpeedButton1", "TestDelete", QStringLiteral("Удаление выбранного теста"));
    SpeedButton2 = MakeSpeedButton(GroupBox1, "SpeedButton2", "TestAdd", QStringLiteral("Добавление нового теста"));
    SpeedButton3 =
        MakeSpeedButton(GroupBox1, "SpeedButton3", "TestCopy", QStringLiteral("Копирование выбранного теста"));
    SpeedButton1->setGeometry(8, 141, 25, 25);
    SpeedButton2->setGeometry(35, 141, 25, 25);
    SpeedButton3->setGeometry(62, 141, 25, 25);
    Button1 = MakeButton(GroupBox1, "Button1", QStringLiteral("Переименовать"),
                         QStringLiteral("Переименование выбранного теста"));
    Button1->setGeometry(142, 141, 100, 25);
    Button1->installEventFilter(this);

    GroupBox2 = new QGroupBox(QStringLiteral(" Параметры теста "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(258, 4, 280, 174);
    auto* durationLabel = new QLabel(QStringLiteral("Продолжительность:"), GroupBox2);
    durationLabel->setGeometry(8, 22, 130, 17);
    ComboBox1 = new QComboBox(GroupBox2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setToolTip(QStringLiteral("Выберите продолжительность теста"));
    ComboBox1->setGeometry(180, 18, 92, 23);
    ComboBox1->setMaxVisibleItems(12);
    auto* descriptionLabel = new QLabel(QStringLiteral("Описание теста:"), GroupBox2);
    descriptionLabel->setGeometry(8, 46, 200, 17);
    Memo1 = new TTaskMemo(GroupBox2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setToolTip(QStringLiteral("Введите в это поле описание теста"));
    Memo1->setGeometry(8, 64, 264, 72);
    Button2 = MakeButton(GroupBox2, "Button2", QStringLiteral("Оценивание результатов..."),
                         QStringLiteral("Редактирование параметров оценивания результатов теста"));
    Button2->setGeometry(8, 141, 264, 25);

    GroupBox3 = new QGroupBox(QStringLiteral(" Варианты теста "), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(4, 180, 534, 50);

    // This group, the strip and the two bottom buttons get no geometry here, because it depends on
    // the number of rows and is set in SizeStrip.
    GroupBox4 = new QGroupBox(QStringLiteral(" Задания варианта "), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    EImage = new TStripImage(GroupBox4);
    EImage->setObjectName(QStringLiteral("EImage"));
    EImage->installEventFilter(this);

    Button3 = MakeButton(this, "Button3", QStringLiteral("Сохранить"), QString());
    Button3->setDefault(true);
    Button4 = MakeButton(this, "Button4", QStringLiteral("Отмена"), QString());

    EIPopupMenu = new QMenu(this);
    EIPopupMenu->setObjectName(QStringLiteral("EIPopupMenu"));
    const auto item = [this](const char* name, const QString& caption) {
        QAction* action = EIPopupMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    MIGap = item("MIGap", QStringLiteral("&Раздвинуть"));
    EIPopupMenu->addSeparator();
    MIDelete = item("MIDelete", QStringLiteral("&Удалить"));
    EIPopupMenu->addSeparator();
    MICut = item("MICut", QStringLiteral("&Вырезать"));
    MICopy = item("MICopy", QStringLiteral("&Копировать"));
    MIPaste = item("MIPaste", QStringLiteral("&Вставить"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Left stopped; SetHover starts it when a cell becomes highlighted.
    Timer1->setInterval(110);

    // The hot spot is the top left corner of the picture.
    FMoveCursor = QCursor(ResourcePicture(QStringLiteral(":/admin/MoveArrow.png"), QColor()), 0, 0);
    FCopyCursor = QCursor(ResourcePicture(QStringLiteral(":/admin/CopyArrow.png"), QColor()), 0, 0);

    Connect(ListBox1, &QListWidget::currentRowChanged, this, &TTEditorForm::ListBox1Click);
    Connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TTEditorForm::Button1Click);
    Connect(SpeedButton1, &QToolButton::clicked, this, &TTEditorForm::SpeedButton1Click);
    Connect(SpeedButton2, &QToolButton::clicked, this, &TTEditorForm::SpeedButton2Click);
    Connect(SpeedButton3, &QToolButton::clicked, this, &TTEditorForm::SpeedButton3Click);
    Connect(Button1, &QPushButton::clicked, this, &TTEditorForm::Button1Click);
    Connect(Button2, &QPushButton::clicked, this, &TTEditorForm::Button2Click);
    Connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TTEditorForm::ComboBox1Change);
    Connect(Memo1, &QPlainTextEdit::textChanged, this, &TTEditorForm::Memo1Change);
    Connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    Connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    Connect(MIGap, &QAction::triggered, this, &TTEditorForm::MIGapClick);
    Connect(MIDelete, &QAction::triggered, this, &TTEditorForm::MIDeleteClick);
    Connect(MICut, &QAction::triggered, this, &TTEditorForm::MICutClick);
    Connect(MICopy, &QAction::triggered, this, &TTEditorForm::MICopyClick);
    Connect(MIPaste, &QAction::triggered, this, &TTEditorForm::MIPasteClick);
    Connect(Timer1, &QTimer::timeout, this, &TTEditorForm::Timer1Timer);

    FillList();
    // An empty database selects -1, which disables the controls that need a test.
    SelectTest(FDataBase.TestCount() > 0 ? 0 : -1);
}

// Needs a valid CurrentTest, so callers check Test first. Strip has the same condition because it
// asks for the UID.
TUID TTEditorForm::TestUID() const
{
    return FDataBase.Tests()[std::size_t(CurrentTest)].UID;
}

// Returns null when no test is selected. The pointer leads into the database's list, so it should
// not be used after a call that adds or deletes tests.
const TDBTest* TTEditorForm::Test() const
{
    return CurrentTest >= 0 && CurrentTest < FDataBase.TestCount() ? &FDataBase.Tests()[std::size_t(CurrentTest)]
                                                                   : nullptr;
}

// Built afresh for each operation, so it refers to the test and variant selected at that moment.
TTaskStrip TTEditorForm::Strip() const
{
    return TTaskStrip(FDataBase, TestUID(), CurrentVariant);
}

std::int32_t TTEditorForm::CellCount() const
{
    const TDBTest* test = Test();
    if (!test || CurrentVariant < 0)
        return 0;
    return TStripGeometry::CellCount(Strip().SlotCount());
}

// Gathers what the renderer needs for one drawing. Slots points into the database and stays null
// for a variant that has not been stored yet, whose cells are then drawn as having no slot. The
// dragged cell is not stored anywhere but worked out from PressPoint.
TStripView TTEditorForm::View() const
{
    TStripView view;
    const TDBTest* test = Test();
    if (test && CurrentVariant >= 0 && std::size_t(CurrentVariant) < test->Variants.size())
        view.Slots = &test->Variants[std::size_t(CurrentVariant)];
    view.CellCount = CellCount();
    view.HoverCell = HoverCell;
    view.Dragging = Dragging;
    view.DragCell = Dragging ? TStripGeometry::CellAt(PressPoint.x(), PressPoint.y(), EImage->height()) : -1;
    view.DropGap = DropGap;
    return view;
}

// ---- Test list ----

void TTEditorForm::FillList()
{
    FShowing = true;
    ListBox1->clear();
    for (const TDBTest& test : FDataBase.Tests())
        ListBox1->addItem(ToQString(test.Name));
    FShowing = false;
}

// FShowing is cleared before RefreshTest, because the methods called from there set and clear the
// flag themselves. It is a plain switch and does not nest: a method that clears it must not be
// called in the middle of another one's filling.
void TTEditorForm::SelectTest(std::int32_t Index)
{
    CurrentTest = Index;
    FShowing = true;
    ListBox1->setCurrentRow(Index);
    FShowing = false;
    RefreshTest();
}

// The highlight is dropped first, as it belongs to the old strip. The variant buttons come before
// the strip because they set CurrentVariant, from which the number of cells follows. A newly
// selected test opens at its first variant.
void TTEditorForm::RefreshTest()
{
    HoverCell = -1;
    ShowParameters();
    SetEnabledStates();
    FillVariantButtons(0);
    SizeStrip();
}

void TTEditorForm::ListBox1Click()
{
    // Choosing the current row again is ignored, so the selected variant is not reset to the
    // first.
    if (FShowing || ListBox1->currentRow() == CurrentTest || ListBox1->currentRow() < 0)
        return;
    CurrentTest = ListBox1->currentRow();
    RefreshTest();
}

void TTEditorForm::SetEnabledStates()
{
    const bool selected = Test() != nullptr;
    ListBox1->setEnabled(selected);
    SpeedButton1->setEnabled(selected);
    SpeedButton3->setEnabled(selected);
    Button1->setEnabled(selected);
    Button2->setEnabled(selected);
    ComboBox1->setEnabled(selected);
    Memo1->setEnabled(selected);
    if (!selected) {
        // Clearing the memo emits textChanged, which must not be taken for an edited description.
        FShowing = true;
        Memo1->clear();
        FShowing = false;
    }
}

// The combo box holds the standard durations and, when a test has another one, that value as an
// extra item on top. The extra item is removed on the next call, so values of earlier tests do not
// pile up.
void TTEditorForm::ShowParameters()
{
    FShowing = true;
    if (ComboBox1->count() == 0)
        for (const std::string& duration : StandardDurations())
            ComboBox1->addItem(ToQString(duration));
    // More items than standard durations means that the extra one from the previous test is still
    // at index 0.
    if (ComboBox1->count() > std::int32_t(StandardDurations().size()))
        ComboBox1->removeItem(0);
    if (const TDBTest* test = Test()) {
        const QString time = ToQString(DurationText(test->Time));
        int index = ComboBox1->findText(time);
        if (index < 0) {
            ComboBox1->insertItem(0, time);
            index = 0;
        }
        ComboBox1->setCurrentIndex(index);
        Memo1->SetText(test->Description);
    } else {
        // With no test the box shows no duration, and ComboBox1Change ignores an index of -1.
        ComboBox1->setCurrentIndex(-1);
    }
    FShowing = false;
}

void TTEditorForm::ComboBox1Change()
{
    const TDBTest* test = Test();
    if (FShowing || !test || ComboBox1->currentIndex() < 0)
        return;
    const std::int32_t seconds = DurationSeconds(FromQString(ComboBox1->currentText()).value_or(std::string()));
    if (seconds != test->Time) {
        // SetTestInfo takes description and duration together, so the current memo text is passed
        // along with the new time.
        FDataBase.SetTestInfo(Memo1->Text(), seconds, test->UID);
        Modified = true;
    }
}

void TTEditorForm::Memo1Change()
{
    const TDBTest* test = Test();
    if (FShowing || !test)
        return;
    const std::string text = Memo1->Text();
    // A textChanged signal without a real difference neither writes nor sets Modified.
    if (text != test->Description) {
        FDataBase.SetTestInfo(text, 0, test->UID);
        Modified = true;
    }
}

// Asks for a name for a new or copied test; Name supplies the initial text and returns the answer.
// False means cancelled, refused as empty or not convertible, or already taken. In the last case
// the test that has the name becomes the selected one, so a caller must not rely on the earlier
// selection afterwards.
bool TTEditorForm::AskNewName(const QString& Caption, const QString& Prompt, QString& Name)
{
    if (!Dialogs::InputBox(this, Caption, Prompt, 0, true, Name))
        return false;
    if (Name.isEmpty() || !FromQString(Name)) {
        Dialogs::Message(this, QStringLiteral("Ошибка"), kWrongName, Dialogs::Icon::Error);
        return false;
    }
    // The typed name goes through StoredText first, so that it is compared in the same form as the
    // names in the database.
    const std::string name = StoredText(FromQString(Name).value_or(std::string()));
    for (std::int32_t i = 0; i < FDataBase.TestCount(); ++i)
        if (FDataBase.Tests()[std::size_t(i)].Name == name) {
            Inform(this, Caption, kNameTaken);
            SelectTest(i);
            return false;
        }
    return true;
}

void TTEditorForm::SpeedButton2Click()
{
    QString name;
    if (AskNewName(QStringLiteral("Добавление нового теста"), QStringLiteral("Введите название добавляемого теста"),
                   name)) {
        const TUID uid = FDataBase.AddTest(FromQString(name).value_or(std::string()));
        // A new test begins with an empty description and 600 seconds, which is 10 minutes.
        FDataBase.SetTestInfo("", 600, uid);
        FillList();
        // Counts on AddTest having put the new test at the end of the list, as does the copy
        // below.
        SelectTest(FDataBase.TestCount() - 1);
        Modified = true;
    }
    if (ListBox1->isEnabled())
        ListBox1->setFocus();
}

// Copies the selected test under a new name: first its description and duration, then its tasks
// one at a time, variant by variant.
void TTEditorForm::SpeedButton3Click()
{
    const TDBTest* source = Test();
    if (!source)
        return;
    // The UID is kept instead of the pointer, because the test added below can move the array that
    // source points into.
    const TUID sourceUID = source->UID;
    QString name = ToQString(source->Name) + QStringLiteral(" (копия)");
    if (!AskNewName(QStringLiteral("Копирование теста"), QStringLiteral("Введите новое название копируемого теста"),
                    name))
        return;
    const TUID copy = FDataBase.AddTest(FromQString(name).value_or(std::string()));
    const TDBTest& from = FDataBase.Tests()[std::size_t(FDataBase.FindTest(sourceUID))];
    FDataBase.SetTestInfo(from.Description, from.Time, copy);
    const auto variants = std::int32_t(from.Variants.size());
    for (std::int32_t v = 0; v < variants; ++v) {
        // The source is looked up by UID for each variant, so no reference to its task list is
        // held across the writes of SetExercise.
        const auto tasks =
            std::int32_t(FDataBase.Tests()[std::size_t(FDataBase.FindTest(sourceUID))].Variants[std::size_t(v)].size());
        for (std::int32_t k = 0; k < tasks; ++k)
            FDataBase.SetExercise(v, k, FDataBase.GetExercise(v, k, sourceUID), copy);
    }
    FillList();
    SelectTest(FDataBase.TestCount() - 1);
    Modified = true;
}

// Changes the name in place, so the position, the UID and the shown variant stay as they are, and
// one list row is updated without refilling the list.
void TTEditorForm::Button1Click()
{
    const TDBTest* test = Test();
    if (!test)
        return;
    QString name = ToQString(test->Name);
    if (!Dialogs::InputBox(this, QStringLiteral("Переименование теста"), QStringLiteral("Введите новое название теста"),
                           0, true, name))
        return;
    if (name.isEmpty() || !FromQString(name)) {
        Dialogs::Message(this, QStringLiteral("Ошибка"), kWrongName, Dialogs::Icon::Error);
        return;
    }
    FDataBase.RenameItem(FromQString(name).value_or(std::string()), test->UID);
    // The row shows the name read back from the database, so the list agrees with what was stored
    // even if that differs from what was typed.
    ListBox1->item(CurrentTest)->setText(ToQString(FDataBase.Tests()[std::size_t(CurrentTest)].Name));
    Modified = true;
}

void TTEditorForm::SpeedButton1Click()
{
    const TDBTest* test = Test();
    if (!test)
        return;
    const QString question =
        QStringLiteral("Вы действительно хотите удалить тест \"") + ToQString(test->Name) + QStringLiteral("\"?");
    if (Dialogs::Message(this, QStringLiteral("Удаление теста"), question, Dialogs::Icon::Question,
                         Dialogs::Buttons::YesNo) == Dialogs::Button::Yes) {
        const std::int32_t position = CurrentTest;
        FDataBase.DeleteItem(test->UID);
        FillList();
        // The next test moves into the freed position. After deleting position 4 of five tests,
        // min(4, 3) selects 3; after deleting the only one, min(0, -1) selects -1 and the controls
        // are disabled.
        SelectTest(std::min(position, FDataBase.TestCount() - 1));
        Modified = true;
    }
    if (ListBox1->isEnabled())
        ListBox1->setFocus();
}

// Returns true when the key was used, which stops it from reaching the list or the button. Plus
// and minus count on the keypad alone; on the main keys they go on to the widget as ordinary
// typing.
bool TTEditorForm::ListKey(QKeyEvent* Event)
{
    if (!PlainKey(Event))
        return false;
    const bool keypad = Event->modifiers() & Qt::KeypadModifier;
    switch (Event->key()) {
    case Qt::Key_Insert:
        SpeedButton2Click();
        return true;
    case Qt::Key_Plus:
        if (!keypad)
            return false;
        SpeedButton2Click();
        return true;
    case Qt::Key_F2:
        Button1Click();
        return true;
    case Qt::Key_Delete:
        SpeedButton1Click();
        return true;
    case Qt::Key_Minus:
        if (!keypad)
            return false;
        SpeedButton1Click();
        return true;
    default:
        return false;
    }
}

void TTEditorForm::Button2Click()
{
    const TDBTest* test = Test();
    if (!test)
        return;
    // The scoring editor is opened only if the first variant has at least one entry.
    if (test->Variants.empty() || test->Variants[0].empty()) {
        Dialogs::Message(this, QStringLiteral("Редактирование параметров оценивания..."),
                         QStringLiteral("Для редактирования параметров оценивания в тесте\r\nдолжно быть хотя бы одно "
                                        "задание"),
                         Dialogs::Icon::Warning);
        return;
    }
    TTEEditorForm form(this, FDataBase, CurrentTest);
    form.exec();
    // The old value is kept in the expression, so closing the scoring editor without changes does
    // not lose earlier ones.
    Modified = Modified || form.Modified;
}

// ---- Variants ----

void TTEditorForm::SetVariantButtonState(TVButton* Button, TVariantState State)
{
    QPalette palette = Button->palette();
    const QColor colour = State == TVariantState::Complete     ? kCompleteColour
                          : State == TVariantState::Incomplete ? kIncompleteColour
                                                               : QApplication::palette().color(QPalette::ButtonText);
    // Both text roles are set so that the colour holds whichever of the two a style draws the
    // caption with.
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::WindowText, colour);
    Button->setPalette(palette);
    Button->setText(State == TVariantState::Missing ? QString() : QString::number(Button->Number));
}

// Brings the buttons in line with the current test and selects the wanted variant, moved into the
// range that exists. The buttons are created when the first test is shown, so before that the
// hiding loop meets null pointers.
void TTEditorForm::FillVariantButtons(std::int32_t Wanted)
{
    const TDBTest* test = Test();
    if (!test) {
        for (TVButton* button : VariantButtons)
            if (button)
                button->hide();
        CurrentVariant = -1;
        return;
    }
    if (!VariantButtons[0])
        for (std::int32_t i = 0; i < kEditorVariants; ++i) {
            auto* button = new TVButton(GroupBox3, i + 1);
            Connect(button, &QToolButton::clicked, this, [this, button] { VariantButtonClick(button); });
            button->OnRightDown = [this, button] { VariantButtonRightDown(button); };
            VariantButtons[std::size_t(i)] = button;
        }
    for (std::int32_t i = 0; i < kEditorVariants; ++i) {
        SetVariantButtonState(VariantButtons[std::size_t(i)], VariantState(*test, i));
        VariantButtons[std::size_t(i)]->show();
    }
    // A test without variants still gets variant 0, so that its first task can be added. With
    // three variants the last index is 2, and a wanted 4 becomes 2.
    const std::int32_t last = std::max<std::int32_t>(0, std::int32_t(test->Variants.size()) - 1);
    CurrentVariant = std::clamp(Wanted, 0, last);
    TVButton* pressed = VariantButtons[std::size_t(CurrentVariant)];
    pressed->setChecked(true);
    // The selected variant shows its number even when nothing is stored for it.
    if (pressed->text().isEmpty())
        SetVariantButtonState(pressed, TVariantState::Incomplete);
}

void TTEditorForm::VariantButtonClick(TVButton* Button)
{
    const TDBTest* test = Test();
    if (!test || Button->Number - 1 == CurrentVariant) {
        // A click on the current variant must leave its button pressed and the strip untouched.
        Button->setChecked(true);
        return;
    }
    CurrentVariant = Button->Number - 1;
    HoverCell = -1;
    // All the buttons are refreshed because the one just left may have shown a number merely for
    // being selected; if its variant is missing, the number goes away again.
    for (std::int32_t i = 0; i < kEditorVariants; ++i)
        SetVariantButtonState(VariantButtons[std::size_t(i)], VariantState(*test, i));
    if (Button->text().isEmpty())
        SetVariantButtonState(Button, TVariantState::Incomplete);
    SizeStrip();
}

void TTEditorForm::VariantButtonRightDown(TVButton* Button)
{
    const TDBTest* test = Test();
    if (!test || VariantState(*test, Button->Number - 1) == TVariantState::Missing)
        return;
    const QString question = QStringLiteral("Вы действительно хотите удалить вариант ") +
                             QString::number(Button->Number) + QStringLiteral(" со всеми его заданиями?");
    if (Dialogs::Message(this, QStringLiteral("Удаление варианта"), question, Dialogs::Icon::Question,
                         Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    FDataBase.DeleteVariant(Button->Number - 1, test->UID);
    Modified = true;
    HoverCell = -1;
    // If the deletion left fewer variants than the current index needs, the clamp there picks the
    // last one, which is why the strip is sized afterwards.
    FillVariantButtons(CurrentVariant);
    SizeStrip();
}

// ---- Strip ----

void TTEditorForm::SizeStrip()
{
    const std::int32_t rows = Test() ? TStripGeometry::Rows(CellCount()) : 1;
    const int height = kBaseHeight + 50 * (rows - 1);
    if (height != this->height() || EImage->Bitmap.isNull()) {
        EImage->hide();
        const int stripHeight = height - kStripTop;
        GroupBox4->setGeometry(4, 232, 534, stripHeight + 26);
        EImage->setGeometry(12, 18, kStripWidth, stripHeight);
        // A new QImage of this kind has undefined contents; DrawStrip fills its whole area before
        // it is shown.
        EImage->Bitmap = QImage(kStripWidth, stripHeight, QImage::Format_RGB888);
        Button3->setGeometry(kClientWidth - 168, height - 31, 80, 25);
        Button4->setGeometry(kClientWidth - 84, height - 31, 80, 25);
        setFixedSize(kClientWidth, height);
    }
    DrawStrip();
}

// Redraws the whole image from the current state and shows the strip again after SizeStrip has
// hidden it.
void TTEditorForm::DrawStrip()
{
    Renderer.DrawStrip(EImage->Bitmap, View());
    EImage->show();
    EImage->update();
}

// Moves the highlight by repainting two cells instead of the strip, and sets the hint and the
// timer to match. Nothing happens if the cell is unchanged, so code that has redrawn the strip
// without a highlight must also have set HoverCell to -1.
void TTEditorForm::SetHover(std::int32_t Cell)
{
    if (Cell == HoverCell)
        return;
    const TStripView view = View();
    Renderer.DrawCell(EImage->Bitmap, view, HoverCell, false);
    Renderer.DrawCell(EImage->Bitmap, view, Cell, true);
    HoverCell = Cell;
    EImage->update();
    QString hint;
    if (const TDBExercise* slot = Test() && Cell >= 0 ? Strip().Exercise(Cell) : nullptr) {
        if (const TExerciseInfo* info = FindExerciseInfo(slot->TypeId); info && !slot->Empty())
            hint = QStringLiteral("Тип задания: ") + ToQString(info->Caption) + QStringLiteral("\r\n");
        hint += QStringLiteral("Размер данных: ") + ToQString(SizeText(std::uint32_t(slot->Size())));
    }
    EImage->setToolTip(hint);
    if (hint.isEmpty())
        QToolTip::hideText();
    if (Cell >= 0)
        Timer1->start();
    else
        Timer1->stop();
}

// Notices that the pointer has left the strip, since no move events arrive from outside it. The
// check runs every 110 milliseconds while a cell is highlighted, and SetHover(-1) stops it.
void TTEditorForm::Timer1Timer()
{
    if (!EImage->rect().contains(EImage->mapFromGlobal(QCursor::pos())))
        SetHover(-1);
}

// Follows each successful change of tasks. The change can alter a variant's state or the number of
// rows, so the buttons are refreshed first and the strip is then sized for the variant they
// settled on.
void TTEditorForm::AfterSlotChange()
{
    Modified = true;
    FillVariantButtons(CurrentVariant);
    SizeStrip();
}

std::int32_t TTEditorForm::AskTaskType()
{
    TTaskTypeForm form(this);
    return form.exec() == QDialog::Accepted ? form.TypeId() : 0;
}

// Edits the task in a cell, or asks for a type and creates one if the cell has none. Nothing is
// written until Edit succeeds, so cancelling either dialog leaves the database and Modified as
// they were.
void TTEditorForm::OpenTask(std::int32_t Cell)
{
    if (!Test() || CurrentVariant < 0 || Cell < 0 || Cell >= CellCount())
        return;
    const TTaskStrip strip = Strip();
    TBlob oldData;
    std::int32_t typeId = 0;
    if (strip.HasTask(Cell)) {
        typeId = strip.Exercise(Cell)->TypeId;
        oldData = strip.Exercise(Cell)->Data;
    } else {
        typeId = AskTaskType();
        if (typeId == 0)
            return;
    }
    const std::unique_ptr<TExercise> exercise = CreateExercise(typeId, this);
    TBlob newData;
    // Edit takes numbers counted from 1: variant index 0 and cell 4 are passed as 1 and 5.
    if (!exercise->Edit(CurrentVariant + 1, Cell + 1, oldData, newData))
        return;
    FDataBase.SetExercise(CurrentVariant, Cell, TDBExercise{typeId, std::move(newData)}, TestUID());
    AfterSlotChange();
}

// ---- Dragging ----

void TTEditorForm::StripMousePress(QMouseEvent* Event)
{
    if (Dragging)
        return;
    const QPoint point = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        if (Test() && CurrentVariant >= 0 && TStripGeometry::CellAt(point.x(), point.y(), EImage->height()) >= 0)
            PressPoint = point;
    } else if (Event->button() == Qt::RightButton) {
        PressPoint = QPoint(-1, -1);
        StripPopup(point);
    }
}

// Shows by the cursor what a release would do at this point and moves the drop bar. The strip is
// redrawn only when the gap changes, not for each pixel of movement. Outside the strip the last
// bar stays visible.
void TTEditorForm::UpdateDragCursor(Qt::KeyboardModifiers Modifiers, const QPoint& Point)
{
    if (!EImage->rect().contains(Point)) {
        EImage->setCursor(Qt::ForbiddenCursor);
        return;
    }
    EImage->setCursor(CtrlAlone(Modifiers) ? FCopyCursor : FMoveCursor);
    const std::int32_t gap = TStripGeometry::DropGapAt(Point.x(), Point.y(), CellCount());
    if (gap != DropGap) {
        DropGap = gap;
        DrawStrip();
    }
}

// With the left button up, this moves the highlight. With it down after a press on a cell, it
// starts or continues a drag.
void TTEditorForm::StripMouseMove(QMouseEvent* Event)
{
    const QPoint point = Event->position().toPoint();
    if (!(Event->buttons() & Qt::LeftButton)) {
        if (Test())
            SetHover(TStripGeometry::CellAt(point.x(), point.y(), EImage->height()));
        return;
    }
    if (PressPoint.x() < 0)
        return;
    if (!Dragging) {
        // A drag starts beyond 25 pixels on either axis: from x 100, moving to 125 is still a
        // click and 126 starts it. Once Dragging is set the distance is not tested again, so the
        // task can be brought back close to its cell.
        if (std::abs(point.x() - PressPoint.x()) <= 25 && std::abs(point.y() - PressPoint.y()) <= 25)
            return;
        // A cell without a task cannot be dragged. PressPoint stays set, so releasing over the
        // same cell still opens it.
        if (!Strip().HasTask(TStripGeometry::CellAt(PressPoint.x(), PressPoint.y(), EImage->height())))
            return;
        Dragging = true;
        // A gap found at 0 or above differs from -1, so UpdateDragCursor draws the bar at once.
        DropGap = -1;
        EImage->setToolTip(QString());
        QToolTip::hideText();
    }
    UpdateDragCursor(Event->modifiers(), point);
}

// Resets the state without redrawing. After a real drag the caller has to draw the strip again, or
// the drop bar stays in the image.
void TTEditorForm::EndDrag()
{
    Dragging = false;
    DropGap = -1;
    PressPoint = QPoint(-1, -1);
    EImage->unsetCursor();
}

void TTEditorForm::StripMouseRelease(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || PressPoint.x() < 0)
        return;
    const QPoint point = Event->position().toPoint();
    // Worked out before EndDrag, which clears PressPoint.
    const std::int32_t source = TStripGeometry::CellAt(PressPoint.x(), PressPoint.y(), EImage->height());
    if (!Dragging) {
        const bool same = TStripGeometry::CellAt(point.x(), point.y(), EImage->height()) == source;
        // The press is cleared before OpenTask, so no mouse state is left pending while its
        // dialogs run.
        EndDrag();
        if (same)
            OpenTask(source);
        return;
    }
    const bool inside = EImage->rect().contains(point);
    const bool copy = CtrlAlone(Event->modifiers());
    EndDrag();
    if (!inside) {
        DrawStrip();
        return;
    }
    const std::int32_t gap = TStripGeometry::DropGapAt(point.x(), point.y(), CellCount());
    TTaskStrip strip = Strip();
    const TSlotResult result = copy ? strip.Copy(source, gap) : strip.Move(source, gap);
    if (result == TSlotResult::Refused)
        Inform(this, QStringLiteral("Копирование задания"),
               QStringLiteral("Копирование невозможно, так как при раздвижении будет потеряно последнее задание"));
    // The highlight follows the pointer, not the task that left its cell.
    HoverCell = -1;
    if (result == TSlotResult::Changed)
        AfterSlotChange();
    else
        DrawStrip();
    SetHover(TStripGeometry::CellAt(point.x(), point.y(), EImage->height()));
}

// Keys matter during a drag: Escape abandons it, and any other key press or release updates the
// cursor, so pressing or letting go of Ctrl switches between copy and move without moving the
// mouse. Returning true keeps Escape from closing the dialog.
bool TTEditorForm::DragKey(QKeyEvent* Event)
{
    if (!Dragging)
        return false;
    if (Event->type() == QEvent::KeyPress && Event->key() == Qt::Key_Escape) {
        EndDrag();
        DrawStrip();
        return true;
    }
    UpdateDragCursor(Event->modifiers(), EImage->mapFromGlobal(QCursor::pos()));
    return true;
}

// ---- Popup menu ----

std::int32_t TTEditorForm::PopupCell() const
{
    return TStripGeometry::CellAt(FPopupPoint.x(), FPopupPoint.y(), EImage->height());
}

// Over a cell the gap is the one in front of it; between cells GapAt decides. A result past
// CellCount is moved up by one row of columns.
std::int32_t TTEditorForm::PopupGap() const
{
    const std::int32_t cell = PopupCell();
    const std::int32_t p = cell >= 0 ? cell : TStripGeometry::GapAt(FPopupPoint.x(), FPopupPoint.y());
    return p > CellCount() ? p - kStripColumns : p;
}

// Selects the cell under the pointer, stores the point and enables the items that can act there.
// The point is stored before PopupGap is called, because that method reads it.
void TTEditorForm::StripPopup(const QPoint& Point)
{
    if (!Test() || CurrentVariant < 0)
        return;
    SetHover(TStripGeometry::CellAt(Point.x(), Point.y(), EImage->height()));
    FPopupPoint = Point;
    const TTaskStrip strip = Strip();
    MIGap->setEnabled(strip.HasSlot(PopupGap()));
    MIDelete->setEnabled(strip.HasSlot(HoverCell));
    MICut->setEnabled(strip.HasTask(HoverCell));
    MICopy->setEnabled(strip.HasTask(HoverCell));
    MIPaste->setEnabled(!TaskClipboard.Empty());
    // popup returns at once and the commands run later. They use the stored point and not
    // HoverCell, which the timer may have cleared while the menu was open.
    EIPopupMenu->popup(EImage->mapToGlobal(Point));
}

// Opens an empty place at the stored gap. A refusal means that the last task would be pushed off
// the strip, and then there is nothing to refresh.
void TTEditorForm::MIGapClick()
{
    TTaskStrip strip = Strip();
    const TSlotResult result = strip.OpenGap(PopupGap());
    if (result == TSlotResult::Refused)
        Inform(this, QStringLiteral("Раздвижение заданий"),
               QStringLiteral("Раздвижение невозможно, так как при этом будет потеряно последнее задание"));
    if (result == TSlotResult::Changed)
        AfterSlotChange();
}

void TTEditorForm::MIDeleteClick()
{
    TTaskStrip strip = Strip();
    if (strip.Delete(PopupCell()) == TSlotResult::Changed)
        AfterSlotChange();
}

void TTEditorForm::MICutClick()
{
    TTaskStrip strip = Strip();
    if (!strip.HasTask(PopupCell()))
        return;
    // The copy is made before the deletion, since Exercise gives a pointer into the tasks being
    // changed.
    TaskClipboard = *strip.Exercise(PopupCell());
    MIDeleteClick();
}

void TTEditorForm::MICopyClick()
{
    const TTaskStrip strip = Strip();
    if (strip.HasTask(PopupCell()))
        TaskClipboard = *strip.Exercise(PopupCell());
}

// Pastes at the gap, not over the cell. The two failures have separate messages: Full means the
// limit on tasks is reached, Refused means the shift would lose the last task.
void TTEditorForm::MIPasteClick()
{
    TTaskStrip strip = Strip();
    const TSlotResult result = strip.Paste(PopupGap(), TaskClipboard);
    if (result == TSlotResult::Full)
        Inform(this, QStringLiteral("Вставка задания"),
               QStringLiteral("Максимальное количество заданий в тесте равно ") + QString::number(kStripMaxCells) +
                   QStringLiteral(".\r\nПопробуйте вставить задание в ") + QStringLiteral("другом месте"));
    if (result == TSlotResult::Refused)
        Inform(this, QStringLiteral("Вставка задания"),
               QStringLiteral("Вставка невозможна, так как при раздвижении будет потеряно последнее задание"));
    if (result == TSlotResult::Changed)
        AfterSlotChange();
}

// ---- Events and closing ----

bool TTEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    return Guard(this, false, [&] {
        if (watched == EImage) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                StripMousePress(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::MouseMove:
                StripMouseMove(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::MouseButtonRelease:
                StripMouseRelease(static_cast<QMouseEvent*>(event));
                return true;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return DragKey(static_cast<QKeyEvent*>(event));
            case QEvent::ToolTip:
                // A tooltip request is swallowed when there is no hint, so it does not pass to the
                // widgets behind the strip.
                return EImage->toolTip().isEmpty();
            default:
                return false;
            }
        }
        if ((watched == ListBox1 || watched == Button1) && event->type() == QEvent::KeyPress)
            return ListKey(static_cast<QKeyEvent*>(event));
        return false;
    });
}

// All ways of closing meet here. During a drag the request ends the drag and the window stays
// open.
void TTEditorForm::done(int result)
{
    Guard(this, [&] {
        if (Dragging) {
            EndDrag();
            DrawStrip();
            return;
        }
        // Yes turns the result into acceptance, No closes with the result as it was, and any other
        // answer keeps the window open. Nothing is undone here: the edits already stand in
        // FDataBase, and the result reports the choice.
        if (result != QDialog::Accepted && Modified) {
            switch (Dialogs::Message(this, QStringLiteral("Выход из редактора"),
                                     QStringLiteral("В базу данных были внесены изменения. Сохранить их?"),
                                     Dialogs::Icon::Question, Dialogs::Buttons::YesNoCancel)) {
            case Dialogs::Button::Yes:
                result = QDialog::Accepted;
                break;
            case Dialogs::Button::No:
                break;
            default:
                return;
            }
        }
        // Runs before the dialog closes and only when the changes are accepted, so the database is
        // in order when exec returns.
        if (result == QDialog::Accepted)
            DropStalePrices(FDataBase);
        QDialog::done(result);
    });
}

} // namespace nerrik
