#include "app/fEntry.h"
#include "app/fInstance.h"
#include "base/fDialogs.h"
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

QString TestInstanceName(const char* suffix)
{
    return QStringLiteral("nerrik-test-%1-%2").arg(getpid()).arg(QLatin1String(suffix));
}

} // namespace

class TestEntry : public QObject {
    Q_OBJECT
private slots:
    void secondStartBringsTheFirstForward();
    void leftoverSocketDoesNotBlockTheStart();
    void programStartsOnceButInterpretersAlways();
};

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

QTEST_MAIN(TestEntry)

#include "qtest_fEntry.moc"
