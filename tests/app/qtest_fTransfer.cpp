/*
 * Checks export to and import from a medium, which here is a temporary directory named by an
 * environment variable. Loaded() opens the main window on a database called "Программа", and
 * WriteMedium() puts a different one on the medium, so the faculty name tells which of them a file
 * came from. Each test queues its dialog answers, triggers the menu action and compares captions,
 * status text and file bytes on both sides. The failing and cancelled paths must leave the
 * program's database as it was.
 */
#include "app/fMain.h"
#include "app/uTransfer.h"
#include "base/fDialogs.h"
#include "base/qtText.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "storage/uDataLock.h"
#include "tests/app/appTestSupport.h"
#include "tests/support/qtModal.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Listed in alphabetical order, because the list is compared with QDir::entryList(), which sorts
// by name by default.
const QStringList kFiles{QStringLiteral("Settings.dat"), QStringLiteral("Students.dat"), QStringLiteral("Tests.dat")};

// The faculty name also serves as the name of the test, so two databases filled with different
// names differ in their students and in their tests.
void Fill(TDataBase& db, const std::string& faculty)
{
    db.AddItem("Иванов Иван"_cp, db.AddItem("Группа 1"_cp, db.AddFaculty(faculty)));
    AddTest(db, faculty, 1, 1);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Joins caption and text, so that one comparison checks the wording, the number and the order of
// all messages.
QStringList Captions(const Dialogs::Script& script)
{
    QStringList captions;
    for (const Dialogs::Asked& asked : script.asked())
        captions << asked.caption + QStringLiteral(": ") + asked.text;
    return captions;
}

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportThenImportRoundTrip();
    void exportReplacesOlderFiles();
    void spoiledMediumLeavesTheDatabase_data();
    void spoiledMediumLeavesTheDatabase();
    void noMediumIsReported();
    void cancelledQuestionsCopyNothing();
    void refusedPasswordAsksNothing();

private:
    /// The main window on the program folder's database "Программа", loaded.
    std::unique_ptr<TMainForm> Loaded();
    QString Medium(const QString& name) const { return m_medium->filePath(name); }
    void WriteMedium(const std::string& faculty) const
    {
        TDataBase db(*FromQString(m_medium->path() + QLatin1Char('/')));
        Fill(db, faculty);
        // Import thus also has to take over a database whose files were saved with compression.
        db.Settings.Compression = true;
        db.Save(SaveSettings | SaveStudents | SaveTests);
        // A medium written elsewhere holds the three files alone.
        QFile::remove(Medium(QString::fromLatin1(kLockFile)));
    }

    std::unique_ptr<TProgramFolder> m_folder;
    std::unique_ptr<QTemporaryDir> m_medium;
};

void TestTransfer::init()
{
    m_folder = std::make_unique<TProgramFolder>();
    m_medium = std::make_unique<QTemporaryDir>();
    // Set before any window is created, and pointing at a new empty directory for each test.
    qputenv(kMediaVariable, m_medium->path().toLocal8Bit());
}

void TestTransfer::cleanup()
{
    // The variable outlives the test object's members, so it is removed before the directory it
    // names is deleted.
    qunsetenv(kMediaVariable);
    m_medium.reset();
    m_folder.reset();
}

std::unique_ptr<TMainForm> TestTransfer::Loaded()
{
    // Writes the folder's database itself, so a test that needs another one, such as one with a
    // password, cannot use this function.
    m_folder->Write([](TDataBase& db) { Fill(db, "Программа"_cp); });
    auto form = std::make_unique<TMainForm>();
    form->show();
    if (!QTest::qWaitFor([&] { return form->PanelText(1) == QStringLiteral(" Готово"); }))
        qWarning("the database did not load");
    return form;
}

