/*
 * Finds the groups a student may move to, detects a name already present there, and carries out
 * the move or a clearing of all logs. Lookups turn identifiers into positions within Faculties(),
 * while changes go through TDataBase calls that take identifiers. MoveStudent does not consult
 * NameClash, so a caller that cares about a clash must check before moving.
 */
#include "admin/uSEditor.h"

#include "base/uErrors.h"
#include "base/uText.h"

namespace nerrik {

std::vector<std::int32_t> MoveTargets(const TDataBase& DataBase, std::int32_t TargetFaculty, std::int32_t Faculty,
                                      std::int32_t Group)
{
    std::vector<std::int32_t> targets;
    const auto& faculties = DataBase.Faculties();
    // The negative test comes first because the cast would turn -1 into a huge index.
    if (TargetFaculty < 0 || std::size_t(TargetFaculty) >= faculties.size())
        return targets;
    const auto& groups = faculties[std::size_t(TargetFaculty)].Groups;
    // From group (1, 2), target faculty 1 with four groups gives 0, 1, 3; target faculty 0 with
    // four gives 0, 1, 2, 3.
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (TargetFaculty != Faculty || std::int32_t(g) != Group)
            targets.push_back(std::int32_t(g));
    return targets;
}

std::int32_t NameClash(const TDataBase& DataBase, TUID GroupUID, std::string_view Name)
{
    std::int32_t f, g, s;
    // Only a group passes; a faculty, a student or an unknown identifier gives -1, the same as no
    // clash.
    if (!DataBase.FindMember(GroupUID, f, g, s) || g < 0 || s >= 0)
        return -1;
    const auto& students = DataBase.Faculties()[std::size_t(f)].Groups[std::size_t(g)].Students;
    for (std::size_t i = 0; i < students.size(); ++i)
        if (AnsiSameText(students[i].Name, Name))
            return std::int32_t(i);
    return -1;
}

TUID MoveStudent(TDataBase& DataBase, TUID StudentUID, TUID GroupUID)
{
    std::int32_t f, g, s;
    if (!DataBase.FindMember(StudentUID, f, g, s) || s < 0)
        throw EDBException("Элемент не найден или имеет неподходящий тип"_cp);
    std::int32_t tf, tg, ts;
    // Both ends are checked before the first change, so a throw here leaves the database as it
    // was.
    if (!DataBase.FindMember(GroupUID, tf, tg, ts) || tg < 0 || ts >= 0)
        throw EDBException("Родительский элемент не найден или имеетнеподходящий тип"_cp);
    // A copy: the arrays move under the operations below.
    const TDBStudent moved = DataBase.Faculties()[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)];
    const TUID uid = DataBase.AddItem(moved.Name, GroupUID);
    for (const TDBTestLog& entry : moved.TestLog)
        DataBase.AddTestLog(entry.Variant, entry.Duration, entry.UsExercises, entry.Grade, entry.StartTime,
                            entry.TestUID, uid);
    for (const TDBRestriction& restriction : moved.Restricted)
        if (DataBase.FindTest(restriction.TestUID) >= 0)
            DataBase.SetRestriction(restriction.Forbidden, restriction.TestUID, uid);
    // The old record goes last, so an exception in the copying above leaves it in place.
    DataBase.DeleteItem(StudentUID);
    return uid;
}

void ClearAllTestLogs(TDataBase& DataBase)
{
    // Identifiers are collected first, so no log is cleared while the loops still walk the arrays.
    std::vector<TUID> students;
    for (const auto& faculty : DataBase.Faculties())
        for (const auto& group : faculty.Groups)
            for (const auto& student : group.Students)
                if (!student.TestLog.empty())
                    students.push_back(student.UID);
    for (const TUID uid : students)
        DataBase.ClearTestLog(uid);
}

} // namespace nerrik
