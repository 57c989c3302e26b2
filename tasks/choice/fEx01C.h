#pragma once

// The teacher's editor of a multiple-choice task: the task text, the answer
// options edited in place (a click on an option's text opens a memo over it;
// the last row "Новый вариант..." adds one), the right option's radio button
// and "Изображения..." for the pictures. The rules live in TEx01Editor.

#include "base/uModules.h"
#include "tasks/choice/uEx01Editor.h"

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace nerrik {

class TTaskMemo;

class TEx01CForm final : public QDialog {
    Q_OBJECT
public:
    explicit TEx01CForm(QWidget* owner);

    void LoadTask(const TBlob& Data);
    /// The whole task data; called once the dialog closed with the save result.
    void SaveTask(TBlob& Data) const;

    void OptionLabelClick(std::size_t Entry);
    void PicturesButtonClick();
    /// Closes with the save result unless the task cannot be saved (a message says why).
    void SaveButtonClick();

    QGroupBox* GroupBox1;
    TTaskMemo* TextMemo;
    QGroupBox* GroupBox2;
    std::vector<QRadioButton*> OptionButtons;
    std::vector<QLabel*> OptionLabels;
    TTaskMemo* OptionMemo = nullptr; ///< the in-place memo, made on first use
    QPushButton* PicturesButton;
    QPushButton* SaveButton;
    QPushButton* CancelButton;

    TEx01Editor Editor;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Shows the entries as rows, the edited one as the memo, and fits the window to them.
    void BuildRows();
    /// Ticks the radio button of the checked option alone.
    void ShowChecked();
    std::string MemoText() const;
    void MemoEnter();
    void MemoEscape();
    void MemoExit();
    void FinishEditing();
    void TellTooMany();

    bool FBuilding = false;
};

} // namespace nerrik
