#pragma once

// The teacher's access password: the prompt that guards the teacher's
// functions, and the window that changes the password.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace nerrik {

class TDataBase;

/// True when access is granted: at once when no password is set, else when
/// the password typed into the prompt is the database's. A wrong one is
/// refused with a message; a cancelled prompt says nothing.
bool CheckAccess(QWidget* Owner, const TDataBase& DataBase);

/// "Изменение пароля доступа": the old password and the new one twice; a
/// change is saved to the settings file at once.
class TPasswordForm final : public QDialog {
    Q_OBJECT
public:
    TPasswordForm(QWidget* Owner, TDataBase& DataBase);

    void ChangeButtonClick();

    QLineEdit* OldPasswordEdit;
    QLineEdit* NewPasswordEdit;
    QLineEdit* RepeatPasswordEdit;
    QPushButton* ChangeButton;
    QPushButton* CancelButton;

private:
    TDataBase& FDataBase;
};

} // namespace nerrik
