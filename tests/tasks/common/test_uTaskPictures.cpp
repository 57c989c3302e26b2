#include "tasks/common/uTaskPictures.h"

#include "tasks/common/uTaskData.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace nerrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian 32-bit values, then raw bytes, as the test spells a blob out.
Bytes Le(std::initializer_list<std::int32_t> values, Bytes tail = {})
{
    Bytes bytes;
    for (const auto v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BlobReader, ReadsStayInsideTheBlob)
{
    const Bytes bytes = {1, 0, 0, 0, 'a', 'b', 0, 'c'};
    TBlobReader reader(bytes);
    std::int32_t value = 7;
    ASSERT_TRUE(reader.ReadInt32(value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(reader.ReadString(), "ab");
    EXPECT_EQ(reader.Position(), 7u);
    EXPECT_FALSE(reader.ReadInt32(value)) << "one byte left";
    EXPECT_EQ(value, 1) << "a failed read changes nothing";
    std::string text;
    EXPECT_FALSE(reader.ReadBytes(2, text));
    EXPECT_FALSE(reader.ReadBytes(-1, text));
    EXPECT_EQ(reader.Position(), 7u);
    EXPECT_EQ(reader.ReadString(), "c") << "a string without its 0 ends at the blob's end";
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadString(), "");

    TBlobReader beyond(bytes, 100);
    EXPECT_TRUE(beyond.AtEnd());
}

TEST(BlobReader, Int64AndWriterAgree)
{
    TBlobWriter writer;
    writer.Int64(-2);
    writer.Int64(0x0102030405060708);
    writer.Int32(-1);
    EXPECT_EQ(writer.Data,
              (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
    TBlobReader reader(writer.Data);
    std::int64_t a = 0, b = 0;
    ASSERT_TRUE(reader.ReadInt64(a) && reader.ReadInt64(b));
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0x0102030405060708);
}

TEST(ProgramAnswer, TextUpToTheFirstZero)
{
    const TBlob answer = ProgramAnswer("S(1)\r\nZ(2)");
    EXPECT_EQ(answer.Size(), 11);
    EXPECT_EQ(answer.Data.back(), 0);
    EXPECT_EQ(AnswerProgramText(answer), "S(1)\r\nZ(2)");
    EXPECT_EQ(AnswerProgramText(TBlob{{'a', 0, 'b'}}), "a");
    EXPECT_EQ(AnswerProgramText(TBlob{{'a', 'b'}}), "ab");
    EXPECT_EQ(AnswerProgramText(TBlob{}), "");
    EXPECT_EQ(AnswerProgramText(TBlob{{0, 'x'}}), "");
}

TEST(PictureBlock, WhereTheTypesPartStarts)
{
    struct Case {
        const char* name;
        Bytes data;
        std::int32_t end;
    };
    for (const auto& c :
         {Case{"empty", {}, -1}, Case{"shorter than BlockSize", {8, 0, 0}, -1}, Case{"no pictures", Le({8, 0}, {3}), 8},
          Case{"block is the whole data", Le({8, 0}), 8}, Case{"beyond the data", Le({9, 0}), -1},
          Case{"below the header", Le({7, 0}, {1, 2}), -1}, Case{"negative", Le({-8, 0}, {1}), -1},
          Case{"single picture", Le({14, 1, 2}, {0xFF, 0xD8, 5}), 14}}) {
        const TBlob blob{c.data};
        EXPECT_EQ(PictureBlockEnd(blob), c.end) << c.name;
        const Bytes block = PictureBlockBytes(blob);
        if (c.end < 0)
            EXPECT_EQ(block, EmptyPictureBlock()) << c.name;
        else
            EXPECT_EQ(block, Bytes(c.data.begin(), c.data.begin() + c.end)) << c.name;
    }
}

TEST(PictureBlock, IndexedEntriesRoundTripInAscendingOrder)
{
    const Bytes block = WriteIndexedPictures({{3, {0xC3}}, {0, {0xA0, 0xA1}}, {1, {}}});
    // The empty picture is left out; the others are sorted by index.
    EXPECT_EQ(block, Le({8 + 10 + 9, 2, 0, 2}, {0xA0, 0xA1, 3, 0, 0, 0, 1, 0, 0, 0, 0xC3}));
    const auto pictures = ReadIndexedPictures(block);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].Index, 0);
    EXPECT_EQ(pictures[0].Jpeg, (Bytes{0xA0, 0xA1}));
    EXPECT_EQ(pictures[1].Index, 3);
    EXPECT_EQ(pictures[1].Jpeg, (Bytes{0xC3}));
    EXPECT_EQ(WriteIndexedPictures({}), EmptyPictureBlock());
    EXPECT_EQ(EmptyPictureBlock(), Le({8, 0}));
}

TEST(PictureBlock, DamagedIndexedEntriesEndTheReading)
{
    struct Case {
        const char* name;
        Bytes data;
        std::size_t pictures;
    };
    for (const auto& c : {
             Case{"count promises more than the block", Le({8 + 9, 5, 0, 1}, {0xAA}), 1},
             Case{"entry larger than the block", Le({8 + 9 + 9, 2, 0, 1}, {0xAA}) + Le({1, 2}, {0xBB, 0xCC}), 1},
             Case{"block larger than the data", Le({1000, 2, 0, 1}, {0xAA}) + Le({1, 50}, {0xBB}), 1},
             Case{"negative size", Le({8 + 9, 1, 0, -1}, {0xAA}), 0},
             Case{"negative count", Le({8 + 9, -1, 0, 1}, {0xAA}), 0},
             Case{"header only", Le({8, 3}), 0},
             Case{"BlockSize below the header", Le({4, 1, 0, 1}, {0xAA}), 0},
         }) {
        EXPECT_EQ(ReadIndexedPictures(c.data).size(), c.pictures) << c.name;
    }
}

TEST(PictureBlock, SingleEntry)
{
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
    const Bytes block = WriteSinglePicture(jpeg);
    EXPECT_EQ(block, Le({12 + 4, 1, 4}, jpeg));
    EXPECT_EQ(ReadSinglePicture(block), jpeg);
    EXPECT_EQ(WriteSinglePicture({}), EmptyPictureBlock());
    EXPECT_TRUE(ReadSinglePicture(EmptyPictureBlock()).empty());

    // Task data after the block does not belong to the picture.
    Bytes data = block;
    data.insert(data.end(), {'T', 0, 1, 0, 0, 0});
    EXPECT_EQ(ReadSinglePicture(data), jpeg);

    for (const Bytes& damaged : {Le({16, 1, 5}, jpeg), Le({16, 1, -4}, jpeg), Le({16, 1}), Le({100, 1, 4}, {1, 2})})
        EXPECT_TRUE(ReadSinglePicture(damaged).empty());
    EXPECT_TRUE(ReadSinglePicture(Le({16, 0, 4}, jpeg)).empty()) << "PictureCount 0 has no picture";
}

} // namespace
} // namespace nerrik
