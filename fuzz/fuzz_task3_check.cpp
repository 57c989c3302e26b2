// Arbitrary Turing task data and answers through the reader, the writer and
// the check. Input: a 16-bit little-endian length, that many bytes of task
// data, the rest the answer. The check runs on the data as read, with cycle
// limits kept small so that a looping answer does not stall the fuzzer.
#include "turing/uEx03Data.h"

#include <algorithm>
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

    for (auto& set : read.Sets)
        set.CycleLimit = set.CycleLimit <= 0 ? 10000 : std::min(set.CycleLimit, 10000);
    const TCheckVerdict verdict = CheckEx03(WriteEx03Data(read), answer);
    if (verdict.Solved && (!verdict.ProgramLoaded || verdict.Sets.size() != read.Sets.size()))
        __builtin_trap();
    return 0;
}
