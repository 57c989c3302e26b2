// Arbitrary multiple-choice task data and answers through the reader, the
// writer and the check. Input: a 16-bit little-endian length, that many bytes
// of task data, the rest the answer.
#include "tasks/choice/uEx01Data.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nerrik;
    if (size < 2)
        return 0;
    const size_t split = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const TBlob task{{data + 2, data + 2 + split}};
    const TBlob answer{{data + 2 + split, data + size}};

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
