/*
 * Leads the user through export and import, while the copying itself is left to the functions of
 * app/uTransfer.h. Both actions ask for the password, then for confirmation, and only then look
 * for the medium. Progress goes to the main window's status panel, which a scope guard sets back
 * to ready on every way out, exceptions included. Import also empties the selection lists, makes a
 * backup first and ends by reloading the database.
 */
#include "app/fTransfer.h"

#include "app/fMain.h"
#include "app/fPassword.h"
#include "app/uTransfer.h"
#include "base/fDialogs.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"

#include <QScopeGuard>

namespace nerrik {

namespace {

// Turns a missing medium into an exception, so that callers can use the path without a test. The
// path ends in a slash, and file names can be appended directly.
std::string Medium()
{
    const std::optional<std::string> medium = FindMedium();
    if (!medium)
        throw ENerrikError("Дискета повреждена или отсутствует в дисководе"_cp);
    return *medium;
}

} // namespace

void ExportDatabase(TMainForm& Form)
{
    if (!CheckAccess(&Form, *Form.DataBase()))
        return;
    const QString caption = QStringLiteral("Экспорт базы данных");
    if (Dialogs::Message(&Form, caption,
                         QStringLiteral("Вставьте в дисковод чистую дискету для записи файлов базы данных"),
                         Dialogs::Icon::Information, Dialogs::Buttons::OkCancel) != Dialogs::Button::Ok)
        return;
    // Created before Medium is called, so that its exception also leaves the ready text behind.
    const auto ready = qScopeGuard([&Form] { Form.ShowStatus(QStringLiteral("Готово")); });
    const std::string medium = Medium();
    Form.ShowStatus(QStringLiteral("Удаление файлов с дискеты..."));
    // Clears the old set before copying, which also frees its space on a small medium.
    RemoveDatabaseFiles(medium);
    Form.ShowStatus(QStringLiteral("Копирование файлов на дискету..."));
    if (ExportDatabaseFiles(Form.DataBase()->Dir(), medium))
        Dialogs::Message(&Form, caption, QStringLiteral("База данных успешно экспортирована"),
                         Dialogs::Icon::Information);
    else
        Dialogs::Message(&Form, QStringLiteral("Ошибка"), QStringLiteral("При записи файлов произошла ошибка"),
                         Dialogs::Icon::Error);
}

// Nothing changes until the password and both questions are passed; refusing any of them returns
// with the lists and the files untouched.
void ImportDatabase(TMainForm& Form)
{
    if (!CheckAccess(&Form, *Form.DataBase()))
        return;
    const QString caption = QStringLiteral("Импорт базы данных");
    if (Dialogs::Message(&Form, caption,
                         QStringLiteral("Импортирование приведет к безвозвратной потере информации действующей\r\n"
                                        "базы данных. Вы дествительно хотите выполнить операцию импорта?"),
                         Dialogs::Icon::Question, Dialogs::Buttons::YesNo) != Dialogs::Button::Yes)
        return;
    if (Dialogs::Message(&Form, caption, QStringLiteral("Вставьте в дисковод дискету с файлами базы данных"),
                         Dialogs::Icon::Information, Dialogs::Buttons::OkCancel) != Dialogs::Button::Ok)
        return;
    const std::string dir = Form.DataBase()->Dir();
    {
        // The inner block ends before the reload, so the guard's ready text can't overwrite a
        // status that ReloadDatabase shows, such as a load failure.
        const auto ready = qScopeGuard([&Form] { Form.ShowStatus(QStringLiteral("Готово")); });
        const std::string medium = Medium();
        // Comes after Medium, so that a missing medium leaves the student's selection in place.
        Form.ClearSelection();
        // Throws when a backup can't be written, which stops the import before any database file
        // is replaced.
        BackupDatabaseFiles(dir);
        Form.ShowStatus(QStringLiteral("Копирование файлов с дискеты..."));
        // A set that fails leaves the database as it was, to be loaded again all the same.
        if (ImportDatabaseFiles(medium, dir))
            Dialogs::Message(&Form, caption, QStringLiteral("База данных успешно импортирована"),
                             Dialogs::Icon::Information);
        else
            Dialogs::Message(&Form, QStringLiteral("Ошибка"), QStringLiteral("При копировании файлов произошла ошибка"),
                             Dialogs::Icon::Error);
    }
    // Needed after a failed copy as well, because the lists were emptied above.
    Form.ReloadDatabase();
}

} // namespace nerrik
