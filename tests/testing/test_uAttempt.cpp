/*
 * Exercises a test attempt from construction to the student's log, on a frozen clock and with a
 * database in a temporary folder. The attempt picks its tasks, Start begins the countdown and
 * writes a journal, and answers go in through TakeAnswer or straight into Answers. Check then
 * grades them, LogFinished or LogInterrupted adds an entry to the database in memory, and Save
 * writes it to disk and removes the journal. Several tests load a second or third TDataBase from
 * the same folder to see what really reached the disk or to play another program. Time passes when
 * a test advances the clock, and UpdateRemaining must follow before the attempt notices it.
 */
#include "testing/uAttempt.h"

#include "attemptSupport.h"
#include "base/uClock.h"
#include "base/uText.h"
#include "testing/uJournal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

constexpr double kToday = 45000.5; // a day in 2023, noon
// Starting tick count, larger than the 600'000 ms of the first test, so taking the raw count for
// elapsed time would show no time left.
constexpr std::int64_t kTicks = 5'000'000;

// Fixture shared by the tests below: a frozen clock, registered scripted task types and a database
// filled by MakeSchool.
class Attempt : public ::testing::Test {
protected:
    // The clock is frozen first, so whatever is built afterwards sees the same moment.
    void SetUp() override
    {
        Clock::Freeze(kToday, kTicks);
        RegisterScriptedTasks();
        school = MakeSchool(db);
    }
    void TearDown() override
    {
        Clock::Release();
        ReleaseRegistries();
    }

    // Grades an attempt by calling each exercise's own Check, with no progress report. The failure
    // callback holds a copy of the pointer and tests it for null, so callers that don't count
    // failures can leave the argument out.
    TAttemptResult CheckAll(const TAttempt& attempt, int* failures = nullptr)
    {
        return attempt.Check(
            nullptr, [](TExercise& e, const TBlob& d, const TBlob& a) { return e.Check(d, a); },
            [failures] {
                if (failures)
                    ++*failures;
            },
            [](std::int32_t) {});
    }

    // Must stay declared before db: db's initializer calls folder.Dir(), and members are destroyed
    // in reverse order, so the database goes before its folder does.
    TTempFolder folder;
    TDataBase db{folder.Dir()};
    // Identifiers of the students and the test, filled in by SetUp; the tests use them to find
    // their records again.
    TSchool school;
};

// Converts program text to UTF-8 so that it can be compared with the plain literals in this
// source.
std::string Utf8(const std::string& cp1251)
{
    return Cp1251ToUtf8(cp1251);
}

} // namespace

