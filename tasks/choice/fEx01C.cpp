/*
 * Edits a multiple-choice task, with Editor holding the options and the widgets showing them.
 * Clicks and memo keys go to Editor first, together with the memo's text where it is to be kept,
 * and BuildRows then lays out the rows anew from Editor's state. One option at a time is edited in
 * place, in a single memo moved to its row; Editor.EditingIndex names that row and is negative
 * when there is none. The picture and save buttons finish an open edit before they go on, so they
 * work on complete options.
 */
#include "tasks/choice/fEx01C.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "tasks/choice/fEx01A.h"
#include "tasks/common/fTaskMemo.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace nerrik {

namespace {

constexpr int kClientWidth = 520;
constexpr int kGroupWidth = kClientWidth - 8;
// 476 wide: rows start at 28 inside a group of 512, which leaves 8 at the right.
constexpr int kRowsWidth = kGroupWidth - 36;
const QString kSaveCaption = QStringLiteral("Сохранение изменений");

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // Qt makes buttons in a dialog auto-default, and Enter could then press one of them.
    button->setAutoDefault(false);
    button->resize(std::max(button->sizeHint().width(), 75), 25);
    return button;
}

} // namespace

TEx01CForm::TEx01CForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Ex01CForm"));
    setWindowTitle(QStringLiteral("Редактирование: задание множественного выбора"));

    GroupBox1 = new QGroupBox(QStringLiteral(" Текст задания "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(4, 4, kGroupWidth, 97);
    TextMemo = new TTaskMemo(GroupBox1);
    TextMemo->setObjectName(QStringLiteral("TextMemo"));
    TextMemo->setGeometry(8, 18, kGroupWidth - 16, 71);
    TextMemo->setToolTip(QStringLiteral("Введите в это поле текст задания"));

    GroupBox2 = new QGroupBox(QStringLiteral(" Варианты ответа "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));

    PicturesButton = MakeButton(this, "PicturesButton", QStringLiteral("Изображения..."),
                                QStringLiteral("Нажмите эту кнопку, чтобы добавить или удалить изображение к "
                                               "тексту задания или варианта ответа"));
    SaveButton = MakeButton(this, "SaveButton", QStringLiteral("Сохранить"),
                            QStringLiteral("Сохранение изменений и выход из редактора задания"));
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Отмена"),
                              QStringLiteral("Выход из редактора задания без сохранения изменений"));
    Connect(PicturesButton, &QPushButton::clicked, this, &TEx01CForm::PicturesButtonClick);
    Connect(SaveButton, &QPushButton::clicked, this, &TEx01CForm::SaveButtonClick);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // An empty task gives the form its rows and its fixed size before a real one is loaded.
    LoadTask({});
}

void TEx01CForm::LoadTask(const TBlob& Data)
{
    Editor.LoadTask(Data);
    TextMemo->SetText(Editor.Text);
    BuildRows();
}

void TEx01CForm::SaveTask(TBlob& Data) const
{
    // The task text comes from the memo, as this form does not carry typing over to Editor.Text.
    Data = Editor.SaveTask(TextMemo->Text());
}

std::string TEx01CForm::MemoText() const
{
    // Empty when no option is being edited, so callers need not test for that.
    return OptionMemo && Editor.EditingIndex >= 0 ? OptionMemo->Text() : std::string();
}

