/*
 * Checks that an exception thrown in a window's handler becomes one error message and leaves the
 * window working. TFailingForm fails on demand in a lambda slot, a member slot and an event
 * filter: the slots are covered by connecting them with Connect, the filter by calling Guard
 * itself. A Dialogs::Script answers the messages, so each test queues one answer per expected
 * error before it causes the error, and then reads the recorded texts.
 */
#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/uErrors.h"
#include "base/uText.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace nerrik;

namespace {

// A window whose handlers fail the way a window's handlers may.
class TFailingForm final : public QWidget {
public:
    TFailingForm()
    {
        Button->setObjectName(QStringLiteral("Button"));
        List->setObjectName(QStringLiteral("List"));
        List->addItems({QStringLiteral("a"), QStringLiteral("b")});
        Connect(Button, &QPushButton::clicked, this, [this] { fail(); });
        // A member slot that takes fewer arguments than the signal gives.
        Connect(List, &QListWidget::currentRowChanged, this, &TFailingForm::ListRowChanged);
        // The window sees the list's events before the list does, which lets a key press fail in
        // eventFilter.
        List->installEventFilter(this);
    }

    // Both children belong to the window, which deletes them. Their initialisers run before the
    // constructor's body, so the signals can be connected there.
    QPushButton* Button = new QPushButton(QStringLiteral("Нажать"), this);
    QListWidget* List = new QListWidget(this);
    // Empty until a test sets it, and calling an empty std::function throws
    // std::bad_function_call; set it before the first click, key press or row change.
    std::function<void()> fail;
    int row = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Gives the body's value, or true once the body has thrown. To Qt, true means the event is
        // dealt with, so a failed key press does not go on to the list.
        return Guard(this, true, [&] {
            if (event->type() == QEvent::KeyPress)
                fail();
            return false;
        });
    }

private:
    void ListRowChanged(int Row)
    {
        // Stored before fail() throws, so the test can tell that the slot ran and got the signal's
        // first argument.
        row = Row;
        fail();
    }
};

} // namespace

class TestGuard : public QObject {
    Q_OBJECT
private slots:
    void handlerShowsNerrikErrorAlone();
    void handlerShowsOtherExceptionsWithTheirClass();
    void failingSlotsAreShownAndTheWindowGoesOn();
    void guardGivesTheBodysValueOrTheFallback();
};

void TestGuard::handlerShowsNerrikErrorAlone()
{
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    // For an ENerrikError the box shows the message as it is, without class name or explanation.
    AppExceptionHandler.HandleException(nullptr, ENerrikError("Невозможно открыть файл справки"_cp));
    QCOMPARE(script.asked().size(), std::size_t(1));
    const Dialogs::Asked& box = script.asked()[0];
    QCOMPARE(box.kind, Dialogs::Kind::Message);
    QCOMPARE(box.caption, QStringLiteral("Nerrik"));
    QCOMPARE(box.text, QStringLiteral("Невозможно открыть файл справки"));
    QCOMPARE(box.icon, Dialogs::Icon::Error);
    QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
}

void TestGuard::handlerShowsOtherExceptionsWithTheirClass()
{
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    // An EMNRException is reported as unexpected: its class and message are set into a longer
    // text.
    AppExceptionHandler.HandleException(nullptr, EMNRException("Переполнение регистра МНР"_cp));
    QCOMPARE(script.lastMessage(), QStringLiteral("В программе возникла непредвиденная ошибка\r\n\r\n"
                                                  "Класс исключения: EMNRException\r\n"
                                                  "Сообщение об ошибке: Переполнение регистра МНР\r\n\r\n"
                                                  "Если ошибка будет повторяться, пожалуйста, обратитесь к "
                                                  "разработчику"));
}

void TestGuard::failingSlotsAreShownAndTheWindowGoesOn()
{
    TFailingForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    Dialogs::Script script;
    // Four answers for the four failures below; the last click, with a harmless handler, must use
    // none.
    script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    script.message(Dialogs::Button::Ok);

    form.fail = [] { throw EDBException("Файл поврежден"_cp); };
    QTest::mouseClick(form.Button, Qt::LeftButton);
    QVERIFY(script.lastMessage().contains(QStringLiteral("Класс исключения: EDBException\r\n")));
    QVERIFY(script.lastMessage().contains(QStringLiteral("Сообщение об ошибке: Файл поврежден\r\n")));

    // Not a standard exception: shown with the thrown type.
    form.fail = [] { throw 42; };
    QTest::mouseClick(form.Button, Qt::LeftButton);
    // A thrown int has no class name or message of its own, so EExternalException is shown as the
    // class and the type's name as the message.
    QVERIFY(script.lastMessage().contains(QStringLiteral("Класс исключения: EExternalException\r\n")));
    QVERIFY(script.lastMessage().contains(QStringLiteral("Сообщение об ошибке: int\r\n")));

    form.fail = [] { throw ENerrikError("Ошибка формата"_cp); };
    form.List->setCurrentRow(1);
    QCOMPARE(form.row, 1);
    QCOMPARE(script.lastMessage(), QStringLiteral("Ошибка формата"));

    form.fail = [] { throw ENerrikError("Ошибка ввода"_cp); };
    // The current row is the last of two, so Down cannot raise currentRowChanged; this message
    // comes from the event filter alone.
    QTest::keyClick(form.List, Qt::Key_Down);
    QCOMPARE(script.lastMessage(), QStringLiteral("Ошибка ввода"));

    QCOMPARE(script.asked().size(), std::size_t(4));
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Nerrik"));
    QVERIFY(form.isVisible());
    // The same connection must still work after its earlier failures, now without a further
    // message.
    form.fail = [] {};
    QTest::mouseClick(form.Button, Qt::LeftButton);
    QCOMPARE(script.asked().size(), std::size_t(4));
}

void TestGuard::guardGivesTheBodysValueOrTheFallback()
{
    Dialogs::Script script;
    // One answer is enough for the Guard calls below, since only the last body throws.
    script.message(Dialogs::Button::Ok);
    QCOMPARE(Guard(nullptr, -1, [] { return 7; }), 7);
    // Without a fallback Guard takes a body that returns nothing and gives true when it ran
    // through.
    QVERIFY(Guard(nullptr, [] {}));
    // The return type is spelled out because a lambda that only throws would return void and not
    // match the int fallback.
    QCOMPARE(Guard(nullptr, -1, []() -> int { throw ENerrikError("Нет"_cp); }), -1);
    QCOMPARE(script.lastMessage(), QStringLiteral("Нет"));
}

QTEST_MAIN(TestGuard)

#include "qtest_fGuard.moc"
