#include "app/fMain.h"
#include "app/fModules.h"
#include "base/fAbout.h"
#include "base/fDialogs.h"
#include "base/fHelpForm.h"
#include "base/fSolverCommon.h"
#include "base/qtText.h"
#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "testing/uJournal.h"
#include "tests/app/appTestSupport.h"
#include "tests/support/qtModal.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include <memory>
#include <set>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

const double kToday = 45700; // 2025-02-12
// Times are days with a fraction, so half a day past midnight is noon. The tests freeze the clock
// here, which leaves room for attempts both earlier and later on the same day.
const double kNoon = kToday + 0.5;

// This pointer becomes null when the form is destroyed, which is how a test can tell that a closed
// interpreter was freed.
QPointer<QWidget> lastCreated;

// The form has no parent and is not shown here; that is left to the window which opens it.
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

// The order is tests, attempts, unfinished attempts and average grade. The expected lists in the
// tests rely on it.
QStringList Figures(const TMainForm& form)
{
    return {form.TestsChosenLabel->text(), form.AttemptsLabel->text(), form.UnfinishedLabel->text(),
            form.AverageLabel->text()};
}

// Records what a widget shows each time it is painted.
class TPaintLog final : public QObject {
public:
    // The text is taken from a function at each paint, not once here, so every entry is what the
    // widget held at that moment.
    explicit TPaintLog(QWidget* widget, std::function<QString()> text) : FText(std::move(text))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Painted << FText();
        // False lets the event go on to the widget, so the logging does not stop it from painting.
        return false;
    }
    QStringList Painted;

private:
    std::function<QString()> FText;
};

// Takes the URLs the desktop is asked to open.
class TUrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    // A slot and not a plain method, because the desktop services call the handler by its name.
    void open(const QUrl& url) { Urls << url; }
};

// The database most tests start from: the default faculty comes second and in
// lower case; its group ФМ-1 holds three students and ФМ-2 none. Test А has
// three variants, Б one, and В is not complete.
struct TIds {
    TUID TestA = 0, TestB = 0, TestC = 0;
    TUID Andreev = 0, Borisov = 0, Vasiliev = 0;
};

// Lists in the window begin with a prompt, so positions there are one higher than the indexes
// here: the second faculty is index 1 and item 2. The returned ids stay valid after saving and
// loading, which lets tests compare them with what the files hold.
TIds FillStandard(TDataBase& db)
{
    const TUID history = db.AddFaculty("Исторический"_cp);
    db.AddItem("Зайцев Захар"_cp, db.AddItem("И-1"_cp, history));
    const TUID physics = db.AddFaculty("физико-математический"_cp);
    const TUID fm1 = db.AddItem("ФМ-1"_cp, physics);
    db.AddItem("ФМ-2"_cp, physics);
    TIds ids;
    ids.Andreev = db.AddItem("Андреев Андрей"_cp, fm1);
    ids.Borisov = db.AddItem("Борисов Борис"_cp, fm1);
    ids.Vasiliev = db.AddItem("Васильев Василий"_cp, fm1);
    ids.TestA = AddTest(db, "Тест А"_cp, 3, 2);
    ids.TestB = AddTest(db, "Тест Б"_cp, 1, 2);
    ids.TestC = AddTest(db, "Тест В"_cp, 2, 2);
    // Deletes the second task of the second variant and leaves a hole, which is what makes this
    // test incomplete.
    db.DeleteExercise(1, 1, ids.TestC);
    return ids;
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
    void lecturesOpenInTheDesktopBrowser();
    void aboutBoxShowsTheDatabaseFigures();
    void exitButtonClosesTheWindow();
    void clockPanelShowsTheClock();

    void loadStartsOncePaintedAndReportsItsSteps();
    void freshInstallationGetsAnEmptyDatabase();
    void damagedDatabaseIsLeftAlone();
    void failedCreationIsReported();
    void reloadClearsTheChoiceAndLoadsAgain();

    void cascadeFromFacultyToStudent();
    void testChoiceShowsDescriptionAndVariants();
    void statisticsOfTheChosenStudent();
    void attemptCutShortIsLoggedAtTheLoad();

    void startHandsTheAttemptOverAndRefreshes();
    void fourthAttemptTodayIsRefused();
    void clockSetBackIsRefused();
    void forbiddenVariantNeverDrawnAtRandom();
    void everyVariantForbiddenRefusesRandom();
    void combinedTasksFixTheVariantList();
    void settingsAdjustTheVariantList();
    void teacherItemsAskForThePassword();

private:
    // Writes the standard database itself, replacing what a test wrote before. Tests that need
    // other contents write them first and open their own window.
    std::unique_ptr<TMainForm> LoadedForm();
    /// A window on the files as written, loaded, whose starts are only recorded; null when it did not load.
    std::unique_ptr<TMainForm> RecordingForm(std::vector<TAttemptStart>& attempts);
    // Both positions count the prompt as 0, so group 1 and student 1 are the first real ones.
    bool ChooseStudent(TMainForm& form, int group, int student);

    std::unique_ptr<TProgramFolder> m_folder;
    // Filled inside the function passed to Write(), so the ids are meaningful only after a test
    // has written its database.
    TIds m_ids;
};

// The folder comes first, since making it also sets the program folder that the windows use. One
// interpreter is a plain window and the other a dialog, so both kinds go through the menu.
void TestMain::init()
{
    m_folder = std::make_unique<TProgramFolder>();
    RegisterSolver([] { return MakeSolver(QStringLiteral("Интерпретатор А"), false); }, "Интерпретатор А"_cp, "a");
    RegisterSolver([] { return MakeSolver(QStringLiteral("Интерпретатор Б"), true); }, "Интерпретатор Б"_cp, "b");
    Clock::Freeze(kNoon, 1000);
}

