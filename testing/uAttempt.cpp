/*
 * Holds the state of a test attempt and turns it into a log entry. The constructor picks the
 * variant each task comes from, Start sets the clock and writes a journal record, and TakeAnswer
 * collects answers until Check computes the result. LogFinished or LogInterrupted then puts the
 * entry into the database in memory, and Save writes it out. The journal record is removed only
 * after a successful save, so a failed one leaves the entry there. UpdateRemaining has to run
 * before anything that reads the remaining time, since the strip and the duration use the stored
 * value.
 */
#include "testing/uAttempt.h"

#include "base/uClock.h"
#include "base/uText.h"
#include "storage/uEGFormat.h"
#include "testing/uJournal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace nerrik {

namespace {

constexpr std::int64_t kMaxMs = std::numeric_limits<std::int32_t>::max();

// The test's time in milliseconds, kept inside 32 bits for a stored time of
// more than 24 days.
std::int64_t AllowedMs(const TDBTest& Test)
{
    // The product is formed in 64 bits, so it cannot overflow before it is clamped: 3000000
    // seconds become 2147483647 ms, and a negative time becomes 0.
    return std::clamp<std::int64_t>(std::int64_t(Test.Time) * 1000, 0, kMaxMs);
}

// Nearest, ties to even: the program never leaves the default rounding mode.
std::int32_t Round(double Value)
{
    // A value of 12.5 becomes 12 and 37.5 becomes 38.
    return std::int32_t(std::nearbyint(Value));
}

} // namespace

// With VariantNumber 0 or less each task gets its own random variant, otherwise all come from the
// given one. SourceVariants is 0-based while VariantNumber counts from 1, so variant 3 is stored
// as 2.
TAttempt::TAttempt(TDataBase& DataBase, std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t VariantNumber,
                   std::int32_t TestIndex, std::int32_t StudentIndex)
    : FacultyIndex(FacultyIndex), GroupIndex(GroupIndex), StudentIndex(StudentIndex), TestIndex(TestIndex),
      VariantNumber(VariantNumber), DataBase(DataBase)
{
    const TDBTest& test = Test();
    const std::int32_t n = TestTaskCount(test);
    const auto v = std::int32_t(test.Variants.size());
    for (std::int32_t i = 0; i < n; ++i)
        SourceVariants.push_back(VariantNumber <= 0 ? std::rand() % v : VariantNumber - 1);
    Answers.resize(std::size_t(n));
    Accepted.assign(std::size_t(n), false);
    // The full time stands here until Start, because UpdateRemaining changes nothing before that.
    RemainingMs = std::int32_t(AllowedMs(test));
}

const TDBTest& TAttempt::Test() const
{
    // Looked up by index at each call, so the index must stay valid for the attempt's whole life;
    // the result refers into the database and is no copy.
    return DataBase.Tests()[std::size_t(TestIndex)];
}

const TDBGroup& TAttempt::Group() const
{
    return DataBase.Faculties()[std::size_t(FacultyIndex)].Groups[std::size_t(GroupIndex)];
}

const TDBStudent& TAttempt::Student() const
{
    return Group().Students[std::size_t(StudentIndex)];
}

std::int32_t TAttempt::AcceptedCount() const
{
    return std::int32_t(std::count(Accepted.begin(), Accepted.end(), true));
}

const TDBExercise& TAttempt::Task(std::int32_t P) const
{
    // P picks the task's source variant first and then the same position within that variant.
    return Test().Variants[std::size_t(SourceVariants[std::size_t(P)])][std::size_t(P)];
}

void TAttempt::Start()
{
    // Two clocks are read: StartTime goes into the log and the journal, StartTick serves to
    // measure the elapsed time.
    StartTime = Clock::Now();
    StartTick = Clock::Ticks();
    FStarted = true;
    WriteJournal(DataBase.Dir(), {Student().UID, Test().UID, VariantNumber, StartTime});
}

void TAttempt::UpdateRemaining()
{
    if (!FStarted)
        return;
    // For a test of 600 seconds started at tick 1000, tick 61000 gives 600000 + 1000 - 61000 =
    // 540000 ms. The clamp keeps an overrun at exactly 0, the value the window tests for.
    const std::int64_t left = AllowedMs(Test()) + StartTick - Clock::Ticks();
    RemainingMs = std::int32_t(std::clamp<std::int64_t>(left, 0, kMaxMs));
}

