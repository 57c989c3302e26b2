#pragma once

// The teacher's editor of a URM task: the task text and its picture, the
// numbers of data sets, input and output registers, and for the chosen set
// its cycle limit and the values of its registers. A typed cycle limit is
// taken when the edit line is left or Enter is pressed in it; a register
// value is changed through the input box (double click or Enter in the grid).

#include "base/uModules.h"
#include "urm/uEx02Data.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nerrik {

class TTaskMemo;

class TEx02CForm final : public QDialog {
    Q_OBJECT
public:
    explicit TEx02CForm(QWidget* owner);

    /// Fills the dialog from the task data; an empty blob is a new task.
    void LoadTask(const TBlob& Data);
    /// The whole task data; called once the dialog closed with the save result.
    void SaveTask(TBlob& Data) const;

    void PictureButtonClick();
    /// Takes the edit line's cycle limit into the chosen set, or tells why not
    /// and shows the stored one again. False when refused.
    bool CycleLimitEditExit();
    /// Asks for a new value of a grid row's register.
    void EditRegister(int Row);
    void SaveButtonClick();

    QGroupBox* GroupBox1;
    TTaskMemo* TextMemo;
    QPushButton* PictureButton;
    QGroupBox* GroupBox2;
    QLabel* SetsLabel;
    QComboBox* SetsComboBox;
    QLabel* InputsLabel;
    QComboBox* InputsComboBox;
    QLabel* OutputsLabel;
    QComboBox* OutputsComboBox;
    QLabel* SetLabel;
    QComboBox* SetComboBox;
    QLabel* CycleLimitLabel;
    QLineEdit* CycleLimitEdit;
    QLabel* RegistersLabel;
    QTableWidget* RegistersGrid;
    QPushButton* SaveButton;
    QPushButton* CancelButton;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Arrange();
    void CountsChanged();
    /// The set list of the current number of sets, the selection kept where it can be.
    void BuildSetList(int Selected);
    void ShowSet();
    void ShowCycleLimit();
    TEx02Data::TSet& CurrentSet();

    TEx02Data FData;
    bool FFilling = false;
    bool FCommitting = false;
};

} // namespace nerrik