void TestMain::cleanup()
{
    Clock::Release();
    // The registries are global; without this the interpreters would be registered once more by
    // the next test.
    ReleaseRegistries();
    m_folder.reset();
}

// A window on the standard database, shown and loaded as at a start.
std::unique_ptr<TMainForm> TestMain::LoadedForm()
{
    m_folder->Write([this](TDataBase& db) { m_ids = FillStandard(db); });
    auto form = std::make_unique<TMainForm>();
    form->show();
    // The wait runs the event loop, where loading takes place. A timeout only gives a warning, so
    // the test goes on and fails at its own first check.
    if (!QTest::qWaitFor([&] { return form->PanelText(1) == QStringLiteral(" Готово"); }))
        qWarning("the database did not load");
    return form;
}

std::unique_ptr<TMainForm> TestMain::RecordingForm(std::vector<TAttemptStart>& attempts)
{
    auto form = std::make_unique<TMainForm>();
    // The callback keeps a reference to the caller's list, which therefore has to outlive the
    // window. Nothing is logged in the database, so these starts do not count as attempts.
    form->RunAttempt = [&attempts](const TAttemptStart& attempt) { attempts.push_back(attempt); };
    form->show();
    if (!QTest::qWaitFor([&] { return form->PanelText(1) == QStringLiteral(" Готово"); }))
        return nullptr;
    return form;
}

bool TestMain::ChooseStudent(TMainForm& form, int group, int student)
{
    // The group goes first, because choosing it fills the list of students; if that fails, the
    // student is not tried.
    return Choose(form.GroupComboBox, group) && Choose(form.StudentComboBox, student);
}

void TestMain::menusInTheirOrder()
{
    TMainForm form;
    QCOMPARE(TopMenus(form), (QStringList{QStringLiteral("&Файл"), QStringLiteral("&Сервис"), QStringLiteral("&Модули"),
                                          QStringLiteral("С&правка")}));
    QStringList file;
    for (const QAction* action : form.MMFile->actions())
        file << action->text();
    // Empty strings are the separators, so the grouping of the items is checked together with
    // their order.
    QCOMPARE(file, (QStringList{QStringLiteral("&Перезагрузка базы данных"), QString(),
                                QStringLiteral("&Импорт БД с дискеты"), QStringLiteral("&Экспорт БД на дискету"),
                                QString(), QStringLiteral("&Лекции"), QString(), QStringLiteral("&Выход")}));
    QStringList service;
    for (const QAction* action : form.MMService->actions())
        service << action->text();
    QCOMPARE(service,
             (QStringList{QStringLiteral("&Результаты тестирования..."), QStringLiteral("&Формирование отчета..."),
                          QString(), QStringLiteral("Редактор &студентов..."), QStringLiteral("Ре&дактор &тестов..."),
                          QString(), QStringLiteral("&Пароль доступа..."), QStringLiteral("П&араметры...")}));
    QStringList modules;
    for (const QAction* action : form.MMModules->actions())
        modules << action->text();
    QCOMPARE(modules, (QStringList{QStringLiteral("&Интерпретатор А"), QStringLiteral("&Интерпретатор Б")}));
    QStringList help;
    for (const QAction* action : form.MMHelp->actions())
        help << action->text();
    QCOMPARE(help, (QStringList{QStringLiteral("&Содержание"), QString(), QStringLiteral("&О программе Nerrik...")}));
    QCOMPARE(form.windowTitle(), QStringLiteral("Nerrik - обучающе-контролирующий комплекс по Теории Алгоритмов"));

    // Before the load nothing that needs the database can be chosen.
    QCOMPARE(form.PanelText(1), QStringLiteral(" Загрузка..."));
    // This window was never shown, so its loading has not begun and the state of the constructor
    // can be checked.
    for (const QComboBox* list :
         {form.FacultyComboBox, form.GroupComboBox, form.StudentComboBox, form.TestComboBox, form.VariantComboBox})
        QVERIFY(!list->isEnabled());
    QVERIFY(!form.StartButton->isEnabled());
    QVERIFY(!form.MIReload->isEnabled());
    QVERIFY(!form.MISettings->isEnabled());

    // Once loaded, every item can be chosen.
    const auto loaded = LoadedForm();
    for (const QAction* item :
         {loaded->MIReload, loaded->MIImport, loaded->MIExport, loaded->MILectures, loaded->MIExit, loaded->MIResults,
          loaded->MIReport, loaded->MIPassword, loaded->MISettings, loaded->MIContents, loaded->MIAbout,
          loaded->MIStudentsEditor, loaded->MITestsEditor})
        QVERIFY2(item->isEnabled(), qPrintable(item->text()));
}

void TestMain::noModulesMenuWithoutInterpreters()
{
    // The interpreters registered by init() are dropped before the window is made, as the menu is
    // built in its constructor.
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

    const auto form = LoadedForm();
    QString shownTitle;
    bool ownedByMain = false;
    bool minimizable = true;
    QPoint offset;
    // The handler has to be set before the item is triggered, because the trigger returns only
    // after the modal window has closed. What it sees is copied into local variables, as the
    // window no longer exists when they are compared.
    WhenModal([&](QWidget* window) {
        shownTitle = window->windowTitle();
        ownedByMain = window->parentWidget() == form.get();
        minimizable = window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
        offset = window->geometry().center() - form->geometry().center();
        window->close();
    });
    form->MMModules->actions().at(item)->trigger();

    QCOMPARE(shownTitle, title);
    QVERIFY(ownedByMain);
    QVERIFY(!minimizable);
    QVERIFY(offset.manhattanLength() <= 8); // the window frame may shift it a little
    QVERIFY(!lastCreated);                  // freed once closed
    QVERIFY(form->isVisible());
}

