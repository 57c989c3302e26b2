// Several processes on one database folder: the lock file's waits and
// give-ups, loads during saves, saves during saves, appends from several
// programs, and cuts inside the recovery of a cut save.

#include "base/uErrors.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "storage/uDataFile.h"
#include "storage/uDataLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

using namespace nerrik;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Runs Body in a child process; its exit code is 0 when Body gave true.
pid_t Spawn(const std::function<bool()>& Body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        bool ok = false;
        try {
            ok = Body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child %d: %s\n", int(::getpid()), Cp1251ToUtf8(e.what()).c_str());
        }
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    return child;
}

/// The exit code of a child; -1 when a signal ended it.
int Reap(pid_t Child)
{
    int status = 0;
    if (::waitpid(Child, &status, 0) != Child)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A pipe for one word from one process to another.
struct TSignal {
    int Ends[2] = {-1, -1};
    TSignal() { EXPECT_EQ(::pipe(Ends), 0); }
    ~TSignal()
    {
        for (int fd : Ends)
            if (fd >= 0)
                ::close(fd);
    }
    void Send() const
    {
        const char c = 1;
        EXPECT_EQ(::write(Ends[1], &c, 1), 1);
    }
    /// True once a word came; false when every writer is gone.
    bool Receive() const
    {
        char c = 0;
        return ::read(Ends[0], &c, 1) == 1;
    }
};

class DataLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("nerrik_lock_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Dir() const { return dir.string() + "/"; }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    const std::vector<std::string> kWhole{"Database.lock", "Settings.dat", "Students.dat", "Tests.dat"};

    /// A database of one faculty with one group and one student, and one
    /// test of one variant, both named Name.
    TUID Create(const std::string& Name, bool Compress = false)
    {
        TDataBase db(Dir());
        const TUID student = db.AddItem("Студент"_cp, db.AddItem("Группа"_cp, db.AddFaculty(Name)));
        const TUID test = db.AddTest(Name);
        TDBExercise task;
        task.TypeId = 1;
        task.Data.Data = {1, 2, 3};
        db.SetExercise(0, 0, task, test);
        db.Settings.Compression = Compress;
        db.Save(SaveSettings | SaveStudents | SaveTests);
        return student;
    }

    /// A child holding the folder's lock in Mode until Release is sent; Held
    /// is sent once it holds it.
    pid_t Holder(TLockMode Mode, const TSignal& Held, const TSignal& Release)
    {
        return Spawn([&, Mode] {
            const TDataLock lock(Dir(), Mode, kSettingsFile, {});
            Held.Send();
            Release.Receive();
            return true;
        });
    }

    fs::path dir;
};

const std::string kWaiting = "Ожидание доступа к базе данных, занятой другой программой...";

} // namespace

