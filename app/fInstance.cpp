#include "app/fInstance.h"

#include "base/fGuard.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#include <unistd.h>

namespace nerrik {

namespace {

constexpr int kConnectTimeout = 1000;

// True when an instance answers under `name`; the connection itself is the
// request to come forward.
bool AskRunningInstance(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectTimeout))
        return false;
    socket.disconnectFromServer();
    return true;
}

} // namespace

TRunningInstance::TRunningInstance()
{
    Connect(&FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer.nextPendingConnection()) {
            Connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
        }
        BringForward();
    });
}

bool TRunningInstance::Listen(const QString& name)
{
    return FServer.listen(name);
}

void TRunningInstance::SetMainWindow(QWidget* window)
{
    FWindow = window;
}

void TRunningInstance::BringForward()
{
    if (!FWindow)
        return;
    if (FWindow->isVisible() && FWindow->isMinimized())
        FWindow->showNormal();
    // While a modal window is open (the testing window hides the main one), that one comes forward.
    QWidget* target = QApplication::activeModalWidget();
    if (!target)
        target = FWindow;
    if (target->isMinimized())
        target->showNormal();
    target->raise();
    target->activateWindow();
}

QString InstanceName(const QString& dataDir)
{
    // The folder as the file system resolves it, so that two spellings of one folder meet.
    const QString canonical = QDir(dataDir).canonicalPath();
    const QByteArray folder = (canonical.isEmpty() ? QDir::cleanPath(dataDir) : canonical).toUtf8();
    const QString name =
        QStringLiteral("Nerrik_filemapped_") +
        QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
    // The user's own runtime folder keeps the socket private; the user id keeps the fallback apart.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name);
    return name + QStringLiteral("_%1").arg(getuid());
}

std::unique_ptr<TRunningInstance> ActivateRunningInstance(const QString& name)
{
    // Whoever binds the name first is the first instance.
    auto instance = std::make_unique<TRunningInstance>();
    if (instance->Listen(name))
        return instance;
    if (AskRunningInstance(name))
        return nullptr;
    // Nobody answers: the socket was left behind by an instance that did not end cleanly.
    QLocalServer::removeServer(name);
    instance->Listen(name);
    return instance;
}

} // namespace nerrik