void TestTransfer::exportThenImportRoundTrip()
{
    const auto form = Loaded();
    {
        // The block ends this script before the import starts one of its own, so each records only
        // its own messages.
        Dialogs::Script script;
        script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
        form->MIExport->trigger();
        QCOMPARE(Captions(script),
                 (QStringList{QStringLiteral("Экспорт базы данных: Вставьте в дисковод чистую дискету для записи "
                                             "файлов базы данных"),
                              QStringLiteral("Экспорт базы данных: База данных успешно экспортирована")}));
        QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::OkCancel);
    }
    QCOMPARE(form->PanelText(1), QStringLiteral(" Готово"));
    // The listing proves that the medium holds these three files and no others. The byte
    // comparison after it could not show an extra file.
    QCOMPARE(QDir(m_medium->path()).entryList(QDir::Files), kFiles);
    for (const QString& name : kFiles)
        QCOMPARE(Bytes(Medium(name)), m_folder->Bytes(name));

    // Another database on the medium takes the place of this one.
    const QByteArray live = m_folder->Bytes(QStringLiteral("Students.dat"));
    WriteMedium("Носитель"_cp);
    {
        Dialogs::Script script;
        // Import asks one question more than export: Yes to losing the current data, Ok to
        // inserting the medium, Ok to the report of success.
        script.message(Dialogs::Button::Yes).message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
        form->MIImport->trigger();
        QCOMPARE(Captions(script),
                 (QStringList{QStringLiteral("Импорт базы данных: Импортирование приведет к безвозвратной потере "
                                             "информации действующей\r\nбазы данных. Вы дествительно хотите "
                                             "выполнить операцию импорта?"),
                              QStringLiteral("Импорт базы данных: Вставьте в дисковод дискету с файлами базы данных"),
                              QStringLiteral("Импорт базы данных: База данных успешно импортирована")}));
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Question);
        QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::YesNo);
    }
    for (const QString& name : kFiles)
        QCOMPARE(m_folder->Bytes(name), Bytes(Medium(name)));
    // The replaced file survives as a .bak with the bytes it had before the import.
    QCOMPARE(m_folder->Bytes(QStringLiteral("Students.bak")), live);
    // The first entry of the list is not a faculty, hence mid(1). The window shows the imported
    // database without being reopened.
    QCOMPARE(Items(form->FacultyComboBox).mid(1), QStringList{QStringLiteral("Носитель")});
    QCOMPARE(form->PanelText(1), QStringLiteral(" Готово"));
}

void TestTransfer::exportReplacesOlderFiles()
{
    WriteMedium("Старая"_cp);
    // Leaves an incomplete older set, so the export has to overwrite two files and create the
    // third.
    QFile::remove(Medium(QStringLiteral("Settings.dat")));
    const auto form = Loaded();
    Dialogs::Script script;
    script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    form->MIExport->trigger();
    QCOMPARE(script.lastMessage(), QStringLiteral("База данных успешно экспортирована"));
    QCOMPARE(QDir(m_medium->path()).entryList(QDir::Files), kFiles);
    for (const QString& name : kFiles)
        QCOMPARE(Bytes(Medium(name)), m_folder->Bytes(name));
}

void TestTransfer::spoiledMediumLeavesTheDatabase_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("remove");
    QTest::newRow("no Tests.dat") << QStringLiteral("Tests.dat") << true;
    QTest::newRow("damaged Students.dat") << QStringLiteral("Students.dat") << false;
}

