#include "testing/uGrading.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nerrik {
namespace {

// Tasks sets are 64 bits wide; bit 0 is never used.
constexpr std::int32_t kSetBits = 63;
constexpr std::uint64_t kGroupTaskMask = ((std::uint64_t(1) << kMaxGroupTask) - 1) << 1;

std::uint64_t TaskRange(std::int32_t First, std::int32_t Last)
{
    std::uint64_t tasks = 0;
    for (std::int32_t k = First; k <= Last; ++k)
        tasks |= std::uint64_t(1) << k;
    return tasks;
}

bool ParseNumber(std::string_view Text, std::int32_t& Value)
{
    if (Text.empty() || !std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return error == std::errc() && end == Text.data() + Text.size();
}

// One item: a number n (a = b = n) or a range a..b, both within 0..60.
bool ParseItem(std::string_view Item, std::int32_t& First, std::int32_t& Last)
{
    const auto dots = Item.find("..");
    if (dots == std::string_view::npos) {
        if (!ParseNumber(Item, First))
            return false;
        Last = First;
    } else if (!ParseNumber(Item.substr(0, dots), First) || !ParseNumber(Item.substr(dots + 2), Last)) {
        return false;
    }
    return First >= 0 && Last <= kMaxGroupTask && First <= Last;
}

// The groups as written; the first item of each is its required count, and a
// group that lists no task is dropped.
bool ReadGroups(std::string_view Text, TDBEGroups& Groups)
{
    bool open = false;
    std::size_t pos = 0;
    while (pos < Text.size()) {
        const std::size_t end = Text.find_first_of(",;", pos);
        const std::string_view item = Text.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? Text.size() : end + 1;
        const bool closes = end == std::string_view::npos || Text[end] == ';' || pos == Text.size();

        std::int32_t first = 0;
        std::int32_t last = 0;
        if (!ParseItem(item, first, last))
            return false;
        if (!open) {
            if (first != last)
                return false;
            Groups.push_back({0, first});
            open = true;
        } else {
            if (first == 0)
                return false;
            Groups.back().Tasks |= TaskRange(first, last);
        }
        if (closes) {
            if (Groups.back().Tasks == 0)
                Groups.pop_back();
            open = false;
        }
    }
    return true;
}

// Every group can be satisfied by its own tasks, and no task is in two groups.
bool CheckGroups(const TDBEGroups& Groups)
{
    for (std::size_t i = 0; i < Groups.size(); ++i) {
        if (std::popcount(Groups[i].Tasks & kGroupTaskMask) < Groups[i].Required)
            return false;
        for (std::size_t j = i + 1; j < Groups.size(); ++j)
            if (Groups[i].Tasks & Groups[j].Tasks)
                return false;
    }
    return true;
}

// Conversions that stay defined for any real a corrupt log may hold.
std::int32_t TruncToInt(double Value)
{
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

std::int32_t TestTaskCount(const TDBTest& Test)
{
    return Test.Variants.empty() ? 0 : std::int32_t(Test.Variants.front().size());
}

bool ParseEGFormat(std::string_view Text, std::int32_t TaskCount, TDBEGroups& Groups)
{
    Groups.clear();
    const bool valid = ReadGroups(Text, Groups) && CheckGroups(Groups);
    if (!valid)
        Groups.clear();

    // A set holds tasks up to 63 only; later tasks of a longer test belong to no group.
    std::uint64_t rest = TaskRange(1, std::min(TaskCount, kSetBits));
    for (const auto& group : Groups)
        rest &= ~group.Tasks;
    if (rest != 0)
        Groups.push_back({rest, 0});
    return valid;
}

std::vector<double> DefaultPrices(std::int32_t TaskCount)
{
    std::vector<double> prices;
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
    if (!(Price > 0.01))
        return 0.01;
    return Price > 2 ? 2.0 : Price;
}

std::vector<double> EditorPrices(const TDBTest& Test)
{
    const std::int32_t n = TestTaskCount(Test);
    std::vector<double> prices;
    if (Test.EPrices.size() == std::size_t(n)) {
        for (const double price : Test.EPrices) {
            const double rounded = RoundPrice(price);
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
        if (solved < group.Required) {
            result.Mark = 2.0;
            result.Deviation = 0;
            break;
        }
    }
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
    result.Grade = TruncToInt(Mark + 0.5);
    result.Deviation = Mark - result.Grade;
    return result;
}

std::string GradeText(std::int32_t Grade, double Deviation)
{
    char text[40];
    std::snprintf(text, sizeof text, "%d (%c,%.2d)", Grade, Deviation >= 0 ? '+' : '-',
                  RoundHalfEven(std::fabs(Deviation) * 100));
    return text;
}

std::string GradeText(const TMark& Mark)
{
    return GradeText(Mark.Grade, Mark.Deviation);
}

} // namespace nerrik
