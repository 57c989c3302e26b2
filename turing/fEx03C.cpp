/*
 * Edits one Turing-machine task: its text, picture and data sets, each with an input tape, an
 * output tape and a cycle limit. LoadTask fills FData, and ShowSet copies the selected set into
 * the two tapes and the limit box. The change handlers write edits straight back to that set,
 * while the text is taken from the memo only in SaveTask. The handlers find their set through
 * SetComboBox, so the list and the views must agree; FUpdating keeps the lists quiet while code
 * changes them.
 */
#include "turing/fEx03C.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "base/uUtils.h"
#include "tasks/common/fTaskMemo.h"
#include "turing/fEx03A.h"
#include "turing/fMTTape.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace nerrik {

namespace {

constexpr int kClientWidth = 548;
constexpr int kClientHeight = 453;
constexpr int kGroupWidth = kClientWidth - 8;
// Centres a width of 514 in the group box: (540 - 514) / 2 leaves 13 on either side.
constexpr int kTapeLeft = (kGroupWidth - 514) / 2;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // Push buttons in a Qt dialog are auto-default, so without this Enter in a field could press
    // one.
    button->setAutoDefault(false);
    button->resize(std::max(button->sizeHint().width(), 75), 25);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    // No layout manager is used, so the label takes its size here; the constructor reads the
    // height and width to place the fields.
    label->resize(label->sizeHint());
    return label;
}

QComboBox* MakeList(QWidget* parent, const char* name, const QString& hint)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setToolTip(hint);
    list->setEditable(false);
    return list;
}

// The frame works on the caller's tape, which is how the user's edits reach FInputTape and
// FOutputTape.
TMTTapeFrame* MakeTape(QWidget* parent, const char* name, const QString& caption, TMTTape* tape)
{
    auto* frame = new TMTTapeFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->SetCaption(caption);
    frame->Init();
    frame->SetTape(tape);
    return frame;
}

} // namespace

// Places the widgets by hand. The lower group is measured first because the text box gets the
// height that remains. Signals are connected after the number list is filled, so that filling it
// calls no handler while FData has no sets, and LoadTask comes last because it needs the finished
// widgets.
TEx03CForm::TEx03CForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Ex03CForm"));
    setWindowTitle(QStringLiteral("Редактирование: программа для машины Тьринга"));

    GroupBox1 = new QGroupBox(QStringLiteral(" Текст задания "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    PictureButton =
        MakeButton(GroupBox1, "PictureButton", QStringLiteral("Изображение..."),
                   QStringLiteral("Нажмите эту кнопку, чтобы добавить или удалить изображение к тексту задания"));
    PictureButton->move(kGroupWidth - 8 - PictureButton->width(), 18);
    TextMemo = new TTaskMemo(GroupBox1);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setToolTip(QStringLiteral("Введите в это поле текст задания"));

    GroupBox2 = new QGroupBox(QStringLiteral(" Параметры контроля решения "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    NumSetsLabel = MakeLabel(GroupBox2, "NumSetsLabel", QStringLiteral("Наборов данных:"));
    NumSetsComboBox =
        MakeList(GroupBox2, "NumSetsComboBox", QStringLiteral("Выберите желаемое количество наборов данных"));
    for (std::int32_t n = 1; n <= kEx03MaxSets; ++n)
        NumSetsComboBox->addItem(QString::number(n));
    SetLabel = MakeLabel(GroupBox2, "SetLabel", QStringLiteral("Набор данных:"));
    SetComboBox =
        MakeList(GroupBox2, "SetComboBox", QStringLiteral("Выберите набор данных, который необходимо отредактировать"));
    CycleLimitLabel = MakeLabel(GroupBox2, "CycleLimitLabel", QStringLiteral("Ограничение циклов:"));
    CycleLimitEdit = new QLineEdit(GroupBox2);
    CycleLimitEdit->setObjectName(QStringLiteral("CycleLimitEdit"));
    CycleLimitEdit->setToolTip(QStringLiteral("В этом поле можно задать ограничение на количество циклов выполнения "
                                              "программы, свыше которого она будет признана нерабочей"));
    // Lets the form see Enter and the loss of focus in this box, the two moments when the limit is
    // stored.
    CycleLimitEdit->installEventFilter(this);

    // Three columns, each label above its field.
    const int labels = 18;
    const int fields = labels + NumSetsLabel->height() + 2;
    const int height = std::max(NumSetsComboBox->sizeHint().height(), CycleLimitEdit->sizeHint().height());
    const auto place = [&](QLabel* label, QWidget* field, int left, int width) {
        label->move(left, labels);
        field->setGeometry(left, fields, width, height);
        // Returns the left edge of the next column: a field of width 60 at 13 under a label 90
        // wide gives 13 + 90 + 20 = 123.
        return left + std::max(label->width(), width) + 20;
    };
    int x = place(NumSetsLabel, NumSetsComboBox, kTapeLeft, std::max(60, NumSetsComboBox->sizeHint().width()));
    // A temporary entry with a two-digit number, so that the size hint has room for it;
    // RebuildSetList clears it when LoadTask runs.
    SetComboBox->addItem(QStringLiteral("Набор №10"));
    x = place(SetLabel, SetComboBox, x, std::max(120, SetComboBox->sizeHint().width()));
    place(CycleLimitLabel, CycleLimitEdit, x, std::max(110, CycleLimitLabel->width()));

    const int tapes = fields + height + 6;
    InputTapeFrame = MakeTape(GroupBox2, "InputTapeFrame", QStringLiteral("Лента с входными данными"), &FInputTape);
    InputTapeFrame->move(kTapeLeft, tapes);
    OutputTapeFrame = MakeTape(GroupBox2, "OutputTapeFrame", QStringLiteral("Лента с выходными данными"), &FOutputTape);
    OutputTapeFrame->move(kTapeLeft, tapes + 106 + 4);
    OutputTapeFrame->SetHideHead(true);
    // QRect's bottom() is the last row inside the rectangle, so 1 is added to reach the edge
    // before the margin of 10.
    const int group2 = OutputTapeFrame->geometry().bottom() + 1 + 10;

    // The text box takes the height the window has left, the memo at least three lines.
    const int group1 = std::max(kClientHeight - 4 - 4 - group2 - 8 - 25 - 8, 88);
    // The fixed parts leave 404 - group2 for the text: a lower group of 300 gives 104, one of 330
    // would give 74 and is raised to 88. The window height is taken from the buttons, so it grows
    // in that case.
    GroupBox1->setGeometry(4, 4, kGroupWidth, group1);
    TextMemo->setGeometry(8, 18, PictureButton->x() - 6 - 8, group1 - 26);
    GroupBox2->setGeometry(4, 4 + group1 + 4, kGroupWidth, group2);

    SaveButton = MakeButton(this, "SaveButton", QStringLiteral("Сохранить"),
                            QStringLiteral("Сохранение изменений и выход из редактора задания"));
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Отмена"),
                              QStringLiteral("Выход из редактора задания без сохранения изменений"));
    const int buttons = GroupBox2->geometry().bottom() + 1 + 8;
    CancelButton->move(kClientWidth - 4 - CancelButton->width(), buttons);
    SaveButton->move(CancelButton->x() - 6 - SaveButton->width(), buttons);
    setFixedSize(kClientWidth, buttons + 25 + 8);

    Connect(PictureButton, &QPushButton::clicked, this, &TEx03CForm::PictureButtonClick);
    Connect(SaveButton, &QPushButton::clicked, this, &QDialog::accept);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    Connect(NumSetsComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            NumSetsComboBoxChange();
    });
    Connect(SetComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating)
            SetComboBoxChange();
    });
    InputTapeFrame->OnTapeChange = [this](TMTTapeFrame*) { InputTapeChange(); };
    OutputTapeFrame->OnTapeChange = [this](TMTTapeFrame*) { OutputTapeChange(); };
    InputTapeFrame->OnAlphabetChange = [this](TMTTapeFrame*) { MergeAlphabets(); };
    OutputTapeFrame->OnAlphabetChange = [this](TMTTapeFrame*) { MergeAlphabets(); };

    LoadTask({});
}

