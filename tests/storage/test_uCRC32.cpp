/*
 * Checks Crc32Update against fixed check values, against itself when a result is passed back in to
 * continue over a second block, and against a bit-by-bit reference.
 */
#include "storage/uCRC32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
    // Cuts 0 and 1001 leave one side empty, so a zero-length block must hand back the running
    // value unchanged.
    for (std::size_t cut : {0u, 1u, 2u, 3u, 500u, 999u, 1001u}) {
        const std::uint32_t head = Crc32Update(0, data.data(), std::uint32_t(cut));
        EXPECT_EQ(Crc32Update(head, data.data() + cut, std::uint32_t(data.size() - cut)), whole) << cut;
    }
}

TEST(Crc32, EightBytesAtATimeMatchesBitwiseDefinitionAtAnyLengthAndAlignment)
{
    // Works low bit first, starting from all ones and inverting at the end, so n = 0 yields 0.
    const auto bitwise = [](const std::uint8_t* p, std::size_t n) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    // The fixed seed gives the same bytes each run, keeping failures repeatable.
    std::mt19937 random(5);
    std::vector<std::uint8_t> data(300);
    for (auto& b : data)
        b = std::uint8_t(random());
    // Nine offsets cover every alignment modulo 8. The growing step tries lengths 0 to 8 singly,
    // then 10, 12, 14, 16, 19 and so on.
    for (std::size_t offset = 0; offset < 9; ++offset)
        for (std::size_t length = 0; offset + length <= data.size(); length += 1 + length / 8)
            EXPECT_EQ(Crc32Update(0, data.data() + offset, std::uint32_t(length)),
                      bitwise(data.data() + offset, length))
                << offset << " " << length;
}
