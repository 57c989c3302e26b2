/*
 * Checks the password prompt behind CheckAccess() and the form that changes the password. Each
 * test starts from a program folder whose stored password is "Пароль" and from a database read
 * back from it. Prompts are modal, so their answers are armed beforehand with WhenModal, while
 * message boxes are answered by a Dialogs::Script that also records what was asked. Outcomes are
 * checked on the return value or dialog result and, for changes, on the settings file as well.
 */
#include "app/fPassword.h"
#include "base/fDialogs.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tests/app/appTestSupport.h"
#include "tests/support/qtKeys.h"
#include "tests/support/qtModal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Types the password into the prompt and presses a button of it.
void AnswerPrompt(const QString& password, const QString& button)
{
    // The handler runs only after this function has returned, when the prompt opens, so both
    // strings are captured by value.
    WhenModal([password, button](QWidget* prompt) {
        Type(prompt->findChild<QLineEdit*>(QStringLiteral("PasswordEdit")), password);
        prompt->findChild<QPushButton*>(button)->click();
    });
}

} // namespace

class TestPassword : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyPasswordAsksNothing();
    void promptLooksAsDrawn();
    void promptGrantsOnlyTheRightPassword_data();
    void promptGrantsOnlyTheRightPassword();
    void wrongOldPasswordOrMismatchChangesNothing();
    void newPasswordWarnings_data();
    void newPasswordWarnings();

private:
    void ChangePassword(const QString& old, const QString& password, const QString& repeat);

    std::unique_ptr<TProgramFolder> m_folder;
    std::unique_ptr<TDataBase> m_db;
    std::unique_ptr<TPasswordForm> m_form;
};

void TestPassword::init()
{
    // The password is written to disk first and then read into m_db, so the tests work on a loaded
    // database rather than on the object that set it.
    m_folder = std::make_unique<TProgramFolder>();
    m_folder->Write([](TDataBase& db) { db.ChangePassword({}, "Пароль"_cp); });
    m_db = m_folder->Read();
}

void TestPassword::cleanup()
{
    // The form was built on *m_db, and m_db was read from the folder, so they are released in the
    // reverse order of their creation.
    m_form.reset();
    m_db.reset();
    m_folder.reset();
}

// Fills in the three fields and presses the button as a user would. Any message box this raises
// must already have its answer in a Script. The form stays in m_form afterwards so that the caller
// can read its result().
void TestPassword::ChangePassword(const QString& old, const QString& password, const QString& repeat)
{
    // Replaces the form of an earlier call, so every attempt starts with a new one.
    m_form = std::make_unique<TPasswordForm>(nullptr, *m_db);
    Type(m_form->OldPasswordEdit, old);
    Type(m_form->NewPasswordEdit, password);
    Type(m_form->RepeatPasswordEdit, repeat);
    m_form->ChangeButton->click();
}

void TestPassword::emptyPasswordAsksNothing()
{
    // A database object of its own, since m_db carries a password and would bring up the prompt.
    TDataBase db(ProgramDir);
    Dialogs::Script script;
    bool prompted = false;
    // A watch that ends with the test: a prompt would be closed and noted.
    QTimer watch;
    // The timer also fires inside the event loop of a modal window. If CheckAccess() did open a
    // prompt, the tick would close it and the test would fail on the flag instead of hanging.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            prompted = true;
            window->close();
        }
    });
    watch.start(10);
    QVERIFY(CheckAccess(nullptr, db));
    QVERIFY(!QApplication::activeModalWidget());
    // Leaves time for several ticks of the 10 ms timer, which catches a prompt that opens late,
    // after CheckAccess() has returned.
    QTest::qWait(60);
    QVERIFY(!prompted);
    QVERIFY(script.asked().empty());
}

void TestPassword::promptLooksAsDrawn()
{
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    QString title, label;
    QSize size;
    int maxLength = 0;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QWidget* parent = nullptr;
    bool okDefault = false;
    // The handler only copies values out and the comparisons follow later. A failing QCOMPARE in
    // here would leave just the lambda, with the prompt still open, and the prompt's widgets may
    // be gone once CheckAccess() returns.
    WhenModal([&](QWidget* prompt) {
        title = prompt->windowTitle();
        size = prompt->size();
        parent = prompt->parentWidget();
        label = prompt->findChild<QLabel*>(QStringLiteral("PasswordLabel"))->text();
        const auto* edit = prompt->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"));
        maxLength = edit->maxLength();
        echo = edit->echoMode();
        okDefault = prompt->findChild<QPushButton*>(QStringLiteral("OKButton"))->isDefault();
        // Escape ends the modal call, and CheckAccess() must treat that as a refusal.
        QTest::keyClick(prompt, Qt::Key_Escape);
    });
    QVERIFY(!CheckAccess(&owner, *m_db));
    QCOMPARE(title, QStringLiteral("Ограничение доступа"));
    QCOMPARE(size, QSize(240, 88));
    QCOMPARE(parent, &owner);
    QCOMPARE(label, QStringLiteral("Введите пароль доступа:"));
    QCOMPARE(maxLength, 20);
    QCOMPARE(echo, QLineEdit::Password);
    QVERIFY(okDefault);
}

