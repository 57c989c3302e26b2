// The grading format is read from Tests.dat: any text must parse or be refused
// without harm, and a parsed format must give a mark inside its range.

#include "testing/uGrading.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::int32_t taskCount = data[0] % 101;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    nerrik::TDBEGroups groups;
    nerrik::ParseEGFormat(text, taskCount, groups);
    const auto prices = nerrik::DefaultPrices(taskCount);
    std::vector<bool> solved(std::size_t(taskCount), false);
    for (std::int32_t k = 0; k < taskCount; ++k)
        solved[std::size_t(k)] = (data[1] >> (k % 8)) & 1;
    const auto mark = nerrik::ComputeMark(prices, solved, groups, nerrik::TMarkRule::Testing);
    if (mark.Mark < 2.0 || mark.Mark > 5.0)
        __builtin_trap();
    return 0;
}
