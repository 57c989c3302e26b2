#pragma once

// The picture dialog of the multiple-choice task: one picture for the task
// text and one for each answer option, chosen in the list "Изображение для:".

#include "tasks/common/fPictureForm.h"

class QComboBox;

namespace nerrik {

class TEx01AForm final : public TPictureForm {
    Q_OBJECT
public:
    explicit TEx01AForm(QWidget* owner);

    /// The pictures of an indexed block for the task text and OptionCount options.
    void LoadPictures(std::int32_t OptionCount, const std::vector<std::uint8_t>& PictureBlock);
    /// The indexed block of the pictures, those converted from other formats at the slider's quality.
    void SavePictures(std::vector<std::uint8_t>& PictureBlock) const;

    QLabel* PictureLabel;
    QComboBox* PictureComboBox;

protected:
    std::size_t CurrentSlot() const override;
};

} // namespace nerrik
