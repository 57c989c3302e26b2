/*
 * Turns the text values of the data files into fields and back: identifiers as 16 hex digits,
 * times as whole seconds since 1980, integers, and grades with four decimals. A log entry is first
 * tried against the exact form the writer produces. On any mismatch it is split into items, which
 * the item conversions read one by one, raising the file error on text they can't convert.
 * Splitting and key building give views into the caller's text or buffer, so that storage must
 * outlive them.
 */
#include "storage/uDataBaseText.h"

#include "base/uErrors.h"
#include "base/uText.h"
#include "base/uUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace nerrik {

namespace {

using namespace DBText;

constexpr TDateTime kDate1980 = 29221.0; // 1980-01-01 as days since 1899-12-30
constexpr double kSecondsPerDay = 86400.0;

// Characters other than 0-9 and capital A-F map to -1, so lower-case hex counts as invalid. The
// table is built at compile time.
constexpr std::array<std::int8_t, 256> MakeHexDigits()
{
    std::array<std::int8_t, 256> digits{};
    for (auto& d : digits)
        d = -1;
    for (int c = '0'; c <= '9'; ++c)
        digits[std::size_t(c)] = std::int8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        digits[std::size_t(c)] = std::int8_t(c - 'A' + 10);
    return digits;
}

constexpr std::array<std::int8_t, 256> kHexDigits = MakeHexDigits();

int HexDigit(char c)
{
    // Without the cast a character above 127 would index below the table wherever char is signed.
    return kHexDigits[static_cast<unsigned char>(c)];
}

// A number of plain digits within range, as the program writes its numbers.
[[gnu::always_inline]] inline bool ScanDigits(const char*& p, const char* end, std::int32_t& value)
{
    const char* const start = p;
    // Ten digits can't overflow the 64-bit sum. An eleventh stays at p and fails the final test.
    const char* const last = end - start > 10 ? start + 10 : end;
    std::uint64_t number = 0;
    // The unsigned subtraction wraps characters below '0' to huge values, so one comparison checks
    // both ends of the range.
    for (unsigned digit; p < last && (digit = unsigned(*p) - '0') <= 9; ++p)
        number = number * 10 + digit;
    // Stored before the range check, so value means something only when the result is true.
    value = std::int32_t(number);
    return p != start && number <= INT32_MAX && (p == end || unsigned(*p) - '0' > 9);
}

[[gnu::always_inline]] inline bool ScanChar(const char*& p, const char* end, char c)
{
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

// A log entry in the form the program writes it: identifier, variant, start,
// duration, a grade with four decimals and the unsolved pairs after ';'. It
// reads the same as the general list reader; false on any other form, which
// the general reader then takes.
bool ScanLogEntry(std::string_view value, TDBTestLog& entry)
{
    // The size test covers the fixed reads that follow: 16 hex digits and the comma at index 16.
    if (value.size() < 17 || value[16] != ',')
        return false;
    // The identifier as StrToUID reads it, lowest byte first.
    std::uint64_t uid = 0;
    // Pair i holds byte i, so the loop shifts in the highest byte first; "0100000000000000" gives
    // 1.
    for (std::size_t i = 8; i-- > 0;) {
        const int high = HexDigit(value[2 * i]);
        const int low = HexDigit(value[2 * i + 1]);
        // An invalid digit is -1, and OR with -1 stays negative, so one test covers both digits.
        if ((high | low) < 0)
            return false;
        uid = (uid << 8) | std::uint64_t(high << 4 | low);
    }
    const char* p = value.data() + 17;
    const char* const end = value.data() + value.size();
    std::int32_t seconds = 0;
    std::int32_t whole = 0;
    std::int32_t fraction = 0;
    if (!ScanDigits(p, end, entry.Variant) || !ScanChar(p, end, ',') || !ScanDigits(p, end, seconds) ||
        !ScanChar(p, end, ',') || !ScanDigits(p, end, entry.Duration) || !ScanChar(p, end, ',') ||
        !ScanDigits(p, end, whole) || !ScanChar(p, end, '.'))
        return false;
    const char* const decimals = p;
    // Exactly four digits make the fraction a count of ten-thousandths: "4.0500" gives whole 4 and
    // fraction 500, hence 4.05. A shorter fraction would be scaled wrongly, so it is left to the
    // general reader.
    if (!ScanDigits(p, end, fraction) || p - decimals != 4)
        return false;
    if (p != end) {
        if (!ScanChar(p, end, ';') || p == end)
            return false;
        for (;;) {
            TDBUsExercise task;
            if (!ScanDigits(p, end, task.VariantNo) || !ScanChar(p, end, ',') || !ScanDigits(p, end, task.TaskNo))
                return false;
            // Pairs stay in entry even if a later one fails to scan, so the caller must reset the
            // entry after false.
            entry.UsExercises.push_back(task);
            if (p == end)
                break;
            if (!ScanChar(p, end, ','))
                return false;
        }
    }
    entry.TestUID = static_cast<TUID>(uid);
    entry.StartTime = SecondsToDateTime(seconds);
    // Both are exact integers, so the quotient rounds as the decimal text does.
    entry.Grade = (double(whole) * 10000 + fraction) / 10000.0;
    return true;
}

} // namespace

namespace DBText {

void RaiseFileItem()
{
    throw ENerrikError("Ошибка в одном из файлов базы данных"_cp);
}

void AppendInt(std::string& out, std::int64_t n)
{
    // A 64-bit integer needs at most 20 characters with its sign, so to_chars can't run out of
    // room.
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr);
}

void AppendFloat(std::string& out, double value)
{
    // The largest double has 309 digits before the point; with sign, point and four decimals that
    // is 315 characters.
    char buffer[400];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr);
}

