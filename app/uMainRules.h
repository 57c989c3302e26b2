#pragma once

// What the main window decides without a window: whether a student may start
// a test with a chosen variant item, the attempts-a-day rule, the draw of a
// random variant and the faculty chosen after a load.

#include "storage/uDataBase.h"

#include <cstdint>
#include <functional>

namespace nerrik {

/// At most this many attempts at one test a day.
inline constexpr std::int32_t kAttemptsPerDay = 3;

/// The student's forbidden numbers for a test; empty when none is stored.
TDBForbidden ForbiddenOf(const TDBStudent& Student, TUID TestUID);

/// Whether the variant list's item (0 = "Случайно", k = variant k) is barred:
/// the whole test is forbidden, or the chosen variant is, or, for "Случайно",
/// every variant of the test is (a set stored before variants were deleted
/// can cover them all without forbidding the whole test).
bool VariantItemForbidden(const TDBStudent& Student, const TDBTest& Test, std::int32_t VariantItem);

enum class TAttemptsToday { Allowed, ClockSetBack, Exhausted };

/// The attempts-a-day rule at the moment Now: an attempt dated after today
/// means the clock was set back; three attempts dated today use up the day.
TAttemptsToday CheckAttemptsToday(const TDBStudent& Student, TUID TestUID, TDateTime Now);

/// A 0-based variant index drawn uniformly among the variants the student may
/// take, or -1 when every one is forbidden. Random(n) gives a number in 0..n-1.
std::int32_t DrawVariant(const TDBStudent& Student, const TDBTest& Test,
                         const std::function<std::int32_t(std::int32_t)>& Random);

/// The first faculty named "Физико-математический" in any letter case, or -1.
std::int32_t DefaultFaculty(const TDBFaculties& Faculties);

} // namespace nerrik
