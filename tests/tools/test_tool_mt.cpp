// Runs the built nerrik-tool on small .mt files.

#include "base/uText.h"
#include "tests/tools/toolTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace nerrik {
namespace {

namespace fs = std::filesystem;

using Outcome = ToolResult;

// Gives each test a fresh folder for program files and runs the tool's mt command. Program returns
// the path that the test then puts into the argument string for Tool.
class ToolMT : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random number keeps test processes that run side by side in separate folders.
        dir = fs::temp_directory_path() / ("nerrik-tool-mt-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    /// Writes a program file (Windows-1251 bytes as given).
    std::string Program(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    Outcome Tool(const std::string& arguments) const { return RunTool(dir, Words(arguments)); }

    fs::path dir;
};

// Builds the whole expected output of a run, so a test compares the result, counters and tape in
// one step. The bounds are the positions of the first and last tape cell shown.
std::string Report(const std::string& result, long cycles, int state, int head, int left, int right,
                   const std::string& tape)
{
    return "result: " + result + "\ncycles: " + std::to_string(cycles) + "\nstate: " + std::to_string(state) +
           "\nhead: " + std::to_string(head) + "\nbounds: " + std::to_string(left) + " " + std::to_string(right) +
           "\ntape: " + tape + "\n";
}

TEST_F(ToolMT, RunsLikeATaskCheck)
{
    // Adds one to a unary number: it steps right over the ones, then turns the first blank into a
    // 1 and enters state 0, which ends the run. For 111 that takes 3 + 1 = 4 cycles and leaves the
    // head at 3.
    const std::string increment = Program("inc.mt", "1Q1->1R1\r\naQ1->1E0\r\n");
    struct Case {
        std::string arguments;
        int status;
        std::string out;
    };
    // A head of -2 starts on a blank, so the 1 lands there and the untouched cell at -1 shows as
    // a. Four cycles fit a limit of 4, but with a limit of 3 the run is reported as too long even
    // though the fourth command reached state 0. A limit of 0 does not stop the two-cycle run.
    const Case cases[] = {
        {"--tape 111", 0, Report("0 Операция выполнена успешно", 4, 0, 3, 0, 3, "1111")},
        {"--tape 111 --head -2", 0, Report("0 Операция выполнена успешно", 1, 0, -2, -2, 2, "1a111")},
        {"--tape a1a1", 0, Report("0 Операция выполнена успешно", 1, 0, 0, 0, 3, "11a1")},
        {"", 0, Report("0 Операция выполнена успешно", 1, 0, 0, 0, 0, "1")},
        {"--tape 111 --limit 4", 0, Report("0 Операция выполнена успешно", 4, 0, 3, 0, 3, "1111")},
        {"--tape 111 --limit 3", 1, Report("14 Нерациональное решение или зацикливание", 4, 0, 3, 0, 3, "1111")},
        {"--limit 0 --tape 1", 0, Report("0 Операция выполнена успешно", 2, 0, 1, 0, 1, "11")},
    };
    for (const auto& c : cases) {
        const Outcome got = Tool("mt run " + increment + " " + c.arguments);
        EXPECT_EQ(got.code, c.status) << c.arguments;
        EXPECT_EQ(got.out, c.out) << c.arguments;
    }
}

TEST_F(ToolMT, MachineErrors)
{
    struct Case {
        std::string program;
        std::string out;
    };
    // Result 11 means that no command starts from Q1, so nothing runs. Result 12 is a move to a
    // state without commands; 13 is a move to a state that has commands, but none for the symbol
    // under the head. In the last two the head is already at 1, while the bounds still end at 0.
    const Case cases[] = {
        {"aQ2->1R0", Report("11 Отсутствует состояние Q1", 0, 0, 0, 0, 0, "a")},
        {"aQ1->1R2", Report("12 Переход в недопустимое состояние", 1, 2, 1, 0, 0, "1")},
        {"aQ1->1R2\r\n1Q2->1R0", Report("13 Переход в недопустимую конфигурацию", 1, 2, 1, 0, 0, "1")},
    };
    for (const auto& c : cases) {
        const Outcome got = Tool("mt run " + Program("e.mt", c.program));
        EXPECT_EQ(got.code, 1) << c.program;
        EXPECT_EQ(got.out, c.out) << c.program;
    }
    const Outcome endless = Tool("mt run " + Program("loop.mt", "aQ1->1R1") + " --limit 5000");
    EXPECT_EQ(endless.code, 1);
    // The run stops after the first cycle above the limit: 5001 commands write 5001 ones at
    // positions 0 to 5000.
    EXPECT_EQ(endless.out,
              Report("14 Нерациональное решение или зацикливание", 5001, 1, 5001, 0, 5000, std::string(5001, '1')));
}

TEST_F(ToolMT, CyrillicSymbolsInFileAndTape)
{
    const std::string program = Program("cyr.mt", "ЖQ1->яR1\r\naQ1->aE0\r\n"_cp);
    const Outcome got = Tool("mt run " + program + " --tape ЖЖ");
    EXPECT_EQ(got.code, 0);
    // The program writes a small letter and the tape shows the capital one. The last command
    // rewrites the blank at position 2, and the right bound stays at 1.
    EXPECT_EQ(got.out, Report("0 Операция выполнена успешно", 3, 0, 2, 0, 1, "ЯЯ"));
}

TEST_F(ToolMT, TextsThatDoNotParse)
{
    // One malformed line spoils the whole text, even after a good one, and a small r is not
    // accepted as a direction.
    for (const char* text : {"", "\r\n\r\n", "aQ1->1r2", "aQ1->1R2\r\nbroken"}) {
        const Outcome got = Tool("mt run " + Program("bad.mt", text) + " --tape 1");
        EXPECT_EQ(got.code, 1) << text;
        EXPECT_EQ(got.out, "error: the program text does not parse\n") << text;
    }
}

TEST_F(ToolMT, TapeExceptionShowsTheMachineAtTheFailingCommand)
{
    // The command has entered its next state; the head has not moved and the
    // command is not counted.
    const std::string walk = Program("walk.mt", "aQ1->aR2\r\naQ2->aR3\r\naQ3->aL4\r\naQ4->aR5\r\naQ5->XR1");
    for (const char* plain : {"", " --plain"}) {
        const Outcome got = Tool("mt run " + walk + " --head 17000" + plain);
        EXPECT_EQ(got.code, 3) << plain;
        EXPECT_EQ(got.out, "cycles: 4\nstate: 1\nhead: 17002\nbounds: 17000 17000\ntape: a\n"
                           "exception: Обращение к несуществующей позиции ленты\n")
            << plain;
    }
}

TEST_F(ToolMT, PlainRunGivesTheSameReport)
{
    const std::string increment = Program("inc.mt", "1Q1->1R1\r\naQ1->1E0\r\n");
    const std::string bounce = Program("bounce.mt", "aQ1->1R2\r\n1Q1->1R2\r\naQ2->aL1\r\n1Q2->1L1\r\n");
    const std::string endless = Program("loop.mt", "aQ1->1R1");
    // A long sweep, a two-cell bounce and an endless walk, each run with and without the plain
    // option, must print the same text.
    for (const std::string& arguments :
         {increment + " --tape 1111111111111111", bounce + " --tape 111 --limit 100000", endless + " --limit 20000"}) {
        const Outcome fast = Tool("mt run " + arguments);
        const Outcome plain = Tool("mt run " + arguments + " --plain");
        EXPECT_EQ(plain.code, fast.code) << arguments;
        EXPECT_EQ(plain.out, fast.out) << arguments;
    }
    // Fixes the actual result too, as both modes could agree on a wrong one. The head swings
    // between 0 and 1, so after 100001 cycles, an odd number, it is at 1 in state 2.
    EXPECT_EQ(Tool("mt run " + bounce + " --plain --tape 111 --limit 100000").out,
              Report("14 Нерациональное решение или зацикливание", 100001, 2, 1, 0, 2, "111"));
}

TEST_F(ToolMT, UsageAndFileErrors)
{
    const std::string program = Program("ok.mt", "aQ1->1E0");
    // Besides missing parts, this covers a negative limit, a fractional head position and a tape
    // symbol that Windows-1251 cannot hold. Code 2 with empty output keeps these apart from failed
    // runs.
    for (const std::string& arguments :
         {std::string("mt"), std::string("mt run"), std::string("mt go ") + program,
          "mt run " + (dir / "missing.mt").string(), "mt run " + kUnreadable, "mt run " + MakeFifo(dir / "pipe.mt"),
          "mt run " + program + " --limit", "mt run " + program + " --limit x", "mt run " + program + " --limit -1",
          "mt run " + program + " --head 1.5", "mt run " + program + " --speed 2",
          "mt run " + program + " --tape 中"}) {
        const Outcome got = Tool(arguments);
        EXPECT_EQ(got.code, 2) << arguments;
        EXPECT_EQ(got.out, "") << arguments;
    }
}

} // namespace
} // namespace nerrik
