#pragma once

// The rules of the multiple-choice editor: the option rows with their
// placeholder entry, editing an entry in place, dropping emptied options
// together with their pictures, and what may be saved. The window shows the
// rows and passes on what the teacher typed (Windows-1251).

#include "base/uModules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

class TEx01Editor {
public:
    TEx01Editor();

    /// The task's data, or a new task for an empty blob; nothing being edited.
    void LoadTask(const TBlob& Data);
    /// The whole task data with Text as the task text; the placeholder is not stored.
    TBlob SaveTask(std::string_view Text) const;

    /// Real options, the placeholder not counted.
    std::int32_t OptionCount() const { return std::int32_t(OptionTexts.size()) - 1; }
    bool IsPlaceholder(std::int32_t Entry) const { return Entry == OptionCount(); }
    /// What an entry's row shows: its text, or "[только изображение...]" for a picture-only option.
    std::string RowText(std::int32_t Entry) const;
    /// What the in-place memo starts with: "Picture" for a picture-only option, nothing for the placeholder.
    std::string MemoText(std::int32_t Entry) const;

    /// What starting to edit an entry came to.
    enum class TStart { Editing, TooMany };
    /// Stores the memo's text into the entry being edited, if any, then edits
    /// Entry (the same entry even when the stored one disappears before it),
    /// unless that would be an eleventh option: then nothing stays in editing.
    TStart StartEditing(std::int32_t Entry, std::string_view Memo);

    enum class TEnter { Editing, TooMany, Finished };
    /// Enter in the memo: a text moves on to the next entry; an emptied option
    /// is dropped and the entry taking its place is edited; an empty
    /// placeholder finishes.
    TEnter Enter(std::string_view Memo);
    /// The memo left: its text is stored and editing stops.
    void Finish(std::string_view Memo);
    /// Escape in the memo: editing stops, nothing stored.
    void Cancel();

    /// The option whose radio button is ticked (-1 none); it follows its
    /// option when options before it are dropped.
    std::int32_t Checked() const { return FChecked; }
    void SetChecked(std::int32_t Entry) { FChecked = Entry; }

    enum class TRefusal { None, TooFewOptions, NoRightOption };
    /// Why the task cannot be saved as it stands; None also sets RightIndex to the ticked option.
    TRefusal CheckSave();

    /// The task text as loaded.
    std::string Text;
    /// The options in order, then the placeholder "Новый вариант...".
    std::vector<std::string> OptionTexts;
    /// The right option as loaded; the ticked one once the save is allowed.
    std::int32_t RightIndex = 0;
    /// The entry being edited in place, -1 when none.
    std::int32_t EditingIndex = -1;
    /// The task's whole picture block.
    std::vector<std::uint8_t> PictureBlock;

private:
    void Store(std::string_view Memo);
    /// Drops emptied options with their pictures, keeping the tick and the edited entry on theirs.
    void Rebuild();

    std::int32_t FChecked = -1;
};

} // namespace nerrik
