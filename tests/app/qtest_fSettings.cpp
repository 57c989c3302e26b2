/*
 * Checks the settings form: how stored options appear as ticks, which boxes switch each other off,
 * and which files a save rewrites. The seven boxes are handled as one ordered list, which Ticked()
 * turns into a string of marks and the data rows address by digit. Each test opens the form on a
 * database read from a fresh folder. The clock is frozen during setup and then moved on, so that a
 * rewritten file can be told from an untouched one by its bytes.
 */
#include "app/fSettings.h"
#include "base/fDialogs.h"
#include "base/uClock.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tests/app/appTestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// The text is compared exactly, so the line breaks inside it count as well.
const QString kCompressionQuestion =
    QStringLiteral("Была изменена опция использования сжатия файлов базы данных. Сохранить\r\nфайлы базы данных "
                   "сейчас? При выборе \"Нет\", изменение этой опции вступит\r\nв силу только при следующем "
                   "сохранении базы данных");

// The order is a contract: position n here is character n of Ticked() and digit n in the rows of
// savesWhatChanged. From 0 they are compression, checksum, view without password, hide variant,
// auto select, exclude variants and combine tasks.
QList<QCheckBox*> Boxes(const TSettingsForm& form)
{
    return {form.CompressionCheckBox, form.CheckSumCheckBox,          form.ViewWithoutPasswordCheckBox,
            form.HideVariantCheckBox, form.AutoSelectVariantCheckBox, form.ExcludeVariantsCheckBox,
            form.CombineTasksCheckBox};
}

// One character per box, 'x' for ticked. For example ".x..x.." means that only box 1, the
// checksum, and box 4, the automatic variant, are ticked.
QString Ticked(const TSettingsForm& form)
{
    QString ticks;
    for (const QCheckBox* box : Boxes(form))
        ticks += box->isChecked() ? QLatin1Char('x') : QLatin1Char('.');
    return ticks;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheOptionsInTheirBoxes();
    void variantOptionsExcludeCombination();
    void savesWhatChanged_data();
    void savesWhatChanged();
    void cancelChangesNothing();

private:
    std::unique_ptr<TProgramFolder> m_folder;
    std::unique_ptr<TDataBase> m_db;
};

void TestSettings::init()
{
    Clock::Freeze(45700.5, 0);
    m_folder = std::make_unique<TProgramFolder>();
    m_folder->Write([](TDataBase& db) {
        db.AddItem("Студент"_cp, db.AddItem("Группа"_cp, db.AddFaculty("Факультет"_cp)));
        AddTest(db, "Тест"_cp, 2, 3);
        // The seven flags run in the order of Boxes(), so the form has to show them as ".x..x..".
        db.SetOptions(false, true, false, false, true, false, false);
    });
    m_db = m_folder->Read();
    // Every later save is a new moment, so a rewritten file differs.
    Clock::Advance(60 * 1000);
}

void TestSettings::cleanup()
{
    m_db.reset();
    m_folder.reset();
    // The frozen clock is shared beyond this object, so it is released after each test, whatever
    // its result.
    Clock::Release();
}

