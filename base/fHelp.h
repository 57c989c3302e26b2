#pragma once

#include <string>

namespace nerrik {

/// Opens the program's help window at a topic ("Module_MNR"), or at its start
/// page when the topic is empty. Throws ENerrikError "Невозможно открыть файл
/// справки" when the page is missing.
void ShowHelp(const std::string& Topic);

} // namespace nerrik
