/*
 * Checks the binary form of task data from the bottom up: the blob reader and writer, program
 * answers, picture blocks, and the decoded pictures and dialog slots built on them. Expected
 * blocks are spelled out with Le as little-endian numbers and raw bytes, so a matching mistake in
 * reader and writer would not go unnoticed. Damaged lengths, counts and indexes are expected to
 * shorten the result or leave it empty, without losing the good entries read before them. The
 * later tests use real JPEG files, told apart by their red value.
 */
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
    // Each value goes through an unsigned type before it is shifted, so a negative one gives its
    // two's complement bytes: -8 becomes F8 FF FF FF.
    Bytes bytes;
    for (const auto v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Takes a by value and appends to that copy, so both operands of the caller keep their contents.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BlobReader, ReadsStayInsideTheBlob)
{
    // A number in four bytes, the string "ab" with its 0, and a last byte without one. After the
    // number and the string the position is 4 + 3 = 7.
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
    // Too long a read and a negative length both fail and leave the position where it was, so
    // reading can go on from there.
    EXPECT_FALSE(reader.ReadBytes(2, text));
    EXPECT_FALSE(reader.ReadBytes(-1, text));
    EXPECT_EQ(reader.Position(), 7u);
    EXPECT_EQ(reader.ReadString(), "c") << "a string without its 0 ends at the blob's end";
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadString(), "");

    // A start beyond the data counts as the end; the reader is not left pointing outside.
    TBlobReader beyond(bytes, 100);
    EXPECT_TRUE(beyond.AtEnd());
}

TEST(BlobReader, Int64AndWriterAgree)
{
    TBlobWriter writer;
    writer.Int64(-2);
    // Eight different bytes, so that a wrong byte order would show.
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
    // Ten characters, line break included, and the closing 0.
    EXPECT_EQ(answer.Size(), 11);
    EXPECT_EQ(answer.Data.back(), 0);
    EXPECT_EQ(AnswerProgramText(answer), "S(1)\r\nZ(2)");
    // Bytes after the first 0 are ignored, and an answer without a 0 runs to its end.
    EXPECT_EQ(AnswerProgramText(TBlob{{'a', 0, 'b'}}), "a");
    EXPECT_EQ(AnswerProgramText(TBlob{{'a', 'b'}}), "ab");
    EXPECT_EQ(AnswerProgramText(TBlob{}), "");
    EXPECT_EQ(AnswerProgramText(TBlob{{0, 'x'}}), "");
}

TEST(PictureBlock, WhereTheTypesPartStarts)
{
    // end is the expected offset of the first byte after the block, or -1 when BlockSize cannot be
    // used.
    struct Case {
        const char* name;
        Bytes data;
        std::int32_t end;
    };
    // BlockSize counts its own 8-byte header, so it is usable from 8 up to the length of the data.
    // The single picture takes 8 + 4 + 2 = 14 bytes, which leaves the last byte, 5, outside the
    // block.
    for (const auto& c :
         {Case{"empty", {}, -1}, Case{"shorter than BlockSize", {8, 0, 0}, -1}, Case{"no pictures", Le({8, 0}, {3}), 8},
          Case{"block is the whole data", Le({8, 0}), 8}, Case{"beyond the data", Le({9, 0}), -1},
          Case{"below the header", Le({7, 0}, {1, 2}), -1}, Case{"negative", Le({-8, 0}, {1}), -1},
          Case{"single picture", Le({14, 1, 2}, {0xFF, 0xD8, 5}), 14}}) {
        const TBlob blob{c.data};
        EXPECT_EQ(PictureBlockEnd(blob), c.end) << c.name;
        // With an unusable BlockSize the caller still gets a valid block, the empty one.
        const Bytes block = PictureBlockBytes(blob);
        if (c.end < 0)
            EXPECT_EQ(block, EmptyPictureBlock()) << c.name;
        else
            EXPECT_EQ(block, Bytes(c.data.begin(), c.data.begin() + c.end)) << c.name;
    }
}

