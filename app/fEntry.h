#pragma once

#include <string>
#include <vector>

class QCoreApplication;

namespace nerrik {

/// Installs Qt's own Russian texts (standard buttons, file and print dialogs)
/// on the application; false when the translation cannot be found.
bool LoadQtTranslations(QCoreApplication& App);

/// Chooses the documents' folder (`ResourceDir`) and, for a normal start, the
/// database's folder (`ProgramDir`) from the arguments (without the program,
/// in the file system's encoding) and the environment. Gives 0, or the exit
/// code after a bad folder has been reported on the terminal and in a message box.
int SetUpFolders(const std::vector<std::string>& Arguments, bool NormalStart);

/// The program: registers the modules, then runs an interpreter alone (command-line key)
/// or the normal start with the single-instance rule. Gives the exit code.
int RunNerrik(int argc, char** argv);

} // namespace nerrik
