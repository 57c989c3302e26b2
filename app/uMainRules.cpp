/*
 * Answers the main window's questions about students and tests from the data passed in, without
 * changing it. The rules on variants share one set of flags, fetched by ForbiddenOf: element 0
 * bars the whole test and element k bars variant k. The clock and the random source come in as
 * arguments, so a result depends only on what the caller supplies.
 */
#include "app/uMainRules.h"

#include "base/uText.h"

#include <cmath>
#include <vector>

namespace nerrik {

namespace {

// The highest variant number looked up in the set; a variant above it counts as allowed.
constexpr std::int32_t kLastForbiddenNumber = 103;

// The bound is tested before the set is indexed. Number is 1-based, since element 0 has another
// meaning.
bool VariantForbidden(const TDBForbidden& Forbidden, std::int32_t Number)
{
    return Number <= kLastForbiddenNumber && Forbidden[std::size_t(Number)];
}

} // namespace

TDBForbidden ForbiddenOf(const TDBStudent& Student, TUID TestUID)
{
    for (const TDBRestriction& restriction : Student.Restricted)
        if (restriction.TestUID == TestUID)
            return restriction.Forbidden;
    return {};
}

bool VariantItemForbidden(const TDBStudent& Student, const TDBTest& Test, std::int32_t VariantItem)
{
    const TDBForbidden forbidden = ForbiddenOf(Student, Test.UID);
    if (forbidden[0])
        return true;
    if (VariantItem > 0)
        return VariantForbidden(forbidden, VariantItem);
    const auto variants = std::int32_t(Test.Variants.size());
    // A test without variants has nothing to forbid, so the random item stays open. Without this
    // case the loop would run zero times and report it as barred.
    if (variants == 0)
        return false;
    // One free variant is enough: with three variants and 1 and 3 forbidden, number 2 ends the
    // search with false.
    for (std::int32_t number = 1; number <= variants; ++number)
        if (!VariantForbidden(forbidden, number))
            return false;
    return true;
}

TAttemptsToday CheckAttemptsToday(const TDBStudent& Student, TUID TestUID, TDateTime Now)
{
    // The whole part of a TDateTime is the day. With Now at 45000.6, a start at 45000.1 counts,
    // one at 44999.9 doesn't, and one at 45001.0 means the clock was set back.
    const double today = std::floor(Now);
    std::int32_t count = 0;
    for (const TDBTestLog& entry : Student.TestLog) {
        if (entry.TestUID != TestUID)
            continue;
        const double day = std::floor(entry.StartTime);
        // A later day outweighs the count wherever it stands in the log, because the count is
        // judged only after the loop.
        if (day > today)
            return TAttemptsToday::ClockSetBack;
        if (day == today)
            ++count;
    }
    return count >= kAttemptsPerDay ? TAttemptsToday::Exhausted : TAttemptsToday::Allowed;
}

std::int32_t DrawVariant(const TDBStudent& Student, const TDBTest& Test,
                         const std::function<std::int32_t(std::int32_t)>& Random)
{
    // Drawing among the allowed variants gives each the chance a draw
    // repeated until it hits an allowed one would, and always ends.
    const TDBForbidden forbidden = ForbiddenOf(Student, Test.UID);
    std::vector<std::int32_t> allowed;
    // Indexes are 0-based and the flags 1-based, hence the + 1. With four variants and number 2
    // forbidden, the list is 0, 2, 3; a Random(3) of 1 then picks index 2, which is variant 3.
    for (std::int32_t index = 0; index < std::int32_t(Test.Variants.size()); ++index)
        if (!VariantForbidden(forbidden, index + 1))
            allowed.push_back(index);
    // Also covers a test without variants, and keeps Random from being called with 0, for which
    // its range is empty.
    if (allowed.empty())
        return -1;
    return allowed[std::size_t(Random(std::int32_t(allowed.size())))];
}

std::int32_t DefaultFaculty(const TDBFaculties& Faculties)
{
    // Must be written in capitals and in Windows-1251, because it is compared with the upper-cased
    // name byte by byte.
    const std::string wanted = "ФИЗИКО-МАТЕМАТИЧЕСКИЙ"_cp;
    for (std::size_t i = 0; i < Faculties.size(); ++i)
        if (AnsiUpperCase(Faculties[i].Name) == wanted)
            return std::int32_t(i);
    return -1;
}

} // namespace nerrik