TEST(PictureBlock, IndexedEntriesRoundTripInAscendingOrder)
{
    // Each entry is index, size and bytes. The two kept take 8 + 2 and 8 + 1 bytes, so with the
    // header BlockSize is 27 and the count is 2, not 3.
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
    // Reading stops at the first entry that does not fit and keeps those before it. In the second
    // case 9 bytes are left for an entry that needs 10. A BlockSize beyond the data does not spoil
    // the whole block here, though PictureBlockEnd gives -1 for one; the entries present are still
    // tried.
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
    // The single form has no index: an 8-byte header, a 4-byte size and the JPEG, so 4 bytes of
    // picture make a block of 16.
    EXPECT_EQ(block, Le({12 + 4, 1, 4}, jpeg));
    EXPECT_EQ(ReadSinglePicture(block), jpeg);
    EXPECT_EQ(WriteSinglePicture({}), EmptyPictureBlock());
    EXPECT_TRUE(ReadSinglePicture(EmptyPictureBlock()).empty());

    // Task data after the block does not belong to the picture.
    Bytes data = block;
    data.insert(data.end(), {'T', 0, 1, 0, 0, 0});
    EXPECT_EQ(ReadSinglePicture(data), jpeg);

    // In turn: a size one byte too large, a negative size, no size at all, and a block that ends
    // two bytes into its picture.
    for (const Bytes& damaged : {Le({16, 1, 5}, jpeg), Le({16, 1, -4}, jpeg), Le({16, 1}), Le({100, 1, 4}, {1, 2})})
        EXPECT_TRUE(ReadSinglePicture(damaged).empty());
    EXPECT_TRUE(ReadSinglePicture(Le({16, 0, 4}, jpeg)).empty()) << "PictureCount 0 has no picture";
}

// Small real pictures, each of one colour so a test can tell them apart.
Bytes Picture(std::uint8_t red, int width = 4, int height = 3)
{
    TRgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.Pixels.insert(image.Pixels.end(), {red, 40, 40});
    // JPEG is lossy, so tests compare the red value with a tolerance of 3.
    return EncodeJpeg(image, 90);
}

// Red of the first pixel, or -1 without pixels. That lies outside the tolerance of the values
// tested, so a missing picture fails the check instead of being read out of bounds.
int RedOf(const TRgbImage& image)
{
    return image.Pixels.empty() ? -1 : image.Pixels[0];
}

TEST(TaskPictures, RemovingAnOptionKeepsThePicturesWithTheirOptions)
{
    // Pictures of the text and of options 1 and 3; option 2 has none.
    const Bytes block = WriteIndexedPictures({{0, {0xA0}}, {1, {0xA1}}, {3, {0xA3}}});
    // Options count from 1 here, since index 0 is the text's picture. Indexes above the removed
    // one drop by one, even if the removed option had no picture.
    const auto option2 = ReadIndexedPictures(RemoveOptionPicture(block, 2));
    ASSERT_EQ(option2.size(), 3u);
    EXPECT_EQ(option2[1].Index, 1);
    EXPECT_EQ(option2[1].Jpeg, Bytes{0xA1});
    EXPECT_EQ(option2[2].Index, 2) << "option 3 became option 2 with its picture";
    EXPECT_EQ(option2[2].Jpeg, Bytes{0xA3});

    // Picture 1 goes, the text's picture 0 stays and picture 3 becomes 2.
    const auto option1 = ReadIndexedPictures(RemoveOptionPicture(block, 1));
    ASSERT_EQ(option1.size(), 2u) << "exactly the removed option's picture goes";
    EXPECT_EQ(option1[0].Jpeg, Bytes{0xA0});
    EXPECT_EQ(option1[1].Index, 2);
    // A block without pictures comes back unchanged.
    EXPECT_EQ(RemoveOptionPicture(EmptyPictureBlock(), 4), EmptyPictureBlock());
}

