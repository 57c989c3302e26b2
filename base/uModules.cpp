/*
 * Keeps the lists of task types and interpreters and looks entries up in them. Registration has to
 * come before the lookups, which search in registration order and take the first match.
 */
#include "base/uModules.h"

#include "base/uErrors.h"
#include "base/uText.h"

namespace nerrik {

std::string ProgramDir;
std::string ResourceDir;

std::string ResourceFolder()
{
    return ResourceDir.empty() ? ProgramDir : ResourceDir;
}

std::vector<TExerciseInfo>& ExerciseInfos()
{
    // Built on first use, so registering from another file's static initialiser does not depend on
    // initialisation order.
    static std::vector<TExerciseInfo> infos;
    return infos;
}

std::vector<TSolverInfo>& SolverInfos()
{
    static std::vector<TSolverInfo> infos;
    return infos;
}

void RegisterExercise(TExerciseClass ExerciseClass, std::int32_t TypeId, std::string IconResourceName,
                      std::string Caption)
{
    ExerciseInfos().push_back({TypeId, std::move(ExerciseClass), std::move(Caption), std::move(IconResourceName)});
}

void RegisterSolver(TFormClass FormClass, std::string Caption, std::string Key)
{
    SolverInfos().push_back({std::move(FormClass), nullptr, std::move(Caption), std::move(Key)});
}

void ReleaseRegistries()
{
    ExerciseInfos().clear();
    SolverInfos().clear();
}

// The pointer leads into the registry's vector: a later RegisterExercise may move the entries and
// ReleaseRegistries destroys them, so it should not be kept.
const TExerciseInfo* FindExerciseInfo(std::int32_t typeId)
{
    for (const auto& info : ExerciseInfos())
        if (info.TypeId == typeId)
            return &info;
    return nullptr;
}

std::unique_ptr<TExercise> CreateExercise(std::int32_t typeId, QWidget* owner)
{
    const TExerciseInfo* info = FindExerciseInfo(typeId);
    if (!info)
        throw ENerrikError(
            "Ошибка базы данных или модуля тестового задания: тип задания не соответствует ни одному из зарегистрированных классов заданий"_cp);
    return info->ExerciseClass(owner);
}

std::int32_t FindSolverKey(const std::vector<std::string>& arguments)
{
    // The empty check also guards substr(1) below, which throws on an empty string.
    if (arguments.size() != 1 || arguments[0].empty())
        return -1;
    // The first character is dropped whatever it is, so "-abc" and "/abc" both look for the key
    // "abc". The result is an index into SolverInfos().
    const std::string key = arguments[0].substr(1);
    const auto& solvers = SolverInfos();
    for (std::size_t i = 0; i < solvers.size(); ++i)
        if (AnsiSameText(key, solvers[i].Key))
            return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace nerrik
