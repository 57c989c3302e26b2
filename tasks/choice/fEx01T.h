#pragma once

// The student's dialog of a multiple-choice task: the task text in bold, its
// picture, and a row per option with a radio button, the option's text and
// its picture. Clicking an option's text or picture chooses it too.
// "Принять ответ" is enabled once an option is chosen.

#include "base/uModules.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace nerrik {

class TEx01TForm final : public QDialog {
    Q_OBJECT
public:
    explicit TEx01TForm(QWidget* owner);

    /// Reads the task data and lays the dialog out; damaged data shows what could be read.
    void LoadTask(const TBlob& TaskData);
    /// Chooses the option of an earlier answer when it names one.
    void RestoreAnswer(const TBlob& Answer);
    /// The chosen option, -1 when none.
    std::int32_t Choice() const;

    QGroupBox* GroupBox1;
    QLabel* TaskLabel = nullptr;
    QLabel* TaskImage = nullptr; ///< the task text's picture, when there is one
    std::vector<QRadioButton*> OptionButtons;
    std::vector<QLabel*> OptionLabels;
    std::vector<QLabel*> OptionImages; ///< null where an option has no picture
    QPushButton* SkipButton;
    QPushButton* AcceptButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose(std::size_t Option);
    QLabel* AddPicture(const QPixmap& Picture, int Left, int Top);
};

} // namespace nerrik
