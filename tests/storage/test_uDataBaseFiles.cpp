/*
 * Saves and loads databases in a real folder and checks the stored bytes, the messages on damaged
 * files and the state after a save that was cut short. Each test gets its own empty folder and a
 * frozen clock from the fixture. Files are made in two ways: SaveFilled goes through the model and
 * Save, while WriteTexts encodes given texts with matching sizes and checksums, so that a wrong
 * text gets as far as the parser. Tests then damage the files or settings, load them into a new
 * TDataBase, and look at the exception, the Loaded flag and the data.
 */
#include "base/uClock.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uCRC32.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace nerrik;
namespace fs = std::filesystem;

namespace {

// Being fixed, it makes the creation and modification times in the saved texts predictable.
const double kNow = 45000.5; // 2023-03-15 12:00

// Expects exactly this message from an exception of type E. Any other standard exception is
// recorded as a failure instead of ending the test, so the remaining rows of a table still run.
template <class E> void ExpectRaises(const std::function<void()>& call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << Cp1251ToUtf8(message);
    } catch (const E& e) {
        EXPECT_EQ(Cp1251ToUtf8(e.what()), Cp1251ToUtf8(message));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception " << Cp1251ToUtf8(e.what());
    }
}

// Reads the file without newline conversion. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the next call opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TDBExercise Task(std::int32_t type, std::vector<std::uint8_t> bytes)
{
    TDBExercise e;
    e.TypeId = type;
    e.Data.Data = std::move(bytes);
    return e;
}

class DataBaseFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test name keep test programs that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("nerrik_db_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run that broke off may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        Clock::Freeze(kNow, 0);
    }
    void TearDown() override
    {
        // The frozen clock is shared by the whole program, so it has to be released before the
        // next test.
        Clock::Release();
        fs::remove_all(dir);
    }

    // The folder is handed to TDataBase with its closing slash.
    std::string Dir() const { return dir.string() + "/"; }

    // The names in the folder, sorted.
    std::vector<std::string> Entries() const
    {
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // What a folder holds after a finished save, in the order Entries gives. The lock file stays;
    // any further name means a save left something behind.
    const std::vector<std::string> kWhole{"Database.lock", "Settings.dat", "Students.dat", "Tests.dat"};

    // A small database of every kind of record.
    void Fill(TDataBase& db)
    {
        // Faculties, groups and students are added out of alphabetical order, so a load that
        // returns them sorted can be told from one that returns them as added.
        const TUID fb = db.AddFaculty("Б"_cp);
        const TUID fa = db.AddFaculty("А"_cp);
        const TUID g2 = db.AddItem("группа 2"_cp, fb);
        db.AddItem("Группа 1"_cp, fb);
        db.AddItem("пусто"_cp, fa);
        const TUID s1 = db.AddItem("Яковлев"_cp, g2);
        const TUID s2 = db.AddItem("Абрамов"_cp, g2);
        const TUID t1 = db.AddTest("Машины Тьюринга"_cp);
        const TUID t2 = db.AddTest("Алгоритмы"_cp);
        db.AddTest("Без вариантов"_cp);
        // The semicolon, equals sign and brackets have a meaning in INI text, so the description
        // shows that a value keeps them.
        db.SetTestInfo("Описание;=[x]"_cp, 1200, t1);
        // All nine slots are filled, which makes this test complete. Byte 0 is the variant and
        // byte 1 the task, so a slot read back at the wrong place is noticed.
        for (int v = 0; v < 3; ++v)
            for (int t = 0; t < 3; ++t)
                db.SetExercise(v, t, Task(t + 1, {std::uint8_t(v), std::uint8_t(t), 0xFF}), t1);
        // Tasks at (0, 0) and (1, 1) leave two of the four slots empty, so this test is not
        // complete.
        db.SetExercise(0, 0, Task(2, {0x10}), t2);
        db.SetExercise(1, 1, Task(3, {0x20}), t2);
        db.SetGrading("1-3:2", {1.0, 0.5, 1.25}, t1);
        db.AddTestLog(2, 754, {{1, 3}, {2, 5}}, 4.37, SecondsToDateTime(800000000), t1, s1);
        // A grade of 0 makes this the student's one unfinished attempt.
        db.AddTestLog(0, 10, {}, 0, SecondsToDateTime(800000100), t2, s1);
        db.AddTestLog(1, 60, {{1, 1}}, 2.0, SecondsToDateTime(800000200), t1, s1);
        TDBForbidden whole;
        whole.set(0);
        db.SetRestriction(whole, t2, s2);
        TDBForbidden some;
        // Two of the three variants are forbidden, so the set stays a list of variants and does
        // not turn into {0}.
        some.set(2);
        some.set(3);
        db.SetRestriction(some, t1, s1);
        db.SetOptions(false, true, false, true, false, true, false);
        db.ChangePassword("", "пароль"_cp);
    }

    // Saves without loading first, which replaces a database already in the folder.
    void SaveFilled(bool compress)
    {
        TDataBase db(Dir());
        Fill(db);
        // Set after Fill, because its SetOptions call writes the options as well.
        db.Settings.Compression = compress;
        db.Save(SaveSettings | SaveStudents | SaveTests);
    }

    // Writes a database of the given texts directly, bypassing the model.
    void WriteTexts(const std::string& students, const std::string& tests, bool compress = false, bool checkSum = false)
    {
        TDBSettings settings;
        settings.CheckSum = checkSum;
        // EncodeDataFile fills these with the size and the checksums of what it produced.
        TDataFileInfo si, ti;
        WriteBytes(dir / "Students.dat", EncodeDataFile(students, compress, 65408, si, kStudentsFile));
        WriteBytes(dir / "Tests.dat", EncodeDataFile(tests, compress, 128, ti, kTestsFile));
        // The settings must describe the two files exactly. Otherwise Load would stop at a
        // checksum and the texts under test would not be parsed.
        settings.StudentsSize = si.Size;
        settings.StudentsFileCrc = si.FileCrc;
        settings.StudentsDataCrc = si.DataCrc;
        settings.TestsSize = ti.Size;
        settings.TestsFileCrc = ti.FileCrc;
        settings.TestsDataCrc = ti.DataCrc;
        WriteBytes(dir / "Settings.dat", EncodeSettings(settings));
    }

    fs::path dir;
};