void TestMain::realInterpreterOpensFromTheMenu()
{
    ReleaseRegistries();
    RegisterModules();
    const auto form = LoadedForm();
    QAction* urm = nullptr;
    for (QAction* action : form->MMModules->actions())
        if (action->text() == QStringLiteral("&Интерпретатор МНР"))
            urm = action;
    QVERIFY(urm);

    QString shownTitle;
    // The title is compared by its beginning only, so the interpreter may add something of its own
    // after it.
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
        // The script covers only the first try, while the help page does not exist. The second try
        // runs after it has ended and expects no message.
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok);
        form.MIContents->trigger();
        QCOMPARE(script.lastMessage(), QStringLiteral("Невозможно открыть файл справки"));
    }

    QVERIFY(QDir(m_folder->Path()).mkpath(QStringLiteral("help")));
    QFile page(m_folder->Path(QStringLiteral("help/Description.htm")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Description</title></head><body>Nerrik</body></html>");
    page.close();

    form.MIContents->trigger();
    THelpForm* shown = nullptr;
    // The help window is not modal and is not handed out, so it is searched for among the visible
    // top-level windows.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<THelpForm*>(widget); candidate && candidate->isVisible())
            shown = candidate;
    QVERIFY(shown);
    QCOMPARE(shown->HelpBrowser->source().fileName(), QStringLiteral("Description.htm"));
    shown->close();
}

void TestMain::lecturesOpenInTheDesktopBrowser()
{
    TMainForm form;
    TUrlCatcher catcher;
    // The handler takes file addresses in place of the real desktop, so no browser opens. It is
    // removed before the comparison, since a failure there would return and leave Qt with a
    // destroyed receiver.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    form.MILectures->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(m_folder->Path() + QStringLiteral("/Lectures/index.htm"))});
}

void TestMain::aboutBoxShowsTheDatabaseFigures()
{
    const auto form = LoadedForm();
    const TDataBase& db = *form->DataBase();
    QString tests, students, size, ratio, folder;
    QWidget* owner = nullptr;
    WhenModal([&](QWidget* box) {
        owner = box->parentWidget();
        // The labels are read while the box is open; Escape then closes it and lets the trigger
        // below return.
        auto* about = qobject_cast<TAboutForm*>(box);
        folder = about->DataFolderLabel->toolTip();
        tests = about->TestCountLabel->text();
        students = about->StudentCountLabel->text();
        size = about->DataSizeLabel->text();
        ratio = about->RatioLabel->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    form->MIAbout->trigger();
    QCOMPARE(owner, form.get());
    QCOMPARE(tests, QStringLiteral("3"));
    // Three students of the one group and one of the other faculty.
    QCOMPARE(students, QStringLiteral("4"));
    const qint64 onDisk = m_folder->Bytes(QStringLiteral("Settings.dat")).size() +
                          m_folder->Bytes(QStringLiteral("Students.dat")).size() +
                          m_folder->Bytes(QStringLiteral("Tests.dat")).size();
    QCOMPARE(qint64(db.DataSize()), onDisk);
    // The size is shown in units of 1024 bytes with one decimal, in the format of the user's
    // locale, so the expected text is built with the same locale.
    QCOMPARE(size, QLocale().toString(onDisk / 1024.0, 'f', 1));
    const double text = double(db.Settings.StudentsSize) + db.Settings.TestsSize;
    // The ratio sets the three files on disk against the sum of the two sizes kept in the
    // settings: 50 bytes on disk for 200 there would show 25.0%.
    QCOMPARE(ratio, QStringLiteral("(%1%)").arg(QLocale().toString(onDisk * 100.0 / text, 'f', 1)));
    QCOMPARE(folder, ToQString(db.Dir()));
}

void TestMain::exitButtonClosesTheWindow()
{
    const auto form = LoadedForm();
    form->ExitButton->click();
    QVERIFY(!form->isVisible());
}

void TestMain::clockPanelShowsTheClock()
{
    TMainForm form;
    QCOMPARE(form.PanelText(0), ClockText(ClockMoment()));
    // The clock is frozen, so it moves only when told to, here by an hour in milliseconds. The
    // timer's handler is called directly instead of waiting for it.
    Clock::Advance(3600 * 1000);
    form.TimerTimer();
    QCOMPARE(form.PanelText(0), ClockText(ClockMoment()));
    QCOMPARE(form.Timer->interval(), 55);
    QVERIFY(form.Timer->isActive());
}

void TestMain::loadStartsOncePaintedAndReportsItsSteps()
{
    m_folder->Write([this](TDataBase& db) { m_ids = FillStandard(db); });
    TMainForm form;
    QStringList order;
    // Both logs write to the same list, which gives the order of paints across the two widgets.
    // The text returned here is not used.
    TPaintLog client(form.centralWidget(), [&] {
        order << QStringLiteral("client");
        return QString();
    });
    auto* panel = form.findChild<QLabel*>(QStringLiteral("StatusPanel1"));
    TPaintLog status(panel, [&] {
        order << panel->text();
        return panel->text();
    });
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));

    const QStringList steps{QStringLiteral(" Загрузка настроек..."),
                            QStringLiteral(" Загрузка данных файла Students.dat..."),
                            QStringLiteral(" Загрузка данных файла Tests.dat..."),
                            QStringLiteral(" База данных успешно загружена"), QStringLiteral(" Готово")};
    // Each step is searched for after the place of the one before, so the steps must come in this
    // order, though other paints may lie between them. One that was never painted gives -1, which
    // is not above the last place, and the check fails with its name.
    qsizetype at = -1;
    for (const QString& step : steps) {
        const qsizetype next = status.Painted.indexOf(step, at + 1);
        QVERIFY2(next > at, qPrintable(step));
        at = next;
    }
    QVERIFY(order.indexOf(QStringLiteral("client")) >= 0);
    // The window's contents must have been painted before the first loading step appears, so the
    // user does not wait in front of a blank window.
    QVERIFY(order.indexOf(QStringLiteral("client")) < order.indexOf(steps.front()));
    // The first text painted is the waiting one, which shows that loading did not start before the
    // panel was visible.
    QCOMPARE(status.Painted.front(), QStringLiteral(" Загрузка..."));
}

void TestMain::freshInstallationGetsAnEmptyDatabase()
{
    // The script holds one answer for the whole test. The count of one at the end proves that the
    // second start asked nothing.
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    {
        TMainForm form;
        form.show();
        QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Ошибка загрузки базы данных. Создана пустая база данных"));
        QCOMPARE(script.lastMessage(), QStringLiteral("Ошибка доступа к файлу Settings.dat"));
        QCOMPARE(script.asked().front().caption, QStringLiteral("Nerrik"));
        QVERIFY(!form.FacultyComboBox->isEnabled());
        QVERIFY(!form.TestComboBox->isEnabled());
    }
    QCOMPARE(m_folder->Bytes(QStringLiteral("Settings.dat")).size(), 43);
    // Read through the storage code and not the window, so the files themselves are shown to be a
    // valid database without faculties or tests.
    const auto db = m_folder->Read();
    QVERIFY(db->Faculties().empty());
    QVERIFY(db->Tests().empty());

    // The next start loads it without a word.
    TMainForm again;
    again.show();
    QTRY_COMPARE(again.PanelText(1), QStringLiteral(" Готово"));
    QCOMPARE(script.asked().size(), std::size_t(1));
    QVERIFY(!again.FacultyComboBox->isEnabled());
    // The single item is the prompt; with nothing to choose from, the list stays disabled even
    // though the load succeeded.
    QCOMPARE(again.FacultyComboBox->count(), 1);
}

void TestMain::damagedDatabaseIsLeftAlone()
{
    m_folder->Write([this](TDataBase& db) { m_ids = FillStandard(db); });
    QFile students(m_folder->Path(QStringLiteral("Students.dat")));
    QVERIFY(students.open(QIODevice::ReadWrite));
    // Cutting the file in half leaves it present but unreadable to the end, which must be told
    // apart from a database that does not exist yet.
    students.resize(students.size() / 2);
    students.close();
    // Both copies are taken after the damage, so the comparisons at the end show that the failed
    // load wrote nothing. An empty database saved here would destroy the data that could still be
    // recovered.
    const QByteArray settings = m_folder->Bytes(QStringLiteral("Settings.dat"));
    const QByteArray damaged = m_folder->Bytes(QStringLiteral("Students.dat"));

    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Ошибка загрузки базы данных. Продолжение работы невозможно"));
    QCOMPARE(script.asked().size(), std::size_t(1));
    QVERIFY(!form.FacultyComboBox->isEnabled());
    QCOMPARE(m_folder->Bytes(QStringLiteral("Settings.dat")), settings);
    QCOMPARE(m_folder->Bytes(QStringLiteral("Students.dat")), damaged);
}

void TestMain::failedCreationIsReported()
{
    // The program's folder cannot hold files: the empty database cannot be written.
    QFile blocker(m_folder->Path(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path leads below an ordinary file, so opening or creating anything there fails. The load
    // then fails as on a first start, and so does the attempt to create the database.
    ProgramDir = *FromQString(m_folder->Path(QStringLiteral("file/")));

    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1),
                 QStringLiteral(" Ошибка создания новой базы данных. Корректное продолжение работы невозможно!"));
    QCOMPARE(script.lastMessage(), QStringLiteral("Ошибка доступа к файлу Settings.dat"));
}

void TestMain::reloadClearsTheChoiceAndLoadsAgain()
{
    const auto form = LoadedForm();
    QVERIFY(ChooseStudent(*form, 1, 2));
    QVERIFY(Choose(form->TestComboBox, 1));
    QVERIFY(form->StartButton->isEnabled());

    // A change on disk shows after the reload, and the choice starts over.
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        db.AddTest("Тест Г"_cp);
    });
    // The reload finishes before the trigger returns, so plain comparisons are enough and nothing
    // is waited for.
    form->MIReload->trigger();
    QCOMPARE(form->PanelText(1), QStringLiteral(" Готово"));
    // Four tests and the prompt. The faculty is at 2 again because loading picks the default one,
    // while group, student and test are back at their prompts.
    QCOMPARE(form->TestComboBox->count(), 5);
    QCOMPARE(form->TestComboBox->currentIndex(), 0);
    QCOMPARE(form->FacultyComboBox->currentIndex(), 2);
    QCOMPARE(form->GroupComboBox->currentIndex(), 0);
    QVERIFY(!form->StudentComboBox->isEnabled());
    QCOMPARE(form->DescriptionLabel->text(), QStringLiteral("Выберите тест..."));
    QVERIFY(!form->StartButton->isEnabled());
}

