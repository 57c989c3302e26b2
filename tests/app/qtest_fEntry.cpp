/*
 * Checks how the program starts: one running instance for each data folder, and the choice of that
 * folder from the command line. Some tests call the entry functions directly and look at the
 * global folders and the scripted dialogs. Others start the built program as separate processes
 * with a private runtime folder, and wait for its socket to appear there before starting the next.
 * That wait fixes which process is the first.
 */
#include "app/fEntry.h"
#include "app/fInstance.h"
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace nerrik;

namespace {

// The process id keeps two test runs on one machine from meeting each other's instance.
QString TestInstanceName(const char* suffix)
{
    return QStringLiteral("nerrik-test-%1-%2").arg(getpid()).arg(QLatin1String(suffix));
}

// What the code writes to the terminal's error stream while it runs.
template <typename F> QByteArray ErrorOutput(F body)
{
    // Descriptor 2 itself is redirected, so output that bypasses stderr's buffer is caught too.
    // The old descriptor is kept in a duplicate and put back afterwards.
    QTemporaryFile capture;
    if (!capture.open())
        return QByteArrayLiteral("<no capture>");
    // Anything still buffered belongs to the time before the capture and must leave first; the
    // second flush likewise gets the body's output into the file before the descriptor is
    // restored.
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The duplicated descriptor shares its position with the file, which now stands at the end of
    // what was written.
    capture.seek(0);
    return capture.readAll();
}

// Folders and hidden entries are counted as well as files, at every depth, so that any trace left
// behind shows.
int FilesBelow(const QString& folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

class TestEntry : public QObject {
    Q_OBJECT
private slots:
    void secondStartBringsTheFirstForward();
    void leftoverSocketDoesNotBlockTheStart();
    void programStartsOnceButInterpretersAlways();
    void badDataFolderEndsTheStart_data();
    void badDataFolderEndsTheStart();
    void dataFolderFromTheCommandLine();
    void eachDataFolderHasItsOwnInstance();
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

    // A null result tells the caller that another instance is running and has been called forward.
    // The window is restored through the event loop, hence the waiting check that follows.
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
    // An ordinary file takes the place in the temporary folder where the instance's socket
    // belongs, as if an earlier run had left something there.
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
    // Sockets are made under this private folder, so a copy of the program already running for the
    // user does not affect the test.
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
    // The socket shows that the first process is listening. Without this wait a later start could
    // win and become the first itself.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(runtime.path()).entryList({QStringLiteral("Nerrik_filemapped_*")}, QDir::System).isEmpty(), 10000);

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
    // False here means the process was still running after a second and a half, and so did not
    // give way to the first one.
    QVERIFY(!interpreter.waitForFinished(1500));
    QCOMPARE(first.state(), QProcess::Running);

    // These processes do not end by themselves; each is killed and then waited for before its
    // QProcess is destroyed.
    interpreter.kill();
    first.kill();
    interpreter.waitForFinished();
    first.waitForFinished();
}

void TestEntry::badDataFolderEndsTheStart_data()
{
    // In the messages %1 stands for the working folder, which is known only once the test has made
    // it. The row without a folder has no such mark.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QStringList{QStringLiteral("--data"), QStringLiteral("none")}
                             << QStringLiteral("Папка данных, указанная ключом --data, не существует:\r\n%1/none");
    QTest::newRow("a file") << QStringList{QStringLiteral("--data=file.txt")}
                            << QStringLiteral(
                                   "Папка данных, указанная ключом --data, не папка, а файл:\r\n%1/file.txt");
    QTest::newRow("no folder") << QStringList{QStringLiteral("--data")}
                               << QStringLiteral("После ключа --data укажите папку данных");
}

void TestEntry::badDataFolderEndsTheStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir work;
    QFile file(work.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString previous = QDir::currentPath();
    // The rows name relative paths, so the current folder must be the scratch one while the
    // arguments are resolved.
    QVERIFY(QDir::setCurrent(work.path()));
    std::vector<std::string> native;
    for (const QString& argument : arguments)
        native.push_back(QFile::encodeName(argument).toStdString());
    // Cleared so that the check for emptiness at the end proves the failed start set nothing.
    ProgramDir.clear();

    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    int code = 0;
    const QByteArray terminal = ErrorOutput([&] { code = SetUpFolders(native, true); });
    // Restored before the first comparison: a failing QCOMPARE returns at once and would leave the
    // process in a folder that is about to be deleted.
    QDir::setCurrent(previous);

    QCOMPARE(code, 2);
    const QString text = message.contains(QLatin1String("%1")) ? message.arg(work.path()) : message;
    QCOMPARE(script.asked().size(), std::size_t(1));
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Nerrik"));
    QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Error);
    QCOMPARE(script.asked()[0].text, text);
    // On the terminal the message is one line: each line break of the dialog text becomes a single
    // space.
    QCOMPARE(QString::fromUtf8(terminal), QStringLiteral("nerrik: ") +
                                              QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) +
                                              QLatin1Char('\n'));
    QVERIFY(ProgramDir.empty());
    // The one entry is file.txt made above, so the refused start created neither folders nor
    // files.
    QCOMPARE(FilesBelow(work.path()), 1);
}

void TestEntry::dataFolderFromTheCommandLine()
{
    QTemporaryDir work;
    // The variable names a folder that does not exist. Success, with the other folder set, shows
    // that the command line takes precedence over it.
    qputenv("NERRIK_DATA", QFile::encodeName(work.filePath(QStringLiteral("missing"))));
    QCOMPARE(SetUpFolders({"--data", QFile::encodeName(work.path()).toStdString()}, true), 0);
    qunsetenv("NERRIK_DATA");
    QCOMPARE(ToQString(ProgramDir), work.path() + QLatin1Char('/'));
    // An interpreter alone sets no data folder, whatever the command line names.
    ProgramDir.clear();
    // With false as the second argument the folder is not even checked, so a nonexistent one is no
    // error. The resource folder is still set.
    QCOMPARE(SetUpFolders({"--data", "/nonexistent"}, false), 0);
    QVERIFY(ProgramDir.empty());
    QVERIFY(!ResourceDir.empty());
    ResourceDir.clear();
}

void TestEntry::eachDataFolderHasItsOwnInstance()
{
    const QString program = QStringLiteral(NERRIK_BINARY_DIR "/nerrik");
    QTemporaryDir runtime, teacherA, teacherB;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    auto start = [&](QProcess& process, const QString& folder) {
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("--data"), folder});
        QVERIFY(process.waitForStarted());
    };
    // Counts the instances by their sockets: one socket is expected for each data folder in use.
    auto sockets = [&] {
        return QDir(runtime.path()).entryList({QStringLiteral("Nerrik_filemapped_*")}, QDir::System).size();
    };

    QProcess first, second;
    start(first, teacherA.path());
    QTRY_COMPARE_WITH_TIMEOUT(sockets(), 1, 10000);
    start(second, teacherB.path());
    QTRY_COMPARE_WITH_TIMEOUT(sockets(), 2, 10000);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(second.state(), QProcess::Running);

    // The same folder by another spelling meets the running one.
    QProcess again;
    // The added "/." changes the text of the path but not the folder, so the start must end with
    // code 0 as a second one.
    start(again, teacherA.path() + QStringLiteral("/."));
    QVERIFY(again.waitForFinished(10000));
    QCOMPARE(again.exitCode(), 0);

    first.kill();
    second.kill();
    first.waitForFinished();
    second.waitForFinished();
}

QTEST_MAIN(TestEntry)

#include "qtest_fEntry.moc"