// The shortest head the reader accepts. Section and key names are in mixed case and there is no
// VERSION line, while Save writes capitals and a version.
const std::string kInfo = "[Information]\r\nCreationTime=0\r\nModificationTime=0\r\n";
const std::string kStudentsMinimal = kInfo + "[Faculties]\r\n";
const std::string kTestsMinimal = kInfo + "[Tests]\r\n";

} // namespace

TEST_F(DataBaseFiles, FreshInstallationCreatesAnEmptyDatabase)
{
    TDataBase db(Dir());
    std::vector<std::string> statuses;
    db.ShowStatus = [&](const std::string& s) { statuses.push_back(Cp1251ToUtf8(s)); };
    EXPECT_EQ(db.ExistingFiles(), 0);
    // The missing settings are reported even in an empty folder. Loaded still becomes true,
    // because there is no data file that a save could destroy.
    ExpectRaises<ENerrikError>([&] { db.Load(); }, "Ошибка доступа к файлу Settings.dat"_cp);
    EXPECT_TRUE(db.Loaded);
    db.Save(SaveSettings | SaveStudents | SaveTests);
    EXPECT_EQ(db.ExistingFiles(), SaveSettings | SaveStudents | SaveTests);
    EXPECT_EQ(fs::file_size(dir / "Settings.dat"), 43u);
    const std::string created = std::to_string(DateTimeToSeconds(kNow));
    // The clock stands still, so both times are the same number.
    const std::string info =
        "[INFORMATION]\r\nCREATIONTIME=" + created + "\r\nMODIFICATIONTIME=" + created + "\r\nVERSION=130\r\n\r\n";
    EXPECT_EQ(ReadBytes(dir / "Students.dat"), info + "[FACULTIES]\r\n");
    EXPECT_EQ(ReadBytes(dir / "Tests.dat"), info + "[TESTS]\r\n");
    // The first status belongs to the failed load. The data files are then saved before the
    // settings, which hold their sizes and checksums.
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Загрузка настроек...", "Сохранение данных файла Tests.dat...",
                                        "Сохранение данных файла Students.dat...",
                                        "Сохранение данных файла Settings.dat...", "База данных успешно сохранена"}));
    EXPECT_TRUE(fs::is_empty(dir) == false);
    EXPECT_EQ(Entries(), kWhole) << "no files left beside";

    TDataBase back(Dir());
    statuses.clear();
    back.ShowStatus = [&](const std::string& s) { statuses.push_back(Cp1251ToUtf8(s)); };
    back.Load();
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"Загрузка настроек...", "Загрузка данных файла Students.dat...",
                                        "Загрузка данных файла Tests.dat...", "База данных успешно загружена"}));
    // The time is stored in whole seconds. Noon is a whole second, so it comes back equal.
    EXPECT_DOUBLE_EQ(back.StudentsCreated, kNow);
    EXPECT_EQ(back.DataSize(),
              std::int32_t(43 + fs::file_size(dir / "Students.dat") + fs::file_size(dir / "Tests.dat")));
}

TEST_F(DataBaseFiles, ExistingDataFileIsNeverOverwrittenByAnEmptyDatabase)
{
    // A data file without settings means an existing database that could not be read, not a new
    // installation.
    WriteBytes(dir / "Students.dat", "precious");
    TDataBase db(Dir());
    EXPECT_EQ(db.ExistingFiles(), SaveStudents);
    ExpectRaises<ENerrikError>([&] { db.Load(); }, "Ошибка доступа к файлу Settings.dat"_cp);
    EXPECT_FALSE(db.Loaded);
    // The refusal covers all three files: nothing is written, not even the missing Settings.dat.
    ExpectRaises<ENerrikError>([&] { db.Save(SaveSettings | SaveStudents | SaveTests); },
                               "База данных не может быть сохранена, так как ее загрузка была выполнена с ошибками"_cp);
    EXPECT_EQ(ReadBytes(dir / "Students.dat"), "precious");
    EXPECT_FALSE(fs::exists(dir / "Settings.dat"));
}

