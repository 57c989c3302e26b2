/*
 * Lays out a multiple-choice task for the student and reports which option is ticked. The
 * constructor makes the widgets that stay and runs LoadTask with an empty blob; for real data
 * LoadTask creates the rows, stacking them with a running y and fitting the window to the result.
 * OptionButtons, OptionLabels and OptionImages share one index per option, which Choice and
 * eventFilter rely on. LoadTask has to come before RestoreAnswer, because an earlier answer is
 * matched against the rows that exist.
 */
#include "tasks/choice/fEx01T.h"

#include "base/fGuard.h"
#include "base/qtText.h"
#include "tasks/choice/uEx01Data.h"
#include "tasks/common/fPictures.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace nerrik {

namespace {

constexpr int kClientWidth = 460;
constexpr int kGroupWidth = kClientWidth - 8;

// Stored CR LF pairs become a single line feed, so that a label gets one line break for each.
QString Shown(const std::string& text)
{
    QString shown = ToQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

// A word-wrapped label as high as its text at the given width, one line at least.
QLabel* WrappedLabel(QWidget* parent, const QString& text, int left, int top, int width, bool bold = false)
{
    // Font, wrapping and text are set before the height is measured, since heightForWidth depends
    // on all three.
    auto* label = new QLabel(parent);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    // QLabel guesses the format by default; plain text keeps a task that contains something like
    // <b> from being rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text);
    const int height = std::max(label->heightForWidth(width), label->fontMetrics().height());
    label->setGeometry(left, top, width, height);
    return label;
}

} // namespace

TEx01TForm::TEx01TForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Ex01TForm"));
    GroupBox1 = new QGroupBox(QStringLiteral(" Текст задания и варианты ответа "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    SkipButton = new QPushButton(QStringLiteral("Пропустить задание"), this);
    SkipButton->setObjectName(QStringLiteral("SkipButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise; switching that off keeps
    // Enter from skipping the task or accepting an answer.
    SkipButton->setAutoDefault(false);
    AcceptButton = new QPushButton(QStringLiteral("Принять ответ"), this);
    AcceptButton->setObjectName(QStringLiteral("AcceptButton"));
    AcceptButton->setAutoDefault(false);
    AcceptButton->setEnabled(false);
    for (QPushButton* button : {SkipButton, AcceptButton})
        button->resize(std::max(130, button->sizeHint().width()), 25);
    Connect(SkipButton, &QPushButton::clicked, this, &QDialog::reject);
    Connect(AcceptButton, &QPushButton::clicked, this, &QDialog::accept);
    // The empty load gives the form a valid layout with no options. It comes last because LoadTask
    // moves both buttons and disables AcceptButton.
    LoadTask({});
}

void TEx01TForm::LoadTask(const TBlob& TaskData)
{
    for (QObject* child : GroupBox1->children())
        if (child->isWidgetType())
            delete child;
    TaskImage = nullptr;
    OptionButtons.clear();
    OptionLabels.clear();
    OptionImages.clear();

    const TEx01Data data = ReadEx01Data(TaskData);
    const std::vector<TRgbImage> pictures = DecodeTaskPictures(data.PictureBlock, kEx01MaxOptions);
    const QColor fill = palette().color(QPalette::Base);
    // Picture 0 belongs to the task text and picture i + 1 to option i. A missing or empty picture
    // gives a null pixmap, which takes no room below.
    const auto framed = [&](std::size_t index) {
        return index < pictures.size() && !pictures[index].Empty() ? FramedPicture(pictures[index], fill) : QPixmap();
    };

    int y = 18;
    TaskLabel = WrappedLabel(GroupBox1, Shown(data.Text), 11, y, kGroupWidth - 22, true);
    TaskLabel->setObjectName(QStringLiteral("TaskLabel"));
    y += TaskLabel->height() + 2;
    if (const QPixmap picture = framed(0); !picture.isNull()) {
        TaskImage = AddPicture(picture, (kGroupWidth - picture.width()) / 2, y);
        TaskImage->setObjectName(QStringLiteral("TaskImage"));
        y += picture.height();
    }
    y += 13;

    for (std::size_t i = 0; i < data.Options.size(); ++i) {
        auto* button = new QRadioButton(GroupBox1);
        button->setObjectName(QStringLiteral("OptionButton%1").arg(i + 1));
        button->setGeometry(26, y, 15, 17);
        // Choice() is asked again on every toggle instead of using the signal's own flag, because
        // the button being unticked emits the signal too.
        Connect(button, &QRadioButton::toggled, this, [this] { AcceptButton->setEnabled(Choice() >= 0); });
        OptionButtons.push_back(button);

        // A picture-only option keeps an empty label, so its index still has an entry and the code
        // below can tell that the picture goes beside the button.
        const bool pictureOnly = IsPictureOption(data.Options[i]);
        QLabel* label =
            WrappedLabel(GroupBox1, pictureOnly ? QString() : Shown(data.Options[i]), 44, y + 2, kGroupWidth - 88);
        label->setObjectName(QStringLiteral("OptionLabel%1").arg(i + 1));
        label->installEventFilter(this);
        OptionLabels.push_back(label);
        y += label->height() + 2;

        QLabel* image = nullptr;
        if (const QPixmap picture = framed(i + 1); !picture.isNull()) {
            const bool beside = label->text().isEmpty();
            if (beside)
                y -= 16;
            image = AddPicture(picture, beside ? 44 : (kGroupWidth - picture.width()) / 2, y + 2);
            image->setObjectName(QStringLiteral("OptionImage%1").arg(i + 1));
            image->installEventFilter(this);
            y += picture.height();
        }
        // The null is stored too, otherwise later pictures would slip to the wrong option's index.
        OptionImages.push_back(image);
        y += 13;
    }

    // The group ends at y + 4, the buttons span y + 10 to y + 35, and the window height of y + 43
    // leaves 8 pixels under them.
    GroupBox1->setGeometry(4, 4, kGroupWidth, y);
    SkipButton->move(4, y + 10);
    AcceptButton->move(kClientWidth - 4 - AcceptButton->width(), y + 10);
    setFixedSize(kClientWidth, y + 43);
    AcceptButton->setEnabled(false);
}

QLabel* TEx01TForm::AddPicture(const QPixmap& Picture, int Left, int Top)
{
    auto* image = new QLabel(GroupBox1);
    image->setPixmap(Picture);
    image->setGeometry(Left, Top, Picture.width(), Picture.height());
    return image;
}

// An answer of -1, or an index beyond the loaded rows, leaves nothing ticked and AcceptButton as
// it was.
void TEx01TForm::RestoreAnswer(const TBlob& Answer)
{
    const std::int32_t choice = Ex01Choice(Answer);
    if (choice >= 0 && std::size_t(choice) < OptionButtons.size())
        Choose(std::size_t(choice));
}

std::int32_t TEx01TForm::Choice() const
{
    for (std::size_t i = 0; i < OptionButtons.size(); ++i)
        if (OptionButtons[i]->isChecked())
            return std::int32_t(i);
    return -1;
}

void TEx01TForm::Choose(std::size_t Option)
{
    // The option must be a valid index, as there is no check here; both callers make sure of it.
    OptionButtons[Option]->setChecked(true);
    AcceptButton->setEnabled(true);
}

bool TEx01TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QDialog::eventFilter(watched, event);
    // A release on an option's label or picture is consumed with true; one on another watched
    // object goes on to it.
    return Guard(this, false, [&] {
        for (std::size_t i = 0; i < OptionLabels.size(); ++i)
            if (watched == OptionLabels[i] || (OptionImages[i] && watched == OptionImages[i])) {
                Choose(i);
                return true;
            }
        return false;
    });
}

} // namespace nerrik
