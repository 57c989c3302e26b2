#pragma once

// One normal instance of the program per user and data folder: the first
// listens on a local socket; a later normal start on the same folder connects,
// which asks the first to come to the front, and ends. Two folders do not
// block each other. Interpreter-only starts never take part.

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace nerrik {

/// The first instance's listener; it lives as long as that instance runs.
class TRunningInstance final : public QObject {
    Q_OBJECT
public:
    TRunningInstance();

    /// Takes the name; false when it is taken or cannot be used.
    bool Listen(const QString& name);

    /// The window brought to the front when a later start asks.
    void SetMainWindow(QWidget* window);

    /// False when the socket could not be set up; the instance then runs unguarded.
    bool Listening() const { return FServer.isListening(); }

private:
    void BringForward();

    QLocalServer FServer;
    QPointer<QWidget> FWindow;
};

/// The name of the instance socket of this user and data folder.
QString InstanceName(const QString& dataDir);

/// The single-instance rule: the guard of this, the first normal instance;
/// or null when another one runs under `name`, which has been asked to come
/// to the front and this start is to end without a window.
std::unique_ptr<TRunningInstance> ActivateRunningInstance(const QString& name);

} // namespace nerrik
