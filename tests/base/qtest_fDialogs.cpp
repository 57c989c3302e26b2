/*
 * Drives the program's dialogs in two ways: real modal boxes answered by key presses and clicks,
 * and a Dialogs::Script that answers the calls and records what they asked. A dialog call blocks
 * until its box closes, so the real boxes need their answer arranged with WhenModal beforehand;
 * AnswerInput does this for the input box. InputBox takes the start text and hands back the answer
 * through the same argument, and its result tells whether the answer was accepted.
 */
#include "base/fDialogs.h"
#include "tests/support/qtModal.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// The match is exact, an "&" in the caption counting too; with no match the result is null.
QPushButton* ButtonWithText(QWidget* window, const QString& text)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Types any text, letters outside ASCII included, as key presses.
void TypeText(QWidget* widget, const QString& text)
{
    // The edit inserts the text an event carries, so one event per character is enough and no real
    // key code is needed.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Types `keys` into the input box's edit and presses `button`.
void AnswerInput(const QString& keys, const QString& button, QString* shownPrompt = nullptr)
{
    // The lambda runs after AnswerInput has returned, inside the dialog call that follows. It
    // therefore copies keys and button; shownPrompt is copied as a pointer, so the string behind
    // it must outlive the dialog.
    WhenModal([=](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
        QVERIFY(edit);
        if (shownPrompt)
            *shownPrompt = dialog->findChild<QLabel*>()->text();
        TypeText(edit, keys);
        QPushButton* pressed = ButtonWithText(dialog, button);
        QVERIFY(pressed);
        pressed->click();
    });
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void inputBoxTrimsAndLimits_data();
    void inputBoxTrimsAndLimits();
    void inputBoxCancelKeepsText();
    void inputBoxShowsCaptionAndPrompt();
    void messageReturnsThePressedButton();
    void messageClosedByEscapeGivesCancel();
    void messageKeepsItsOwnLineBreaks();
    void scriptAnswersAndRecords();
};

void TestDialogs::inputBoxTrimsAndLimits_data()
{
    QTest::addColumn<QString>("start");
    // 0 stands for no limit: the first row types 10 characters with it and loses only the blanks
    // around the name.
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");

    QTest::newRow("trimmed") << QString() << 0 << false << QStringLiteral("  Иванов  ") << QStringLiteral("Иванов");
    // Blanks alone are an accepted answer, which comes back as an empty text.
    QTest::newRow("blanks give empty") << QString() << 0 << false << QStringLiteral("    ") << QString();
    // Typing stops at the limit, so of eight letters the first five stay.
    QTest::newRow("max length") << QString() << 5 << false << QStringLiteral("abcdefgh") << QStringLiteral("abcde");
    QTest::newRow("select all replaces") << QStringLiteral("old") << 0 << true << QStringLiteral("new")
                                         << QStringLiteral("new");
    // Without selectAll the start text is kept and the caret stands behind it, so X makes oldX; in
    // the row above the selected text is replaced.
    QTest::newRow("caret after the text")
        << QStringLiteral("old") << 0 << false << QStringLiteral("X") << QStringLiteral("oldX");
    // The edit leaves out the Greek and the Chinese letter and keeps the rest; Cyrillic passes, as
    // the first row shows.
    QTest::newRow("foreign letters refused")
        << QString() << 0 << false << QStringLiteral("aβ中b") << QStringLiteral("ab");
}

void TestDialogs::inputBoxTrimsAndLimits()
{
    QFETCH(QString, start);
    QFETCH(int, maxLength);
    QFETCH(bool, selectAll);
    QFETCH(QString, keys);
    QFETCH(QString, result);

    QString text = start;
    AnswerInput(keys, QStringLiteral("OK"));
    QVERIFY(Dialogs::InputBox(nullptr, QStringLiteral("Ввод"), QStringLiteral("Значение"), maxLength, selectAll, text));
    QCOMPARE(text, result);
}

void TestDialogs::inputBoxCancelKeepsText()
{
    QString text = QStringLiteral("прежний");
    AnswerInput(QStringLiteral("новый"), QStringLiteral("Отмена"));
    // Selecting all lets the typed word replace the old one in the edit, yet a cancelled box must
    // return false and leave the caller's text alone.
    QVERIFY(!Dialogs::InputBox(nullptr, QStringLiteral("Ввод"), QStringLiteral("Значение"), 0, true, text));
    QCOMPARE(text, QStringLiteral("прежний"));

    // Escape must count as the cancel button does.
    WhenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QVERIFY(!Dialogs::InputBox(nullptr, QStringLiteral("Ввод"), QStringLiteral("Значение"), 0, true, text));
    QCOMPARE(text, QStringLiteral("прежний"));
}

void TestDialogs::inputBoxShowsCaptionAndPrompt()
{
    QString caption;
    QSize size;
    // References are fine here because the lambda runs while InputBox below blocks and the locals
    // are still alive. Caption and size are copied out, since the dialog may be gone afterwards.
    WhenModal([&](QWidget* dialog) {
        caption = dialog->windowTitle();
        size = dialog->size();
        QVERIFY(ButtonWithText(dialog, QStringLiteral("OK"))->isDefault());
        // Return in the edit reaches the default button, so it accepts the box just as a click on
        // OK would.
        QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("InputEdit")), Qt::Key_Return);
    });
    QString text = QStringLiteral("12");
    QVERIFY(Dialogs::InputBox(nullptr, QStringLiteral("Регистр R3"), QStringLiteral("Новое значение"), 0, true, text));
    QCOMPARE(text, QStringLiteral("12"));
    QCOMPARE(caption, QStringLiteral("Регистр R3"));
    QCOMPARE(size, QSize(280, 97));

    // A caption the usual width would cut widens the box; the edit follows.
    QLineEdit* edit = nullptr;
    WhenModal([&](QWidget* dialog) {
        size = dialog->size();
        edit = dialog->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
        // The edit stays 20 pixels narrower than the box, so a wider box means a wider edit. This
        // is checked while the dialog is still open.
        QCOMPARE(edit->width(), size.width() - 20);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const QString longCaption = QStringLiteral("Изменение значения регистра МНР, очень длинный заголовок");
    QVERIFY(Dialogs::InputBox(nullptr, longCaption, QStringLiteral("Значение"), 0, true, text));
    QVERIFY(size.width() > QFontMetrics(QApplication::font()).horizontalAdvance(longCaption));
    // A long caption changes the width only.
    QCOMPARE(size.height(), 97);

    QString prompt;
    // Nothing is typed; the box is accepted just to read its prompt, which is passed without a
    // colon and shown with one.
    AnswerInput(QString(), QStringLiteral("OK"), &prompt);
    QVERIFY(Dialogs::InputBox(nullptr, QStringLiteral("Ввод"), QStringLiteral("Номер"), 0, false, text));
    QCOMPARE(prompt, QStringLiteral("Номер:"));
}

void TestDialogs::messageReturnsThePressedButton()
{
    QString shown;
    WhenModal([&](QWidget* box) {
        // The cast relies on Message showing a QMessageBox.
        shown = static_cast<QMessageBox*>(box)->text();
        ButtonWithText(box, QStringLiteral("Нет"))->click();
    });
    QCOMPARE(Dialogs::Message(nullptr, QStringLiteral("Выход"), QStringLiteral("Сохранить?"), Dialogs::Icon::Question,
                              Dialogs::Buttons::YesNoCancel),
             Dialogs::Button::No);
    QCOMPARE(shown, QStringLiteral("Сохранить?"));

    // The last argument below is the default button's index, counted from 0: of Yes and No, 1 is
    // No, so Return answers No.
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(Dialogs::Message(nullptr, QStringLiteral("Выход"), QStringLiteral("Сохранить?"), Dialogs::Icon::Question,
                              Dialogs::Buttons::YesNo, 1),
             Dialogs::Button::No);
}

void TestDialogs::messageClosedByEscapeGivesCancel()
{
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(Dialogs::Message(nullptr, QStringLiteral("Выход"), QStringLiteral("Сохранить?"), Dialogs::Icon::Question,
                              Dialogs::Buttons::YesNoCancel),
             Dialogs::Button::Cancel);

    // This box has no cancel button, so closing it by Escape gives Ok.
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(Dialogs::Message(nullptr, QStringLiteral("Ошибка"), QStringLiteral("Сбой"), Dialogs::Icon::Error),
             Dialogs::Button::Ok);
}

void TestDialogs::scriptAnswersAndRecords()
{
    // While the script lives, the Dialogs calls take their answers from it in the order they were
    // queued and open no box, so WhenModal is not needed. Each call uses up one answer, which
    // brings pending() from 4 down to 0.
    Dialogs::Script script;
    script.message(Dialogs::Button::Yes).input(QStringLiteral("  123456  ")).cancelInput().openFile(QString());
    QCOMPARE(script.pending(), std::size_t(4));

    QCOMPARE(Dialogs::Message(nullptr, QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"), Dialogs::Icon::Question,
                              Dialogs::Buttons::YesNo),
             Dialogs::Button::Yes);
    QString text = QStringLiteral("1");
    // The queued answer is cut to 4 characters first, which leaves two blanks and 12, and trimmed
    // after that. Trimming first would give 1234.
    QVERIFY(Dialogs::InputBox(nullptr, QStringLiteral("Ввод"), QStringLiteral("Число"), 4, false, text));
    QCOMPARE(text, QStringLiteral("12")); // limited as the edit limits typing, then trimmed
    // The queued cancel makes InputBox return false, so the text stays as the call before left it.
    QVERIFY(!Dialogs::InputBox(nullptr, QStringLiteral("Ввод"), QStringLiteral("Число"), 0, false, text));
    QCOMPARE(text, QStringLiteral("12"));
    QVERIFY(Dialogs::OpenFile(nullptr, QStringLiteral("Открыть"), QStringLiteral("/tmp"), QStringLiteral("*.mnr"))
                .isEmpty());

    QCOMPARE(script.pending(), std::size_t(0));
    // Questions are recorded in call order, so the indexes follow the queue of answers above.
    const auto& asked = script.asked();
    QCOMPARE(asked.size(), std::size_t(4));
    QCOMPARE(asked[0].kind, Dialogs::Kind::Message);
    QCOMPARE(asked[0].caption, QStringLiteral("Вопрос"));
    QCOMPARE(asked[0].icon, Dialogs::Icon::Question);
    QCOMPARE(asked[0].buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(asked[1].kind, Dialogs::Kind::Input);
    QCOMPARE(asked[1].text, QStringLiteral("Число"));
    // The value is the text the box started with, not the answer 12; for OpenFile it is the
    // starting folder.
    QCOMPARE(asked[1].value, QStringLiteral("1"));
    QCOMPARE(asked[3].kind, Dialogs::Kind::OpenFile);
    QCOMPARE(asked[3].value, QStringLiteral("/tmp"));
    // The last call was OpenFile, so lastMessage() passes over questions of other kinds.
    QCOMPARE(script.lastMessage(), QStringLiteral("Продолжить?"));
}

QTEST_MAIN(TestDialogs)
void TestDialogs::messageKeepsItsOwnLineBreaks()
{
    const QString first = QStringLiteral("У вас еще осталось время, чтобы доделать оставшиеся и пропущенные");
    const QString text = first + QStringLiteral("\r\nзадания!\r\n\r\nВы действительно хотите завершить тестирование?");
    int width = 0;
    WhenModal([&](QWidget* box) {
        // Qt itself gives this object name to the label that holds a message box's text.
        width = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->width();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    Dialogs::Message(nullptr, QStringLiteral("Завершение тестирования..."), text, Dialogs::Icon::Warning,
                     Dialogs::Buttons::YesNo, 0);
    // If the box broke the first line on its own, the label would be narrower than that line's
    // text. The answer given by Escape does not matter here.
    QVERIFY(width >= QFontMetrics(QApplication::font()).horizontalAdvance(first));
}

#include "qtest_fDialogs.moc"
