/*
 * Edits one task on a working copy, FData, which SaveTask turns into a blob at the end. LoadTask
 * fills the copy and the controls; a changed count resizes the data and redraws the set list or
 * the grid, while choosing another set only redraws. Cycle limits, register values and the picture
 * go into FData as soon as they are taken, but the task text stays in its memo until SaveTask.
 * FFilling silences the list handlers while code fills the lists, and FCommitting keeps the cycle
 * limit check from re-entering itself.
 */
#include "urm/fEx02C.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "base/uUtils.h"
#include "tasks/common/fTaskMemo.h"
#include "urm/fEx02A.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <string>

namespace nerrik {

namespace {

constexpr int kClientWidth = 464;
constexpr int kClientHeight = 327;
constexpr int kMemoHeight = 60;
constexpr int kValueColumnWidth = 127;
constexpr int kNameColumnWidth = 64;
constexpr int kGridRowHeight = 18;
const QString kInputCaption = QStringLiteral("Ошибка ввода");

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter pressed elsewhere
    // could click one of them. Here Enter belongs to the cycle limit line and the grid.
    button->setAutoDefault(false);
    button->resize(std::max(button->sizeHint().width(), 75), 25);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->adjustSize();
    return label;
}

QComboBox* MakeList(QWidget* parent, const char* name, const QString& hint, int count)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setToolTip(hint);
    // The items run from 1 to count, so index i stands for the number i + 1. LoadTask and
    // CountsChanged convert with this offset.
    for (int i = 1; i <= count; ++i)
        list->addItem(QString::number(i));
    return list;
}

QString RegisterName(int Number)
{
    // Pads with zeros to two digits: 3 gives R03 and 12 gives R12.
    return QStringLiteral("R%1").arg(Number, 2, 10, QLatin1Char('0'));
}

} // namespace

