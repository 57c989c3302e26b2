#pragma once

// One attempt of one student at one test, as the testing window runs it:
// the task list drawn from the variants, the answers, the clock of the
// attempt on the monotonic tick count, the time strip's geometry, checking,
// the mark, the result text, the log entry with the variant exclusion, and
// the save of the students file.

#include "base/uModules.h"
#include "storage/uDataBase.h"
#include "testing/uGrading.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nerrik {

/// Where the time strip's pictures go on its 285 columns: green fills
/// 2 .. 2 + SolvedWidth - 1, red SolvedWidth + 2 .. TimeMark - 1, blue the
/// rest up to column 282; columns 0, 1, 283 and 284 are the frame.
struct TTimeStrip {
    std::int32_t TimeMark = 2;
    std::int32_t SolvedWidth = 0;
};

/// What checking an attempt gave.
struct TAttemptResult {
    std::vector<bool> Solved; ///< per task position
    std::int32_t SolvedCount = 0;
    TMark Mark; ///< Score, the real mark and the grade text's parts
    TDBUsExercises UsExercises;
};

class TAttempt {
public:
    /// Builds the attempt: VariantNumber is 1-based, or 0 (or less) to take
    /// every task from a variant drawn for it alone.
    TAttempt(TDataBase& DataBase, std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t VariantNumber,
             std::int32_t TestIndex, std::int32_t StudentIndex);

    const TDBTest& Test() const;
    const TDBGroup& Group() const;
    const TDBStudent& Student() const;
    std::int32_t TaskCount() const { return std::int32_t(SourceVariants.size()); }
    std::int32_t AcceptedCount() const;
    /// The slot task position P is taken from.
    const TDBExercise& Task(std::int32_t P) const;
    bool Started() const { return FStarted; }

    /// The first task is being opened: the clock of the attempt starts, and
    /// the journal records the attempt.
    void Start();
    /// RemainingMs from the tick count; the wall clock plays no part.
    void UpdateRemaining();
    /// Keeps the answer a task dialog left; outcome 1 or 2 also sets whether
    /// the task is accepted, outcome 0 leaves that as it was.
    void TakeAnswer(std::int32_t P, TBlob NewAnswer, std::int32_t Outcome);
    TTimeStrip TimeStrip() const;
    /// Seconds spent: the test's time less the whole seconds left.
    std::int32_t Duration() const;

    /// Runs one check; the window runs it off its own thread.
    using TCheckRun = std::function<bool(TExercise& Exercise, const TBlob& TaskData, const TBlob& Answer)>;
    /// Checks every answered task in order through its task type (created
    /// with Owner, on the calling thread). What creating or checking throws
    /// is handed to Failed inside the handler, and the task counts as not
    /// solved. Progress receives the number of task positions done.
    TAttemptResult Check(QWidget* Owner, const TCheckRun& Run, const std::function<void()>& Failed,
                         const std::function<void(std::int32_t Done)>& Progress) const;

    /// Appends the log entry of a finished attempt, then the variant exclusion.
    void LogFinished(const TAttemptResult& Result);
    /// Appends the log entry of an interrupted attempt (grade 0), then the variant exclusion.
    void LogInterrupted();
    /// Saves the students file, keeping what other programs saved there
    /// meanwhile (SaveAttempt); once the log entry is on disk the journal is
    /// removed. A save that fails leaves the entry in the journal and raises.
    void Save();

    const std::int32_t FacultyIndex;
    const std::int32_t GroupIndex;
    const std::int32_t StudentIndex;
    const std::int32_t TestIndex;
    const std::int32_t VariantNumber;
    std::vector<std::int32_t> SourceVariants; ///< 0-based variant of each task
    std::vector<TBlob> Answers;
    std::vector<bool> Accepted;
    TDateTime StartTime = 0;
    std::int64_t StartTick = 0;
    std::int32_t RemainingMs = 0;

private:
    void Log(double Grade, const TDBUsExercises& UsExercises);

    TDataBase& DataBase;
    bool FStarted = false;
    std::optional<TDBTestLog> FLogged;
};

/// Appends an attempt to the student's log and, when ExcludeVariants is on
/// and CombineTasks off, adds its variant to the student's forbidden set for
/// the test (through SetRestriction, when the test still exists).
void LogAttempt(TDataBase& DataBase, TUID StudentUID, TUID TestUID, std::int32_t Variant, TDateTime StartTime,
                std::int32_t Duration, double Grade, const TDBUsExercises& UsExercises);

/// Saves the students file after LogAttempt appended Entry to StudentUID's
/// log. When another program saved the file since this database read it, the
/// entry and its variant exclusion are applied to what is there instead,
/// unless that already holds an attempt at the test begun in the same second;
/// a student no longer there takes nothing.
void SaveAttempt(TDataBase& DataBase, TUID StudentUID, const TDBTestLog& Entry);

/// The result text: "Из 5 заданий правильно решено всего 2 (40%)\r\n"
/// "Суммарный бал за все задания теста: 3,0\r\n" (Windows-1251).
std::string ResultText(std::int32_t TaskCount, std::int32_t SolvedCount, double Score, char DecimalSeparator);

/// Minutes and seconds left, "%.2d:%.2d".
std::string TimeText(std::int32_t RemainingMs);

} // namespace nerrik
