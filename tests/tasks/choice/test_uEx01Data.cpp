/*
 * Pins down the bytes of a multiple-choice task and how an answer to it is judged. TEx01Data is
 * written to a blob as the picture block, one byte for the right option and then the
 * zero-terminated text and options; reading takes them back in that order and copes with data that
 * ends early. BuildEx01Task goes the same way from loose parts but refuses an invalid task with an
 * exception. Answers are separate four-byte blobs that are compared with the right-option byte.
 */
#include "tasks/choice/uEx01Data.h"

#include "base/uErrors.h"
#include "base/uText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace nerrik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A task at the limits: ten options, the last one right, and pictures at the lowest and highest
// index, 0 and 10. The picture bytes are no real JPEGs, since reading and writing the block
// carries them without decoding.
TEx01Data TenOptions()
{
    TEx01Data data;
    data.PictureBlock = WriteIndexedPictures({{0, {0xD0}}, {10, {0xDA, 0xDB}}});
    data.RightOption = 9;
    data.Text = "Какой вариант верный?\r\nВыберите один."_cp;
    for (int i = 1; i <= 10; ++i)
        data.Options.push_back("Вариант "_cp + std::to_string(i));
    data.Options[4] = "Picture";
    return data;
}

TEST(Ex01Data, WritesTheExactLayout)
{
    TEx01Data data;
    data.RightOption = 1;
    data.Text = "Q";
    data.Options = {"a", "bc"};
    // The result is 16 bytes: 8 for the empty picture block, 1 for the right option, then 2, 2 and
    // 3 for the strings with their zeros.
    const TBlob blob = WriteEx01Data(data);
    // BlockSize 8 and PictureCount 0, then the right option at offset 8.
    EXPECT_EQ(blob.Data, (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 1, 'Q', 0, 'a', 0, 'b', 'c', 0}));
}

TEST(Ex01Data, RoundTripWithPicturesAndTenOptions)
{
    const TEx01Data data = TenOptions();
    const TBlob blob = WriteEx01Data(data);
    // Each string costs its length and one closing zero. No count of options is stored, so the
    // size must come out with nothing left over.
    std::size_t strings = data.Text.size() + 1;
    for (const auto& option : data.Options)
        strings += option.size() + 1;
    EXPECT_EQ(std::size_t(blob.Size()), data.PictureBlock.size() + 1 + strings);

    const TEx01Data read = ReadEx01Data(blob);
    EXPECT_EQ(read.PictureBlock, data.PictureBlock);
    EXPECT_EQ(read.RightOption, 9);
    EXPECT_EQ(read.Text, data.Text);
    EXPECT_EQ(read.Options, data.Options);
    EXPECT_EQ(ReadIndexedPictures(read.PictureBlock).back().Index, 10);
}

TEST(Ex01Data, ReadsWhatIsThere)
{
    TEx01Data many = TenOptions();
    // The writer puts out all eleven options; it is the reader that stops at ten.
    many.Options.push_back("одиннадцатый"_cp);
    EXPECT_EQ(ReadEx01Data(WriteEx01Data(many)).Options.size(), 10u) << "reading stops after ten options";

    TBlob cut = WriteEx01Data(TenOptions());
    // Takes away the closing zero and the two digits of the last option, so "Вариант 10" is read
    // back as the word and its space.
    cut.Data.resize(cut.Data.size() - 3);
    const TEx01Data read = ReadEx01Data(cut);
    ASSERT_EQ(read.Options.size(), 10u);
    EXPECT_EQ(read.Options[9], "Вариант "_cp) << "the last string ends with the blob";

    // Nine bytes hold the empty block and the right option only. The 4 is returned although there
    // are no options, so a caller must check the range itself.
    const TEx01Data onlyRight = ReadEx01Data(TBlob{{8, 0, 0, 0, 0, 0, 0, 0, 4}});
    EXPECT_EQ(onlyRight.RightOption, 4);
    EXPECT_TRUE(onlyRight.Text.empty());
    EXPECT_TRUE(onlyRight.Options.empty());

    // Even an empty blob yields a valid empty picture block, so the result can be used without a
    // special case.
    const TEx01Data empty = ReadEx01Data(TBlob{});
    EXPECT_EQ(empty.PictureBlock, EmptyPictureBlock());
    EXPECT_TRUE(empty.Options.empty());

    // A BlockSize beyond the data leaves no right option and no strings.
    const TEx01Data damaged = ReadEx01Data(TBlob{{50, 0, 0, 0, 0, 0, 0, 0, 1, 'Q', 0, 'a', 0}});
    EXPECT_TRUE(damaged.Text.empty());
    EXPECT_TRUE(damaged.Options.empty());
}

TEST(Ex01Data, PictureOptions)
{
    // The marker is matched as a whole word in any case. Nothing is trimmed, so a single leading
    // space is enough to fail.
    for (const char* text : {"PICTURE", "Picture", "picture", "pIcTuRe"})
        EXPECT_TRUE(IsPictureOption(text)) << text;
    for (const char* text : {"", "PICTURES", " Picture", "Pictur", "Картинка"})
        EXPECT_FALSE(IsPictureOption(text)) << text;
}

TEST(Ex01Data, Answer)
{
    // An answer is a 32-bit integer with the low byte first, and -1 for no choice fills all four
    // bytes with 0xFF.
    EXPECT_EQ(Ex01Answer(-1).Data, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Ex01Answer(9).Data, (Bytes{9, 0, 0, 0}));
    EXPECT_EQ(Ex01Choice(Ex01Answer(9)), 9);
    EXPECT_EQ(Ex01Choice(Ex01Answer(-1)), -1);
    EXPECT_EQ(Ex01Choice(TBlob{}), -1);
    // An answer shorter than four bytes is still read: a lone 3 means choice 3, and no bytes at
    // all mean no choice.
    EXPECT_EQ(Ex01Choice(TBlob{{3}}), 3);
}

