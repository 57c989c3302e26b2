/*
 * Builds the about box and fills in a database's figures on request. The constructor creates the
 * labels with placeholder texts and arranges them in grids inside one column, so the box can be
 * shown without a database. ShowFigures then overwrites the same labels and reveals the folder
 * rows when it is given a folder. The window takes its size from its contents and grows with them.
 */
#include "base/fAbout.h"

#include "base/fGuard.h"
#include "base/fIcons.h"
#include "base/qtText.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace nerrik {

namespace {

constexpr const char* kVersion = "0.82";
constexpr int kBuild = 38;
// In pixels of the folder label's font. A long path shown whole would widen the box, which takes
// its width from its labels.
constexpr int kFolderWidth = 320;

// A size in pixels stays in step with the picture's fixed 30 by 32 pixels; one in points would
// change with the screen's resolution.
QFont TahomaBold(int pixels)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// The parent deletes the label, so callers keep only a plain pointer.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе Nerrik..."));

    auto* picture = MakeLabel(this, "ProgramImage", QString());
    picture->setPixmap(ProgramPicture());
    picture->setFixedSize(30, 32);

    auto* name = MakeLabel(this, "NameLabel", QStringLiteral("Nerrik"));
    name->setFont(TahomaBold(25));
    auto* version = MakeLabel(this, "VersionLabel",
                              QStringLiteral("Версия %1 [сборка %2]").arg(QString::fromLatin1(kVersion)).arg(kBuild));
    version->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* line1 = MakeLabel(this, "TitleLabel1", QStringLiteral("Обучающе-контролирующий"));
    line1->setFont(TahomaBold(12));
    auto* line2 = MakeLabel(this, "TitleLabel2", QStringLiteral("комплекс по Теории Алгоритмов"));
    line2->setFont(TahomaBold(12));

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    // The figures keep these texts until a database is open.
    auto* tests = MakeLabel(this, "TestsLabel", QStringLiteral("Тестов в базе данных:"));
    TestCountLabel = MakeLabel(this, "TestCountLabel", QStringLiteral("-"));
    auto* students = MakeLabel(this, "StudentsLabel", QStringLiteral("Студентов в базе данных:"));
    StudentCountLabel = MakeLabel(this, "StudentCountLabel", QStringLiteral("-"));
    auto* size = MakeLabel(this, "SizeLabel", QStringLiteral("Размер базы данных:"));
    DataSizeLabel = MakeLabel(this, "DataSizeLabel", QStringLiteral("-"));
    auto* kb = MakeLabel(this, "KbLabel", QStringLiteral("Кб"));
    RatioLabel = MakeLabel(this, "RatioLabel", QStringLiteral("(100%)"));
    FolderLabel = MakeLabel(this, "FolderLabel", QStringLiteral("Папка базы данных:"));
    DataFolderLabel = MakeLabel(this, "DataFolderLabel", QString());
    DataFolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden widgets take no room in the layout, so there is no gap here until ShowFigures gets a
    // folder.
    FolderLabel->hide();
    DataFolderLabel->hide();
    for (QLabel* value : {TestCountLabel, StudentCountLabel, DataSizeLabel})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    CloseButton->setAutoDefault(true);
    CloseButton->setMinimumWidth(75);
    Connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* head = new QGridLayout;
    head->setHorizontalSpacing(10);
    head->setVerticalSpacing(0);
    // The picture spans the rows of the name and both title lines, and each title line spans
    // columns 1 and 2, so it can run on under the version.
    head->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    head->addWidget(name, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
    head->addWidget(version, 0, 2, Qt::AlignRight | Qt::AlignTop);
    head->addWidget(line1, 1, 1, 1, 2);
    head->addWidget(line2, 2, 1, 1, 2);
    head->setColumnStretch(2, 1);

    auto* figures = new QGridLayout;
    figures->setHorizontalSpacing(6);
    figures->addWidget(tests, 0, 0);
    figures->addWidget(TestCountLabel, 0, 1);
    figures->addWidget(students, 1, 0);
    figures->addWidget(StudentCountLabel, 1, 1);
    figures->addWidget(size, 2, 0);
    figures->addWidget(DataSizeLabel, 2, 1);
    figures->addWidget(kb, 2, 2);
    figures->addWidget(RatioLabel, 2, 3);
    figures->setColumnMinimumWidth(1, 60);
    // Column 4 holds no widget and takes the spare width, which keeps the figures together at the
    // left.
    figures->setColumnStretch(4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addLayout(head);
    layout->addSpacing(4);
    layout->addWidget(bevel);
    layout->addLayout(figures);
    layout->addWidget(FolderLabel);
    layout->addWidget(DataFolderLabel);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // ShowFigures relies on this: longer texts and newly shown folder rows resize the box with no
    // further call. The user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A zero TextSize skips the ratio, which would otherwise divide by zero, and an empty Folder
// leaves the folder rows as they were.
void TAboutForm::ShowFigures(const TAboutFigures& Figures)
{
    const QLocale locale;
    TestCountLabel->setText(QString::number(Figures.TestCount));
    StudentCountLabel->setText(QString::number(Figures.StudentCount));
    // Dividing by 1024.0 keeps the fraction: 1536 bytes give 1.5, with the locale's decimal sign.
    // The ratio below sets disk size against text size, so 250 bytes for 1000 bytes of text show
    // as 25.0%.
    DataSizeLabel->setText(locale.toString(Figures.DataSize / 1024.0, 'f', 1));
    // Without any text the label keeps its design text.
    if (Figures.TextSize != 0)
        RatioLabel->setText(
            QStringLiteral("(%1%)").arg(locale.toString(Figures.DataSize * 100.0 / double(Figures.TextSize), 'f', 1)));
    if (!Figures.Folder.empty()) {
        const QString folder = ToQString(Figures.Folder);
        DataFolderLabel->setText(DataFolderLabel->fontMetrics().elidedText(folder, Qt::ElideMiddle, kFolderWidth));
        DataFolderLabel->setToolTip(folder);
        FolderLabel->show();
        DataFolderLabel->show();
    }
}

} // namespace nerrik
