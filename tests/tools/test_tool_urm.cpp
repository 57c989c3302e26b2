// nerrik-tool urm run: the built tool on small program files.

#include "base/uText.h"
#include "tests/tools/toolTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace nerrik;

namespace {

// Each test writes a small program into a scratch folder, runs the built tool's urm subcommand on
// it, and compares the whole standard output as one string. Write must come before Tool, because
// the path it returns goes into the argument text that Tool splits into words. RunTool also puts
// the tool's error output into the same folder, so the folder has to exist for the entire test.
// The expected exit codes are 0 for a finished program, 1 for a parse error or a reached limit, 2
// for bad usage or an unusable file, and 3 for a machine exception.
class ToolUrm : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test runs apart, and the test name keeps the tests of one
        // process apart.
        FDir = std::filesystem::temp_directory_path() / ("nerrik_tool_urm_" + std::to_string(::getpid()) + "_" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // Writes the program bytes (Windows-1251) and gives the file's path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const auto path = FDir / name;
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the tool opens the file. Binary mode keeps the \r\n pairs as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Words splits at blanks, so a path or value containing a blank would reach the tool as two
    // arguments. Empty arguments leave just the word urm.
    ToolResult Tool(const std::string& arguments) const { return RunTool(FDir, Words("urm " + arguments)); }

    std::filesystem::path FDir;
};

TEST_F(ToolUrm, RunsWithRegistersInOrder)
{
    // One Z, two rounds of J, S, S, J and the final J make 1 + 2*4 + 1 = 10 cycles. R1 is given
    // twice and the later 41 counts, so two rounds end at 43. R0 is listed because a command names
    // it, R7 because an argument sets it.
    const auto file = Write("add.mnr", "1: Z(3)\r\n2: J(2,3,6)\r\n3: S(1)\r\n4: S(3)\r\n5: J(0,0,2)");
    const auto out = Tool("run " + file + " R1=40 R2=2 R7=5 R1=41");
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.out, "result: 0 Операция выполнена успешно\n"
                       "cycles: 10\n"
                       "ip: 6\n"
                       "R0: 0\n"
                       "R1: 43\n"
                       "R2: 2\n"
                       "R3: 2\n"
                       "R7: 5\n");
}

TEST_F(ToolUrm, CycleLimit)
{
    // The command jumps to itself. The count shows 5001 because the command that passes the limit
    // is counted too.
    const auto file = Write("loop.mnr", "J(1,1,1)");
    const auto out = Tool("run " + file + " --limit 5000");
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.out, "result: 100 Очень нерациональное решение или произошло зацикливание\n"
                       "cycles: 5001\n"
                       "ip: 1\n"
                       "R1: 0\n");
}

TEST_F(ToolUrm, ParseErrorInWindows1251)
{
    // A Cyrillic letter in place of the command letter, in the file's code page.
    const auto file = Write("bad.mnr", "Z(1)\r\n\r\n 2: З(1)"_cp);
    const auto out = Tool("run " + file);
    EXPECT_EQ(out.code, 1);
    // The empty second line counts, and column 2 is the digit after the leading blank. The missing
    // number on the first command makes the numbered one an error before its letter is looked at.
    EXPECT_EQ(out.out, "error: 4 line 3 column 2: Все операторы должны иметь номер\n");

    const auto second = Write("bad2.mnr", "1: Z(1)\r\n2: З(1)"_cp);
    EXPECT_EQ(Tool("run " + second).out, "error: 2 line 2 column 4: Недопустимый символ\n");
}

TEST_F(ToolUrm, MachineExceptions)
{
    // The program itself is valid; the exception comes from the register argument. A well-formed
    // but impossible value ends with 3, while text that is no number ends with 2, as in
    // UsageAndFileErrors.
    const auto file = Write("inc.mnr", "S(1)");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"R1=-1", "exception: Неверное значение регистра МНР\n"},
        {"R-1=1", "exception: Неверный номер регистра МНР\n"},
    };
    for (const auto& [argument, expected] : cases) {
        const auto out = Tool("run " + file + " " + argument);
        EXPECT_EQ(out.code, 3) << argument;
        EXPECT_EQ(out.out, expected) << argument;
    }
}