// The lowest byte comes first, with its high digit leading: 0x1A becomes "1A00000000000000". The
// view has no terminating zero and changes when the buffer is reused.
std::string_view UIDText(TUID UID, TKeyBuffer& out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto value = static_cast<std::uint64_t>(UID);
    for (int i = 0; i < 8; ++i) {
        const auto b = std::uint8_t(value >> (8 * i));
        out[2 * i] = kDigits[b >> 4];
        out[2 * i + 1] = kDigits[b & 15];
    }
    return {out, 16};
}

// Empty items are kept, so n separators give n + 1 items and an empty list gives one empty item.
// "a,b;c" gives three items and the result 2.
std::size_t SplitList(std::string_view list, std::vector<std::string_view>& items)
{
    items.clear();
    std::size_t afterSemicolon = std::string_view::npos;
    std::size_t start = 0;
    // The extra step at i == list.size() closes the last item, which has no separator after it.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == ',' || list[i] == ';') {
            items.push_back(list.substr(start, i - start));
            // The item before the ';' is already stored, so the size is the index of the next one.
            // Later semicolons act as plain separators.
            if (i < list.size() && list[i] == ';' && afterSemicolon == std::string_view::npos)
                afterSemicolon = items.size();
            start = i + 1;
        }
    }
    return std::min(afterSemicolon, items.size());
}

// Save's own form goes the quick way.
TDBTestLog ReadLogEntry(std::string_view value, std::vector<std::string_view>& items)
{
    TDBTestLog entry;
    if (ScanLogEntry(value, entry))
        return entry;
    // The scanner may have set fields and added pairs before it gave up; without the reset those
    // pairs would appear twice.
    entry = TDBTestLog{};
    // The pairs after the first ';' come first, as their failures do.
    const std::size_t tail = SplitList(value, items);
    if (tail < items.size())
        entry.UsExercises.reserve((items.size() - tail) / 2);
    // Reading stops at the first empty item, and a last number without a partner is dropped:
    // "1,2,3" after the ';' gives the single pair 1,2.
    for (std::size_t i = tail; i + 1 < items.size() && !items[i].empty() && !items[i + 1].empty(); i += 2)
        entry.UsExercises.push_back({ItemToInt(items[i]), ItemToInt(items[i + 1])});
    // A missing item reads as empty text, which StrToUID refuses because its length isn't 16.
    entry.TestUID = StrToUID(ItemAt(items, 0));
    entry.Variant = ItemToInt(ItemAt(items, 1));
    entry.StartTime = SecondsToDateTime(ItemToInt(ItemAt(items, 2)));
    entry.Duration = ItemToInt(ItemAt(items, 3));
    entry.Grade = ItemToFloat(ItemAt(items, 4));
    return entry;
}

TDBRestriction ReadRestriction(std::string_view value, std::vector<std::string_view>& items)
{
    SplitList(value, items);
    TDBRestriction entry;
    entry.TestUID = StrToUID(ItemAt(items, 0));
    for (std::size_t i = 1; i < items.size() && !items[i].empty(); ++i) {
        const std::int32_t number = ItemToInt(items[i]);
        // Numbers outside the set are skipped without an error, while an item that isn't a number
        // still raises one.
        if (number >= 0 && std::size_t(number) < kForbiddenCount)
            entry.Forbidden.set(std::size_t(number));
    }
    return entry;
}

} // namespace DBText