void TestMain::cascadeFromFacultyToStudent()
{
    const auto form = LoadedForm();
    // The default faculty, in whatever letter case, is chosen by the load.
    QCOMPARE(Items(form->FacultyComboBox),
             (QStringList{QStringLiteral("Выберите свой факультет"), QStringLiteral("Исторический"),
                          QStringLiteral("физико-математический")}));
    QCOMPARE(form->FacultyComboBox->currentIndex(), 2);
    QCOMPARE(Items(form->GroupComboBox),
             (QStringList{QStringLiteral("Ваша группа"), QStringLiteral("ФМ-1"), QStringLiteral("ФМ-2")}));
    QVERIFY(form->GroupComboBox->isEnabled());
    QVERIFY(!form->StudentComboBox->isEnabled());
    QCOMPARE(form->StudentComboBox->currentText(), QStringLiteral("Выберите себя из списка"));
    QCOMPARE(Items(form->TestComboBox), (QStringList{QStringLiteral("Выберите нужный тест"), QStringLiteral("Тест А"),
                                                     QStringLiteral("Тест Б"), QStringLiteral("Тест В")}));
    QVERIFY(form->TestComboBox->isEnabled());
    QCOMPARE(form->FacultyComboBox->maxVisibleItems(), 10);
    QCOMPARE(form->StudentComboBox->maxVisibleItems(), 12);

    // A group without students leaves the name list closed.
    QVERIFY(Choose(form->GroupComboBox, 2));
    QVERIFY(!form->StudentComboBox->isEnabled());
    // Going from the empty group to the filled one also shows that the student list opens again
    // after having been closed.
    QVERIFY(Choose(form->GroupComboBox, 1));
    QCOMPARE(Items(form->StudentComboBox),
             (QStringList{QStringLiteral("Выберите себя из списка"), QStringLiteral("Андреев Андрей"),
                          QStringLiteral("Борисов Борис"), QStringLiteral("Васильев Василий")}));
    QVERIFY(Choose(form->StudentComboBox, 2));
    QVERIFY(Choose(form->TestComboBox, 1));
    QVERIFY(form->StartButton->isEnabled());
    // A chosen student without attempts shows 0 tests, while no student at all shows a dash, as
    // checked a few lines further down.
    QCOMPARE(form->TestsChosenLabel->text(), QStringLiteral("0"));

    // Going back to the placeholder student, then to another faculty, undoes the choice below.
    QVERIFY(Choose(form->StudentComboBox, 0));
    QVERIFY(!form->StartButton->isEnabled());
    QCOMPARE(form->TestsChosenLabel->text(), QStringLiteral("-"));
    QVERIFY(Choose(form->StudentComboBox, 1));
    // The test chosen earlier is still in force, so choosing a student again is enough to enable
    // the start.
    QVERIFY(form->StartButton->isEnabled());
    QVERIFY(Choose(form->FacultyComboBox, 1));
    QVERIFY(!form->StartButton->isEnabled());
    QCOMPARE(Items(form->GroupComboBox), (QStringList{QStringLiteral("Ваша группа"), QStringLiteral("И-1")}));
    // Only the prompt is left: the students of the former group must not remain on offer under
    // another faculty.
    QCOMPARE(form->StudentComboBox->count(), 1);
    QVERIFY(!form->StudentComboBox->isEnabled());
    QVERIFY(Choose(form->FacultyComboBox, 0));
    QVERIFY(!form->GroupComboBox->isEnabled());
    QCOMPARE(form->GroupComboBox->count(), 1);
}