void TEx01CForm::BuildRows()
{
    // While this is set MemoExit does nothing. Hiding or refilling the memo may fire OnExit, which
    // would finish the edit and enter BuildRows again halfway through.
    FBuilding = true;
    const auto entries = std::size_t(Editor.OptionTexts.size());
    while (OptionButtons.size() > entries) {
        // Rows go through deleteLater because a click on one of these labels may be what led here,
        // and the widget must outlive its own event. Until then it would still be visible, hence
        // hide.
        OptionButtons.back()->hide();
        OptionButtons.back()->deleteLater();
        OptionButtons.pop_back();
        OptionLabels.back()->hide();
        OptionLabels.back()->deleteLater();
        OptionLabels.pop_back();
    }
    while (OptionButtons.size() < entries) {
        // The click handler captures this position. It stays right because rows are added and
        // removed at the end alone.
        const std::size_t entry = OptionButtons.size();
        auto* button = new QRadioButton(GroupBox2);
        button->setObjectName(QStringLiteral("OptionButton%1").arg(entry + 1));
        // An auto-exclusive button that is checked cannot be unchecked by setChecked(false), so
        // ShowChecked could not clear the last one.
        button->setAutoExclusive(false);
        Connect(button, &QRadioButton::clicked, this, [this, entry] {
            Editor.SetChecked(std::int32_t(entry));
            ShowChecked();
        });
        OptionButtons.push_back(button);
        auto* label = new QLabel(GroupBox2);
        label->setObjectName(QStringLiteral("OptionLabel%1").arg(entry + 1));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setCursor(Qt::PointingHandCursor);
        // A QLabel has no click signal; eventFilter turns the mouse release into one.
        label->installEventFilter(this);
        OptionLabels.push_back(label);
    }

    int y = 16;
    for (std::size_t entry = 0; entry < entries; ++entry) {
        const auto index = std::int32_t(entry);
        QRadioButton* button = OptionButtons[entry];
        button->setGeometry(10, y, 15, 17);
        // A placeholder row cannot be marked as the right answer.
        button->setEnabled(!Editor.IsPlaceholder(index));
        button->show();
        QLabel* label = OptionLabels[entry];
        if (index == Editor.EditingIndex) {
            label->hide();
            // Made at the first edit and then reused for whichever row is edited.
            if (!OptionMemo) {
                OptionMemo = new TTaskMemo(GroupBox2);
                OptionMemo->setObjectName(QStringLiteral("OptionMemo"));
                OptionMemo->OnEnter = [this] { MemoEnter(); };
                OptionMemo->OnEscape = [this] { MemoEscape(); };
                OptionMemo->OnExit = [this] { MemoExit(); };
            }
            OptionMemo->setGeometry(28, y + 2, kRowsWidth, 32);
            OptionMemo->SetText(Editor.MemoText(index));
            OptionMemo->show();
            OptionMemo->selectAll();
            OptionMemo->setFocus();
            // 2 above the memo, its 32 and 5 below.
            y += 39;
            continue;
        }
        label->setText(ToQString(Editor.RowText(index)));
        // At least one line high, so that a row stays large enough to click whatever its text.
        label->setGeometry(28, y + 2, kRowsWidth,
                           std::max(label->heightForWidth(kRowsWidth), label->fontMetrics().height()));
        label->show();
        y += label->height() + 11;
    }
    if (OptionMemo && Editor.EditingIndex < 0)
        OptionMemo->hide();
    ShowChecked();

    // The group ends at y + 109. The buttons follow 6 lower and, being 25 high, end at y + 140, 8
    // above the window's edge.
    GroupBox2->setGeometry(4, 105, kGroupWidth, y + 4);
    const int buttons = y + 115;
    PicturesButton->move(4, buttons);
    CancelButton->move(kClientWidth - 4 - CancelButton->width(), buttons);
    SaveButton->move(CancelButton->x() - 6 - SaveButton->width(), buttons);
    setFixedSize(kClientWidth, y + 148);
    FBuilding = false;
}

void TEx01CForm::ShowChecked()
{
    // Sets every button, which also undoes the toggle a click made by itself; all are cleared when
    // Checked() names no row.
    for (std::size_t entry = 0; entry < OptionButtons.size(); ++entry)
        OptionButtons[entry]->setChecked(Editor.Checked() == std::int32_t(entry));
}