void TestTransfer::spoiledMediumLeavesTheDatabase()
{
    QFETCH(QString, file);
    QFETCH(bool, remove);
    const auto form = Loaded();
    WriteMedium("Носитель"_cp);
    if (remove) {
        QFile::remove(Medium(file));
    } else {
        QByteArray bytes = Bytes(Medium(file));
        // XOR with 0x55 flips four bits, so the byte is sure to change whatever it was, while the
        // file keeps its length. Only a check of the content can notice this damage.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
        // The file closes at the end of this block, which puts the damaged bytes on disk before
        // the import reads them.
        QFile out(Medium(file));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    QStringList before;
    // Hex text lets the contents of the three files be compared as one list of strings.
    for (const QString& name : kFiles)
        before << QString::fromLatin1(m_folder->Bytes(name).toHex());

    Dialogs::Script script;
    // The last Ok answers the error message here, where a good medium would have brought the
    // report of success.
    script.message(Dialogs::Button::Yes).message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
    form->MIImport->trigger();
    QCOMPARE(Captions(script).last(), QStringLiteral("Ошибка: При копировании файлов произошла ошибка"));
    QCOMPARE(script.asked().back().icon, Dialogs::Icon::Error);
    QStringList after;
    for (const QString& name : kFiles)
        after << QString::fromLatin1(m_folder->Bytes(name).toHex());
    QCOMPARE(after, before);
    // Loaded again, unchanged.
    QCOMPARE(Items(form->FacultyComboBox).mid(1), QStringList{QStringLiteral("Программа")});
    QVERIFY(form->FacultyComboBox->isEnabled());
    QCOMPARE(m_folder->Read()->Faculties().at(0).Name, "Программа"_cp);
}

void TestTransfer::noMediumIsReported()
{
    const auto form = Loaded();
    // Points to a subdirectory that was never created. This comes after Loaded(), so only the
    // transfers see it.
    qputenv(kMediaVariable, QFile::encodeName(m_medium->filePath(QStringLiteral("нет"))));
    for (QAction* item : {form->MIExport, form->MIImport}) {
        Dialogs::Script script;
        // Import first asks whether the current data may be lost. From there on both actions ask
        // for the medium and then report the error, which takes the two Ok answers.
        if (item == form->MIImport)
            script.message(Dialogs::Button::Yes);
        script.message(Dialogs::Button::Ok).message(Dialogs::Button::Ok);
        item->trigger();
        QCOMPARE(Captions(script).last(), QStringLiteral("Nerrik: Дискета повреждена или отсутствует в дисководе"));
        QCOMPARE(form->PanelText(1), QStringLiteral(" Готово"));
    }
    // The lists were not cleared: the import ended before it began.
    QVERIFY(form->FacultyComboBox->isEnabled());
    // A completed import leaves .bak files beside the database, so their absence shows that
    // nothing was replaced.
    QVERIFY(!QFile::exists(m_folder->Path(QStringLiteral("Settings.bak"))));
}

void TestTransfer::cancelledQuestionsCopyNothing()
{
    const auto form = Loaded();
    WriteMedium("Носитель"_cp);
    const QByteArray medium = Bytes(Medium(QStringLiteral("Students.dat")));
    // Each row stops at a different question: export at the request for a medium, import at the
    // warning, and import again at the request for a medium.
    const struct {
        QAction* item;
        QList<Dialogs::Button> answers;
    } cases[] = {
        {form->MIExport, {Dialogs::Button::Cancel}},
        {form->MIImport, {Dialogs::Button::No}},
        {form->MIImport, {Dialogs::Button::Yes, Dialogs::Button::Cancel}},
    };
    for (const auto& c : cases) {
        Dialogs::Script script;
        for (const Dialogs::Button answer : c.answers)
            script.message(answer);
        c.item->trigger();
        // As many questions as answers means that the action ended at the refusal and asked
        // nothing more.
        QCOMPARE(script.asked().size(), std::size_t(c.answers.size()));
    }
    // An export that went on would have put the "Программа" files over these, and an import would
    // have brought "Носитель" into the folder checked next.
    QCOMPARE(Bytes(Medium(QStringLiteral("Students.dat"))), medium);
    QCOMPARE(m_folder->Read()->Faculties().at(0).Name, "Программа"_cp);
    QVERIFY(!QFile::exists(m_folder->Path(QStringLiteral("Settings.bak"))));
}

void TestTransfer::refusedPasswordAsksNothing()
{
    m_folder->Write([](TDataBase& db) {
        Fill(db, "Программа"_cp);
        db.ChangePassword({}, "учитель"_cp);
    });
    TMainForm form;
    form.show();
    // This runs directly in a test function, so a load that never finishes can fail the test here
    // instead of only warning.
    QTRY_COMPARE(form.PanelText(1), QStringLiteral(" Готово"));
    WriteMedium("Носитель"_cp);
    for (QAction* item : {form.MIExport, form.MIImport}) {
        QStringList prompts;
        // Armed anew for each action. The list is captured by reference, which holds because the
        // prompt opens and closes within trigger(), while the list is still in scope.
        WhenModal([&](QWidget* prompt) {
            prompts << prompt->objectName();
            prompt->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
        Dialogs::Script script;
        item->trigger();
        QCOMPARE(prompts, QStringList{QStringLiteral("AccessForm")});
        // After a cancelled prompt there must be no message at all, neither an error nor the first
        // question of the transfer.
        QVERIFY(script.asked().empty());
    }
    QCOMPARE(m_folder->Read()->Faculties().at(0).Name, "Программа"_cp);
    // The two databases still differ, so nothing was copied in either direction.
    QVERIFY(Bytes(Medium(QStringLiteral("Students.dat"))) != m_folder->Bytes(QStringLiteral("Students.dat")));
}

QTEST_MAIN(TestTransfer)
#include "qtest_fTransfer.moc"
