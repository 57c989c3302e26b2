#include "storage/uEGFormat.h"

#include <algorithm>
#include <bit>
#include <charconv>

namespace nerrik {
namespace {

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

} // namespace nerrik