TEST(Ex01Data, Check)
{
    const TBlob tenth = WriteEx01Data(TenOptions());
    TEx01Data withFF = TenOptions();
    // 255 is also the low byte of -1. Comparing bytes alone would count an unanswered task as
    // solved, so no choice has to be ruled out separately.
    withFF.RightOption = 0xFF;
    struct Case {
        const char* name;
        TBlob data;
        TBlob answer;
        bool solved;
    };
    // Answer 256 + 9 is stored as 9, 1, 0, 0, and its low byte matches the right option. The last
    // two cases differ by one zero byte: without it there is no right option and choice 0 fails,
    // with it option 0 is right.
    const Case cases[] = {
        {"the tenth option chosen", tenth, Ex01Answer(9), true},
        {"another option", tenth, Ex01Answer(8), false},
        {"no choice", tenth, Ex01Answer(-1), false},
        {"no choice against a right-option byte of 255", WriteEx01Data(withFF), Ex01Answer(-1), false},
        {"only the low byte is compared", tenth, Ex01Answer(256 + 9), true},
        {"empty answer", tenth, TBlob{}, false},
        {"empty data", TBlob{}, Ex01Answer(0), false},
        {"data ending with its picture block", TBlob{{8, 0, 0, 0, 0, 0, 0, 0}}, Ex01Answer(0), false},
        {"right option right after an empty block", TBlob{{8, 0, 0, 0, 0, 0, 0, 0, 0}}, Ex01Answer(0), true},
    };
    // Both functions have to give the same result for each case, so a change to one must be
    // carried over to the other.
    for (const auto& c : cases) {
        EXPECT_EQ(Ex01Check(c.data, c.answer), c.solved) << c.name;
        EXPECT_EQ(CheckEx01(c.data, c.answer).Solved, c.solved) << c.name;
    }
    const TEx01Verdict verdict = CheckEx01(tenth, Ex01Answer(3));
    EXPECT_EQ(verdict.RightOption, 9);
    EXPECT_EQ(verdict.Choice, 3);
}

TEST(Ex01Data, BuiltFromItsParts)
{
    // 3 * 2 pixels of three bytes make the 18 bytes, all with the value 90.
    TRgbImage image{3, 2, Bytes(18, 90)};
    const Bytes jpeg = EncodeJpeg(image, 80);
    const TBlob blob = BuildEx01Task("Вопрос"_cp, {"да"_cp, "нет"_cp}, 1, jpeg);
    const TEx01Data read = ReadEx01Data(blob);
    EXPECT_EQ(read.Text, "Вопрос"_cp);
    EXPECT_EQ(read.Options, (std::vector<std::string>{"да"_cp, "нет"_cp}));
    EXPECT_EQ(read.RightOption, 1);
    const auto pictures = ReadIndexedPictures(read.PictureBlock);
    ASSERT_EQ(pictures.size(), 1u);
    // The picture passed to BuildEx01Task goes to index 0, the task text.
    EXPECT_EQ(pictures[0].Index, 0);
    EXPECT_EQ(pictures[0].Jpeg, jpeg);
    EXPECT_EQ(BuildEx01Task("Q", {"a", "b"}, 0).Data, (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0, 'Q', 0, 'a', 0, 'b', 0}));

    // Returns the message of the refusal, or an empty string when the task is built, so a refusal
    // that fails to happen shows up as a mismatch.
    const auto refused = [](std::vector<std::string> options, std::int32_t right, Bytes picture) {
        try {
            BuildEx01Task("Q", options, right, picture);
        } catch (const ENerrikError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refused({"a"}, 0, {}), "Задание содержит менее 2 вариантов ответа и поэтому не может быть сохранено"_cp);
    EXPECT_EQ(refused(std::vector<std::string>(11, "a"), 0, {}),
              "Допустимое количество вариантов ответа ограничено десятью"_cp);
    // Two options allow 0 and 1 as the right one, so 2 is the first value out of range.
    EXPECT_EQ(refused({"a", "b"}, 2, {}),
              "Не выбран правильный вариант ответа, поэтому задание не может быть сохранено"_cp);
    EXPECT_EQ(refused({"a", ""}, 0, {}), "Пустой вариант ответа"_cp);
    // These four bytes are just the JPEG start and end markers with no image between them, so
    // checking the markers alone would not be enough.
    EXPECT_EQ(refused({"a", "b"}, 0, {0xFF, 0xD8, 0xFF, 0xD9}), "Ошибка загрузки изображения"_cp);
}

TEST(Ex01Data, DemoPictureMakesATask)
{
    std::ifstream file(NERRIK_SOURCE_DIR "/resources/demo/tape.jpg", std::ios::binary);
    const Bytes jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto size = ReadJpegSize(jpeg);
    // ReadJpegSize may return no size, so the test stops here before the result is dereferenced.
    ASSERT_TRUE(size);
    EXPECT_LE(size->Width, 310);
    EXPECT_LE(size->Height, 150);
    const TBlob task = BuildEx01Task("Вопрос"_cp, {"0100", "1011"}, 0, jpeg);
    // The picture goes into the task byte for byte, without being encoded again.
    EXPECT_EQ(ReadIndexedPictures(ReadEx01Data(task).PictureBlock).at(0).Jpeg, jpeg);
}

} // namespace
} // namespace nerrik
