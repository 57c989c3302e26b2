#include "storage/uCRC32.h"

#include <gtest/gtest.h>

#include <string>

using namespace nerrik;

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32Update(0, "", 0), 0u);
    EXPECT_EQ(Crc32Update(0, "a", 1), 0xE8B7BE43u);
    EXPECT_EQ(Crc32Update(0, "The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(Crc32, ContinuesAcrossBlocksOfAnyLength)
{
    std::string data;
    for (int i = 0; i < 1001; ++i)
        data.push_back(char(i * 7 + i / 13));
    const std::uint32_t whole = Crc32Update(0, data.data(), std::uint32_t(data.size()));
    for (std::size_t cut : {0u, 1u, 2u, 3u, 500u, 999u, 1001u}) {
        const std::uint32_t head = Crc32Update(0, data.data(), std::uint32_t(cut));
        EXPECT_EQ(Crc32Update(head, data.data() + cut, std::uint32_t(data.size() - cut)), whole) << cut;
    }
}