void TAttempt::TakeAnswer(std::int32_t P, TBlob NewAnswer, std::int32_t Outcome)
{
    Answers[std::size_t(P)] = std::move(NewAnswer);
    // Outcome 0 leaves the earlier mark alone, though the new answer has already replaced the old
    // one.
    if (Outcome == 1 || Outcome == 2)
        Accepted[std::size_t(P)] = Outcome == 2;
}

TTimeStrip TAttempt::TimeStrip() const
{
    const TDBTest& test = Test();
    TTimeStrip strip;
    // The mark runs from 2 with all the time left to 283 with none. For 600 seconds with 150000 ms
    // left, 70.25 rounds to 70 and the mark is 213. A test without time gets 2 and avoids the
    // division.
    strip.TimeMark = test.Time <= 0 ? 2 : 283 - Round(RemainingMs * 0.281 / test.Time);
    const std::int32_t n = TaskCount();
    // Three accepted tasks of ten give 84.3, rounded to 84 of the 281 columns.
    strip.SolvedWidth = n > 0 ? Round(AcceptedCount() * 281.0 / n) : 0;
    return strip;
}

std::int32_t TAttempt::Duration() const
{
    // Whole seconds left are subtracted, so a begun second counts as used: with 540500 ms left of
    // 600 seconds the result is 60.
    return std::int32_t(std::max<std::int64_t>(Test().Time, 0) - RemainingMs / 1000);
}

TAttemptResult TAttempt::Check(QWidget* Owner, const TCheckRun& Run, const std::function<void()>& Failed,
                               const std::function<void(std::int32_t Done)>& Progress) const
{
    const std::int32_t n = TaskCount();
    TAttemptResult result;
    result.Solved.assign(std::size_t(n), false);
    for (std::int32_t i = 0; i < n; ++i) {
        const TBlob& answer = Answers[std::size_t(i)];
        // A task without an answer stays unsolved, and no exercise is created for it.
        if (!answer.Empty()) {
            try {
                const TDBExercise& task = Task(i);
                const auto exercise = CreateExercise(task.TypeId, Owner);
                result.Solved[std::size_t(i)] = Run(*exercise, task.Data, answer);
            } catch (...) {
                // Called inside the handler so that Failed can still get at the current exception.
                // The task stays unsolved.
                Failed();
            }
        }
        Progress(i + 1);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        if (result.Solved[std::size_t(i)])
            ++result.SolvedCount;
        else
            result.UsExercises.push_back({SourceVariants[std::size_t(i)] + 1, i + 1});
    }
    result.Mark = TestMark(Test(), result.Solved);
    return result;
}

void TAttempt::LogFinished(const TAttemptResult& Result)
{
    // A time-out before any task was opened ends an attempt that never
    // started; it is logged at the moment it ended, not at the zero date.
    if (!FStarted)
        StartTime = Clock::Now();
    Log(Result.Mark.Mark, Result.UsExercises);
}

void TAttempt::LogInterrupted()
{
    Log(0, {});
}

void TAttempt::Log(double Grade, const TDBUsExercises& UsExercises)
{
    // The entry is kept in FLogged as well, so that Save can write the same values again.
    FLogged = TDBTestLog{Test().UID, StartTime, Grade, VariantNumber, Duration(), UsExercises};
    LogAttempt(DataBase, Student().UID, FLogged->TestUID, FLogged->Variant, FLogged->StartTime, FLogged->Duration,
               FLogged->Grade, FLogged->UsExercises);
}

void TAttempt::Save()
{
    if (!FLogged) {
        DataBase.Save(SaveStudents);
        RemoveJournal(DataBase.Dir());
        return;
    }
    try {
        SaveAttempt(DataBase, Student().UID, *FLogged);
    } catch (...) {
        // The entry stands only in this program's memory now (the folder held
        // too long by another program, a full disk): the journal keeps it
        // whole, for the next load to log it as it ended.
        TJournalRecord record{Student().UID, FLogged->TestUID, FLogged->Variant, FLogged->StartTime};
        record.Ended = true;
        record.Duration = FLogged->Duration;
        record.Grade = FLogged->Grade;
        record.UsExercises = FLogged->UsExercises;
        WriteJournal(DataBase.Dir(), record);
        // The caller still learns of the failure; rethrowing also skips the removal of the journal
        // below.
        throw;
    }
    RemoveJournal(DataBase.Dir());
}

