#pragma once

// The student's dialog of a Turing-machine task: the task text in bold and its
// picture above the program table, which starts with the earlier answer.
// "Принять решение" is enabled while the table holds a command; the dialog
// grows with the text and the picture, the table moving down with them.

#include "base/uModules.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

namespace nerrik {

class TMTOperatorsFrame;

class TEx03TForm final : public QDialog {
    Q_OBJECT
public:
    explicit TEx03TForm(QWidget* owner);

    /// Reads the task's text and picture and lays the dialog out; damaged data shows what could be read.
    void LoadTask(const TBlob& TaskData);
    /// Fills the table with the program of an earlier answer.
    void RestoreAnswer(const TBlob& Answer);

    QGroupBox* GroupBox1;
    QLabel* TaskLabel;
    QLabel* TaskImage = nullptr; ///< the task text's picture, when there is one
    TMTOperatorsFrame* MTOperatorsFrame;
    QPushButton* SkipButton;
    QPushButton* AcceptButton;

private:
    /// The top of the text in the box: 18, or lower where the style's frame line would touch it.
    int TextTop() const;
    void UpdateAcceptButton();
};

} // namespace nerrik
