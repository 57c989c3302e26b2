// Arbitrary Turing task data and answers through the reader, the writer and
// the check. Input: a 16-bit little-endian length, that many bytes of task
// data, the rest the answer. The check runs on the data as read, with cycle
// limits kept small so that a looping answer does not stall the fuzzer.
#include "fuzz/taskInput.h"
#include "turing/uEx03Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nerrik;
    const auto input = SplitTaskInput(data, size);
    if (!input)
        return 0;
    const TBlob& task = input->Task;
    const TBlob& answer = input->Answer;

    TEx03Data read = ReadEx03Data(task);
    const TEx03Data again = ReadEx03Data(WriteEx03Data(read));
    if (again.PictureBlock != read.PictureBlock || again.Text != read.Text || again.Sets.size() != read.Sets.size())
        __builtin_trap();
    for (size_t s = 0; s < read.Sets.size(); ++s)
        if (again.Sets[s].CycleLimit != read.Sets[s].CycleLimit ||
            again.Sets[s].HeadPosition != read.Sets[s].HeadPosition || again.Sets[s].Input != read.Sets[s].Input ||
            again.Sets[s].Output != read.Sets[s].Output)
            __builtin_trap();
    ReadSinglePicture(task.Data);

    CapCycleLimits(read.Sets);
    const TCheckVerdict verdict = CheckEx03(WriteEx03Data(read), answer);
    if (verdict.Solved && (!verdict.ProgramLoaded || verdict.Sets.size() != read.Sets.size()))
        __builtin_trap();
    return 0;
}
