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
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

void NerrikInitResources();

namespace nerrik {

namespace {

// The command line without the program, in the system's code page; an
// argument it cannot hold still counts, and matches no key.
std::vector<std::string> Arguments()
{
    QStringList list = QCoreApplication::arguments();
    if (!list.isEmpty())
        list.removeFirst();
    std::vector<std::string> arguments;
    for (const QString& argument : list)
        arguments.push_back(FromQString(argument).value_or(std::string()));
    return arguments;
}

} // namespace

bool LoadQtTranslations(QCoreApplication& App)
{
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

    const auto programDir = FromQString(QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/'));
    if (!programDir) {
        Dialogs::Message(nullptr, QStringLiteral("Nerrik"),
                         QStringLiteral("Путь к папке программы содержит символы, которые программа не может "
                                        "использовать. Перенесите программу в другую папку"),
                         Dialogs::Icon::Error);
        return 1;
    }
    ProgramDir = *programDir;
    QApplication::setApplicationName(QStringLiteral("Nerrik"));
    QApplication::setWindowIcon(ProgramPicture());
    InstallHints(app);
    std::srand(static_cast<unsigned>(std::fmod(Clock::Now() * 86400000.0, 4294967296.0)));

    RegisterModules();
    const std::int32_t solver = FindSolverKey(Arguments());
    int result = 0;
    try {
        if (solver < 0) {
            const auto instance = ActivateRunningInstance(InstanceName());
            if (!instance) {
                ReleaseRegistries();
                return 0;
            }
            TMainForm form;
            instance->SetMainWindow(&form);
            form.show();
            result = app.exec();
        } else {
            TSolverInfo& info = SolverInfos()[std::size_t(solver)];
            // The window may free itself when closed.
            const QPointer<QWidget> form = info.FormClass();
            info.Form = form;
            form->show();
            result = app.exec();
            info.Form = nullptr;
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
