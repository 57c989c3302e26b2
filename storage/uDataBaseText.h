#pragma once

// Pieces of the data files' text forms shared by the database's reader and
// writer units: keys, identifiers and numbers written into buffers of the
// caller, lists split in place, and the values of log and restriction entries.
// The public conversions (UIDToStr, ListItem, ...) are declared in uDataBase.h.

#include "storage/uDataBase.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik::DBText {

/// Variants and tasks of a test; beyond these the task keys would no longer be unique (E1100).
inline constexpr std::int32_t kMaxVariants = 10;
inline constexpr std::int32_t kMaxTasks = 100;
/// Numbers a restriction can hold: 0 and the variants 1..103.
inline constexpr std::size_t kForbiddenCount = TDBForbidden().size();

/// Room for an identifier or a key of a data file.
using TKeyBuffer = char[24];

/// ENerrikError "Ошибка в одном из файлов базы данных".
[[noreturn]] void RaiseFileItem();

/// UIDToStr into a buffer of the caller.
std::string_view UIDText(TUID UID, TKeyBuffer& Out);

// The keys are built once per log entry and task slot on every load and save,
// so they stay beside their callers.

/// Prefix followed by N in decimal ("TL" + n, "R" + n), into a buffer of the caller.
inline std::string_view NumberedKey(std::string_view Prefix, std::int32_t N, TKeyBuffer& Out)
{
    std::memcpy(Out, Prefix.data(), Prefix.size());
    const char* end = std::to_chars(Out + Prefix.size(), Out + sizeof Out, N).ptr;
    return {Out, std::size_t(end - Out)};
}

/// "E" + variant + task padded with zeros to two digits.
inline std::string_view TaskKey(std::int32_t Variant, std::int32_t Task, TKeyBuffer& Out)
{
    Out[0] = 'E';
    char* end = std::to_chars(Out + 1, Out + sizeof Out, Variant).ptr;
    if (Task >= 0 && Task < 10 && end < Out + sizeof Out)
        *end++ = '0';
    end = std::to_chars(end, Out + sizeof Out, Task).ptr;
    return {Out, std::size_t(end - Out)};
}

/// std::to_string and FloatToText appended to a text, sparing the temporaries.
void AppendInt(std::string& Out, std::int64_t N);
void AppendFloat(std::string& Out, double Value);

/// The items of a list into Items, which the caller keeps to spare
/// allocations. Gives the position in Items of the first item after the first
/// ';' (the items of the list after it), or Items' size when there is no ';'.
std::size_t SplitList(std::string_view List, std::vector<std::string_view>& Items);

inline std::string_view ItemAt(const std::vector<std::string_view>& Items, std::size_t Index)
{
    return Index < Items.size() ? Items[Index] : std::string_view();
}

/// A TL value of a student's section; Items is scratch space.
TDBTestLog ReadLogEntry(std::string_view Value, std::vector<std::string_view>& Items);
/// An R value of a student's section: the test, then the forbidden numbers.
TDBRestriction ReadRestriction(std::string_view Value, std::vector<std::string_view>& Items);

} // namespace nerrik::DBText
