#pragma once

// The input of the task-check fuzz targets: a 16-bit little-endian length,
// that many bytes of task data (fewer when the input ends first), the rest
// the answer.

#include "base/uModules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace nerrik {

struct TaskInput {
    TBlob Task;
    TBlob Answer;
};

/// Nothing when the input is too short to hold the length.
inline std::optional<TaskInput> SplitTaskInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return std::nullopt;
    const size_t split = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    return TaskInput{TBlob{{data + 2, data + 2 + split}}, TBlob{{data + 2 + split, data + size}}};
}

/// Caps every set's cycle limit at 10,000, so that a looping answer does not stall the fuzzer.
template <class TSet> void CapCycleLimits(std::vector<TSet>& sets)
{
    for (auto& set : sets)
        set.CycleLimit = set.CycleLimit <= 0 ? 10000 : std::min(set.CycleLimit, 10000);
}

} // namespace nerrik