void TestPassword::promptGrantsOnlyTheRightPassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("granted");
    // Kept apart from "granted", because cancelling gives neither: access is denied, yet no error
    // message appears.
    QTest::addColumn<bool>("refused");
    QTest::newRow("right") << QStringLiteral("Пароль") << QStringLiteral("OKButton") << true << false;
    QTest::newRow("other case") << QStringLiteral("пароль") << QStringLiteral("OKButton") << false << true;
    QTest::newRow("empty") << QString() << QStringLiteral("OKButton") << false << true;
    QTest::newRow("cancelled") << QStringLiteral("Пароль") << QStringLiteral("CancelButton") << false << false;
}

void TestPassword::promptGrantsOnlyTheRightPassword()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(bool, granted);
    QFETCH(bool, refused);
    Dialogs::Script script;
    if (refused)
        script.message(Dialogs::Button::Ok);
    // Must come before CheckAccess(), which blocks until the prompt is answered.
    AnswerPrompt(typed, button);
    QCOMPARE(CheckAccess(nullptr, *m_db), granted);
    QCOMPARE(script.asked().size(), std::size_t(refused ? 1 : 0));
    if (refused) {
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Ограничение доступа"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Неверный пароль. В доступе отказано"));
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Error);
    }
}

void TestPassword::wrongOldPasswordOrMismatchChangesNothing()
{
    const QByteArray settings = m_folder->Bytes(QStringLiteral("Settings.dat"));
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    // The first attempt has the wrong last letter in the old password. The second has the right
    // old password, but its repeat differs from the new one only in the case of the first letter,
    // so the two fields are compared with case.
    ChangePassword(QStringLiteral("Пароли"), QStringLiteral("Новый1"), QStringLiteral("Новый1"));
    ChangePassword(QStringLiteral("Пароль"), QStringLiteral("Новый1"), QStringLiteral("новый1"));
    QCOMPARE(script.asked().size(), std::size_t(2));
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(script.asked()[0].text, QStringLiteral("Старый пароль указан неверно. Попробуйте ввести его снова"));
    QCOMPARE(script.asked()[1].text,
             QStringLiteral("Новый пароль указан неверно. Введите в оба поля одинаковый пароль"));
    QCOMPARE(script.asked()[1].icon, Dialogs::Icon::Error);
    // This is the form of the second attempt, as the first one was destroyed when the second was
    // made.
    QCOMPARE(m_form->result(), int(QDialog::Rejected));
    // Both copies are checked: the hash held in memory and the bytes of the file, which must equal
    // those taken before the attempts.
    QCOMPARE(m_db->Settings.PasswordHash, TDataBase::HashPassword("Пароль"_cp));
    QCOMPARE(m_folder->Bytes(QStringLiteral("Settings.dat")), settings);
}

void TestPassword::newPasswordWarnings_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("warning"); // empty: nothing asked
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("changed");
    const QString empty = QStringLiteral("Ввод пустого пароля полностью отменит ограничение доступа!\r\n"
                                         "Вы действительно хотите принять этот пароль?");
    const QString shortOne = QStringLiteral("Длина нового пароля недостаточна для обеспечения должной "
                                            "безопасности.\r\nВы действительно хотите принять этот пароль?");
    QTest::newRow("empty, yes") << QString() << empty << true << true;
    QTest::newRow("empty, no") << QString() << empty << false << false;
    QTest::newRow("one character, yes") << QStringLiteral("я") << shortOne << true << true;
    // This row and the next mark the limit: the four characters of "abcd" bring the warning, the
    // five of "Ключ5" do not.
    QTest::newRow("four characters, no") << QStringLiteral("abcd") << shortOne << false << false;
    QTest::newRow("five characters") << QStringLiteral("Ключ5") << QString() << false << true;
    // Twenty characters is also the most that the access prompt accepts, so a password of this
    // length can still be typed there.
    QTest::newRow("twenty characters") << QStringLiteral("01234567890123456789") << QString() << false << true;
}

void TestPassword::newPasswordWarnings()
{
    QFETCH(QString, password);
    QFETCH(QString, warning);
    QFETCH(bool, yes);
    QFETCH(bool, changed);
    Dialogs::Script script;
    // An answer is queued only for rows that expect a warning. For the others the count of zero
    // below proves that the form asked nothing.
    if (!warning.isEmpty())
        script.message(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
    // The old password is right and both new fields agree, so the content of the new password
    // alone decides the outcome.
    ChangePassword(QStringLiteral("Пароль"), password, password);
    QCOMPARE(script.asked().size(), std::size_t(warning.isEmpty() ? 0 : 1));
    if (!warning.isEmpty()) {
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Предупреждение"));
        QCOMPARE(script.asked()[0].text, warning);
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Warning);
        QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::YesNo);
    }
    QCOMPARE(m_form->result(), int(changed ? QDialog::Accepted : QDialog::Rejected));
    // What lands on disk is what the next load checks against.
    const std::string expected = changed ? *FromQString(password) : "Пароль"_cp;
    QCOMPARE(m_folder->Read()->Settings.PasswordHash, TDataBase::HashPassword(expected));
}

QTEST_MAIN(TestPassword)
#include "qtest_fPassword.moc"