void TEx03CForm::LoadTask(const TBlob& Data)
{
    FData = Data.Empty() ? TEx03Data{} : ReadEx03Data(Data);
    // Damaged data that holds no whole set still opens with one.
    if (FData.Sets.empty())
        ResizeEx03Data(FData, 1);
    TextMemo->SetText(FData.Text);
    // Setting the index emits a change signal; unguarded, it would resize and redraw the sets in
    // the middle of loading. Three sets select index 2.
    FUpdating = true;
    NumSetsComboBox->setCurrentIndex(int(FData.Sets.size()) - 1);
    FUpdating = false;
    RebuildSetList(0);
    ShowSet();
}

void TEx03CForm::SaveTask(TBlob& Data) const
{
    // Works on a copy because the method is const; FData keeps the old text.
    TEx03Data data = FData;
    data.Text = TextMemo->Text();
    Data = WriteEx03Data(data);
}

TEx03Data::TSet& TEx03CForm::SelectedSet()
{
    // The index is -1 while the list is empty, and the clamp turns that into the first set.
    // FData.Sets must hold at least one set, or the upper bound falls below the lower one. Do not
    // keep the reference across a change in the number of sets.
    const int index = std::clamp(SetComboBox->currentIndex(), 0, int(FData.Sets.size()) - 1);
    return FData.Sets[std::size_t(index)];
}

void TEx03CForm::RebuildSetList(int Selected)
{
    FUpdating = true;
    SetComboBox->clear();
    for (std::size_t s = 0; s < FData.Sets.size(); ++s)
        SetComboBox->addItem(QStringLiteral("Набор №%1").arg(s + 1));
    // Keeps the selection if that set still exists, otherwise takes the last: index 4 with three
    // sets left becomes 2. No handler runs, so callers must call ShowSet themselves.
    SetComboBox->setCurrentIndex(std::min(Selected, SetComboBox->count() - 1));
    FUpdating = false;
}

