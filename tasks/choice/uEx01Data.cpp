/*
 * Converts between the stored bytes of a multiple-choice task and TEx01Data, and judges answers.
 * Reading and writing share one order: picture block, right option byte, task text, option texts.
 * ReadEx01Data tolerates data that stops early, while BuildEx01Task throws on parts that break the
 * rules before it hands them to WriteEx01Data. CheckEx01 needs only the byte after the picture
 * block, so it judges an answer without reading the texts.
 */
#include "tasks/choice/uEx01Data.h"

#include "base/uErrors.h"
#include "base/uText.h"
#include "tasks/common/uJpeg.h"
#include "tasks/common/uTaskData.h"

namespace nerrik {

TEx01Data ReadEx01Data(const TBlob& TaskData)
{
    TEx01Data data;
    const std::int32_t start = PictureBlockEnd(TaskData);
    // Without a recognisable end of the picture block nothing after it can be located, so the
    // defaults are returned: an empty block, right option 0 and no texts.
    if (start < 0)
        return data;
    data.PictureBlock = PictureBlockBytes(TaskData);
    TBlobReader reader(TaskData.Data, std::size_t(start));
    if (!reader.ReadByte(data.RightOption))
        return data;
    if (reader.AtEnd())
        return data;
    data.Text = reader.ReadString();
    // Strings past the tenth option are left unread, so writing the result back drops them.
    while (!reader.AtEnd() && std::int32_t(data.Options.size()) < kEx01MaxOptions)
        data.Options.push_back(reader.ReadString());
    return data;
}

TBlob WriteEx01Data(const TEx01Data& Data)
{
    TBlobWriter writer;
    writer.Bytes(Data.PictureBlock);
    writer.Byte(Data.RightOption);
    writer.String(Data.Text);
    for (const auto& option : Data.Options)
        writer.String(option);
    return TBlob{std::move(writer.Data)};
}

TBlob BuildEx01Task(std::string_view Text, const std::vector<std::string>& Options, std::int32_t RightOption,
                    std::span<const std::uint8_t> TextPicture)
{
    const auto count = std::int32_t(Options.size());
    if (count < kEx01MinOptions)
        throw ENerrikError("Задание содержит менее 2 вариантов ответа и поэтому не может быть сохранено"_cp);
    if (count > kEx01MaxOptions)
        throw ENerrikError("Допустимое количество вариантов ответа ограничено десятью"_cp);
    // The count is at most 10 by now, so a right option that passes here is 0 to 9 and fits the
    // stored byte.
    if (RightOption < 0 || RightOption >= count)
        throw ENerrikError("Не выбран правильный вариант ответа, поэтому задание не может быть сохранено"_cp);
    for (const auto& option : Options)
        if (option.empty())
            throw ENerrikError("Пустой вариант ответа"_cp);
    TEx01Data data;
    if (!TextPicture.empty()) {
        TRgbImage image;
        // Decoding is only a test: the JPEG bytes are stored as given under index 0, the task
        // text's entry, and so lose no quality.
        if (DecodeJpeg(TextPicture, image) != TJpegStatus::Ok)
            throw ENerrikError("Ошибка загрузки изображения"_cp);
        data.PictureBlock = WriteIndexedPictures({{0, {TextPicture.begin(), TextPicture.end()}}});
    }
    data.RightOption = std::uint8_t(RightOption);
    data.Text = Text;
    data.Options = Options;
    return WriteEx01Data(data);
}

bool IsPictureOption(std::string_view OptionText)
{
    constexpr std::string_view picture = "PICTURE";
    if (OptionText.size() != picture.size())
        return false;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const char c = OptionText[i];
        // Only a to z are raised, without the locale, so Windows-1251 letters above 127 stay as
        // they are.
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (upper != picture[i])
            return false;
    }
    return true;
}

TBlob Ex01Answer(std::int32_t Choice)
{
    TBlobWriter writer;
    writer.Int32(Choice);
    return TBlob{std::move(writer.Data)};
}

std::int32_t Ex01Choice(const TBlob& Answer)
{
    if (Answer.Empty())
        return -1;
    // A shorter answer than the system writes still offers its low byte.
    if (Answer.Size() < 4)
        return Answer.Data[0];
    return Int32At(Answer.Data, 0);
}

TEx01Verdict CheckEx01(const TBlob& TaskData, const TBlob& Answer)
{
    TEx01Verdict verdict;
    const std::int32_t start = PictureBlockEnd(TaskData);
    if (start >= 0 && start < TaskData.Size())
        verdict.RightOption = TaskData.Data[std::size_t(start)];
    verdict.Choice = Ex01Choice(Answer);
    // The sign test matters: -1 has the low byte 255 and would otherwise match a stored right
    // option of 255.
    verdict.Solved = verdict.RightOption >= 0 && verdict.Choice >= 0 &&
                     std::uint8_t(verdict.Choice) == std::uint8_t(verdict.RightOption);
    return verdict;
}

bool Ex01Check(const TBlob& TaskData, const TBlob& Answer)
{
    return CheckEx01(TaskData, Answer).Solved;
}

} // namespace nerrik
