/*
 * Formats numbers and sizes for display, tests for files and reads numbers from text. The readers
 * report bad input by returning false and store Value just before returning true, so a caller's
 * earlier value survives a failure. Both integer readers share one template, which differs between
 * them in the width of the type alone.
 */
#include "base/uUtils.h"

#include "base/uText.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <type_traits>

namespace nerrik {

std::string ZeroPad(std::int32_t Value, std::int32_t Width)
{
    std::string text = std::to_string(Value);
    // The signed 64-bit comparison keeps a negative Width from turning into a huge unsigned one;
    // text already wide enough is unchanged.
    if (std::int64_t(text.size()) < Width)
        text.insert(0, std::size_t(Width) - text.size(), '0');
    return text;
}

std::string GroupDigits(std::string_view Text)
{
    const std::size_t length = Text.size();
    if (length <= 3)
        return std::string(Text);
    std::string out;
    out.reserve(length + (length - 1) / 3);
    // The leading group takes 1 to 3 digits so that the rest divides by three: for "1234567" it is
    // 6 % 3 + 1 = 1, giving 1'234'567.
    std::size_t head = (length - 1) % 3 + 1;
    out.append(Text.substr(0, head));
    for (std::size_t i = head; i < length; i += 3) {
        out.push_back('\'');
        out.append(Text.substr(i, 3));
    }
    return out;
}

std::string SizeText(std::uint32_t N)
{
    // Hundredths are cut, not rounded, and reach at most 99. For 1100 bytes the remainder 76 gives
    // 7600 / 1024 = 7, padded to "1.07".
    if (N >= 1024)
        return GroupDigits(std::to_string(N / 1024)) + "." + ZeroPad(std::int32_t((N % 1024) * 100 / 1024), 2) +
               " Кб"_cp;
    const std::uint32_t last = N % 10;
    const bool few = last >= 2 && last <= 4 && (N < 12 || N > 14);
    return std::to_string(N) + (few ? " байта"_cp : " байт"_cp);
}

bool IsFile(const std::string& Name)
{
    std::error_code error;
    const auto status = std::filesystem::status(Name, error);
    // Whatever exists and is not a folder counts, and links are followed; a failed lookup gives
    // false.
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::int32_t Min(std::int32_t A, std::int32_t B)
{
    return A < B ? A : B;
}

std::int32_t Max(std::int32_t A, std::int32_t B)
{
    return A > B ? A : B;
}

namespace {

// The rules of both integer readers; hexadecimal may use every bit of TInt.
template <class TInt> bool TryTextToInteger(std::string_view Text, TInt& Value)
{
    using TUnsigned = std::make_unsigned_t<TInt>;
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < Text.size() && Text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < Text.size() && Text[i] == '0' && (Text[i + 1] == 'x' || Text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is not a number.
    if (i == Text.size())
        return false;
    constexpr TUnsigned largest = TUnsigned(std::numeric_limits<TInt>::max());
    // Negative decimals reach one further, so "-2147483648" fits 32 bits. Hexadecimal fills the
    // whole word: "$FFFFFFFF" reads as -1.
    const TUnsigned limit = base == 16 ? std::numeric_limits<TUnsigned>::max() : (negative ? largest + 1 : largest);
    TUnsigned magnitude = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else
            return false;
        // Tests magnitude * base + digit against the limit without overflowing. At 214748364 with
        // limit 2147483647, digit 7 passes and digit 8 is refused.
        if (magnitude > (limit - digit) / base)
            return false;
        magnitude = TUnsigned(magnitude * base + digit);
    }
    // Negating in unsigned arithmetic avoids signed overflow for the lowest value.
    Value = static_cast<TInt>(negative ? TUnsigned(0u - magnitude) : magnitude);
    return true;
}

} // namespace

bool TryTextToInt(std::string_view Text, std::int32_t& Value)
{
    return TryTextToInteger(Text, Value);
}

bool TryTextToInt64(std::string_view Text, std::int64_t& Value)
{
    return TryTextToInteger(Text, Value);
}

bool TryTextToFloat(std::string_view Text, double& Value)
{
    std::size_t begin = 0;
    std::size_t end = Text.size();
    // The cast matters where char is signed: Cyrillic bytes would be negative and be trimmed as
    // blanks.
    while (begin < end && static_cast<unsigned char>(Text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= 32)
        --end;
    // from_chars does not accept a leading plus.
    if (begin < end && Text[begin] == '+')
        ++begin;
    if (begin == end)
        return false;
    double result = 0;
    const auto [last, error] = std::from_chars(Text.data() + begin, Text.data() + end, result);
    // The number must use up the whole text, so "1,5" fails at the comma. from_chars also reads
    // "inf" and "nan", which isfinite turns away.
    if (error != std::errc() || last != Text.data() + end || !std::isfinite(result))
        return false;
    Value = result;
    return true;
}

} // namespace nerrik