// An overflow in a loop shows the machine at the failing command, the same
// with loops skipped and without: 1000 rounds of 3 commands, then the S.
TEST_F(ToolUrm, OverflowShowsTheMomentWithAndWithoutPlain)
{
    // The start value is 1000 below the largest 64-bit number. After 3000 commands the J is number
    // 3001, and the S that fails is not counted, though ip points at it.
    const auto file = Write("count.mnr", "1: J(1,2,4)\r\n2: S(1)\r\n3: J(0,0,1)");
    const std::string expected = "cycles: 3001\n"
                                 "ip: 2\n"
                                 "R0: 0\n"
                                 "R1: 9223372036854775807\n"
                                 "R2: 0\n"
                                 "exception: Переполнение регистра МНР\n";
    for (const std::string plain : {"", " --plain"}) {
        const auto out = Tool("run " + file + plain + " R1=9223372036854774807");
        EXPECT_EQ(out.code, 3) << plain;
        EXPECT_EQ(out.out, expected) << plain;
    }
}

// The textbook multiplication: the same state either way, and with loops
// skipped a product far beyond what the plain machine runs in a test.
TEST_F(ToolUrm, PlainRunsTheSameProgramCommandByCommand)
{
    // R4 counts the outer rounds up to R2, R5 the inner ones up to R1, and R3 collects the product
    // that T copies to R1. For 25 and 60 that is 60 * (4*25 + 5) + 2 = 6302 cycles.
    const auto file = Write("mul.mnr", "1: J(2,4,9)\r\n2: Z(5)\r\n3: J(1,5,7)\r\n4: S(3)\r\n5: S(5)\r\n"
                                       "6: J(0,0,3)\r\n7: S(4)\r\n8: J(0,0,1)\r\n9: T(3,1)");
    const std::string small = "result: 0 Операция выполнена успешно\n"
                              "cycles: 6302\n"
                              "ip: 10\n"
                              "R0: 0\n"
                              "R1: 1500\n"
                              "R2: 60\n"
                              "R3: 1500\n"
                              "R4: 60\n"
                              "R5: 25\n";
    EXPECT_EQ(Tool("run " + file + " R1=25 R2=60").out, small);
    EXPECT_EQ(Tool("run " + file + " --plain R1=25 R2=60").out, small);
    // b * (4a + 5) + 2 commands: exactly the limit ends well, one more is the
    // limit's error after the last command.
    const std::string large = "cycles: 12000015000002\n"
                              "ip: 10\n"
                              "R0: 0\n"
                              "R1: 3000000000000\n"
                              "R2: 3000000\n"
                              "R3: 3000000000000\n"
                              "R4: 3000000\n"
                              "R5: 1000000\n";
    EXPECT_EQ(Tool("run " + file + " R1=1000000 R2=3000000 --limit 12000015000002").out,
              "result: 0 Операция выполнена успешно\n" + large);
    EXPECT_EQ(Tool("run " + file + " R1=1000000 R2=3000000 --limit 12000015000001").out,
              "result: 100 Очень нерациональное решение или произошло зацикливание\n" + large);
}

TEST_F(ToolUrm, UsageAndFileErrors)
{
    const auto file = Write("ok.mnr", "S(1)");
    // The folder and kUnreadable fail when read, not because the path is missing. The pipe has no
    // writer, so a tool that tried to read it would hang the test.
    const std::vector<std::string> usages = {"",
                                             "run",
                                             "check " + file,
                                             "run " + file + " --limit",
                                             "run " + file + " --limit x",
                                             "run " + file + " --limit -1",
                                             "run " + file + " --plainly",
                                             "run " + file + " X1=2",
                                             "run " + file + " R1=",
                                             "run " + file + " R1=2x",
                                             "run " + file + " R99999999999=1",
                                             "run " + (FDir / "none.mnr").string(),
                                             "run " + FDir.string(),
                                             "run " + kUnreadable,
                                             "run " + MakeFifo(FDir / "pipe.mnr")};
    for (const auto& arguments : usages) {
        const auto out = Tool(arguments);
        EXPECT_EQ(out.code, 2) << arguments;
        EXPECT_EQ(out.out, "") << arguments;
    }
    // Limit 0 does not stop the program after its one command, and a small r names a register as
    // well.
    EXPECT_EQ(Tool("run " + file + " --limit 0 r1=4").out, "result: 0 Операция выполнена успешно\n"
                                                           "cycles: 1\n"
                                                           "ip: 2\n"
                                                           "R1: 5\n");
}

} // namespace
