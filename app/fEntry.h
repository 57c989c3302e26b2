#pragma once

namespace nerrik {

/// The program: registers the modules, then runs an interpreter alone (command-line key)
/// or the normal start with the single-instance rule. Gives the exit code.
int RunNerrik(int argc, char** argv);

} // namespace nerrik