TEST_F(Attempt, TasksComeFromTheChosenVariantOrEachFromOneDrawnForIt)
{
    // After the database come the two indexes FindMember returns as f and g, then the variant, the
    // test index and the student index. The variant counts from 1 while SourceVariants counts from
    // 0, so variant 2 gives five ones.
    const TAttempt fixed(db, 0, 0, 2, 0, 0);
    EXPECT_EQ(fixed.SourceVariants, (std::vector<std::int32_t>(5, 1)));
    // Task takes an index from 0, so index 3 is the variant's fourth task.
    EXPECT_EQ(fixed.Task(3).Data.Data, Bytes({Right(2, 4)}).Data);
    EXPECT_EQ(fixed.Answers.size(), 5u);
    EXPECT_EQ(fixed.Accepted, std::vector<bool>(5, false));
    EXPECT_EQ(fixed.RemainingMs, 600'000);

    // A fixed seed makes the draws repeatable from run to run.
    std::srand(7);
    std::set<std::int32_t> drawn;
    // Variant 0 asks for a combined attempt. Twenty attempts of five tasks make 100 draws from
    // three variants, so missing one of them would be next to impossible with an even draw.
    for (int i = 0; i < 20; ++i) {
        const TAttempt combined(db, 0, 0, 0, 0, 0);
        for (const std::int32_t v : combined.SourceVariants) {
            ASSERT_GE(v, 0);
            ASSERT_LT(v, 3);
            drawn.insert(v);
        }
    }
    EXPECT_EQ(drawn.size(), 3u);
}

TEST_F(Attempt, TimeRunsOnTheTickCountFromTheFirstTaskOpened)
{
    TAttempt attempt(db, 0, 0, 1, 0, 0);
    // Half a minute passes before Start and must not be charged to the attempt.
    Clock::Advance(30'000);
    attempt.UpdateRemaining();
    EXPECT_EQ(attempt.RemainingMs, 600'000) << "the clock starts with the first task";

    attempt.Start();
    EXPECT_EQ(attempt.StartTime, Clock::Now());
    // 600'000 - 61'500 leaves 538'500 ms, or 8 min 58.5 s. TimeText drops the half second and
    // shows 08:58, while Duration turns the 61.5 s spent into 62.
    Clock::Advance(61'500);
    attempt.UpdateRemaining();
    EXPECT_EQ(attempt.RemainingMs, 538'500);
    EXPECT_EQ(TimeText(attempt.RemainingMs), "08:58");
    EXPECT_EQ(attempt.Duration(), 62);

    // The wall clock moved a day forward, then an hour back: the attempt keeps its time.
    Clock::Freeze(Clock::Now() + 1, Clock::Ticks());
    attempt.UpdateRemaining();
    EXPECT_EQ(attempt.RemainingMs, 538'500);
    // Takes back the day added above and one hour more, with the tick count untouched.
    Clock::Freeze(Clock::Now() - 1 - 1 / 24.0, Clock::Ticks());
    attempt.UpdateRemaining();
    EXPECT_EQ(attempt.RemainingMs, 538'500);

    // The ticks since Start now total 661'500 ms, more than the 600 s allowed: the remainder stops
    // at 0 instead of going negative, and the duration stops at 600.
    Clock::Advance(600'000);
    attempt.UpdateRemaining();
    EXPECT_EQ(attempt.RemainingMs, 0);
    EXPECT_EQ(attempt.Duration(), 600);
}

TEST_F(Attempt, OutcomesKeepTheAnswerAndSetAcceptance)
{
    TAttempt attempt(db, 0, 0, 1, 0, 0);
    // The last argument is the outcome: 2 accepts the task, 1 leaves it not accepted. The second
    // answer to task index 2 is empty with outcome 0, so it replaces the bytes but keeps the
    // acceptance set a line earlier.
    attempt.TakeAnswer(0, Bytes({1}), 2);
    attempt.TakeAnswer(1, Bytes({2}), 1);
    attempt.TakeAnswer(2, Bytes({3}), 2);
    attempt.TakeAnswer(2, Bytes({}), 0); // outcome 0 leaves the acceptance
    EXPECT_EQ(attempt.Accepted, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_TRUE(attempt.Answers[2].Empty());
    EXPECT_EQ(attempt.AcceptedCount(), 2);
}

TEST_F(Attempt, TimeStripGeometry)
{
    // The expected numbers follow 283 - round(281 * remaining / total) for the time mark and
    // round(281 * accepted / tasks) for the solved width. The mark thus runs from 2 with all the
    // time left to 283 with none; a test without time gives 2 as well, with no division by its
    // zero length.
    struct Case {
        std::int32_t test;
        std::int32_t time;
        std::int32_t remainingMs;
        std::int32_t accepted;
        std::int32_t timeMark;
        std::int32_t solvedWidth;
    };
    const Case cases[] = {
        {0, 600, 600'000, 0, 2, 0},    // all the time left, nothing accepted
        {0, 600, 0, 5, 283, 281},      // no time left, every task accepted
        {0, 600, 450'000, 2, 72, 112}, // 283 - round(210.75); round(112.4)
        {0, 600, 100'000, 1, 236, 56}, // 283 - round(46.83); round(56.2)
        {1, 900, 900'000, 6, 2, 140},  // 6 of 12: 140.5 rounds to even
        {2, 0, 0, 0, 2, 0},            // a test without time
    };
    for (const Case& c : cases) {
        // Stops the test if the table's idea of a test's time no longer matches what MakeSchool
        // builds.
        ASSERT_EQ(db.Tests()[std::size_t(c.test)].Time, c.time);
        TAttempt attempt(db, 0, 0, 1, c.test, 0);
        // Sets the state directly, so neither Start nor the clock plays a part in the geometry.
        attempt.RemainingMs = c.remainingMs;
        for (std::int32_t i = 0; i < c.accepted; ++i)
            attempt.Accepted[std::size_t(i)] = true;
        const TTimeStrip strip = attempt.TimeStrip();
        EXPECT_EQ(strip.TimeMark, c.timeMark) << c.time << " " << c.remainingMs;
        EXPECT_EQ(strip.SolvedWidth, c.solvedWidth) << c.accepted;
    }
}

TEST_F(Attempt, ResultText)
{
    // The rows cover the noun form after the count (1 and 21 take one form, 11 the other), the
    // word "всего", present up to and including half solved (2 of 4) and absent above it (6 of
    // 11), and the caller's decimal separator. The score gets one decimal, and 6.25 becomes 6.2.
    struct Case {
        std::int32_t n;
        std::int32_t solved;
        double score;
        char separator;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {5, 2, 1.9, ',', "Из 5 заданий правильно решено всего 2 (40%)", "Суммарный бал за все задания теста: 1,9"},
        {1, 1, 0.8, '.', "Из 1 задания правильно решено 1 (100%)", "Суммарный бал за все задания теста: 0.8"},
        {21, 0, 0, ',', "Из 21 задания правильно решено всего 0 (0%)", "Суммарный бал за все задания теста: 0,0"},
        {11, 6, 6.25, '.', "Из 11 заданий правильно решено 6 (55%)", "Суммарный бал за все задания теста: 6.2"},
        {2, 1, 1, '.', "Из 2 заданий правильно решено всего 1 (50%)", "Суммарный бал за все задания теста: 1.0"},
        {4, 2, 2, '.', "Из 4 заданий правильно решено всего 2 (50%)", "Суммарный бал за все задания теста: 2.0"},
        {4, 3, 3, '.', "Из 4 заданий правильно решено 3 (75%)", "Суммарный бал за все задания теста: 3.0"},
        // 100 * 1 / 8 = 12.5 rounds to even.
        {8, 1, 0.8, '.', "Из 8 заданий правильно решено всего 1 (12%)", "Суммарный бал за все задания теста: 0.8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(ResultText(c.n, c.solved, c.score, c.separator)),
                  std::string(c.first) + "\r\n" + c.second + "\r\n");
}

TEST_F(Attempt, CheckingRunsEveryAnsweredTaskInOrderAndCountsAFailureAsUnsolved)
{
    db.SetExercise(1, 2, TDBExercise{1, Bytes({kDamaged})}, school.Computability); // variant 2, task 3
    db.SetExercise(1, 4, TDBExercise{4, Bytes({1})}, school.Computability);        // an unknown type
    TAttempt attempt(db, 0, 0, 2, 0, 0);
    // Task 1 is right and task 2 wrong; tasks 3 and 5 have answers but cannot be checked, and
    // index 3 stays empty to stand for a task left unanswered.
    attempt.Answers[0] = Bytes({Right(2, 1)});
    attempt.Answers[1] = Bytes({99});
    attempt.Answers[2] = Bytes({kDamaged});
    attempt.Answers[4] = Bytes({1});

    std::vector<std::uint8_t> checked;
    // Records the first data byte of each task the scripted type is asked to check, which shows
    // both which tasks were reached and in what order.
    TScriptedTasks::BeforeCheck = [&](const TBlob& data) { checked.push_back(data.Data[0]); };
    std::vector<std::int32_t> progress;
    int failures = 0;
    const TAttemptResult result = attempt.Check(
        nullptr, [](TExercise& e, const TBlob& d, const TBlob& a) { return e.Check(d, a); }, [&] { ++failures; },
        [&](std::int32_t done) { progress.push_back(done); });

    // Task 5 is missing from the list too: its type is unknown, so no scripted check runs for it,
    // although it counts as a failure below.
    EXPECT_EQ(checked, (std::vector<std::uint8_t>{Right(2, 1), Right(2, 2), kDamaged})) << "task 4 has no answer";
    EXPECT_EQ(failures, 2) << "the damaged data and the unknown type";
    // Progress moves on for the unanswered and the failed tasks too, so it ends at the full task
    // count.
    EXPECT_EQ(progress, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(result.Solved, (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(result.SolvedCount, 1);
    // Tasks 2 to 5 are listed as unsolved, whether wrong, failed or unanswered, with variant and
    // task numbers counted from 1.
    ASSERT_EQ(result.UsExercises.size(), 4u);
    EXPECT_EQ(result.UsExercises[0].VariantNo, 2);
    EXPECT_EQ(result.UsExercises[0].TaskNo, 2);
    EXPECT_EQ(result.UsExercises[3].TaskNo, 5);
    // Default prices 0.8 .. 1.2: task 1 alone scores 0.8 of 5.0, a mark below 2.
    EXPECT_DOUBLE_EQ(result.Mark.Score, 0.8);
    // The formula gives 0.8 * 4.8 / 5 + 0.2 = 0.968, which is raised to the lowest mark.
    EXPECT_EQ(result.Mark.Mark, 2.0);
}

TEST_F(Attempt, AFinishedAttemptIsLoggedSavedAndItsJournalRemoved)
{
    TAttempt attempt(db, 0, 0, 3, 0, 0);
    // Start writes the journal at once, so a record of the attempt exists before any answer is
    // given.
    attempt.Start();
    ASSERT_TRUE(JournalExists(folder.Dir()));
    const std::optional<TJournalRecord> journal = ReadJournal(folder.Dir());
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->StudentUID, school.Student);
    EXPECT_EQ(journal->TestUID, school.Computability);
    EXPECT_EQ(journal->Variant, 3);
    EXPECT_EQ(DateTimeToSeconds(journal->StartTime), DateTimeToSeconds(kToday));

    // Gives the right answer to every task but the second, whose byte is 0.
    for (std::int32_t k = 1; k <= 5; ++k)
        attempt.Answers[std::size_t(k - 1)] = Bytes({std::uint8_t(k == 2 ? 0 : Right(3, k))});
    Clock::Advance(125'000);
    attempt.UpdateRemaining();
    const TAttemptResult result = CheckAll(attempt);
    attempt.LogFinished(result);
    attempt.Save();
    EXPECT_FALSE(JournalExists(folder.Dir()));

    // Loads a fresh copy from the folder, so the checks below read what Save wrote and not the
    // model in memory.
    TDataBase saved(folder.Dir());
    saved.Load();
    const TDBStudent& student = StudentOf(saved, school.Student);
    ASSERT_EQ(student.TestLog.size(), 1u);
    const TDBTestLog& entry = student.TestLog[0];
    EXPECT_EQ(entry.TestUID, school.Computability);
    EXPECT_EQ(entry.Variant, 3);
    EXPECT_EQ(entry.Duration, 125);
    EXPECT_EQ(DateTimeToSeconds(entry.StartTime), DateTimeToSeconds(kToday));
    // Only task 2, priced 0.9, is lost: 4.1 of 5.0 gives 4.1 * 4.8 / 5 + 0.2 = 4.136.
    EXPECT_NEAR(entry.Grade, (5.0 - 0.9) * 4.8 / 5 + 0.2, 1e-4);
    ASSERT_EQ(entry.UsExercises.size(), 1u);
    EXPECT_EQ(entry.UsExercises[0].VariantNo, 3);
    EXPECT_EQ(entry.UsExercises[0].TaskNo, 2);
    EXPECT_TRUE(student.Restricted.empty()) << "ExcludeVariants is off";
}

TEST_F(Attempt, AnAttemptThatTimedOutBeforeItStartedIsLoggedWhenItEnded)
{
    TAttempt attempt(db, 0, 0, 1, 2, 0); // the test without time
    EXPECT_EQ(attempt.RemainingMs, 0);
    // An hour passes without Start, so the entry has no opening time to use. It takes the moment
    // of logging as its start and a duration of 0, not the hour since construction.
    Clock::Advance(3'600'000);
    attempt.LogFinished(CheckAll(attempt));
    const TDBTestLog& entry = StudentOf(db, school.Student).TestLog.at(0);
    EXPECT_EQ(entry.StartTime, Clock::Now());
    EXPECT_EQ(entry.Duration, 0);
    EXPECT_EQ(entry.Grade, 2.0);
    // All three tasks of this test are unanswered and so count as unsolved.
    EXPECT_EQ(entry.UsExercises.size(), 3u);
    EXPECT_FALSE(JournalExists(folder.Dir())) << "no task was opened";
}

TEST_F(Attempt, AnInterruptedAttemptIsLoggedWithGradeZeroAndNoUnsolvedList)
{
    TAttempt attempt(db, 0, 0, 2, 0, 0);
    attempt.Start();
    Clock::Advance(42'000);
    attempt.UpdateRemaining();
    // Check is never called: the entry gets grade 0, and its empty unsolved list does not mean
    // that every task was solved.
    attempt.LogInterrupted();
    const TDBTestLog& entry = StudentOf(db, school.Student).TestLog.at(0);
    EXPECT_EQ(entry.Grade, 0);
    EXPECT_EQ(entry.Variant, 2);
    EXPECT_EQ(entry.Duration, 42);
    EXPECT_TRUE(entry.UsExercises.empty());
    EXPECT_EQ(StudentOf(db, school.Student).UnfinishedAttempts, 1);
}

TEST_F(Attempt, VariantExclusion)
{
    // The numbers are bits of the forbidden set: 1 to 3 stand for variants and 0 for the whole
    // test. With {1, 2} forbidden, using up variant 3 would leave none, so the set becomes {0}
    // instead of {1, 2, 3}.
    struct Case {
        bool exclude;
        bool combine;
        std::int32_t variant;
        std::vector<int> before; // forbidden numbers before the attempt
        std::vector<int> after;
    };
    const Case cases[] = {
        {true, false, 2, {}, {2}},     {true, false, 3, {1}, {1, 3}},
        {true, false, 3, {1, 2}, {0}},                          // every variant forbidden: the whole test
        {false, false, 2, {}, {}},     {true, true, 0, {}, {}}, // combined attempts exclude nothing
        {false, true, 0, {1}, {1}},
    };
    for (const Case& c : cases) {
        db.SetOptions(false, false, c.combine, c.exclude, false, false, false);
        TDBForbidden before;
        for (const int k : c.before)
            before.set(std::size_t(k));
        // The rows share one database, so each first overwrites the restriction the previous row
        // left.
        db.SetRestriction(before, school.Computability, school.Other);
        // Student index 1 is school.Other, whose restrictions are read back below. Logging an
        // interruption is enough to exclude the variant; no grading is needed.
        TAttempt attempt(db, 0, 0, c.variant, 0, 1);
        attempt.LogInterrupted();
        TDBForbidden expected;
        for (const int k : c.after)
            expected.set(std::size_t(k));
        // Stays empty when the student has no restriction for this test, so a missing record and
        // an empty set compare equal.
        TDBForbidden actual;
        for (const TDBRestriction& r : StudentOf(db, school.Other).Restricted)
            if (r.TestUID == school.Computability)
                actual = r.Forbidden;
        EXPECT_EQ(actual, expected) << c.exclude << c.combine << " variant " << c.variant;
    }
}

// Another program saved the students file while this attempt ran: the
// attempt's save keeps that program's work and adds to it only this
// attempt's entry and its variant exclusion.
TEST_F(Attempt, SaveAfterAnotherProgramsSaveKeepsBothAndAddsOnlyThisAttempt)
{
    // Turns variant exclusion on and writes it to disk, because every row below loads its own
    // databases from the folder.
    db.SetOptions(false, false, false, true, false, false, false);
    db.Save(SaveSettings);
    struct Case {
        const char* name;
        std::function<void(TDataBase&)> other; ///< what the other program saved meanwhile
        std::size_t entries;                   ///< the student's log on disk afterwards
        std::vector<int> forbidden;            ///< the student's forbidden variants afterwards
        std::size_t faculties;                 ///< on disk afterwards; the one a row adds stays for the rows after it
    };
    // The row that deletes the student has to stay last: the rows load what earlier ones saved,
    // and a later FindMember for him would fail. In the second row the other program's attempt
    // excludes variant 1 itself, hence {1, 3}.
    const Case cases[] = {
        {"nothing", [](TDataBase&) {}, 1, {3}, 1},
        {"another attempt of the student",
         [&](TDataBase& other) { LogAttempt(other, school.Student, school.Computability, 1, kToday - 1, 60, 4.0, {}); },
         2,
         {1, 3},
         1},
        {"a new faculty and a log cleared",
         [&](TDataBase& other) {
             other.AddFaculty("Новый"_cp);
             other.ClearTestLog(school.Student);
         },
         1,
         {3},
         2},
        {"the student deleted", [&](TDataBase& other) { other.DeleteItem(school.Student); }, 0, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Clears the student's log and restriction on disk between rows; faculties are left
            // alone.
            TDataBase reset(folder.Dir());
            reset.Load();
            reset.ClearTestLog(school.Student);
            reset.SetRestriction({}, school.Computability, school.Student);
            reset.Save(SaveStudents);
        }
        // Loaded before the other program saves, so this copy is out of date by the time the
        // attempt is saved.
        TDataBase mine(folder.Dir());
        mine.Load();
        std::int32_t f = -1, g = -1, s = -1;
        ASSERT_TRUE(mine.FindMember(school.Student, f, g, s));
        TAttempt attempt(mine, f, g, 3, mine.FindTest(school.Computability), s);
        attempt.Start();
        {
            // Loads, changes and saves between this attempt's Start and its Save, which is the
            // overlap under test.
            TDataBase other(folder.Dir());
            other.Load();
            c.other(other);
            other.Save(SaveStudents);
        }
        attempt.LogInterrupted();
        attempt.Save();
        EXPECT_EQ(StudentOf(mine, school.Student).TestLog.size(), 1u) << "this program's model stays its own";

        TDataBase saved(folder.Dir());
        saved.Load();
        EXPECT_EQ(saved.Faculties().size(), c.faculties);
        // Saving must not bring a deleted student back; with him gone there is no log left to
        // examine.
        if (!saved.FindMember(school.Student, f, g, s)) {
            EXPECT_EQ(c.entries, 0u);
            continue;
        }
        const TDBStudent& student = StudentOf(saved, school.Student);
        EXPECT_EQ(student.TestLog.size(), c.entries);
        // This attempt's entry comes last, after one the other program added.
        EXPECT_EQ(student.TestLog.back().Variant, 3);
        EXPECT_EQ(student.TestLog.back().Grade, 0);
        TDBForbidden expected;
        for (const int k : c.forbidden)
            expected.set(std::size_t(k));
        ASSERT_EQ(student.Restricted.size(), 1u);
        EXPECT_EQ(student.Restricted[0].Forbidden, expected);
    }
}

// A finished attempt whose save fails (another program holding the folder too
// long, a full disk) keeps its entry in the journal, and the next load logs it
// as it ended, not as interrupted.
TEST_F(Attempt, AFailedSaveLeavesTheEntryForTheNextLoad)
{
    TDataBase mine(folder.Dir());
    mine.Load();
    std::int32_t f = -1, g = -1, s = -1;
    ASSERT_TRUE(mine.FindMember(school.Other, f, g, s));
    TAttempt attempt(mine, f, g, 2, mine.FindTest(school.Computability), s);
    attempt.Start();
    for (std::int32_t k = 1; k <= 5; ++k)
        attempt.Answers[std::size_t(k - 1)] = Bytes({std::uint8_t(k == 4 ? 0 : Right(2, k))});
    Clock::Advance(200'000);
    attempt.UpdateRemaining();
    const TAttemptResult result = CheckAll(attempt);
    attempt.LogFinished(result);
    // Makes the save throw at step 1, standing in for a failed write. LogFinished has already run,
    // so the finished entry is there to be recovered.
    mine.SaveStepHook = [](int step) {
        if (step == 1)
            throw ENerrikError("Ошибка записи файла Students.dat"_cp);
    };
    EXPECT_THROW(attempt.Save(), ENerrikError);
    ASSERT_TRUE(JournalExists(folder.Dir()));

    // Plays the next start of the program. RecoverJournal saves by itself: the test never calls
    // Save on this copy, yet the entry is found in the one loaded after it.
    TDataBase next(folder.Dir());
    next.Load();
    EXPECT_TRUE(RecoverJournal(next));
    TDataBase saved(folder.Dir());
    saved.Load();
    ASSERT_EQ(StudentOf(saved, school.Other).TestLog.size(), 1u);
    const TDBTestLog& entry = StudentOf(saved, school.Other).TestLog[0];
    // An interrupted entry would have grade 0 and no unsolved list, so the mark and the one listed
    // task show that the finished result survived.
    EXPECT_EQ(entry.Duration, 200);
    EXPECT_NEAR(entry.Grade, result.Mark.Mark, 1e-4);
    EXPECT_GT(entry.Grade, 0);
    ASSERT_EQ(entry.UsExercises.size(), 1u);
    EXPECT_EQ(entry.UsExercises[0].VariantNo, 2);
    EXPECT_EQ(entry.UsExercises[0].TaskNo, 4);
    EXPECT_FALSE(JournalExists(folder.Dir()));
}
