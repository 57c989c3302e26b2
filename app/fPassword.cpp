/*
 * Compares passwords by hash: typed text is turned into Windows-1251 bytes, hashed by
 * TDataBase::HashPassword and matched with Settings.PasswordHash. CheckAccess does this in a small
 * prompt built on the stack and only reads the database. TPasswordForm checks the old password the
 * same way, then has the database take the new one and save its settings. Both build their fields
 * with PasswordEdit, so the same limits on length and characters hold wherever a password is
 * typed.
 */
#include "app/fPassword.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/qtText.h"
#include "storage/uDataBase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nerrik {

namespace {

// Counted in characters; since Windows-1251 uses one byte for each, it also bounds the length of
// the std::string that gets hashed.
constexpr int kPasswordLength = 20;
// Shorter passwords are accepted only when the teacher confirms them.
constexpr int kShortPassword = 4;

// Builds a masked field (42 is the code of the asterisk) that belongs to Parent. The validator is
// what PasswordText relies on: without it, text with no Windows-1251 form would turn into an empty
// string there and count as an empty password.
QLineEdit* PasswordEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->setMaxLength(kPasswordLength);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    edit->setValidator(new Cp1251Validator(edit));
    return edit;
}

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Caption)
{
    auto* button = new QPushButton(Caption, Parent);
    button->setObjectName(QString::fromLatin1(Name));
    return button;
}

// The validator lets nothing else in, so the text always has its Windows-1251 form.
std::string PasswordText(const QLineEdit* Edit)
{
    return FromQString(Edit->text()).value_or(std::string());
}

} // namespace