void TEx01CForm::TellTooMany()
{
    Dialogs::Message(this, QStringLiteral("Добавление варианта ответа"),
                     QStringLiteral("Допустимое количество вариантов ответа ограничено десятью"),
                     Dialogs::Icon::Information);
}

void TEx01CForm::OptionLabelClick(std::size_t Entry)
{
    // The memo's text must be read before BuildRows, which may refill or hide the memo. The
    // message waits until the rows show the new state.
    const auto start = Editor.StartEditing(std::int32_t(Entry), MemoText());
    BuildRows();
    if (start == TEx01Editor::TStart::TooMany)
        TellTooMany();
}

void TEx01CForm::MemoEnter()
{
    const auto enter = Editor.Enter(MemoText());
    BuildRows();
    if (enter == TEx01Editor::TEnter::TooMany)
        TellTooMany();
}

void TEx01CForm::MemoEscape()
{
    // The memo's text is not handed over here, so what was typed is dropped.
    Editor.Cancel();
    BuildRows();
}

void TEx01CForm::MemoExit()
{
    // The index is tested as well because Enter or Escape may already have ended the edit.
    if (!FBuilding && Editor.EditingIndex >= 0)
        FinishEditing();
}

void TEx01CForm::FinishEditing()
{
    Editor.Finish(MemoText());
    BuildRows();
}

void TEx01CForm::PicturesButtonClick()
{
    if (Editor.EditingIndex >= 0)
        FinishEditing();
    TEx01AForm pictures(this);
    // The count is taken after the open edit is finished, so the picture list matches the options
    // as they now stand. The block is replaced only if the dialog is accepted.
    pictures.LoadPictures(Editor.OptionCount(), Editor.PictureBlock);
    if (pictures.exec() == QDialog::Accepted)
        pictures.SavePictures(Editor.PictureBlock);
}

void TEx01CForm::SaveButtonClick()
{
    if (Editor.EditingIndex >= 0)
        FinishEditing();
    // Both refusals leave the dialog open, with the edit finished above kept. On success accept()
    // just closes it; the blob is made by SaveTask.
    switch (Editor.CheckSave()) {
    case TEx01Editor::TRefusal::TooFewOptions:
        Dialogs::Message(this, kSaveCaption,
                         QStringLiteral("Задание содержит менее 2 вариантов ответа и поэтому не может быть сохранено"),
                         Dialogs::Icon::Information);
        return;
    case TEx01Editor::TRefusal::NoRightOption:
        Dialogs::Message(this, kSaveCaption,
                         QStringLiteral("Не выбран правильный вариант ответа, поэтому задание не может быть сохранено"),
                         Dialogs::Icon::Information);
        return;
    case TEx01Editor::TRefusal::None:
        break;
    }
    accept();
}

void TEx01CForm::keyPressEvent(QKeyEvent* event)
{
    // Escape outside the in-place memo saves, as the editor always did.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Left to QDialog, Escape would reject the dialog and lose the changes.
        event->accept();
        Guard(this, [this] { SaveButtonClick(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TEx01CForm::closeEvent(QCloseEvent* event)
{
    // Asked when the window itself is closed; CancelButton is connected straight to reject().
    const bool close = Guard(this, false, [this] {
        return Dialogs::Message(this, kSaveCaption,
                                QStringLiteral("Закрытие окна отменит изменения, внесенные в задание.\r\n"
                                               "Вы действительно хотите закрыть окно?"),
                                Dialogs::Icon::Question, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes;
    });
    if (!close) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TEx01CForm::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first, since the cast holds for mouse events alone.
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    return Guard(this, false, [&] {
        for (std::size_t entry = 0; entry < OptionLabels.size(); ++entry)
            if (watched == OptionLabels[entry]) {
                OptionLabelClick(entry);
                // Returns at once: the click has rebuilt the rows and may have shortened the list
                // being walked. True keeps the event from the label.
                return true;
            }
        return false;
    });
}

} // namespace nerrik
