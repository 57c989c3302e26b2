/*
 * Starts the program and picks its folders and its mode. RunNerrik creates the application, seeds
 * the random numbers, registers the modules and looks for a solver key; SetUpFolders then fills
 * ResourceDir and, without such a key, ProgramDir. The order matters: the instance name is made
 * from ProgramDir, so the folders must be settled before the single-instance check. Each return
 * after the registration releases the registries first.
 */
#include "app/fEntry.h"

#include "app/fInstance.h"
#include "app/fMain.h"
#include "app/fModules.h"
#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "base/fHint.h"
#include "base/fIcons.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "base/uDataFolder.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

void NerrikInitResources();

namespace nerrik {

namespace {

// The command line without the program, in the file system's encoding.
std::vector<std::string> NativeArguments()
{
    QStringList list = QCoreApplication::arguments();
    if (!list.isEmpty())
        list.removeFirst();
    std::vector<std::string> arguments;
    for (const QString& argument : list)
        arguments.push_back(QFile::encodeName(argument).toStdString());
    return arguments;
}

// The arguments in the system's code page; an argument it cannot hold still
// counts, and matches no key.
std::vector<std::string> CodePageArguments(const std::vector<std::string>& native)
{
    std::vector<std::string> arguments;
    for (const std::string& argument : native)
        arguments.push_back(
            FromQString(QFile::decodeName(QByteArray::fromStdString(argument))).value_or(std::string()));
    return arguments;
}

// An unset variable gives nullopt and one set to nothing gives an empty string, so the two stay
// apart for ChooseDataFolder.
std::optional<std::string> Environment(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name).toStdString();
}

// A folder in the system's code page, which the rest of the program works in.
std::optional<std::string> CodePageFolder(const std::string& native)
{
    return FromQString(QFile::decodeName(QByteArray::fromStdString(native)));
}

int ReportFolder(const QString& text)
{
    // The message box keeps the line breaks, while the terminal gets the text on one line.
    std::fprintf(stderr, "nerrik: %s\n",
                 QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).toUtf8().constData());
    Dialogs::Message(nullptr, QStringLiteral("Nerrik"), text, Dialogs::Icon::Error);
    return 2;
}

const char* const kUnusableFolder = "Путь к папке программы содержит символы, которые программа не может "
                                    "использовать. Перенесите программу в другую папку";

} // namespace

// Gives 1 when the resource folder's path does not fit the code page and 2, through ReportFolder,
// for trouble with the data folder. ProgramDir is set last, so after a failure it keeps its former
// value.
int SetUpFolders(const std::vector<std::string>& Arguments, bool NormalStart)
{
    const std::string exeDir =
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).absolutePath()).toStdString();
    const TDiskProbe disk;
    const auto resources = CodePageFolder(ChooseResourceFolder(exeDir, disk));
    if (!resources) {
        Dialogs::Message(nullptr, QStringLiteral("Nerrik"), QString::fromUtf8(kUnusableFolder), Dialogs::Icon::Error);
        return 1;
    }
    ResourceDir = *resources;
    // An interpreter alone has no database and needs no data folder.
    if (!NormalStart)
        return 0;

    const TStartArguments start = ParseStartArguments(Arguments);
    if (start.DataWithoutFolder)
        return ReportFolder(QStringLiteral("После ключа --data укажите папку данных"));
    TFolderInputs inputs;
    inputs.Option = start.Data;
    inputs.Variable = Environment("NERRIK_DATA");
    inputs.XdgDataHome = Environment("XDG_DATA_HOME");
    inputs.Home = Environment("HOME");
    inputs.ExeDir = exeDir;
    inputs.CurrentDir = QFile::encodeName(QDir::currentPath()).toStdString();
    TDataFolder folder = ChooseDataFolder(inputs, disk);
    if (!folder.Error.empty())
        return ReportFolder(ToQString(folder.Error));
    const auto dataDir = CodePageFolder(folder.Dir);
    if (!dataDir)
        return ReportFolder(
            QStringLiteral("Путь к папке данных содержит символы, которые программа не может использовать:\r\n") +
            QFile::decodeName(QByteArray::fromStdString(folder.Dir)));
    // Called only after the path has been converted, so that no folder is created that the program
    // could not then use.
    if (!MakeDataFolder(folder))
        return ReportFolder(ToQString(folder.Error));
    ProgramDir = *dataDir;
    return 0;
}

bool LoadQtTranslations(QCoreApplication& App)
{
    // The application owns the translator and frees it; after a failed load it is deleted at once.
    auto* translator = new QTranslator(&App);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

int RunNerrik(int argc, char** argv)
{
    QApplication app(argc, argv);
    NerrikInitResources();
    // Without the translation the standard dialogs stay in English; the program still works.
    LoadQtTranslations(app);

    QApplication::setApplicationName(QStringLiteral("Nerrik"));
    QApplication::setWindowIcon(ProgramPicture());
    InstallHints(app);
    // Now counts in days, so the product is milliseconds: 0.5 becomes 43200000. fmod brings it
    // below 2^32, because converting a double too large for unsigned is undefined.
    std::srand(static_cast<unsigned>(std::fmod(Clock::Now() * 86400000.0, 4294967296.0)));

    RegisterModules();
    const std::vector<std::string> arguments = NativeArguments();
    // The key is sought in Rest, among what ParseStartArguments leaves; a negative result means a
    // normal start.
    const std::int32_t solver = FindSolverKey(CodePageArguments(ParseStartArguments(arguments).Rest));
    if (const int failed = SetUpFolders(arguments, solver < 0)) {
        ReleaseRegistries();
        return failed;
    }
    int result = 0;
    try {
        if (solver < 0) {
            const auto instance = ActivateRunningInstance(InstanceName(ToQString(ProgramDir)));
            if (!instance) {
                ReleaseRegistries();
                return 0;
            }
            // Declared after the instance and so destroyed before it; the instance's QPointer then
            // becomes null by itself.
            TMainForm form;
            instance->SetMainWindow(&form);
            form.show();
            result = app.exec();
        } else {
            // A reference, because Form is recorded in the registry itself while the window runs.
            TSolverInfo& info = SolverInfos()[std::size_t(solver)];
            // The window may free itself when closed.
            const QPointer<QWidget> form = info.FormClass();
            info.Form = form;
            form->show();
            result = app.exec();
            info.Form = nullptr;
            // If the window freed itself on closing, the QPointer is null and the delete does
            // nothing.
            delete form.data();
        }
    } catch (const std::exception& e) {
        // A window that fails while being built: there is no event loop to report it yet.
        AppExceptionHandler.HandleException(nullptr, e);
        result = 1;
    }
    ReleaseRegistries();
    return result;
}

} // namespace nerrik
