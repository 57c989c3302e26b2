/*
 * Tests how an attempt cut short by the end of its program still reaches the student's log.
 * WriteJournal leaves a record of the running attempt in the folder, RecoverJournal turns a
 * left-over record into a log entry of a loaded database and saves it, and the tests then read the
 * files afresh to see what got there. The fixture supplies a temporary folder, a small school and
 * a frozen clock. Where the outcome depends on whether the writing program still runs, the tests
 * fork real processes and kill them or wait for them.
 */
#include "testing/uJournal.h"

#include "attemptSupport.h"
#include "base/uClock.h"
#include "testing/uAttempt.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Dates count days, with the time of day as the fraction: this is noon, an hour is 1.0 / 24 and a
// second 1.0 / 86400.
constexpr double kToday = 45000.5;

class Journal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is shared by the whole test program. Freezing it makes the expected durations
        // exact, and TearDown has to release it or the next test would start with it frozen.
        Clock::Freeze(kToday, 1000);
        // This object ends with SetUp, so the tests get at the school by loading the folder again.
        TDataBase db(folder.Dir());
        school = MakeSchool(db);
    }
    void TearDown() override { Clock::Release(); }

    std::string JournalPath() const { return folder.Dir() + kJournalFile; }

    TJournalRecord Record(double startTime) const { return {school.Student, school.Computability, 2, startTime}; }

    // The student's log as the files hold it.
    std::vector<TDBTestLog> SavedLog() const
    {
        // A new object knows only what was saved, so an entry that merely sits in a test's own db
        // doesn't show up here.
        TDataBase saved(folder.Dir());
        saved.Load();
        return StudentOf(saved, school.Student).TestLog;
    }

    TTempFolder folder;
    TSchool school;
};

} // namespace

TEST_F(Journal, WrittenWholeThroughANewFileAndReadBack)
{
    EXPECT_FALSE(ReadJournal(folder.Dir()));
    ASSERT_TRUE(WriteJournal(folder.Dir(), Record(kToday)));
    // This record differs from the first in every field, so what is read back can only come from
    // the later write.
    ASSERT_TRUE(WriteJournal(folder.Dir(), {school.Other, school.Turing, 0, kToday + 0.25}));
    std::vector<std::string> journals;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path))
        if (entry.path().extension() == ".jnl" || entry.path().extension() == ".new")
            journals.push_back(entry.path().filename().string());
    ASSERT_EQ(journals.size(), 1u) << "one journal of this program, no new file left";
    // The test can't know the sixteen characters in the middle, so it checks the name by its
    // length: 8 + 16 + 4 = 28.
    EXPECT_EQ(journals[0].size(), std::string("Attempt.0123456789ABCDEF.jnl").size());
    const std::optional<TJournalRecord> record = ReadJournal(folder.Dir());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->StudentUID, school.Other);
    EXPECT_EQ(record->TestUID, school.Turing);
    EXPECT_EQ(record->Variant, 0);
    EXPECT_EQ(DateTimeToSeconds(record->StartTime), DateTimeToSeconds(kToday + 0.25));

    RemoveJournal(folder.Dir());
    EXPECT_FALSE(JournalExists(folder.Dir()));
    // A folder that doesn't exist makes the write return false instead of throwing.
    EXPECT_FALSE(WriteJournal(folder.Dir() + "missing/", Record(kToday)));
}

TEST_F(Journal, RecoveryLogsTheAttemptAsInterruptedAndSaves)
{
    ASSERT_TRUE(WriteJournal(folder.Dir(), Record(kToday - 1.0 / 24))); // started an hour ago
    TDataBase db(folder.Dir());
    db.Load();
    db.SetOptions(false, false, false, true, false, false, false);
    EXPECT_TRUE(RecoverJournal(db));
    EXPECT_FALSE(JournalExists(folder.Dir()));

    const std::vector<TDBTestLog> log = SavedLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].TestUID, school.Computability);
    EXPECT_EQ(log[0].Variant, 2);
    EXPECT_EQ(log[0].Grade, 0);
    // An hour has passed, 3600 seconds, but the entry is capped at 600.
    EXPECT_EQ(log[0].Duration, 600) << "no more than the test's time";
    EXPECT_TRUE(log[0].UsExercises.empty());
    EXPECT_EQ(DateTimeToSeconds(log[0].StartTime), DateTimeToSeconds(kToday - 1.0 / 24));
    // This looks at db itself and not at the files, as recovery must also update the database the
    // program goes on using.
    const TDBStudent& student = StudentOf(db, school.Student);
    ASSERT_EQ(student.Restricted.size(), 1u);
    // The bit index is the variant number taken from the journal.
    EXPECT_TRUE(student.Restricted[0].Forbidden.test(2));
    EXPECT_EQ(student.UnfinishedAttempts, 1);

    EXPECT_FALSE(RecoverJournal(db)) << "nothing left to recover";
}

