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

class ToolUrm : public testing::Test {
protected:
    void SetUp() override
    {
        FDir = std::filesystem::temp_directory_path() / ("nerrik_tool_urm_" + std::to_string(::getpid()) + "_" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    // Writes the program bytes (Windows-1251) and gives the file's path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const auto path = FDir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    ToolResult Tool(const std::string& arguments) const { return RunTool(FDir, Words("urm " + arguments)); }

    std::filesystem::path FDir;
};

TEST_F(ToolUrm, RunsWithRegistersInOrder)
{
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
    EXPECT_EQ(out.out, "error: 4 line 3 column 2: Все операторы должны иметь номер\n");

    const auto second = Write("bad2.mnr", "1: Z(1)\r\n2: З(1)"_cp);
    EXPECT_EQ(Tool("run " + second).out, "error: 2 line 2 column 4: Недопустимый символ\n");
}

TEST_F(ToolUrm, MachineExceptions)
{
    const auto file = Write("inc.mnr", "S(1)");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"R1=9223372036854775807", "exception: Переполнение регистра МНР\n"},
        {"R1=-1", "exception: Неверное значение регистра МНР\n"},
        {"R-1=1", "exception: Неверный номер регистра МНР\n"},
    };
    for (const auto& [argument, expected] : cases) {
        const auto out = Tool("run " + file + " " + argument);
        EXPECT_EQ(out.code, 3) << argument;
        EXPECT_EQ(out.out, expected) << argument;
    }
}

TEST_F(ToolUrm, UsageAndFileErrors)
{
    const auto file = Write("ok.mnr", "S(1)");
    const std::vector<std::string> usages = {"",
                                             "run",
                                             "check " + file,
                                             "run " + file + " --limit",
                                             "run " + file + " --limit x",
                                             "run " + file + " --limit -1",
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
    EXPECT_EQ(Tool("run " + file + " --limit 0 r1=4").out, "result: 0 Операция выполнена успешно\n"
                                                           "cycles: 1\n"
                                                           "ip: 2\n"
                                                           "R1: 5\n");
}

} // namespace
