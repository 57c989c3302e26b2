// nerrik-tool urm run FILE [--limit N] [--plain] [Rk=V ...]: loads a URM
// program file, sets the given registers in order, runs it and prints the
// machine's state; --plain runs every command one by one, loops not skipped.

#include "base/uText.h"
#include "tools/uToolCommands.h"
#include "urm/uMNR.h"

#include <charconv>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>

namespace nerrik::tool {
namespace {

// The whole text must be a number of type T: "-5" passes, while "5 ", an empty text and an
// overflowing value give nullopt.
template <typename T> std::optional<T> ParseInteger(std::string_view text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct TRegisterArgument {
    int32_t Number;
    int64_t Value;
};

// "R5=12": register 5, value 12. Signs are taken as written: the machine
// itself refuses negative numbers and values.
std::optional<TRegisterArgument> ParseRegister(std::string_view text)
{
    // The size test comes first in the condition because text[0] needs a character. Once the first
    // character is known to be R or r, equals is at least 1 and equals - 1 cannot wrap. "R=5" gets
    // through to here but leaves an empty number, which ParseInteger refuses.
    const size_t equals = text.find('=');
    if (text.size() < 2 || (text[0] != 'R' && text[0] != 'r') || equals == std::string_view::npos)
        return std::nullopt;
    const auto number = ParseInteger<int32_t>(text.substr(1, equals - 1));
    const auto value = ParseInteger<int64_t>(text.substr(equals + 1));
    if (!number || !value)
        return std::nullopt;
    return TRegisterArgument{*number, *value};
}

int RunUrm(const Arguments& arguments)
{
    if (arguments.size() < 2 || arguments[0] != "run")
        return UsageError("urm");
    const std::string& path = arguments[1];
    int64_t limit = 0;
    bool plain = false;
    std::vector<TRegisterArgument> registers;
    // Options and registers may come in any order. Whatever is neither a known option nor a
    // well-formed register ends in the usage text.
    for (size_t i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == "--plain") {
            plain = true;
        } else if (arguments[i] == "--limit") {
            // A --limit at the end of the line has no value to read and gives nullopt, which the
            // next test treats like a malformed or negative number.
            const auto value = i + 1 < arguments.size() ? ParseInteger<int64_t>(arguments[i + 1]) : std::nullopt;
            if (!value || *value < 0)
                return UsageError("urm");
            limit = *value;
            // Steps over the value just read, which would otherwise be taken for a register
            // argument and refused.
            ++i;
        } else if (const auto reg = ParseRegister(arguments[i])) {
            // Kept as a list and not merged by number, so with "R1=2 R1=3" both are set in turn.
            registers.push_back(*reg);
        } else {
            return UsageError("urm");
        }
    }

    std::string text;
    if (!ReadFile(path, text)) {
        std::cerr << "cannot read " << path << '\n';
        return 2;
    }

    TMNRProcessor processor;
    processor.SetPlain(plain);
    // Loading comes before the registers are set, so a program with errors is reported with its
    // line and column even if a register argument would be refused as well.
    if (!processor.LoadProgram(text)) {
        std::cout << "error: " << processor.ErrorCode() << " line " << processor.ErrorLine() << " column "
                  << processor.ErrorColumn() << ": " << Cp1251ToUtf8(processor.ErrorText()) << '\n';
        return 1;
    }
    const auto printState = [&] {
        std::cout << "cycles: " << processor.CycleCount() << '\n' << "ip: " << processor.IP() << '\n';
        // Goes by index and asks for the register number at that index, since the two need not be
        // equal.
        for (int32_t i = 0; i < processor.RegisterCount(); ++i) {
            const int32_t number = processor.RegisterNumber(i);
            std::cout << 'R' << number << ": " << processor.GetRegister(number) << '\n';
        }
    };
    // Kept apart from the run below: a refused register is reported without the machine's state,
    // because no command has run yet.
    try {
        for (const auto& reg : registers)
            processor.SetRegister(reg.Number, reg.Value);
    } catch (const EMNRException& e) {
        std::cout << "exception: " << Cp1251ToUtf8(e.what()) << '\n';
        return 3;
    }
    try {
        processor.Run(limit, 0);
    } catch (const EMNRException& e) {
        // The machine stopped at the failing command: show where.
        printState();
        std::cout << "exception: " << Cp1251ToUtf8(e.what()) << '\n';
        return 3;
    }

    std::cout << "result: " << processor.ErrorCode() << ' ' << Cp1251ToUtf8(processor.ErrorText()) << '\n';
    printState();
    // Exit code 1 covers both a program that does not load and a run that ends with a nonzero
    // error code; an exception gives 3 and an unreadable file 2.
    return processor.ErrorCode() == 0 ? 0 : 1;
}

const ToolRegistrar registrar("urm",
                              "nerrik-tool urm run FILE [--limit N] [--plain] [Rk=V ...]\n"
                              "  runs the URM program in FILE (Windows-1251) after setting each register Rk to V;\n"
                              "  N is the cycle limit, 0 or left out for none; --plain executes every command\n"
                              "  one by one instead of skipping the rounds of loops",
                              RunUrm);

} // namespace
} // namespace nerrik::tool