TEST_F(Journal, RecoveryThatNeedsNoEntryRemovesTheJournal)
{
    struct Case {
        const char* name;
        std::function<void(TDataBase&)> prepare;
    };
    const Case cases[] = {
        {"damaged", [&](TDataBase&) { std::ofstream(JournalPath()) << "Student=ZZ\r\n"; }},
        {"student deleted",
         [&](TDataBase& db) {
             WriteJournal(folder.Dir(), Record(kToday));
             // The record's student UID now leads to nobody in db, so there is no log to put the
             // attempt in.
             db.DeleteItem(school.Student);
         }},
        {"already logged by a save cut before the journal went",
         [&](TDataBase& db) {
             WriteJournal(folder.Dir(), Record(kToday));
             // The entry starts 0.2 seconds after the journal's time, so comparing the two times
             // exactly wouldn't recognise the attempt.
             db.AddTestLog(2, 30, {}, 0, kToday + 0.2 / 86400, school.Computability, school.Student);
         }},
    };
    for (const Case& c : cases) {
        TDataBase db(folder.Dir());
        db.Load();
        c.prepare(db);
        // Counted beforehand to show that the attempt isn't booked to another student instead.
        const std::size_t entries = StudentOf(db, school.Other).TestLog.size();
        EXPECT_FALSE(RecoverJournal(db)) << c.name;
        EXPECT_FALSE(JournalExists(folder.Dir())) << c.name;
        // In the last case the matching entry is in db but not in the files, so an empty saved log
        // also shows that recovery didn't save.
        EXPECT_TRUE(SavedLog().empty()) << c.name;
        EXPECT_EQ(StudentOf(db, school.Other).TestLog.size(), entries);
    }
}

TEST_F(Journal, AFailingSaveKeepsTheJournal)
{
    ASSERT_TRUE(WriteJournal(folder.Dir(), Record(kToday)));
    TDataBase db(folder.Dir());
    db.Load();
    // The hook throws from within the save. The journal may go only after a complete save, or the
    // attempt would be in neither place.
    db.SaveStepHook = [](int) { throw std::runtime_error("disk full"); };
    EXPECT_THROW(RecoverJournal(db), std::runtime_error);
    EXPECT_TRUE(JournalExists(folder.Dir()));
    EXPECT_TRUE(SavedLog().empty());
}

TEST_F(Journal, AClockSetBackGivesNoNegativeDuration)
{
    // The start lies a day after the frozen time, so the elapsed time would be -86400 seconds; it
    // is logged as 0.
    ASSERT_TRUE(WriteJournal(folder.Dir(), Record(kToday + 1)));
    TDataBase db(folder.Dir());
    db.Load();
    EXPECT_TRUE(RecoverJournal(db));
    EXPECT_EQ(SavedLog().at(0).Duration, 0);
}

// A program killed while the first task's dialog is open leaves its journal,
// and the next start logs the attempt.
TEST_F(Journal, AnAttemptKilledInItsFirstTaskIsLoggedAtTheNextStart)
{
    // The helper is a separate program running on real time, so recovery has to measure by real
    // time too.
    Clock::Release();
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string helper = NERRIK_BINARY_DIR "/tests/attempt_child";
        const std::string test = UIDToStr(school.Computability);
        const std::string student = UIDToStr(school.Student);
        ::execl(helper.c_str(), helper.c_str(), folder.Dir().c_str(), test.c_str(), student.c_str(),
                static_cast<char*>(nullptr));
        // Reached only when execl fails. _Exit keeps the child from going on as a second copy of
        // the test run.
        std::_Exit(127);
    }
    ::close(pipe[1]);
    pollfd ready{pipe[0], POLLIN, 0};
    char line[16] = {};
    // Waits up to a minute for the first output. The parent has closed its own write end, so if
    // the helper dies early read gives 0 and answered is false. The last byte of line is spared to
    // keep it zero-terminated.
    const bool answered = ::poll(&ready, 1, 60'000) == 1 && ::read(pipe[0], line, sizeof line - 1) > 0;
    ::close(pipe[0]);
    ::kill(child, SIGKILL);
    // The child is collected before its answer is checked, so a failing check leaves no process
    // behind.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(answered) << "the helper never opened its first task";
    ASSERT_EQ(std::string(line), "ready\n");
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_TRUE(JournalExists(folder.Dir()));
    EXPECT_TRUE(SavedLog().empty()) << "the killed attempt saved nothing";
    TDataBase db(folder.Dir());
    db.Load();
    EXPECT_TRUE(RecoverJournal(db));
    const std::vector<TDBTestLog> log = SavedLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].TestUID, school.Computability);
    EXPECT_EQ(log[0].Variant, 2);
    EXPECT_EQ(log[0].Grade, 0);
    EXPECT_GE(log[0].Duration, 0);
    EXPECT_LE(log[0].Duration, 60);
    EXPECT_LE(std::abs(log[0].StartTime - Clock::Now()) * 86400, 60);
    EXPECT_FALSE(JournalExists(folder.Dir()));
}

