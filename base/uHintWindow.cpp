/*
 * Computes pixel limits and sizes for hints from plain numbers, keeping no state.
 */
#include "base/uHintWindow.h"

namespace nerrik {

int HintMaxWidth(std::size_t length)
{
    // 483 characters give 280 + 120 = 400, so the width meets the cap without a jump.
    if (length < 484)
        return 280 + static_cast<int>(length / 4);
    return 400;
}

THintSize HintWindowSize(int textWidth, int textHeight)
{
    return {textWidth + 9, textHeight + 2};
}

} // namespace nerrik
