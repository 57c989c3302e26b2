/*
 * Edits how one test is graded, with a live preview of the resulting mark. The constructor copies
 * the test's format and prices into Format and Prices, places the widgets by measured font sizes
 * and connects the signals before it fills the fields. Each edit is parsed at once: readable input
 * updates the copies and marks the form modified, while bad input raises FormatError or
 * PriceError, which blanks the preview and blocks saving. SaveButtonClick hands both copies to the
 * database, and done asks about unsaved changes on the other ways out. FShowing mutes the price
 * handler while code fills many fields.
 */
#include "testing/fTEEditor.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/fHelp.h"
#include "base/qtText.h"
#include "testing/uGrading.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <algorithm>

namespace nerrik {

namespace {

// Columns in both the price grid and the tick box grid; the row count and the positions in each
// derive from it.
constexpr int kPerRow = 8;
constexpr int kClientWidth = 470;

// Places a caption at a fixed height. The text is cut off if the width is too small, so callers
// pass a measured one.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int width)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 17);
    return label;
}

// Makes an empty bold label 90 pixels wide. Labels that may show longer text are resized by the
// caller.
QLabel* MakeValue(QWidget* parent, const char* name, int x, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, 90, 17);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// With auto-default off, Enter in a field finishes that field instead of pressing a button. The
// width grows beyond 85 with the caption, so callers that align to the right pass x as 0 and move
// the button once its width is known.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setGeometry(x, y, std::max(button->sizeHint().width(), 85), 25);
    return button;
}

// Pads to two digits: 7 gives "07:". PriceEditChange reads the task number back from this text, so
// a change of format here has to be matched there.
QString TaskNumber(std::int32_t Task)
{
    return QStringLiteral("%1:").arg(Task, 2, 10, QLatin1Char('0'));
}

// A price as the editor keeps it: limited to its range, then rounded.
double EditorPrice(double Price)
{
    return RoundPrice(LimitPrice(Price));
}

} // namespace

// The number label is a sibling of the field, not its child, because it sits outside the field's
// rectangle. The common parent owns both.
TPEdit::TPEdit(QWidget* parent, std::int32_t Task) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("PriceEdit%1").arg(Task));
    setMaxLength(4);
    Label = new QLabel(TaskNumber(Task), parent);
    Label->setObjectName(QStringLiteral("PriceLabel%1").arg(Task));
}

