/*
 * Runs the tool's check command on answer files and compares exit code, standard output and error
 * text. The fixture saves one database per test; Check writes the answer into a file beside it and
 * passes the tool the folder, test name, variant, task and file path. Code 0 means solved, 1 a
 * wrong or unparsed program or option, 2 an unusable command line, lookup or file. The same-named
 * second test has another right option, which shows that the first match is used.
 */
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tasks/choice/uEx01Data.h"
#include "tests/tools/toolTestSupport.h"
#include "turing/uEx03Data.h"
#include "urm/uEx02Data.h"

#include <fstream>

namespace nerrik {
namespace {

// A database with two tests of the same name; the first holds one task of
// each type in variant 1.
class ToolCheck : public ToolTest {
protected:
    ToolCheck() : ToolTest("check") {}

    void SetUp() override
    {
        ToolTest::SetUp();
        TDataBase db(dir.string());
        const TUID first = db.AddTest("Проверка"_cp);
        const TUID second = db.AddTest("Проверка"_cp);

        TEx01Data choice;
        choice.Text = "Вопрос"_cp;
        for (int i = 1; i <= 10; ++i)
            choice.Options.push_back("Ответ "_cp + std::to_string(i));
        // Zero-based, while the answer file counts from 1: index 9 is passed by the answer 10.
        choice.RightOption = 9;
        db.SetExercise(0, 0, {1, WriteEx01Data(choice)}, first);
        choice.RightOption = 0;
        db.SetExercise(0, 0, {1, WriteEx01Data(choice)}, second);

        TEx02Data urm;
        // Each set holds a cycle limit, the input registers and the expected result, so both sets
        // ask for R1 + R2: 2 + 3 = 5 and 1 + 1 = 2.
        urm.Sets = {{5000, {2, 3}, {5}}, {1000, {1, 1}, {2}}};
        db.SetExercise(0, 1, {2, WriteEx02Data(urm)}, first);

        TEx03Data turing;
        turing.Sets = {{100, "11", "111", 0}, {100, "", "1", 0}};
        db.SetExercise(0, 2, {3, WriteEx03Data(turing)}, first);
        db.Save(SaveSettings | SaveStudents | SaveTests);
    }

