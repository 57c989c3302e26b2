#pragma once

// The grading editor of one test: the grouping format with its group
// counts, a price per task and the preview of the mark for a set of ticked
// tasks. It works on copies and writes the test's format and prices only on
// "Сохранить"; saving the files is the caller's business.

#include "storage/uDataBase.h"

#include <QDialog>
#include <QLineEdit>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace nerrik {

/// A price field: at most four characters, its task's number "07:" on its left.
class TPEdit final : public QLineEdit {
    Q_OBJECT
public:
    TPEdit(QWidget* parent, std::int32_t Task);
    QLabel* Label;
};

class TTEEditorForm final : public QDialog {
    Q_OBJECT
public:
    /// For the test at TestIndex, which has at least one task.
    TTEEditorForm(QWidget* owner, TDataBase& DataBase, std::int32_t TestIndex);

    void FormatEditChange();
    void PriceEditChange(TPEdit* Edit);
    void PriceEditExit(TPEdit* Edit);
    void DefaultButtonClick();
    void ResetButtonClick();
    void AllButtonClick();
    void HelpButtonClick();
    /// Writes the format and the prices and closes; false, with a message, while either has an error.
    bool SaveButtonClick();

    /// Something was changed; stays true after a save, false once changes are discarded.
    bool Modified = false;
    std::string Format;
    std::vector<double> Prices;
    bool FormatError = false;
    bool PriceError = false;

    QGroupBox* GroupBox1;
    QLineEdit* FormatEdit;
    QLabel* GroupCountLabel;
    QLabel* RequiredLabel;
    QLabel* TaskCountLabel;
    QPushButton* HelpButton;
    QGroupBox* GroupBox2;
    std::vector<TPEdit*> PriceEdits;
    QLabel* PriceSumLabel;
    QPushButton* DefaultButton;
    QGroupBox* GroupBox3;
    std::vector<QCheckBox*> TaskBoxes;
    QLabel* TickedSumLabel;
    QLabel* GradeLabel;
    QPushButton* ResetButton;
    QPushButton* AllButton;
    QPushButton* SaveButton;
    QPushButton* CancelButton;

public slots:
    void done(int result) override;

private:
    void UpdatePreview();
    void SetModified();
    QString PriceText(double Price) const;

    TDataBase& FDataBase;
    std::int32_t FTestIndex;
    std::int32_t FTaskCount;
    bool FShowing = false;
};

} // namespace nerrik
