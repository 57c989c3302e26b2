/*
 * Drives the main window's details label, results action and report action, and checks which modal
 * window each of them opens and for which student. Each test writes a database into a fresh
 * program folder, builds the window through Loaded(), arms Watch() and only then clicks or
 * triggers. The watcher notes object names in a TOpened, answers the password prompt and closes
 * what it meets, so the blocking call returns and the noted names can be compared.
 */
#include "app/fMain.h"
#include "base/fDialogs.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "testing/fSInfo.h"
#include "tests/app/appTestSupport.h"
#include "tests/support/qtModal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Two faculties, the second chosen after the load for its name; the first
// student of the database is Зайцев.
void Fill(TDataBase& db)
{
    // The calls nest from the inside out, because each one returns the id its child needs:
    // faculty, then group, then student.
    db.AddItem("Зайцев Захар"_cp, db.AddItem("И-1"_cp, db.AddFaculty("Исторический"_cp)));
    const TUID fm1 = db.AddItem("ФМ-1"_cp, db.AddFaculty("Физико-математический"_cp));
    db.AddItem("Андреев Андрей"_cp, fm1);
    db.AddItem("Борисов Борис"_cp, fm1);
}

// What opens modally next: its object name and, for the results window, the student it shows.
struct TOpened {
    QStringList Windows;
    QString Student;
};

// Arms one handler for the next modal window, so it has to be called before the action that opens
// it. The TOpened is captured by reference and must outlive the handler, while the password is
// copied.
void Watch(TOpened& opened, const QString& password = QString())
{
    WhenModal([&opened, password](QWidget* window) {
        opened.Windows << window->objectName();
        if (window->objectName() == QStringLiteral("AccessForm")) {
            window->findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->setText(password);
            // Armed again before OK is pressed, because accepting the password may lead straight
            // to the next window, which needs a handler of its own. With the right password the
            // list becomes AccessForm followed by the window that was guarded.
            Watch(opened, password);
            window->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
            return;
        }
        // Windows of other types leave Student as it was, so a report opened later does not wipe
        // the name noted for the results.
        if (auto* results = qobject_cast<TSInfoForm*>(window))
            opened.Student = results->NameLabel->text();
        window->close();
    });
}

} // namespace

class TestMainResults : public QObject {
    Q_OBJECT
private slots:
    void init() { m_folder = std::make_unique<TProgramFolder>(); }
    void cleanup() { m_folder.reset(); }

    void detailsOpenTheChosenStudent();
    void resultsBeginAtTheFirstStudent();
    void withoutStudentsNothingOpens();
    void viewingWithoutPasswordSkipsThePromptForResultsOnly();

private:
    // Returns the window once its status panel shows the ready text, whose leading space is part
    // of the comparison. The wait runs the event loop. A timeout only warns, since QVERIFY cannot
    // return from a function with a result, and the caller's own checks then fail.
    std::unique_ptr<TMainForm> Loaded()
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        if (!QTest::qWaitFor([&] { return form->PanelText(1) == QStringLiteral(" Готово"); }))
            qWarning("the database did not load");
        return form;
    }

    std::unique_ptr<TProgramFolder> m_folder;
};

void TestMainResults::detailsOpenTheChosenStudent()
{
    m_folder->Write(Fill);
    const auto form = Loaded();
    QVERIFY(!form->DetailsLabel->isEnabled());
    // No faculty is picked here, so the group comes from the one already selected after the load.
    // In ФМ-1 entry 2 is Борисов, as entry 0 is not a student and Андреев takes entry 1.
    QVERIFY(Choose(form->GroupComboBox, 1));
    QVERIFY(Choose(form->StudentComboBox, 2));
    QVERIFY(form->DetailsLabel->isEnabled());
    TOpened opened;
    Watch(opened);
    QTest::mouseClick(form->DetailsLabel, Qt::LeftButton);
    QCOMPARE(opened.Windows, QStringList{QStringLiteral("SInfoForm")});
    QCOMPARE(opened.Student, QStringLiteral("Борисов Борис"));
}

void TestMainResults::resultsBeginAtTheFirstStudent()
{
    m_folder->Write(Fill);
    const auto form = Loaded();
    TOpened opened;
    Watch(opened);
    form->MIResults->trigger();
    QCOMPARE(opened.Student, QStringLiteral("Зайцев Захар"));
    // A second handler for the second action. The same TOpened keeps collecting, so the final
    // comparison covers both windows in order.
    Watch(opened);
    form->MIReport->trigger();
    QCOMPARE(opened.Windows, (QStringList{QStringLiteral("SInfoForm"), QStringLiteral("ReportForm")}));
}

void TestMainResults::withoutStudentsNothingOpens()
{
    m_folder->Write([](TDataBase& db) { db.AddItem("И-1"_cp, db.AddFaculty("Исторический"_cp)); });
    const auto form = Loaded();
    Dialogs::Script script;
    // One answer for each of the two actions, queued before either is triggered.
    script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    form->MIResults->trigger();
    form->MIReport->trigger();
    QCOMPARE(script.asked().size(), std::size_t(2));
    QCOMPARE(script.asked()[0].caption, QStringLiteral("Информация о студентах"));
    QCOMPARE(script.asked()[1].caption, QStringLiteral("Формирование отчета"));
    for (const Dialogs::Asked& asked : script.asked()) {
        QCOMPARE(asked.text, QStringLiteral("В базе данных нет ни одного студента"));
        QCOMPARE(asked.icon, Dialogs::Icon::Information);
    }
}

void TestMainResults::viewingWithoutPasswordSkipsThePromptForResultsOnly()
{
    m_folder->Write([](TDataBase& db) {
        Fill(db);
        db.ChangePassword({}, "учитель"_cp);
    });
    {
        // The inner scope destroys this window before the settings are rewritten below, so the
        // second window loads the changed file.
        const auto form = Loaded();
        TOpened opened;
        Watch(opened, QStringLiteral("учитель"));
        form->MIResults->trigger();
        QCOMPARE(opened.Windows, (QStringList{QStringLiteral("AccessForm"), QStringLiteral("SInfoForm")}));
    }
    auto db = m_folder->Read();
    db->Settings.ViewWithoutPassword = true;
    db->Save(SaveSettings);
    const auto form = Loaded();
    TOpened opened;
    Watch(opened, QStringLiteral("учитель"));
    form->MIResults->trigger();
    Watch(opened, QStringLiteral("учитель"));
    form->MIReport->trigger();
    // Only one AccessForm appears, and it stands between the two windows: the results opened
    // without it, the report did not.
    QCOMPARE(opened.Windows,
             (QStringList{QStringLiteral("SInfoForm"), QStringLiteral("AccessForm"), QStringLiteral("ReportForm")}));
}

QTEST_MAIN(TestMainResults)
#include "qtest_fMainResults.moc"