    // Checks the answer text (Windows-1251) against task `task` of variant 1 of the first test.
    ToolResult Check(int task, const std::string& answer)
    {
        const fs::path file = dir / "answer.txt";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the tool starts. Binary mode keeps the line ends as given.
        std::ofstream(file, std::ios::binary) << answer;
        return Run({dir.string(), "Проверка", "1", std::to_string(task), file.string()});
    }
};

TEST_F(ToolCheck, MultipleChoice)
{
    const ToolResult right = Check(1, "10\r\n");
    EXPECT_EQ(right.code, 0);
    EXPECT_EQ(right.out, "set 1: passed\nsolved: yes\n");

    // The second test of that name would take option 1.
    const ToolResult wrong = Check(1, "1");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_EQ(wrong.out, "set 1: failed: wrong output\nsolved: no\n");

    // A number outside the options is a wrong answer, code 1; text that is no number is an input
    // error, code 2.
    EXPECT_EQ(Check(1, "0").code, 1);
    const ToolResult bad = Check(1, "десять"_cp);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("option number"), std::string::npos) << bad.err;
}

TEST_F(ToolCheck, UrmProgram)
{
    // Raises R1 and R3 together until R3 equals R2, then jumps to 5, past the last command, which
    // ends the run. In set 1, three rounds take R1 from 2 to 5.
    const ToolResult solved = Check(2, "J(2,3,5)\r\nS(1)\r\nS(3)\r\nJ(1,1,1)");
    EXPECT_EQ(solved.code, 0);
    EXPECT_EQ(solved.out, "set 1: passed\nset 2: passed\nsolved: yes\n");

    // Gives 3 instead of 5 in set 1. Set 2 would pass with 2, but checking stops at the first
    // failed set, so it is not listed.
    const ToolResult wrong = Check(2, "S(1)");
    EXPECT_EQ(wrong.code, 1);
    EXPECT_EQ(wrong.out, "set 1: failed: wrong output\nsolved: no\n");

    // Adds, but loops forever when R1 = R2, as in the second set.
    const ToolResult loop = Check(2, "J(1,2,6)\r\nJ(2,3,7)\r\nS(1)\r\nS(3)\r\nJ(1,1,2)\r\nJ(1,1,6)");
    // In set 2 the first jump leads to command 6, which jumps to itself. The run is cut at 1001
    // cycles, the first count above the limit of 1000.
    EXPECT_EQ(loop.out, "set 1: passed\nset 2: failed: 100 Очень нерациональное решение или произошло "
                        "зацикливание, 1001 cycles\nsolved: no\n");

    // The second line has five characters, so column 6 is the place just after its end, where the
    // bracket was expected.
    const ToolResult unparsed = Check(2, "S(1)\r\nT(1,2");
    EXPECT_EQ(unparsed.code, 1);
    EXPECT_EQ(unparsed.out, "program: failed: 9 Пропущена закрывающая скобка, line 2, column 6\nsolved: no\n");
}

TEST_F(ToolCheck, TuringProgram)
{
    // Walks right over the ones and writes a 1 on the first blank, written as a; on an empty tape
    // that is the first command.
    const ToolResult solved = Check(3, "1Q1->1R1\r\naQ1->1E0\r\n");
    EXPECT_EQ(solved.code, 0);
    EXPECT_EQ(solved.out, "set 1: passed\nset 2: passed\nsolved: yes\n");

    const ToolResult noStart = Check(3, "1Q2->1R2\r\n");
    EXPECT_EQ(noStart.code, 1);
    EXPECT_EQ(noStart.out, "set 1: failed: 11 Отсутствует состояние Q1, 0 cycles\nsolved: no\n");

    const ToolResult unparsed = Check(3, "aQ1->1E0\r\nnonsense\r\n");
    EXPECT_EQ(unparsed.out, "program: failed: line 2 does not parse\nsolved: no\n");
    EXPECT_EQ(Check(3, "").out, "program: failed: 1 В программе нет ни одной команды\nsolved: no\n");
}

TEST_F(ToolCheck, UsageAndLookupErrors)
{
    const fs::path answer = dir / "answer.txt";
    std::ofstream(answer) << "1";
    const std::string d = dir.string();
    const std::string a = answer.string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"too few arguments", {d, "Проверка", "1", "1"}, "usage"},
        {"variant not a number", {d, "Проверка", "x", "1", a}, "usage"},
        {"task 0", {d, "Проверка", "1", "0", a}, "usage"},
        {"unknown test", {d, "Нет такого", "1", "1", a}, "no test named Нет такого"},
        {"missing variant", {d, "Проверка", "2", "1", a}, "no variant 2"},
        {"missing task", {d, "Проверка", "1", "4", a}, "no task 4"},
        {"missing answer", {d, "Проверка", "1", "1", d + "/none.txt"}, "cannot read"},
        {"unreadable answer", {d, "Проверка", "1", "1", kUnreadable}, "cannot read"},
        {"answer a pipe", {d, "Проверка", "1", "1", d + "/pipe"}, "cannot read"},
        {"no database", {(dir / "empty").string(), "Проверка", "1", "1", a}, "error: "},
        {"settings a pipe",
         {(dir / "piped").string(), "Проверка", "1", "1", a},
         "error: Ошибка доступа к файлу Settings.dat"},
    };
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "piped");
    // Opening a pipe that has no writer normally blocks, so a tool that simply opened these paths
    // would hang instead of reporting an error.
    MakeFifo(dir / "pipe");
    MakeFifo(dir / "piped" / "Settings.dat");
    for (const auto& c : cases) {
        const ToolResult result = Run(c.arguments);
        EXPECT_EQ(result.code, 2) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
    }
}

} // namespace
} // namespace nerrik
