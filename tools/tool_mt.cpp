// nerrik-tool mt: runs a Turing-machine program file the way a task check
// runs an answer on one data set, and prints the machine's end state; with
// --plain on the machine without its shortcuts, for comparison.

#include "base/uErrors.h"
#include "base/uText.h"
#include "tools/uToolCommands.h"
#include "turing/uMT.h"
#include "turing/uMTTable.h"

#include <charconv>
#include <iostream>
#include <optional>

namespace nerrik::tool {
namespace {

constexpr const char* kName = "mt";

// The caller picks the width, 64 bits for the limit and 32 for the head, and a value that does not
// fit is refused like "12x" or an empty text.
template <typename Int> std::optional<Int> ParseNumber(const std::string& text)
{
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// The tape argument as cells: "a" is the blank, every other character its Windows-1251 byte.
std::optional<std::string> TapeCells(const std::string& utf8)
{
    const auto bytes = Utf8ToCp1251(utf8);
    if (!bytes)
        return std::nullopt;
    std::string cells = *bytes;
    // The swap comes after the conversion, so it compares single bytes. Only the Latin letter
    // turns into the blank; the Cyrillic letter that looks the same has another Windows-1251 byte
    // and stays on the tape.
    for (char& c : cells)
        if (c == 'a')
            c = kMTBlank;
    return cells;
}

std::string ShownCells(const TMTTape& tape)
{
    // The counter has 64 bits so that it can step past a right bound at the 32-bit maximum and end
    // the loop. The cast back is made only for positions within the bounds.
    std::string cells;
    for (std::int64_t p = tape.LeftBound(); p <= tape.RightBound(); ++p)
        cells += TMTTable::ShownSymbol(tape.Read(static_cast<std::int32_t>(p)));
    return Cp1251ToUtf8(cells);
}

int RunMT(const Arguments& arguments)
{
    if (arguments.size() < 2 || arguments[0] != "run")
        return UsageError(kName);
    const std::string& path = arguments[1];
    std::int64_t limit = 0;
    std::string cells;
    std::int32_t head = 0;
    bool plain = false;
    // Options come in pairs of name and value, hence the step of two. A repeated option replaces
    // the earlier value.
    for (std::size_t i = 2; i < arguments.size(); i += 2) {
        if (arguments[i] == "--plain") {
            plain = true;
            // --plain has no value, so the index goes back by one to make the step land on the
            // next argument: from 2 to 1, then to 3.
            --i;
            continue;
        }
        if (i + 1 >= arguments.size())
            return UsageError(kName);
        const std::string& option = arguments[i];
        const std::string& value = arguments[i + 1];
        if (option == "--limit") {
            const auto number = ParseNumber<std::int64_t>(value);
            if (!number || *number < 0)
                return UsageError(kName);
            limit = *number;
        } else if (option == "--tape") {
            const auto tape = TapeCells(value);
            if (!tape) {
                std::cerr << "error: the tape holds a character outside Windows-1251\n";
                return 2;
            }
            cells = *tape;
        } else if (option == "--head") {
            // Negative positions are let through, unlike a negative limit.
            const auto number = ParseNumber<std::int32_t>(value);
            if (!number)
                return UsageError(kName);
            head = *number;
        } else {
            return UsageError(kName);
        }
    }

    std::string text;
    if (!ReadFile(path, text)) {
        std::cerr << "error: cannot read " << path << '\n';
        return 2;
    }
    TMTProgram commands;
    TMTProcessor processor;
    processor.SetAccelerated(!plain);
    // The program is moved into the processor only if it parsed, and commands must not be used
    // after this line.
    if (!ParseAnswerProgram(text, commands) || !processor.LoadProgram(std::move(commands))) {
        std::cout << "error: the program text does not parse\n";
        return 1;
    }
    // A reference to the processor's own tape, so the cells written below are those the run works
    // on, and printMachine shows what it left there.
    TMTTape& tape = processor.Tape();
    // The machine as it stands, also at the command that raised.
    const auto printMachine = [&] {
        std::cout << "cycles: " << processor.CycleCount() << '\n'
                  << "state: " << processor.State() << '\n'
                  << "head: " << tape.HeadPosition() << '\n'
                  << "bounds: " << tape.LeftBound() << ' ' << tape.RightBound() << '\n'
                  << "tape: " << ShownCells(tape) << '\n';
    };
    // Preparing the tape shares the try block with the run: an EMTException from either prints the
    // state reached and gives exit code 3.
    try {
        tape.Clear();
        // The text starts at position 0: "ab" puts the blank there and b at position 1. The head
        // is set apart from it and may stand outside the text.
        for (std::size_t i = 0; i < cells.size(); ++i)
            tape.Write(static_cast<std::int32_t>(i), cells[i]);
        tape.SetHeadPosition(head);
        processor.Run(limit, 0);
    } catch (const EMTException& e) {
        printMachine();
        std::cout << "exception: " << Cp1251ToUtf8(e.what()) << '\n';
        return 3;
    }
    std::cout << "result: " << processor.ErrorCode() << ' ' << Cp1251ToUtf8(processor.ErrorText()) << '\n';
    printMachine();
    // A run that ends without an exception but with another code than mtSuccess gives 1, the same
    // as a program that does not parse.
    return processor.ErrorCode() == mtSuccess ? 0 : 1;
}

const ToolRegistrar registrar(kName, "nerrik-tool mt run FILE [--limit N] [--tape TEXT] [--head P] [--plain]", RunMT);

} // namespace
} // namespace nerrik::tool
