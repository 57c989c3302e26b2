// Arbitrary URM task data and answers through the reader, the writer and the
// check. Input: a 16-bit little-endian length, that many bytes of task data,
// the rest the answer. The check runs on the data as read, with cycle limits
// kept small so that a looping answer does not stall the fuzzer.
#include "fuzz/taskInput.h"
#include "urm/uEx02Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nerrik;
    const auto input = SplitTaskInput(data, size);
    if (!input)
        return 0;
    const TBlob& task = input->Task;
    const TBlob& answer = input->Answer;

    TEx02Data read = ReadEx02Data(task);
    const TEx02Data again = ReadEx02Data(WriteEx02Data(read));
    if (again.PictureBlock != read.PictureBlock || again.Text != read.Text || again.NumInputs != read.NumInputs ||
        again.NumOutputs != read.NumOutputs || again.Sets.size() != read.Sets.size())
        __builtin_trap();
    for (size_t s = 0; s < read.Sets.size(); ++s)
        if (again.Sets[s].CycleLimit != read.Sets[s].CycleLimit || again.Sets[s].Inputs != read.Sets[s].Inputs ||
            again.Sets[s].Outputs != read.Sets[s].Outputs)
            __builtin_trap();
    ReadSinglePicture(task.Data);

    CapCycleLimits(read.Sets);
    const TCheckVerdict verdict = CheckEx02(WriteEx02Data(read), answer);
    if (verdict.Solved && (!verdict.ProgramLoaded || verdict.Sets.size() != read.Sets.size()))
        __builtin_trap();
    return 0;
}
