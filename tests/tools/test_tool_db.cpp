/*
 * Drives the tool's db command through verify, unpack and pack, with TDataBase used directly to
 * prepare folders and to inspect what the tool wrote. Data goes from a database folder to two ini
 * texts, may be edited there, and goes back into the same or a new folder. Failures to load
 * database content give code 1 with the message on standard output; bad arguments and unreadable
 * pack inputs give code 2. The tests share only the folder layout under root, rebuilt for each of
 * them.
 */
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tests/tools/toolTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace nerrik;
namespace fs = std::filesystem;

namespace {

using Result = ToolResult;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ToolDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("nerrik_tool_db_" + std::to_string(::getpid()));
        // Clears what a broken-off run with the same process id may have left, since such a run
        // never reached TearDown.
        fs::remove_all(root);
        fs::create_directories(root / "db");
    }
    void TearDown() override { fs::remove_all(root); }

    Result Tool(const std::string& arguments) const { return RunTool(root, Words(arguments)); }

    std::string Path(const char* name) const { return (root / name).string(); }

    fs::path root;
};

} // namespace

TEST_F(ToolDb, UsageErrors)
{
    for (const char* arguments :
         {"db", "db verify", "db verify a b", "db unpack a", "db pack a", "db pack a b -z", "db repair a"})
        EXPECT_EQ(Tool(arguments).code, 2) << arguments;
    // A folder that does not exist counts as a usage error, code 2; an existing but empty one is a
    // load failure, code 1, as the next test shows.
    EXPECT_EQ(Tool("db verify " + Path("missing")).code, 2);
    EXPECT_EQ(Tool("db pack " + Path("db") + " " + Path("missing")).code, 2);
}

TEST_F(ToolDb, VerifyReportsLoadFailures)
{
    const Result empty = Tool("db verify " + Path("db"));
    EXPECT_EQ(empty.code, 1);
    EXPECT_EQ(empty.out, "error: Ошибка доступа к файлу Settings.dat\n");
}

TEST_F(ToolDb, UnpackPackVerify)
{
    {
        // The block ends this object's life before the tool opens the same folder.
        TDataBase db(Path("db"));
        const TUID group = db.AddItem("Группа"_cp, db.AddFaculty("Факультет"_cp));
        const TUID student = db.AddItem("Студент"_cp, group);
        db.AddItem("Другой"_cp, group);
        const TUID test = db.AddTest("Тест"_cp);
        TDBExercise task;
        task.TypeId = 1;
        task.Data.Data = {1, 2, 3};
        db.SetExercise(0, 0, task, test);
        db.AddTestLog(1, 60, {}, 4.5, 45000, test, student);
        db.AddTestLog(1, 60, {{1, 1}}, 0, 45000, test, student);
        db.ChangePassword("", "secret");
        db.Save(SaveSettings | SaveStudents | SaveTests);
    }
    const std::string counts = "faculties: 1\ngroups: 1\nstudents: 2\ntests: 1\nlog entries: 2\n";
    const Result verified = Tool("db verify " + Path("db"));
    EXPECT_EQ(verified.code, 0);
    EXPECT_EQ(verified.out, counts);

    // Asserted, because everything after it reads the unpacked texts.
    ASSERT_EQ(Tool("db unpack " + Path("db") + " " + Path("out")).code, 0);
    const std::string students = ReadBytes(root / "out" / "Students.ini");
    EXPECT_NE(students.find("=Студент\r\n"_cp), std::string::npos) << "Windows-1251 text";
    // The task appears as hex bytes: type 1 first, then the data 1, 2, 3, giving 01010203.
    EXPECT_NE(ReadBytes(root / "out" / "Tests.ini").find("=01010203\r\n"), std::string::npos);

    // A teacher's edit travels back, and the settings of the folder stay.
    std::string edited = students;
    // The length 7 counts Windows-1251 bytes, one per letter; in UTF-8 the word would take 14. If
    // the name were not found, replace would throw.
    edited.replace(edited.find("Студент"_cp), 7, "Ученик"_cp);
    std::ofstream(root / "out" / "Students.ini", std::ios::binary | std::ios::trunc) << edited;
    // Packing over an existing database replaces the texts but keeps its password; only the
    // compression setting changes.
    ASSERT_EQ(Tool("db pack " + Path("db") + " " + Path("out") + " --compress").code, 0);
    EXPECT_EQ(Tool("db verify " + Path("db")).out, counts);
    TDataBase db(Path("db"));
    db.Load();
    EXPECT_TRUE(db.Settings.Compression);
    // One checksum covers the file as stored and the other the data inside it, so they differ once
    // the file is compressed.
    EXPECT_NE(db.Settings.StudentsFileCrc, db.Settings.StudentsDataCrc) << "stored compressed";
    EXPECT_EQ(db.Settings.PasswordHash, TDataBase::HashPassword("secret"));
    // This student was added first but sits at index 1, behind Другой, which comes earlier by
    // name.
    EXPECT_EQ(db.Faculties()[0].Groups[0].Students[1].Name, "Ученик"_cp);

    // Into a new folder, plain, with default settings.
    ASSERT_EQ(Tool("db pack " + Path("fresh") + " " + Path("out")).code, 0);
    TDataBase fresh(Path("fresh"));
    fresh.Load();
    EXPECT_FALSE(fresh.Settings.Compression);
    EXPECT_EQ(fresh.Settings.PasswordHash, TDataBase::HashPassword(""));
    // Compares from the faculties on, leaving out the header before them, which may differ between
    // two databases. A text without that section would make substr throw.
    const auto tree = [](const std::string& text) { return text.substr(text.find("[FACULTIES]")); };
    EXPECT_EQ(tree(fresh.StudentsText()), tree(db.StudentsText()));
}

