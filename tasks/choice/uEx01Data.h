#pragma once

// Task data and answer of the multiple-choice task (type 1): the picture
// block with indexed entries, the right option's byte, the task text and 2 to
// 10 option texts, each ended by a 0 byte; the answer is the signed 32-bit
// 0-based index of the chosen option, -1 for none. Texts are Windows-1251.

#include "base/uModules.h"
#include "tasks/common/uTaskPictures.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

inline constexpr std::int32_t kEx01MinOptions = 2;
inline constexpr std::int32_t kEx01MaxOptions = 10;

struct TEx01Data {
    std::vector<std::uint8_t> PictureBlock = EmptyPictureBlock();
    std::uint8_t RightOption = 0; ///< 0-based, as stored; editors put it back on 0 when beyond the options
    std::string Text;
    std::vector<std::string> Options;
};

/// Reads what the data holds: the right option when its byte is there, then
/// the task text and at most ten options, as far as the strings go.
TEx01Data ReadEx01Data(const TBlob& TaskData);
/// The data in its exact size: block, right option, text and options with their 0 bytes.
TBlob WriteEx01Data(const TEx01Data& Data);

/// Task data built from its parts, as the editor saves them: the task text,
/// 2 to 10 options (Windows-1251), the 0-based right option and, when given,
/// the JPEG file of the task text's picture. Throws ENerrikError when the
/// parts could not be saved by the editor or the picture does not decode.
TBlob BuildEx01Task(std::string_view Text, const std::vector<std::string>& Options, std::int32_t RightOption,
                    std::span<const std::uint8_t> TextPicture = {});

/// An option that shows only its picture: "PICTURE" in any Latin letter case.
bool IsPictureOption(std::string_view OptionText);

/// The 4-byte answer.
TBlob Ex01Answer(std::int32_t Choice);
/// The chosen index of an answer; -1 when it holds no choice.
std::int32_t Ex01Choice(const TBlob& Answer);

struct TEx01Verdict {
    std::int32_t RightOption = -1; ///< -1 when the data holds none
    std::int32_t Choice = -1;
    bool Solved = false;
};

/// Right when the right option's byte equals the answer's low byte; never for
/// an empty blob or an answer without a choice.
TEx01Verdict CheckEx01(const TBlob& TaskData, const TBlob& Answer);
bool Ex01Check(const TBlob& TaskData, const TBlob& Answer);

} // namespace nerrik