void TestSettings::showsTheOptionsInTheirBoxes()
{
    TSettingsForm form(nullptr, *m_db);
    QCOMPARE(form.windowTitle(), QStringLiteral("Настройка параметров"));
    QCOMPARE(Ticked(form), QStringLiteral(".x..x.."));
    const QStringList groups{form.DataBaseGroupBox->title(), form.SecurityGroupBox->title(),
                             form.TestingGroupBox->title()};
    QCOMPARE(groups, (QStringList{QStringLiteral(" База данных "), QStringLiteral(" Безопасность "),
                                  QStringLiteral(" Тестирование ")}));
    QCOMPARE(form.CompressionCheckBox->parentWidget(), form.DataBaseGroupBox);
    QCOMPARE(form.HideVariantCheckBox->parentWidget(), form.SecurityGroupBox);
    QCOMPARE(form.CombineTasksCheckBox->parentWidget(), form.TestingGroupBox);
    QCOMPARE(form.CombineTasksCheckBox->text(), QStringLiteral("Комбинация заданий теста"));
    QVERIFY(form.CheckSumCheckBox->toolTip().endsWith(QStringLiteral("снимите этот флажок")));
    QVERIFY(form.SaveButton->isDefault());
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

void TestSettings::variantOptionsExcludeCombination()
{
    TSettingsForm form(nullptr, *m_db);
    // Excluding variants goes together with the automatic choice, so box 4 stays ticked beside box
    // 5.
    form.ExcludeVariantsCheckBox->click();
    QCOMPARE(Ticked(form), QStringLiteral(".x..xx."));
    // Combining tasks clears both variant boxes, and in the next step ticking one of them clears
    // the combination but does not bring the other back.
    form.CombineTasksCheckBox->click();
    QCOMPARE(Ticked(form), QStringLiteral(".x....x"));
    form.AutoSelectVariantCheckBox->click();
    QCOMPARE(Ticked(form), QStringLiteral(".x..x.."));
    // Goes through the combination again so that this time box 5 has to clear it: ".x....x"
    // becomes ".x...x.".
    form.CombineTasksCheckBox->click();
    form.ExcludeVariantsCheckBox->click();
    QCOMPARE(Ticked(form), QStringLiteral(".x...x."));
    // Unticking leaves the others as they are.
    form.ExcludeVariantsCheckBox->click();
    QCOMPARE(Ticked(form), QStringLiteral(".x....."));
}

void TestSettings::savesWhatChanged_data()
{
    QTest::addColumn<QString>("click"); // the boxes to click, by their order
    QTest::addColumn<int>("answer");    // 0: nothing asked
    QTest::addColumn<bool>("dataSaved");
    QTest::newRow("hide variant") << QStringLiteral("3") << 0 << false;
    QTest::newRow("compression, yes") << QStringLiteral("0") << int(Dialogs::Button::Yes) << true;
    QTest::newRow("compression, no") << QStringLiteral("03") << int(Dialogs::Button::No) << false;
    // Two clicks on box 0 put compression back where it was, so no question is due. Box 2 is a
    // real change and makes the settings file differ.
    QTest::newRow("compression back, view") << QStringLiteral("002") << 0 << false;
}

void TestSettings::savesWhatChanged()
{
    QFETCH(QString, click);
    QFETCH(int, answer);
    QFETCH(bool, dataSaved);
    const QByteArray settings = m_folder->Bytes(QStringLiteral("Settings.dat"));
    const QByteArray students = m_folder->Bytes(QStringLiteral("Students.dat"));
    const QByteArray tests = m_folder->Bytes(QStringLiteral("Tests.dat"));

    TSettingsForm form(nullptr, *m_db);
    for (const QChar box : click)
        Boxes(form).at(box.digitValue())->click();
    // Taken before the save, as the state that the reopened form must show again.
    const QString expected = Ticked(form);
    Dialogs::Script script;
    if (answer != 0)
        script.message(Dialogs::Button(answer));
    form.SaveButton->click();

    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(script.asked().size(), std::size_t(answer != 0 ? 1 : 0));
    if (answer != 0) {
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Сохранение БД"));
        QCOMPARE(script.asked()[0].text, kCompressionQuestion);
        QCOMPARE(script.asked()[0].icon, Dialogs::Icon::Question);
        QCOMPARE(script.asked()[0].buttons, Dialogs::Buttons::YesNo);
    }
    QVERIFY(m_folder->Bytes(QStringLiteral("Settings.dat")) != settings);
    // The data files must change exactly when the row says so: only a "yes" to the compression
    // question rewrites them, while the settings are saved in every row.
    QCOMPARE(m_folder->Bytes(QStringLiteral("Students.dat")) != students, dataSaved);
    QCOMPARE(m_folder->Bytes(QStringLiteral("Tests.dat")) != tests, dataSaved);

    // The files load back with the options as ticked, the data files in the form just chosen.
    const auto saved = m_folder->Read();
    TSettingsForm reopened(nullptr, *saved);
    QCOMPARE(Ticked(reopened), expected);
    // The checksums of the stored file and of its plain data differ only if the file was packed.
    // In the row "compression, no" the option is saved as true but the files keep their old form,
    // so the two are equal and the expected value is false.
    const bool compressed = saved->Settings.StudentsFileCrc != saved->Settings.StudentsDataCrc;
    QCOMPARE(compressed, dataSaved && saved->Settings.Compression);
}

void TestSettings::cancelChangesNothing()
{
    const QByteArray settings = m_folder->Bytes(QStringLiteral("Settings.dat"));
    TSettingsForm form(nullptr, *m_db);
    // Clicking every box in turn moves the form from ".x..x.." to "x.xx..x", as the last click, on
    // the combination, clears box 5 again. The form thus differs clearly from the database when it
    // is cancelled.
    for (QCheckBox* box : Boxes(form))
        box->click();
    Dialogs::Script script;
    form.CancelButton->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(script.asked().empty());
    // The database in memory must keep its options too, not just the file.
    QVERIFY(!m_db->Settings.Compression);
    QVERIFY(m_db->Settings.CheckSum);
    QCOMPARE(m_folder->Bytes(QStringLiteral("Settings.dat")), settings);
}

QTEST_MAIN(TestSettings)
#include "qtest_fSettings.moc"