TEST(TaskPictures, StudentSeesEachIndexDecodedUntilADamagedPicture)
{
    const Bytes block = WriteIndexedPictures(
        {{0, Picture(10)}, {2, Picture(20)}, {11, Picture(30)}, {3, {0xFF, 0xD8, 0xFF}}, {4, Picture(40)}});
    // Ten options give eleven places, the text's first. The writer sorted the entries, so the
    // damaged picture 3 is met before the good picture 4 and ends the reading there.
    const auto images = DecodeTaskPictures(block, 10);
    ASSERT_EQ(images.size(), 11u);
    EXPECT_NEAR(RedOf(images[0]), 10, 3);
    EXPECT_TRUE(images[1].Empty());
    EXPECT_NEAR(RedOf(images[2]), 20, 3);
    EXPECT_TRUE(images[3].Empty()) << "damaged";
    EXPECT_TRUE(images[4].Empty()) << "read no further after a damaged picture";

    // An index beyond the options or below 0 reserves nothing and is passed over.
    Bytes hostile = Le({8 + 9 + 8 + std::int32_t(Picture(50).size()), 2, 0x7FFFFFFF, 1}, {0xAA});
    hostile = hostile + Le({1, std::int32_t(Picture(50).size())}, Picture(50));
    // The first entry's single byte is no JPEG, yet it does not end the reading as damaged picture
    // 3 did above: an index out of range is skipped and option 1 still gets its picture.
    const auto shown = DecodeTaskPictures(hostile, 10);
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_NEAR(RedOf(shown[1]), 50, 3);
    EXPECT_EQ(DecodeTaskPictures(WriteIndexedPictures({{-1, Picture(60)}}), 10).size(), 11u);
}

TEST(TaskPictures, DialogSlotsFollowTheStoredOrder)
{
    const Bytes p0 = Picture(10), p2 = Picture(20), p1 = Picture(30);
    // Entries out of ascending order: the walk over the slots passes the later ones by.
    const Bytes unordered = Le({8 + 16 + std::int32_t(p2.size() + p1.size()), 2, 2, std::int32_t(p2.size())}, p2) +
                            Le({1, std::int32_t(p1.size())}, p1);
    // Entry 2 comes first and fills slot 2. Entry 1 follows when slot 1 has already been passed,
    // so that slot stays empty although its picture is good.
    auto slots = LoadPictureSlots(unordered, 4);
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_FALSE(slots[2].Empty());
    EXPECT_TRUE(slots[1].Empty());

    // Entry 1 fits in the block but is no JPEG. It takes the good entry 2 after it down as well,
    // while slot 0, filled earlier, stays.
    slots = LoadPictureSlots(WriteIndexedPictures({{0, p0}, {1, {1, 2, 3}}, {2, p2}}), 3);
    EXPECT_EQ(slots[0].Jpeg, p0) << "stored pictures keep their bytes";
    EXPECT_TRUE(slots[1].Empty() && slots[2].Empty()) << "a damaged picture ends the reading";
    // An index beyond the slots does not lengthen the list.
    EXPECT_EQ(LoadPictureSlots(WriteIndexedPictures({{5, p0}}), 3).size(), 3u);
}

TEST(TaskPictures, SavingKeepsOwnBytesAndEncodesConverted)
{
    std::vector<TPictureSlot> slots(3);
    slots[0] = LoadSinglePictureSlot(WriteSinglePicture(Picture(10)));
    ASSERT_FALSE(slots[0].Empty());
    TRgbImage converted{2, 2, Bytes(12, 200)};
    // A slot carries either stored JPEG bytes or converted pixels, here the pixels alone. Slot 1
    // stays empty and gets no entry, so the saved indexes are 0 and 2.
    slots[2] = {{}, converted};

    // The same slots saved at two qualities: the stored JPEG must come out equal both times, the
    // converted picture different.
    const auto low = ReadIndexedPictures(SavePictureSlots(slots, 10));
    const auto high = ReadIndexedPictures(SavePictureSlots(slots, 100));
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[0].Index, 0);
    EXPECT_EQ(low[0].Jpeg, slots[0].Jpeg) << "the quality does not touch a JPEG picture";
    EXPECT_EQ(high[0].Jpeg, slots[0].Jpeg);
    EXPECT_EQ(low[1].Index, 2);
    EXPECT_EQ(low[1].Jpeg, EncodeJpeg(converted, 10));
    EXPECT_NE(low[1].Jpeg, high[1].Jpeg);
    EXPECT_EQ(SavePictureSlots(std::vector<TPictureSlot>(2), 60), EmptyPictureBlock());

    EXPECT_EQ(SaveSinglePictureSlot(slots[0], 10), WriteSinglePicture(slots[0].Jpeg));
    EXPECT_EQ(SaveSinglePictureSlot({}, 10), EmptyPictureBlock());
    // Start and end markers without a picture between them: the block is sound, but the bytes do
    // not decode, so the slot stays empty.
    EXPECT_TRUE(LoadSinglePictureSlot(WriteSinglePicture(Bytes{0xFF, 0xD8, 0xFF, 0xD9})).Empty());
}

} // namespace
} // namespace nerrik
