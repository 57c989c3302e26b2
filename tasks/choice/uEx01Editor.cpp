/*
 * Keeps the option list consistent while the teacher edits it in place. Store writes the memo into
 * the edited entry and may leave it empty; Rebuild then removes empty entries along with their
 * pictures and shifts the tick and the edited index. StartEditing, Enter and Finish combine the
 * two, whereas Cancel skips Store. SaveTask writes RightIndex and not the tick, so CheckSave has
 * to succeed first.
 */
#include "tasks/choice/uEx01Editor.h"

#include "base/uText.h"
#include "tasks/choice/uEx01Data.h"
#include "tasks/common/uTaskPictures.h"

namespace nerrik {

namespace {

// An entry counts as the placeholder by being last, not by this text, so an option typed with the
// same words stays an option.
const std::string kPlaceholder = "Новый вариант..."_cp;

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::uint8_t(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && std::uint8_t(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

TEx01Editor::TEx01Editor()
{
    // Loading an empty blob puts the placeholder in the list; OptionCount and SaveTask subtract it
    // without checking.
    LoadTask({});
}

void TEx01Editor::LoadTask(const TBlob& Data)
{
    const TEx01Data data = ReadEx01Data(Data);
    Text = data.Text;
    OptionTexts = data.Options;
    OptionTexts.push_back(kPlaceholder);
    PictureBlock = data.PictureBlock;
    // A stored index beyond the options falls back to the first: 7 with four options becomes 0.
    RightIndex = data.RightOption < OptionCount() ? data.RightOption : 0;
    // A new task ticks its first row, so that its first option starts as the right one.
    FChecked = RightIndex;
    EditingIndex = -1;
    Rebuild();
}

TBlob TEx01Editor::SaveTask(std::string_view TaskText) const
{
    TEx01Data data;
    data.PictureBlock = PictureBlock;
    data.RightOption = std::uint8_t(RightIndex);
    data.Text = TaskText;
    data.Options.assign(OptionTexts.begin(), OptionTexts.end() - 1);
    return WriteEx01Data(data);
}

std::string TEx01Editor::RowText(std::int32_t Entry) const
{
    const std::string& text = OptionTexts[std::size_t(Entry)];
    if (IsPictureOption(Trimmed(text)))
        return "[только изображение...]"_cp;
    return text;
}

std::string TEx01Editor::MemoText(std::int32_t Entry) const
{
    if (IsPlaceholder(Entry))
        return {};
    const std::string& text = OptionTexts[std::size_t(Entry)];
    return IsPictureOption(Trimmed(text)) ? "Picture" : text;
}

void TEx01Editor::Store(std::string_view Memo)
{
    if (EditingIndex < 0)
        return;
    const std::string_view text = Trimmed(Memo);
    if (IsPlaceholder(EditingIndex)) {
        // An empty placeholder stays what it was; a typed one becomes an option.
        if (text.empty())
            return;
        // With two options, typing into entry 2 adds a new placeholder as entry 3 before entry 2
        // takes the text.
        OptionTexts.push_back(kPlaceholder);
    }
    OptionTexts[std::size_t(EditingIndex)] = text;
}

TEx01Editor::TStart TEx01Editor::StartEditing(std::int32_t Entry, std::string_view Memo)
{
    Store(Memo);
    // An option emptied before the chosen entry disappears now and moves it up.
    if (EditingIndex >= 0 && EditingIndex < Entry && OptionTexts[std::size_t(EditingIndex)].empty())
        --Entry;
    EditingIndex = -1;
    Rebuild();
    // Entries 0 to 9 may be edited; entry 10 is the placeholder behind ten options. The memo's
    // text has been stored by then and is kept.
    if (Entry >= kEx01MaxOptions)
        return TStart::TooMany;
    EditingIndex = Entry;
    return TStart::Editing;
}

TEx01Editor::TEnter TEx01Editor::Enter(std::string_view Memo)
{
    if (!Trimmed(Memo).empty())
        return StartEditing(EditingIndex + 1, Memo) == TStart::Editing ? TEnter::Editing : TEnter::TooMany;
    if (IsPlaceholder(EditingIndex)) {
        Finish(Memo);
        return TEnter::Finished;
    }
    // The emptied option goes; the entry that takes its place is edited next.
    Store(Memo);
    // Rebuild leaves EditingIndex alone when the erased entry is the edited one, so it now points
    // at the next option or the placeholder.
    Rebuild();
    return TEnter::Editing;
}

void TEx01Editor::Finish(std::string_view Memo)
{
    Store(Memo);
    EditingIndex = -1;
    Rebuild();
}

void TEx01Editor::Cancel()
{
    EditingIndex = -1;
    Rebuild();
}

TEx01Editor::TRefusal TEx01Editor::CheckSave()
{
    if (OptionCount() < kEx01MinOptions)
        return TRefusal::TooFewOptions;
    if (FChecked < 0 || FChecked >= OptionCount())
        return TRefusal::NoRightOption;
    RightIndex = FChecked;
    return TRefusal::None;
}

void TEx01Editor::Rebuild()
{
    // Going from the end keeps the indexes still to be visited valid after an erase.
    for (auto entry = std::int32_t(OptionTexts.size()) - 1; entry >= 0; --entry) {
        if (!OptionTexts[std::size_t(entry)].empty())
            continue;
        OptionTexts.erase(OptionTexts.begin() + entry);
        // Picture 0 is the task text's, hence the + 1 for an option's picture.
        PictureBlock = RemoveOptionPicture(PictureBlock, entry + 1);
        if (FChecked == entry)
            FChecked = -1;
        else if (FChecked > entry)
            --FChecked;
        if (EditingIndex > entry)
            --EditingIndex;
    }
}

} // namespace nerrik