TEx02CForm::TEx02CForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Ex02CForm"));
    setWindowTitle(QStringLiteral("Редактирование: программа для МНР"));

    GroupBox1 = new QGroupBox(QStringLiteral(" Текст задания "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    TextMemo = new TTaskMemo(GroupBox1);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setToolTip(QStringLiteral("Введите в это поле текст задания"));
    PictureButton = MakeButton(GroupBox1, "PictureButton", QStringLiteral("Изображение..."),
                               QStringLiteral("Нажмите эту кнопку, чтобы добавить или удалить изображение к "
                                              "тексту задания"));
    Connect(PictureButton, &QPushButton::clicked, this, &TEx02CForm::PictureButtonClick);

    GroupBox2 = new QGroupBox(QStringLiteral(" Параметры контроля решения "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    SetsLabel = MakeLabel(GroupBox2, "SetsLabel", QStringLiteral("Наборов данных:"));
    SetsComboBox = MakeList(GroupBox2, "SetsComboBox", QStringLiteral("Выберите желаемое количество наборов данных"),
                            kEx02MaxSets);
    InputsLabel = MakeLabel(GroupBox2, "InputsLabel", QStringLiteral("Входных регистров:"));
    InputsComboBox = MakeList(GroupBox2, "InputsComboBox",
                              QStringLiteral("Выберите желаемое количество входных регистров"), kEx02MaxInputs);
    OutputsLabel = MakeLabel(GroupBox2, "OutputsLabel", QStringLiteral("Выходных регистров:"));
    OutputsComboBox = MakeList(GroupBox2, "OutputsComboBox",
                               QStringLiteral("Выберите желаемое количество выходных регистров"), kEx02MaxOutputs);
    SetLabel = MakeLabel(GroupBox2, "SetLabel", QStringLiteral("Набор данных:"));
    SetComboBox = new QComboBox(GroupBox2);
    SetComboBox->setObjectName(QStringLiteral("SetComboBox"));
    SetComboBox->setToolTip(QStringLiteral("Выберите набор данных, который необходимо отредактировать"));
    CycleLimitLabel = MakeLabel(GroupBox2, "CycleLimitLabel", QStringLiteral("Ограничение циклов:"));
    CycleLimitEdit = new QLineEdit(GroupBox2);
    CycleLimitEdit->setObjectName(QStringLiteral("CycleLimitEdit"));
    CycleLimitEdit->setToolTip(QStringLiteral("В этом поле можно задать ограничение на количество циклов "
                                              "выполнения программы, свыше которого она будет признана нерабочей"));
    // This is no check of the number itself; that is done in CycleLimitEditExit.
    CycleLimitEdit->setValidator(new Cp1251Validator(CycleLimitEdit));
    CycleLimitEdit->installEventFilter(this);

    RegistersLabel = MakeLabel(GroupBox2, "RegistersLabel", QStringLiteral("Регистры и значения:"));
    RegistersGrid = new QTableWidget(GroupBox2);
    RegistersGrid->setObjectName(QStringLiteral("RegistersGrid"));
    RegistersGrid->setToolTip(
        QStringLiteral("Выберите нужный регистр и задайте его значение двойным щелчком по его полю"));
    RegistersGrid->setColumnCount(2);
    RegistersGrid->horizontalHeader()->hide();
    RegistersGrid->verticalHeader()->hide();
    RegistersGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    RegistersGrid->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    RegistersGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    RegistersGrid->setColumnWidth(0, kNameColumnWidth);
    RegistersGrid->setColumnWidth(1, kValueColumnWidth);
    // Cells are not edited in place: a new value goes through EditRegister, which checks it before
    // the grid is redrawn.
    RegistersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RegistersGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RegistersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RegistersGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RegistersGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RegistersGrid->setWordWrap(false);
    RegistersGrid->installEventFilter(this);
    // The signal also carries the column, which is dropped, so a double click on the register's
    // name works like one on its value.
    Connect(RegistersGrid, &QTableWidget::cellDoubleClicked, this, [this](int row) { EditRegister(row); });

    SaveButton = MakeButton(this, "SaveButton", QStringLiteral("Сохранить"),
                            QStringLiteral("Сохранение изменений и выход из редактора задания"));
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Отмена"),
                              QStringLiteral("Выход из редактора задания без сохранения изменений"));
    Connect(SaveButton, &QPushButton::clicked, this, &TEx02CForm::SaveButtonClick);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Needs all controls to exist, since it measures labels, buttons and the scroll bar before
    // placing them.
    Arrange();

    // Connected after MakeList has added the items, because the first item added to an empty combo
    // box already moves its index from -1 to 0 and would call the handler too early.
    for (QComboBox* list : {SetsComboBox, InputsComboBox, OutputsComboBox})
        Connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!FFilling)
                CountsChanged();
        });
    Connect(SetComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            ShowSet();
    });

    // Gives FData a new task's content, so CurrentSet has a set to return before the caller loads
    // real data.
    LoadTask({});
}

