// The program text: every result code with its line and column.

#include "urm/uMNR.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nerrik;

namespace {

struct ParseCase {
    const char* name;
    std::string text;
    int32_t code;
    int32_t line;
    int32_t column;
};

// Found by GoogleTest through argument-dependent lookup. It prints the case's name where the
// library would otherwise dump the bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseErrors : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseErrors, ReportsCodeLineAndColumn)
{
    const ParseCase& c = GetParam();
    TMNRProcessor p;
    EXPECT_EQ(p.LoadProgram(c.text), c.code == 0);
    EXPECT_EQ(p.ErrorCode(), c.code);
    EXPECT_EQ(p.ErrorLine(), c.line);
    EXPECT_EQ(p.ErrorColumn(), c.column);
    // Checked for good and bad texts alike: loading never starts a run, and it leaves the machine
    // before command 1 with no cycles counted.
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.IP(), 1);
    EXPECT_EQ(p.CycleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseErrors,
    testing::Values(
        ParseCase{"Empty", "", 1, 1, 1}, ParseCase{"BlankLinesOnly", " \r\n\t\r\n\x01\n\r\n", 1, 1, 1},
        ParseCase{"LoneLfJoinsLines", "Z(1)\nS(1)", 2, 1, 5}, ParseCase{"LoneCrJoinsLines", "Z(1)\rS(1)", 2, 1, 5},
        ParseCase{"FirstNumberedWrong", "2: Z(1)", 3, 1, 1},
        ParseCase{"UnnumberedThenNumbered", "Z(1)\r\n2: S(1)", 4, 2, 1},
        ParseCase{"NumberedThenUnnumbered", "1: Z(1)\r\nS(1)", 5, 2, 1},
        ParseCase{"NumberedOutOfOrder", "1: Z(1)\r\n3: S(1)", 3, 2, 1}, ParseCase{"ColonMissing", "1 Z(1)", 6, 1, 3},
        ParseCase{"OperationMissingAtEnd", "1:", 7, 1, 3}, ParseCase{"OperationNotALetter", "1: (1)", 7, 1, 4},
        ParseCase{"OperationMissingUnnumbered", "(1)", 7, 1, 1}, ParseCase{"OpenMissing", "Z 1)", 8, 1, 3},
        ParseCase{"ParamMissing", "Z()", 10, 1, 3}, ParseCase{"CommaMissing", "T(1 2)", 11, 1, 5},
        ParseCase{"SecondCommaMissing", "J(1,2 3)", 11, 1, 7}, ParseCase{"CloseMissing", "S(1", 9, 1, 4},
        ParseCase{"CloseMissingTooManyParams", "S(1,2)", 9, 1, 4}, ParseCase{"Trailing", "Z(1) Z", 12, 1, 6},
        ParseCase{"TrailingBadCharacter", "Z(1) ;", 2, 1, 6},
        ParseCase{"TrailingTooLarge", "Z(1) 99999999999", 13, 1, 6}, ParseCase{"JumpToZero", "J(1,2,0)", 3, 1, 7},
        ParseCase{"JumpToZeroes", "J(1,2,00)", 3, 1, 7}, ParseCase{"TooLarge", "S(2147483648)", 13, 1, 3},
        ParseCase{"LargestAccepted", "S(2147483647)", 0, 1, 1},
        ParseCase{"LeadingZeroesLarge", "S(0002147483647)", 0, 1, 1},
        ParseCase{"LowerCase", "z(1)\r\nj(1,1,1)", 0, 2, 1}, ParseCase{"CyrillicLetter", "З(1)"_cp, 2, 1, 1},
        ParseCase{"CyrillicLetterAfterNumber", " 1: З(1)"_cp, 2, 1, 5},
        ParseCase{"BlankLineBeforeNumbered", "\r\n2: Z(1)", 3, 2, 1},
        ParseCase{"TabCountsOneColumn", "\tZ(1)\t)", 12, 1, 7}, ParseCase{"MinusSign", "S(-1)", 2, 1, 3},
        ParseCase{"BadCharacterFirst", "#Z(1)", 2, 1, 1},
        ParseCase{"LineNumbersCountBlankLines", "Z(1)\r\n\r\nS(", 10, 3, 3},
        ParseCase{"FirstErrorStopsParsing", "Z(\r\nS(", 10, 1, 3},
        ParseCase{"NumberedOverflowIsTooLarge", "99999999999: Z(1)", 13, 1, 1},
        ParseCase{"UnknownLetter", "X(1)", 2, 1, 1}, ParseCase{"LetterAsParameter", "Z(Z)", 10, 1, 3}));

TEST(ProgramText, AcceptsEveryWrittenForm)
{
    TMNRProcessor p;
    // Covers a lower-case letter, blanks inside the brackets and after the command, and an empty
    // line as well as one of spaces. The jump to 6 goes past the four commands and is still
    // accepted.
    ASSERT_TRUE(p.LoadProgram("Z(1)\r\ns( 12 )\r\n\r\n   \r\nT(0,1)\r\nJ(1,2,6)  \t"));
    EXPECT_EQ(p.ErrorCode(), 0);
    EXPECT_EQ(p.ErrorText(), "Операция выполнена успешно"_cp);
    ASSERT_EQ(p.CommandCount(), 4);
    // Letters are stored in upper case, and parameters the operation does not take are 0.
    const std::vector<std::tuple<char, int32_t, int32_t, int32_t>> expected = {
        {'Z', 1, 0, 0}, {'S', 12, 0, 0}, {'T', 0, 1, 0}, {'J', 1, 2, 6}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const TMNRCommand& c = p.Commands()[i];
        EXPECT_EQ(std::tuple(c.Op, c.P1, c.P2, c.P3), expected[i]) << i;
    }

    // Command numbers may have leading zeroes, and blanks may stand on either side of the colon.
    ASSERT_TRUE(p.LoadProgram("01: J(1,2,6)\r\n 2 :T(0,1)\r\n003:z(4)"));
    EXPECT_EQ(p.CommandCount(), 3);
}

TEST(ProgramText, LoadLeavesProgramRegistersZeroAndSorted)
{
    TMNRProcessor p;
    // Set before the load to show that nothing from an earlier program survives it.
    p.SetRegister(99, 5);
    ASSERT_TRUE(p.LoadProgram("1: S(7)\r\n2: T(3,0)\r\n3: J(7,12,1)\r\n4: Z(3)"));
    ASSERT_EQ(p.RegisterCount(), 4);
    // Registers 3 and 7 are each named twice but listed once, and the order is by number, not by
    // first use.
    const std::vector<int32_t> numbers = {0, 3, 7, 12};
    for (int32_t i = 0; i < p.RegisterCount(); ++i) {
        EXPECT_EQ(p.RegisterNumber(i), numbers[size_t(i)]);
        EXPECT_EQ(p.GetRegister(numbers[size_t(i)]), 0);
    }
    // The jump target is a command number, not a register.
    EXPECT_EQ(p.GetRegister(99), 0);
}

TEST(ProgramText, LoadEndsRunAndResetsMachine)
{
    TMNRProcessor p;
    ASSERT_TRUE(p.LoadProgram("S(1)\r\nS(1)\r\nS(1)"));
    // Two of the three commands run, so the machine is still running when the next load interrupts
    // it.
    ASSERT_TRUE(p.Run(0, 2));
    ASSERT_TRUE(p.Running());
    EXPECT_FALSE(p.LoadProgram("Z("));
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.IP(), 1);
    EXPECT_EQ(p.CycleCount(), 0);
    // The error is in the first command, so no register of the new program was recorded, and those
    // of the old one are gone too.
    EXPECT_EQ(p.RegisterCount(), 0);
    EXPECT_EQ(p.ErrorText(), "Пропущен числовой параметр"_cp);
}