TEST_F(DataBaseFiles, RoundTripPlainAndCompressed)
{
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        TDataBase db(Dir());
        Fill(db);
        db.Settings.Compression = compress;
        db.Save(SaveSettings | SaveStudents | SaveTests);
        EXPECT_EQ(db.StudentsFileSize, std::int32_t(fs::file_size(dir / "Students.dat")));
        // In a plain file the bytes are the text, so both checksums agree; compression makes them
        // differ.
        EXPECT_EQ(db.Settings.StudentsFileCrc == db.Settings.StudentsDataCrc, !compress);

        if (!compress) {
            EXPECT_EQ(ReadBytes(dir / "Students.dat"), db.StudentsText());
            EXPECT_EQ(ReadBytes(dir / "Tests.dat"), db.TestsText());
        }
        TDataBase back(Dir());
        back.Load();
        EXPECT_TRUE(back.Loaded);
        EXPECT_EQ(back.Settings.PasswordHash, TDataBase::HashPassword("пароль"_cp));
        EXPECT_TRUE(back.Settings.CheckSum && back.Settings.ExcludeVariants && back.Settings.HideVariant);
        EXPECT_FALSE(back.Settings.AutoSelectVariant);
        EXPECT_EQ(back.Settings.Compression, compress);
        EXPECT_EQ(back.StudentsFileSize, db.StudentsFileSize);
        EXPECT_EQ(back.TestsFileSize, db.TestsFileSize);

        // Loading keeps file order, so names come back sorted.
        ASSERT_EQ(back.Faculties().size(), 2u);
        EXPECT_EQ(back.Faculties()[0].Name, "А"_cp);
        const auto& groups = back.Faculties()[1].Groups;
        EXPECT_EQ(groups[0].Name, "Группа 1"_cp) << "the locale order ignores case at first";
        // Sorting puts this group second and, within it, Яковлев after Абрамов, although both were
        // added the other way round.
        const auto& student = groups[1].Students[1];
        EXPECT_EQ(student.Name, "Яковлев"_cp);
        EXPECT_EQ(student.Attempts, 3);
        EXPECT_EQ(student.UnfinishedAttempts, 1);
        // The unfinished attempt with grade 0 is left out of the average.
        EXPECT_DOUBLE_EQ(student.AverageGrade, (4.37 + 2.0) / 2);
        EXPECT_EQ(student.TestLog[0].Variant, 2);
        EXPECT_EQ(DateTimeToSeconds(student.TestLog[0].StartTime), 800000000);
        ASSERT_EQ(student.TestLog[0].UsExercises.size(), 2u);
        EXPECT_EQ(student.TestLog[0].UsExercises[1].TaskNo, 5);
        // Sorting changes positions between the two databases, so the test is looked up by
        // identifier.
        const auto& test = back.Tests()[back.FindTest(db.Tests()[0].UID)];
        EXPECT_EQ(test.Description, "Описание;=[x]"_cp);
        EXPECT_EQ(test.Time, 1200);
        EXPECT_TRUE(test.Complete);
        EXPECT_EQ(test.EPrices, (std::vector<double>{1.0, 0.5, 1.25}));
        EXPECT_EQ(test.Variants[2][1].Data.Data, (std::vector<std::uint8_t>{2, 1, 0xFF}));
        EXPECT_EQ(test.Variants[2][1].TypeId, 2);
        EXPECT_FALSE(back.Tests()[back.FindTest(db.Tests()[1].UID)].Complete);
        EXPECT_EQ(back.UIDCount(), db.UIDCount());
        // A load registers the identifiers it reads, so a later one cannot repeat them.
        ExpectRaises<EDBException>([&] { back.RegisterUID(db.Faculties()[0].UID); },
                                   "Совпадение уникальных идентификаторов"_cp);

        // Once sorted by a load, the texts stay the same through every further save and load.
        back.Save(SaveSettings | SaveStudents | SaveTests);
        TDataBase again(Dir());
        again.Load();
        EXPECT_EQ(again.StudentsText(), back.StudentsText());
        EXPECT_EQ(again.TestsText(), back.TestsText());
    }
}

