#pragma once

// The two menu actions that move the database between the program's folder
// and the removable medium: they ask, show the progress in the main window's
// status bar and report the outcome; the files are app/uTransfer's business.

namespace nerrik {

class TMainForm;

/// "&Экспорт БД на дискету": the three files copied to the medium.
void ExportDatabase(TMainForm& Form);
/// "&Импорт БД с дискеты": the database replaced by the medium's, then reloaded.
void ImportDatabase(TMainForm& Form);

} // namespace nerrik
