#pragma once

// The teacher's editor of a Turing-machine task: the task text and its
// picture, the number of data sets, and for the chosen set its cycle limit,
// its input tape (with the head) and its expected output tape (without one).
// Every change on a tape is stored in the chosen set at once.

#include "base/uModules.h"
#include "turing/uEx03Data.h"
#include "turing/uMT.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nerrik {

class TMTTapeFrame;
class TTaskMemo;

class TEx03CForm final : public QDialog {
    Q_OBJECT
public:
    explicit TEx03CForm(QWidget* owner);

    /// Fills the dialog from task data; empty data is a new task, damaged data gives what can be read.
    void LoadTask(const TBlob& Data);
    /// The whole task data; called once the dialog closed with the save result.
    void SaveTask(TBlob& Data) const;

    void PictureButtonClick();
    void NumSetsComboBoxChange();
    void SetComboBoxChange();
    /// Stores the cycle limit typed, or tells why it cannot be and shows the stored one again.
    void CycleLimitEditExit();

    QGroupBox* GroupBox1;
    TTaskMemo* TextMemo;
    QPushButton* PictureButton;
    QGroupBox* GroupBox2;
    QLabel* NumSetsLabel;
    QComboBox* NumSetsComboBox;
    QLabel* SetLabel;
    QComboBox* SetComboBox;
    QLabel* CycleLimitLabel;
    QLineEdit* CycleLimitEdit;
    TMTTapeFrame* InputTapeFrame;
    TMTTapeFrame* OutputTapeFrame;
    QPushButton* SaveButton;
    QPushButton* CancelButton;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TEx03Data::TSet& SelectedSet();
    void RebuildSetList(int Selected);
    void ShowSet();
    void InputTapeChange();
    void OutputTapeChange();
    void MergeAlphabets();

    TEx03Data FData;
    TMTTape FInputTape;
    TMTTape FOutputTape;
    bool FUpdating = false;
};

} // namespace nerrik
