#pragma once

class QCoreApplication;

namespace nerrik {

/// Installs Qt's own Russian texts (standard buttons, file and print dialogs)
/// on the application; false when the translation cannot be found.
bool LoadQtTranslations(QCoreApplication& App);

/// The program: registers the modules, then runs an interpreter alone (command-line key)
/// or the normal start with the single-instance rule. Gives the exit code.
int RunNerrik(int argc, char** argv);

} // namespace nerrik