void TestMain::testChoiceShowsDescriptionAndVariants()
{
    const auto form = LoadedForm();
    QVERIFY(ChooseStudent(*form, 1, 1));
    QCOMPARE(form->DescriptionLabel->text(), QStringLiteral("Выберите тест..."));

    QVERIFY(Choose(form->TestComboBox, 1));
    QCOMPARE(form->DescriptionLabel->text(), QStringLiteral("Описание: Тест А"));
    QCOMPARE(Items(form->VariantComboBox), (QStringList{QStringLiteral("Случайно"), QStringLiteral("Вариант 1"),
                                                        QStringLiteral("Вариант 2"), QStringLiteral("Вариант 3")}));
    QCOMPARE(form->VariantComboBox->currentIndex(), 0);
    QVERIFY(form->VariantComboBox->isEnabled());
    // The steps pass through every variant on the way, each one a choice of its own, and the start
    // has to be enabled at the end.
    QVERIFY(Choose(form->VariantComboBox, 3));
    QVERIFY(form->StartButton->isEnabled());

    // One variant: it is chosen, and there is nothing else to choose.
    QVERIFY(Choose(form->TestComboBox, 2));
    QCOMPARE(Items(form->VariantComboBox), (QStringList{QStringLiteral("Случайно"), QStringLiteral("Вариант 1")}));
    QCOMPARE(form->VariantComboBox->currentIndex(), 1);
    // The list is closed because there is no real choice, but it stands on the variant and not on
    // the random item.
    QVERIFY(!form->VariantComboBox->isEnabled());
    QVERIFY(form->StartButton->isEnabled());

    // An incomplete test can be read about but not started.
    QVERIFY(Choose(form->TestComboBox, 3));
    QCOMPARE(form->DescriptionLabel->text(), QStringLiteral("Описание: Тест В"));
    // A student is chosen and the description is shown, so the missing task in the second variant
    // is what keeps the button off.
    QVERIFY(!form->StartButton->isEnabled());

    QVERIFY(Choose(form->TestComboBox, 0));
    QCOMPARE(form->DescriptionLabel->text(), QStringLiteral("Выберите тест..."));
    QCOMPARE(Items(form->VariantComboBox), QStringList{QStringLiteral("Случайно")});
    QVERIFY(!form->VariantComboBox->isEnabled());
}

