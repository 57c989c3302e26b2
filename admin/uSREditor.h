#pragma once

// The forbidden-tests editor's rules that need no window: which tests its two
// lists show, what a click in the check list of variants stores, the entries
// dropped when a student is left, and the walk from student to student.

#include "storage/uDataBase.h"

#include <cstdint>
#include <vector>

namespace nerrik {

/// A student by its positions in the database's arrays.
struct TStudentPlace {
    std::int32_t Faculty = -1;
    std::int32_t Group = -1;
    std::int32_t Student = -1;

    bool operator==(const TStudentPlace&) const = default;
};

/// Positions in Tests, in their order: the tests whose identifier is in Chosen
/// (Forbidden true) or all the others.
std::vector<std::int32_t> ListedTests(const TDataBase& DataBase, const std::vector<TUID>& Chosen, bool Forbidden);

/// The set a click in the check list leaves, from the set stored before (Old)
/// and the items now checked (New): checking "Все варианты" clears the single
/// variants, checking a variant while only "Все варианты" was checked clears
/// it; anything else is taken as checked, an empty set included.
TDBForbidden CheckedSet(const TDBForbidden& Old, TDBForbidden New);

/// Removes the student's entries whose set is empty, of existing tests only;
/// gives the identifiers of the tests whose entries went.
std::vector<TUID> DropEmptyRestrictions(TDataBase& DataBase, TUID StudentUID);

/// The next (Step 1) or previous (Step -1) student of the whole database,
/// faculty by faculty and group by group, skipping those without students and
/// going round at either end; Place itself when it is the only one.
TStudentPlace StepStudent(const TDataBase& DataBase, TStudentPlace Place, int Step);

} // namespace nerrik