// Works from the inside out: the label and control columns place the grid, the grid's right edge
// gives the window's width, the width stretches the groups, and their bottoms give the height and
// the place of the lower buttons.
void TEx02CForm::Arrange()
{
    // The window is drawn to 464 x 327; where a style draws group titles
    // taller or a font is wider, the arrangement stays and the window grows.
    const int top1 = std::max(18, GroupBox1->contentsMargins().top() + 2);
    TextMemo->move(8, top1);
    // Only the vertical position counts here; the button moves to the right edge once the group's
    // width is known.
    PictureButton->move(0, top1 + kMemoHeight + 6);

    const std::pair<QLabel*, QWidget*> rows[] = {{SetsLabel, SetsComboBox},
                                                 {InputsLabel, InputsComboBox},
                                                 {OutputsLabel, OutputsComboBox},
                                                 {SetLabel, SetComboBox},
                                                 {CycleLimitLabel, CycleLimitEdit}};
    int labelWidth = 0;
    for (const auto& [label, control] : rows)
        labelWidth = std::max(labelWidth, label->width());
    // The controls share one left edge, to the right of the widest label. A label 120 pixels wide
    // gives 12 + 120 + 8 = 140, while one of 100 stays at the minimum of 130.
    const int controlLeft = std::max(130, 12 + labelWidth + 8);
    // Measured with a two-digit set name plus 40 pixels, and not under 96.
    const int controlWidth =
        std::max(96, SetComboBox->fontMetrics().horizontalAdvance(QStringLiteral("Набор №10")) + 40);
    // A label and its control a row, the set's own two rows apart from the counts.
    const int top2 = std::max(20, GroupBox2->contentsMargins().top() + 4);
    int y = top2;
    // With top2 at 20 the rows start at 20, 48, 76, 116 and 144; the step before the fourth
    // includes the extra 12 pixels. y ends at 172, and taking off 5 gives 167, the lower edge of
    // the last control.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& [label, control] = rows[i];
        if (i == 3)
            y += 12;
        control->setGeometry(controlLeft, y, controlWidth, 23);
        label->move(12, y + (23 - label->height()) / 2);
        y += 28;
    }
    const int rowsBottom = y - 5;

    const int gridLeft = controlLeft + controlWidth + 16;
    RegistersLabel->move(gridLeft, top2 - 2);
    const int frame = 2 * RegistersGrid->frameWidth();
    // QRect::bottom() is top + height - 1, so 1 is added wherever the layout continues below or
    // beside a rectangle; the 3 is the gap.
    const int gridTop = RegistersLabel->geometry().bottom() + 1 + 3;
    // The width is exactly the two columns, the frame and the permanent scroll bar. The height
    // shows at least seven rows and grows when the control column reaches lower.
    RegistersGrid->setGeometry(gridLeft, gridTop,
                               kNameColumnWidth + kValueColumnWidth + frame +
                                   RegistersGrid->verticalScrollBar()->sizeHint().width(),
                               std::max(7 * kGridRowHeight + frame, rowsBottom - gridTop));

    // Adds up the group's offset of 4, the grid's right edge inside the group, 10 pixels of inner
    // margin and 4 of outer margin.
    const int width = std::max(kClientWidth, 4 + RegistersGrid->geometry().right() + 1 + 10 + 4);
    const int groupWidth = width - 8;
    TextMemo->resize(groupWidth - 16, kMemoHeight);
    // The group is now wide enough to be known, so the button gets its final place 8 pixels from
    // the right edge and keeps its vertical one.
    PictureButton->move(groupWidth - 8 - PictureButton->width(), PictureButton->y());
    GroupBox1->setGeometry(4, 4, groupWidth, PictureButton->geometry().bottom() + 1 + 8);
    const int group2Height = std::max(RegistersGrid->geometry().bottom(), rowsBottom) + 1 + 10;
    GroupBox2->setGeometry(4, GroupBox1->geometry().bottom() + 1 + 4, groupWidth, group2Height);

    // Leaves 6 pixels above the 25 pixel buttons and 5 below them.
    const int height = std::max(kClientHeight, GroupBox2->geometry().bottom() + 1 + 6 + 25 + 5);
    CancelButton->move(width - 4 - CancelButton->width(), height - 5 - 25);
    SaveButton->move(CancelButton->x() - 6 - SaveButton->width(), CancelButton->y());
    setFixedSize(width, height);
}

// May be called again on a filled dialog: the lists, the grid and the text are all set anew, and
// the first data set becomes the chosen one.
void TEx02CForm::LoadTask(const TBlob& Data)
{
    FData = EditableEx02Data(Data);
    TextMemo->SetText(FData.Text);
    // Without the flag the first setCurrentIndex would run CountsChanged while the other two lists
    // still show old counts, and the data just loaded would be resized to them.
    FFilling = true;
    SetsComboBox->setCurrentIndex(int(FData.Sets.size()) - 1);
    InputsComboBox->setCurrentIndex(FData.NumInputs - 1);
    OutputsComboBox->setCurrentIndex(FData.NumOutputs - 1);
    FFilling = false;
    BuildSetList(0);
}

void TEx02CForm::SaveTask(TBlob& Data) const
{
    // Works on a copy, as the method is const and leaves FData alone. Only the text has to be
    // fetched, since the other values are in FData already.
    TEx02Data data = FData;
    data.Text = TextMemo->Text();
    Data = WriteEx02Data(data);
}

