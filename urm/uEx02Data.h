#pragma once

// Task data and answer of the URM task (type 2). The data: the single-entry
// picture block, the task text with its 0 byte, NumSets (1..10), NumInputs
// (1..10), NumOutputs (1..5), then each set: CycleLimit and the signed 64-bit
// input and output values. Readers clamp the counts; a set that is not wholly
// in the blob, and every set after it, is absent. The answer is the program
// text and one 0 byte. Texts are Windows-1251.

#include "base/uModules.h"
#include "tasks/common/uTaskData.h"
#include "tasks/common/uTaskPictures.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

inline constexpr std::int32_t kEx02MaxSets = 10;
inline constexpr std::int32_t kEx02MaxInputs = 10;
inline constexpr std::int32_t kEx02MaxOutputs = 5;
/// The cycle limit of a new set.
inline constexpr std::int32_t kEx02DefaultCycleLimit = 5000;
/// What a stored cycle limit of 0 or less stands for.
inline constexpr std::int32_t kEx02NoCycleLimit = 2147483647;

/// The task as the editor starts it: 1 set of 2 inputs and 1 output, all 0,
/// cycle limit 5000, no text, no picture.
struct TEx02Data {
    /// One data set. Inputs go to R1, R2, ... before the run; Outputs are
    /// what R1, R2, ... must hold after it.
    struct TSet {
        std::int32_t CycleLimit = kEx02DefaultCycleLimit; ///< 0 or less: kEx02NoCycleLimit
        std::vector<std::int64_t> Inputs;
        std::vector<std::int64_t> Outputs;
    };

    std::vector<std::uint8_t> PictureBlock = EmptyPictureBlock();
    std::string Text;
    std::int32_t NumInputs = 2;
    std::int32_t NumOutputs = 1;
    std::vector<TSet> Sets{TSet{kEx02DefaultCycleLimit, {0, 0}, {0}}};
};

/// Reads what the data holds. Sets is empty when the data ends before a whole
/// set (an empty blob included); the counts then keep what was read, clamped.
TEx02Data ReadEx02Data(const TBlob& TaskData);
/// The data in its exact size; every set is written with NumInputs inputs and
/// NumOutputs outputs (missing values as 0).
TBlob WriteEx02Data(const TEx02Data& Data);

/// The task as its editor starts: what ReadEx02Data gives, with one new set
/// when the data holds none (a new task, or damaged data).
TEx02Data EditableEx02Data(const TBlob& TaskData);

/// A cycle limit typed in the editor: a whole signed 32-bit number above 0.
bool ReadEx02CycleLimit(std::string_view Text, std::int32_t& Value);
/// A register value typed in the editor: a whole signed 64-bit number, not negative.
bool ReadEx02RegisterValue(std::string_view Text, std::int64_t& Value);

/// Sets the number of sets, inputs or outputs: remaining values stay, new sets
/// get the default cycle limit, new values are 0. Counts are clamped.
void ResizeEx02Data(TEx02Data& Data, std::int32_t NumSets, std::int32_t NumInputs, std::int32_t NumOutputs);

/// Runs the answer on every set in order, stopping at the first that fails.
/// A register error the machine raises is recorded as the last set's outcome.
TCheckVerdict CheckEx02(const TBlob& TaskData, const TBlob& Answer);
/// The verdict as a boolean; raises again (EMNRException) what the machine raised.
bool Ex02Check(const TBlob& TaskData, const TBlob& Answer);

} // namespace nerrik