TEST_F(DataBaseFiles, StoredTextForms)
{
    TDataBase db(Dir());
    const TUID faculty = db.AddFaculty("Ф"_cp);
    const TUID group = db.AddItem("Г"_cp, faculty);
    const TUID student = db.AddItem("С"_cp, group);
    const TUID newcomer = db.AddItem("Новый\r\nстудент"_cp, group);
    // The log names a test that does not exist in the database; its identifier is written out all
    // the same.
    db.AddTestLog(2, 754, {{1, 3}, {2, 5}}, 4.37, SecondsToDateTime(800000000), 0x0123456789ABCDEF, student);
    // An attempt without tasks, whose line must end after the grade with no semicolon.
    db.AddTestLog(1, 5, {}, 5, SecondsToDateTime(1), 0x0123456789ABCDEF, student);
    db.AddTestLog(1, 5, {{1, 1}}, 3, SecondsToDateTime(2), 0x0123456789ABCDEF, student);
    // The whole of one test and variants 2 and 3 of another forbidden, both
    // tests then deleted: their restrictions stay until a save.
    const TUID whole = db.AddTest("Весь"_cp);
    const TUID some = db.AddTest("Варианты"_cp);
    // With four variants, forbidding 2 and 3 stays a partial set.
    for (int v = 0; v < 4; ++v)
        db.SetExercise(v, 0, Task(1, {1}), some);
    db.SetRestriction(TDBForbidden().set(0), whole, student);
    db.SetRestriction(TDBForbidden().set(2).set(3), some, student);
    db.DeleteItem(whole);
    db.DeleteItem(some);
    const TUID test = db.AddTest("Т"_cp);
    // Only slot 1 is given, so slot 0 is written as an empty one. Of the type 0x102 the stored
    // byte keeps the low half, 02.
    db.SetExercise(0, 1, Task(0x102, {0xAB}), test);
    const TUID emptyTest = db.AddTest("Пустой"_cp);

    const std::string students = db.StudentsText();
    // A log line holds the test, variant, start in seconds, duration and grade, then after a
    // semicolon pairs of variant and task: 1,3,2,5 means task 3 of variant 1 and task 5 of variant
    // 2. A restriction line holds the test and the forbidden numbers in rising order.
    const std::string section = "[" + UIDToStr(student) + "]\r\nTESTLOG=3\r\nRESTRICTED=2\r\n" +
                                "TL0=EFCDAB8967452301,2,800000000,754,4.3700;1,3,2,5\r\n" +
                                "TL1=EFCDAB8967452301,1,1,5,5.0000\r\n" + "TL2=EFCDAB8967452301,1,2,5,3.0000;1,1\r\n" +
                                "R0=" + UIDToStr(whole) + ",0\r\nR1=" + UIDToStr(some) + ",2,3\r\n";
    EXPECT_NE(students.find(section), std::string::npos) << students;
    const std::string fresh = "[" + UIDToStr(newcomer) + "]\r\nTESTLOG=0\r\nRESTRICTED=0\r\n";
    EXPECT_NE(students.find(fresh), std::string::npos);
    EXPECT_NE(students.find("=Новый студент\r\n"_cp), std::string::npos) << "line breaks become spaces";

    // StudentsText leaves the restrictions of deleted tests in; taking them out is a separate
    // call.
    db.PurgeRestrictions();
    EXPECT_TRUE(db.Faculties()[0].Groups[0].Students[0].Restricted.empty());

    const std::string tests = db.TestsText();
    // E001=02AB is the type byte followed by the data byte, and a lone 00 stands for an empty
    // slot.
    const std::string first = "[" + UIDToStr(test) + "]\r\nDESCRIPTION=\r\nTIME=0\r\nVARIANTS=1\r\nEXERCISES=2\r\n" +
                              "EGFORMAT=\r\nE000=00\r\nE001=02AB\r\n";
    EXPECT_NE(tests.find(first), std::string::npos) << tests;
    const std::string empty =
        "[" + UIDToStr(emptyTest) + "]\r\nDESCRIPTION=\r\nTIME=0\r\nVARIANTS=0\r\nEXERCISES=0\r\nEGFORMAT=\r\n";
    // The section of this test closes the text although its name comes first in the list: the list
    // is sorted, while the sections do not follow that order.
    EXPECT_TRUE(tests.size() >= empty.size() && tests.compare(tests.size() - empty.size(), empty.size(), empty) == 0)
        << tests;
    // Without prices the key is left out altogether.
    EXPECT_EQ(tests.find("EPRICES"), std::string::npos);
    EXPECT_LT(tests.find("=Пустой"_cp), tests.find("=Т\r\n"_cp)) << "tests are listed by name";
}

TEST_F(DataBaseFiles, SlotKeysUseTwoDigitTaskNumbers)
{
    TDataBase db(Dir());
    const TUID test = db.AddTest("T");
    // Filling one far slot creates ten variants of 13 slots each, and the empty ones are written
    // too.
    db.SetExercise(9, 12, Task(1, {1}), test);
    const std::string tests = db.TestsText();
    // The digit after E is the variant and the next two are the task: E912 is variant 9, task 12.
    // The two-digit task keeps the key at one length.
    EXPECT_NE(tests.find("\r\nE912=0101\r\n"), std::string::npos);
    EXPECT_NE(tests.find("\r\nE003=00\r\n"), std::string::npos);
}

TEST_F(DataBaseFiles, ReadingDoesNotDependOnTheCompressionOption)
{
    for (bool compress : {false, true}) {
        SaveFilled(compress);
        TDataBase db(Dir());
        db.Load();
        db.Settings.Compression = !compress;
        // Writes just the settings, so the option now contradicts the form of the data files. The
        // load must still read them as they were written.
        db.Save(SaveSettings);
        TDataBase back(Dir());
        back.Load();
        EXPECT_EQ(back.StudentsText(), db.StudentsText());
        EXPECT_EQ(back.Settings.Compression, !compress);
    }
}

TEST_F(DataBaseFiles, DamagedSettings)
{
    SaveFilled(false);
    const std::string good = ReadBytes(dir / "Settings.dat");
    // One byte too few or too many is a data error. At the right length a changed bit is a
    // checksum error, both in byte 0, before the range the checksum covers, and in byte 20, inside
    // it.
    const std::pair<std::string, std::string> cases[] = {
        {good.substr(0, 42), "Ошибка данных в файле Settings.dat"_cp},
        {good + "x", "Ошибка данных в файле Settings.dat"_cp},
        {std::string(1, char(good[0] ^ 1)) + good.substr(1), "Ошибка контрольной суммы файла Settings.dat"_cp},
        {good.substr(0, 20) + char(good[20] ^ 0x40) + good.substr(21),
         "Ошибка контрольной суммы файла Settings.dat"_cp},
    };
    for (const auto& [bytes, message] : cases) {
        WriteBytes(dir / "Settings.dat", bytes);
        TDataBase db(Dir());
        ExpectRaises<ENerrikError>([&] { db.Load(); }, message);
        EXPECT_FALSE(db.Loaded);
    }
    fs::remove(dir / "Settings.dat");
    // A folder under this name exists but cannot be read as a file, which is reported like a
    // missing file.
    fs::create_directory(dir / "Settings.dat");
    TDataBase db(Dir());
    ExpectRaises<ENerrikError>([&] { db.Load(); }, "Ошибка доступа к файлу Settings.dat"_cp);
    EXPECT_FALSE(db.Loaded) << "the other files exist";
}

