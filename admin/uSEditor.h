#pragma once

// The student editor's rules that need no window: the groups a student can be
// moved to, the name clash at the target, the move itself with the log and
// the forbidden tests, and clearing every log.

#include "storage/uDataBase.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace nerrik {

/// Position of the first item whose name equals Name byte for byte, or -1.
template <class TItems> std::int32_t FindName(const TItems& Items, std::string_view Name)
{
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (Items[i].Name == Name)
            return std::int32_t(i);
    return -1;
}

/// The groups of faculty TargetFaculty a student of group (Faculty, Group) may
/// be moved to, as positions: all of them but its own group.
std::vector<std::int32_t> MoveTargets(const TDataBase& DataBase, std::int32_t TargetFaculty, std::int32_t Faculty,
                                      std::int32_t Group);

/// Position in group GroupUID of the first student named Name ignoring letter
/// case, or -1: the one a move there would replace.
std::int32_t NameClash(const TDataBase& DataBase, TUID GroupUID, std::string_view Name);

/// Moves a student to group GroupUID as a new student of the same name with a
/// new identifier, its log entries in their order and its forbidden tests;
/// gives the new identifier. Restrictions of tests that no longer exist are
/// left behind (a save would drop them), so the move never stops half done.
TUID MoveStudent(TDataBase& DataBase, TUID StudentUID, TUID GroupUID);

/// Empties the test log of every student.
void ClearAllTestLogs(TDataBase& DataBase);

} // namespace nerrik
