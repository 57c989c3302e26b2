/*
 * Pins the hint window's sizes: a width limit of 280 plus one for every four characters, stopping
 * at 400, and a frame that adds 9 to the text's width and 2 to its height.
 */
#include "base/uHintWindow.h"

#include <gtest/gtest.h>

using namespace nerrik;

TEST(HintWindow, MaxWidthGrowsWithTheTextThenStopsAt400)
{
    const struct {
        std::size_t length;
        int width;
    } cases[] = {
        // Just below 484 characters the rule itself already gives 280 + 120.
        {0, 280}, {3, 280}, {4, 281}, {100, 305}, {479, 399}, {482, 400}, {483, 400}, {484, 400}, {5000, 400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HintMaxWidth(c.length), c.width) << c.length;
}

TEST(HintWindow, WindowFramesTheTextBlock)
{
    const THintSize size = HintWindowSize(200, 30);
    EXPECT_EQ(size.Width, 209);
    EXPECT_EQ(size.Height, 32);
}