TEST_F(DataBaseFiles, SettingsScramblingRoundTrips)
{
    TDBSettings s;
    s.StudentsSize = 0x01020304;
    s.PasswordHash = 0x1122334455667788ull;
    s.CombineTasks = true;
    const std::string stored = EncodeSettings(s);
    const TSettingsBytes plain = SettingsToBytes(s);
    EXPECT_NE(stored.substr(1), std::string(plain.begin() + 1, plain.end())) << "stored scrambled";
    EXPECT_EQ(std::uint8_t(stored[0]), plain[0]) << "byte 0 stays as it is";
    // The checksum covers bytes 4 to 42: 4 + 39 = 43, the size of the whole record.
    EXPECT_EQ(Crc32Update(0, plain.data() + 4, 39), s.SettingsCrc);
    const TDBSettings back = DecodeSettings(stored);
    EXPECT_EQ(back.StudentsSize, s.StudentsSize);
    EXPECT_EQ(back.PasswordHash, s.PasswordHash);
    EXPECT_TRUE(back.CombineTasks);
    EXPECT_FALSE(back.Compression);
}

TEST_F(DataBaseFiles, DamagedDataFiles)
{
    // A changed byte in a compressed file is always caught.
    for (bool checkSum : {false, true}) {
        WriteTexts(kStudentsMinimal, kTestsMinimal + "0123456789ABCDEF=Name\r\n", true, checkSum);
        std::string tests = ReadBytes(dir / "Tests.dat");
        // Changed after the checksums were recorded, so the settings no longer match the file.
        tests[tests.size() / 2] ^= 0x10;
        WriteBytes(dir / "Tests.dat", tests);
        TDataBase db(Dir());
        ExpectRaises<ENerrikError>([&] { db.Load(); }, "Ошибка контрольной суммы файла Tests.dat"_cp);
    }
    // A changed byte in a plain file only when CheckSum is on.
    for (bool checkSum : {false, true}) {
        WriteTexts(kStudentsMinimal + "0123456789ABCDEF=Name\r\n[0123456789ABCDEF]\r\n", kTestsMinimal, false,
                   checkSum);
        std::string students = ReadBytes(dir / "Students.dat");
        // Turns Name into Lame. The text remains well formed, so nothing but the checksum can
        // tell.
        students[students.find("Name")] = 'L';
        WriteBytes(dir / "Students.dat", students);
        TDataBase db(Dir());
        if (checkSum) {
            ExpectRaises<ENerrikError>([&] { db.Load(); }, "Ошибка контрольной суммы файла Students.dat"_cp);
        } else {
            // With CheckSum off the changed name is loaded as it stands.
            db.Load();
            EXPECT_EQ(db.Faculties()[0].Name, "Lame");
        }
    }
}

// A text whose own CRC is wrong is refused before anything it says, however
// it is read (as saved or not, from a plain or a compressed file), and a
// failure of Students.dat comes before one of Tests.dat.
TEST_F(DataBaseFiles, TextChecksumComesFirst)
{
    TDataBase saved(Dir());
    Fill(saved);
    const std::string asSaved = saved.StudentsText();
    // A leading comment line leaves the content alone but takes the text out of the form Save
    // writes, so it goes through the general reader.
    const std::string edited = ";\r\n" + asSaved;
    // Decodes, changes and encodes again, so that the settings' own checksum fits and the load
    // gets as far as the data files.
    const auto setSettings = [&](const std::function<void(TDBSettings&)>& change) {
        TDBSettings settings = DecodeSettings(ReadBytes(dir / "Settings.dat"));
        change(settings);
        WriteBytes(dir / "Settings.dat", EncodeSettings(settings));
    };
    for (const bool compress : {false, true})
        for (const std::string* students : {&asSaved, &edited}) {
            SCOPED_TRACE(std::string(compress ? "compressed, " : "plain, ") +
                         (students == &asSaved ? "as saved" : "edited"));
            WriteTexts(*students, saved.TestsText(), compress, true);
            {
                // First shows that the untouched files load, so the failure below comes from the
                // checksum alone.
                TDataBase db(Dir());
                db.Load();
                EXPECT_EQ(db.StudentCount(), 2);
            }
            setSettings([](TDBSettings& settings) { settings.StudentsDataCrc ^= 1; });
            if (!compress) {
                // Plain: the file's CRC is its text's.
                setSettings([](TDBSettings& settings) { settings.StudentsFileCrc = settings.StudentsDataCrc; });
            }
            TDataBase db(Dir());
            ExpectRaises<ENerrikError>([&] { db.Load(); }, "Ошибка контрольной суммы файла Students.dat"_cp);
            // The checksum is tested before any of the text reaches the model.
            EXPECT_TRUE(db.Faculties().empty());

            // With Tests.dat damaged as well, Students.dat is named.
            std::string tests = ReadBytes(dir / "Tests.dat");
            tests[tests.size() / 2] ^= 0x10;
            WriteBytes(dir / "Tests.dat", tests);
            TDataBase both(Dir());
            ExpectRaises<ENerrikError>([&] { both.Load(); }, "Ошибка контрольной суммы файла Students.dat"_cp);
        }
}

