/*
 * Checks the conversions between UTF-8 and Windows-1251, then case mapping and Russian ordering on
 * the single-byte text. The literals are UTF-8 in the source and become one byte per letter
 * through _cp or _cpv.
 */
#include "base/uText.h"

#include <gtest/gtest.h>

using namespace nerrik;

TEST(Text, LiteralIsWindows1251)
{
    EXPECT_EQ("Ёж"_cp, std::string("\xA8\xE6"));
    EXPECT_EQ("МНР"_cpv.size(), 3u);
    EXPECT_EQ("abc"_cp, "abc");
}

TEST(Text, RoundTripsEveryByte)
{
    std::string all;
    // The counter is an int because a byte could not reach 256. The range includes 0x98, which
    // Windows-1251 leaves unassigned, so it too needs a character to map to and back.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const auto back = Utf8ToCp1251(Cp1251ToUtf8(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Text, RefusesWhatTheCodePageLacks)
{
    EXPECT_FALSE(Utf8ToCp1251("\xE4\xB8\xAD").has_value()); // a CJK character
    EXPECT_FALSE(Utf8ToCp1251("\xD0").has_value());         // cut sequence
    EXPECT_FALSE(Utf8ToCp1251("\xFF").has_value());
    EXPECT_EQ(Utf8ToCp1251("Привет №1"), "Привет №1"_cp);
}

TEST(Text, CaseByCodePage)
{
    EXPECT_EQ(AnsiUpperCase("абвгдеёжз xyz"_cp), "АБВГДЕЁЖЗ XYZ"_cp);
    EXPECT_EQ(AnsiLowerCase("ЯЁ Q"_cp), "яё q"_cp);
    EXPECT_TRUE(AnsiSameText("МнР"_cp, "мнр"_cp));
    EXPECT_FALSE(AnsiSameText("мт"_cp, "мнр"_cp));
}

TEST(Text, RussianCollation)
{
    EXPECT_LT(AnsiCompareStr("Ёлкин"_cp, "Жуков"_cp), 0); // Ё sorts with Е, not after Я
    EXPECT_LT(AnsiCompareStr("иванов"_cp, "Иванов"_cp), 0);
    EXPECT_EQ(AnsiCompareText("иванов"_cp, "ИВАНОВ"_cp), 0);
    EXPECT_GT(AnsiCompareStr("Яковлев"_cp, "Абрамов"_cp), 0);
    EXPECT_EQ(AnsiCompareStr("Петров"_cp, "Петров"_cp), 0);
}
