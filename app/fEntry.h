#pragma once

#include <QApplication>

#include <exception>

namespace nerrik {

/// The program: registers the modules, then runs an interpreter alone (command-line key)
/// or the normal start with the single-instance rule. Gives the exit code.
int RunNerrik(int argc, char** argv);

/// Shows an exception that reached the event loop (or that a window reports
/// itself) in an error box captioned "Nerrik"; the program goes on.
class TAppExceptionHandler final {
public:
    void HandleException(QObject* Sender, const std::exception& E);
};

extern TAppExceptionHandler AppExceptionHandler;

/// The application object: every exception escaping an event handler goes to
/// AppExceptionHandler instead of ending the program.
class TNerrikApplication final : public QApplication {
public:
    TNerrikApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace nerrik
