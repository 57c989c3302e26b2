// Arbitrary multiple-choice task data and answers through the reader, the
// writer and the check. Input: a 16-bit little-endian length, that many bytes
// of task data, the rest the answer.
#include "fuzz/taskInput.h"
#include "tasks/choice/uEx01Data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nerrik;
    const auto input = SplitTaskInput(data, size);
    if (!input)
        return 0;
    const TBlob& task = input->Task;
    const TBlob& answer = input->Answer;

    const TEx01Data read = ReadEx01Data(task);
    const TEx01Data again = ReadEx01Data(WriteEx01Data(read));
    if (again.PictureBlock != read.PictureBlock || again.RightOption != read.RightOption || again.Text != read.Text ||
        again.Options != read.Options)
        __builtin_trap();
    ReadIndexedPictures(task.Data);

    const TEx01Verdict verdict = CheckEx01(task, answer);
    if (verdict.Solved != Ex01Check(task, answer) || (verdict.Solved && verdict.Choice < 0))
        __builtin_trap();
    return 0;
}
