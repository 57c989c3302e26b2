#pragma once

// Task types and interpreters known to the program, the abstract task type,
// and the entry's decisions that need no window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace nerrik {

/// A counted block of bytes: task data or an answer. Owned by whoever holds it.
struct TBlob {
    std::vector<std::uint8_t> Data;

    std::int32_t Size() const { return static_cast<std::int32_t>(Data.size()); }
    bool Empty() const { return Data.empty(); }
};

/// The abstract task type. An instance lives for one call of one operation;
/// every dialog it opens is owned by and centred on `Owner`.
class TExercise {
public:
    explicit TExercise(QWidget* owner) : Owner(owner) {}
    virtual ~TExercise() = default;
    TExercise(const TExercise&) = delete;
    TExercise& operator=(const TExercise&) = delete;

    /// Lets the teacher edit one task. True when saved; NewData then holds the whole new task data.
    virtual bool Edit(std::int32_t VariantNumber, std::int32_t TaskNumber, const TBlob& OldData, TBlob& NewData) = 0;

    /// Shows one task to the student. NewAnswer always receives the answer as the dialog left it.
    /// Gives 2 when accepted, 1 when left another way with an answer, 0 when left with none.
    virtual std::int32_t Solve(std::int32_t TaskNumber, const TBlob& TaskData, const TBlob& OldAnswer,
                               TBlob& NewAnswer) = 0;

    /// True when the answer solves the task. Shows nothing; may throw on damaged data.
    virtual bool Check(const TBlob& TaskData, const TBlob& Answer) = 0;

    QWidget* Owner;
};

using TExerciseClass = std::function<std::unique_ptr<TExercise>(QWidget* owner)>;
using TFormClass = std::function<QWidget*()>;

struct TExerciseInfo {
    std::int32_t TypeId = 0;
    TExerciseClass ExerciseClass;
    std::string Caption;      ///< Windows-1251
    std::string IconResource; ///< name of the type's picture among the program's resources
};

struct TSolverInfo {
    TFormClass FormClass;
    QWidget* Form = nullptr; ///< the window created in solver mode
    std::string Caption;     ///< Windows-1251
    std::string Key;
};

/// The registries, in registration order.
std::vector<TExerciseInfo>& ExerciseInfos();
std::vector<TSolverInfo>& SolverInfos();

void RegisterExercise(TExerciseClass ExerciseClass, std::int32_t TypeId, std::string IconResourceName,
                      std::string Caption);
void RegisterSolver(TFormClass FormClass, std::string Caption, std::string Key);

/// Empties both registries (program end, and between tests).
void ReleaseRegistries();

/// The first registered type with this number, or null.
const TExerciseInfo* FindExerciseInfo(std::int32_t typeId);

/// An instance of the task type with this number; throws ENerrikError with the
/// unknown-type message when none is registered.
std::unique_ptr<TExercise> CreateExercise(std::int32_t typeId, QWidget* owner);

/// The interpreter chosen by the command line (arguments without the program),
/// or -1 for a normal start.
std::int32_t FindSolverKey(const std::vector<std::string>& arguments);

/// The database's folder with a trailing slash (the data folder the entry chose); import and export work on it.
extern std::string ProgramDir;

/// The folder of the read-only documents (help, lectures, sample programs) with a trailing slash.
extern std::string ResourceDir;

/// `ResourceDir`, or `ProgramDir` while no documents' folder is set (tests keep both in one folder).
std::string ResourceFolder();

} // namespace nerrik
