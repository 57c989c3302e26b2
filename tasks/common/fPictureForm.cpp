/*
 * Provides the dialog for loading, previewing and clearing pictures, and its version for a single
 * picture. The base form builds the controls and works on whichever entry of FSlots CurrentSlot()
 * names; a derived form fills FSlots and then calls UpdatePreview. Loading and clearing change
 * only the slots. In the single form a caller's picture block is replaced only by SavePicture, so
 * a cancelled dialog costs nothing as long as SavePicture is not called.
 */
#include "tasks/common/fPictureForm.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "tasks/common/fPictures.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace nerrik {

namespace {

const QString kFilter = QStringLiteral("Все изображения (*.jpg *.jpeg *.bmp *.ico *.png);;"
                                       "Изображение Jpeg (*.jpg *.jpeg);;Картинка (*.bmp);;Иконка (*.ico);;"
                                       "Изображение PNG (*.png)");

constexpr int kClientWidth = 354;
constexpr int kGroupWidth = 338;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

} // namespace

// The top argument is where the preview starts inside the group. A value above 20 makes room over
// it for further controls, and the group, the window and the lower rows all move by the same
// amount.
TPictureForm::TPictureForm(QWidget* owner, const QString& caption, const QString& groupCaption, int top)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);
    // The sizes are meant for a top of 20, which gives a height of 263; a top of 50 would give
    // 293.
    setFixedSize(kClientWidth, 263 + top - 20);

    GroupBox1 = new QGroupBox(groupCaption, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 4, kGroupWidth, 218 + top - 20);

    PreviewImage = new QLabel(GroupBox1);
    PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
    PreviewImage->setGeometry(9, top, kPreviewWidth, kPreviewHeight);

    const int row = top + kPreviewHeight + 6;
    LoadButton = MakeButton(GroupBox1, "LoadButton", QStringLiteral("Загрузить..."), QRect(9, row, 85, 25));
    ClearButton = MakeButton(GroupBox1, "ClearButton", QStringLiteral("Очистить"), QRect(98, row, 85, 25));

    const QString hint =
        QStringLiteral("Установите перемещением ползунка необходимую степень сжатия; большая степень сжатия "
                       "позволяет уменьшить размер базы данных, но ухудшает качество изображения");
    QualityLabel = new QLabel(QStringLiteral("Степень сжатия"), GroupBox1);
    QualityLabel->setObjectName(QStringLiteral("QualityLabel"));
    QualityLabel->setGeometry(196, row - 4, 133, 14);
    QualityLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QualityLabel->setToolTip(hint);
    QualityTrackBar = new QSlider(Qt::Horizontal, GroupBox1);
    QualityTrackBar->setObjectName(QStringLiteral("QualityTrackBar"));
    QualityTrackBar->setGeometry(192, row + 8, 141, 24);
    // The slider holds a compression step from 0 to 20, not a JPEG quality; Quality() does the
    // conversion.
    QualityTrackBar->setRange(0, 20);
    QualityTrackBar->setPageStep(5);
    QualityTrackBar->setTickInterval(2);
    QualityTrackBar->setTickPosition(QSlider::TicksBelow);
    QualityTrackBar->setValue(8);
    QualityTrackBar->setToolTip(hint);

    // QRect's bottom() is top + height - 1. For a top of 20 that is 221, so the buttons start at
    // 230, end at 255 and leave 8 pixels to the window's edge.
    const int buttons = GroupBox1->geometry().bottom() + 9;
    OKButton = MakeButton(this, "OKButton", QStringLiteral("OK"), QRect(190, buttons, 75, 25));
    // Enter presses OK unless another push button has the focus.
    OKButton->setDefault(true);
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Отмена"), QRect(271, buttons, 75, 25));

    Connect(LoadButton, &QPushButton::clicked, this, &TPictureForm::LoadButtonClick);
    Connect(ClearButton, &QPushButton::clicked, this, &TPictureForm::ClearButtonClick);
    Connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Read when the pictures are saved, so moving the slider after loading a picture still has an
// effect.
std::int32_t TPictureForm::Quality() const
{
    return JpegQuality(QualityTrackBar->value());
}

// Has to run after each change to the current slot, since nothing else refreshes the preview or
// ClearButton.
void TPictureForm::UpdatePreview()
{
    const std::size_t slot = CurrentSlot();
    // Stands in when the current slot is beyond FSlots, and must outlive the reference below.
    const TRgbImage empty;
    const TRgbImage& image = slot < FSlots.size() ? FSlots[slot].Image : empty;
    PreviewImage->setPixmap(PreviewPicture(image, palette().color(QPalette::Base)));
    ClearButton->setEnabled(!image.Empty());
}

void TPictureForm::LoadButtonClick()
{
    const QString path = Dialogs::OpenFile(this, QStringLiteral("Загрузка изображения"), QString(), kFilter);
    if (path.isEmpty())
        return;
    // The file is read into a local slot, so a picture that is too large leaves the current one in
    // place.
    TPictureSlot slot;
    if (LoadPictureFile(path, slot) == TPictureFile::TooLarge) {
        Dialogs::Message(this, QStringLiteral("Загрузка изображения"),
                         QStringLiteral("Загружаемое изображение слишком велико. Максимальный\r\n"
                                        "допустимый размер 310x150 точек"),
                         Dialogs::Icon::Error);
        return;
    }
    // Unlike UpdatePreview, at() throws when the current slot does not exist, so a derived form
    // must size FSlots before its buttons are used.
    FSlots.at(CurrentSlot()) = std::move(slot);
    UpdatePreview();
}

void TPictureForm::ClearButtonClick()
{
    FSlots.at(CurrentSlot()) = {};
    UpdatePreview();
}

TSinglePictureForm::TSinglePictureForm(QWidget* owner)
    : TPictureForm(owner, QStringLiteral("Управление изображением"), QStringLiteral(" Загрузка изображения "), 20)
{
    // The one slot has to exist before the preview is drawn and before LoadPicture or SavePicture
    // reach for index 0.
    FSlots.resize(1);
    UpdatePreview();
}

void TSinglePictureForm::LoadPicture(const std::vector<std::uint8_t>& PictureBlock)
{
    FSlots.at(0) = LoadSinglePictureSlot(PictureBlock);
    UpdatePreview();
}

// Overwrites the whole block with one built from the slot at the slider's present setting.
void TSinglePictureForm::SavePicture(std::vector<std::uint8_t>& PictureBlock) const
{
    PictureBlock = SaveSinglePictureSlot(FSlots.at(0), Quality());
}

} // namespace nerrik
