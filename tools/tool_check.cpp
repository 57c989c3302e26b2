// nerrik-tool check: judges an answer to one task slot of a stored test the
// way the testing window does, and shows how every data set went.

#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tasks/choice/uEx01Data.h"
#include "tools/uToolCommands.h"
#include "tools/uToolDataBase.h"
#include "turing/uEx03Data.h"
#include "urm/uEx02Data.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <sstream>

namespace nerrik::tool {
namespace {

constexpr const char* kName = "check";

// Accepts a decimal number only if it fills the whole text. An empty text, a leading blank or plus
// sign, and a value outside 32 bits all give nullopt.
std::optional<std::int32_t> ParseNumber(std::string_view text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit and still reports success, so
    // "12a" is caught only by comparing the end pointer.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Lets an answer file end in a newline, which ParseNumber would refuse. A text of blanks alone
// becomes empty and is then refused there.
std::string_view TrimBlanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Gives the most exact reason the verdict holds: an error code with its text and, if known, its
// position; failing that, the line; failing that, only that the text does not parse.
std::string ProgramLine(const TCheckVerdict& verdict)
{
    std::ostringstream line;
    line << "program: failed: ";
    if (verdict.ProgramError != 0) {
        line << verdict.ProgramError << ' ' << Cp1251ToUtf8(verdict.ProgramErrorText);
        if (verdict.ErrorLine > 0)
            line << ", line " << verdict.ErrorLine << ", column " << verdict.ErrorColumn;
    } else if (verdict.ErrorLine > 0) {
        line << "line " << verdict.ErrorLine << " does not parse";
    } else {
        line << "the text does not parse";
    }
    return line.str();
}

void PrintVerdict(const TCheckVerdict& verdict)
{
    if (!verdict.ProgramLoaded)
        std::cout << ProgramLine(verdict) << '\n';
    else if (verdict.SetCount == 0)
        std::cout << "no data sets\n";
    // Sets are numbered from 1 in the output. This loop does not depend on the messages above, so
    // any sets the verdict holds are printed in every case.
    for (std::size_t k = 0; k < verdict.Sets.size(); ++k) {
        const TSetVerdict& set = verdict.Sets[k];
        std::cout << "set " << k + 1 << ": ";
        switch (set.Outcome) {
        case TSetVerdict::Passed:
            std::cout << "passed";
            break;
        case TSetVerdict::RunFailed:
            std::cout << "failed: " << set.ResultCode << ' ' << Cp1251ToUtf8(set.ResultText) << ", " << set.Cycles
                      << " cycles";
            break;
        case TSetVerdict::WrongOutput:
            std::cout << "failed: wrong output";
            break;
        case TSetVerdict::Raised:
            std::cout << "failed: " << Cp1251ToUtf8(set.ResultText);
            break;
        }
        std::cout << '\n';
    }
}

int RunCheck(const Arguments& arguments)
{
    if (arguments.size() != 5)
        return UsageError(kName);
    const std::string& dir = arguments[0];
    const auto variant = ParseNumber(arguments[2]);
    const auto task = ParseNumber(arguments[3]);
    const std::string& answerPath = arguments[4];
    // Variant and task count from 1 on the command line. Refusing smaller values here keeps the
    // casts to size_t and the subtractions of 1 below in range.
    if (!variant || !task || *variant < 1 || *task < 1)
        return UsageError(kName);
    TDataBase db(dir);
    const TDBTest* test = LoadTest(db, arguments[1]);
    if (!test)
        return kFileError;
    if (std::size_t(*variant) > test->Variants.size())
        return Fail("the test has no variant " + arguments[2]);
    const TDBVariant& slots = test->Variants[std::size_t(*variant - 1)];
    // The range test must come first, as it guards the element access after it. A slot that exists
    // but is empty is reported like one that does not exist.
    if (std::size_t(*task) > slots.size() || slots[std::size_t(*task - 1)].Empty())
        return Fail("variant " + arguments[2] + " has no task " + arguments[3]);
    const TDBExercise& exercise = slots[std::size_t(*task - 1)];

    std::string answerText;
    if (!ReadFile(answerPath, answerText))
        return Fail("cannot read " + answerPath);

    bool solved = false;
    switch (exercise.TypeId) {
    case 1: {
        const auto option = ParseNumber(TrimBlanks(answerText));
        if (!option)
            return Fail(answerPath + " does not hold an option number");
        // The file counts options from 1 and Ex01Answer gets an index from 0, so "3" becomes 2.
        // Zero and negative numbers all become -1, which also avoids subtracting from the smallest
        // 32-bit value.
        solved = CheckEx01(exercise.Data, Ex01Answer(*option >= 1 ? *option - 1 : -1)).Solved;
        std::cout << "set 1: " << (solved ? "passed" : "failed: wrong output") << '\n';
        break;
    }
    case 2:
    case 3: {
        // Both program types take the same kind of answer and return the same kind of verdict;
        // only the checker differs.
        const TBlob answer = ProgramAnswer(answerText);
        const TCheckVerdict verdict =
            exercise.TypeId == 2 ? CheckEx02(exercise.Data, answer) : CheckEx03(exercise.Data, answer);
        PrintVerdict(verdict);
        solved = verdict.Solved;
        break;
    }
    default:
        return Fail("unknown task type " + std::to_string(exercise.TypeId));
    }
    std::cout << "solved: " << (solved ? "yes" : "no") << '\n';
    // The exit status lets a script tell a solved task from an unsolved one without reading the
    // output.
    return solved ? 0 : 1;
}

const ToolRegistrar registrar(kName, "nerrik-tool check DIR TEST VARIANT TASK ANSWER", RunCheck);

} // namespace
} // namespace nerrik::tool
