/*
 * A dialog that edits a copy of the settings in its check boxes: the constructor fills them, and
 * SaveButtonClick passes them to the database and saves it.
 */
#pragma once

// "Настройка параметров": the seven options of the database, saved at once.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace nerrik {

class TDataBase;

class TSettingsForm final : public QDialog {
    Q_OBJECT
public:
    TSettingsForm(QWidget* Owner, TDataBase& DataBase);

    void SaveButtonClick();

    QGroupBox* DataBaseGroupBox;
    QCheckBox* CompressionCheckBox;
    QCheckBox* CheckSumCheckBox;
    QGroupBox* SecurityGroupBox;
    QCheckBox* ViewWithoutPasswordCheckBox;
    QCheckBox* HideVariantCheckBox;
    QGroupBox* TestingGroupBox;
    QCheckBox* AutoSelectVariantCheckBox;
    QCheckBox* ExcludeVariantsCheckBox;
    QCheckBox* CombineTasksCheckBox;
    QPushButton* SaveButton;
    QPushButton* CancelButton;

private:
    // Not owned; it has to live at least as long as the dialog.
    TDataBase& FDataBase;
};

} // namespace nerrik
