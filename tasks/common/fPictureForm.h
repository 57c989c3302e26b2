#pragma once

// The picture dialogs of the task editors: a framed 320 x 160 preview,
// "Загрузить..." and "Очистить", the compression slider, "OK" and "Отмена".
// TPictureForm holds one picture slot per picture of the task; the
// single-picture dialog of the program tasks is TSinglePictureForm, and the
// multiple-choice task adds a list of what each picture belongs to.

#include "tasks/common/uTaskPictures.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace nerrik {

class TPictureForm : public QDialog {
    Q_OBJECT
public:
    /// The JPEG quality of the slider's position.
    std::int32_t Quality() const;

    /// Chooses a picture file for the chosen slot. A file that is refused
    /// (too large, unreadable, not a picture) leaves the slot as it was.
    void LoadButtonClick();
    void ClearButtonClick();

    QGroupBox* GroupBox1;
    QLabel* PreviewImage;
    QPushButton* LoadButton;
    QPushButton* ClearButton;
    QLabel* QualityLabel;
    QSlider* QualityTrackBar;
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    /// Top is where the preview starts inside the group box; the rows above
    /// it are the derived dialog's.
    TPictureForm(QWidget* owner, const QString& caption, const QString& groupCaption, int top);

    /// The slot the preview shows and the buttons act on.
    virtual std::size_t CurrentSlot() const { return 0; }
    /// Draws the chosen slot and enables "Очистить" when it holds a picture.
    void UpdatePreview();

    std::vector<TPictureSlot> FSlots;
};

/// The dialog of the task types with one picture, that of the task text.
class TSinglePictureForm : public TPictureForm {
    Q_OBJECT
public:
    explicit TSinglePictureForm(QWidget* owner);

    /// The picture of a single-entry block; one that does not decode is left out.
    void LoadPicture(const std::vector<std::uint8_t>& PictureBlock);
    /// The single-entry block of the picture, (8, 0) without one.
    void SavePicture(std::vector<std::uint8_t>& PictureBlock) const;
};

} // namespace nerrik
