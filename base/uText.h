#pragma once

// The system's own text is Windows-1251: every std::string of the core holds
// one byte per character. Source files are UTF-8; "Текст"_cp converts a
// literal at compile time, and anything Windows-1251 cannot hold fails to
// compile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerrik {

namespace cp1251 {

// Unicode of the bytes 0x80..0xFF; 0x98 is unassigned and kept as U+0098 so
// that every byte survives a round trip.
inline constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

constexpr char32_t ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char32_t(byte) : char32_t(kHigh[byte - 0x80]);
}

/// The Windows-1251 byte of a code point, or -1 when the code page has none.
constexpr int FromUnicode(char32_t code)
{
    if (code < 0x80)
        return int(code);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == code)
            return int(0x80 + i);
    return -1;
}

template <std::size_t N> struct Utf8Literal {
    char text[N]{};
    consteval Utf8Literal(const char (&s)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = s[i];
    }
};

template <std::size_t N> struct Encoded {
    char data[N]{};
    std::size_t size = 0;
};

template <std::size_t N> consteval Encoded<N> Encode(const Utf8Literal<N>& lit)
{
    Encoded<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {
        const auto b = static_cast<unsigned char>(lit.text[i]);
        char32_t code = 0;
        std::size_t extra = 0;
        if (b < 0x80) {
            code = b;
        } else if ((b & 0xE0) == 0xC0) {
            code = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            code = b & 0x0F;
            extra = 2;
        } else {
            throw "literal holds a character that Windows-1251 cannot hold";
        }
        for (std::size_t k = 1; k <= extra; ++k)
            code = (code << 6) | (static_cast<unsigned char>(lit.text[i + k]) & 0x3F);
        i += extra + 1;
        const int byte = FromUnicode(code);
        if (byte < 0)
            throw "literal holds a character that Windows-1251 cannot hold";
        out.data[out.size++] = static_cast<char>(byte);
    }
    return out;
}

template <Utf8Literal S> inline constexpr auto kLiteral = Encode(S);

} // namespace cp1251

inline namespace literals {

/// "Привет"_cp: the literal in Windows-1251.
template <cp1251::Utf8Literal S> std::string operator""_cp()
{
    return std::string(cp1251::kLiteral<S>.data, cp1251::kLiteral<S>.size);
}

/// "Привет"_cpv: the same as a view of static storage.
template <cp1251::Utf8Literal S> constexpr std::string_view operator""_cpv()
{
    return std::string_view(cp1251::kLiteral<S>.data, cp1251::kLiteral<S>.size);
}

} // namespace literals

/// Windows-1251 text as UTF-8.
std::string Cp1251ToUtf8(std::string_view text);

/// UTF-8 text as Windows-1251, or nothing when it is not valid UTF-8 or holds a
/// character the code page cannot hold.
std::optional<std::string> Utf8ToCp1251(std::string_view text);

/// Upper and lower case by the code page's rules (Cyrillic included).
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

/// Case-insensitive equality by the code page's rules.
bool AnsiSameText(std::string_view a, std::string_view b);

/// Comparison by the Russian locale's collation: negative, zero or positive.
/// Case-sensitive (lower case before upper case of the same letter).
int AnsiCompareStr(std::string_view a, std::string_view b);

/// The same with letter case ignored.
int AnsiCompareText(std::string_view a, std::string_view b);

} // namespace nerrik