void TestMain::statisticsOfTheChosenStudent()
{
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        // Three attempts at two tests, the one with grade 0 counting as unfinished. The average
        // leaves it out: (4.5 + 3.5) / 2 = 4.00, where counting it would give 2.67.
        db.AddTestLog(1, 100, {}, 4.5, kToday - 3, m_ids.TestA, m_ids.Borisov);
        db.AddTestLog(1, 100, {}, 0, kToday - 2, m_ids.TestA, m_ids.Borisov);
        db.AddTestLog(1, 100, {{1, 2}}, 3.5, kToday - 1, m_ids.TestB, m_ids.Borisov);
    });
    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    QCOMPARE(Figures(form), (QStringList(4, QStringLiteral("-"))));
    QVERIFY(ChooseStudent(form, 1, 2));
    QCOMPARE(Figures(form), (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"),
                                         QLocale().toString(4.0, 'f', 2)}));
    // Without attempts only the number of tests is shown.
    QVERIFY(Choose(form.StudentComboBox, 1));
    QCOMPARE(Figures(form),
             (QStringList{QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}));
    // The link to the details opens for any chosen student.
    QVERIFY(form.DetailsLabel->isEnabled());
}

void TestMain::attemptCutShortIsLoggedAtTheLoad()
{
    m_folder->Write([this](TDataBase& db) { m_ids = FillStandard(db); });
    // The journal names the student, the test, variant 2 and a time six hours before today's
    // midnight, as if the program had stopped in the middle of an attempt.
    QVERIFY(WriteJournal(ProgramDir, {m_ids.Borisov, m_ids.TestA, 2, kToday - 0.25}));
    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    QVERIFY(!JournalExists(ProgramDir));
    QVERIFY(ChooseStudent(form, 1, 2));
    // The only attempt is unfinished, so the average is shown as 0.00 and not as a dash.
    QCOMPARE(Figures(form), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                                         QLocale().toString(0.0, 'f', 2)}));
    // The files are read afresh. The journal is gone by now, so the attempt must have been saved,
    // or the next start would know nothing of it.
    const auto saved = m_folder->Read();
    const TDBStudent& student = saved->Faculties()[1].Groups[0].Students[1];
    QCOMPARE(student.TestLog.size(), std::size_t(1));
    QCOMPARE(student.TestLog[0].TestUID, m_ids.TestA);
    QCOMPARE(student.TestLog[0].Variant, 2);
    QCOMPARE(student.TestLog[0].Grade, 0.0);
}

void TestMain::startHandsTheAttemptOverAndRefreshes()
{
    const auto form = LoadedForm();
    std::vector<TAttemptStart> attempts;
    bool hidden = false;
    form->RunAttempt = [&](const TAttemptStart& attempt) {
        attempts.push_back(attempt);
        // The state is noted while the attempt runs, since the window is visible again by the time
        // the click returns.
        hidden = !form->isVisible();
        QCOMPARE(form->PanelText(1), QStringLiteral(" Режим тестирования..."));
        TDataBase& db = *form->DataBase();
        // The attempt is logged as a real one would be, so the figures compared below can only
        // come from a refresh after it.
        db.AddTestLog(attempt.Variant, 300, {}, 4.0, Clock::Now(), db.Tests()[std::size_t(attempt.TestIndex)].UID,
                      m_ids.Vasiliev);
    };
    QVERIFY(ChooseStudent(*form, 1, 3));
    QVERIFY(Choose(form->TestComboBox, 1));
    QVERIFY(Choose(form->VariantComboBox, 2));
    form->StartButton->click();

    QCOMPARE(attempts.size(), std::size_t(1));
    // Faculty, group, student and test are passed as indexes from 0, one less than their place in
    // the lists: item 3 is student 2. The variant keeps its number as shown, because 0 means a
    // random one.
    QCOMPARE(attempts[0].FacultyIndex, 1);
    QCOMPARE(attempts[0].GroupIndex, 0);
    QCOMPARE(attempts[0].StudentIndex, 2);
    QCOMPARE(attempts[0].TestIndex, 0);
    QCOMPARE(attempts[0].Variant, 2);
    QVERIFY(hidden);
    QVERIFY(form->isVisible());
    QCOMPARE(form->PanelText(1), QStringLiteral(" Готово"));
    QCOMPARE(Figures(*form), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
                                          QLocale().toString(4.0, 'f', 2)}));
    QVERIFY(form->StartButton->isEnabled());

    // The window comes back also when the attempt fails.
    form->RunAttempt = [](const TAttemptStart&) { throw ENerrikError("сбой"_cp); };
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok);
    form->StartButton->click();
    QCOMPARE(script.lastMessage(), QStringLiteral("сбой"));
    QVERIFY(form->isVisible());
}

