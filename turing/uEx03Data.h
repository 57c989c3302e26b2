#pragma once

// Task data and answer of the Turing-machine task (type 3). The data: the
// single-entry picture block, the task text with its 0 byte, NumSets (1..10),
// then each set: CycleLimit, HeadPosition, InputLength and the input cells,
// OutputLength and the expected cells (one symbol byte each, 0 the blank).
// Readers clamp NumSets; a set that is not wholly in the blob, and every set
// after it, is absent. The answer is the program text and one 0 byte.

#include "base/uModules.h"
#include "tasks/common/uTaskData.h"
#include "tasks/common/uTaskPictures.h"
#include "turing/uMT.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nerrik {

inline constexpr std::int32_t kEx03MaxSets = 10;
/// The cycle limit of a new set.
inline constexpr std::int32_t kEx03DefaultCycleLimit = 5000;
/// What a stored cycle limit of 0 or less stands for.
inline constexpr std::int32_t kEx03NoCycleLimit = 2147483647;

/// The task as the editor starts it: 1 set with cycle limit 5000, blank
/// tapes and the head on the first input cell; no text, no picture.
struct TEx03Data {
    /// One data set. Input holds the cells of tape positions 0, 1, ...;
    /// Output the expected written part of the tape, without blanks at its ends.
    struct TSet {
        std::int32_t CycleLimit = kEx03DefaultCycleLimit; ///< 0 or less: kEx03NoCycleLimit
        std::string Input;
        std::string Output;
        std::int32_t HeadPosition = 0; ///< counted from the first input cell
    };

    std::vector<std::uint8_t> PictureBlock = EmptyPictureBlock();
    std::string Text;
    std::vector<TSet> Sets{TSet{}};
};

/// Reads what the data holds. Sets is empty when the data ends before a whole
/// set (an empty blob included).
TEx03Data ReadEx03Data(const TBlob& TaskData);
/// The data in its exact size.
TBlob WriteEx03Data(const TEx03Data& Data);

/// Sets the number of sets (clamped to 1..10); new sets are as in a new task.
void ResizeEx03Data(TEx03Data& Data, std::int32_t NumSets);

/// The input of a set as a tape holds it: the cells from the left to the right
/// bound and the head's offset from the left bound; nothing and 0 for a tape
/// that is blank everywhere.
void StoreInputTape(const TMTTape& Tape, TEx03Data::TSet& Set);
/// The written part of a tape without blanks at either end (blanks inside kept).
std::string WrittenCells(const TMTTape& Tape);

/// Runs the answer on every set in order, stopping at the first that fails.
/// The tape's error is recorded as the last set's outcome.
TCheckVerdict CheckEx03(const TBlob& TaskData, const TBlob& Answer);
/// The verdict as a boolean; raises again (EMTException) what the tape raised.
bool Ex03Check(const TBlob& TaskData, const TBlob& Answer);

} // namespace nerrik