TEST_F(ToolDb, PackRefusesDamagedTexts)
{
    fs::create_directories(root / "in");
    // The text breaks off after the creation time, so pack fails on a missing value. It has to
    // fail before writing, as the target folder must stay empty.
    std::ofstream(root / "in" / "Students.ini", std::ios::binary) << "[Information]\r\nCreationTime=0\r\n";
    std::ofstream(root / "in" / "Tests.ini", std::ios::binary) << "[Tests]\r\n";
    const Result result = Tool("db pack " + Path("db") + " " + Path("in"));
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "error: Исключительная ситуация при вызове метода класса TIniFile (Value does not exist)\n");
    EXPECT_TRUE(fs::is_empty(root / "db")) << "nothing written";
}

namespace {

struct TFileCase {
    const char* file; ///< of the database, or of pack's input when it ends in .ini
    bool pipe;        ///< a named pipe in its place, or else a path that fails to read
    bool compressed;
};

} // namespace

// Files that cannot be read in the place of a database's files or of pack's
// inputs: each is refused at once, with the message of a missing one.
TEST_F(ToolDb, UnreadableFilesAreRefusedAtOnce)
{
    const TFileCase cases[] = {
        {"Settings.dat", true, false}, {"Students.dat", true, false}, {"Tests.dat", true, false},
        {"Tests.dat", true, true},     {"Students.dat", true, true},  {"Students.ini", true, false},
        {"Tests.ini", false, false},
    };
    for (const TFileCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.pipe ? " a pipe" : " unreadable") + (c.compressed ? ", compressed" : ""));
        // Both folders are rebuilt for each case, since the previous one left a pipe or link in
        // place of a file. Removing a link does not touch its target.
        fs::remove_all(root / "db");
        fs::remove_all(root / "in");
        fs::create_directories(root / "db");
        {
            TDataBase db(Path("db"));
            db.AddFaculty("Факультет"_cp);
            db.Settings.Compression = c.compressed;
            db.Save(SaveSettings | SaveStudents | SaveTests);
        }
        // Must run while the database is still intact; it also creates the input folder that the
        // ini cases damage.
        ASSERT_EQ(Tool("db unpack " + Path("db") + " " + Path("in")).code, 0);
        const bool input = std::string(c.file).ends_with(".ini");
        const fs::path target = (input ? root / "in" : root / "db") / c.file;
        // Neither a pipe nor a link can be created over an existing file.
        fs::remove(target);
        if (c.pipe)
            MakeFifo(target);
        else
            fs::create_symlink(kUnreadable, target);
        // Pack names the full path on standard error with code 2, while verify names just the file
        // on standard output with code 1.
        if (input) {
            const Result result = Tool("db pack " + Path("db") + " " + Path("in"));
            EXPECT_EQ(result.code, 2);
            EXPECT_EQ(result.err, "error: cannot read " + target.string() + "\n");
        } else {
            const Result result = Tool("db verify " + Path("db"));
            EXPECT_EQ(result.code, 1);
            EXPECT_EQ(result.out, "error: Ошибка доступа к файлу " + std::string(c.file) + "\n");
        }
    }
}
