/*
 * Turns the set of solved tasks into a mark: each task has a price, the solved share of the price
 * sum is scaled so that all of it gives 5, the result is held at 2 or above, and an unmet group
 * requirement pulls it down to 2. The integer grade and the deviation are then derived from the
 * real mark, here or later from a logged one, and printed as text. A second path serves the price
 * editor, where typed or stored prices are read, rounded and limited. Nothing here keeps state, so
 * calls may come in any order.
 */
#include "testing/uGrading.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace nerrik {
namespace {

// Conversions that stay defined for any real a corrupt log may hold.
std::int32_t TruncToInt(double Value)
{
    // std::clamp would pass NaN through, and converting NaN to an integer is undefined, so it
    // becomes 0 first.
    if (std::isnan(Value))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::clamp(std::trunc(Value), low, high));
}

// The program never leaves the default rounding mode, nearest with ties to even.
std::int32_t RoundHalfEven(double Value)
{
    return TruncToInt(std::nearbyint(Value));
}

bool IsSolved(const std::vector<bool>& Solved, std::size_t Position)
{
    return Position < Solved.size() && Solved[Position];
}

} // namespace

std::vector<double> DefaultPrices(std::int32_t TaskCount)
{
    std::vector<double> prices;
    // With 5 tasks the step is 0.4 / 4, giving 0.8, 0.9, 1.0, 1.1 and 1.2; one task is split off
    // because the divisor would be 0.
    for (std::int32_t i = 0; i < TaskCount; ++i)
        prices.push_back(TaskCount > 1 ? 0.8 + i * 0.4 / (TaskCount - 1) : 0.8);
    return prices;
}

std::vector<double> TestPrices(const TDBTest& Test)
{
    const std::int32_t n = TestTaskCount(Test);
    if (Test.EPrices.size() == std::size_t(n))
        return Test.EPrices;
    return DefaultPrices(n);
}

double RoundPrice(double Price)
{
    return std::trunc(Price / 0.01 + 0.5) * 0.01;
}

double LimitPrice(double Price)
{
    // Written as a negation so that NaN also lands on 0.01.
    if (!(Price > 0.01))
        return 0.01;
    return Price > 2 ? 2.0 : Price;
}

bool ReadPrice(std::string_view Text, double& Price)
{
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ')
        Text.remove_suffix(1);
    std::string text(Text);
    std::replace(text.begin(), text.end(), ',', '.');
    // The character check also keeps out the words inf and nan, which from_chars would accept.
    if (text.empty() || text.find_first_not_of("+-.0123456789") != std::string::npos)
        return false;
    // from_chars takes a leading minus but not a plus, so a plus is stepped over here.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    // The number must reach the end of the text, so 1.2.3 is refused after 1.2; Price stays as it
    // was on failure.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return false;
    Price = value;
    return true;
}

std::vector<double> EditorPrices(const TDBTest& Test)
{
    const std::int32_t n = TestTaskCount(Test);
    std::vector<double> prices;
    if (Test.EPrices.size() == std::size_t(n)) {
        for (const double price : Test.EPrices) {
            const double rounded = RoundPrice(price);
            // A stored 0.004 rounds to 0 and is raised to 0.01, so no task ends up without a
            // price.
            prices.push_back(rounded <= 0 ? 0.01 : std::min(rounded, 2.0));
        }
    } else {
        for (const double price : DefaultPrices(n))
            prices.push_back(RoundPrice(price));
    }
    return prices;
}

TMark ComputeMark(const std::vector<double>& Prices, const std::vector<bool>& Solved, const TDBEGroups& Groups,
                  TMarkRule Rule)
{
    TMark result;
    double total = 0;
    for (std::size_t i = 0; i < Prices.size(); ++i) {
        total += Prices[i];
        if (IsSolved(Solved, i))
            result.Score += Prices[i];
    }
    if (Rule == TMarkRule::Testing && total < 0.1)
        total = 0.1;

    // The preview of a test without tasks has nothing to divide by.
    double mark = total != 0 ? result.Score * 4.8 / total + 0.2 : 0;
    // The negation also sends a NaN mark to 2. Three tasks at 1.0 with two solved give 2 * 4.8 / 3
    // + 0.2 = 3.4.
    if (!(mark >= 2))
        mark = 2;
    else if (Rule == TMarkRule::Testing && mark > 5)
        mark = 5;
    result.Mark = mark;
    result.Grade = TruncToInt(mark + 0.5);
    result.Deviation = mark - result.Grade;

    for (const auto& group : Groups) {
        std::int32_t solved = 0;
        for (std::int32_t k = 1; k <= kSetBits; ++k)
            if ((group.Tasks >> k & 1) && IsSolved(Solved, std::size_t(k - 1)))
                ++solved;
        // One unmet group decides the mark whatever the score, so the other groups need no look;
        // Score keeps its value.
        if (solved < group.Required) {
            result.Mark = 2.0;
            result.Deviation = 0;
            break;
        }
    }
    // Worked out again because an unmet group may have lowered Mark: 2.0 gives 2, while 4.5 gives
    // 5 with a deviation of -0.5.
    result.Grade = TruncToInt(result.Mark + 0.5);
    return result;
}

TMark TestMark(const TDBTest& Test, const std::vector<bool>& Solved)
{
    TDBEGroups groups;
    ParseEGFormat(Test.EGFormat, TestTaskCount(Test), groups);
    return ComputeMark(TestPrices(Test), Solved, groups, TMarkRule::Testing);
}

TMark SplitMark(double Mark)
{
    TMark result;
    result.Mark = Mark;
    // Adding 0.5 before cutting rounds halves up, the same step ComputeMark takes, so both give
    // one grade for one mark.
    result.Grade = TruncToInt(Mark + 0.5);
    result.Deviation = Mark - result.Grade;
    return result;
}

std::string GradeText(std::int32_t Grade, double Deviation)
{
    char text[40];
    // The sign is printed apart from the magnitude, so that -0.05 gives (-,05) with both digits.
    std::snprintf(text, sizeof text, "%d (%c,%.2d)", Grade, Deviation >= 0 ? '+' : '-',
                  RoundHalfEven(std::fabs(Deviation) * 100));
    return text;
}

std::string GradeText(const TMark& Mark)
{
    return GradeText(Mark.Grade, Mark.Deviation);
}

} // namespace nerrik