// DataBase is kept by reference and must outlive the editor; TestIndex is used without a check.
// Each group box is placed from the height of the one above, so the order of the blocks below
// matters.
TTEEditorForm::TTEEditorForm(QWidget* owner, TDataBase& DataBase, std::int32_t TestIndex)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      FDataBase(DataBase), FTestIndex(TestIndex)
{
    setObjectName(QStringLiteral("TEEditorForm"));
    setWindowTitle(QStringLiteral("Редактор параметров оценивания результатов теста"));
    const TDBTest& test = FDataBase.Tests()[std::size_t(TestIndex)];
    FTaskCount = TestTaskCount(test);
    // The edits go to these copies, so cancelling needs nothing undone in the test itself.
    Format = test.EGFormat;
    Prices = EditorPrices(test);
    // Rounds up, so a part-filled row counts: 17 tasks give (17 + 7) / 8 = 3 rows, 16 give 2.
    const int rows = (FTaskCount + kPerRow - 1) / kPerRow;

    // The sizes of the layout are minimums: where the font is wider, the
    // steps of the grids and the window grow with it.
    const QFontMetrics metrics = fontMetrics();
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("00:"));
    const int priceWidth = std::max(30, metrics.horizontalAdvance(QStringLiteral("0,00")) + 10);
    // One step holds the number, a gap of 3, the field and 6 pixels before the next number. With a
    // label of 18 and a field of 32 that is 59, which beats the minimum of 55.
    const int priceStep = std::max(55, labelWidth + 3 + priceWidth + 6);
    // Where the first field starts; its number has to fit to the left of it.
    const int priceLeft = std::max(25, labelWidth + 3 + 6);
    // Never shown; it only tells how wide a tick box with a two-digit caption is in the current
    // style.
    QCheckBox probe(TaskNumber(60));
    const int boxWidth = std::max(34, probe.sizeHint().width());
    const int boxStep = std::max(57, boxWidth + 6);
    const int gridTop = std::max(16, metrics.height() + 6);
    // The widest of the minimum and the two grids. At the smallest sizes the price grid needs 25 +
    // 7 * 55 + 30 = 440 and the tick boxes 7 * 57 + 34 + 8 = 441; with 10 added both stay under
    // 462, so the minimum holds.
    const int groupWidth = std::max(
        kClientWidth - 8,
        std::max(priceLeft + (kPerRow - 1) * priceStep + priceWidth, (kPerRow - 1) * boxStep + boxWidth + 8) + 10);
    const int clientWidth = groupWidth + 8;
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text) + 6; };

    GroupBox1 = new QGroupBox(QStringLiteral(" Группировка заданий теста "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    const int formatTop = gridTop + 20;
    const int countsTop = formatTop + 32;
    GroupBox1->setGeometry(4, 4, groupWidth, countsTop + 2 * 20 + 4);
    const QString formatCaption = QStringLiteral("Формат группировки заданий:");
    MakeLabel(GroupBox1, formatCaption, 8, gridTop, width(formatCaption));
    FormatEdit = new QLineEdit(GroupBox1);
    FormatEdit->setObjectName(QStringLiteral("FormatEdit"));
    FormatEdit->setValidator(new Cp1251Validator(FormatEdit));
    FormatEdit->setToolTip(QStringLiteral("Например: 2,1..4;1,5,6"));
    HelpButton = MakeButton(GroupBox1, "HelpButton", QStringLiteral("Справка"), 0, formatTop - 1);
    HelpButton->move(groupWidth - 8 - HelpButton->width(), formatTop - 1);
    // Fills the room left of the button, which must be in place already: the field starts at 8 and
    // ends 8 pixels short of it, hence the 16.
    FormatEdit->setGeometry(8, formatTop, HelpButton->x() - 16, 23);
    const QString groupsCaption = QStringLiteral("Всего групп заданий:");
    const QString requiredCaption = QStringLiteral("Обязательных заданий:");
    const QString tasksCaption = QStringLiteral("Всего заданий в тесте:");
    // The two values stand one above the other, so both start after the wider caption.
    const int valueLeft = 8 + std::max({width(groupsCaption), width(tasksCaption)});
    MakeLabel(GroupBox1, groupsCaption, 8, countsTop, width(groupsCaption));
    GroupCountLabel = MakeValue(GroupBox1, "GroupCountLabel", valueLeft, countsTop);
    // Sized for the error text, which is longer than a count. The measure is of the regular font
    // while the label is bold, so it gets some extra. requiredLeft is taken from this label's
    // right edge and needs the resize done first.
    GroupCountLabel->resize(width(QStringLiteral("Ошибка формата")) + 10, 17);
    MakeLabel(GroupBox1, tasksCaption, 8, countsTop + 20, width(tasksCaption));
    TaskCountLabel = MakeValue(GroupBox1, "TaskCountLabel", valueLeft, countsTop + 20);
    TaskCountLabel->setText(QString::number(FTaskCount));
    const int requiredLeft = GroupCountLabel->geometry().right() + 12;
    MakeLabel(GroupBox1, requiredCaption, requiredLeft, countsTop, width(requiredCaption));
    RequiredLabel = MakeValue(GroupBox1, "RequiredLabel", requiredLeft + width(requiredCaption), countsTop);
    RequiredLabel->resize(width(QStringLiteral("000")) + 4, 17);

    const int priceTop = 4 + GroupBox1->height() + 4;
    // How far the grid is pushed below its minimum top by a tall title font; both grid boxes grow
    // by the same amount.
    const int gridExtra = gridTop - 16;
    GroupBox2 = new QGroupBox(QStringLiteral(" Разбалловка заданий теста "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(4, priceTop, groupWidth, rows * 26 + 47 + gridExtra);
    const int editHeight = FormatEdit->sizeHint().height() - 2;
    // Fields are added in task order, so PriceEdits[i] and Prices[i] belong to task i + 1. For i =
    // 10 the field is in column 2 of row 1 and is numbered 11.
    for (std::int32_t i = 0; i < FTaskCount; ++i) {
        auto* edit = new TPEdit(GroupBox2, i + 1);
        const int x = (i % kPerRow) * priceStep + priceLeft;
        const int y = (i / kPerRow) * 26 + gridTop;
        edit->setGeometry(x, y, priceWidth, editHeight);
        edit->Label->setGeometry(x - 3 - labelWidth, y, labelWidth, editHeight);
        // The signals don't say which field sent them, so each lambda carries its own pointer.
        Connect(edit, &QLineEdit::textChanged, this, [this, edit] { PriceEditChange(edit); });
        Connect(edit, &QLineEdit::editingFinished, this, [this, edit] { PriceEditExit(edit); });
        PriceEdits.push_back(edit);
    }
    const int priceBottom = rows * 26 + gridTop + 6;
    const QString sumCaption = QStringLiteral("Суммарный балл:");
    MakeLabel(GroupBox2, sumCaption, 8, priceBottom, width(sumCaption));
    PriceSumLabel = MakeValue(GroupBox2, "PriceSumLabel", 8 + width(sumCaption), priceBottom);
    PriceSumLabel->resize(width(QStringLiteral("Ошибка в одном из полей")) + 10, 17);
    DefaultButton = MakeButton(GroupBox2, "DefaultButton", QStringLiteral("По умолчанию"), 0, priceBottom - 5);
    DefaultButton->move(groupWidth - 8 - DefaultButton->width(), priceBottom - 5);

    const int checkTop = priceTop + GroupBox2->height() + 4;
    GroupBox3 = new QGroupBox(QStringLiteral(" Проверка оценивания "), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(4, checkTop, groupWidth, rows * 26 + 45 + gridExtra);
    for (std::int32_t i = 0; i < FTaskCount; ++i) {
        auto* box = new QCheckBox(TaskNumber(i + 1), GroupBox3);
        box->setObjectName(QStringLiteral("TaskBox%1").arg(i + 1));
        // Right-to-left puts the number on the left of the box, as in the price grid.
        box->setLayoutDirection(Qt::RightToLeft);
        box->setGeometry((i % kPerRow) * boxStep + 8, (i / kPerRow) * 26 + gridTop, boxWidth, 17);
        Connect(box, &QCheckBox::toggled, this, &TTEEditorForm::UpdatePreview);
        TaskBoxes.push_back(box);
    }
    const int checkBottom = rows * 26 + gridTop + 4;
    MakeLabel(GroupBox3, sumCaption, 8, checkBottom, width(sumCaption));
    TickedSumLabel = MakeValue(GroupBox3, "TickedSumLabel", 8 + width(sumCaption), checkBottom);
    TickedSumLabel->resize(width(QStringLiteral("000.00")) + 4, 17);
    const QString gradeCaption = QStringLiteral("Оценка:");
    const int gradeLeft = TickedSumLabel->geometry().right() + 10;
    MakeLabel(GroupBox3, gradeCaption, gradeLeft, checkBottom, width(gradeCaption));
    GradeLabel = MakeValue(GroupBox3, "GradeLabel", gradeLeft + width(gradeCaption), checkBottom);
    GradeLabel->resize(width(QStringLiteral("5 (+,00)")) + 12, 17);
    AllButton = MakeButton(GroupBox3, "AllButton", QStringLiteral("Все задания"), 0, checkBottom - 5);
    ResetButton = MakeButton(GroupBox3, "ResetButton", QStringLiteral("Сбросить"), 0, checkBottom - 5);
    AllButton->move(groupWidth - 8 - AllButton->width(), checkBottom - 5);
    ResetButton->move(AllButton->x() - 6 - ResetButton->width(), checkBottom - 5);

    const int buttonsTop = checkTop + GroupBox3->height() + 8;
    SaveButton = MakeButton(this, "SaveButton", QStringLiteral("Сохранить"), 0, buttonsTop);
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Отмена"), 0, buttonsTop);
    CancelButton->move(clientWidth - 4 - CancelButton->width(), buttonsTop);
    SaveButton->move(CancelButton->x() - 8 - SaveButton->width(), buttonsTop);
    // SetModified turns it on at the first change, and nothing turns it off again.
    SaveButton->setEnabled(false);
    setFixedSize(clientWidth, buttonsTop + 33);

    Connect(FormatEdit, &QLineEdit::textChanged, this, &TTEEditorForm::FormatEditChange);
    Connect(HelpButton, &QPushButton::clicked, this, &TTEEditorForm::HelpButtonClick);
    Connect(DefaultButton, &QPushButton::clicked, this, &TTEEditorForm::DefaultButtonClick);
    Connect(ResetButton, &QPushButton::clicked, this, &TTEEditorForm::ResetButtonClick);
    Connect(AllButton, &QPushButton::clicked, this, &TTEEditorForm::AllButtonClick);
    Connect(SaveButton, &QPushButton::clicked, this, &TTEEditorForm::SaveButtonClick);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Each setText fires textChanged, and PriceEditChange reads all the fields, including those
    // not filled yet. The flag makes it return at once until the last one is in.
    FShowing = true;
    for (std::size_t i = 0; i < PriceEdits.size(); ++i)
        PriceEdits[i]->setText(PriceText(Prices[i]));
    FShowing = false;
    FormatEdit->setText(ToQString(Format));
    // Setting an empty format on an empty field sends no signal, so the counts are filled by a
    // direct call.
    FormatEditChange();
    // One call is enough for the total, as it goes over all the fields; the argument only selects
    // whose price is compared and stored.
    if (!PriceEdits.empty())
        PriceEditChange(PriceEdits[0]);
}

// Always two decimals, with the separator of the default locale: 0.5 reads "0,50" where that is a
// comma, which just fits the four characters of a price field.
QString TTEEditorForm::PriceText(double Price) const
{
    return QLocale().toString(Price, 'f', 2);
}

void TTEEditorForm::SetModified()
{
    Modified = true;
    SaveButton->setEnabled(true);
}

// Parses the format as typed, without spaces and tabs, so "2, 1..4" equals "2,1..4". Only a format
// that parses replaces Format; after an error the last good one stays and FormatError keeps it
// from being saved.
void TTEEditorForm::FormatEditChange()
{
    QString typed = FormatEdit->text();
    typed.remove(QLatin1Char(' '));
    typed.remove(QLatin1Char('\t'));
    const std::string text = FromQString(typed.trimmed()).value_or(std::string());
    TDBEGroups groups;
    if (FDataBase.ParseEGFormat(FTestIndex, text, groups)) {
        // Adds up what the groups require: two groups that need 2 and 1 tasks show 3.
        std::int32_t required = 0;
        for (const TDBEGroup& group : groups)
            required += group.Required;
        GroupCountLabel->setText(QString::number(groups.size()));
        RequiredLabel->setText(QString::number(required));
        FormatError = false;
        // The comparison keeps the call from the constructor, or typing back the same format, from
        // counting as a change.
        if (text != Format) {
            Format = text;
            SetModified();
        }
    } else {
        GroupCountLabel->setText(QStringLiteral("Ошибка формата"));
        RequiredLabel->setText(QStringLiteral("-"));
        FormatError = true;
    }
    UpdatePreview();
}

// Checks all the fields for the total, then compares the price of Edit with the stored one. It
// stops at the first unreadable field, before any price is stored.
void TTEEditorForm::PriceEditChange(TPEdit* Edit)
{
    if (FShowing)
        return;
    double sum = 0;
    for (const TPEdit* edit : PriceEdits) {
        double price = 0;
        if (!ReadPrice(FromQString(edit->text()).value_or(std::string("?")), price)) {
            PriceSumLabel->setText(QStringLiteral("Ошибка в одном из полей"));
            PriceError = true;
            UpdatePreview();
            return;
        }
        // The total uses the limited and rounded prices, not the raw input, which may still be out
        // of range while it is being typed.
        sum += EditorPrice(price);
    }
    PriceSumLabel->setText(PriceText(sum));
    PriceError = false;
    double price = 0;
    // The result needs no check: the loop has already read this field along with the others.
    ReadPrice(FromQString(Edit->text()).value_or(std::string()), price);
    // The caption "07:" gives "07", read in base 10 as 7, so the price is at index 6.
    const std::int32_t task = Edit->Label->text().left(2).toInt();
    if (task >= 1 && task <= FTaskCount && EditorPrice(price) != Prices[std::size_t(task - 1)]) {
        Prices[std::size_t(task - 1)] = EditorPrice(price);
        SetModified();
    }
    UpdatePreview();
}

// Once a field is left, shows the price as the editor keeps it. Text that can't be read is left
// for the user to correct. The setText may fire textChanged and so run PriceEditChange again.
void TTEEditorForm::PriceEditExit(TPEdit* Edit)
{
    double price = 0;
    if (ReadPrice(FromQString(Edit->text()).value_or(std::string("?")), price))
        Edit->setText(PriceText(EditorPrice(price)));
}

// Replaces Prices first and then fills the fields with the handler muted; otherwise each setText
// would total a mix of old and new prices. The single call afterwards refreshes the sum.
void TTEEditorForm::DefaultButtonClick()
{
    Prices.clear();
    for (const double price : DefaultPrices(FTaskCount))
        Prices.push_back(RoundPrice(price));
    PriceError = false;
    FShowing = true;
    for (std::size_t i = 0; i < PriceEdits.size(); ++i)
        PriceEdits[i]->setText(PriceText(Prices[i]));
    FShowing = false;
    if (!PriceEdits.empty())
        PriceEditChange(PriceEdits[0]);
    // Unconditional, so pressing the button counts as a change even if the prices were the
    // defaults already.
    SetModified();
    UpdatePreview();
}

// Each box that really changes sends toggled and so refreshes the preview. Ticks are only a trial:
// they are not saved and don't mark the form modified.
void TTEEditorForm::ResetButtonClick()
{
    for (QCheckBox* box : TaskBoxes)
        box->setChecked(false);
}

void TTEEditorForm::AllButtonClick()
{
    for (QCheckBox* box : TaskBoxes)
        box->setChecked(true);
}

void TTEEditorForm::HelpButtonClick()
{
    ShowHelp("Estimation");
}

// Shows the sum and mark for the ticked tasks, or dashes while the input has an error. The groups
// are parsed again from Format each time, so no second copy has to be kept in step.
void TTEEditorForm::UpdatePreview()
{
    TDBEGroups groups;
    if (FormatError || PriceError || !FDataBase.ParseEGFormat(FTestIndex, Format, groups)) {
        TickedSumLabel->setText(QStringLiteral("-"));
        GradeLabel->setText(QStringLiteral("-"));
        return;
    }
    // ticked runs parallel to Prices, one entry per task. The sum ignores the groups: prices 0.5,
    // 0.25 and 1 with the first and third ticked give 1.5. The groups matter only to the mark.
    std::vector<bool> ticked;
    double sum = 0;
    for (std::size_t i = 0; i < TaskBoxes.size(); ++i) {
        ticked.push_back(TaskBoxes[i]->isChecked());
        if (ticked.back())
            sum += Prices[i];
    }
    TickedSumLabel->setText(PriceText(sum));
    GradeLabel->setText(ToQString(GradeText(ComputeMark(Prices, ticked, groups, TMarkRule::Preview))));
}

bool TTEEditorForm::SaveButtonClick()
{
    if (FormatError || PriceError) {
        Dialogs::Message(this, QStringLiteral("Сохранение изменений"),
                         QStringLiteral("В формате группировки или разбалловке заданий имеются ошибки.\r\nЧтобы "
                                        "сохранить изменения, Вы должны их исправить"),
                         Dialogs::Icon::Warning);
        return false;
    }
    // The test is named by its UID here, not by the index the editor was opened with.
    FDataBase.SetGrading(Format, Prices, FDataBase.Tests()[std::size_t(FTestIndex)].UID);
    // The qualified call goes straight to the base class, past the question in this class's done.
    QDialog::done(QDialog::Accepted);
    return true;
}

// QDialog::reject ends here, so Cancel, Esc and the close box all pass through this question.
// Nothing has been written to the database when it is asked.
void TTEEditorForm::done(int result)
{
    Guard(this, [&] {
        if (result == QDialog::Accepted || !Modified) {
            QDialog::done(result);
            return;
        }
        switch (Dialogs::Message(this, QStringLiteral("Выход из редактора"),
                                 QStringLiteral("В базу данных были внесены изменения. Сохранить их?"),
                                 Dialogs::Icon::Question, Dialogs::Buttons::YesNoCancel)) {
        case Dialogs::Button::Yes:
            // Success closes the window as accepted, whatever result was passed in. With errors in
            // the input it shows its message and the window stays open.
            SaveButtonClick();
            break;
        case Dialogs::Button::No:
            // Cleared before closing, so that whoever reads Modified afterwards sees no change.
            Modified = false;
            QDialog::done(result);
            break;
        // Returning without QDialog::done keeps the editor open with its edits.
        default:
            break;
        }
    });
}

} // namespace nerrik