// Another program holding the folder: a load beside a reader goes on, any
// other use waits, says so, and gives up with the access message of the file
// it was about to open, having changed nothing.
TEST_F(DataLock, HeldFolderWaitsThenGivesUpChangingNothing)
{
    Create("Ф"_cp);
    const std::string students = ReadBytes(dir / "Students.dat");
    const std::string settings = ReadBytes(dir / "Settings.dat");
    struct TCase {
        TLockMode Held;
        int Save;            ///< parts saved; 0 loads
        const char* Refused; ///< the file named; nothing when it goes on
    };
    const TCase cases[] = {
        {TLockMode::Shared, 0, nullptr},
        {TLockMode::Shared, SaveStudents, "Students.dat"},
        {TLockMode::Shared, SaveSettings, "Settings.dat"},
        {TLockMode::Exclusive, 0, "Settings.dat"},
        {TLockMode::Exclusive, SaveStudents | SaveTests, "Tests.dat"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.Held)) + " " + std::to_string(c.Save));
        TDataBase db(Dir());
        if (c.Save) {
            db.Load();
            db.AddFaculty("Новый"_cp);
        }
        TSignal held, release;
        const pid_t child = Holder(c.Held, held, release);
        ASSERT_TRUE(held.Receive());
        std::vector<std::string> statuses;
        db.ShowStatus = [&](const std::string& s) { statuses.push_back(Cp1251ToUtf8(s)); };
        db.LockWaitMs = 150;
        std::string error;
        try {
            if (c.Save)
                db.Save(c.Save);
            else
                db.Load();
        } catch (const ENerrikError& e) {
            error = Cp1251ToUtf8(e.what());
        }
        release.Send();
        EXPECT_EQ(Reap(child), 0);
        if (!c.Refused) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(db.Faculties().size(), 1u);
            continue;
        }
        EXPECT_EQ(error, "Ошибка доступа к файлу " + std::string(c.Refused));
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.front(), kWaiting);
        EXPECT_EQ(statuses.size(), 1u) << "nothing begun";
        EXPECT_EQ(ReadBytes(dir / "Students.dat"), students);
        EXPECT_EQ(ReadBytes(dir / "Settings.dat"), settings);
        EXPECT_EQ(Entries(), kWhole);
        if (!c.Save) {
            EXPECT_FALSE(db.Loaded) << "nothing may be saved over a folder that was not read";
            EXPECT_THROW(db.Save(SaveSettings | SaveStudents | SaveTests), ENerrikError);
            EXPECT_EQ(ReadBytes(dir / "Students.dat"), students);
        }
    }
}

// The wait ends as soon as the other program lets go, and the work is done.
TEST_F(DataLock, WaitEndsWhenTheFolderIsReleased)
{
    Create("Ф"_cp);
    TSignal held, release;
    const pid_t child = Holder(TLockMode::Exclusive, held, release);
    ASSERT_TRUE(held.Receive());
    TDataBase db(Dir());
    std::vector<std::string> statuses;
    db.ShowStatus = [&](const std::string& s) {
        statuses.push_back(Cp1251ToUtf8(s));
        if (statuses.size() == 1)
            release.Send();
    };
    db.Load();
    EXPECT_EQ(Reap(child), 0);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], kWaiting);
    EXPECT_EQ(statuses[1], "Загрузка настроек...");
    EXPECT_EQ(db.Faculties().size(), 1u);
}

// A load while a save is between writing its files and replacing the old
// ones neither reads a mixture nor removes the writer's files: it waits,
// and the save then completes.
TEST_F(DataLock, LoadDuringASaveLeavesTheWriterAlone)
{
    Create("Старый"_cp);
    for (const int pause : {1, 3, 5}) {
        SCOPED_TRACE(pause);
        TSignal paused, resume;
        const pid_t writer = Spawn([&] {
            TDataBase db(Dir());
            db.Load();
            db.RenameItem("Новый"_cp, db.Faculties()[0].UID);
            db.RenameItem("Новый"_cp, db.Tests()[0].UID);
            db.SaveStepHook = [&](int step) {
                if (step == pause) {
                    paused.Send();
                    resume.Receive();
                }
            };
            db.Save(SaveStudents | SaveTests);
            return true;
        });
        ASSERT_TRUE(paused.Receive());
        TDataBase early(Dir());
        early.LockWaitMs = 100;
        EXPECT_THROW(early.Load(), ENerrikError);
        resume.Send();
        EXPECT_EQ(Reap(writer), 0) << "the writer's files were left to it";
        TDataBase back(Dir());
        back.Load();
        EXPECT_EQ(back.Faculties()[0].Name, "Новый"_cp);
        EXPECT_EQ(back.Tests()[0].Name, "Новый"_cp);
        EXPECT_EQ(Entries(), kWhole);
        {
            TDataBase again(Dir());
            again.Load();
            again.RenameItem("Старый"_cp, again.Faculties()[0].UID);
            again.RenameItem("Старый"_cp, again.Tests()[0].UID);
            again.Save(SaveStudents | SaveTests);
        }
    }
}

