/*
 * Checks the small helpers for byte sizes, padding and grouping of digits, file tests and strict
 * parsing of numbers. The integer parsing tests start the output at 99 to prove that a refused
 * text leaves it alone, and their tables sit on the exact limits of 32 and 64 bits.
 */
#include "base/uText.h"
#include "base/uUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace nerrik;

TEST(Utils, SizeText)
{
    // From 1024 up the size is in kilobytes with two decimals that are cut, not rounded: 2047 /
    // 1024 = 1.999 gives 1.99.
    const std::pair<std::uint32_t, std::string> cases[] = {
        {0, "0 байт"_cp},     {1, "1 байт"_cp},      {2, "2 байта"_cp},           {12, "12 байт"_cp},
        {13, "13 байт"_cp},   {14, "14 байт"_cp},    {22, "22 байта"_cp},         {104, "104 байта"_cp},
        {111, "111 байт"_cp}, {112, "112 байта"_cp}, {1023, "1023 байта"_cp},     {1024, "1.00 Кб"_cp},
        {1536, "1.50 Кб"_cp}, {2047, "1.99 Кб"_cp},  {1048576, "1'024.00 Кб"_cp}, {4294967295u, "4'194'303.99 Кб"_cp}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(SizeText(n), text) << n;
}

TEST(Utils, ZeroPadAndGroupDigits)
{
    // The second argument is a least width, so 123 keeps its three digits at width 2 and 0 still
    // prints one digit at width 0.
    EXPECT_EQ(ZeroPad(3, 2), "03");
    EXPECT_EQ(ZeroPad(123, 2), "123");
    EXPECT_EQ(ZeroPad(0, 0), "0");
    EXPECT_EQ(ZeroPad(7, 4), "0007");
    EXPECT_EQ(GroupDigits("1234567"), "1'234'567");
    EXPECT_EQ(GroupDigits("123"), "123");
    EXPECT_EQ(GroupDigits("1234"), "1'234");
    // Groups are counted from the right, and a length that divides by three must not begin with a
    // separator.
    EXPECT_EQ(GroupDigits("123456"), "123'456");
    EXPECT_EQ(GroupDigits(""), "");
    EXPECT_EQ(GroupDigits("12345"), "12'345");
}

TEST(Utils, MinMax)
{
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Max(-3, 2), 2);
}

TEST(Utils, IsFile)
{
    const auto dir = std::filesystem::temp_directory_path() / "nerrik_isfile";
    std::filesystem::create_directories(dir);
    const auto file = dir / "a.htm";
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // and closed before IsFile looks at it.
    std::ofstream(file) << "x";
    EXPECT_TRUE(IsFile(file.string()));
    EXPECT_FALSE(IsFile(dir.string()));
    EXPECT_FALSE(IsFile((dir / "missing").string()));
    std::filesystem::remove_all(dir);
}

TEST(Utils, TextToInt)
{
    // Hexadecimal, after $ or 0x, may fill all 32 bits and is read as two's complement, so
    // $FFFFFFFF is -1, while decimal 2147483648 is refused as too large. Blanks may lead, but not
    // follow the sign or the number.
    const std::pair<const char*, std::int32_t> good[] = {{"0", 0},
                                                         {"12", 12},
                                                         {"  -7", -7},
                                                         {"+5", 5},
                                                         {"$FF", 255},
                                                         {"0x1f", 31},
                                                         {"-$10", -16},
                                                         {"2147483647", 2147483647},
                                                         {"-2147483648", INT32_MIN},
                                                         {"$FFFFFFFF", -1}};
    for (const auto& [text, value] : good) {
        std::int32_t v = 99;
        EXPECT_TRUE(TryTextToInt(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    for (const char* text :
         {"", " ", "12a", "2147483648", "-2147483649", "$", "0x", "$100000000", "1 ", "- 1", "1.0"}) {
        std::int32_t v = 99;
        EXPECT_FALSE(TryTextToInt(text, v)) << text;
        EXPECT_EQ(v, 99);
    }
}

TEST(Utils, TextToInt64)
{
    // The same rules at 64 bits: sixteen F digits give -1, a seventeenth hexadecimal digit
    // overflows, and so does decimal 9223372036854775808, one past INT64_MAX.
    const std::pair<const char*, std::int64_t> good[] = {{"0", 0},
                                                         {" +12", 12},
                                                         {"2147483648", 2147483648LL},
                                                         {"9223372036854775807", INT64_MAX},
                                                         {"-9223372036854775808", INT64_MIN},
                                                         {"$FFFFFFFFFFFFFFFF", -1},
                                                         {"0x7fffffffffffffff", INT64_MAX}};
    for (const auto& [text, value] : good) {
        std::int64_t v = 99;
        EXPECT_TRUE(TryTextToInt64(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    for (const char* text : {"", "12a", "9223372036854775808", "-9223372036854775809", "18446744073709551616",
                             "$10000000000000000", "1 ", "1'000"}) {
        std::int64_t v = 99;
        EXPECT_FALSE(TryTextToInt64(text, v)) << text;
        EXPECT_EQ(v, 99);
    }
}

TEST(Utils, TextToFloat)
{
    double v = 0;
    EXPECT_TRUE(TryTextToFloat("4.3700", v));
    EXPECT_DOUBLE_EQ(v, 4.37);
    EXPECT_TRUE(TryTextToFloat(" -2 ", v));
    EXPECT_DOUBLE_EQ(v, -2);
    // Unlike the integer parsers, this one accepts a blank at the end. The decimal separator is a
    // point, and texts without a finite value are refused, 1e999 among them.
    for (const char* text : {"", "4,37", "x", "1e999", "nan", "inf", "4.3.7"})
        EXPECT_FALSE(TryTextToFloat(text, v)) << text;
}
