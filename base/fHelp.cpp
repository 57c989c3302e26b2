/*
 * Turns a help topic into the path of a page under the resource folder and shows that page in one
 * THelpForm, which later calls reuse. The page is checked before the window is touched, so a
 * missing one throws and leaves an open window as it was. The form is held through a QPointer,
 * which turns null if the form dies with its owner; the next call then builds a new one.
 */
#include "base/fHelp.h"

#include "base/fHelpForm.h"
#include "base/qtText.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

namespace nerrik {

namespace {

QPointer<THelpForm>& Instance()
{
    static QPointer<THelpForm> form;
    return form;
}

} // namespace

void ShowHelp(const std::string& Topic)
{
    const QString page = Topic.empty() ? QStringLiteral("index") : ToQString(Topic);
    const QString path = ToQString(ResourceFolder()) + QStringLiteral("help/") + page + QStringLiteral(".htm");
    if (!QFileInfo(path).isFile())
        throw ENerrikError("Невозможно открыть файл справки"_cp);

    // Opened from a modal window, help belongs to it: a window of its own would be blocked.
    QWidget* owner = QApplication::activeModalWidget();
    QPointer<THelpForm>& form = Instance();
    if (!form) {
        form = new THelpForm(owner);
        static const bool cleanup = [] {
            // Registered once however often the form is rebuilt: the routine looks up the current
            // form at exit, and deleting null does nothing.
            qAddPostRoutine([] { delete Instance().data(); });
            return true;
        }();
        Q_UNUSED(cleanup);
    } else if (form->parentWidget() != owner) {
        // Passing the present flags keeps the form a top-level window; setParent without flags
        // would embed it in the owner. Reparenting also hides it, so the show calls below are
        // needed here too.
        form->setParent(owner, form->windowFlags());
    }
    form->OpenPage(path);
    if (form->isMinimized())
        form->showNormal();
    else
        form->show();
    form->raise();
    form->activateWindow();
}

} // namespace nerrik
