/*
 * Converts the Turing-machine task between its blob and TEx03Data, and judges an answer program
 * against the task's sets. CheckEx03 reads the data, parses the answer and loads it into one
 * processor, whose tape is cleared and refilled for each set. WrittenCells supplies the result to
 * compare, and also tells StoreInputTape whether a tape is blank. Reader and writer must keep the
 * same field order, since nothing in the blob marks the fields.
 */
#include "turing/uEx03Data.h"

#include "base/uErrors.h"
#include "turing/uMTTable.h"

#include <algorithm>

namespace nerrik {

namespace {

// The 1-based line of an answer text that the parser refuses on its own, 0
// when no single line is to blame.
std::int32_t FirstBadLine(std::string_view text)
{
    // Each line is parsed alone, so a text refused only as a whole gives 0. A closing "\r\n"
    // leaves nothing behind it and adds no line.
    std::int32_t number = 0;
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        ++number;
        TMTProgram commands;
        if (!TMTTable::ParseProgramText(line, commands))
            return number;
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 2);
    }
    return 0;
}

} // namespace

TEx03Data ReadEx03Data(const TBlob& TaskData)
{
    TEx03Data data;
    data.Sets.clear();
    const std::int32_t start = PictureBlockEnd(TaskData);
    if (start < 0)
        return data;
    data.PictureBlock = PictureBlockBytes(TaskData);
    TBlobReader reader(TaskData.Data, std::size_t(start));
    data.Text = reader.ReadString();
    std::int32_t numSets = 0;
    if (!reader.ReadInt32(numSets))
        return data;
    // A stored 0 becomes 1, so one set is still tried; a stored 50 reads at most 10.
    numSets = std::clamp(numSets, 1, kEx03MaxSets);
    for (std::int32_t s = 0; s < numSets; ++s) {
        TEx03Data::TSet set;
        std::int32_t inputLength = 0;
        std::int32_t outputLength = 0;
        // The chain stops at the first failure, so each length is known before its bytes are read.
        // A set cut short is dropped, while those before it stay.
        if (!reader.ReadInt32(set.CycleLimit) || !reader.ReadInt32(set.HeadPosition) ||
            !reader.ReadInt32(inputLength) || !reader.ReadBytes(inputLength, set.Input) ||
            !reader.ReadInt32(outputLength) || !reader.ReadBytes(outputLength, set.Output))
            break;
        data.Sets.push_back(std::move(set));
    }
    return data;
}

TBlob WriteEx03Data(const TEx03Data& Data)
{
    TBlobWriter writer;
    writer.Bytes(Data.PictureBlock);
    writer.String(Data.Text);
    writer.Int32(std::int32_t(Data.Sets.size()));
    for (const auto& set : Data.Sets) {
        writer.Int32(set.CycleLimit);
        writer.Int32(set.HeadPosition);
        writer.Int32(std::int32_t(set.Input.size()));
        writer.Bytes(set.Input);
        writer.Int32(std::int32_t(set.Output.size()));
        writer.Bytes(set.Output);
    }
    return TBlob{std::move(writer.Data)};
}

void ResizeEx03Data(TEx03Data& Data, std::int32_t NumSets)
{
    Data.Sets.resize(std::size_t(std::clamp(NumSets, 1, kEx03MaxSets)));
}

void StoreInputTape(const TMTTape& Tape, TEx03Data::TSet& Set)
{
    Set.Input.clear();
    Set.HeadPosition = 0;
    if (WrittenCells(Tape).empty())
        return;
    const std::int32_t left = Tape.LeftBound();
    // p is 64 bits wide because a right bound of 2147483647 would overflow a 32-bit counter before
    // the loop could end.
    for (std::int64_t p = left; p <= Tape.RightBound(); ++p)
        Set.Input.push_back(Tape.Read(std::int32_t(p)));
    // With the left bound at -2 and the head at 1, the offset is 3.
    Set.HeadPosition = Tape.HeadPosition() - left;
}

std::string WrittenCells(const TMTTape& Tape)
{
    // Only stored cells can hold symbols, and the stored run always covers
    // position 0, so no symbol lies further from it than the storage is long;
    // bounds stretched far out by the head are not walked cell by cell.
    const std::int64_t reach = Tape.StorageSize() - 1;
    std::int64_t lo = std::max<std::int64_t>(Tape.LeftBound(), -reach);
    std::int64_t hi = std::min<std::int64_t>(Tape.RightBound(), reach);
    // On a blank tape lo passes hi, the second loop does not start and the result is empty. Cells
    // 0, a, 0, b, 0 give a, 0, b.
    while (lo <= hi && Tape.Read(std::int32_t(lo)) == kMTBlank)
        ++lo;
    while (hi >= lo && Tape.Read(std::int32_t(hi)) == kMTBlank)
        --hi;
    std::string cells;
    for (std::int64_t p = lo; p <= hi; ++p)
        cells.push_back(Tape.Read(std::int32_t(p)));
    return cells;
}

TCheckVerdict CheckEx03(const TBlob& TaskData, const TBlob& Answer)
{
    TCheckVerdict verdict;
    const TEx03Data data = ReadEx03Data(TaskData);
    verdict.SetCount = std::int32_t(data.Sets.size());

    const std::string text = AnswerProgramText(Answer);
    TMTProgram program;
    TMTProcessor processor;
    if (!ParseAnswerProgram(text, program)) {
        verdict.ErrorLine = FirstBadLine(text);
        if (verdict.ErrorLine == 0) {
            verdict.ProgramError = mtNoCommands;
            verdict.ProgramErrorText = MTErrorText(mtNoCommands);
        }
        return verdict;
    }
    // Loading refuses only a program without commands; a missing state 1 comes to light when the
    // machine starts.
    if (!processor.LoadProgram(std::move(program))) {
        verdict.ProgramError = processor.ErrorCode();
        verdict.ProgramErrorText = processor.ErrorText();
        return verdict;
    }
    verdict.ProgramLoaded = true;
    // Only a clean halt's tape is read: an answer that writes into fresh tape
    // for ever fails at once instead of growing the tape to the cycle limit.
    processor.SetTapeUnobserved(true);
    TMTTape& tape = processor.Tape();
    // The comparison ignores where on the tape the result lies and where the head stopped. An
    // Output with a blank at either end cannot match, since WrittenCells trims both.
    CheckSets<EMTException>(
        verdict, processor, data.Sets, kEx03NoCycleLimit,
        [&tape](const TEx03Data::TSet& set) {
            // The tape still holds the previous set's cells, and the loop below skips blanks, so
            // without this they would show through.
            tape.Clear();
            for (std::size_t i = 0; i < set.Input.size(); ++i)
                if (set.Input[i] != kMTBlank)
                    tape.Write(std::int32_t(i), set.Input[i]);
            tape.SetHeadPosition(set.HeadPosition);
        },
        [&tape](const TEx03Data::TSet& set) { return WrittenCells(tape) == set.Output; });
    return verdict;
}

bool Ex03Check(const TBlob& TaskData, const TBlob& Answer)
{
    return SolvedOrRaise<EMTException>(CheckEx03(TaskData, Answer));
}

} // namespace nerrik
