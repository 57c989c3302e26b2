// nerrik-tool grade: the mark the testing window gives a stored test for a
// set of solved tasks, from the test's prices and grouping format.

#include "base/uText.h"
#include "storage/uDataBase.h"
#include "testing/uGrading.h"
#include "tools/uToolCommands.h"
#include "tools/uToolDataBase.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>

namespace nerrik::tool {
namespace {

constexpr const char* kName = "grade";

// Strips spaces at both ends, then insists that from_chars uses up the rest: " 7 " gives 7, while
// "7x", "+7", an empty item and a value beyond 32 bits give nullopt.
std::optional<std::int32_t> ParseNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int RunGrade(const Arguments& arguments)
{
    if (arguments.size() != 3)
        return UsageError(kName);
    TDataBase db(arguments[0]);
    const TDBTest* test = LoadTest(db, arguments[1]);
    if (!test)
        return kFileError;

    const std::int32_t n = TestTaskCount(*test);
    // Indexed by task number minus one, so task 1 is solved[0]. The range check in the loop keeps
    // that index inside the vector.
    std::vector<bool> solved(std::size_t(n), false);
    const std::string_view list = arguments[2];
    // With "1,3" the items start at 0 and 2, then pos becomes 4, past the size of 3, and the loop
    // ends. An empty argument skips the loop and marks nothing solved, but "1," still reaches an
    // empty last item at pos 2 and is refused.
    for (std::size_t pos = 0; !list.empty() && pos <= list.size();) {
        const std::size_t end = std::min(list.find(',', pos), list.size());
        const std::string_view item = list.substr(pos, end - pos);
        const auto task = ParseNumber(item);
        if (!task)
            return Fail("SOLVED is a comma-separated list of task numbers, not " + std::string(list));
        if (*task < 1 || *task > n)
            return Fail("the test has no task " + std::string(item) + " (it has " + std::to_string(n) + ")");
        // Naming a task twice just sets the same flag again.
        solved[std::size_t(*task - 1)] = true;
        pos = end + 1;
    }

    const TMark mark = TestMark(*test, solved);
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", mark.Mark);
    std::cout << "mark: " << text << '\n' << "grade: " << GradeText(mark) << '\n';
    return 0;
}

const ToolRegistrar registrar(kName, "nerrik-tool grade DIR TEST SOLVED", RunGrade);

} // namespace
} // namespace nerrik::tool
