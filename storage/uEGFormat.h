#pragma once

// The grouping format of a test's grading scheme, "2,1..4;1,5,6": groups of
// tasks of which a least number must be solved. The database checks it on
// load; grading reads it for the mark.

#include "storage/uDataBase.h"

#include <cstdint>
#include <string_view>

namespace nerrik {

/// A group's task set is 64 bits wide and bit 0 is never used: tasks 1..63.
inline constexpr std::int32_t kSetBits = 63;

/// The highest task number a grouping format may name.
inline constexpr std::int32_t kMaxGroupTask = 60;

/// Number of tasks of a test: the slot count of its first variant, 0 without variants.
std::int32_t TestTaskCount(const TDBTest& Test);

/// Reads a grouping format such as "2,1..4;1,5,6" for a test of TaskCount
/// tasks. Gives true when Text is valid; on failure Groups is emptied. Either
/// way the tasks 1..TaskCount that no group names are appended as one group
/// with Required 0 (nothing when TaskCount is 0: a test without variants).
/// Groups naming only tasks above TaskCount are accepted.
bool ParseEGFormat(std::string_view Text, std::int32_t TaskCount, TDBEGroups& Groups);

} // namespace nerrik
