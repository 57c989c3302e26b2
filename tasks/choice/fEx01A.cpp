/*
 * Lets the user pick which text of a task a picture belongs to, with list rows and picture slots
 * numbered alike: 0 is the task text, k is answer option k. LoadPictures unpacks a block into
 * slots and refills the list, CurrentSlot tells the base form which slot is chosen, and
 * SavePictures packs the slots again.
 */
#include "tasks/choice/fEx01A.h"

#include "base/fGuard.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

namespace nerrik {

TEx01AForm::TEx01AForm(QWidget* owner)
    : TPictureForm(owner, QStringLiteral("Управление изображениями"), QStringLiteral(" Загрузка изображений "), 48)
{
    setObjectName(QStringLiteral("Ex01AForm"));
    PictureLabel = new QLabel(QStringLiteral("Изображение для:"), GroupBox1);
    PictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    // The label as wide as its text takes; the list fills the rest of the row.
    PictureLabel->setGeometry(9, 22, PictureLabel->sizeHint().width(), 21);
    PictureComboBox = new QComboBox(GroupBox1);
    PictureComboBox->setObjectName(QStringLiteral("PictureComboBox"));
    const int listLeft = PictureLabel->geometry().right() + 5;
    PictureComboBox->setGeometry(listLeft, 20, 329 - listLeft, 22);
    PictureLabel->setBuddy(PictureComboBox);
    Connect(PictureComboBox, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    LoadPictures(0, EmptyPictureBlock());
}

void TEx01AForm::LoadPictures(std::int32_t OptionCount, const std::vector<std::uint8_t>& PictureBlock)
{
    // One slot more than options, for the task text: 4 options ask for 5.
    FSlots = LoadPictureSlots(PictureBlock, OptionCount + 1);
    QStringList items{QStringLiteral("Текст задания")};
    for (std::int32_t k = 1; k <= OptionCount; ++k)
        items << QStringLiteral("Текст варианта ответа %1").arg(k);
    {
        // Clearing and filling the list changes its index, which would refresh the preview for a
        // half-built list; it is refreshed once afterwards.
        const QSignalBlocker blocker(PictureComboBox);
        PictureComboBox->clear();
        PictureComboBox->addItems(items);
        PictureComboBox->setCurrentIndex(0);
    }
    UpdatePreview();
}

void TEx01AForm::SavePictures(std::vector<std::uint8_t>& PictureBlock) const
{
    PictureBlock = SavePictureSlots(FSlots, Quality());
}

std::size_t TEx01AForm::CurrentSlot() const
{
    // An empty list has index -1, which would become a huge slot number.
    return std::size_t(std::max(PictureComboBox->currentIndex(), 0));
}

} // namespace nerrik
