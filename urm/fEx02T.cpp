/*
 * Runs the student's side of a task. LoadTask reads the data and stacks text, picture, editor and
 * buttons from top to bottom; RestoreAnswer fills the editor and Answer packs its program. The
 * accept button follows the editor's content through OnChange, and a click on it closes the dialog
 * only after a TMNRProcessor has loaded the program.
 */
#include "urm/fEx02T.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "tasks/common/fPictures.h"
#include "tasks/common/fTaskText.h"
#include "tasks/common/uTaskData.h"
#include "urm/fMNREditor.h"
#include "urm/uEx02Data.h"
#include "urm/uMNR.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace nerrik {

namespace {

constexpr int kClientWidth = 440;
constexpr int kMargin = 8;
constexpr int kGroupWidth = kClientWidth - 2 * kMargin;
constexpr int kTextTop = 18;
constexpr int kPictureGap = 21;

} // namespace

TEx02TForm::TEx02TForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Ex02TForm"));
    GroupBox1 = new QGroupBox(QStringLiteral(" Текст задания "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    TaskLabel = MakeTaskLabel(GroupBox1);
    TaskImage = new QLabel(GroupBox1);
    TaskImage->setObjectName(QStringLiteral("TaskImage"));
    TaskImage->hide();

    MNREditorFrame = new TMNREditorFrame(this);
    // The callback uses AcceptButton, which is created further down, so nothing before that may
    // report a change.
    MNREditorFrame->OnChange = [this](TMNREditorFrame*) { UpdateAcceptButton(); };

    SkipButton = new QPushButton(QStringLiteral("Пропустить задание"), this);
    SkipButton->setObjectName(QStringLiteral("SkipButton"));
    AcceptButton = new QPushButton(QStringLiteral("Принять решение"), this);
    AcceptButton->setObjectName(QStringLiteral("AcceptButton"));
    for (QPushButton* button : {SkipButton, AcceptButton}) {
        // Enter moves to the next program line in the editor and must not press one of these
        // buttons.
        button->setAutoDefault(false);
        button->resize(std::max(130, button->sizeHint().width()), 25);
    }
    Connect(SkipButton, &QPushButton::clicked, this, &QDialog::reject);
    Connect(AcceptButton, &QPushButton::clicked, this, &TEx02TForm::AcceptButtonClick);

    // Gives the dialog a first complete layout; the caller's LoadTask repeats it with the real
    // data.
    LoadTask({});
    UpdateAcceptButton();
}

void TEx02TForm::LoadTask(const TBlob& TaskData)
{
    const TEx02Data data = ReadEx02Data(TaskData);
    QString text = ToQString(data.Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    TaskLabel->setText(text);
    // Where the style draws the group's title taller, the text starts below it.
    const QMargins frame = GroupBox1->contentsMargins();
    const int textTop = std::max(kTextTop, frame.top() + 4);
    const int textWidth = kGroupWidth - 22;
    // Keeps at least the height of one line, so a task without text still gets a proper group box.
    const int textHeight = std::max(TaskLabel->heightForWidth(textWidth), TaskLabel->fontMetrics().height());
    TaskLabel->setGeometry(11, textTop, textWidth, textHeight);

    int bottom = textTop + textHeight;
    const TPictureSlot picture = LoadSinglePictureSlot(data.PictureBlock);
    if (!picture.Empty()) {
        const QPixmap framed = FramedPicture(picture.Image, palette().color(QPalette::Base));
        TaskImage->setPixmap(framed);
        // Centred in the group: a framed picture 200 pixels wide starts at (424 - 200) / 2 = 112.
        TaskImage->setGeometry((kGroupWidth - framed.width()) / 2, bottom + kPictureGap, framed.width(),
                               framed.height());
        TaskImage->show();
        bottom = TaskImage->geometry().bottom() + 1;
    } else {
        // An earlier call may have shown a picture, which must not stay behind.
        TaskImage->clear();
        TaskImage->hide();
    }

    // From here on each part is placed under the bottom of the one before, so the order of these
    // steps matters.
    GroupBox1->setGeometry(kMargin, 4, kGroupWidth, bottom + std::max(8, frame.bottom() + 7));
    MNREditorFrame->move(kMargin, GroupBox1->geometry().bottom() + 1 + 4);
    const int buttons = MNREditorFrame->geometry().bottom() + 1 + 6;
    SkipButton->move(kMargin, buttons);
    AcceptButton->move(kClientWidth - kMargin - AcceptButton->width(), buttons);
    setFixedSize(kClientWidth, buttons + 25 + 6);
}

void TEx02TForm::RestoreAnswer(const TBlob& Answer)
{
    MNREditorFrame->SetText(AnswerProgramText(Answer));
    // The editor's SetText does not call OnChange, so the button has to be updated here.
    UpdateAcceptButton();
}

TBlob TEx02TForm::Answer() const
{
    return ProgramAnswer(MNREditorFrame->GetText());
}

void TEx02TForm::UpdateAcceptButton()
{
    AcceptButton->setEnabled(MNREditorFrame->HasProgram());
}

// The processor serves only to test whether the program loads; it is dropped afterwards and the
// program is not run here.
void TEx02TForm::AcceptButtonClick()
{
    TMNRProcessor processor;
    if (processor.LoadProgram(MNREditorFrame->GetText())) {
        accept();
        return;
    }
    Dialogs::Message(this, QStringLiteral("Принятие решения"),
                     QStringLiteral("В строке %1:%2 программы найдена ошибка: \"")
                             .arg(processor.ErrorLine())
                             .arg(processor.ErrorColumn()) +
                         ToQString(processor.ErrorText()) +
                         QStringLiteral("\".\r\nИсправьте ее, пожалуйста, перед принятием решения"),
                     Dialogs::Icon::Error);
    MNREditorFrame->SelectPosition(processor.ErrorLine() - 1, processor.ErrorColumn() - 1);
}

void TEx02TForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Lets the student type at once, without clicking into the command line first.
    MNREditorFrame->CommandEdit->setFocus();
}

} // namespace nerrik