namespace {

/// Runs Body in a forked child, which then waits until its end of Hold
/// closes; Ready says when Body is done. The child's exit code is 0 when Body
/// gave true.
pid_t Child(const std::function<bool()>& Body, int Ready[2], int Hold[2])
{
    // Empties the stdio buffers, so the child's copy holds no output that the parent has yet to
    // print.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(Ready[0]);
        ::close(Hold[1]);
        bool ok = false;
        try {
            // An exception must not leave this block, or the child would unwind into its copy of
            // the test framework. It counts as a Body that gave false.
            ok = Body();
        } catch (const std::exception&) {
        }
        const char c = ok ? 1 : 0;
        if (::write(Ready[1], &c, 1) != 1)
            std::_Exit(2);
        char end = 0;
        // read gives 0 once no write end of Hold is open, which is why the child closed its own
        // Hold[1] first; otherwise it would wait for itself.
        while (::read(Hold[0], &end, 1) > 0) {
        }
        std::_Exit(ok ? 0 : 1);
    }
    return child;
}

} // namespace

// Another program's journal is left alone while that program runs (its
// student is still at the attempt) and logged once the program has ended.
TEST_F(Journal, AnotherProgramsAttemptInProgressIsLeftToIt)
{
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = Child([&] { return WriteJournal(folder.Dir(), Record(kToday)); }, ready, hold);
    ::close(ready[1]);
    ::close(hold[0]);
    char c = 0;
    // Blocks until the child's Body is done. With the parent's write end closed, a child that dies
    // first gives 0 bytes here and not an endless wait.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);

    TDataBase db(folder.Dir());
    db.Load();
    EXPECT_FALSE(RecoverJournal(db));
    EXPECT_TRUE(JournalExists(folder.Dir()));
    EXPECT_TRUE(SavedLog().empty());
    // Now the folder holds two journals, this process's and the child's, and the removal has to
    // pick the right one.
    ASSERT_TRUE(WriteJournal(folder.Dir(), {school.Other, school.Turing, 1, kToday}));
    RemoveJournal(folder.Dir());
    EXPECT_TRUE(JournalExists(folder.Dir())) << "removing this program's journal leaves the other's";

    ::kill(child, SIGKILL);
    ::close(hold[1]);
    ::close(ready[0]);
    int status = 0;
    // The child must have ended before recovery is tried again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(RecoverJournal(db));
    EXPECT_EQ(SavedLog().size(), 1u);
    EXPECT_FALSE(JournalExists(folder.Dir()));
}

// Several programs on one folder, each having loaded it once, take attempts
// of their students and save them: every attempt is in the log at the end.
TEST_F(Journal, AttemptsOfSeveralProgramsAreAllLogged)
{
    constexpr int kPrograms = 3;
    constexpr int kAttempts = 8;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = false;
            try {
                // Each program's clock starts an hour after the previous one's, so programs 0 and
                // 2, which share a student, don't log the same start times.
                Clock::Freeze(kToday + p / 24.0, 1000);
                TDataBase db(folder.Dir());
                db.Load();
                std::int32_t f = -1, g = -1, s = -1;
                // Programs 0 and 2 take the first student, program 1 the other.
                db.FindMember(p % 2 ? school.Other : school.Student, f, g, s);
                for (int k = 0; k < kAttempts; ++k) {
                    TAttempt attempt(db, f, g, 1 + k % 3, db.FindTest(school.Computability), s);
                    attempt.Start();
                    // Moves the frozen clock on, so the attempts of one program start at different
                    // times.
                    Clock::Advance(60'000);
                    attempt.UpdateRemaining();
                    attempt.LogInterrupted();
                    attempt.Save();
                }
                ok = true;
            } catch (const std::exception&) {
            }
            std::_Exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TDataBase saved(folder.Dir());
    saved.Load();
    // Even-numbered programs, rounded up: (3 + 1) / 2 * 8 = 16 attempts for the first student,
    // which leaves 24 - 16 = 8 for the other.
    const std::size_t first = (kPrograms + 1) / 2 * kAttempts;
    EXPECT_EQ(StudentOf(saved, school.Student).TestLog.size(), first);
    EXPECT_EQ(StudentOf(saved, school.Other).TestLog.size(), std::size_t(kPrograms * kAttempts) - first);
    EXPECT_FALSE(JournalExists(folder.Dir()));
}
