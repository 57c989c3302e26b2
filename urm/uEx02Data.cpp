/*
 * Converts a task blob to editable data and back, resizes that data, and judges an answer program
 * by running it on the stored sets. Reading tolerates short data: counts are clamped and the sets
 * end at the first one that does not fit. The editor starts through EditableEx02Data, which adds a
 * set if none was read, while the check uses the sets exactly as read.
 */
#include "urm/uEx02Data.h"

#include "base/uUtils.h"
#include "urm/uMNR.h"

#include <algorithm>

namespace nerrik {

TEx02Data ReadEx02Data(const TBlob& TaskData)
{
    TEx02Data data;
    // A new TEx02Data already holds one default set; left in place, it would look like a set read
    // from the blob.
    data.Sets.clear();
    const std::int32_t start = PictureBlockEnd(TaskData);
    if (start < 0)
        return data;
    data.PictureBlock = PictureBlockBytes(TaskData);
    TBlobReader reader(TaskData.Data, std::size_t(start));
    data.Text = reader.ReadString();
    std::int32_t numSets = 1;
    std::int32_t numInputs = data.NumInputs;
    std::int32_t numOutputs = data.NumOutputs;
    // The first failed read ends the chain, so counts after it keep their defaults of 2 inputs and
    // 1 output.
    const bool counted = reader.ReadInt32(numSets) && reader.ReadInt32(numInputs) && reader.ReadInt32(numOutputs);
    numSets = std::clamp(numSets, 1, kEx02MaxSets);
    data.NumInputs = std::clamp(numInputs, 1, kEx02MaxInputs);
    data.NumOutputs = std::clamp(numOutputs, 1, kEx02MaxOutputs);
    if (!counted)
        return data;
    // With 2 inputs and 1 output a set takes 4 + 8 * 3 = 28 bytes. The loop tests this size first,
    // so the reads inside it need no checks of their own.
    const std::size_t setSize = 4 + 8 * std::size_t(data.NumInputs + data.NumOutputs);
    for (std::int32_t s = 0; s < numSets && reader.Remaining() >= setSize; ++s) {
        TEx02Data::TSet set;
        reader.ReadInt32(set.CycleLimit);
        set.Inputs.resize(std::size_t(data.NumInputs));
        for (auto& value : set.Inputs)
            reader.ReadInt64(value);
        set.Outputs.resize(std::size_t(data.NumOutputs));
        for (auto& value : set.Outputs)
            reader.ReadInt64(value);
        data.Sets.push_back(std::move(set));
    }
    return data;
}

TBlob WriteEx02Data(const TEx02Data& Data)
{
    TBlobWriter writer;
    writer.Bytes(Data.PictureBlock);
    writer.String(Data.Text);
    writer.Int32(std::int32_t(Data.Sets.size()));
    writer.Int32(Data.NumInputs);
    writer.Int32(Data.NumOutputs);
    for (const auto& set : Data.Sets) {
        writer.Int32(set.CycleLimit);
        // Goes by the common count and not by the vector's length, because the reader expects sets
        // of equal size.
        for (std::int32_t k = 0; k < Data.NumInputs; ++k)
            writer.Int64(std::size_t(k) < set.Inputs.size() ? set.Inputs[std::size_t(k)] : 0);
        for (std::int32_t k = 0; k < Data.NumOutputs; ++k)
            writer.Int64(std::size_t(k) < set.Outputs.size() ? set.Outputs[std::size_t(k)] : 0);
    }
    return TBlob{std::move(writer.Data)};
}

TEx02Data EditableEx02Data(const TBlob& TaskData)
{
    TEx02Data data = ReadEx02Data(TaskData);
    // Resizing from no sets to one gives the default cycle limit and zeros, in the counts that
    // were read.
    if (data.Sets.empty())
        ResizeEx02Data(data, 1, data.NumInputs, data.NumOutputs);
    return data;
}

bool ReadEx02CycleLimit(std::string_view Text, std::int32_t& Value)
{
    std::int32_t value = 0;
    // Zero is refused because a stored 0 means no limit. Value changes only on success.
    if (!TryTextToInt(Text, value) || value <= 0)
        return false;
    Value = value;
    return true;
}

bool ReadEx02RegisterValue(std::string_view Text, std::int64_t& Value)
{
    std::int64_t value = 0;
    // Negative numbers are refused here because SetRegister would throw on them during the check.
    if (!TryTextToInt64(Text, value) || value < 0)
        return false;
    Value = value;
    return true;
}

void ResizeEx02Data(TEx02Data& Data, std::int32_t NumSets, std::int32_t NumInputs, std::int32_t NumOutputs)
{
    Data.NumInputs = std::clamp(NumInputs, 1, kEx02MaxInputs);
    Data.NumOutputs = std::clamp(NumOutputs, 1, kEx02MaxOutputs);
    Data.Sets.resize(std::size_t(std::clamp(NumSets, 1, kEx02MaxSets)));
    for (auto& set : Data.Sets) {
        set.Inputs.resize(std::size_t(Data.NumInputs));
        set.Outputs.resize(std::size_t(Data.NumOutputs));
    }
}

TCheckVerdict CheckEx02(const TBlob& TaskData, const TBlob& Answer)
{
    TCheckVerdict verdict;
    const TEx02Data data = ReadEx02Data(TaskData);
    verdict.SetCount = std::int32_t(data.Sets.size());

    TMNRProcessor processor;
    verdict.ProgramLoaded = processor.LoadProgram(AnswerProgramText(Answer));
    if (!verdict.ProgramLoaded) {
        verdict.ProgramError = processor.ErrorCode();
        verdict.ProgramErrorText = processor.ErrorText();
        verdict.ErrorLine = processor.ErrorLine();
        verdict.ErrorColumn = processor.ErrorColumn();
        return verdict;
    }
    CheckSets<EMNRException>(
        verdict, processor, data.Sets, kEx02NoCycleLimit,
        [&](const TEx02Data::TSet& set) {
            // Removes what the previous set's run left behind; registers that are not inputs then
            // read as 0.
            processor.ClearRegisters();
            for (std::int32_t k = 1; k <= data.NumInputs; ++k)
                processor.SetRegister(k, set.Inputs[std::size_t(k - 1)]);
        },
        [&](const TEx02Data::TSet& set) {
            for (std::int32_t k = 1; k <= data.NumOutputs; ++k)
                if (processor.GetRegister(k) != set.Outputs[std::size_t(k - 1)])
                    return false;
            return true;
        });
    return verdict;
}

bool Ex02Check(const TBlob& TaskData, const TBlob& Answer)
{
    return SolvedOrRaise<EMNRException>(CheckEx02(TaskData, Answer));
}

} // namespace nerrik
