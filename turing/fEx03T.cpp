/*
 * Shows a task to the student and arranges the dialog around it. The constructor builds the
 * widgets once and loads an empty task, so the geometry is valid from the start; a later LoadTask
 * replaces text and picture and places what lies below them again. Changes in the program table
 * come back through OnProgramChange and decide whether the answer can be accepted. The two buttons
 * end the dialog as rejected or accepted.
 */
#include "turing/fEx03T.h"

#include "base/fGuard.h"
#include "base/qtText.h"
#include "tasks/common/fPictures.h"
#include "tasks/common/fTaskText.h"
#include "tasks/common/uTaskData.h"
#include "turing/fMTGrid.h"
#include "turing/uEx03Data.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableWidget>

#include <algorithm>

namespace nerrik {

namespace {

constexpr int kClientWidth = 530;
constexpr int kClientHeight = 385;
constexpr int kGroupWidth = 514;
// The text box as the dialog is drawn before it grows; its contents end 11 above its bottom.
constexpr int kGroupHeight = 37;
constexpr int kTextTop = 18;
constexpr int kTextBottomMargin = 11;
constexpr int kPictureGap = 21;

} // namespace

TEx03TForm::TEx03TForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Ex03TForm"));
    GroupBox1 = new QGroupBox(QStringLiteral(" Текст задания "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    TaskLabel = MakeTaskLabel(GroupBox1);

    MTOperatorsFrame = new TMTOperatorsFrame(this);
    MTOperatorsFrame->setObjectName(QStringLiteral("MTOperatorsFrame"));
    MTOperatorsFrame->Init();
    // The callback reads AcceptButton, which is created a few lines below, so no program change
    // may be reported before then.
    MTOperatorsFrame->OnProgramChange = [this](TMTOperatorsFrame*) { UpdateAcceptButton(); };

    SkipButton = new QPushButton(QStringLiteral("Пропустить задание"), this);
    SkipButton->setObjectName(QStringLiteral("SkipButton"));
    AcceptButton = new QPushButton(QStringLiteral("Принять решение"), this);
    AcceptButton->setObjectName(QStringLiteral("AcceptButton"));
    for (QPushButton* button : {SkipButton, AcceptButton}) {
        // Push buttons in a dialog are auto-default, and Enter would press one; here Enter belongs
        // to the table, where it edits a cell.
        button->setAutoDefault(false);
        button->resize(std::max(130, button->sizeHint().width()), 25);
    }
    Connect(SkipButton, &QPushButton::clicked, this, &QDialog::reject);
    Connect(AcceptButton, &QPushButton::clicked, this, &QDialog::accept);

    LoadTask({});
    UpdateAcceptButton();
    MTOperatorsFrame->StringGrid->setFocus();
}

void TEx03TForm::LoadTask(const TBlob& TaskData)
{
    const TEx03Data data = ReadEx03Data(TaskData);
    QString text = ToQString(data.Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    TaskLabel->setText(text);
    const int textWidth = kGroupWidth - 22;
    const int textHeight = text.isEmpty() ? 0 : TaskLabel->heightForWidth(textWidth);
    TaskLabel->setGeometry(11, TextTop(), textWidth, textHeight);

    // The constructor has already loaded an empty task and LoadTask may run again, so an earlier
    // picture must go or it would stay under the new one.
    delete TaskImage;
    TaskImage = nullptr;
    int bottom = TaskLabel->y() + textHeight;
    if (const TPictureSlot picture = LoadSinglePictureSlot(data.PictureBlock); !picture.Empty()) {
        const QPixmap framed = FramedPicture(picture.Image, palette().color(QPalette::Base));
        TaskImage = new QLabel(GroupBox1);
        TaskImage->setObjectName(QStringLiteral("TaskImage"));
        TaskImage->setPixmap(framed);
        TaskImage->setGeometry((kGroupWidth - framed.width()) / 2, bottom + kPictureGap, framed.width(),
                               framed.height());
        // A child added to a box that is already visible stays hidden until it is shown.
        TaskImage->show();
        bottom = TaskImage->geometry().bottom() + 1;
    }

    // Text at 18 with height 40 ends at 58, so the box becomes 69 high and the dialog grows by 32,
    // to 417. An empty text needs 29 and keeps the 37.
    const int groupHeight = std::max(kGroupHeight, bottom + kTextBottomMargin);
    const int growth = groupHeight - kGroupHeight;
    GroupBox1->setGeometry(8, 4, kGroupWidth, groupHeight);
    MTOperatorsFrame->move(8, groupHeight + 8);
    const int buttons = MTOperatorsFrame->geometry().bottom() + 1 + 8;
    SkipButton->move(8, buttons);
    AcceptButton->move(kClientWidth - 8 - AcceptButton->width(), buttons);
    setFixedSize(kClientWidth, kClientHeight + growth);
}

// Measured at the box's smallest size, as just the top edge matters: contents starting at 20 put
// the text at 22, contents starting at 16 or less leave it at 18.
int TEx03TForm::TextTop() const
{
    // Where the style draws the caption above the frame line, the text keeps clear of that line.
    QStyleOptionGroupBox option;
    option.initFrom(GroupBox1);
    option.text = GroupBox1->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.rect = QRect(0, 0, kGroupWidth, kGroupHeight);
    const QRect contents =
        GroupBox1->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, GroupBox1);
    return std::max(kTextTop, contents.top() + 2);
}

// An answer without program text leaves the table as it is. The button is updated here in either
// case, without relying on the table to report the fill.
void TEx03TForm::RestoreAnswer(const TBlob& Answer)
{
    const std::string text = AnswerProgramText(Answer);
    if (!text.empty())
        MTOperatorsFrame->Table.FillTableFromText(text);
    UpdateAcceptButton();
}

void TEx03TForm::UpdateAcceptButton()
{
    AcceptButton->setEnabled(MTOperatorsFrame->Table.HasProgram());
}

} // namespace nerrik