// FData.Sets must not be empty, or the clamp has no valid range. An index of -1, from a list with
// no selection, gives the first set. The reference points into FData.Sets, so it must not be kept
// across a resize.
TEx02Data::TSet& TEx02CForm::CurrentSet()
{
    return FData.Sets[std::size_t(std::clamp(SetComboBox->currentIndex(), 0, int(FData.Sets.size()) - 1))];
}

void TEx02CForm::CountsChanged()
{
    // Taken before the resize, to tell afterwards whether the set list itself is out of date or
    // just the shown registers.
    const auto sets = FData.Sets.size();
    ResizeEx02Data(FData, SetsComboBox->currentIndex() + 1, InputsComboBox->currentIndex() + 1,
                   OutputsComboBox->currentIndex() + 1);
    // The set list still has its old entries at this point, so its index is the earlier choice.
    // With the fifth of six sets chosen and three left, BuildSetList clamps index 4 to 2, the
    // third set.
    if (FData.Sets.size() != sets)
        BuildSetList(SetComboBox->currentIndex());
    else
        ShowSet();
}

void TEx02CForm::BuildSetList(int Selected)
{
    // clear() and the first addItem both move the index, and the handler would call ShowSet for a
    // half-built list. ShowSet runs once at the end instead.
    FFilling = true;
    SetComboBox->clear();
    for (std::size_t i = 0; i < FData.Sets.size(); ++i)
        SetComboBox->addItem(QStringLiteral("Набор №%1").arg(i + 1));
    SetComboBox->setCurrentIndex(std::clamp(Selected, 0, int(FData.Sets.size()) - 1));
    FFilling = false;
    ShowSet();
}

void TEx02CForm::ShowSet()
{
    const TEx02Data::TSet& set = CurrentSet();
    ShowCycleLimit();
    // Remembered before the row count changes, because dropping rows can move the selection.
    const int row = RegistersGrid->currentRow();
    RegistersGrid->setRowCount(FData.NumInputs + FData.NumOutputs);
    // Cells are created when a row is first used and only get new text afterwards.
    const auto show = [this](int Row, const QString& Name, std::int64_t Value) {
        for (int column = 0; column < 2; ++column)
            if (!RegistersGrid->item(Row, column)) {
                auto* item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignRight | Qt::AlignVCenter);
                RegistersGrid->setItem(Row, column, item);
            }
        RegistersGrid->item(Row, 0)->setText(Name);
        // The digits are grouped for display only; EditRegister starts from the plain number in
        // the set.
        RegistersGrid->item(Row, 1)->setText(ToQString(GroupDigits(std::to_string(Value))));
    };
    for (int k = 0; k < FData.NumInputs; ++k)
        show(k, QStringLiteral(">> ") + RegisterName(k + 1), set.Inputs[std::size_t(k)]);
    // Outputs follow the inputs: with three inputs, output register R01 stands in row 3.
    // EditRegister reverses this mapping, so both must change together.
    for (int k = 0; k < FData.NumOutputs; ++k)
        show(FData.NumInputs + k, QStringLiteral("<< ") + RegisterName(k + 1), set.Outputs[std::size_t(k)]);
    // Keeps the earlier row where it still exists: row 6 becomes 3 when four rows are left, and
    // -1, no row yet, becomes 0.
    RegistersGrid->setCurrentCell(std::clamp(row, 0, RegistersGrid->rowCount() - 1), 1);
}

void TEx02CForm::ShowCycleLimit()
{
    CycleLimitEdit->setText(QString::number(CurrentSet().CycleLimit));
}

bool TEx02CForm::CycleLimitEditExit()
{
    // The message below is still open in this case. Returning at once keeps a further loss of
    // focus from raising a second message over the first.
    if (FCommitting)
        return true;
    std::int32_t limit = 0;
    // The number is read into a local variable and stored only on success, so a refused text
    // leaves the set's limit as it was.
    if (ReadEx02CycleLimit(FromQString(CycleLimitEdit->text()).value_or(std::string()), limit)) {
        CurrentSet().CycleLimit = limit;
        return true;
    }
    FCommitting = true;
    Dialogs::Message(this, kInputCaption, QStringLiteral("Значение не является целым положительным числом"),
                     Dialogs::Icon::Error);
    // Puts the stored limit back, so the line does not keep a text that would be refused again on
    // the next exit.
    ShowCycleLimit();
    FCommitting = false;
    return false;
}