// Grants access by one of two comparisons with the stored hash, first for the empty password and
// then for the typed one.
bool CheckAccess(QWidget* Owner, const TDataBase& DataBase)
{
    // No separate flag says that a password is set: the hash of the empty string stands for none,
    // so this must be tested before the prompt is shown.
    if (TDataBase::HashPassword({}) == DataBase.Settings.PasswordHash)
        return true;

    // The prompt lives on the stack and owns its label, field and buttons, so they are destroyed
    // on return. The field can still be read after exec ends, because closing a dialog only hides
    // it.
    QDialog prompt(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    prompt.setObjectName(QStringLiteral("AccessForm"));
    prompt.setWindowTitle(QStringLiteral("Ограничение доступа"));
    auto* label = new QLabel(QStringLiteral("Введите пароль доступа:"), &prompt);
    label->setObjectName(QStringLiteral("PasswordLabel"));
    label->move(10, 8);
    QLineEdit* edit = PasswordEdit(&prompt, "PasswordEdit");
    edit->setGeometry(10, 24, 220, 21);
    QPushButton* ok = Button(&prompt, "OKButton", QStringLiteral("OK"));
    ok->setGeometry(37, 55, 75, 25);
    ok->setDefault(true);
    QPushButton* cancel = Button(&prompt, "CancelButton", QStringLiteral("Отмена"));
    cancel->setGeometry(127, 55, 75, 25);
    Connect(ok, &QPushButton::clicked, &prompt, &QDialog::accept);
    Connect(cancel, &QPushButton::clicked, &prompt, &QDialog::reject);
    prompt.setFixedSize(240, 88);
    edit->setFocus();

    // Closing the window or pressing Escape rejects the dialog just as the cancel button does, so
    // these ways out all refuse access without a message.
    if (prompt.exec() != QDialog::Accepted)
        return false;
    if (TDataBase::HashPassword(PasswordText(edit)) == DataBase.Settings.PasswordHash)
        return true;
    Dialogs::Message(nullptr, QStringLiteral("Ограничение доступа"),
                     QStringLiteral("Неверный пароль. В доступе отказано"), Dialogs::Icon::Error);
    return false;
}

// Keeps a reference to the database, which must outlive the dialog. Unlike the prompt above, the
// window asks for no close button in its title bar; Escape still rejects it.
TPasswordForm::TPasswordForm(QWidget* Owner, TDataBase& DataBase)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FDataBase(DataBase)
{
    setObjectName(QStringLiteral("PasswordForm"));
    setWindowTitle(QStringLiteral("Изменение пароля доступа"));

    OldPasswordEdit = PasswordEdit(this, "OldPasswordEdit");
    OldPasswordEdit->setToolTip(QStringLiteral("Введите в это поле старый пароль доступа"));
    NewPasswordEdit = PasswordEdit(this, "NewPasswordEdit");
    NewPasswordEdit->setToolTip(QStringLiteral("Введите в это поле новый пароль доступа"));
    RepeatPasswordEdit = PasswordEdit(this, "RepeatPasswordEdit");
    RepeatPasswordEdit->setToolTip(QStringLiteral("Введите в это поле новый пароль доступа"));

    ChangeButton = Button(this, "ChangeButton", QStringLiteral("Сменить пароль"));
    ChangeButton->setDefault(true);
    CancelButton = Button(this, "CancelButton", QStringLiteral("Отмена"));
    Connect(ChangeButton, &QPushButton::clicked, this, &TPasswordForm::ChangeButtonClick);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    // The order of the pairs is the order of the rows on screen. Two rows share one caption, so
    // only their position tells the new password from its repetition.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Старый пароль:", OldPasswordEdit}, {"Новый пароль:", NewPasswordEdit}, {"Новый пароль:", RepeatPasswordEdit}};
    int row = 0;
    for (const auto& [caption, edit] : rows) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(edit);
        edit->setMinimumWidth(200);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ChangeButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // Ties the window to the size its layout asks for, so the user can't resize it and longer
    // captions widen it by themselves.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Checks the old password, then the repetition, then the strength, and changes nothing until all
// three have passed. Each early return leaves the dialog open with its fields as typed, so the
// user can correct them.
void TPasswordForm::ChangeButtonClick()
{
    const std::string old = PasswordText(OldPasswordEdit);
    const std::string password = PasswordText(NewPasswordEdit);
    if (TDataBase::HashPassword(old) != FDataBase.Settings.PasswordHash) {
        Dialogs::Message(this, QStringLiteral("Ошибка"),
                         QStringLiteral("Старый пароль указан неверно. Попробуйте ввести его снова"),
                         Dialogs::Icon::Error);
        return;
    }
    if (password != PasswordText(RepeatPasswordEdit)) {
        Dialogs::Message(this, QStringLiteral("Ошибка"),
                         QStringLiteral("Новый пароль указан неверно. Введите в оба поля одинаковый пароль"),
                         Dialogs::Icon::Error);
        return;
    }
    // Stays empty when the new password needs no confirmation, which the condition below uses as
    // its test.
    QString warning;
    // The empty password is tested first because its length 0 would also satisfy the next
    // condition and get the milder warning. A length of 1 to 4 asks for confirmation, 4 included;
    // from 5 on the password is taken without a question.
    if (password.empty())
        warning = QStringLiteral("Ввод пустого пароля полностью отменит ограничение доступа!\r\n"
                                 "Вы действительно хотите принять этот пароль?");
    else if (password.size() <= std::size_t(kShortPassword))
        warning = QStringLiteral("Длина нового пароля недостаточна для обеспечения должной безопасности.\r\n"
                                 "Вы действительно хотите принять этот пароль?");
    if (!warning.isEmpty() && Dialogs::Message(this, QStringLiteral("Предупреждение"), warning, Dialogs::Icon::Warning,
                                               Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    // The new hash has to be in the settings before they are written. Only the settings part is
    // saved, so the student and test files aren't rewritten; accept comes last, so an exception
    // from either call leaves the dialog open.
    FDataBase.ChangePassword(old, password);
    FDataBase.Save(SaveSettings);
    accept();
}

} // namespace nerrik
