/*
 * Checks how a database is carried between the program's folder and a removable medium: finding
 * the medium, exporting, importing and keeping backups. Each file test starts with two complete
 * databases of different content and compares whole folders byte by byte, so leftovers count as
 * errors too. The main rule under test is that an import either takes over the complete set or
 * leaves the old database as it was. Failures are caused by removing or damaging files and by a
 * callback that throws at a chosen step.
 */
#include "app/uTransfer.h"
#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"
#include "storage/uDataLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace nerrik;
namespace fs = std::filesystem;

namespace {

const char* const kNames[] = {kSettingsFile, kStudentsFile, kTestsFile};

// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a folder holds, file by file, but for the lock the storage keeps there.
std::map<std::string, std::string> Contents(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    // A subfolder is listed with a fixed text in place of contents, so one left behind makes the
    // comparison fail as well.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != kLockFile)
            files[entry.path().filename().string()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "<folder>";
    return files;
}

// The program's folder with the database "live" and a medium with "imported",
// compressed and with a password, so that every file differs.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders. Remains of an earlier run under the same name are removed first.
        root = fs::temp_directory_path() / ("nerrik_transfer_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "program");
        fs::create_directories(root / "medium");
        // The trailing slash is needed because file names are simply appended to these strings.
        program = (root / "program").string() + "/";
        medium = (root / "medium").string() + "/";
        Write(program, "live"_cp, false);
        Write(medium, "imported"_cp, true);
        // Taken once the database is written: the state to which a failed import must leave the
        // folder equal.
        before = Contents(program);
    }
    void TearDown() override { fs::remove_all(root); }

    static void Write(const std::string& dir, const std::string& name, bool compressed)
    {
        TDataBase db(dir);
        // Evaluated from the inside out: the faculty's UID is the parent of the group, and the
        // group's UID is the parent of the student.
        db.AddItem("Иванов Иван"_cp, db.AddItem("Группа"_cp, db.AddFaculty(name)));
        db.AddTest(name);
        db.Settings.Compression = compressed;
        db.Settings.CheckSum = true;
        if (compressed)
            db.ChangePassword({}, "учитель"_cp);
        db.Save(SaveSettings | SaveStudents | SaveTests);
    }

    // Loads the whole database to get one name, so it also proves that the files in the folder fit
    // together.
    static std::string FacultyOf(const std::string& dir)
    {
        TDataBase db(dir);
        db.Load();
        return db.Faculties().at(0).Name;
    }

    fs::path root;
    std::string program;
    std::string medium;
    std::map<std::string, std::string> before;
};

} // namespace

TEST(Medium, FirstMountUnderTheFoldersInTheirOrder)
{
    // The table mixes good candidates with mounts to be passed over: system folders, another
    // user's stick and mounts that lie more than one level below the media folder.
    const std::string table = "sysfs /sys sysfs rw 0 0\n"
                              "/dev/sda1 / ext4 rw 0 0\n"
                              "tools /mnt/tools/env/v1 tmpfs ro 0 0\n"
                              "/dev/sdg1 /media/anna/DISK/inner vfat rw 0 0\n"
                              "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
                              "/dev/sdb1 /media/other/KEY vfat rw 0 0\n"
                              "/dev/sdd1 /media/anna/MY\\040DISK vfat rw 0 0\n"
                              "/dev/sde1 /media/anna/SECOND vfat rw 0 0\n"
                              "/dev/sdf1 /run/media/anna/STICK vfat rw 0 0\n";
    // The folder's rank comes before the order of lines: /mnt/backup stands earlier in the table
    // but loses to the user's own folder. DISK/inner lies too deep, SECOND comes later, and \040
    // is how the mount table writes a space.
    EXPECT_EQ(MediumFromMounts(table, "anna"), "/media/anna/MY DISK/");
    // Another user's stick is not this user's medium.
    EXPECT_EQ(MediumFromMounts(table, "boris"), "/mnt/backup/");
    // Without a user name, a mount directly under /media is taken, ahead of /mnt/backup.
    EXPECT_EQ(MediumFromMounts(table + "/dev/sdh1 /media/KEY vfat rw 0 0\n", ""), "/media/KEY/");
    EXPECT_EQ(MediumFromMounts("/dev/sdf1 /run/media/anna/STICK vfat rw 0 0\n/dev/sdb1 /media/KEY vfat rw 0 0", "anna"),
              "/run/media/anna/STICK/");
    EXPECT_EQ(MediumFromMounts("/dev/sdc1 /mnt/backup ext4 rw 0 0\n/dev/sda2 /mnt ext4 rw 0 0\n", "anna"),
              "/mnt/backup/");
    // The folders / and /mnt are not media themselves, and the last line is too short to describe
    // a mount.
    EXPECT_EQ(MediumFromMounts("/dev/sda1 / ext4 rw 0 0\n/dev/sda2 /mnt ext4 rw 0 0\n/dev/x /media\n", "anna"),
              std::nullopt);
    EXPECT_EQ(MediumFromMounts("", "anna"), std::nullopt);
}

TEST_F(Transfer, MediumNamedByTheVariable)
{
    ::setenv(kMediaVariable, (root / "medium").c_str(), 1);
    // The variable was set without a slash at the end, yet the result has one, ready for file
    // names to be appended.
    EXPECT_EQ(FindMedium(), medium);
    ::setenv(kMediaVariable, medium.c_str(), 1);
    EXPECT_EQ(FindMedium(), medium);
    ::setenv(kMediaVariable, (root / "none").c_str(), 1);
    EXPECT_EQ(FindMedium(), std::nullopt);
    ::setenv(kMediaVariable, (medium + kTestsFile).c_str(), 1);
    // The variable names an existing file here, which is no more a medium than a missing folder
    // is.
    EXPECT_EQ(FindMedium(), std::nullopt);
    ::unsetenv(kMediaVariable);
}

