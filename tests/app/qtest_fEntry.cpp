#include "base/fDialogs.h"
#include "app/fEntry.h"
#include "app/fInstance.h"
#include "base/uErrors.h"
#include "base/uText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace nerrik;

namespace {

// A control whose click handler fails the way a window's handler may.
class TFailingButton final : public QWidget {
public:
    std::function<void()> fail;

protected:
    void mousePressEvent(QMouseEvent*) override { fail(); }
};

QString TestInstanceName(const char* suffix)
{
    return QStringLiteral("nerrik-test-%1-%2").arg(getpid()).arg(QLatin1String(suffix));
}

} // namespace

class TestEntry : public QObject {
    Q_OBJECT
private slots:
    void handlerShowsNerrikErrorAlone();
    void handlerShowsOtherExceptionsWithTheirClass();
    void exceptionInAnEventHandlerIsShownAndTheProgramGoesOn();
    void secondStartBringsTheFirstForward();
    void leftoverSocketDoesNotBlockTheStart();
    void programStartsOnceButInterpretersAlways();
};

void TestEntry::handlerShowsNerrikErrorAlone()
{
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    AppExceptionHandler.HandleException(nullptr, ENerrikError("Невозможно открыть файл справки"_cp));
    QCOMPARE(script.asked().size(), std::size_t(1));
    const Dialogs::Asked& box = script.asked()[0];
    QCOMPARE(box.kind, Dialogs::Kind::Message);
    QCOMPARE(box.caption, QStringLiteral("Nerrik"));
    QCOMPARE(box.text, QStringLiteral("Невозможно открыть файл справки"));
    QCOMPARE(box.icon, Dialogs::Icon::Error);
    QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
}

void TestEntry::handlerShowsOtherExceptionsWithTheirClass()
{
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    AppExceptionHandler.HandleException(nullptr, EMNRException("Переполнение регистра МНР"_cp));
    QCOMPARE(script.lastMessage(), QStringLiteral("В программе возникла непредвиденная ошибка\r\n\r\n"
                                                  "Класс исключения: EMNRException\r\n"
                                                  "Сообщение об ошибке: Переполнение регистра МНР\r\n\r\n"
                                                  "Если ошибка будет повторяться, пожалуйста, обратитесь к "
                                                  "разработчику"));
}

void TestEntry::exceptionInAnEventHandlerIsShownAndTheProgramGoesOn()
{
    TFailingButton button;
    button.resize(50, 20);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    Dialogs::Script script;
    script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    button.fail = [] { throw EDBException("Файл поврежден"_cp); };
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(script.lastMessage().contains(QStringLiteral("Класс исключения: EDBException\r\n")));
    QVERIFY(script.lastMessage().contains(QStringLiteral("Сообщение об ошибке: Файл поврежден\r\n")));

    button.fail = [] { throw ENerrikError("Ошибка формата"_cp); };
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(script.lastMessage(), QStringLiteral("Ошибка формата"));

    // Not a standard exception: shown with the thrown type.
    button.fail = [] { throw 42; };
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(script.lastMessage().contains(QStringLiteral("Класс исключения: EExternalException\r\n")));
    QVERIFY(script.lastMessage().contains(QStringLiteral("Сообщение об ошибке: int\r\n")));

    QCOMPARE(script.asked().size(), std::size_t(3));
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Nerrik"));
    QVERIFY(button.isVisible());
}

void TestEntry::secondStartBringsTheFirstForward()
{
    const QString name = TestInstanceName("forward");
    auto first = ActivateRunningInstance(name);
    QVERIFY(first);
    QVERIFY(first->Listening());

    QWidget window;
    window.resize(200, 100);
    first->SetMainWindow(&window);
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());

    QVERIFY(!ActivateRunningInstance(name)); // the later start ends
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());

    // Once the first has ended, the next normal start is the first again.
    first.reset();
    auto next = ActivateRunningInstance(name);
    QVERIFY(next);
    QVERIFY(next->Listening());
}

void TestEntry::leftoverSocketDoesNotBlockTheStart()
{
    const QString name = TestInstanceName("leftover");
    QFile leftover(QDir::temp().filePath(name));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    auto instance = ActivateRunningInstance(name);
    QVERIFY(instance);
    QVERIFY(instance->Listening());
}

void TestEntry::programStartsOnceButInterpretersAlways()
{
    const QString program = QStringLiteral(NERRIK_BINARY_DIR "/nerrik");
    QVERIFY2(QFileInfo(program).isExecutable(), "the program is built beside the tests");
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    auto start = [&](QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        QVERIFY(process.waitForStarted());
    };

    QProcess first;
    start(first, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime.filePath(QStringLiteral("Nerrik_filemapped"))), 10000);

    // Later normal starts, whatever else is on their command line, end at once.
    for (const QStringList& arguments : {QStringList{}, QStringList{QStringLiteral("/mnr"), QStringLiteral("/mt")},
                                         QStringList{QStringLiteral("/abc")}}) {
        QProcess later;
        start(later, arguments);
        QVERIFY(later.waitForFinished(10000));
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.exitCode(), 0);
    }

    // An interpreter started alone keeps running beside the program.
    QProcess interpreter;
    start(interpreter, {QStringLiteral("-MT")});
    QVERIFY(!interpreter.waitForFinished(1500));
    QCOMPARE(first.state(), QProcess::Running);

    interpreter.kill();
    first.kill();
    interpreter.waitForFinished();
    first.waitForFinished();
}

int main(int argc, char** argv)
{
    TNerrikApplication app(argc, argv);
    TestEntry test;
    return QTest::qExec(&test, argc, argv);
}

#include "qtest_fEntry.moc"