// Changes the stored value of the chosen set, not the cell; ShowSet then redraws the grid from the
// data. Cancelling the input box leaves both alone.
void TEx02CForm::EditRegister(int Row)
{
    // The row is -1 when Enter is pressed in a grid without a current cell.
    if (Row < 0 || Row >= FData.NumInputs + FData.NumOutputs)
        return;
    TEx02Data::TSet& set = CurrentSet();
    const bool input = Row < FData.NumInputs;
    // Register numbers start at 1 in both parts. With three inputs, row 4 gives 4 - 3 + 1 = 2, the
    // second output register, stored at index 1.
    const int number = input ? Row + 1 : Row - FData.NumInputs + 1;
    std::int64_t& value = input ? set.Inputs[std::size_t(Row)] : set.Outputs[std::size_t(number - 1)];
    QString text = QString::number(value);
    // The input box puts the colon behind its prompt.
    if (!Dialogs::InputBox(this, QStringLiteral("Изменение значения регистра МНР"),
                           QStringLiteral("Введите новое значение регистра ") + RegisterName(number), 0, true, text))
        return;
    // The value is a reference into the set, so a successful read has already stored the number
    // and only the redraw remains.
    if (!ReadEx02RegisterValue(FromQString(text).value_or(std::string()), value)) {
        Dialogs::Message(this, kInputCaption,
                         QStringLiteral("Значение регистра должно быть целым неотрицательным числом"),
                         Dialogs::Icon::Error);
        return;
    }
    ShowSet();
}

// The picture dialog writes back into FData only when accepted, so cancelling it keeps the earlier
// picture.
void TEx02CForm::PictureButtonClick()
{
    TEx02AForm pictures(this);
    pictures.LoadPicture(FData.PictureBlock);
    if (pictures.exec() == QDialog::Accepted)
        pictures.SavePicture(FData.PictureBlock);
}

void TEx02CForm::SaveButtonClick()
{
    // A limit still in the edit line is taken first; a refused one keeps the dialog open.
    if (CycleLimitEdit->text() != QString::number(CurrentSet().CycleLimit) && !CycleLimitEditExit())
        return;
    accept();
}

// Asks before the window's close button discards the edits. The Save and Cancel buttons end the
// dialog through accept and reject and do not raise this question.
void TEx02CForm::closeEvent(QCloseEvent* event)
{
    const bool close = Guard(this, false, [this] {
        return Dialogs::Message(this, QStringLiteral("Сохранение изменений"),
                                QStringLiteral("Закрытие окна отменит изменения, внесенные в задание.\r\n"
                                               "Вы действительно хотите закрыть окно?"),
                                Dialogs::Icon::Question, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
    });
    // An ignored close event keeps the window open; anything but Yes ends here.
    if (!close) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Sees the events of the cycle limit line and the grid before they do. Returning true consumes an
// Enter, so neither the control nor the dialog acts on it too; a loss of focus is passed on, as
// the edit line needs it to finish its own handling.
bool TEx02CForm::eventFilter(QObject* watched, QEvent* event)
{
    const auto isEnter = [event] {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    };
    if (watched == CycleLimitEdit) {
        // Leaving the edit line within the dialog takes its text; the window losing
        // the activation does not.
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // The popup reason covers menus such as the line's own context menu, which should not
            // commit a half-typed number.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Guard(this, [this] { CycleLimitEditExit(); });
        } else if (isEnter()) {
            // After Enter the line holds either the accepted number or the restored one; selecting
            // it lets the next digits replace it.
            Guard(this, [this] {
                CycleLimitEditExit();
                CycleLimitEdit->selectAll();
            });
            return true;
        }
    } else if (watched == RegistersGrid && isEnter()) {
        Guard(this, [this] { EditRegister(RegistersGrid->currentRow()); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace nerrik
