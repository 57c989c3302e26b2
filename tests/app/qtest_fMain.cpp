#include "app/fMain.h"
#include "app/fModules.h"
#include "base/fDialogs.h"
#include "base/fHelpForm.h"
#include "base/qtText.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "tests/support/qtModal.h"

#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

QPointer<QWidget> lastCreated;

QWidget* MakeSolver(const QString& title, bool dialog)
{
    QWidget* form = dialog ? new QDialog : new QWidget;
    form->setWindowTitle(title);
    form->resize(320, 200);
    lastCreated = form;
    return form;
}

QStringList TopMenus(const TMainForm& form)
{
    QStringList titles;
    for (const QAction* action : form.menuBar()->actions())
        titles << action->text();
    return titles;
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menusInTheirOrder();
    void noModulesMenuWithoutInterpreters();
    void moduleItemOpensItsInterpreterModally_data();
    void moduleItemOpensItsInterpreterModally();
    void realInterpreterOpensFromTheMenu();
    void contentsOpensTheDescription();
    void aboutItemShowsTheAboutBox();
    void exitButtonClosesTheWindow();

private:
    QTemporaryDir m_dir;
};

void TestMain::init()
{
    QVERIFY(m_dir.isValid());
    ProgramDir = *FromQString(m_dir.path() + QLatin1Char('/'));
    RegisterSolver([] { return MakeSolver(QStringLiteral("Интерпретатор А"), false); }, "Интерпретатор А"_cp, "a");
    RegisterSolver([] { return MakeSolver(QStringLiteral("Интерпретатор Б"), true); }, "Интерпретатор Б"_cp, "b");
}

void TestMain::cleanup()
{
    ReleaseRegistries();
}

void TestMain::menusInTheirOrder()
{
    TMainForm form;
    QCOMPARE(TopMenus(form), (QStringList{QStringLiteral("&Файл"), QStringLiteral("&Сервис"), QStringLiteral("&Модули"),
                                          QStringLiteral("С&правка")}));
    QStringList modules;
    for (const QAction* action : form.MMModules->actions())
        modules << action->text();
    QCOMPARE(modules, (QStringList{QStringLiteral("&Интерпретатор А"), QStringLiteral("&Интерпретатор Б")}));

    QStringList help;
    for (const QAction* action : form.MMHelp->actions())
        help << action->text();
    QCOMPARE(help, (QStringList{QStringLiteral("&Содержание"), QString(), QStringLiteral("&О программе Nerrik...")}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Nerrik - обучающе-контролирующий комплекс по Теории Алгоритмов"));
    // Without a database its items cannot be chosen.
    QVERIFY(!form.MIReload->isEnabled());
    QVERIFY(!form.MITestsEditor->isEnabled());
    QVERIFY(form.MIExit->isEnabled());
    QVERIFY(form.NoticeLabel->text().contains(QStringLiteral("еще не готова")));
}

void TestMain::noModulesMenuWithoutInterpreters()
{
    ReleaseRegistries();
    TMainForm form;
    QVERIFY(!form.MMModules);
    QCOMPARE(TopMenus(form),
             (QStringList{QStringLiteral("&Файл"), QStringLiteral("&Сервис"), QStringLiteral("С&правка")}));
}

void TestMain::moduleItemOpensItsInterpreterModally_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("title");
    QTest::newRow("window") << 0 << QStringLiteral("Nerrik: Интерпретатор А");
    QTest::newRow("dialog") << 1 << QStringLiteral("Nerrik: Интерпретатор Б");
}

void TestMain::moduleItemOpensItsInterpreterModally()
{
    QFETCH(int, item);
    QFETCH(QString, title);

    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QString shownTitle;
    bool ownedByMain = false;
    bool minimizable = true;
    QPoint offset;
    WhenModal([&](QWidget* window) {
        shownTitle = window->windowTitle();
        ownedByMain = window->parentWidget() == &form;
        minimizable = window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
        offset = window->geometry().center() - form.geometry().center();
        window->close();
    });
    form.MMModules->actions().at(item)->trigger();

    QCOMPARE(shownTitle, title);
    QVERIFY(ownedByMain);
    QVERIFY(!minimizable);
    QVERIFY(offset.manhattanLength() <= 8); // the window frame may shift it a little
    QVERIFY(!lastCreated);                  // freed once closed
    QVERIFY(form.isVisible());
}

void TestMain::realInterpreterOpensFromTheMenu()
{
    ReleaseRegistries();
    RegisterModules();
    TMainForm form;
    form.show();
    QAction* urm = nullptr;
    for (QAction* action : form.MMModules->actions())
        if (action->text() == QStringLiteral("&Интерпретатор МНР"))
            urm = action;
    QVERIFY(urm);

    QString shownTitle;
    WhenModal([&](QWidget* window) {
        shownTitle = window->windowTitle();
        window->close();
    });
    Dialogs::Script script; // the interpreter must close without asking anything
    urm->trigger();
    QVERIFY(shownTitle.startsWith(QStringLiteral("Nerrik: Интерпретатор МНР")));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMain::contentsOpensTheDescription()
{
    TMainForm form;
    {
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok);
        form.MIContents->trigger();
        QCOMPARE(script.lastMessage(), QStringLiteral("Невозможно открыть файл справки"));
    }

    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("help")));
    QFile page(m_dir.filePath(QStringLiteral("help/Description.htm")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Description</title></head><body>Nerrik</body></html>");
    page.close();

    form.MIContents->trigger();
    THelpForm* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<THelpForm*>(widget); candidate && candidate->isVisible())
            shown = candidate;
    QVERIFY(shown);
    QCOMPARE(shown->HelpBrowser->source().fileName(), QStringLiteral("Description.htm"));
    shown->close();
}

void TestMain::aboutItemShowsTheAboutBox()
{
    TMainForm form;
    form.show();
    QString name;
    QWidget* owner = nullptr;
    WhenModal([&](QWidget* box) {
        name = box->objectName();
        owner = box->parentWidget();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    form.MIAbout->trigger();
    QCOMPARE(name, QStringLiteral("AboutForm"));
    QCOMPARE(owner, &form);
}

void TestMain::exitButtonClosesTheWindow()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.ExitButton->click();
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestMain)
#include "qtest_fMain.moc"