// Readers and writers at once, many rounds: every load sees both data files
// of one save, and every save that reports success is the database after it.
TEST_F(DataLock, ReadersAndWritersAtOnceSeeWholeDatabases)
{
    Create("w0r0"_cp, true);
    constexpr int kWriters = 2;
    constexpr int kReaders = 2;
    constexpr int kRounds = 15;
    std::vector<pid_t> children;
    for (int w = 1; w <= kWriters; ++w)
        children.push_back(Spawn([&, w] {
            for (int r = 1; r <= kRounds; ++r) {
                TDataBase db(Dir());
                db.Load();
                const std::string name = "w" + std::to_string(w) + "r" + std::to_string(r);
                db.RenameItem(name, db.Faculties()[0].UID);
                db.RenameItem(name, db.Tests()[0].UID);
                db.Settings.Compression = r % 2 == 0;
                db.Save(SaveSettings | SaveStudents | SaveTests);
                TDataBase back(Dir());
                back.Load();
                // A later save of the other writer may have come in between.
                if (back.Faculties()[0].Name != back.Tests()[0].Name)
                    return false;
            }
            return true;
        }));
    for (int k = 0; k < kReaders; ++k)
        children.push_back(Spawn([&] {
            for (int r = 0; r < 2 * kRounds; ++r) {
                TDataBase db(Dir());
                db.Load();
                if (db.Faculties()[0].Name != db.Tests()[0].Name || db.Tests()[0].Variants.size() != 1)
                    return false;
            }
            return true;
        }));
    for (const pid_t child : children)
        EXPECT_EQ(Reap(child), 0);
    TDataBase back(Dir());
    back.Load();
    EXPECT_EQ(back.Faculties()[0].Name, back.Tests()[0].Name);
    EXPECT_EQ(back.Faculties()[0].Name.substr(2), "r" + std::to_string(kRounds));
    EXPECT_EQ(Entries(), kWhole);
}

// N programs, each having loaded the folder once, append K entries each to
// one student's log through the save that applies them again to what is on
// disk: N x K entries are there at the end, none twice.
TEST_F(DataLock, AppendsFromSeveralProgramsAreAllKept)
{
    const TUID student = Create("Ф"_cp);
    constexpr int kPrograms = 3;
    constexpr int kAppends = 12;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p)
        children.push_back(Spawn([&, p] {
            TDataBase db(Dir());
            db.Load();
            const TUID test = db.Tests()[0].UID;
            for (int k = 0; k < kAppends; ++k) {
                const auto append = [&](TDataBase& into) {
                    into.AddTestLog(1, p * 100 + k, {}, 3.0, 45000 + p + k / 1000.0, test, student);
                };
                append(db);
                db.SaveReapplied(append);
            }
            return true;
        }));
    for (const pid_t child : children)
        EXPECT_EQ(Reap(child), 0);
    TDataBase back(Dir());
    back.Load();
    const auto& log = back.Faculties()[0].Groups[0].Students[0].TestLog;
    std::set<std::int32_t> durations;
    for (const TDBTestLog& entry : log)
        durations.insert(entry.Duration);
    EXPECT_EQ(log.size(), std::size_t(kPrograms * kAppends));
    EXPECT_EQ(durations.size(), log.size());
}