TEST_F(Transfer, ExportReplacesOlderFilesByteForByte)
{
    // Clearing the medium is a call of its own, made before the export. It removes the database
    // files, and the unrelated notes.txt written afterwards must survive the export.
    RemoveDatabaseFiles(medium);
    EXPECT_TRUE(Contents(medium).empty());
    WriteBytes(medium + "notes.txt", "kept");
    ASSERT_TRUE(ExportDatabaseFiles(program, medium));
    auto expected = before;
    expected["notes.txt"] = "kept";
    EXPECT_EQ(Contents(medium), expected);
    EXPECT_EQ(FacultyOf(medium), "live"_cp);
}

TEST_F(Transfer, ExportStopsAtTheFirstFileThatCannotBeCopied)
{
    RemoveDatabaseFiles(medium);
    // A missing source file makes the export fail part of the way through.
    fs::remove(program + kStudentsFile);
    EXPECT_FALSE(ExportDatabaseFiles(program, medium));
    // Tests.dat went first; nothing half written is left under any name.
    EXPECT_EQ(Contents(medium), (std::map<std::string, std::string>{{kTestsFile, before[kTestsFile]}}));
    EXPECT_FALSE(ExportDatabaseFiles(program, (root / "none").string() + "/"));
}

TEST_F(Transfer, ImportReplacesTheDatabaseAndKeepsBackups)
{
    // The backup is a separate step and must come before the import, which replaces the files it
    // copies.
    BackupDatabaseFiles(program);
    ASSERT_TRUE(ImportDatabaseFiles(medium, program));
    auto expected = Contents(medium);
    for (const char* name : kNames) {
        // The four characters from the last dot are exchanged, so Students.dat becomes
        // Students.bak. It must hold the bytes from before the import.
        const std::string backup = std::string(name).replace(std::string(name).rfind('.'), 4, ".bak");
        expected[backup] = before[name];
    }
    EXPECT_EQ(Contents(program), expected);
    EXPECT_EQ(FacultyOf(program), "imported"_cp);
}

TEST_F(Transfer, ImportOfASetThatDoesNotLoadLeavesTheDatabase)
{
    // Read while the set is still whole; the cases below cut or change this copy.
    const std::string students = ReadBytes(medium + kStudentsFile);
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"no Tests.dat", [&] { fs::remove(medium + kTestsFile); }},
        {"no Settings.dat", [&] { fs::remove(medium + kSettingsFile); }},
        {"Students.dat cut short",
         [&] { WriteBytes(medium + kStudentsFile, students.substr(0, students.size() / 2)); }},
        {"Students.dat changed",
         [&] {
             std::string changed = students;
             // XOR with a mask other than zero is certain to change the byte, whatever its value
             // was.
             changed[changed.size() / 2] ^= 0x55;
             WriteBytes(medium + kStudentsFile, changed);
         }},
        {"Settings.dat of other files", [&] { WriteBytes(medium + kSettingsFile, before[kSettingsFile]); }},
    };
    // The medium is written anew for each case and then spoiled in one way. The program's folder
    // is not restored between cases, because each refused import has to leave it untouched anyway.
    for (const auto& c : cases) {
        fs::remove_all(medium);
        fs::create_directories(medium);
        Write(medium, "imported"_cp, true);
        c.spoil();
        EXPECT_FALSE(ImportDatabaseFiles(medium, program)) << c.what;
        EXPECT_EQ(Contents(program), before) << c.what;
    }
    EXPECT_EQ(FacultyOf(program), "live"_cp);
}

TEST_F(Transfer, ImportCutWhileWritingBesideTheDatabase)
{
    for (int step = 0; step < 4; ++step) {
        // The import calls this with the number of the step it has reached. A throw at any of
        // steps 0 to 3 must turn into a plain false, with no temporary file left beside the
        // database.
        const auto fail = [step](int at) {
            if (at == step)
                throw ENerrikError("disk full");
        };
        EXPECT_FALSE(ImportDatabaseFiles(medium, program, fail)) << step;
        EXPECT_EQ(Contents(program), before) << step;
    }
    // Once the set is committed, a replacement cut short is the next load's to finish.
    const auto failRename = [](int at) {
        if (at == 5)
            throw ENerrikError("device gone");
    };
    // Success is reported although the replacement was cut short, because the new set is already
    // complete on disk.
    EXPECT_TRUE(ImportDatabaseFiles(medium, program, failRename));
    // This load finishes the replacement, so it has to come before the folders are compared.
    EXPECT_EQ(FacultyOf(program), "imported"_cp);
    EXPECT_EQ(Contents(program), Contents(medium));
}

TEST_F(Transfer, BackupFailureLeavesTheDatabaseFiles)
{
    fs::remove(program + kTestsFile);
    before = Contents(program);
    // Caught by hand and not with EXPECT_THROW because the text of the message is checked too.
    try {
        BackupDatabaseFiles(program);
        ADD_FAILURE() << "no exception";
    } catch (const ENerrikError& e) {
        EXPECT_EQ(Cp1251ToUtf8(e.what()), "Ошибка при создании резервной копии файлов базы данных");
    }
    for (const char* name : {kSettingsFile, kStudentsFile})
        EXPECT_EQ(ReadBytes(program + name), before[name]);
    EXPECT_FALSE(fs::exists(program + "Tests.bak"));
}
