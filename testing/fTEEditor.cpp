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

constexpr int kPerRow = 8;
constexpr int kClientWidth = 470;
constexpr int kGroupWidth = kClientWidth - 8;

QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int width)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 17);
    return label;
}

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

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setGeometry(x, y, std::max(button->sizeHint().width(), 85), 25);
    return button;
}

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

TPEdit::TPEdit(QWidget* parent, std::int32_t Task) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("PriceEdit%1").arg(Task));
    setMaxLength(4);
    Label = new QLabel(TaskNumber(Task), parent);
    Label->setObjectName(QStringLiteral("PriceLabel%1").arg(Task));
}

TTEEditorForm::TTEEditorForm(QWidget* owner, TDataBase& DataBase, std::int32_t TestIndex)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      FDataBase(DataBase), FTestIndex(TestIndex)
{
    setObjectName(QStringLiteral("TEEditorForm"));
    setWindowTitle(QStringLiteral("Редактор параметров оценивания результатов теста"));
    const TDBTest& test = FDataBase.Tests()[std::size_t(TestIndex)];
    FTaskCount = TestTaskCount(test);
    Format = test.EGFormat;
    Prices = EditorPrices(test);
    const int rows = (FTaskCount + kPerRow - 1) / kPerRow;

    GroupBox1 = new QGroupBox(QStringLiteral(" Группировка заданий теста "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(4, 4, kGroupWidth, 110);
    MakeLabel(GroupBox1, QStringLiteral("Формат группировки заданий:"), 8, 18, 250);
    FormatEdit = new QLineEdit(GroupBox1);
    FormatEdit->setObjectName(QStringLiteral("FormatEdit"));
    FormatEdit->setValidator(new Cp1251Validator(FormatEdit));
    FormatEdit->setToolTip(QStringLiteral("Например: 2,1..4;1,5,6"));
    FormatEdit->setGeometry(8, 36, kGroupWidth - 116, 23);
    HelpButton = MakeButton(GroupBox1, "HelpButton", QStringLiteral("Справка"), kGroupWidth - 100, 35);
    MakeLabel(GroupBox1, QStringLiteral("Всего групп заданий:"), 8, 66, 150);
    GroupCountLabel = MakeValue(GroupBox1, "GroupCountLabel", 160, 66);
    GroupCountLabel->resize(110, 17);
    MakeLabel(GroupBox1, QStringLiteral("Обязательных заданий:"), 280, 66, 150);
    RequiredLabel = MakeValue(GroupBox1, "RequiredLabel", 430, 66);
    RequiredLabel->resize(28, 17);
    MakeLabel(GroupBox1, QStringLiteral("Всего заданий в тесте:"), 8, 86, 150);
    TaskCountLabel = MakeValue(GroupBox1, "TaskCountLabel", 160, 86);
    TaskCountLabel->setText(QString::number(FTaskCount));

    const int priceTop = 4 + GroupBox1->height() + 4;
    GroupBox2 = new QGroupBox(QStringLiteral(" Разбалловка заданий теста "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(4, priceTop, kGroupWidth, rows * 26 + 47);
    const int editHeight = FormatEdit->sizeHint().height() - 2;
    for (std::int32_t i = 0; i < FTaskCount; ++i) {
        auto* edit = new TPEdit(GroupBox2, i + 1);
        const int x = (i % kPerRow) * 55 + 25;
        const int y = (i / kPerRow) * 26 + 16;
        edit->setGeometry(x, y, 30, editHeight);
        const int labelWidth = edit->Label->sizeHint().width();
        edit->Label->setGeometry(x - 3 - labelWidth, y, labelWidth, editHeight);
        Connect(edit, &QLineEdit::textChanged, this, [this, edit] { PriceEditChange(edit); });
        Connect(edit, &QLineEdit::editingFinished, this, [this, edit] { PriceEditExit(edit); });
        PriceEdits.push_back(edit);
    }
    MakeLabel(GroupBox2, QStringLiteral("Суммарный балл:"), 8, rows * 26 + 22, 110);
    PriceSumLabel = MakeValue(GroupBox2, "PriceSumLabel", 118, rows * 26 + 22);
    PriceSumLabel->resize(200, 17);
    DefaultButton = MakeButton(GroupBox2, "DefaultButton", QStringLiteral("По умолчанию"), 0, rows * 26 + 16);
    DefaultButton->move(kGroupWidth - 8 - DefaultButton->width(), rows * 26 + 16);

    const int checkTop = priceTop + GroupBox2->height() + 4;
    GroupBox3 = new QGroupBox(QStringLiteral(" Проверка оценивания "), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(4, checkTop, kGroupWidth, rows * 26 + 45);
    for (std::int32_t i = 0; i < FTaskCount; ++i) {
        auto* box = new QCheckBox(TaskNumber(i + 1), GroupBox3);
        box->setObjectName(QStringLiteral("TaskBox%1").arg(i + 1));
        box->setLayoutDirection(Qt::RightToLeft);
        box->setGeometry((i % kPerRow) * 57 + 8, (i / kPerRow) * 26 + 16, std::max(34, box->sizeHint().width()), 17);
        Connect(box, &QCheckBox::toggled, this, &TTEEditorForm::UpdatePreview);
        TaskBoxes.push_back(box);
    }
    const int checkBottom = rows * 26 + 20;
    MakeLabel(GroupBox3, QStringLiteral("Суммарный балл:"), 8, checkBottom, 110);
    TickedSumLabel = MakeValue(GroupBox3, "TickedSumLabel", 118, checkBottom);
    TickedSumLabel->resize(50, 17);
    MakeLabel(GroupBox3, QStringLiteral("Оценка:"), 170, checkBottom, 55);
    GradeLabel = MakeValue(GroupBox3, "GradeLabel", 225, checkBottom);
    AllButton = MakeButton(GroupBox3, "AllButton", QStringLiteral("Все задания"), 0, checkBottom - 5);
    ResetButton = MakeButton(GroupBox3, "ResetButton", QStringLiteral("Сбросить"), 0, checkBottom - 5);
    AllButton->move(kGroupWidth - 8 - AllButton->width(), checkBottom - 5);
    ResetButton->move(AllButton->x() - 6 - ResetButton->width(), checkBottom - 5);
    GradeLabel->resize(ResetButton->x() - 230, 17);

    const int buttonsTop = checkTop + GroupBox3->height() + 8;
    SaveButton = MakeButton(this, "SaveButton", QStringLiteral("Сохранить"), 0, buttonsTop);
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Отмена"), 0, buttonsTop);
    CancelButton->move(kClientWidth - 4 - CancelButton->width(), buttonsTop);
    SaveButton->move(CancelButton->x() - 8 - SaveButton->width(), buttonsTop);
    SaveButton->setEnabled(false);
    setFixedSize(kClientWidth, buttonsTop + 33);

    Connect(FormatEdit, &QLineEdit::textChanged, this, &TTEEditorForm::FormatEditChange);
    Connect(HelpButton, &QPushButton::clicked, this, &TTEEditorForm::HelpButtonClick);
    Connect(DefaultButton, &QPushButton::clicked, this, &TTEEditorForm::DefaultButtonClick);
    Connect(ResetButton, &QPushButton::clicked, this, &TTEEditorForm::ResetButtonClick);
    Connect(AllButton, &QPushButton::clicked, this, &TTEEditorForm::AllButtonClick);
    Connect(SaveButton, &QPushButton::clicked, this, &TTEEditorForm::SaveButtonClick);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    FShowing = true;
    for (std::size_t i = 0; i < PriceEdits.size(); ++i)
        PriceEdits[i]->setText(PriceText(Prices[i]));
    FShowing = false;
    FormatEdit->setText(ToQString(Format));
    FormatEditChange();
    if (!PriceEdits.empty())
        PriceEditChange(PriceEdits[0]);
}

QString TTEEditorForm::PriceText(double Price) const
{
    return QLocale().toString(Price, 'f', 2);
}

void TTEEditorForm::SetModified()
{
    Modified = true;
    SaveButton->setEnabled(true);
}

void TTEEditorForm::FormatEditChange()
{
    QString typed = FormatEdit->text();
    typed.remove(QLatin1Char(' '));
    typed.remove(QLatin1Char('\t'));
    const std::string text = FromQString(typed.trimmed()).value_or(std::string());
    TDBEGroups groups;
    if (FDataBase.ParseEGFormat(FTestIndex, text, groups)) {
        std::int32_t required = 0;
        for (const TDBEGroup& group : groups)
            required += group.Required;
        GroupCountLabel->setText(QString::number(groups.size()));
        RequiredLabel->setText(QString::number(required));
        FormatError = false;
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
        sum += EditorPrice(price);
    }
    PriceSumLabel->setText(PriceText(sum));
    PriceError = false;
    double price = 0;
    ReadPrice(FromQString(Edit->text()).value_or(std::string()), price);
    const std::int32_t task = Edit->Label->text().left(2).toInt();
    if (task >= 1 && task <= FTaskCount && EditorPrice(price) != Prices[std::size_t(task - 1)]) {
        Prices[std::size_t(task - 1)] = EditorPrice(price);
        SetModified();
    }
    UpdatePreview();
}

void TTEEditorForm::PriceEditExit(TPEdit* Edit)
{
    double price = 0;
    if (ReadPrice(FromQString(Edit->text()).value_or(std::string("?")), price))
        Edit->setText(PriceText(EditorPrice(price)));
}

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
    SetModified();
    UpdatePreview();
}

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

void TTEEditorForm::UpdatePreview()
{
    TDBEGroups groups;
    if (FormatError || PriceError || !FDataBase.ParseEGFormat(FTestIndex, Format, groups)) {
        TickedSumLabel->setText(QStringLiteral("-"));
        GradeLabel->setText(QStringLiteral("-"));
        return;
    }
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
    FDataBase.SetGrading(Format, Prices, FDataBase.Tests()[std::size_t(FTestIndex)].UID);
    QDialog::done(QDialog::Accepted);
    return true;
}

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
            SaveButtonClick();
            break;
        case Dialogs::Button::No:
            Modified = false;
            QDialog::done(result);
            break;
        default:
            break;
        }
    });
}

} // namespace nerrik
