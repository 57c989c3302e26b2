/*
 * Works out what a restrictions editor shows and stores, keeping no state between calls.
 * ListedTests and StepStudent just read the database, and CheckedSet compares two sets.
 * DropEmptyRestrictions alone writes to the database.
 */
#include "admin/uSREditor.h"

#include <algorithm>

namespace nerrik {

std::vector<std::int32_t> ListedTests(const TDataBase& DataBase, const std::vector<TUID>& Chosen, bool Forbidden)
{
    std::vector<std::int32_t> listed;
    const auto& tests = DataBase.Tests();
    for (std::size_t t = 0; t < tests.size(); ++t)
        if ((std::find(Chosen.begin(), Chosen.end(), tests[t].UID) != Chosen.end()) == Forbidden)
            listed.push_back(std::int32_t(t));
    return listed;
}

TDBForbidden CheckedSet(const TDBForbidden& Old, TDBForbidden New)
{
    if (New == Old)
        return Old;
    if (New.test(0) && !Old.test(0))
        return TDBForbidden().set(0);
    // Item 0 was the whole old set, so it gives way to the newly checked item: old {0} and new {0,
    // 3} leave {3}.
    if (Old == TDBForbidden().set(0))
        New.reset(0);
    return New;
}

std::vector<TUID> DropEmptyRestrictions(TDataBase& DataBase, TUID StudentUID)
{
    std::int32_t f, g, s;
    std::vector<TUID> dropped;
    if (!DataBase.FindMember(StudentUID, f, g, s) || s < 0)
        return dropped;
    for (const TDBRestriction& entry :
         DataBase.Faculties()[std::size_t(f)].Groups[std::size_t(g)].Students[std::size_t(s)].Restricted)
        if (entry.Forbidden.none() && DataBase.FindTest(entry.TestUID) >= 0)
            dropped.push_back(entry.TestUID);
    // Removal waits until the loop over Restricted has ended, so that the list does not change
    // under the iteration.
    for (const TUID test : dropped)
        DataBase.SetRestriction({}, test, StudentUID);
    return dropped;
}

TStudentPlace StepStudent(const TDataBase& DataBase, TStudentPlace Place, int Step)
{
    std::vector<TStudentPlace> all;
    const auto& faculties = DataBase.Faculties();
    // A Place that is not found counts as position 0.
    std::size_t at = 0;
    for (std::size_t f = 0; f < faculties.size(); ++f)
        for (std::size_t g = 0; g < faculties[f].Groups.size(); ++g)
            for (std::size_t s = 0; s < faculties[f].Groups[g].Students.size(); ++s) {
                const TStudentPlace place{std::int32_t(f), std::int32_t(g), std::int32_t(s)};
                if (place == Place)
                    at = all.size();
                all.push_back(place);
            }
    if (all.empty())
        return Place;
    const auto n = std::int64_t(all.size());
    // Adding n turns a step back from the start into the end: with 5 students, position 0 and Step
    // -1 give (-1 % 5 + 5) % 5 = 4.
    return all[std::size_t(((std::int64_t(at) + Step) % n + n) % n)];
}

} // namespace nerrik