std::string UIDToStr(TUID UID)
{
    TKeyBuffer text;
    // The copy is needed because the view points into the local buffer.
    return std::string(UIDText(UID, text));
}

// The inverse of UIDText. Any length but 16, or any invalid digit, raises the file error.
TUID StrToUID(std::string_view Text)
{
    if (Text.size() != 16)
        RaiseFileItem();
    std::uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;) {
        const int high = HexDigit(Text[2 * i]);
        const int low = HexDigit(Text[2 * i + 1]);
        if (high < 0 || low < 0)
            RaiseFileItem();
        value = (value << 8) | std::uint64_t(high << 4 | low);
    }
    return static_cast<TUID>(value);
}

std::string BytesToHex(const std::uint8_t* Data, std::size_t Size)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(Size * 2, '0');
    for (std::size_t i = 0; i < Size; ++i) {
        out[2 * i] = kDigits[Data[i] >> 4];
        out[2 * i + 1] = kDigits[Data[i] & 15];
    }
    return out;
}

// On false, Bytes already has its new size and may be partly filled. An odd last digit is checked
// but gives no byte: "ABC" yields the one byte AB.
bool HexToBytes(std::string_view Text, std::vector<std::uint8_t>& Bytes)
{
    Bytes.resize(Text.size() / 2);
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        const int high = HexDigit(Text[2 * i]);
        const int low = HexDigit(Text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        Bytes[i] = std::uint8_t(high << 4 | low);
    }
    return Text.size() % 2 == 0 || HexDigit(Text.back()) >= 0;
}

std::string FloatToText(double Value)
{
    std::string text;
    AppendFloat(text, Value);
    return text;
}

// Counts separators up to the item without splitting the whole list: index 2 of "a,b;c" is "c". An
// index past the end gives an empty view, just like an empty item.
std::string_view ListItem(std::string_view List, std::int32_t Index)
{
    if (Index < 0)
        return {};
    std::size_t start = 0;
    for (std::int32_t k = 0; k < Index; ++k) {
        const std::size_t separator = List.find_first_of(",;", start);
        if (separator == std::string_view::npos)
            return {};
        start = separator + 1;
    }
    const std::size_t end = List.find_first_of(",;", start);
    return List.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Rounds to the nearest second, so 29221.5, noon on the first day, gives 43200.
std::int32_t DateTimeToSeconds(TDateTime Value)
{
    double seconds = std::round((Value - kDate1980) * kSecondsPerDay);
    // Written as a negation so that NaN fails too. The bounds lie inside the 64-bit range, which
    // keeps the integer cast below defined.
    if (!(seconds > -9.2e18 && seconds < 9.2e18))
        seconds = 0;
    // Out of range, only the low 32 bits are kept.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(seconds)));
}

// Negative seconds give dates before 1980; 32 bits reach from late 1911 to early 2048.
TDateTime SecondsToDateTime(std::int32_t Seconds)
{
    return Seconds / kSecondsPerDay + kDate1980;
}

std::int32_t ItemToInt(std::string_view Item)
{
    // Plain digits, as the program writes its numbers, need no general conversion.
    if (!Item.empty() && Item.size() <= 10 &&
        std::all_of(Item.begin(), Item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t value = 0;
        for (const char c : Item)
            value = value * 10 + (c - '0');
        // Ten digits may exceed the range, as 9999999999 does; such a value goes on to the general
        // conversion.
        if (value <= INT32_MAX)
            return std::int32_t(value);
    }
    std::int32_t value = 0;
    if (!TryTextToInt(Item, value))
        RaiseFileItem();
    return value;
}

double ItemToFloat(std::string_view Item)
{
    double value = 0;
    if (!TryTextToFloat(Item, value))
        RaiseFileItem();
    return value;
}

// Line breaks become spaces so that a name or description stays on one line of the file.
std::string StoredText(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Skipping the '\r' of a pair leaves its '\n' to become a single space: "a\r\nb" is stored
        // as "a b".
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        out.push_back(Text[i] == '\r' || Text[i] == '\n' ? ' ' : Text[i]);
    }
    return out;
}

} // namespace nerrik