TEST(ProgramText, FailedLoadKeepsTheCommandsBeforeTheError)
{
    TMNRProcessor p;
    EXPECT_FALSE(p.LoadProgram("S(4)\r\nT(2,1)\r\nZ(\r\nS(9)"));
    EXPECT_EQ(p.ErrorLine(), 3);
    EXPECT_EQ(p.CommandCount(), 2);
    EXPECT_EQ(p.RegisterCount(), 3);
    EXPECT_EQ(p.RegisterNumber(2), 4);
}

TEST(ProgramText, ResultTexts)
{
    // The last three rows are codes with no text of their own: 14 just past the parse errors, -1
    // below them and 99 just before the cycle limit's 100. They share one fallback text.
    const std::vector<std::pair<int32_t, std::string>> texts = {
        {0, "Операция выполнена успешно"_cp},
        {1, "В программе должна быть хотя бы одна команда"_cp},
        {2, "Недопустимый символ"_cp},
        {3, "Неверный номер оператора"_cp},
        {4, "Все операторы должны иметь номер"_cp},
        {5, "Пропущен номер оператора"_cp},
        {6, "Пропущено двоеточие"_cp},
        {7, "Пропущен символ операции"_cp},
        {8, "Пропущена открывающая скобка"_cp},
        {9, "Пропущена закрывающая скобка"_cp},
        {10, "Пропущен числовой параметр"_cp},
        {11, "Пропущена запятая"_cp},
        {12, "Лишние символы в конце строки"_cp},
        {13, "Слишком большое число"_cp},
        {100, "Очень нерациональное решение или произошло зацикливание"_cp},
        {14, "Неизвестная ошибка"_cp},
        {-1, "Неизвестная ошибка"_cp},
        {99, "Неизвестная ошибка"_cp},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(MNRResultText(code), text) << code;
}

} // namespace
