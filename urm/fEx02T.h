#pragma once

// The student's dialog of a URM task: the task text in bold and its picture
// above the program editor, the dialog as high as they need. "Принять
// решение" takes a program only when the machine can load it; otherwise a
// message tells where it fails and the editor's caret goes there.

#include "base/uModules.h"

#include <QDialog>

#include <string>

class QGroupBox;
class QLabel;
class QPushButton;

namespace nerrik {

class TMNREditorFrame;

class TEx02TForm final : public QDialog {
    Q_OBJECT
public:
    explicit TEx02TForm(QWidget* owner);

    /// Shows the task's text and picture and lays the dialog out; damaged data
    /// shows what could be read.
    void LoadTask(const TBlob& TaskData);
    /// Puts an earlier answer's program into the editor.
    void RestoreAnswer(const TBlob& Answer);
    /// The editor's program as an answer.
    TBlob Answer() const;

    void AcceptButtonClick();

    QGroupBox* GroupBox1;
    QLabel* TaskLabel;
    QLabel* TaskImage; ///< hidden when the task has no picture
    TMNREditorFrame* MNREditorFrame;
    QPushButton* SkipButton;
    QPushButton* AcceptButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateAcceptButton();
};

} // namespace nerrik