// Replaces everything shown with the selected set. Each tape is cleared before its cells are
// written from position 0, since cells of the previous set would otherwise remain beyond a shorter
// one.
void TEx03CForm::ShowSet()
{
    const TEx03Data::TSet& set = SelectedSet();
    CycleLimitEdit->setText(QString::number(set.CycleLimit));

    FInputTape.Clear();
    for (std::size_t i = 0; i < set.Input.size(); ++i)
        FInputTape.Write(std::int32_t(i), set.Input[i]);
    // The editor keeps the head on an input cell; a head stored beyond them (damaged data)
    // is shown on the nearest one, so the views never walk the far ends of the positions.
    const auto last = std::int32_t(std::max<std::size_t>(set.Input.size(), 1) - 1);
    // With five input cells last is 4. An empty input counts as one cell, which gives 0 and keeps
    // the unsigned size from wrapping below zero.
    FInputTape.SetHeadPosition(std::clamp(set.HeadPosition, 0, last));
    InputTapeFrame->Refresh();

    FOutputTape.Clear();
    for (std::size_t i = 0; i < set.Output.size(); ++i)
        FOutputTape.Write(std::int32_t(i), set.Output[i]);
    // Puts the head halfway along the tape, at 3 for bounds 0 and 6; the output frame is set to
    // hide it.
    FOutputTape.SetHeadPosition((FOutputTape.RightBound() - FOutputTape.LeftBound()) / 2);
    OutputTapeFrame->Refresh();
    MergeAlphabets();
}

void TEx03CForm::InputTapeChange()
{
    StoreInputTape(FInputTape, SelectedSet());
}

void TEx03CForm::OutputTapeChange()
{
    SelectedSet().Output = WrittenCells(FOutputTape);
}

// Gives both frames the symbols of both tapes: with a and b on one and a and c on the other, each
// is handed what it lacks. The input alphabet is copied before it is extended, so the output frame
// receives only the input's own symbols.
void TEx03CForm::MergeAlphabets()
{
    InputTapeFrame->UpdateAlphabet();
    OutputTapeFrame->UpdateAlphabet();
    const TMTAlphabet input = InputTapeFrame->Alphabet();
    InputTapeFrame->AddAlphabet(OutputTapeFrame->Alphabet());
    OutputTapeFrame->AddAlphabet(input);
}

void TEx03CForm::NumSetsComboBoxChange()
{
    // The list starts at 1, so index 2 means three sets. FData is resized first because the
    // rebuilt list takes its length from it.
    ResizeEx03Data(FData, NumSetsComboBox->currentIndex() + 1);
    RebuildSetList(SetComboBox->currentIndex());
    ShowSet();
}

void TEx03CForm::SetComboBoxChange()
{
    ShowSet();
}

// Stores the limit in the selected set, so it has to run while the list still points at the set on
// display. Zero, negative numbers and text that is no integer leave the stored limit unchanged.
void TEx03CForm::CycleLimitEditExit()
{
    TEx03Data::TSet& set = SelectedSet();
    std::int32_t value = 0;
    const auto text = FromQString(CycleLimitEdit->text());
    if (text && TryTextToInt(*text, value) && value > 0) {
        set.CycleLimit = value;
        return;
    }
    // The stored value is back before the box takes the focus, so leaving again finds it valid.
    CycleLimitEdit->setText(QString::number(set.CycleLimit));
    Dialogs::Message(this, QStringLiteral("Ошибка ввода"),
                     QStringLiteral("Значение не является целым положительным числом"), Dialogs::Icon::Error);
}

void TEx03CForm::PictureButtonClick()
{
    TEx03AForm picture(this);
    // The dialog starts from the stored block, which is replaced only if it is accepted. Even then
    // the change stays in FData until SaveTask writes it out.
    picture.LoadPicture(FData.PictureBlock);
    if (picture.exec() == QDialog::Accepted)
        picture.SavePicture(FData.PictureBlock);
}

void TEx03CForm::closeEvent(QCloseEvent* event)
{
    const bool close = Guard(this, false, [this] {
        return Dialogs::Message(this, QStringLiteral("Сохранение изменений"),
                                QStringLiteral("Закрытие окна отменит изменения, внесенные в задание.\r\n"
                                               "Вы действительно хотите закрыть окно?"),
                                Dialogs::Icon::Question, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
    });
    // Any answer but Yes leaves the window open. After Yes the base class rejects the dialog, so
    // the caller sees a cancelled edit.
    if (!close) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TEx03CForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != CycleLimitEdit)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys go on to the edit line, so a half-typed number is not checked.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        Guard(this, [this] {
            CycleLimitEditExit();
            CycleLimitEdit->selectAll();
        });
        // Enter ends here and reaches neither the edit line nor the dialog. The text is left
        // selected, so typing replaces it.
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // Switching to another program or opening a menu does not leave the edit line.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Guard(this, [this] { CycleLimitEditExit(); });
    }
    // The edit line must still handle its own loss of focus, so the event is passed on even after
    // the limit was stored.
    return false;
}

} // namespace nerrik