void TestMain::fourthAttemptTodayIsRefused()
{
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        // Three today at test А, finished or not; many yesterday; two today at test Б.
        for (const double time : {kToday + 0.01, kToday + 0.2, kNoon - 0.001})
            db.AddTestLog(1, 60, {}, time == kToday + 0.2 ? 0 : 3.0, time, m_ids.TestA, m_ids.Andreev);
        // Five attempts just before midnight would be over the limit if days were not told apart.
        // With the two of today the student still has one left at this test.
        for (int i = 0; i < 5; ++i)
            db.AddTestLog(1, 60, {}, 3.0, kToday - 0.001, m_ids.TestB, m_ids.Andreev);
        for (int i = 0; i < 2; ++i)
            db.AddTestLog(1, 60, {}, 3.0, kToday + 0.1, m_ids.TestB, m_ids.Andreev);
    });
    std::vector<TAttemptStart> attempts;
    const auto loaded = RecordingForm(attempts);
    QVERIFY(loaded);
    TMainForm& form = *loaded;
    QVERIFY(ChooseStudent(form, 1, 1));
    QVERIFY(Choose(form.TestComboBox, 1));
    {
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok);
        // The button is enabled, since the limit is checked on the click. The refusal gives one
        // message and a panel text, and RunAttempt is not called.
        form.StartButton->click();
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Начало тестирования"));
        QCOMPARE(script.asked()[0].text, QStringLiteral("Сегодня Вы уже пытались несколько раз пройти данный\r\n"
                                                        "тест. Пройти его еще раз Вы сможете только завтра"));
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Information);
    }
    QCOMPARE(form.PanelText(1), QStringLiteral(" Тестирование по выбранному тесту запрещено"));
    QVERIFY(attempts.empty());

    // Another test counts its own attempts only.
    QVERIFY(Choose(form.TestComboBox, 2));
    form.StartButton->click();
    QCOMPARE(attempts.size(), std::size_t(1));

    // Tomorrow the first test may be taken again.
    Clock::Advance(24 * 3600 * 1000);
    QVERIFY(Choose(form.TestComboBox, 1));
    form.StartButton->click();
    QCOMPARE(attempts.size(), std::size_t(2));
}

void TestMain::clockSetBackIsRefused()
{
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        // The logged attempt is from the early hours of tomorrow, later than the frozen noon, as
        // if the clock had been turned back since. There is only one, so the daily limit cannot be
        // the reason for refusing.
        db.AddTestLog(1, 60, {}, 4.0, kToday + 1.2, m_ids.TestB, m_ids.Andreev);
    });
    std::vector<TAttemptStart> attempts;
    const auto loaded = RecordingForm(attempts);
    QVERIFY(loaded);
    TMainForm& form = *loaded;
    QVERIFY(ChooseStudent(form, 1, 1));
    QVERIFY(Choose(form.TestComboBox, 2));
    Dialogs::Script script;
    // Two answers are needed: the warning about the clock comes first, then the general refusal to
    // start.
    script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    form.StartButton->click();
    QCOMPARE(script.asked().size(), std::size_t(2));
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Ошибка даты/времени"));
    QCOMPARE(script.asked()[0].text,
             QStringLiteral("Системное время было переведено назад!\r\nСегодня Вы не сможете пройти данный тест"));
    QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(script.asked()[1].caption, QStringLiteral("Начало тестирования"));
    QCOMPARE(form.PanelText(1), QStringLiteral(" Тестирование по выбранному тесту запрещено"));
    QVERIFY(attempts.empty());
}

void TestMain::forbiddenVariantNeverDrawnAtRandom()
{
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        TDBForbidden second;
        // The position in the set is the variant's number as shown, counted from 1. Position 0
        // would forbid the whole test.
        second[2] = true;
        db.SetRestriction(second, m_ids.TestA, m_ids.Andreev);
    });
    TMainForm form;
    std::multiset<int> drawn;
    form.RunAttempt = [&](const TAttemptStart& attempt) { drawn.insert(attempt.Variant); };
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    QVERIFY(ChooseStudent(form, 1, 1));
    QVERIFY(Choose(form.TestComboBox, 1));
    QVERIFY(form.StartButton->isEnabled()); // "Случайно"
    QVERIFY(Choose(form.VariantComboBox, 2));
    // The forbidden variant can still be selected in the list; it is the start button that refuses
    // it.
    QVERIFY(!form.StartButton->isEnabled());
    QVERIFY(Choose(form.VariantComboBox, 3));
    QVERIFY(form.StartButton->isEnabled());
    QVERIFY(Choose(form.VariantComboBox, 0));
    QVERIFY(form.StartButton->isEnabled());

    // Three attempts a day: the clock moves on a day between every three.
    for (int i = 0; i < 60; ++i) {
        form.StartButton->click();
        // Starting at noon, the clicks fall at 12:00, 20:00 and 04:00, so no date gets more than
        // three. Sixty of them cover twenty days.
        Clock::Advance(8 * 3600 * 1000);
    }
    QCOMPARE(drawn.size(), std::size_t(60));
    QCOMPARE(drawn.count(2), std::size_t(0));
    // With an even draw between the two variants, the chance that one of them is absent from sixty
    // draws is 1 in 2 to the power 59, so a failure here is not bad luck.
    QVERIFY(drawn.count(1) > 0);
    QVERIFY(drawn.count(3) > 0);

    // Another student of the group is not bound by it.
    QVERIFY(Choose(form.StudentComboBox, 2));
    QVERIFY(Choose(form.VariantComboBox, 2));
    QVERIFY(form.StartButton->isEnabled());
}

