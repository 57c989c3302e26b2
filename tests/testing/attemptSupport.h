#pragma once

// What the attempt's tests share: a database folder of their own, a school of
// one faculty with a few tests, and a task type whose dialog and check the
// test scripts.

#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "storage/uDataBase.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nerrik::testing {

/// A temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "nerrik_attempt_XXXXXX").string();
        Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    /// With a trailing slash, as the database takes it.
    std::string Dir() const { return Path + "/"; }

    std::string Path;
};

/// The task data of the scripted type: the byte the right answer holds; the
/// byte kDamaged makes its check throw.
inline constexpr std::uint8_t kDamaged = 0xEE;

inline TBlob Bytes(std::initializer_list<std::uint8_t> bytes)
{
    return TBlob{std::vector<std::uint8_t>(bytes)};
}

/// The right answer to task k (1-based) of variant v (1-based) of the school's tests.
inline std::uint8_t Right(std::int32_t v, std::int32_t k)
{
    return std::uint8_t(10 * v + k);
}

/// The task type 1 of the tests: its dialog and its check do what the test says.
struct TScriptedTasks {
    struct TSolved {
        std::int32_t Outcome = 0;
        TBlob Answer;
    };
    /// The dialog: task number, task data and the earlier answer give the outcome and the answer.
    static inline std::function<TSolved(std::int32_t, const TBlob&, const TBlob&)> Solve;
    /// Runs at the start of every check, on the thread that checks.
    static inline std::function<void(const TBlob&)> BeforeCheck;
};

class TScriptedExercise final : public TExercise {
public:
    using TExercise::TExercise;

    bool Edit(std::int32_t, std::int32_t, const TBlob&, TBlob&) override { return false; }

    std::int32_t Solve(std::int32_t TaskNumber, const TBlob& TaskData, const TBlob& OldAnswer,
                       TBlob& NewAnswer) override
    {
        TScriptedTasks::TSolved solved = TScriptedTasks::Solve(TaskNumber, TaskData, OldAnswer);
        NewAnswer = std::move(solved.Answer);
        return solved.Outcome;
    }

    bool Check(const TBlob& TaskData, const TBlob& Answer) override
    {
        if (TScriptedTasks::BeforeCheck)
            TScriptedTasks::BeforeCheck(TaskData);
        if (!TaskData.Empty() && TaskData.Data[0] == kDamaged)
            throw EDBException("Повреждены данные задания"_cp);
        return !TaskData.Empty() && Answer.Data == std::vector<std::uint8_t>{TaskData.Data[0]};
    }
};

inline void RegisterScriptedTasks()
{
    ReleaseRegistries();
    RegisterExercise([](QWidget* owner) { return std::make_unique<TScriptedExercise>(owner); }, 1, "Ex01Icon",
                     "Задание множественного выбора"_cp);
    TScriptedTasks::Solve = nullptr;
    TScriptedTasks::BeforeCheck = nullptr;
}

/// The school: one faculty, one group of two students, and three tests.
struct TSchool {
    TUID Faculty = 0;
    TUID Group = 0;
    TUID Student = 0;       ///< "Иванов Иван", student 0 of the group
    TUID Other = 0;         ///< "Петров Петр"
    TUID Computability = 0; ///< test 0: 10 minutes, 3 variants of 5 tasks
    TUID Turing = 0;        ///< test 1: 15 minutes, 1 variant of 12 tasks
    TUID Untimed = 0;       ///< test 2: no time, 1 variant of 3 tasks
};

inline void AddTasks(TDataBase& db, TUID test, std::int32_t variants, std::int32_t tasks)
{
    for (std::int32_t v = 1; v <= variants; ++v)
        for (std::int32_t k = 1; k <= tasks; ++k)
            db.SetExercise(v - 1, k - 1, TDBExercise{1, Bytes({Right(v, k)})}, test);
}

/// Fills an empty database and saves its three files.
inline TSchool MakeSchool(TDataBase& db)
{
    TSchool school;
    school.Faculty = db.AddFaculty("Физико-математический"_cp);
    school.Group = db.AddItem("ФМ-11"_cp, school.Faculty);
    school.Student = db.AddItem("Иванов Иван"_cp, school.Group);
    school.Other = db.AddItem("Петров Петр"_cp, school.Group);
    school.Computability = db.AddTest("Вычислимость"_cp);
    db.SetTestInfo("Вычислимые функции"_cp, 600, school.Computability);
    AddTasks(db, school.Computability, 3, 5);
    school.Turing = db.AddTest("Машины Тьюринга"_cp);
    db.SetTestInfo(""_cp, 900, school.Turing);
    AddTasks(db, school.Turing, 1, 12);
    school.Untimed = db.AddTest("Без времени"_cp);
    AddTasks(db, school.Untimed, 1, 3);
    db.Save(SaveSettings | SaveStudents | SaveTests);
    return school;
}

inline const TDBStudent& StudentOf(TDataBase& db, TUID uid)
{
    std::int32_t f = -1;
    std::int32_t g = -1;
    std::int32_t s = -1;
    db.FindMember(uid, f, g, s);
    return db.Faculties().at(std::size_t(f)).Groups.at(std::size_t(g)).Students.at(std::size_t(s));
}

} // namespace nerrik::testing
