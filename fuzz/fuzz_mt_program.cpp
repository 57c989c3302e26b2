// Program texts from outside (.mt files, answers, clipboard): both parsers,
// the table, and a bounded run of whatever parses.

#include "base/uErrors.h"
#include "turing/uMT.h"
#include "turing/uMTTable.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace nerrik;

void RunBounded(TMTProgram program)
{
    TMTProcessor processor;
    if (!processor.LoadProgram(std::move(program)))
        return;
    try {
        processor.Tape().Write(0, '1');
        processor.Tape().Write(2, '#');
        processor.Run(20000, 0);
        processor.Tape().SetHeadPosition(-3);
        processor.LoadProgram(processor.Commands());
        for (int i = 0; i < 50 && processor.Step(); ++i) {
        }
    } catch (const EMTException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    TMTProgram strict;
    TMTProgram lenient;
    const bool strictOk = ParseAnswerProgram(text, strict);
    const bool lenientOk = TMTTable::ParseProgramText(text, lenient);
    // The strict parser only refuses more: texts without commands.
    if (strictOk && (!lenientOk || strict.size() != lenient.size()))
        std::abort();
    if (lenientOk && !strictOk && !lenient.empty())
        std::abort();
    if (strictOk)
        RunBounded(strict);

    TMTProgram pasted;
    TMTTable::ParseClipboardText(text, pasted);

    // Whatever the table takes in, its own text parses again to the same table.
    TMTTable table;
    if (table.FillTableFromText(text)) {
        const std::string written = table.ProgramText();
        TMTTable again;
        if (!again.FillTableFromText(written) || again.ProgramText() != written)
            std::abort();
        RunBounded(table.BuildProgram());
    }
    return 0;
}