TEST_F(DataBaseFiles, WrongTextSizeOfACompressedFile)
{
    SaveFilled(true);
    TDataBase saved(Dir());
    // Loading first supplies settings with the real sizes and checksums; just one size is then
    // made wrong.
    saved.Load();
    TDBSettings settings = saved.Settings;
    settings.TestsSize += 1;
    WriteBytes(dir / "Settings.dat", EncodeSettings(settings));
    TDataBase db(Dir());
    ExpectRaises<EDBException>([&] { db.Load(); }, "Ошибка при вызове метода библиотеки сжатия (код ошибки 10)"_cp);
    // Students.dat is read before Tests.dat, so its data is already in the model when the second
    // file fails. Loaded stays false, which blocks a save.
    EXPECT_FALSE(db.Faculties().empty()) << "what was read before stays";
    EXPECT_FALSE(db.Loaded);
}

TEST_F(DataBaseFiles, MissingAndEmptyDataFiles)
{
    // An empty file has matching checksums here, so it is the missing content that is refused.
    WriteTexts("", kTestsMinimal);
    TDataBase empty(Dir());
    ExpectRaises<ENerrikError>([&] { empty.Load(); }, "Ошибка данных в файле Students.dat"_cp);

    WriteTexts(kStudentsMinimal, kTestsMinimal);
    fs::remove(dir / "Tests.dat");
    TDataBase missing(Dir());
    ExpectRaises<ENerrikError>([&] { missing.Load(); }, "Ошибка доступа к файлу Tests.dat"_cp);
    EXPECT_FALSE(missing.Loaded);
}