void TestMain::everyVariantForbiddenRefusesRandom()
{
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        // Variants 1 and 2 forbidden, then the third deleted: the set covers
        // every variant left without forbidding the whole test.
        TDBForbidden both;
        both[1] = both[2] = true;
        db.SetRestriction(both, m_ids.TestA, m_ids.Andreev);
        // Variants are deleted by index from 0, so 2 is the third one, whereas the set above
        // counts from 1. Numbers 1 and 2 remain, and both are forbidden.
        db.DeleteVariant(2, m_ids.TestA);
        TDBForbidden whole;
        whole[0] = true;
        db.SetRestriction(whole, m_ids.TestA, m_ids.Borisov);
    });
    std::vector<TAttemptStart> attempts;
    const auto loaded = RecordingForm(attempts);
    QVERIFY(loaded);
    TMainForm& form = *loaded;
    // The first student has every remaining variant forbidden one by one, the second has the whole
    // test forbidden. The outcome must be the same for both.
    for (const int student : {1, 2}) {
        QVERIFY(ChooseStudent(form, 1, student));
        QVERIFY(Choose(form.TestComboBox, 1));
        // Item 0, the random choice, is included: with no variant left to draw, it must not be
        // startable either.
        for (int item = 0; item < form.VariantComboBox->count(); ++item) {
            QVERIFY(Choose(form.VariantComboBox, item));
            QVERIFY2(!form.StartButton->isEnabled(), qPrintable(form.VariantComboBox->currentText()));
        }
        // A click on a disabled button does nothing in Qt, so the list of attempts stays empty.
        form.StartButton->click();
    }
    QVERIFY(attempts.empty());
}

void TestMain::combinedTasksFixTheVariantList()
{
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        // The third flag is the one this test needs; all the others are off, so the closed list
        // cannot come from the setting that picks variants automatically.
        db.SetOptions(false, false, true, false, false, false, false);
    });
    std::vector<TAttemptStart> attempts;
    const auto loaded = RecordingForm(attempts);
    QVERIFY(loaded);
    TMainForm& form = *loaded;
    QVERIFY(ChooseStudent(form, 1, 1));
    QVERIFY(Choose(form.TestComboBox, 1));
    QCOMPARE(form.VariantComboBox->currentIndex(), 0);
    QVERIFY(!form.VariantComboBox->isEnabled());
    form.StartButton->click();
    QCOMPARE(attempts.size(), std::size_t(1));
    // Variant 0 is handed over as it is: the window does not draw one in this mode, unlike in a
    // normal random start.
    QCOMPARE(attempts[0].Variant, 0);
}

void TestMain::settingsAdjustTheVariantList()
{
    const auto form = LoadedForm();
    QVERIFY(ChooseStudent(*form, 1, 1));
    QVERIFY(Choose(form->TestComboBox, 1));
    QVERIFY(Choose(form->VariantComboBox, 2));

    // Variants chosen by the program: the list goes back to "Случайно" and closes.
    WhenModal([](QWidget* box) {
        box->findChild<QCheckBox*>(QStringLiteral("AutoSelectVariantCheckBox"))->setChecked(true);
        box->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    });
    form->MISettings->trigger();
    QCOMPARE(form->PanelText(1), QStringLiteral(" Готово"));
    // Variant 2 was selected before, so the list must be put back and not only disabled, or the
    // old choice would still count.
    QCOMPARE(form->VariantComboBox->currentIndex(), 0);
    QVERIFY(!form->VariantComboBox->isEnabled());
    QVERIFY(form->StartButton->isEnabled());
    QVERIFY(form->DataBase()->Settings.AutoSelectVariant);

    WhenModal([](QWidget* box) {
        box->findChild<QCheckBox*>(QStringLiteral("AutoSelectVariantCheckBox"))->setChecked(false);
        box->findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    });
    form->MISettings->trigger();
    QVERIFY(form->VariantComboBox->isEnabled());
    // The first check looks at the window in use, this one at the files, so the change is known to
    // have been saved as well.
    QVERIFY(m_folder->Read()->Settings.AutoSelectVariant == false);
}

void TestMain::teacherItemsAskForThePassword()
{
    m_folder->Write([this](TDataBase& db) {
        m_ids = FillStandard(db);
        db.ChangePassword({}, "учитель"_cp);
    });
    TMainForm form;
    form.show();
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));

    // A wrong password keeps the settings closed.
    QStringList shown;
    // Only one handler is set. The settings window would need another, and its name would show up
    // in the list of opened windows.
    WhenModal([&](QWidget* prompt) {
        shown << prompt->objectName();
        prompt->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->setText(QStringLiteral("ученик"));
        prompt->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    {
        // Answers the refusal that follows the wrong password, and ends before the second try,
        // which must not bring up a message.
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok);
        form.MISettings->trigger();
        QCOMPARE(script.lastMessage(), QStringLiteral("Неверный пароль. В доступе отказано"));
    }
    QCOMPARE(shown, QStringList{QStringLiteral("AccessForm")});

    // The right one opens them.
    shown.clear();
    WhenModal([&](QWidget* prompt) {
        shown << prompt->objectName();
        prompt->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->setText(QStringLiteral("учитель"));
        // The handler for the settings window is set from inside the prompt's, before its button
        // is clicked, because that click leads to the next window within the same trigger.
        WhenModal([&](QWidget* next) {
            shown << next->objectName();
            QTest::keyClick(next, Qt::Key_Escape);
        });
        prompt->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    form.MISettings->trigger();
    // The order shows that the prompt came first and the settings only after it had been answered.
    QCOMPARE(shown, (QStringList{QStringLiteral("AccessForm"), QStringLiteral("SettingsForm")}));

    // The password window itself asks for nothing before it opens.
    shown.clear();
    WhenModal([&](QWidget* window) {
        shown << window->objectName();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    form.MIPassword->trigger();
    // One name in the list means that no access prompt came before the window, although a password
    // is set.
    QCOMPARE(shown, QStringList{QStringLiteral("PasswordForm")});
    QCOMPARE(form.PanelText(1), QStringLiteral(" Готово"));
}

QTEST_MAIN(TestMain)
#include "qtest_fMain.moc"