// A save of one data file keeps Settings.dat describing the other data file
// as another program left it; the save of an attempt also keeps the options
// and password that program set.
TEST_F(DataLock, SaveKeepsWhatItDoesNotWriteAsItIsOnDisk)
{
    Create("Ф"_cp, true);
    TDataBase stale(Dir());
    stale.Load();
    {
        TDataBase other(Dir());
        other.Load();
        other.AddTest("Ещё"_cp);
        other.SetOptions(false, true, false, false, false, false, false);
        other.ChangePassword("", "другой"_cp);
        other.Save(SaveSettings | SaveTests);
    }
    stale.AddFaculty("Второй"_cp);
    stale.Save(SaveStudents);
    TDataBase back(Dir());
    back.Load();
    EXPECT_EQ(back.TestCount(), 2) << "the other program's tests file";
    EXPECT_EQ(back.Faculties().size(), 2u);
    EXPECT_EQ(back.Settings.PasswordHash, stale.Settings.PasswordHash) << "a plain save writes its own settings";

    TDataBase attempt(Dir());
    attempt.Load();
    {
        TDataBase other(Dir());
        other.Load();
        ASSERT_TRUE(other.ChangePassword("", "третий"_cp));
        other.SetOptions(false, false, false, false, false, false, true);
        other.Save(SaveSettings);
    }
    attempt.SaveReapplied([](TDataBase&) {});
    TDataBase last(Dir());
    last.Load();
    EXPECT_EQ(last.Settings.PasswordHash, TDataBase::HashPassword("третий"_cp));
    EXPECT_FALSE(last.Settings.CheckSum);
    EXPECT_TRUE(last.Settings.ViewWithoutPassword);
    EXPECT_EQ(last.TestCount(), 2);
}

// A cut anywhere inside the recovery of a cut save (the process killed
// there) leaves what the next load completes: the new database for a
// committed set, the old one for an uncommitted set.
TEST_F(DataLock, RecoveryCutAtEveryStepIsCompletedByTheNextLoad)
{
    for (const int saveCut : {2, 5}) {
        int steps = -1;
        for (int cut = 0; steps < 0; ++cut) {
            SCOPED_TRACE(std::to_string(saveCut) + " " + std::to_string(cut));
            fs::remove_all(dir);
            fs::create_directories(dir);
            Create("Старый"_cp);
            const pid_t writer = Spawn([&] {
                TDataBase db(Dir());
                db.Load();
                db.RenameItem("Новый"_cp, db.Faculties()[0].UID);
                db.RenameItem("Новый"_cp, db.Tests()[0].UID);
                db.SaveStepHook = [&](int step) {
                    if (step == saveCut)
                        ::kill(::getpid(), SIGKILL);
                };
                db.Save(SaveStudents | SaveTests);
                return true;
            });
            ASSERT_EQ(Reap(writer), -1);
            ASSERT_TRUE(RecoveryPending(Dir()));
            const pid_t recovery = Spawn([&] {
                const TDataLock lock(Dir(), TLockMode::Exclusive, kSettingsFile, {});
                RecoverDatabaseFiles(Dir(), [&](int step) {
                    if (step == cut)
                        ::kill(::getpid(), SIGKILL);
                });
                return true;
            });
            const int code = Reap(recovery);
            ASSERT_TRUE(code == -1 || code == 0) << code;
            if (code == 0)
                steps = cut;
            TDataBase back(Dir());
            back.Load();
            const std::string expected = saveCut >= 4 ? "Новый"_cp : "Старый"_cp;
            EXPECT_EQ(back.Faculties()[0].Name, expected);
            EXPECT_EQ(back.Tests()[0].Name, expected);
            EXPECT_EQ(Entries(), kWhole);
        }
        EXPECT_EQ(steps, saveCut >= 4 ? 3 : 2) << "the files left and the marker";
    }
}

// New files and a marker under the names of earlier versions are still
// completed.
TEST_F(DataLock, LeftoversOfEarlierVersionsAreRecovered)
{
    Create("Старый"_cp);
    const std::string students = ReadBytes(dir / "Students.dat");
    const std::string settings = ReadBytes(dir / "Settings.dat");
    Create("Новый"_cp);
    fs::rename(dir / "Students.dat", dir / "Students.dat.new");
    fs::rename(dir / "Settings.dat", dir / "Settings.dat.new");
    std::ofstream(dir / "Students.dat", std::ios::binary) << students;
    std::ofstream(dir / "Settings.dat", std::ios::binary) << settings;
    std::ofstream(dir / "Database.commit").close();
    TDataBase back(Dir());
    back.Load();
    EXPECT_EQ(back.Faculties()[0].Name, "Новый"_cp);
    EXPECT_EQ(Entries(), kWhole);
}