TEST_F(DataBaseFiles, DamagedTexts)
{
    const std::string f = "0123456789ABCDEF";
    const std::string g = "1111111111111111";
    const std::string s = "2222222222222222";
    // A sound faculty, group and student, except that TestLog=1 promises a line TL0 which is not
    // there. Lines added behind it fall into the student's section, so each case can supply its
    // own TL0.
    const std::string tree = kInfo + "[Faculties]\r\n" + f + "=F\r\n[" + f + "]\r\n" + g + "=G\r\n[" + g + "]\r\n" + s +
                             "=S\r\n[" + s + "]\r\nTestLog=1\r\nRestricted=1\r\nR0=" + f + ",1,104,-1\r\n";
    const std::string test = "3333333333333333";
    // Ends inside the test's own section, so a case can add its keys directly.
    const std::string testHead = kInfo + "[Tests]\r\n" + test + "=T\r\n[" + test + "]\r\n";
    const std::string tests = testHead + "Time=1\r\nVariants=1\r\nExercises=1\r\nE000=0100\r\n";
    const std::string ini = "Исключительная ситуация при вызове метода класса TIniFile ("_cp;
    const std::string item = "Ошибка в одном из файлов базы данных"_cp;

    struct Case {
        const char* what;
        std::string students, tests, message;
        bool db; // EDBException rather than ENerrikError
    };
    // Each row breaks one text and names the first error Load must report. Counts and prices come
    // before the task keys: the rows with eleven variants or too few prices have no E keys either,
    // yet are refused for the earlier reason. The last row gives a faculty and a test the same
    // identifier, which must be unique across both files.
    const Case cases[] = {
        {"no Faculties", kInfo, tests, "Ошибка данных в файле Students.dat"_cp, false},
        {"no faculty section", kInfo + "[Faculties]\r\n" + f + "=F\r\n", tests, "Ошибка данных в файле Students.dat"_cp,
         false},
        {"no Information", "[Faculties]\r\n", tests, ini + "Value does not exist)", true},
        {"no TL0", tree, tests, ini + "Value does not exist)", true},
        {"TestLog not a number", tree + "TestLog=x\r\n", tests, ini + "Value is not an integer)", true},
        {"bad grade", tree + "TL0=" + f + ",1,2,3,4x\r\n", tests, item, false},
        {"bad grade text", tree + "TL0=" + f + ",1,2,3,four\r\n", tests, item, false},
        {"missing grade", tree + "TL0=" + f + ",1,2,3\r\n", tests, item, false},
        {"bad test id", tree + "TL0=XYZ,1,2,3,4.0\r\n", tests, item, false},
        {"bad task pair", tree + "TL0=" + f + ",1,2,3,4.0;1,x\r\n", tests, item, false},
        {"bad faculty key", kInfo + "[Faculties]\r\nABC=F\r\n[ABC]\r\n", tests, item, false},
        {"twice the same id", kInfo + "[Faculties]\r\n" + f + "=F\r\n[" + f + "]\r\n" + f + "=G\r\n", tests,
         "Совпадение уникальных идентификаторов"_cp, true},
        {"no Tests", kStudentsMinimal, kInfo, "Ошибка данных в файле Tests.dat"_cp, false},
        {"no Time", kStudentsMinimal, testHead + "Variants=0\r\nExercises=0\r\n", ini + "Value does not exist)", true},
        {"no task key", kStudentsMinimal, testHead + "Time=1\r\nVariants=1\r\nExercises=2\r\nE000=00\r\n",
         ini + "Value does not exist)", true},
        {"short task", kStudentsMinimal, testHead + "Time=1\r\nVariants=1\r\nExercises=1\r\nE000=0\r\n", item, false},
        {"empty task", kStudentsMinimal, testHead + "Time=1\r\nVariants=1\r\nExercises=1\r\nE000=\r\n", item, false},
        {"odd task digit", kStudentsMinimal, testHead + "Time=1\r\nVariants=1\r\nExercises=1\r\nE000=01AG\r\n", item,
         false},
        {"lower-case task", kStudentsMinimal, testHead + "Time=1\r\nVariants=1\r\nExercises=1\r\nE000=01ab\r\n", item,
         false},
        {"bad price", kStudentsMinimal, tests + "EPrices=x,1.0\r\n", item, false},
        {"too few prices", kStudentsMinimal, testHead + "Time=1\r\nVariants=1\r\nExercises=2\r\nEPrices=1.0\r\n", item,
         false},
        {"eleven variants", kStudentsMinimal, testHead + "Time=1\r\nVariants=11\r\nExercises=1\r\n",
         "Ошибка данных в файле Tests.dat"_cp, false},
        {"test id shared with a faculty", kInfo + "[Faculties]\r\n" + test + "=F\r\n[" + test + "]\r\n", tests,
         "Совпадение уникальных идентификаторов"_cp, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The checksums are computed from the damaged text, so it is the parser and not the
        // checksum that refuses it.
        WriteTexts(c.students, c.tests);
        TDataBase db(Dir());
        if (c.db)
            ExpectRaises<EDBException>([&] { db.Load(); }, c.message);
        else
            ExpectRaises<ENerrikError>([&] { db.Load(); }, c.message);
        EXPECT_FALSE(db.Loaded);
    }

    // The same texts without damage load, restrictions taken as stored.
    WriteTexts(tree + "TL0=" + f + ",1,2,3,4.5;1,2,3\r\n", tests + "EPrices=\r\n");
    TDataBase db(Dir());
    db.Load();
    const auto& student = db.Faculties()[0].Groups[0].Students[0];
    // Of 1,2,3 the first two make a pair; the 3 left over is dropped.
    EXPECT_EQ(student.TestLog[0].UsExercises.size(), 1u) << "an incomplete pair ends the list";
    // The line holds 1, 104 and -1. The two numbers outside the range of the set are skipped
    // without an error.
    EXPECT_EQ(student.Restricted[0].Forbidden.count(), 1u);
    EXPECT_TRUE(student.Restricted[0].Forbidden.test(1));
    // A key with no value means no prices, while a list shorter than the number of tasks is an
    // error.
    EXPECT_TRUE(db.Tests()[0].EPrices.empty());
    EXPECT_EQ(db.Tests()[0].Variants[0][0].TypeId, 1);
    // 0100 is the type byte 01 and one data byte 00, so the slot is not empty.
    EXPECT_EQ(db.Tests()[0].Variants[0][0].Data.Data, std::vector<std::uint8_t>{0});
}

TEST_F(DataBaseFiles, SaveRefusedAfterAFailedLoad)
{
    SaveFilled(false);
    WriteBytes(dir / "Tests.dat", "garbage");
    TDataBase db(Dir());
    EXPECT_THROW(db.Load(), ENerrikError);
    // Students.dat alone was read without trouble, yet saving it is refused as well: one failed
    // file blocks the whole database.
    ExpectRaises<ENerrikError>([&] { db.Save(SaveStudents); },
                               "База данных не может быть сохранена, так как ее загрузка была выполнена с ошибками"_cp);
}

// A save cut after any number of file operations (the process killed there)
// leaves a database that loads as either the old or the new one.
TEST_F(DataBaseFiles, SaveCutAtEveryStepLeavesOldOrNew)
{
    for (bool compress : {false, true}) {
        int steps = 0;
        std::string oldText, newText;
        // Has no upper limit: the loop ends at the first cut number that the save does not reach.
        for (int cut = 0;; ++cut) {
            SCOPED_TRACE(cut);
            // Each round starts from a freshly saved old database, since the round before may have
            // left the new one.
            fs::remove_all(dir);
            fs::create_directories(dir);
            {
                TDataBase db(Dir());
                db.AddFaculty("Old");
                db.Settings.Compression = compress;
                db.Save(SaveSettings | SaveStudents | SaveTests);
                oldText = db.StudentsText();
            }
            TDataBase db(Dir());
            db.Load();
            db.AddFaculty("New");
            db.AddTest("Test");
            db.ChangePassword("", "new");
            newText = db.StudentsText();
            // Empties the output buffers first, so that the child does not inherit pending text
            // and print it a second time.
            std::fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The hook runs before each step. _exit ends the child at once, without
                // destructors or other cleaning up, as if it had been killed.
                db.SaveStepHook = [cut](int step) {
                    if (step == cut)
                        ::_exit(3);
                };
                try {
                    // Exit code 3 means cut, 0 that the save ran to its end, and 1 that it raised
                    // an exception, which the parent treats as a failure.
                    db.Save(SaveStudents | SaveTests);
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            const bool finished = WEXITSTATUS(status) == 0;
            ASSERT_TRUE(finished || WEXITSTATUS(status) == 3);

            // Loading in the parent either completes a committed save or discards an uncommitted
            // one.
            TDataBase back(Dir());
            back.Load();
            // The number of faculties decides which version this is. The text, the tests and the
            // password must then all belong to that same version.
            const bool isNew = back.Faculties().size() == 2;
            EXPECT_EQ(back.StudentsText().find("=New\r\n") != std::string::npos, isNew);
            EXPECT_EQ(back.TestCount(), isNew ? 1 : 0) << "both data files from the same save";
            EXPECT_EQ(back.Settings.PasswordHash, TDataBase::HashPassword(isNew ? "new" : ""));
            EXPECT_EQ(Entries(), kWhole) << "the load cleared what the save left";
            // Steps 0 to 2 write the new files and step 3 commits. A cut at 3 comes just before
            // the commit and keeps the old data; from 4 on the new data counts even if no file has
            // been replaced yet.
            if (cut >= 4)
                EXPECT_TRUE(isNew) << "committed before the cut";
            else
                EXPECT_FALSE(isNew);
            // The save ran through without meeting the cut, so the cut number equals the number of
            // steps.
            if (finished) {
                steps = cut;
                break;
            }
        }
        EXPECT_EQ(steps, 8) << "three files written, committed, three replaced, marker removed";
    }
}

TEST_F(DataBaseFiles, FailedSaveKeepsTheOldFilesAndTheRecordedChecksums)
{
    SaveFilled(true);
    const std::string before = ReadBytes(dir / "Students.dat");
    TDataBase db(Dir());
    db.Load();
    const TDBSettings settings = db.Settings;
    db.AddFaculty("More");
    // Throws at the second step, when one new file has been written and nothing is committed.
    db.SaveStepHook = [](int step) {
        if (step == 1)
            throw ENerrikError("disk full");
    };
    EXPECT_THROW(db.Save(SaveStudents | SaveTests), ENerrikError);
    // The checksums in memory must go on describing the files on disk. New values kept here would
    // be written by the next save of the settings, and the old files would then fail to load.
    EXPECT_EQ(db.Settings.StudentsFileCrc, settings.StudentsFileCrc);
    EXPECT_EQ(ReadBytes(dir / "Students.dat"), before);
    EXPECT_EQ(Entries(), kWhole);
    // Must be taken off, or the next save would fail at the same step.
    db.SaveStepHook = nullptr;
    db.Save(SaveSettings);
    TDataBase back(Dir());
    back.Load(); // Settings.dat still describes the old data files
    // The two faculties of Fill: the one added later was not stored by the failed save.
    EXPECT_EQ(back.Faculties().size(), 2u);
}

TEST_F(DataBaseFiles, LogEntriesReadAlikeInEveryAcceptedForm)
{
    // Save's own form takes a fast path; any other accepted spelling must give the same entry.
    const std::string f = "0123456789ABCDEF";
    const std::string g = "1111111111111111";
    const std::string s = "2222222222222222";
    const std::string tree = kInfo + "[Faculties]\r\n" + f + "=F\r\n[" + f + "]\r\n" + g + "=G\r\n[" + g + "]\r\n" + s +
                             "=S\r\n[" + s + "]\r\nTestLog=1\r\nRestricted=0\r\n";
    // The first form is what Save writes. The others add leading zeros, give the grade fewer or
    // more decimals, or end with a comma, whose empty last item closes the task list.
    const char* forms[] = {
        ",2,800000000,754,4.3700;1,3,2,5",  ",02,800000000,754,4.37;1,3,2,5",     ",2,0800000000,754,4.370000;1,3,2,5",
        ",2,800000000,754,4.3700;1,3,2,5,", ",2,800000000,0754,4.3700;01,3,2,05",
    };
    std::vector<TDBTestLog> entries;
    for (const char* form : forms) {
        TDataBase db(Dir());
        db.ParseStudentsText(tree + "TL0=" + f + form + "\r\n");
        // The entry is copied out because the database ends with this round. Here at() throws if a
        // level is missing, where an index would read past the end.
        entries.push_back(db.Faculties().at(0).Groups.at(0).Students.at(0).TestLog.at(0));
    }
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const auto& a = entries[0];
        const auto& b = entries[i];
        EXPECT_EQ(b.TestUID, a.TestUID) << forms[i];
        EXPECT_EQ(b.Variant, a.Variant) << forms[i];
        // Compared for equality and not within a tolerance: both ways of reading must arrive at
        // the very same number, and so must the grade below.
        EXPECT_EQ(b.StartTime, a.StartTime) << forms[i];
        EXPECT_EQ(b.Duration, a.Duration) << forms[i];
        EXPECT_EQ(b.Grade, a.Grade) << forms[i];
        ASSERT_EQ(b.UsExercises.size(), a.UsExercises.size()) << forms[i];
        for (std::size_t k = 0; k < a.UsExercises.size(); ++k) {
            EXPECT_EQ(b.UsExercises[k].VariantNo, a.UsExercises[k].VariantNo) << forms[i];
            EXPECT_EQ(b.UsExercises[k].TaskNo, a.UsExercises[k].TaskNo) << forms[i];
        }
    }
    // Anchors the comparison to real values, since the forms could otherwise agree on a wrong
    // entry.
    EXPECT_EQ(entries[0].Grade, 4.37);
    EXPECT_EQ(entries[0].UsExercises.size(), 2u);
}