void SaveAttempt(TDataBase& DataBase, TUID StudentUID, const TDBTestLog& Entry)
{
    DataBase.SaveReapplied([&](TDataBase& Stored) {
        std::int32_t f = -1;
        std::int32_t g = -1;
        std::int32_t s = -1;
        // A student who is not in the stored data gets no entry.
        if (!Stored.FindMember(StudentUID, f, g, s) || s < 0)
            return;
        const TDBStudent& student = Stored.Faculties()[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)];
        const std::int32_t started = DateTimeToSeconds(Entry.StartTime);
        // An entry of the same test with the same start in seconds is this attempt, already
        // logged; adding it again would list it twice.
        for (const TDBTestLog& logged : student.TestLog)
            if (logged.TestUID == Entry.TestUID && DateTimeToSeconds(logged.StartTime) == started)
                return;
        LogAttempt(Stored, StudentUID, Entry.TestUID, Entry.Variant, Entry.StartTime, Entry.Duration, Entry.Grade,
                   Entry.UsExercises);
    });
}

void LogAttempt(TDataBase& DataBase, TUID StudentUID, TUID TestUID, std::int32_t Variant, TDateTime StartTime,
                std::int32_t Duration, double Grade, const TDBUsExercises& UsExercises)
{
    DataBase.AddTestLog(Variant, Duration, UsExercises, Grade, StartTime, TestUID, StudentUID);
    // Variants are barred only when the settings exclude used ones, tasks are not combined from
    // several variants, and the test still exists.
    if (!DataBase.Settings.ExcludeVariants || DataBase.Settings.CombineTasks || DataBase.FindTest(TestUID) < 0)
        return;
    std::int32_t f = -1;
    std::int32_t g = -1;
    std::int32_t s = -1;
    DataBase.FindMember(StudentUID, f, g, s);
    const TDBStudent& student = DataBase.Faculties()[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)];
    // Starts from the student's present restriction for this test and adds the variant just used,
    // so variants barred earlier stay barred.
    TDBForbidden forbidden;
    for (const TDBRestriction& restriction : student.Restricted)
        if (restriction.TestUID == TestUID)
            forbidden = restriction.Forbidden;
    // The bit's index is the variant number itself, and numbers outside 0 to 103 are not recorded.
    if (Variant >= 0 && Variant <= 103)
        forbidden.set(std::size_t(Variant));
    DataBase.SetRestriction(forbidden, TestUID, StudentUID);
}

std::string ResultText(std::int32_t TaskCount, std::int32_t SolvedCount, double Score, char DecimalSeparator)
{
    std::string text = "Из "_cp + std::to_string(TaskCount) + " задан"_cp;
    // The ending follows the number: 1 and 21 take the singular, 11 the plural.
    text += TaskCount % 10 == 1 && TaskCount != 11 ? "ия"_cp : "ий"_cp;
    text += " правильно решено "_cp;
    // The extra word appears up to and including half: 5 of 10 gets it, 6 of 10 does not.
    if (2 * SolvedCount <= TaskCount)
        text += "всего "_cp;
    const std::int32_t percent = TaskCount > 0 ? Round(SolvedCount * 100.0 / TaskCount) : 0;
    text += std::to_string(SolvedCount) + " (" + std::to_string(percent) + "%)\r\n";
    // Written without the C locale, which a window's process may have changed.
    char score[400]; // room for any finite double in fixed notation
    char* end = std::to_chars(score, score + sizeof score, Score, std::chars_format::fixed, 1).ptr;
    // to_chars writes a point whatever the locale and adds no terminating zero, so both the
    // replacement and the string stop at end.
    std::replace(score, end, '.', DecimalSeparator);
    text += "Суммарный бал за все задания теста: "_cp + std::string(score, end) + "\r\n";
    return text;
}

std::string TimeText(std::int32_t RemainingMs)
{
    char text[32];
    // Minutes are not folded into hours, so 3725000 ms read 62:05. Parts of a second are dropped:
    // 61999 ms read 01:01.
    std::snprintf(text, sizeof text, "%.2d:%.2d", RemainingMs / 60000, (RemainingMs / 1000) % 60);
    return text;
}

} // namespace nerrik
